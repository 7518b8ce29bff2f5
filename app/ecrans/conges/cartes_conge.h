// The leave cards and what they share: the status tag, the day-count text, the reason dialog,
// the card of one leave with its "Modifier" and "Annuler", and the card of a pending leave with
// its decision (full) or as a summary that opens the leave screen (compact).
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// Awaited after a change made from a card: the container reloads.
using ApresChangementConge = std::function<QCoro::Task<>()>;

// The status tag of a leave: "en attente", "approuvé", "refusé", else the server's label.
QWidget* etiquetteStatutConge(const Conge& conge, QWidget* parent = nullptr);
// "1 jour", "0,5 jour", "1,5 jours", "-2 jours".
QString joursConge(double jours);

// Asks a reason or a comment; the text typed, trimmed (possibly empty), or none when dismissed.
// A required text left empty is refused with "Le motif est obligatoire.". `texte` pre-fills it.
QCoro::Task<std::optional<QString>> demanderMotif(QWidget* contexte, QString soumission, QString libelle,
                                                  bool obligatoire, QString sousTitre, QString titre,
                                                  QString texte = {});

// The widget that runs what a card starts (the form, the confirmation, the jobs dialog, the
// reload): the nearest ancestor flagged "ancreConges", else the window. A card that a reload
// replaces while its dialog is open must not take those steps with it.
QWidget* ancreConges(QWidget* depuis);

// One leave of one's own or of a person whose balance is shown.
class CarteConge : public QFrame {
  Q_OBJECT

public:
  CarteConge(const Conge& conge, ApresChangementConge apres, QWidget* parent = nullptr);
  const Conge& conge() const { return conge_; }
  // The lines shown, top to bottom (texts only).
  QStringList lignes() const;
  QPushButton* boutonModifier() const { return modifier_; }
  QPushButton* boutonAnnuler() const { return annuler_; }

  // The texts of the card's lines.
  static QString ligneDecision(const Conge& conge); // empty: no line
  static QString ligneNote(const Conge& conge);     // empty: no line
  static QString ligneModification(const Conge& conge);

private:
  static QCoro::Task<> _modifier(QPointer<QWidget> ancre, Conge conge, ApresChangementConge apres);
  static QCoro::Task<> _annuler(QPointer<QWidget> ancre, Conge conge, ApresChangementConge apres);

  Conge conge_;
  ApresChangementConge apres_;
  QPushButton* modifier_ = nullptr;
  QPushButton* annuler_ = nullptr;
};

// A leave waiting for a decision. Full: what the decision involves and "Refuser" / "Approuver";
// compact: a summary whose tap opens the leave screen on "à approuver", then awaits `apres`.
class CarteCongeAApprouver : public QFrame {
  Q_OBJECT

public:
  CarteCongeAApprouver(const Conge& conge, ApresChangementConge apres, bool compact = false,
                       QWidget* parent = nullptr);
  const Conge& conge() const { return conge_; }
  bool compact() const { return compact_; }
  bool occupe() const { return occupe_; }
  QPushButton* boutonRefuser() const { return refuser_; }
  QPushButton* boutonApprouver() const { return approuver_; }
  QStringList lignes() const;

  // "solde 2026 après ce congé : -1,5 jours" or "droit 2027 pas encore réglé".
  static QString ligneSolde(const QString& annee, const std::optional<double>& jours);
  static QString ligneCollegue(const Conge& collegue);

protected:
  void mouseReleaseEvent(QMouseEvent* evenement) override;
  void keyPressEvent(QKeyEvent* evenement) override;

private:
  void _definirOccupe(bool occupe);
  static QCoro::Task<> _decider(QPointer<CarteCongeAApprouver> carte, QPointer<QWidget> ancre, Conge conge,
                                ApresChangementConge apres, bool approuver);
  static QCoro::Task<> _ouvrir(QPointer<QWidget> ancre, ApresChangementConge apres);

  Conge conge_;
  ApresChangementConge apres_;
  bool compact_;
  bool occupe_ = false;
  QPushButton* refuser_ = nullptr;
  QPushButton* approuver_ = nullptr;
};
