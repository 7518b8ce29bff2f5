#include "api/modeles/element.h"

using namespace modeles;

ElementTravail ElementTravail::json(const json::Valeur& v)
{
  ElementTravail e;
  e.id = lire::entierRequis(v, "id");
  e.designation = lire::texte(v, "designation");
  e.largeur_cm = lire::decimalOptionnel(v, "largeur_cm");
  e.hauteur_cm = lire::decimalOptionnel(v, "hauteur_cm");
  e.quantite = lire::entier(v, "quantite", 1);
  e.machine = lire::entierOptionnel(v, "machine");
  e.machine_nom_court = lire::texteOptionnel(lire::objetOuRien(v, "machine_detail"), "nom_court");
  e.matiere_detail = ArticleCourt::ou(v["matiere_detail"]);
  e.plaque_detail = ArticleCourt::ou(v["plaque_detail"]);
  e.finitions = chaines(v["finitions"]);
  e.fichier = lire::texte(v, "fichier");
  e.notes = lire::texte(v, "notes");
  e.besoin_matiere = lire::decimalOptionnel(v, "besoin_matiere");
  const json::Valeur plaques = v["plaques_estimees"];
  e.plaques_estimees = dec(plaques.estNul() ? v["besoin_plaques"] : plaques);
  e.exemplaires_imprimes = lire::entier(v, "exemplaires_imprimes");
  e.imprime_le = lire::date(v, "imprime_le");
  e.imprime_par = Personne::ou(v["imprime_par"]);
  e.consommation = lire::decimalOptionnel(v, "consommation");
  e.gache = lire::decimalOptionnel(v, "gache");
  e.point_de_vente = lire::entierOptionnel(v, "point_de_vente");
  e.machine_imposee = lire::drapeau(v, "machine_imposee");
  e.type_matiere = lire::entierOptionnel(v, "type_matiere");
  (void)lire::texte(v, "type_matiere_nom"); // kind tested, not kept
  e.sans_impression = lire::drapeau(v, "sans_impression");
  e.type_plaque = lire::entierOptionnel(v, "type_plaque");
  (void)lire::texte(v, "type_plaque_nom"); // kind tested, not kept
  e.epaisseur_plaque_mm = lire::decimalOptionnel(v, "epaisseur_plaque_mm");
  e.ajoute_a_l_impression = lire::drapeau(v, "ajoute_a_l_impression");
  e.sous_traitee = lire::drapeau(v, "sous_traitee");
  e.finitions_sous_traitees = chaines(v["finitions_sous_traitees"]);
  e.sous_traitant = lire::entierOptionnel(v, "sous_traitant");
  e.sous_traitant_nom = lire::texte(v, "sous_traitant_nom");
  e.cout_sous_traitance_ht = lire::decimalOptionnel(v, "cout_sous_traitance_ht");
  return e;
}

bool ElementTravail::impressionCommencee() const
{
  return imprime_le.has_value() || exemplaires_imprimes >= 1;
}

bool ElementTravail::estSousTraite() const
{
  return sous_traitee || !finitions_sous_traitees.isEmpty();
}

BesoinMatiere BesoinMatiere::json(const json::Valeur& v)
{
  return BesoinMatiere{ArticleCourt::json(lire::objetRequis(v, "article")), lire::decimal(v, "quantite"),
                       lire::drapeau(v, "suffisant")};
}

PointDeVente PointDeVente::json(const json::Valeur& v)
{
  PointDeVente p;
  p.id = lire::entierRequis(v, "id");
  p.nom = lire::texte(v, "nom");
  p.magasin_detail = MagasinCourt::ou(v["magasin_detail"]);
  p.adresse = lire::texte(v, "adresse");
  p.contact = lire::texte(v, "contact");
  (void)lire::entier(v, "ordre"); // kind tested, not kept
  p.brief_decision = lire::texte(v, "brief_decision", "en_attente");
  p.brief_motif = lire::texte(v, "brief_motif");
  p.brief_decide_par = Personne::ou(v["brief_decide_par"]);
  p.brief_decide_le = lire::date(v, "brief_decide_le");
  return p;
}

bool PointDeVente::briefApprouve() const
{
  return brief_decision == u"approuve";
}

bool PointDeVente::briefEnAttente() const
{
  return !briefApprouve() && brief_decision != u"a_corriger";
}

BonLivraison BonLivraison::json(const json::Valeur& v)
{
  BonLivraison b;
  b.id = lire::entierRequis(v, "id");
  b.numero = lire::texte(v, "numero");
  b.contenu = lire::texte(v, "contenu", "elements");
  (void)lire::texte(v, "contenu_libelle"); // kind tested, not kept
  b.designation = lire::texte(v, "designation");
  b.quantite = lire::entier(v, "quantite", 1);
  b.points_de_vente = lire::entiers(v, "points_de_vente");
  b.client_nom = lire::texte(v, "client_nom");
  b.client_matricule_fiscal = lire::texte(v, "client_matricule_fiscal");
  b.adresse_livraison = lire::texte(v, "adresse_livraison");
  b.date_du = lire::date(v, "date_du");
  b.date_au = lire::date(v, "date_au");
  b.dates = lire::texte(v, "dates");
  b.livreur = lire::texte(v, "livreur");
  b.immatriculation = lire::texte(v, "immatriculation");
  b.observations = lire::texte(v, "observations");
  (void)Personne::ou(v["cree_par"]); // read and thrown away: a bad person still fails
  b.url = lire::texte(v, "url");
  b.nom_fichier = lire::texte(v, "nom_fichier", "bon-de-livraison.pdf");
  return b;
}

bool BonLivraison::enBloc() const
{
  return contenu == u"bloc";
}
