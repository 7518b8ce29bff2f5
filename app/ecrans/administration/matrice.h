// The rights and notifications matrix of the administration: catalogue codes by role, toggled on
// the server at once; and the role form.
#pragma once

#include "api/modeles.h"
#include "ecrans/administration/administration_reglages.h"
#include "widgets/champs.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <optional>

template <typename T> class Chargeur;
class ChampTexte;
class QFrame;
class QPushButton;
class QVBoxLayout;

namespace admin {

struct _DonneesMatrice {
  Catalogue catalogue;
  QList<RoleAdmin> roles;
};

// One cell: a 40 × 40 square, filled with a tick when checked; a locked cell is drawn 55 % opaque
// and cannot be tapped.
class _Case : public QAbstractButton {
  Q_OBJECT
public:
  _Case(bool coche, bool verrou, const QString& libelle, QWidget* parent = nullptr);
  bool coche() const { return coche_; }
  bool verrou() const { return verrou_; }
  void definirCoche(bool coche);
  QSize sizeHint() const override { return {40, 40}; }

protected:
  void paintEvent(QPaintEvent* evenement) override;
  void nextCheckState() override {}

private:
  void _annoncer();
  bool coche_;
  bool verrou_;
  QString libelle_;
};

class _Matrice : public QWidget {
  Q_OBJECT
public:
  // `droits`: the rights mode, else the notifications mode.
  explicit _Matrice(bool droits, QWidget* parent = nullptr);

  bool droits() const { return droits_; }
  Chargeur<_DonneesMatrice>* chargeur() const { return chargeur_; }
  // The width from which the grid shows for that many roles.
  static int largeurGrille(int roles) { return 360 + 96 * roles + 48; }
  bool enGrille() const { return grille_; }
  // The codes a role holds on screen, in order.
  QStringList codes(qint64 role) const { return codes_.value(role); }
  bool enCours(qint64 role, const QString& code) const;
  _Case* caseDe(qint64 role, const QString& code) const { return cases_.value(_cle(role, code)); }
  ReglagesRappels* rappels() const { return rappels_; }

  bool _verrou(const RoleAdmin& role) const { return droits_ && role.tous_les_droits; }
  // The optimistic toggle of a cell.
  void _basculer(qint64 role, const QString& code);
  // Opens the role form (none: a new role); reloads when it answers true.
  QCoro::Task<> _role(std::optional<RoleAdmin> role);

protected:
  void resizeEvent(QResizeEvent* evenement) override;

private:
  // The request of a role running, and the toggles that will go with the next one.
  struct Envoi {
    bool actif = false;
    bool relecture = false;
    QSet<QString> envoyees;
    QSet<QString> suivantes;
  };

  static QString _cle(qint64 role, const QString& code) { return QString::number(role) + u'/' + code; }
  QWidget* _construire(QWidget* parent, const _DonneesMatrice& donnees);
  void _appliquer(const _DonneesMatrice& donnees);
  void _construireBoite();
  void _construireBoutons();
  QWidget* _grille(QWidget* parent);
  QWidget* _parRole(QWidget* parent);
  const QList<EntreeCatalogue>& _lignes() const;
  const RoleAdmin* _trouver(qint64 role) const;
  void _majCases(qint64 role);
  QCoro::Task<> _envoyer(qint64 role);
  QCoro::Task<> _relire(qint64 role);

  bool droits_;
  Chargeur<_DonneesMatrice>* chargeur_ = nullptr;
  _DonneesMatrice donnees_;
  QHash<qint64, QStringList> codes_;
  QSet<QString> enCours_;
  std::optional<qint64> roleChoisi_;
  QHash<qint64, Envoi> envois_;
  bool grille_ = true;
  QHash<QString, _Case*> cases_;
  QPointer<QFrame> boite_;
  QPointer<QVBoxLayout> dansBoite_;
  QPointer<QWidget> contenuBoite_;
  QPointer<QWidget> boutons_;
  QPointer<ReglagesRappels> rappels_;
};

class _FormulaireRole : public Formulaire {
  Q_OBJECT
public:
  explicit _FormulaireRole(std::optional<RoleAdmin> role, QWidget* parent = nullptr);
  QCoro::Task<> _enregistrer();
  QCoro::Task<> _supprimer();

private:
  void _occuper(bool occupe);

  std::optional<RoleAdmin> role_;
  ChampTexte* nom_ = nullptr;
  ChampTexte* description_ = nullptr;
  QPushButton* supprimer_ = nullptr;
};

} // namespace admin
