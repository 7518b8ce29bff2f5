// The settings panels of the administration: the company details, the automatic reminders and the
// public holidays, each reading the server's settings object and sending only its own keys.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

template <typename T> class Chargeur;
class ChampNombre;
class ChampTexte;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace reglages {
// "HH:mm" of an hour and a minute, each on two digits; "—" for none.
QString texteHeure(const std::optional<std::pair<qint64, qint64>>& heure);
// A date as the holidays field shows it: "09/03/2027".
QString jjmmaaaa(const QDate& date);
// A typed holiday as the server takes it ("2027-03-09"): day/month/year, or an ISO 8601 date with or
// without a time of day whose calendar date is kept as written. None for anything else, and for a
// day or month out of range.
std::optional<QString> iso(const QString& piece);
// The pieces of the holidays field: split at line feeds, commas and semicolons, trimmed, the empty
// ones dropped.
QStringList pieces(const QString& texte);
} // namespace reglages

class ReglagesJoursFeries;

// The company details printed on the installation proofs; the public holidays under them.
class ReglagesEntreprise : public QWidget {
  Q_OBJECT
public:
  // The settings keys, in display order.
  static const QStringList cles;

  explicit ReglagesEntreprise(QWidget* parent = nullptr);
  Chargeur<Parametres>* chargeur() const { return chargeur_; }
  ChampTexte* champ(const QString& cle) const { return champs_.value(cle); }
  ReglagesJoursFeries* joursFeries() const { return joursFeries_; }
  QCoro::Task<> _enregistrer();

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
  QWidget* _construire(QWidget* parent, const Parametres& parametres);
  void _placer();

  Chargeur<Parametres>* chargeur_ = nullptr;
  QHash<QString, ChampTexte*> champs_;
  QPointer<QPushButton> enregistrer_;
  QPointer<QVBoxLayout> colonne_;
  QPointer<ReglagesJoursFeries> joursFeries_;
  bool enregistrement_ = false;
};

// The hours and the day count with which the server sends its automatic reminders.
class ReglagesRappels : public QWidget {
  Q_OBJECT
public:
  using Heure = std::optional<std::pair<qint64, qint64>>;

  explicit ReglagesRappels(QWidget* parent = nullptr);
  bool charge() const { return charge_; }
  const Heure& heurePose() const { return heurePose_; }
  const Heure& heureRetards() const { return heureRetards_; }
  // Opens the time picker for one of the hours (true: the installation reminder).
  QCoro::Task<> _choisir(bool pose);
  QCoro::Task<> _enregistrer();

private:
  QCoro::Task<> _charger();
  void _actualiser();

  Heure heurePose_;
  Heure heureRetards_;
  bool charge_ = false;
  bool enregistrement_ = false;
  QProgressBar* progression_ = nullptr;
  QWidget* champs_ = nullptr;
  ChampTexte* pose_ = nullptr;
  ChampTexte* retards_ = nullptr;
  ChampNombre* jours_ = nullptr;
  QPushButton* enregistrer_ = nullptr;
};

// The religious holidays that the server leaves out of working-day deadlines.
class ReglagesJoursFeries : public QWidget {
  Q_OBJECT
public:
  explicit ReglagesJoursFeries(QWidget* parent = nullptr);
  bool charge() const { return charge_; }
  ChampTexte* champ() const { return champ_; }
  QCoro::Task<> _enregistrer();

private:
  QCoro::Task<> _charger();
  void _remplir(const Parametres& parametres);

  bool charge_ = false;
  bool enregistrement_ = false;
  QProgressBar* progression_ = nullptr;
  ChampTexte* champ_ = nullptr;
  QPushButton* enregistrer_ = nullptr;
};
