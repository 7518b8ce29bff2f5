/*
 * Turns the answer's jobs, board columns, task lists and dashboard into models. The containers
 * pass TravailCarte::json to liste() as the factory, so one card that fails takes the whole
 * column, task list or dashboard down with it. Ids, most texts and counters use the strict forms,
 * while dates and the quote amount are read leniently and become absent when unreadable.
 */
#include "api/modeles/liste.h"

#include "api/modeles/travail.h"

using namespace modeles;

TravailCarte TravailCarte::json(const json::Valeur& v)
{
  // Each key looked up once, in one pass over the object; the reads below keep their order.
  static constexpr std::string_view cles[] = {
      "id",        "reference",      "titre",        "client",         "type_travail",     "priorite",
      "statut",    "statut_libelle", "numero_etape", "date_livraison", "en_retard",        "pose_requise",
      "date_pose", "machines",       "responsable",  "action",         "devis_montant_ht", "pause"};
  json::Valeur c[std::size(cles)];
  // c[i] holds the value of cles[i], so a key inserted in the middle shifts all later reads: c[8]
  // is "numero_etape", c[16] "devis_montant_ht".
  v.champs(cles, c);
  TravailCarte t;
  t.id = lire::champ::entierRequis(c[0], cles[0]);
  t.reference = lire::champ::texte(c[1], cles[1]);
  t.titre = lire::champ::texte(c[2], cles[2]);
  // Unlike the title, the customer may be of any kind, since its text form is taken; null is
  // tested first to give an empty text.
  t.client = c[3].estNul() ? QString::fromUtf8("") : texteCommun(c[3]);
  (void)lire::champ::texte(c[4], cles[4]); // kind tested, not kept
  t.priorite = lire::champ::entier(c[5], cles[5]);
  t.statut = lire::champ::texteCommun(c[6], cles[6]);
  t.statut_libelle = lire::champ::texteCommun(c[7], cles[7]);
  t.numero_etape = lire::champ::entierOptionnel(c[8], cles[8]);
  t.date_livraison = lireDate(c[9]);
  t.en_retard = lire::champ::drapeau(c[10], cles[10]);
  t.pose_requise = lire::champ::drapeau(c[11], cles[11]);
  t.date_pose = lireDate(c[12]);
  t.machines = chaines(c[13]);
  t.responsable = Personne::ou(c[14]);
  const json::Valeur& action = c[15];
  if (action.estObjet())
    t.action = ActionEnAttente{texteCommun(action["code"]), texteCommun(action["libelle"])};
  t.devis_montant_ht = dec(c[16]);
  t.pause = lirePause(c[17]);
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
  // Filled by position into fields of one same type, so a swapped pair would still compile.
  // Without "indicateurs" each counter is 0.
  t.indicateurs = Indicateurs{
      lire::entier(indicateurs, "en_cours"),          lire::entier(indicateurs, "en_retard"),
      lire::entier(indicateurs, "a_approuver"),       lire::entier(indicateurs, "a_facturer"),
      lire::entier(indicateurs, "devis_en_attente"),  lire::entier(indicateurs, "lancements_a_approuver"),
      lire::entier(indicateurs, "briefs_a_approuver")};
  // A step without "numero" fails the whole dashboard, whereas a missing "nombre" counts as 0.
  t.etapes = liste(v["etapes"], [](const json::Valeur& e) {
    return EtapeCompte{lire::entierRequis(e, "numero"), e["nom"].texteForme(), lire::entier(e, "nombre")};
  });
  t.prioritaires = liste(v["prioritaires"], TravailCarte::json);
  t.alertes_stock = liste(v["alertes_stock"], ArticleStock::json);
  t.machines = liste(v["machines"], Machine::json);
  const json::Valeur montants = v["montants"];
  // Tells an answer without amounts from one whose amount is null, as a_facturer_ht is absent in
  // both cases.
  t.avecMontants = montants.estObjet();
  if (t.avecMontants)
    t.a_facturer_ht = lire::decimalOptionnel(montants, "a_facturer_ht");
  t.absents = liste(v["absents"], Conge::json);
  t.conges_a_approuver = lire::entier(v, "conges_a_approuver");
  return t;
}
