// The monthly leave planning: one line per person grouped by role, one column per day, each day
// split into a morning and an afternoon half coloured by the leave that covers it.
#pragma once

#include "api/modeles.h"

#include <QColor>
#include <QFrame>
#include <QPointer>

#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
template <typename T> class Chargeur;

namespace planning {
inline constexpr QRgb approuve = 0xFF1C90BF;
inline constexpr QRgb enAttente = 0xFFF2CF6B;
inline constexpr QRgb chome = 0xFFD3E4EC; // Sunday or public holiday
inline constexpr QRgb aujourdhui = 0xFF14729A;
inline constexpr QRgb teinteRole = 0xFFF4F8FA;
inline constexpr int largeurJour = 30;
inline constexpr int hauteurEntete = 42;
inline constexpr int hauteurPersonne = 34;
inline constexpr int hauteurRole = 26;
} // namespace planning

// The grid of one month. The day area is painted as one widget.
class GrillePlanning : public QFrame {
  Q_OBJECT

public:
  explicit GrillePlanning(const PlanningConges& planning, QWidget* parent = nullptr);

  // A day's header cell.
  struct Entete {
    QString initiale; // L, M, M, J, V, S, D
    QString numero;
    QColor fond;
    QColor texte;      // the day number's colour
    QString infobulle; // the holiday's name
  };
  // A person's day cell.
  struct Case {
    bool conge = false; // a leave touches the day: tooltip and tap
    bool travaille = true;
    std::optional<QColor> gauche; // the morning half
    std::optional<QColor> droite; // the afternoon half
    QString texte;                // tooltip and tap message
  };
  // A line of the grid: a role heading or a person.
  struct Ligne {
    bool role = false;
    QString texte;     // the role in lower case, or the person's name
    int personne = -1; // index in the planning's persons
    int y = 0;         // top, in the day area (under the header)
    int hauteur = 0;
  };

  // A leave as the cells read it: its first and last half-days (0 morning, 1 afternoon) and the
  // text of its tooltip, worked out once.
  struct Periode {
    QDate debut;
    QDate fin;
    int demiDebut = 0;
    int demiFin = 1;
    bool approuve = false;
    QString texte;
    // Whether it covers that half of that day, as Conge::couvre answers for 09:00 and 15:00.
    bool couvre(const QDate& jour, int demi) const;
  };
  static Periode periode(const Conge& conge, const QString& nom);

  static Entete entete(const JourPlanning& jour, const QDate& aujourdhui);
  // The cell of a day: the first of the person's leaves that touches it.
  static Case caseJour(const std::vector<const Periode*>& conges, const QDate& jour, bool travaille);

  const std::vector<Ligne>& lignes() const { return lignes_; }
  const Entete& enteteDe(int jour) const { return entetes_[static_cast<std::size_t>(jour)]; }
  // The cell of the person of index `personne` on the day of index `jour`.
  const Case& caseDe(int personne, int jour) const;
  int largeurNoms() const { return largeurNoms_; }
  QWidget* zoneJours() const { return jours_; }
  QScrollArea* defilement() const { return defilement_; }
  // The rectangle of a cell in the day area, for a person's index.
  QRect rectCase(int personne, int jour) const;
  int nombreJours() const { return static_cast<int>(entetes_.size()); }

protected:
  void paintEvent(QPaintEvent* evenement) override;

private:
  friend class _ZoneJours;
  friend class _ColonneNoms;

  std::vector<Entete> entetes_;
  std::vector<Ligne> lignes_;
  std::vector<int> lignePersonne_; // person index -> line index
  std::vector<Periode> periodes_;
  std::vector<std::vector<Case>> cases_; // by person, then day
  int largeurNoms_ = 96;
  int hauteur_ = 0;
  QWidget* jours_ = nullptr;
  QScrollArea* defilement_ = nullptr;
};

// The "planning" tab: the month with its arrows, the grid through its loader, the legend.
class OngletPlanning : public QWidget {
  Q_OBJECT

public:
  explicit OngletPlanning(QWidget* parent = nullptr);
  ~OngletPlanning() override;
  QDate mois() const { return mois_; }
  void changerMois(int pas);
  void actualiser();
  Chargeur<PlanningConges>* chargeur() const { return chargeur_; }

private:
  QDate mois_;
  QLabel* titre_;
  Chargeur<PlanningConges>* chargeur_;
};
