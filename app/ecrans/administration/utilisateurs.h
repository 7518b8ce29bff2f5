// The users view of the administration: the accounts with their roles, the account form and the
// one-time temporary password dialog.
#pragma once

#include "api/modeles.h"
#include "widgets/champs.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

template <typename T> class Chargeur;
class ChampChoix;
class ChampTexte;
class LigneInterrupteur;
class QPushButton;

// Shows the temporary password of that account once, in a dialog that only its buttons close;
// completes when it is closed. Nothing keeps the password.
QCoro::Task<> afficherMotDePasse(QWidget* contexte, UtilisateurAdmin compte, QString motDePasse);

namespace admin {

struct _DonneesUtilisateurs {
  QList<UtilisateurAdmin> comptes;
  QList<RoleAdmin> roles;
};

// What the account form closes with: the account, and either the temporary password or the message.
struct _Resultat {
  UtilisateurAdmin compte;
  std::optional<QString> motDePasse;
  std::optional<QString> message;
};

// The state line of an account in the list.
QString etatCompte(const UtilisateurAdmin& compte);

class _Utilisateurs : public QWidget {
  Q_OBJECT
public:
  explicit _Utilisateurs(QWidget* parent = nullptr);
  Chargeur<_DonneesUtilisateurs>* chargeur() const { return chargeur_; }
  // Opens the form on that account (none: a new one), then reloads and shows the outcome.
  QCoro::Task<> _ouvrir(std::optional<UtilisateurAdmin> compte);

private:
  QWidget* _construire(QWidget* parent, const _DonneesUtilisateurs& donnees);

  Chargeur<_DonneesUtilisateurs>* chargeur_ = nullptr;
};

class _FormulaireUtilisateur : public Formulaire {
  Q_OBJECT
public:
  _FormulaireUtilisateur(std::optional<UtilisateurAdmin> compte, QList<RoleAdmin> roles,
                         QWidget* parent = nullptr);
  bool nouveau() const { return !compte_; }
  bool loginTape() const { return loginTape_; }

  QCoro::Task<> _enregistrer();
  QCoro::Task<> _nouveauMotDePasse();
  QCoro::Task<> _deconnecter();

private:
  void _occuper(bool occupe);
  bool _moi() const;

  std::optional<UtilisateurAdmin> compte_;
  QList<RoleAdmin> roles_;
  std::optional<qint64> role_;
  bool actif_ = true;
  bool loginTape_ = false;
  ChampTexte* prenom_ = nullptr;
  ChampTexte* nom_ = nullptr;
  ChampTexte* identifiant_ = nullptr;
  ChampTexte* telephone_ = nullptr;
  ChampChoix* choixRole_ = nullptr;
  LigneInterrupteur* interrupteur_ = nullptr;
  QPushButton* motDePasse_ = nullptr;
  QPushButton* deconnecter_ = nullptr;
};

} // namespace admin
