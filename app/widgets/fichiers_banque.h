// The bank of files of an owner (a store, a vehicle): cutting templates, plans, photos and other
// documents, shown as rows and thumbnails, and, when the user may edit it, added, renamed,
// re-typed and deleted through the owner's own operations.
#pragma once

#include "api/json.h"
#include "api/modeles.h"
#include "widgets/communs.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <any>
#include <functional>
#include <utility>

class ChampTexte;
class Tenzal;
class ImageProtegee;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
template <typename T> class BoutonsChoix;

namespace banque {

// The kinds of a file: (code, label) in the order offered.
const std::vector<std::pair<QString, QString>>& types();
// The label of a kind code; the code itself when it is not one of the table.
QString libelleType(const QString& code);
// What the row says under a file's title: "type_libelle", else the kind's label, then
// " · nom_fichier" when the file has a display name.
QString sousTitre(const FichierVehicule& fichier);
// "nom", else "nom_fichier".
QString titre(const FichierVehicule& fichier);

// The extensions accepted for an upload (lower case).
const QStringList& extensionsAcceptees();
// The kind a picked file is sent with: "photo" for jpg, jpeg, png and webp, "gabarit" for the
// other accepted extensions; nothing for a name without an accepted extension (compared in lower
// case, the text after the last dot).
std::optional<QString> typePourNom(const QString& nomFichier);

inline const QString formatRefuse = QStringLiteral("Format non accepté. Gabarits : PDF, AI, EPS, SVG, DXF, "
                                                   "CDR, PLT ; images : JPG, PNG, WEBP, TIF ; archives ZIP.");

} // namespace banque

// What a file bank calls on its owner. Each operation answers the owner as the server returns it
// after the change; `change` receives it, and the owner's screen then shows it (and gives the
// section its new files with `definirFichiers`).
template <typename T> struct OperationsBanque {
  // (bytes, file name, kind) → the owner.
  std::function<QCoro::Task<T>(QByteArray, QString, QString)> ajouter;
  // (file id, {"nom", "type"}) → the owner.
  std::function<QCoro::Task<T>(qint64, json::Ecrit)> modifier;
  // (file id) → the owner.
  std::function<QCoro::Task<T>(qint64)> supprimer;
  std::function<void(const T&)> change;
};

// The operations of a store's files (Tenzal::ajouterFichierMagasin and its two neighbours).
OperationsBanque<Magasin> operationsMagasin(Tenzal& tenzal, qint64 magasin,
                                            std::function<void(const Magasin&)> change);
// The operations of a vehicle's files.
OperationsBanque<Vehicule> operationsVehicule(Tenzal& tenzal, qint64 vehicule,
                                              std::function<void(const Vehicule&)> change);

// The operations with the owner's type erased (held as std::any).
struct OperationsBanqueAny {
  std::function<QCoro::Task<std::any>(QByteArray, QString, QString)> ajouter;
  std::function<QCoro::Task<std::any>(qint64, json::Ecrit)> modifier;
  std::function<QCoro::Task<std::any>(qint64)> supprimer;
  std::function<void(const std::any&)> change;
};

namespace banque_detail {
template <typename T> QCoro::Task<std::any> enAny(QCoro::Task<T> tache)
{
  T valeur = co_await std::move(tache);
  co_return std::any(std::move(valeur));
}
} // namespace banque_detail

// The "gabarits et photos" section of an owner:
// - "Aucun gabarit ni photo." without files;
// - one row per document (not a picture), in the order given: an icon, the title, the kind; a
//   click downloads it and opens it with the system (known types only), or saves it to
//   Downloads when no application opens it;
// - the pictures as 96 × 96 thumbnails (`ImageProtegee`, cropped); a click opens the picture
//   full screen (`ouvrirPhotoPleinEcran`);
// - when editable: a "Renommer ou supprimer" button at the end of each row, a long press on a
//   thumbnail (held, or the context menu), the hint under the thumbnails, and the button
//   "Ajouter un gabarit ou une photo", disabled with a progress bar under it while a file is
//   sent. The picker's title is given by the owner's screen.
// The section keeps no copy of the owner: after a change it hands the owner to `change`, which
// may rebuild or delete the section. A store screen builds it so:
//   new SectionFichiersBanque(magasin.fichiers, moi.droits.contains("gerer_magasins"),
//                             magasin.titre(), "Photo, gabarit ou document du magasin",
//                             operationsMagasin(tenzal, magasin.id, remplacerLeMagasin), parent);
// and gives it the files of each answered store with `definirFichiers`.
class SectionFichiersBanque : public Section {
  Q_OBJECT

public:
  template <typename T>
  SectionFichiersBanque(QList<FichierVehicule> fichiers, bool editable, QString nomProprietaire,
                        QString titreSelecteur, OperationsBanque<T> operations, QWidget* parent = nullptr)
      : SectionFichiersBanque(std::move(fichiers), editable, std::move(nomProprietaire),
                              std::move(titreSelecteur), _effacer(std::move(operations)), parent)
  {
  }
  SectionFichiersBanque(QList<FichierVehicule> fichiers, bool editable, QString nomProprietaire,
                        QString titreSelecteur, OperationsBanqueAny operations, QWidget* parent = nullptr);
  ~SectionFichiersBanque() override;

  // Shows the owner's files again (after a change), in place.
  void definirFichiers(QList<FichierVehicule> fichiers);
  const QList<FichierVehicule>& fichiers() const { return fichiers_; }
  bool editable() const { return editable_; }
  const QString& nomProprietaire() const { return nomProprietaire_; }
  bool occupe() const { return occupe_; }

  QPushButton* boutonAjouter() const { return ajouter_; }
  QList<ImageProtegee*> vignettes() const { return vignettes_; }
  QList<QWidget*> lignes() const { return lignes_; }

  // What the controls run; public for the owners' screens and tests.
  QCoro::Task<void> _ajouter();
  QCoro::Task<void> _ouvrir(FichierVehicule fichier);
  QCoro::Task<void> _gerer(FichierVehicule fichier);

private:
  template <typename T> static OperationsBanqueAny _effacer(OperationsBanque<T> o)
  {
    OperationsBanqueAny r;
    if (o.ajouter)
      r.ajouter = [f = std::move(o.ajouter)](QByteArray octets, QString nom, QString type) {
        return banque_detail::enAny<T>(f(std::move(octets), std::move(nom), std::move(type)));
      };
    if (o.modifier)
      r.modifier = [f = std::move(o.modifier)](qint64 id, json::Ecrit corps) {
        return banque_detail::enAny<T>(f(id, std::move(corps)));
      };
    if (o.supprimer)
      r.supprimer = [f = std::move(o.supprimer)](qint64 id) { return banque_detail::enAny<T>(f(id)); };
    if (o.change)
      r.change = [f = std::move(o.change)](const std::any& v) {
        if (const T* t = std::any_cast<T>(&v))
          f(*t);
      };
    return r;
  }

  void _construire();
  void _actualiser();
  void _definirOccupe(bool occupe);
  QWidget* _ligne(const FichierVehicule& fichier);

  QList<FichierVehicule> fichiers_;
  bool editable_;
  QString nomProprietaire_;
  QString titreSelecteur_;
  OperationsBanqueAny operations_;
  bool occupe_ = false;

  QLabel* vide_ = nullptr;
  QWidget* colonneLignes_ = nullptr;
  QVBoxLayout* dispositionLignes_ = nullptr;
  QWidget* vignettesBloc_ = nullptr;
  QLabel* aide_ = nullptr;
  QPushButton* ajouter_ = nullptr;
  QProgressBar* progression_ = nullptr;
  QList<QWidget*> lignes_;
  QList<ImageProtegee*> vignettes_;
};

// The owner a management form closed with.
struct ProprietaireModifie {
  std::any valeur;
};

// The management form of one file: the display name, the kind chips, "Enregistrer", and
// "Supprimer" after a confirmation. Closes its layer with a ProprietaireModifie after a change,
// with nothing when cancelled; a failed request is shown and the form stays open.
class _FormulaireFichier : public Formulaire {
  Q_OBJECT

public:
  _FormulaireFichier(FichierVehicule fichier, OperationsBanqueAny operations, QWidget* parent = nullptr);

  ChampTexte* champNom() const { return nom_; }
  QPushButton* boutonSupprimer() const { return supprimer_; }
  const QString& typeChoisi() const { return type_; }
  bool occupe() const { return occupe_; }

  QCoro::Task<void> _enregistrer();
  QCoro::Task<void> _supprimer();

private:
  QCoro::Task<void> _executer(QCoro::Task<std::any> operation);
  void _definirOccupe(bool occupe);

  FichierVehicule fichier_;
  OperationsBanqueAny operations_;
  QString type_;
  bool occupe_ = false;
  ChampTexte* nom_;
  BoutonsChoix<QString>* choix_;
  QPushButton* supprimer_;
};
