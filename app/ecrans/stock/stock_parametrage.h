// The settings of the stock: the material types with their formats, from which the server makes
// the stock articles, and the suppliers.
#pragma once

#include "api/modeles.h"
#include "widgets/champs.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ChampChoix;
class ChampNombre;
class ChampTexte;
class LigneInterrupteur;
class QLabel;
class QPushButton;
class QVBoxLayout;
template <typename T> class Chargeur;
template <typename T> class BoutonsChoix;

// One format line being edited: its id on the server (none for a new line) and four texts whose
// meaning depends on the form (width, roll length or height, thickness, threshold).
struct _LigneFormat {
  std::optional<qint64> id;
  QString a, b, c, seuil;

  static _LigneFormat vide(const QString& forme);
  static _LigneFormat depuis(const FormatArticle& format, const QString& forme);
  json::Ecrit json(const QString& forme) const;
  // The preview of the line under a type name (or "Nouveau type").
  QString apercu(const QString& prefixe, const QString& forme) const;
};

// The summary of a type in the list.
QString _resumeType(const TypeMatiere& type);

class EditeurType : public QWidget {
  Q_OBJECT
public:
  using Rappel = std::function<QCoro::Task<>(std::optional<TypeMatiere>)>;
  EditeurType(std::optional<TypeMatiere> type, Rappel apres, bool pagePropre, QWidget* parent = nullptr);

  QString forme() const { return forme_; }
  const std::vector<std::unique_ptr<_LigneFormat>>& formats() const { return formats_; }
  bool _aLUnite() const;
  bool occupe() const { return occupe_; }
  QStringList apercus() const;

  void _changerForme(const QString& forme);
  void _ajouter();
  void _retirer(int index);
  QCoro::Task<> _enregistrer();
  QCoro::Task<> _supprimer();

private:
  void _construire();
  void _majApercus();
  QCoro::Task<> _chargerMachines();
  void _remplirMachines();
  QString _prefixe() const;
  QString _suffixeUnite() const;

  std::optional<TypeMatiere> type_;
  Rappel apres_;
  bool pagePropre_;
  QString forme_;
  bool imprimable_;
  std::optional<qint64> machine_;
  std::vector<std::unique_ptr<_LigneFormat>> formats_;
  std::vector<std::unique_ptr<_LigneFormat>> retirees_;
  std::optional<QList<Machine>> machines_;
  bool machinesDemandees_ = false;
  bool occupe_ = false;

  ChampTexte* nom_;
  ChampTexte* unite_ = nullptr;
  QString texteUnite_;
  BoutonsChoix<QString>* formes_;
  QWidget* dynamique_ = nullptr;
  QVBoxLayout* zone_;
  ChampChoix* machine_champ_ = nullptr;
  QList<QLabel*> apercus_;
  QList<ChampNombre*> seuils_;
  QPushButton* enregistrer_ = nullptr;
  QPushButton* supprimer_ = nullptr;
};

// The list of types with the button for a new one; the selected one highlighted.
class _ListeTypes : public QWidget {
  Q_OBJECT
public:
  _ListeTypes(const QList<TypeMatiere>& types, std::optional<qint64> selection, std::function<void(qint64)> choisir,
              QWidget* parent = nullptr);
};

class ParametrageStock : public QWidget {
  Q_OBJECT
public:
  using Rappel = std::function<QCoro::Task<>()>;
  explicit ParametrageStock(Rappel apres, QWidget* parent = nullptr);
  Chargeur<QList<TypeMatiere>>* chargeur() const { return chargeur_; }
  EditeurType* editeur() const;
  std::optional<qint64> selection() const { return selection_; }
  bool large() const { return large_; }

  void _choisir(qint64 id);
  QCoro::Task<> _enregistre(std::optional<TypeMatiere> type);

protected:
  void resizeEvent(QResizeEvent* evenement) override;

private:
  void _disposer();

  Rappel apres_;
  Chargeur<QList<TypeMatiere>>* chargeur_;
  std::optional<qint64> selection_;
  bool large_ = false;
  QPointer<QWidget> vue_;
  QPointer<QWidget> contenu_;
};

class _FormulaireFournisseur : public Formulaire {
  Q_OBJECT
public:
  explicit _FormulaireFournisseur(std::optional<Fournisseur> fournisseur, QWidget* parent = nullptr);
  QCoro::Task<> _enregistrer();

private:
  std::optional<Fournisseur> fournisseur_;
  ChampTexte* nom_;
  ChampTexte* contact_;
  ChampTexte* telephone_;
  ChampTexte* email_;
  ChampTexte* notes_;
};

class ListeFournisseurs : public QWidget {
  Q_OBJECT
public:
  explicit ListeFournisseurs(QWidget* parent = nullptr);
  Chargeur<QList<Fournisseur>>* chargeur() const { return chargeur_; }
  // The subtitle of a supplier's row.
  static QString sousTitre(const Fournisseur& fournisseur);
  QCoro::Task<> _ouvrir(std::optional<Fournisseur> fournisseur);

private:
  Chargeur<QList<Fournisseur>>* chargeur_;
};
