// Stock: articles and their short reference, material types and formats, the stock journal,
// supplier documents read by the server, and suppliers.
#pragma once

#include "api/modeles/personne.h"

// The short stock reference inside elements, material needs and movements.
struct ArticleCourt {
  qint64 id = 0;
  QString designation;
  QString unite;
  double stock = 0;

  static ArticleCourt json(const json::Valeur& v);
  static std::optional<ArticleCourt> ou(const json::Valeur& v);
};

// One stock article: a roll, a material by the metre, a sheet, an ink or part, or a unit item.
struct ArticleStock {
  qint64 id = 0;
  QString type_nom;
  QString designation;
  QString unite;
  double stock = 0;
  double seuil_alerte = 0;
  QString etat; // "ok", "sous_seuil", "a_commander"
  std::optional<double> autonomie_jours;
  std::optional<qint64> type;
  QString forme; // "rouleau", "metre", "plaque", "encre", "unite"
  bool imprimable = false;
  std::optional<double> laize_cm;
  std::optional<double> metrage_m;
  std::optional<double> largeur_cm;
  std::optional<double> hauteur_cm;
  std::optional<double> epaisseur_mm;
  QString reference;
  std::optional<qint64> fournisseur;
  std::optional<double> stock_m2;
  std::optional<double> cout_unitaire;
  std::optional<double> valeur_stock;
  double consommation_30j = 0;
  bool actif = true;
  std::optional<qint64> machine;
  std::optional<QString> machine_nom;

  static ArticleStock json(const json::Valeur& v);

  bool rouleau() const;
  bool auMetre() const;
  bool aLaize() const; // a roll width: "rouleau" or "metre"
  bool encre() const;
  // Rolls in stock: the stock (a negative one counting as 0) over the roll length, for a roll
  // with a positive length; absent otherwise.
  std::optional<double> bobines() const;
};

// One standard format of a material type.
struct FormatArticle {
  std::optional<qint64> id;
  std::optional<double> laize_cm;
  std::optional<double> metrage_m;
  std::optional<double> largeur_cm;
  std::optional<double> hauteur_cm;
  std::optional<double> epaisseur_mm;
  double seuil_alerte = 0;

  static FormatArticle json(const json::Valeur& v);
};

// A material type and its standard formats.
struct TypeMatiere {
  qint64 id = 0;
  QString nom;
  QString forme;
  QString unite;
  bool imprimable = false;
  QList<FormatArticle> formats;
  std::optional<qint64> machine;
  std::optional<QString> machine_nom;

  static TypeMatiere json(const json::Valeur& v);
};

// The job a stock movement was made for.
struct LienTravail {
  qint64 id = 0;
  QString reference;
  QString titre;
};

// One line of the stock journal.
struct MouvementStock {
  std::optional<QDateTime> date;
  ArticleCourt article;
  QString type; // "entree", "sortie", "gache", "ajustement"
  QString type_libelle;
  double quantite = 0;
  double stock_apres = 0;
  std::optional<Personne> utilisateur;
  std::optional<LienTravail> travail;
  std::optional<QString> fournisseur;
  QString document;
  QString note;
  std::optional<double> cout_unitaire;
  std::optional<qint64> piece;

  static MouvementStock json(const json::Valeur& v);
};

// One page of the stock journal, made by the facade from a list answer.
struct PageMouvements {
  QList<MouvementStock> mouvements;
  bool suivante = false;
};

// One line of a supplier document as the server read it.
struct LignePiece {
  QString libelle;
  QString reference;
  std::optional<double> quantite;
  QString unite; // "rouleau", "metre_lineaire", "metre_carre", "plaque", "unite", "inconnue"
  QString unite_lue;
  std::optional<double> metrage_rouleau_m;
  std::optional<double> prix_unitaire_ht;
  std::optional<double> montant_ht;
  bool a_stocker = true;
  std::optional<qint64> article;
  QString designation;
  QString unite_stock;
  QString origine;
  std::optional<qint64> nombre_rouleaux;
  std::optional<double> quantite_stock;
  QString remarque;

  static LignePiece json(const json::Valeur& v);
};

// A supplier invoice or delivery note read by the server.
struct PieceFournisseur {
  qint64 id = 0;
  QString type; // "facture" or "bl"
  QString type_libelle;
  QString etat;
  std::optional<qint64> fournisseur;
  std::optional<QString> fournisseur_nom;
  QString fournisseur_lu;
  QString numero;
  std::optional<QDateTime> date_piece;
  std::optional<double> montant_ht;
  QList<LignePiece> lignes;
  QString remarque;
  QString erreur_lecture;
  std::optional<QString> doublon;
  QString nom_fichier;
  bool est_image = true;
  QString url;
  std::optional<Personne> importe_par;
  std::optional<QDateTime> importe_le;
  std::optional<Personne> receptionne_par;
  std::optional<QDateTime> receptionne_le;

  static PieceFournisseur json(const json::Valeur& v);

  bool aVerifier() const;
  // The type label, then " n° " and the number when there is one.
  QString titre() const;
};

// A supplier.
struct Fournisseur {
  qint64 id = 0;
  QString nom;
  QString contact;
  QString telephone;
  QString email;
  QString notes;

  static Fournisseur json(const json::Valeur& v);
};
