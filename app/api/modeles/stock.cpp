/*
 * Builds the stock records from JSON values and answers a few questions about them. Each record
 * type has a static json that reads its keys one by one; a record that holds others, such as a
 * material type with its formats or a supplier document with its lines, hands their json to liste
 * or calls it directly. The small const methods then work from the stored fields alone, so their
 * answers depend on the fallback texts chosen while reading. Nothing is kept between calls.
 */
#include "api/modeles/stock.h"

using namespace modeles;

ArticleCourt ArticleCourt::json(const json::Valeur& v)
{
  // The braces fill the members in the order the struct declares them. Moving a member of
  // ArticleCourt means moving its reader here too: designation and unite are both QString, so a
  // swap would still compile.
  return ArticleCourt{lire::entierRequis(v, "id"), lire::texte(v, "designation"), lire::texte(v, "unite"),
                      lire::decimal(v, "stock")};
}

std::optional<ArticleCourt> ArticleCourt::ou(const json::Valeur& v)
{
  return lire::siObjet<ArticleCourt>(v);
}

// Stock, threshold and consumption land in plain doubles, while sizes, costs and autonomy stay
// optional, so an unknown roll length is kept apart from a length of 0. bobines relies on that
// difference.
ArticleStock ArticleStock::json(const json::Valeur& v)
{
  ArticleStock a;
  a.id = lire::entierRequis(v, "id");
  a.type_nom = lire::texte(v, "type_nom");
  a.designation = lire::texte(v, "designation");
  a.unite = lire::texte(v, "unite");
  a.stock = lire::decimal(v, "stock");
  a.seuil_alerte = lire::decimal(v, "seuil_alerte");
  // The last argument is the text taken when the key is absent: an article without a state reads
  // as "ok", not as an alert.
  a.etat = lire::texte(v, "etat", "ok");
  a.autonomie_jours = lire::decimalOptionnel(v, "autonomie_jours");
  a.type = lire::entierSiEntier(v, "type");
  // No fallback is named here, unlike in TypeMatiere, where an absent forme reads as "rouleau".
  // The shape tests below and bobines depend on this text.
  a.forme = lire::texte(v, "forme");
  a.imprimable = lire::drapeau(v, "imprimable");
  a.laize_cm = lire::decimalOptionnel(v, "laize_cm");
  a.metrage_m = lire::decimalOptionnel(v, "metrage_m");
  a.largeur_cm = lire::decimalOptionnel(v, "largeur_cm");
  a.hauteur_cm = lire::decimalOptionnel(v, "hauteur_cm");
  a.epaisseur_mm = lire::decimalOptionnel(v, "epaisseur_mm");
  a.reference = lire::texte(v, "reference");
  a.fournisseur = lire::entierSiEntier(v, "fournisseur");
  a.stock_m2 = lire::decimalOptionnel(v, "stock_m2");
  a.cout_unitaire = lire::decimalOptionnel(v, "cout_unitaire");
  a.valeur_stock = lire::decimalOptionnel(v, "valeur_stock");
  a.consommation_30j = lire::decimal(v, "consommation_30j");
  // This field starts as true in the struct, unlike imprimable, hence a different flag reader from
  // the one used there. The same pairing holds for a_stocker and est_image further down.
  a.actif = lire::drapeauSaufFaux(v, "actif");
  a.machine = lire::entierSiEntier(v, "machine");
  a.machine_nom = lire::texteOptionnel(v, "machine_nom");
  return a;
}

bool ArticleStock::rouleau() const
{
  // An exact, case-sensitive comparison: "Rouleau" would not count as a roll.
  return forme == u"rouleau";
}
bool ArticleStock::auMetre() const
{
  return forme == u"metre";
}
bool ArticleStock::aLaize() const
{
  return rouleau() || auMetre();
}
bool ArticleStock::encre() const
{
  return forme == u"encre";
}

std::optional<double> ArticleStock::bobines() const
{
  // The order matters: the length is dereferenced only once it is known to be present. Writing !(x
  // > 0) rather than x <= 0 also turns away a NaN, and a zero length never reaches the division.
  if (!rouleau() || !metrage_m || !(*metrage_m > 0))
    return std::nullopt;
  // With a stock of 125 and rolls of 50 the result is 2.5, so part of a roll is kept and a caller
  // that wants whole rolls must round. A stock of -10 gives 0.
  return (stock < 0 ? 0.0 : stock) / *metrage_m;
}

FormatArticle FormatArticle::json(const json::Valeur& v)
{
  FormatArticle f;
  // The id of a format is optional, whereas the material type that holds it requires one.
  f.id = lire::entierOptionnel(v, "id");
  f.laize_cm = lire::decimalOptionnel(v, "laize_cm");
  f.metrage_m = lire::decimalOptionnel(v, "metrage_m");
  f.largeur_cm = lire::decimalOptionnel(v, "largeur_cm");
  f.hauteur_cm = lire::decimalOptionnel(v, "hauteur_cm");
  f.epaisseur_mm = lire::decimalOptionnel(v, "epaisseur_mm");
  f.seuil_alerte = lire::decimal(v, "seuil_alerte");
  (void)lire::texte(v, "designation"); // kind tested, not kept
  return f;
}

TypeMatiere TypeMatiere::json(const json::Valeur& v)
{
  TypeMatiere t;
  t.id = lire::entierRequis(v, "id");
  t.nom = lire::texte(v, "nom");
  t.forme = lire::texte(v, "forme", "rouleau");
  t.unite = lire::texte(v, "unite", "u");
  t.imprimable = lire::drapeau(v, "imprimable");
  // FormatArticle::json is passed as a function and builds the items of the list, so a new key of
  // a format is added there and not here.
  t.formats = liste(v["formats"], FormatArticle::json);
  t.machine = lire::entierSiEntier(v, "machine");
  t.machine_nom = lire::texteOptionnel(v, "machine_nom");
  return t;
}

MouvementStock MouvementStock::json(const json::Valeur& v)
{
  (void)lire::entierRequis(v, "id"); // kind tested, not kept
  MouvementStock m;
  m.date = lire::date(v, "date");
  // The article is the one nested record that a movement requires; the user and the job below may
  // be missing.
  m.article = ArticleCourt::json(lire::objetRequis(v, "article"));
  m.type = lire::texte(v, "type");
  m.type_libelle = lire::texte(v, "type_libelle");
  m.quantite = lire::decimal(v, "quantite");
  m.stock_apres = lire::decimal(v, "stock_apres");
  m.utilisateur = Personne::ou(v["utilisateur"]);
  const json::Valeur travail = v["travail"];
  // The job link is built only from an object. For another kind of value travail stays empty, and
  // the id, required inside the link, is not asked for.
  if (travail.estObjet())
    m.travail = LienTravail{lire::entierRequis(travail, "id"), lire::texteDe(travail, "reference"),
                            lire::texteDe(travail, "titre")};
  m.fournisseur = lire::texteOptionnel(v, "fournisseur");
  m.document = lire::texte(v, "document");
  m.note = lire::texte(v, "note");
  m.cout_unitaire = lire::decimalOptionnel(v, "cout_unitaire");
  m.piece = lire::entierSiEntier(v, "piece");
  return m;
}

LignePiece LignePiece::json(const json::Valeur& v)
{
  LignePiece l;
  l.libelle = lire::texte(v, "libelle");
  l.reference = lire::texte(v, "reference");
  l.quantite = lire::decimalOptionnel(v, "quantite");
  // An absent unit reads as "inconnue", which is itself one of the unit codes, so code that
  // switches on unite needs no separate case for a missing key.
  l.unite = lire::texte(v, "unite", "inconnue");
  l.unite_lue = lire::texte(v, "unite_lue");
  l.metrage_rouleau_m = lire::decimalOptionnel(v, "metrage_rouleau_m");
  l.prix_unitaire_ht = lire::decimalOptionnel(v, "prix_unitaire_ht");
  l.montant_ht = lire::decimalOptionnel(v, "montant_ht");
  l.a_stocker = lire::drapeauSaufFaux(v, "a_stocker");
  l.article = lire::entierSiEntier(v, "article");
  l.designation = lire::texte(v, "designation");
  l.unite_stock = lire::texte(v, "unite_stock");
  l.origine = lire::texte(v, "origine");
  l.nombre_rouleaux = lire::entierSiEntier(v, "nombre_rouleaux");
  l.quantite_stock = lire::decimalOptionnel(v, "quantite_stock");
  l.remarque = lire::texte(v, "remarque");
  return l;
}

PieceFournisseur PieceFournisseur::json(const json::Valeur& v)
{
  PieceFournisseur p;
  p.id = lire::entierRequis(v, "id");
  p.type = lire::texte(v, "type", "facture");
  p.type_libelle = lire::texte(v, "type_libelle");
  // This fallback decides what aVerifier answers: a document that comes without a state counts as
  // still to be checked.
  p.etat = lire::texte(v, "etat", "a_verifier");
  (void)lire::texte(v, "etat_libelle"); // kind tested, not kept
  p.fournisseur = lire::entierSiEntier(v, "fournisseur");
  p.fournisseur_nom = lire::texteOptionnel(v, "fournisseur_nom");
  p.fournisseur_lu = lire::texte(v, "fournisseur_lu");
  p.numero = lire::texte(v, "numero");
  p.date_piece = lire::date(v, "date_piece");
  p.montant_ht = lire::decimalOptionnel(v, "montant_ht");
  p.lignes = liste(v["lignes"], LignePiece::json);
  p.remarque = lire::texte(v, "remarque");
  p.erreur_lecture = lire::texte(v, "erreur_lecture");
  p.doublon = lire::texteOptionnel(v, "doublon");
  p.nom_fichier = lire::texte(v, "nom_fichier");
  p.est_image = lire::drapeauSaufFaux(v, "est_image");
  p.url = lire::texte(v, "url");
  p.importe_par = Personne::ou(v["importe_par"]);
  p.importe_le = lire::date(v, "importe_le");
  p.receptionne_par = Personne::ou(v["receptionne_par"]);
  p.receptionne_le = lire::date(v, "receptionne_le");
  return p;
}

bool PieceFournisseur::aVerifier() const
{
  return etat == u"a_verifier";
}

QString PieceFournisseur::titre() const
{
  // With the label "Facture" and the number "12" the title is "Facture n° 12"; with an empty
  // number it is just "Facture", without a dangling sign.
  return numero.isEmpty() ? type_libelle : type_libelle + QStringLiteral(" n° ") + numero;
}

Fournisseur Fournisseur::json(const json::Valeur& v)
{
  // Five QString members follow the id, so the order of these readers must match the struct
  // exactly; the compiler would not notice two of them exchanged.
  return Fournisseur{lire::entierRequis(v, "id"), lire::texte(v, "nom"),   lire::texte(v, "contact"),
                     lire::texte(v, "telephone"), lire::texte(v, "email"), lire::texte(v, "notes")};
}
