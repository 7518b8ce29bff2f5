// The shared display components of the screens, and the one header that brings every shared
// widget: forms and fields, the loader, layers and messages.
//
// Components show the inputs they are given (constructor and setters) and report taps through
// their signals; none changes any data itself.
#pragma once

#include "widgets/champs.h"
#include "widgets/chargeur.h"
#include "widgets/couches.h"
#include "widgets/icones.h"
#include "widgets/texte.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

// The blue header of the home tabs: the logo (outside desktop mode), the title, the actions at
// its right; the rows under it.
class EnTeteBleu : public QFrame {
  Q_OBJECT

public:
  explicit EnTeteBleu(const QString& titre, QWidget* parent = nullptr);

  void definirTitre(const QString& titre);
  QString titre() const;
  void ajouterAction(QWidget* action);
  void ajouterLigne(QWidget* ligne);
  bool logoVisible() const;
  // Reads desktop mode again (it is read at show and after each resize of the window).
  void actualiserMode();

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;
  void showEvent(QShowEvent* evenement) override;
  void resizeEvent(QResizeEvent* evenement) override;

private:
  void _eliderTitre();

  QString titre_;
  QLabel* logo_;
  QLabel* titreLabel_;
  QHBoxLayout* actions_;
  QVBoxLayout* lignes_;
  QPointer<QWidget> fenetre_;
};

// A filter chip of the blue header; announced as a button with its selected state.
class OngletEnTete : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(bool actif READ actif WRITE definirActif)

public:
  OngletEnTete(const QString& libelle, bool actif, QWidget* parent = nullptr);
  bool actif() const { return actif_; }
  void definirActif(bool actif);

Q_SIGNALS:
  void touche();

private:
  bool actif_ = false;
};

// The top bar of pushed pages, 60 high: the title, the caption before the actions, the actions.
class BarreDetail : public QFrame {
  Q_OBJECT

public:
  static constexpr int hauteur = 60;

  BarreDetail(const QString& titre, const QString& legende = {}, QWidget* parent = nullptr);

  void definirTitre(const QString& titre);
  void definirLegende(const QString& legende); // empty: no caption
  void ajouterAction(QWidget* action);
  // A leading control (a back button): the title follows it without spacing.
  void definirDebut(QWidget* debut);
  // The page's back arrow ("retour") as the leading control: it closes the route of the bar.
  QAbstractButton* ajouterRetour();
  QSize sizeHint() const override;

private:
  QHBoxLayout* ligne_;
  QLabel* titre_;
  QLabel* legende_;
  QWidget* debut_ = nullptr;
};

// The notification bell, 44 × 44, with a badge of the unread count ("99+" from 100 on).
class Cloche : public QAbstractButton {
  Q_OBJECT

public:
  explicit Cloche(int nombre = 0, QWidget* parent = nullptr);
  int nombre() const { return nombre_; }
  void definirNombre(int nombre);
  // The badge's text; empty when there is no badge.
  QString badge() const;
  QSize sizeHint() const override { return {44, 44}; }

protected:
  void paintEvent(QPaintEvent* evenement) override;

private:
  int nombre_ = 0;
};

// A full-width white block with a line above and below: an optional title row with its action
// button, then the children, `ecart` apart (and `ecart` under the title).
class Section : public QFrame {
  Q_OBJECT

public:
  explicit Section(const QString& titre = {}, QWidget* parent = nullptr, int ecart = 10,
                   QWidget* action = nullptr);
  void ajouter(QWidget* enfant);
  QLabel* titre() const { return titre_; }

private:
  QVBoxLayout* colonne_;
  QLabel* titre_ = nullptr;
};

// What the user is asked to do on a job or a station: a white box with a primary border.
class CadreAction : public QFrame {
  Q_OBJECT

public:
  explicit CadreAction(const QString& titre = {}, QWidget* parent = nullptr);
  void ajouter(QWidget* enfant);

private:
  QVBoxLayout* colonne_;
};

// A dark block confirming a step just done.
class Confirmation : public QFrame {
  Q_OBJECT

public:
  Confirmation(const QString& titre, const QString& texte, QWidget* parent = nullptr);
};

// A small neutral tag.
class Pastille : public TexteLigne {
  Q_OBJECT

public:
  explicit Pastille(const QString& texte, QWidget* parent = nullptr);
};

enum class TonEtiquette { danger, alerte, succes, plein };

// A status tag coloured by its tone.
class Etiquette : public TexteLigne {
  Q_OBJECT
  Q_PROPERTY(QString ton READ nomTon)

public:
  Etiquette(const QString& texte, TonEtiquette ton, QWidget* parent = nullptr);
  TonEtiquette ton() const { return ton_; }
  QString nomTon() const;
  void definirTon(TonEtiquette ton);

private:
  TonEtiquette ton_;
};

// The thirteen-segment progress bar of a job.
class BarreEtapes : public QWidget {
  Q_OBJECT

public:
  static constexpr int segments = 13;

  BarreEtapes(std::optional<int> etape, bool actif, int total = 13, QWidget* parent = nullptr);
  void definir(std::optional<int> etape, bool actif, int total = 13);
  // The colour of segment i, from 1 to 13.
  QColor couleurSegment(int i) const;
  QSize sizeHint() const override { return {240, 6}; }
  QSize minimumSizeHint() const override { return {segments * 4, 6}; }

protected:
  void paintEvent(QPaintEvent* evenement) override;

private:
  int etape_ = 0;
  bool actif_ = false;
  int total_ = 13;
};

// A horizontal gauge filled from the left over the fraction, clamped to 0..1.
class Jauge : public QWidget {
  Q_OBJECT

public:
  Jauge(double fraction, int hauteur, const QColor& couleur, QWidget* parent = nullptr);
  void definirFraction(double fraction);
  double fraction() const; // as drawn, clamped
  QSize sizeHint() const override { return {160, hauteur_}; }

protected:
  void paintEvent(QPaintEvent* evenement) override;

private:
  double fraction_;
  int hauteur_;
  QColor couleur_;
};

// Enables or disables a control. One that is disabled while it holds the focus first hands it to
// its nearest ancestor that takes the focus by click (the card it sits on), so that the focus
// never slides on to a neighbour that does something else.
void activerGardantFocus(QWidget* controle, bool actif);

// The printed-copies counter: "−", "N / M", "+". The buttons ask for N − 1 and N + 1 through
// `change`; the screen keeps the value.
class Compteur : public QWidget {
  Q_OBJECT

public:
  Compteur(int valeur, int total, bool actif = true, QWidget* parent = nullptr);
  void definir(int valeur, int total, bool actif = true);
  int valeur() const { return valeur_; }
  int total() const { return total_; }
  QPushButton* boutonRetirer() const { return moins_; }
  QPushButton* boutonAjouter() const { return plus_; }

Q_SIGNALS:
  void change(int valeur);

private:
  void _actualiser();

  int valeur_;
  int total_;
  bool actif_;
  QPushButton* moins_;
  QLabel* valeurLabel_;
  QPushButton* plus_;
};

// A label/value row: the label takes one share of the width, the value two, right-aligned.
class LigneValeur : public QWidget {
  Q_OBJECT

public:
  LigneValeur(const QString& libelle, const QString& valeur, bool gras = false, QWidget* parent = nullptr);
  void definirValeur(const QString& valeur);
  QLabel* libelle() const { return libelle_; }
  QLabel* valeur() const { return valeur_; }

private:
  QLabel* libelle_;
  QLabel* valeur_;
};

// The empty-state message shown in place of an empty list.
class Vide : public QWidget {
  Q_OBJECT

public:
  Vide(const QString& texte, Icone icone = Icone::Boite, QWidget* parent = nullptr);
  QString texte() const;
  void definirTexte(const QString& texte);
  Icone icone() const { return icone_; }

private:
  Icone icone_;
  QLabel* texte_;
};
