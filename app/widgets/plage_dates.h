// The date-range picker: a first and a last day, typed or picked on a calendar of French months
// and days, the first never after the last.
#pragma once

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>
#include <utility>

class ChampTexte;
class QCalendarWidget;
class QLabel;
class QPushButton;

using PlageJours = std::pair<QDate, QDate>; // first and last day, both included

struct OptionsPlage {
  QDate premiere;                     // first day that can be chosen
  QDate derniere;                     // last day that can be chosen
  std::optional<PlageJours> initiale; // the range shown at first, held within the bounds
  QString aide;                       // the picker's title ("Factures du… au…")
};

// "du lundi 1 décembre 2025 au mercredi 31 décembre 2025"; "…" for a missing day.
QString plageEnToutesLettres(std::optional<QDate> debut, std::optional<QDate> fin);
// A typed day: "jj/mm/aaaa" (one or two digits for the day and month; "/", "-" or "." between).
std::optional<QDate> lireJour(const QString& texte);

// The picker's panel, shown in a layer by choisirPlageDates: the title, the fields "Du" and "Au"
// (jj/mm/aaaa), the range in words, the calendar and "Annuler" / "OK".
//
// A click on the calendar (or Enter on its selected day) sets the day of the field that has the
// focus, the first one by default; after the first day the last one is asked, and a day before the
// first starts the range again. "OK" (or Enter in a field) checks the typed days: each readable and
// within the bounds, the last not before the first. A refusal is written under the fields in
// French and marks its field; the layer then stays open with what was typed.
class PlageDates : public QWidget {
  Q_OBJECT

public:
  explicit PlageDates(const OptionsPlage& options, QWidget* parent = nullptr);

  ChampTexte* champDebut() const { return debut_; }
  ChampTexte* champFin() const { return fin_; }
  QCalendarWidget* calendrier() const { return calendrier_; }
  QLabel* resume() const { return resume_; }
  QLabel* erreur() const { return erreur_; }
  QPushButton* boutonValider() const { return valider_; }
  QPushButton* boutonAnnuler() const { return annuler_; }

  // The range the typed days make, or the French reason it is refused.
  std::optional<PlageJours> plage(QString* refus = nullptr) const;
  // Closes the layer with the range when it is accepted, else shows why; answers whether it closed.
  bool valider();
  // What a click on the calendar does.
  void toucherJour(QDate jour);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;
  QSize sizeHint() const override;

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
  void _ecrire(ChampTexte* champ, std::optional<QDate> jour);
  void _actualiser();
  void _marquerCalendrier();

  OptionsPlage options_;
  std::optional<QDate> jourDebut_; // as last read from the fields, for the calendar
  std::optional<QDate> jourFin_;
  bool finDemandee_ = false; // the next calendar click sets the last day
  std::optional<PlageJours> marquee_;
  QLabel* titre_;
  ChampTexte* debut_;
  ChampTexte* fin_;
  QLabel* resume_;
  QCalendarWidget* calendrier_;
  QLabel* erreur_;
  QPushButton* annuler_;
  QPushButton* valider_;
};

// Opens the picker over `contexte` (a dialog in desktop mode, a bottom sheet otherwise); answers
// the chosen range, none when it is cancelled.
QCoro::Task<std::optional<PlageJours>> choisirPlageDates(QWidget* contexte, OptionsPlage options);
