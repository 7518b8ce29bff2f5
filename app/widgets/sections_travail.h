// The read-only blocks of the job screen: the header, the elements and material sections with the
// print-time estimate, the brief, installation, quote and history sections. Each is rebuilt from
// the job; the installation instructions keep their voice player while its message stays the same.
#pragma once

#include "api/modeles.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LecteurVocal;
class QLabel;
class QVBoxLayout;
class Section;

// The step names of the flow, 1 to 13; empty outside.
QString nomEtape(qint64 etape);
// Directions to a point of sale (its store's position or link, else its address), or none.
std::optional<QString> itineraireDuPoint(const PointDeVente& point);

// The first block: title, client and delivery, the tags, the step bar and the step line.
class EnTeteTravail : public QFrame {
  Q_OBJECT

public:
  explicit EnTeteTravail(const Travail& travail, QWidget* parent = nullptr);
  // The tags in order, as shown.
  static QStringList etiquettes(const Travail& travail);
  static QString ligneClient(const Travail& travail);
  static QString ligneEtape(const Travail& travail);
};

// The print-time estimate, for the whole job or for what remains to print.
class TempsImpressionEstime : public QWidget {
  Q_OBJECT

public:
  TempsImpressionEstime(const TempsImpression& temps, bool restantSeulement, QWidget* parent = nullptr);
  static QString valeur(const TempsImpression& temps, bool restantSeulement);
};

// The elements of the job by point of sale, the estimate and the chips.
class SectionElements : public QWidget {
  Q_OBJECT

public:
  using ParPoint = std::function<QWidget*(const PointDeVente&, QWidget*)>;
  using SousTraiter = std::function<void(const ElementTravail&)>;

  SectionElements(const Travail& travail, ParPoint parPoint = {}, SousTraiter sousTraiter = {},
                  QWidget* parent = nullptr);
  // Updates the texts in place when the job shows the same blocks as before (points, rows, tags,
  // buttons, estimate and chips); answers false when its shape changed, to be built again.
  bool definir(const Travail& travail, bool sousTraiter);
  static QString titre(const Travail& travail);
  static QStringList puces(const Travail& travail);
  static std::optional<QString> _detailsPoint(const PointDeVente& point);
  static QString _sousTraitance(const ElementTravail& element);

private:
  // What decides the section's widgets, as opposed to their texts.
  static QString _forme(const Travail& travail, bool parPoint, bool sousTraiter);

  Section* section_ = nullptr;
  QString forme_;
  bool parPoint_ = false;
  bool sousTraiter_ = false;
  // The elements the rows' buttons act on, by id, as last shown.
  std::shared_ptr<QHash<qint64, ElementTravail>> elements_;
  QHash<qint64, QWidget*> lignes_; // element rows by id
  QHash<qint64, QWidget*> points_; // point blocks by id
};

// The material needs against the stock.
class SectionMatiere : public QWidget {
  Q_OBJECT

public:
  explicit SectionMatiere(const Travail& travail, QWidget* parent = nullptr);
  // The warning of one need, empty when there is none.
  static QString alerte(const BesoinMatiere& besoin);
};

// The print brief: the request, files, the last proof's state, the instructions.
class SectionBrief : public QWidget {
  Q_OBJECT

public:
  explicit SectionBrief(const Travail& travail, QWidget* parent = nullptr);
  static QString _etatBat(const Bat& bat);
};

// The installation instructions: the text and the voice message. The player is kept across
// `definir` while the message's url stays the same.
class InstructionsPose : public QWidget {
  Q_OBJECT

public:
  explicit InstructionsPose(const Travail& travail, QWidget* parent = nullptr);
  void definir(const Travail& travail);
  static bool presentes(const Travail& travail);
  LecteurVocal* lecteur() const;

private:
  QVBoxLayout* colonne_;
  QWidget* texte_ = nullptr;
  QPointer<LecteurVocal> lecteur_;
  QString url_;
};

// The installation: appointment, place, vehicle, installers, instructions, report.
class SectionPose : public QWidget {
  Q_OBJECT

public:
  explicit SectionPose(const Travail& travail, QWidget* parent = nullptr);
  void definir(const Travail& travail);
  InstructionsPose* instructions() const { return instructions_; }
  static QString photos(const Travail& travail);

private:
  Section* section_;
  QWidget* haut_ = nullptr;
  QWidget* bas_ = nullptr;
  InstructionsPose* instructions_;
};

// Quote and invoice numbers, the amount for "voir_montants", the salesperson.
class SectionDevis : public QWidget {
  Q_OBJECT

public:
  explicit SectionDevis(const Travail& travail, QWidget* parent = nullptr);
};

// The events, newest first, undated last; the "commenter" button. `definir` updates the rows in
// place: the texts that changed, rows added or removed at the end.
class SectionHistorique : public QWidget {
  Q_OBJECT

public:
  SectionHistorique(const Travail& travail, std::function<void()> commenter, QWidget* parent = nullptr);
  void definir(const Travail& travail);
  static QList<Evenement> ordonnes(const QList<Evenement>& evenements);
  static QString _texte(const Evenement& evenement);

private:
  struct Ligne {
    QWidget* ligne;
    QLabel* quand;
    QLabel* texte;
  };
  Section* section_;
  std::vector<Ligne> lignes_;
};
