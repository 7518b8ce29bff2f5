// The store bank: stores with their furniture, files and dressing jobs, the list entries, the
// short store reference of a point of sale, and the helpers about furniture dimensions, typed GPS
// positions and map links.
#pragma once

#include "api/modeles/personne.h"
#include "api/modeles/vehicule.h"

#include <QUrl>

namespace modeles {

struct CodeLibelle {
  QString code;
  QString libelle;
};

// Parts of the furniture types that have parts: "tg" (fronton, bas, cotes) and "ac" (bas,
// fronton, poutres), with their labels.
const QList<std::pair<QString, QList<CodeLibelle>>>& partiesMobilier();
// The dimensions of a part: largeur, hauteur, profondeur.
const QList<CodeLibelle>& dimensionsPartie();
// The plain dimensions of a pallet cover ("cp"), and of a shop window or wall ("vitrine", "mur").
const QList<CodeLibelle>& dimensionsCp();
const QList<CodeLibelle>& dimensionsVitrineMur();
// The key of one dimension of a part: "fronton", "largeur" -> "fronton_largeur_cm".
QString cleDimension(QStringView partie, QStringView dimension);
// The fifteen dimension keys: the twelve part keys, then longueur_cm, largeur_cm, hauteur_cm.
const QStringList& champsDimensionsMobilier();
// The dimension keys of a furniture type; empty for an unknown type.
QStringList champsDuType(QStringView type);

// A typed position "lat, lon" (a comma, a semicolon or a space between, decimal points or
// commas); absent when it does not match or is out of range.
std::optional<Position> lirePositionTexte(const QString& texte);
// "36.800000,10.180000".
QString textePosition(const Position& position);
// The link that opens a store in the public maps service: the store's own link when it has one
// (absent when that is no valid URI), else a search of its position or of its name. The link is
// given as it is: whoever opens it checks it with `lienOuvrable`.
std::optional<QUrl> lienGoogleMaps(const QString& enseigne, const QString& gouvernorat,
                                   const QString& lienMaps, const QString& nom,
                                   const std::optional<Position>& position);
// Only http and https links with a host are opened from data.
bool lienOuvrable(const QUrl& lien);

} // namespace modeles

// One piece of store furniture and its measured dimensions, in cm.
struct MobilierMagasin {
  qint64 id = 0;
  QString type; // "tg", "cp", "ac", "vitrine", "mur"
  QString nom;
  std::optional<qint64> quantite;
  modeles::CarteNombres dimensions; // in the order of champsDimensionsMobilier()
  QString remarque;
  std::optional<Personne> mesure_par;
  std::optional<QDateTime> mesure_le;

  static MobilierMagasin json(const json::Valeur& v);

  std::optional<double> cote(QStringView cle) const;
};

// A dressing job done for a store.
struct HabillageMagasin {
  QString client;
  std::optional<QDateTime> date; // "date_pose", else "cree_le"
  qint64 id = 0;
  QString reference;
  QString statut; // the status label
  QString titre;
};

// A customer store.
struct Magasin {
  qint64 id = 0;
  QString format; // "hypermarche", "supermarche", "proximite", "agence", "autre"
  QString format_libelle;
  modeles::Carte<QString> textes; // every key of clesTextes(), in order
  QList<MobilierMagasin> mobilier;
  QList<FichierVehicule> fichiers;
  QList<HabillageMagasin> habillages;
  std::optional<modeles::Position> position;
  std::optional<qint64> client;
  QString client_nom;
  QString zone;
  std::optional<Personne> cree_par;
  std::optional<QDateTime> cree_le;
  std::optional<Personne> modifie_par;
  std::optional<QDateTime> modifie_le;

  static Magasin json(const json::Valeur& v);
  // The seven keys of the text map.
  static const QList<const char*>& clesTextes();

  QString texte(QStringView cle) const; // empty for a key that is not one of the seven
  QString titre() const;                // brand and name, the empty ones left out
  QString gouvernorat() const;
  QString lienMaps() const;
  QString contact() const;
  QString remarques() const;
  QStringList sources() const;
  bool estAgence() const;
  std::optional<QUrl> lien() const;
};

// A store in the bank's list.
struct MagasinResume {
  qint64 id = 0;
  QString enseigne;
  QString format;
  QString format_libelle;
  QString nom;
  QString gouvernorat;
  QString lien_maps;
  std::optional<modeles::Position> position;
  std::optional<qint64> client;
  QString client_nom;
  qint64 nb_tg = 0;
  qint64 nb_cp = 0;
  qint64 nb_ac = 0;
  qint64 nb_vitrines = 0;
  qint64 nb_murs = 0;
  qint64 nb_fichiers = 0;

  static MagasinResume json(const json::Valeur& v);

  std::optional<QUrl> lien() const;
};

// The short store reference held by a point of sale.
struct MagasinCourt {
  qint64 id = 0;
  QString enseigne;
  QString nom;
  QString titre;
  QString gouvernorat;
  QString lien_maps;
  std::optional<modeles::Position> position;

  static MagasinCourt json(const json::Valeur& v);
  static std::optional<MagasinCourt> ou(const json::Valeur& v);
  // A store picked from the bank's list, titled by its brand and name.
  static MagasinCourt resume(const MagasinResume& magasin);

  std::optional<QUrl> lien() const;
};
