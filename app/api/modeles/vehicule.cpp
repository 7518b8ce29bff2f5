/*
 * Reads the vehicle bank from JSON: full vehicles with their measures and files, and the shorter
 * entries of the list. A full vehicle keeps its descriptive texts in one ordered map filled from a
 * single key list, and its named accessors look those texts up by key at each call. A list entry
 * holds the same kind of texts in plain fields and has counts in place of the measures and files.
 */
#include "api/modeles/vehicule.h"

using namespace modeles;

FichierVehicule FichierVehicule::json(const json::Valeur& v)
{
  FichierVehicule f;
  f.id = lire::entierRequis(v, "id");
  f.type = lire::texteDe(v, "type", "gabarit");
  f.type_libelle = lire::texteDe(v, "type_libelle");
  f.nom = lire::texteDe(v, "nom");
  f.nom_fichier = lire::texteDe(v, "nom_fichier");
  f.est_image = lire::drapeau(v, "est_image");
  f.url = lire::texteDe(v, "url");
  return f;
}

MesureVehicule MesureVehicule::json(const json::Valeur& v)
{
  MesureVehicule m;
  m.id = lire::entierRequis(v, "id");
  m.piece = lire::texteDe(v, "piece", "autre");
  m.piece_libelle = lire::texteDe(v, "piece_libelle");
  m.precision = lire::texteDe(v, "precision");
  m.largeur_cm = lire::decimal(v, "largeur_cm");
  m.hauteur_cm = lire::decimal(v, "hauteur_cm");
  m.remarque = lire::texteDe(v, "remarque");
  m.mesure_par = Personne::ou(v["mesure_par"]);
  m.mesure_le = lire::date(v, "mesure_le");
  return m;
}

bool MesureVehicule::autrePiece() const
{
  // Compares with the same code that json() passes as the fallback for "piece", so a measure given
  // that fallback also counts as one named by its precision.
  return piece == u"autre";
}

const QList<const char*>& Vehicule::clesTextes()
{
  // The order here is the order of the entries in `textes`. A key added here is read by json()
  // with no other change. The list is built once and lives until the program ends, so the returned
  // reference stays valid.
  static const QList<const char*> cles{"marque",      "modele",  "generation", "annees",
                                       "carrosserie", "version", "longueur",   "largeur",
                                       "hauteur",     "jumeaux", "remarques",  "sources"};
  return cles;
}

Vehicule Vehicule::json(const json::Valeur& v)
{
  Vehicule r;
  r.id = lire::entierRequis(v, "id");
  r.categorie = lire::texteDe(v, "categorie", "autre");
  r.fiabilite = lire::texteDe(v, "fiabilite", "a_mesurer");
  r.fiabilite_libelle = lire::texteDe(v, "fiabilite_libelle");
  r.textes.entrees.reserve(clesTextes().size());
  // Each key gets its entry, whatever the answer holds for it, so `textes` follows the key list
  // one to one.
  for (const char* cle : clesTextes())
    r.textes.entrees.push_back({QString::fromLatin1(cle), lire::texteDe(v, cle)});
  r.mesures = liste(v["mesures"], MesureVehicule::json);
  r.fichiers = liste(v["fichiers"], FichierVehicule::json);
  r.cree_par = Personne::ou(v["cree_par"]);
  r.cree_le = lire::date(v, "cree_le");
  r.modifie_par = Personne::ou(v["modifie_par"]);
  r.modifie_le = lire::date(v, "modifie_le");
  return r;
}

QString Vehicule::texte(QStringView cle) const
{
  // The lookup returns a pointer into the map; the text is returned by value, so the caller's copy
  // does not depend on this vehicle.
  const QString* t = textes.trouver(cle);
  return t ? *t : QString();
}

QString Vehicule::marque() const
{
  return texte(u"marque");
}
QString Vehicule::modele() const
{
  return texte(u"modele");
}
QString Vehicule::generation() const
{
  return texte(u"generation");
}
QString Vehicule::annees() const
{
  return texte(u"annees");
}
QString Vehicule::carrosserie() const
{
  return texte(u"carrosserie");
}
QString Vehicule::version() const
{
  return texte(u"version");
}
QString Vehicule::jumeaux() const
{
  return texte(u"jumeaux");
}
QString Vehicule::remarques() const
{
  return texte(u"remarques");
}
QStringList Vehicule::sources() const
{
  // Kept in the map as one text and split again at each call; hold on to the result when looping
  // over it.
  return lignes(texte(u"sources"));
}
QString Vehicule::nom() const
{
  return joindre({marque(), modele(), generation()});
}

VehiculeResume VehiculeResume::json(const json::Valeur& v)
{
  VehiculeResume r;
  r.id = lire::entierRequis(v, "id");
  r.categorie = lire::texteDe(v, "categorie", "autre");
  r.marque = lire::texteDe(v, "marque");
  r.modele = lire::texteDe(v, "modele");
  r.generation = lire::texteDe(v, "generation");
  r.annees = lire::texteDe(v, "annees");
  r.carrosserie = lire::texteDe(v, "carrosserie");
  r.version = lire::texteDe(v, "version");
  r.jumeaux = lire::texteDe(v, "jumeaux");
  r.nb_mesures = lire::entier(v, "nb_mesures");
  r.nb_fichiers = lire::entier(v, "nb_fichiers");
  return r;
}

QString VehiculeResume::nom() const
{
  return joindre({modele, generation});
}
