// The pieces of the detail pages of the banks (a vehicle, a store): word-wrapped texts, rows that
// can be tapped, the section of source lines, the traceability line and the scrolling body that
// keeps its position when its content is built again.
#pragma once

#include "api/modeles/personne.h"
#include "widgets/icones.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>

#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class Section;

// A word-wrapped plain text with an optional style sheet and objectName.
QLabel* texteFiche(const QString& texte, QWidget* parent, const QString& style = {}, const QString& nom = {});
// The style of secondary texts at a pixel size.
QString styleSecondaire(int taille = 13);

// Margins of a settings column in its scrolled content: `largeur` px wide, centred, 16 px at the sides
// on a narrow window.
void centrerColonne(QVBoxLayout* colonne, int largeur = 720);
// The scroll area of a settings view, named `nom`: its content "contenuDefilant", whose column
// (given back in `colonne`, `espacement` apart) `filtre` watches for the resizes that centre it.
QScrollArea* defilementReglages(QWidget* parent, const QString& nom, QObject* filtre, int espacement,
                                QVBoxLayout** colonne);

// A row of texts at the left and values at the right; a button when it can be tapped, which then
// ends with an icon (a chevron, an add sign).
class RangeeFiche : public QAbstractButton {
  Q_OBJECT

public:
  RangeeFiche(bool touchable, QWidget* parent);
  QVBoxLayout* textes() const { return textes_; }
  QHBoxLayout* droite() const { return droite_; }
  // Puts the end icon (when touchable) and lets clicks through the labels.
  void terminer(Icone icone);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int largeur) const override;

protected:
  void paintEvent(QPaintEvent* evenement) override;

private:
  bool touchable_;
  QVBoxLayout* textes_;
  QHBoxLayout* droite_;
};

// A section of source lines, each cut to two lines. A line is a link only when it is an http or
// https address with a host: a tap (or Enter) opens it outside the program. Any other line, whatever
// scheme it names, is plain text in the secondary colour. The lines are named "source_<n>".
Section* sectionSources(const QString& titre, const QStringList& lignes, QWidget* parent);

// "Ajouté le dd/MM/yyyy[ par <nom>] · modifié le dd/MM/yyyy par <nom>", the parts that are known;
// a change without its author is left out.
QString texteTracabilite(const std::optional<QDateTime>& creeLe, const std::optional<Personne>& creePar,
                         const std::optional<QDateTime>& modifieLe, const std::optional<Personne>& modifiePar);

// The scrolling body of a detail page: `poser` puts a new content in place of the old one and
// keeps the scroll position. The scroll area holds one frame for good and the contents come and
// go inside it: setting a scroll area's widget styles the whole content again, and taking the old
// one out styles it once more before it goes, which for a record of a hundred rows cost most of an
// answer applied.
class CorpsFiche : public QScrollArea {
  Q_OBJECT

public:
  explicit CorpsFiche(const QString& nom, QWidget* parent = nullptr);
  // A widget to build the next content in, already in place (hidden until `poser`), so that it is
  // styled once.
  QWidget* nouveauContenu();
  void poser(QWidget* contenu);

private:
  QWidget* cadre_;
  QVBoxLayout* colonne_;
  QPointer<QWidget> contenu_;
};

// The small capitals-like caption of a section: 13 px, weight 500, letter spacing 2.6; with the
// secondary colour for `styleTitreSection`.
void policeTitreSection(QLabel* label);
void styleTitreSection(QLabel* label);
