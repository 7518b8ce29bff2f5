// The jobs tab: the workshop's jobs as a searchable, filtered list, or as the production board with
// one column per step as the server groups them. It only reads; a tap opens the job.
#pragma once

#include "api/modeles.h"
#include "widgets/carte_travail.h"
#include "widgets/chargeur.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <functional>

class Cloche;
class EnTeteBleu;
class OngletEnTete;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Vide;

// The loaded list: the cards centred at most 900 px wide (16 px margins up to a page width of
// 932 px), or the empty panel.
class ListeTravaux : public QScrollArea {
  Q_OBJECT

public:
  using Ouvrir = std::function<void(qint64 travail)>;
  static constexpr int largeurMax = 900;

  // `recherche`: whether the search field holds text (it chooses the empty text).
  ListeTravaux(const QList<TravailCarte>& travaux, bool recherche, Ouvrir ouvrir, QWidget* parent = nullptr);

  // The jobs shown, and the cards that are widgets now (those near the visible part).
  const QList<TravailCarte>& travaux() const { return travaux_; }
  QList<CarteTravail*> cartes() const;
  PileCartes* pile() const;
  Vide* vide() const { return vide_; }
  QMargins marges() const;
  // The side margin for a width available to pages.
  static int margeLaterale(int largeurPages);

protected:
  void resizeEvent(QResizeEvent* evenement) override;

private:
  void _placer();

  QList<TravailCarte> travaux_;
  std::vector<CarteTravail::Contenu> contenus_;
  QWidget* contenu_;
  QVBoxLayout* colonne_;
  PileCartes* pile_ = nullptr;
  Vide* vide_ = nullptr;
};

// The loaded board: its summary line and its visible columns, side by side from 900 px of width
// (248 px columns in a horizontal scroller that the vertical wheel moves sideways), stacked
// below that, where an empty column is drawn faded.
class TableauProduction : public QWidget {
  Q_OBJECT

public:
  using Ouvrir = std::function<void(qint64 travail)>;
  static constexpr int largeurCote = 900;
  static constexpr int largeurColonne = 248;
  // Empty room under the last card of a column, above the floating "Nouveau travail".
  static constexpr int placeSousColonne = 72;

  TableauProduction(QList<ColonneProduction> colonnes, QString filtre, Ouvrir ouvrir, QWidget* parent = nullptr);

  // The jobs of every column but "À facturer".
  static qint64 compte(const QList<ColonneProduction>& colonnes);
  static QString resume(qint64 compte, const QString& filtre);
  static QList<ColonneProduction> visibles(const QList<ColonneProduction>& colonnes, const QString& filtre);

  bool coteACote() const { return coteACote_; }
  QString texteResume() const;
  const QList<ColonneProduction>& colonnesVisibles() const { return visibles_; }
  // The column widgets shown, in order.
  QList<QWidget*> colonnes() const;
  // The side-by-side scroller; null when stacked.
  QScrollArea* defilement() const { return horizontal_; }
  // Applies a wheel event to the side-by-side board; answers whether it moved it.
  bool _faireDefilerEtapes(QWheelEvent* evenement);

protected:
  void resizeEvent(QResizeEvent* evenement) override;
  bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
  void _construire();

  QList<ColonneProduction> visibles_;
  QString filtre_;
  qint64 compte_ = 0;
  Ouvrir ouvrir_;
  bool coteACote_ = false;
  bool construit_ = false;
  QLabel* resume_ = nullptr;
  QScrollArea* horizontal_ = nullptr;
  QScrollArea* vertical_ = nullptr;
  QWidget* vue_ = nullptr;
  QList<QWidget*> colonnes_;
};

class EcranTravaux : public QWidget {
  Q_OBJECT

public:
  static constexpr int attenteRecherche = 350; // ms after the last keystroke

  explicit EcranTravaux(bool departSurTableau, QWidget* parent = nullptr);
  ~EcranTravaux() override;

  bool departSurTableau() const { return departSurTableau_; }
  // List mode, then the keyboard focus on the search field after the next frame.
  void rechercher();
  // The board with a filter ("tous", "urgents", "pose" or a machine code), loaded again.
  void afficherParEtape(const QString& filtre);

  bool parEtape() const { return parEtape_; }
  QString filtre() const { return filtre_; }
  bool mesTravaux() const { return mesTravaux_; }
  bool tousAussi() const { return tousAussi_; }
  int compteur() const { return compteur_; }
  const QList<Machine>& machines() const { return machines_; }
  // The identity of the loader shown: a new key makes a new loader that loads from scratch.
  QString cle() const;

  QLineEdit* recherche() const { return recherche_; }
  QTimer* minuterie() { return &minuterie_; }
  ChargeurBase* chargeur() const { return chargeur_; }
  Chargeur<QList<TravailCarte>>* chargeurListe() const;
  Chargeur<QList<ColonneProduction>>* chargeurTableau() const;
  ListeTravaux* liste() const;
  TableauProduction* tableau() const;
  // The filter chips shown, in order.
  QList<OngletEnTete*> puces() const;

  void _relancer();
  void _choisirFiltre(const QString& code);
  void _definirMode(bool parEtape);
  void _basculerMesTravaux();
  void _basculerTousAussi();
  QCoro::Task<void> _chargerMachines();

private:
  void _actualiserEnTete();
  void _actualiserCorps();
  void _ouvrir(qint64 travail);

  bool departSurTableau_;
  bool parEtape_;
  QString filtre_ = QStringLiteral("tous");
  bool mesTravaux_ = false;
  bool tousAussi_ = false;
  int compteur_ = 0;
  QList<Machine> machines_;
  QTimer minuterie_;
  QString cleCorps_;

  EnTeteBleu* entete_;
  Cloche* cloche_;
  QPushButton* modeEtape_;
  QPushButton* modeListe_;
  QWidget* ligneRecherche_;
  QLineEdit* recherche_;
  QScrollArea* defilementPuces_;
  QWidget* rangeePuces_;
  QHBoxLayout* dansPuces_;
  QList<OngletEnTete*> puces_;
  QStringList structurePuces_; // what the chips were built for
  QVBoxLayout* corps_;
  QPointer<ChargeurBase> chargeur_;
};
