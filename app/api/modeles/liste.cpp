#include "api/modeles/liste.h"

#include "api/modeles/travail.h"

using namespace modeles;

TravailCarte TravailCarte::json(const json::Valeur& v)
{
  TravailCarte t;
  t.id = lire::entierRequis(v, "id");
  t.reference = lire::texte(v, "reference");
  t.titre = lire::texte(v, "titre");
  t.client = lire::texteDe(v, "client");
  (void)lire::texte(v, "type_travail"); // kind tested, not kept
  t.priorite = lire::entier(v, "priorite");
  t.statut = lire::texte(v, "statut");
  t.statut_libelle = lire::texte(v, "statut_libelle");
  t.numero_etape = lire::entierOptionnel(v, "numero_etape");
  t.date_livraison = lire::date(v, "date_livraison");
  t.en_retard = lire::drapeau(v, "en_retard");
  t.pose_requise = lire::drapeau(v, "pose_requise");
  t.date_pose = lire::date(v, "date_pose");
  t.machines = chaines(v["machines"]);
  t.responsable = Personne::ou(v["responsable"]);
  const json::Valeur action = v["action"];
  if (action.estObjet())
    t.action = ActionEnAttente{action["code"].texteForme(), action["libelle"].texteForme()};
  t.devis_montant_ht = lire::decimalOptionnel(v, "devis_montant_ht");
  t.pause = lirePause(v["pause"]);
  return t;
}

bool TravailCarte::urgent() const
{
  return modeles::urgent(priorite, numero_etape);
}

ColonneProduction ColonneProduction::json(const json::Valeur& v)
{
  return ColonneProduction{lire::texte(v, "nom"), lire::texte(v, "role"),
                           liste(v["travaux"], TravailCarte::json)};
}

Taches Taches::json(const json::Valeur& v)
{
  return Taches{liste(v["a_faire"], TravailCarte::json), liste(v["en_cours"], TravailCarte::json),
                liste(v["fait"], TravailCarte::json), liste(v["conges_a_approuver"], Conge::json)};
}

TableauDeBord TableauDeBord::json(const json::Valeur& v)
{
  TableauDeBord t;
  const json::Valeur indicateurs = lire::objetOuRien(v, "indicateurs");
  t.indicateurs = Indicateurs{
      lire::entier(indicateurs, "en_cours"),          lire::entier(indicateurs, "en_retard"),
      lire::entier(indicateurs, "a_approuver"),       lire::entier(indicateurs, "a_facturer"),
      lire::entier(indicateurs, "devis_en_attente"),  lire::entier(indicateurs, "lancements_a_approuver"),
      lire::entier(indicateurs, "briefs_a_approuver")};
  t.etapes = liste(v["etapes"], [](const json::Valeur& e) {
    return EtapeCompte{lire::entierRequis(e, "numero"), e["nom"].texteForme(), lire::entier(e, "nombre")};
  });
  t.prioritaires = liste(v["prioritaires"], TravailCarte::json);
  t.alertes_stock = liste(v["alertes_stock"], ArticleStock::json);
  t.machines = liste(v["machines"], Machine::json);
  const json::Valeur montants = v["montants"];
  t.avecMontants = montants.estObjet();
  if (t.avecMontants)
    t.a_facturer_ht = lire::decimalOptionnel(montants, "a_facturer_ht");
  t.absents = liste(v["absents"], Conge::json);
  t.conges_a_approuver = lire::entier(v, "conges_a_approuver");
  return t;
}
