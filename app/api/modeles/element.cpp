/*
 * Builds plain records from parsed JSON objects and answers small yes-or-no questions about them.
 * Each json() fills a fresh value through the lire readers, so a wrong kind in a checked field
 * throws json::ErreurLecture and no half-filled record comes back. Amounts, flags and dates are
 * lenient instead: what cannot be read becomes empty, false or a default. The questions look only
 * at fields already read, so they hold no state of their own.
 */
#include "api/modeles/element.h"

using namespace modeles;

ElementTravail ElementTravail::json(const json::Valeur& v)
{
  // Each key looked up once, in one pass over the object; the reads below keep their order.
  enum {
    // These names index both cles and c, so their order must match the key list below exactly. A
    // name added here but not there still compiles and leaves an empty key at the end of the list;
    // nombre stays last because it sizes both arrays.
    id, designation, largeur_cm, hauteur_cm, quantite, machine, machine_detail, matiere_detail,
    plaque_detail, finitions, fichier, notes, besoin_matiere, plaques_estimees, besoin_plaques,
    exemplaires_imprimes, imprime_le, imprime_par, consommation, gache, point_de_vente, machine_imposee,
    type_matiere, type_matiere_nom, sans_impression, type_plaque, type_plaque_nom, epaisseur_plaque_mm,
    ajoute_a_l_impression, sous_traitee, finitions_sous_traitees, sous_traitant, sous_traitant_nom,
    cout_sous_traitance_ht, nombre
  };
  static constexpr std::string_view cles[nombre] = {
      "id", "designation", "largeur_cm", "hauteur_cm", "quantite", "machine", "machine_detail",
      "matiere_detail", "plaque_detail", "finitions", "fichier", "notes", "besoin_matiere",
      "plaques_estimees", "besoin_plaques", "exemplaires_imprimes", "imprime_le", "imprime_par",
      "consommation", "gache", "point_de_vente", "machine_imposee", "type_matiere", "type_matiere_nom",
      "sans_impression", "type_plaque", "type_plaque_nom", "epaisseur_plaque_mm", "ajoute_a_l_impression",
      "sous_traitee", "finitions_sous_traitees", "sous_traitant", "sous_traitant_nom",
      "cout_sous_traitance_ht"};
  json::Valeur c[nombre];
  v.champs(cles, c);
  namespace l = lire::champ;
  ElementTravail e;
  // The one field here that must be present: a null id throws, while the other fields fall back to
  // a default or stay empty.
  e.id = l::entierRequis(c[id], cles[id]);
  e.designation = l::texte(c[designation], cles[designation]);
  // Takes a JSON number or a text such as "12.50"; another kind or an unreadable text leaves the
  // field empty without an error.
  e.largeur_cm = dec(c[largeur_cm]);
  e.hauteur_cm = dec(c[hauteur_cm]);
  // Null counts as one piece, but an explicit 0 is kept as 0.
  e.quantite = l::entier(c[quantite], cles[quantite], 1);
  e.machine = l::entierOptionnel(c[machine], cles[machine]);
  // A null machine_detail becomes an empty value here, while one of another kind, such as a text,
  // throws.
  e.machine_nom_court =
      lire::texteOptionnel(l::objetOuRien(c[machine_detail], cles[machine_detail]), "nom_court");
  e.matiere_detail = ArticleCourt::ou(c[matiere_detail]);
  e.plaque_detail = ArticleCourt::ou(c[plaque_detail]);
  e.finitions = chaines(c[finitions]);
  e.fichier = l::texte(c[fichier], cles[fichier]);
  e.notes = l::texte(c[notes], cles[notes]);
  e.besoin_matiere = dec(c[besoin_matiere]);
  // The fallback depends on null alone: an unreadable text in plaques_estimees gives an empty
  // result even when besoin_plaques holds a number.
  e.plaques_estimees = dec(c[plaques_estimees].estNul() ? c[besoin_plaques] : c[plaques_estimees]);
  e.exemplaires_imprimes = l::entier(c[exemplaires_imprimes], cles[exemplaires_imprimes]);
  e.imprime_le = lireDate(c[imprime_le]);
  e.imprime_par = Personne::ou(c[imprime_par]);
  e.consommation = dec(c[consommation]);
  e.gache = dec(c[gache]);
  e.point_de_vente = l::entierOptionnel(c[point_de_vente], cles[point_de_vente]);
  e.machine_imposee = l::drapeau(c[machine_imposee], cles[machine_imposee]);
  e.type_matiere = l::entierOptionnel(c[type_matiere], cles[type_matiere]);
  (void)l::texte(c[type_matiere_nom], cles[type_matiere_nom]); // kind tested, not kept
  e.sans_impression = l::drapeau(c[sans_impression], cles[sans_impression]);
  e.type_plaque = l::entierOptionnel(c[type_plaque], cles[type_plaque]);
  (void)l::texte(c[type_plaque_nom], cles[type_plaque_nom]); // kind tested, not kept
  e.epaisseur_plaque_mm = dec(c[epaisseur_plaque_mm]);
  e.ajoute_a_l_impression = l::drapeau(c[ajoute_a_l_impression], cles[ajoute_a_l_impression]);
  e.sous_traitee = l::drapeau(c[sous_traitee], cles[sous_traitee]);
  e.finitions_sous_traitees = chaines(c[finitions_sous_traitees]);
  e.sous_traitant = l::entierOptionnel(c[sous_traitant], cles[sous_traitant]);
  e.sous_traitant_nom = l::texte(c[sous_traitant_nom], cles[sous_traitant_nom]);
  e.cout_sous_traitance_ht = dec(c[cout_sous_traitance_ht]);
  return e;
}

bool ElementTravail::impressionCommencee() const
{
  // Either sign is enough, so a printed count of 1 still tells when the date was missing or
  // unreadable.
  return imprime_le.has_value() || exemplaires_imprimes >= 1;
}

bool ElementTravail::estSousTraite() const
{
  // True for an element made wholly outside and also when just one of its finishings is.
  return sous_traitee || !finitions_sous_traitees.isEmpty();
}

BesoinMatiere BesoinMatiere::json(const json::Valeur& v)
{
  // The braces fill the members in declaration order, which must stay article, quantite,
  // suffisant. The article is read first and must be an object, otherwise the whole need fails.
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
  // A null decision reads as waiting, so a new point of sale is neither approved nor sent back.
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
  // Defined by exclusion: an unknown decision text also counts as waiting, so exactly one of
  // approved, sent back and waiting holds for each value.
  return !briefApprouve() && brief_decision != u"a_corriger";
}

BonLivraison BonLivraison::json(const json::Valeur& v)
{
  BonLivraison b;
  b.id = lire::entierRequis(v, "id");
  b.numero = lire::texte(v, "numero");
  // With this default a note whose content kind is null is not treated as "bloc" by enBloc().
  b.contenu = lire::texte(v, "contenu", "elements");
  (void)lire::texte(v, "contenu_libelle"); // kind tested, not kept
  b.designation = lire::texte(v, "designation");
  b.quantite = lire::entier(v, "quantite", 1);
  // Null gives an empty list, but a single item that is not an integer makes the whole note fail.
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
