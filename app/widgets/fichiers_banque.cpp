/*
 * Shows an owner's files (a store or a vehicle) and runs their upload, opening, renaming and
 * deletion without knowing which kind of owner it serves. The section splits its list into
 * document rows and picture thumbnails; an upload, or the form opened on one file, calls the
 * owner's operations and gets back the whole changed owner. That owner goes to the `change`
 * callback, whose screen is expected to hand the new list to `definirFichiers`, which redraws
 * everything. The actions are coroutines that outlive the click that started them, so they check a
 * QPointer after each wait before touching the widget again.
 */
#include "widgets/fichiers_banque.h"

#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "outils/fichiers.h"
#include "plateforme/dialogues.h"
#include "widgets/image_protegee.h"
#include "widgets/texte.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace banque {

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<std::pair<QString, QString>>& types()
{
  static const std::vector<std::pair<QString, QString>> table{
      {QStringLiteral("gabarit"), QStringLiteral("Gabarit")},
      {QStringLiteral("photo"), QStringLiteral("Photo")},
      {QStringLiteral("autre"), QStringLiteral("Autre document")}};
  return table;
}

// An unknown code comes back unchanged, so a kind missing from the table still shows something
// readable.
QString libelleType(const QString& code)
{
  for (const auto& [c, libelle] : types())
    if (c == code)
      return libelle;
  return code;
}

QString titre(const FichierVehicule& fichier)
{
  return fichier.nom.isEmpty() ? fichier.nom_fichier : fichier.nom;
}

// The file name is added when the display name exists, because `titre` already shows the file name
// otherwise. A "gabarit" named "Profil gauche" and stored as p.pdf gives "Gabarit · p.pdf";
// without the name it gives just "Gabarit", under the title p.pdf.
QString sousTitre(const FichierVehicule& fichier)
{
  QString texte = fichier.type_libelle.isEmpty() ? libelleType(fichier.type) : fichier.type_libelle;
  if (!fichier.nom.isEmpty())
    texte += QStringLiteral(" · ") + fichier.nom_fichier;
  return texte;
}

const QStringList& extensionsAcceptees()
{
  static const QStringList liste{QStringLiteral("pdf"),  QStringLiteral("ai"),   QStringLiteral("eps"),
                                 QStringLiteral("svg"),  QStringLiteral("dxf"),  QStringLiteral("cdr"),
                                 QStringLiteral("plt"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                 QStringLiteral("png"),  QStringLiteral("webp"), QStringLiteral("tif"),
                                 QStringLiteral("tiff"), QStringLiteral("zip")};
  return liste;
}

// Judges by the name alone, not the bytes. "Face.JPG" gives "photo", "plan.tif" gives "gabarit"
// although it is a picture, and "plan." or "plan" gives nothing. The kind "autre" is not chosen
// here; the user can set it later in the form.
std::optional<QString> typePourNom(const QString& nomFichier)
{
  const qsizetype point = nomFichier.lastIndexOf(u'.');
  if (point < 0)
    return std::nullopt;
  const QString extension = nomFichier.mid(point + 1).toLower();
  if (!extensionsAcceptees().contains(extension))
    return std::nullopt;
  static const QStringList photos{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("webp")};
  return photos.contains(extension) ? QStringLiteral("photo") : QStringLiteral("gabarit");
}

} // namespace banque

// The store id is bound into `ajouter`, while the other two need just the file id. The lambdas
// hold a plain pointer to `tenzal`, which must therefore outlive each copy of these operations,
// including those kept by an open form or a running upload.
OperationsBanque<Magasin> operationsMagasin(Tenzal& tenzal, qint64 magasin,
                                            std::function<void(const Magasin&)> change)
{
  OperationsBanque<Magasin> o;
  Tenzal* t = &tenzal;
  o.ajouter = [t, magasin](QByteArray octets, QString nom, QString type) {
    return t->ajouterFichierMagasin(magasin, std::move(octets), std::move(nom), std::move(type));
  };
  o.modifier = [t](qint64 fichier, json::Ecrit corps) {
    return t->modifierFichierMagasin(fichier, std::move(corps));
  };
  o.supprimer = [t](qint64 fichier) { return t->supprimerFichierMagasin(fichier); };
  o.change = std::move(change);
  return o;
}

// Same wiring as for a store, with the same lifetime rule for `tenzal`.
OperationsBanque<Vehicule> operationsVehicule(Tenzal& tenzal, qint64 vehicule,
                                              std::function<void(const Vehicule&)> change)
{
  OperationsBanque<Vehicule> o;
  Tenzal* t = &tenzal;
  o.ajouter = [t, vehicule](QByteArray octets, QString nom, QString type) {
    return t->ajouterFichierVehicule(vehicule, std::move(octets), std::move(nom), std::move(type));
  };
  o.modifier = [t](qint64 fichier, json::Ecrit corps) {
    return t->modifierFichierVehicule(fichier, std::move(corps));
  };
  o.supprimer = [t](qint64 fichier) { return t->supprimerFichierVehicule(fichier); };
  o.change = std::move(change);
  return o;
}

namespace {

// Plain text format matters because titles and file names come from data: a name containing "<b>"
// is shown as typed instead of being read as markup. Wrapping is off here, and callers with long
// texts turn it on.
QLabel* _texte(const QString& texte, int taille, QRgb couleur, QWidget* parent, int poids = QFont::Normal)
{
  auto* l = new TexteMultiligne(texte, parent);
  l->setWordWrap(false);
  l->setTextFormat(Qt::PlainText);
  QFont police = l->font();
  police.setPixelSize(taille);
  police.setWeight(static_cast<QFont::Weight>(poids));
  l->setFont(police);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, QColor::fromRgba(couleur));
  l->setPalette(p);
  return l;
}

// A document row: clickable as a whole.
class _LigneFichier : public QFrame {
public:
  using QFrame::QFrame;
  // A callback instead of a signal, since the class has no Q_OBJECT. It may stay empty: both
  // handlers test it first.
  std::function<void()> touche;

protected:
  void mouseReleaseEvent(QMouseEvent* evenement) override
  {
    // The release must fall inside the row, so pressing and then dragging away cancels the click.
    if (evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint()) && touche)
      touche();
    QFrame::mouseReleaseEvent(evenement);
  }
  void keyPressEvent(QKeyEvent* evenement) override
  {
    // Key_Enter is the keypad's key, distinct from Key_Return. A handled key stops here; others go
    // to the base class, which lets the parent widgets receive them.
    if ((evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter ||
         evenement->key() == Qt::Key_Space) &&
        touche) {
      touche();
      return;
    }
    QFrame::keyPressEvent(evenement);
  }
};

// Both keys are sent on each save, even when one value has not changed.
json::Ecrit _corpsModification(const QString& nom, const QString& type)
{
  return json::Ecrit::objet({{"nom", nom}, {"type", type}});
}

} // namespace

// --- section ---

SectionFichiersBanque::SectionFichiersBanque(QList<FichierVehicule> fichiers, bool editable,
                                             QString nomProprietaire, QString titreSelecteur,
                                             OperationsBanqueAny operations, QWidget* parent)
    : Section(QStringLiteral("gabarits et photos"), parent, 10), fichiers_(std::move(fichiers)),
      editable_(editable), nomProprietaire_(std::move(nomProprietaire)),
      titreSelecteur_(std::move(titreSelecteur)), operations_(std::move(operations))
{
  setObjectName(QStringLiteral("sectionFichiersBanque"));
  // The order matters: `_actualiser` uses the labels and containers without null checks, and they
  // exist only once `_construire` has run.
  _construire();
  _actualiser();
}

SectionFichiersBanque::~SectionFichiersBanque() = default;

// Creates the parts that last as long as the section; rows and thumbnails are filled in later by
// `_actualiser`. The button and the progress bar are made just for an editable section, so both
// pointers stay null otherwise.
void SectionFichiersBanque::_construire()
{
  vide_ = _texte(QStringLiteral("Aucun gabarit ni photo."), 14, couleurs::texteSecondaire, this);
  vide_->setObjectName(QStringLiteral("aucunFichier"));
  ajouter(vide_);

  colonneLignes_ = new QWidget(this);
  colonneLignes_->setObjectName(QStringLiteral("documents"));
  dispositionLignes_ = new QVBoxLayout(colonneLignes_);
  dispositionLignes_->setContentsMargins(0, 0, 0, 0);
  dispositionLignes_->setSpacing(10);
  ajouter(colonneLignes_);

  vignettesBloc_ = new QWidget(this);
  vignettesBloc_->setObjectName(QStringLiteral("vignettes"));
  // No field keeps this layout: `_actualiser` finds it again through `vignettesBloc_->layout()`.
  new DispositionFlux(vignettesBloc_, 8, 8);
  ajouter(vignettesBloc_);

  aide_ = _texte(QStringLiteral("Appui long sur une photo : la renommer ou la supprimer."), 13,
                 couleurs::texteSecondaire, this);
  aide_->setObjectName(QStringLiteral("aideAppuiLong"));
  aide_->setWordWrap(true);
  ajouter(aide_);

  if (editable_) {
    ajouter_ = new QPushButton(QStringLiteral("Ajouter un gabarit ou une photo"), this);
    ajouter_->setObjectName(QStringLiteral("ajouterFichier"));
    ajouter_->setIcon(qicone(Icone::Envoi, QColor::fromRgba(couleurs::primaire), 20));
    ajouter_->setCursor(Qt::PointingHandCursor);
    ajouter_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Dropping the returned task does not stop it: a QCoro task starts at once and runs on after
    // its Task object is gone.
    connect(ajouter_, &QPushButton::clicked, this, [this] { static_cast<void>(_ajouter()); });
    ajouter(ajouter_);

    progression_ = new QProgressBar(this);
    progression_->setObjectName(QStringLiteral("envoiEnCours"));
    // A range of 0 to 0 makes Qt draw a moving bar without a percentage, as no upload progress is
    // measured here.
    progression_->setRange(0, 0);
    progression_->setTextVisible(false);
    progression_->setFixedHeight(4);
    progression_->setVisible(false);
    ajouter(progression_);
  }
}

// The row's handlers hold their own copy of the file, so they act on the values shown until
// `_actualiser` replaces the row.
QWidget* SectionFichiersBanque::_ligne(const FichierVehicule& fichier)
{
  auto* ligne = new _LigneFichier(colonneLignes_);
  ligne->setObjectName(QStringLiteral("document_%1").arg(fichier.id));
  ligne->setCursor(Qt::PointingHandCursor);
  ligne->setFocusPolicy(Qt::StrongFocus);
  ligne->setAccessibleName(banque::titre(fichier));
  QPointer<SectionFichiersBanque> garde(this);
  ligne->touche = [garde, fichier] {
    if (garde)
      static_cast<void>(garde->_ouvrir(fichier));
  };
  auto* rangee = new QHBoxLayout(ligne);
  rangee->setContentsMargins(0, 0, 0, 0);
  rangee->setSpacing(12);
  auto* icone = new QLabel(ligne);
  // The icon follows the kind code, and anything other than "gabarit" gets the document icon. The
  // device pixel ratio keeps it sharp on dense screens.
  icone->setPixmap(pixmapIcone(fichier.type == QLatin1String("gabarit") ? Icone::Plan : Icone::Document,
                               QColor::fromRgba(couleurs::primaire), 26, devicePixelRatioF()));
  icone->setFixedSize(28, 28);
  rangee->addWidget(icone, 0, Qt::AlignTop);
  auto* textes = new QVBoxLayout;
  textes->setSpacing(2);
  auto* titre = _texte(banque::titre(fichier), 15, couleurs::texte, ligne, QFont::Medium);
  titre->setObjectName(QStringLiteral("titreFichier"));
  titre->setWordWrap(true);
  textes->addWidget(titre);
  auto* sous = _texte(banque::sousTitre(fichier), 13, couleurs::texteSecondaire, ligne);
  sous->setObjectName(QStringLiteral("typeFichier"));
  sous->setWordWrap(true);
  textes->addWidget(sous);
  rangee->addLayout(textes, 1);
  if (editable_) {
    auto* gerer = new QToolButton(ligne);
    gerer->setObjectName(QStringLiteral("gererFichier"));
    definirRole(gerer, Role::icone);
    gerer->setIcon(qicone(Icone::PointsVerticaux, QColor::fromRgba(couleurs::texteSecondaire), 22));
    gerer->setIconSize({22, 22});
    gerer->setFixedSize(40, 40);
    gerer->setCursor(Qt::PointingHandCursor);
    gerer->setToolTip(QStringLiteral("Renommer ou supprimer"));
    gerer->setAccessibleName(QStringLiteral("Renommer ou supprimer"));
    // The button takes its own mouse clicks, so managing a file does not also open it through the
    // row.
    connect(gerer, &QToolButton::clicked, this, [this, fichier] { static_cast<void>(_gerer(fichier)); });
    rangee->addWidget(gerer, 0, Qt::AlignVCenter);
  }
  return ligne;
}

void SectionFichiersBanque::definirFichiers(QList<FichierVehicule> fichiers)
{
  fichiers_ = std::move(fichiers);
  _actualiser();
}

// Rebuilds the rows from nothing but reuses the thumbnails, then sets what is visible. It can run
// during an upload, when the `change` callback calls `definirFichiers`.
void SectionFichiersBanque::_actualiser()
{
  // Deleting a widget also takes it out of its layout, so clearing the list is all that remains to
  // do.
  for (QWidget* l : std::as_const(lignes_))
    delete l;
  lignes_.clear();
  QList<FichierVehicule> images;
  for (const FichierVehicule& f : std::as_const(fichiers_)) {
    // `est_image` decides, not the kind: a picture filed as "gabarit" is still a thumbnail, and a
    // file of kind "photo" without the flag is a row.
    if (f.est_image) {
      images << f;
      continue;
    }
    QWidget* ligne = _ligne(f);
    dispositionLignes_->addWidget(ligne);
    lignes_ << ligne;
  }

  // Thumbnails are kept by position: one whose address stays shows its picture without a blink.
  while (vignettes_.size() > images.size())
    delete vignettes_.takeLast();
  // Surplus thumbnails have just been removed from the end, so each remaining one has a picture.
  // Going from 5 pictures to 3 deletes two and updates three; going from 3 to 5 updates three and
  // creates two.
  for (qsizetype i = 0; i < images.size(); ++i) {
    const FichierVehicule& f = images[i];
    ImageProtegee* v = nullptr;
    if (i < vignettes_.size()) {
      v = vignettes_[i];
      // Drops the connections made for the file previously at this position. Without this, a tap
      // would open the old file as well as the new one.
      v->disconnect(this);
      v->definirUrl(f.url);
      v->setAccessibleName(banque::titre(f));
    } else {
      v = new ImageProtegee(f.url, Ajustement::couvrir, banque::titre(f), vignettesBloc_);
      v->setFixedSize(96, 96);
      v->setCursor(Qt::PointingHandCursor);
      vignettesBloc_->layout()->addWidget(v);
      vignettes_ << v;
    }
    v->setObjectName(QStringLiteral("vignette_%1").arg(f.id));
    // Captures a copy of the file, since `images` is local and disappears when this method
    // returns.
    connect(v, &ImageProtegee::touche, this, [this, f] { static_cast<void>(_ouvrir(f)); });
    if (editable_)
      connect(v, &ImageProtegee::appuiLong, this, [this, f] { static_cast<void>(_gerer(f)); });
  }

  // The empty text depends on both kinds of file, while each block depends on its own. With three
  // photos and no document, the text and the row column are hidden and the thumbnails are shown.
  vide_->setVisible(fichiers_.isEmpty());
  colonneLignes_->setVisible(!lignes_.isEmpty());
  vignettesBloc_->setVisible(!images.isEmpty());
  aide_->setVisible(editable_ && !images.isEmpty());
  // Applies the current state again instead of clearing it, so a refresh in the middle of an
  // upload leaves the button disabled and the bar showing.
  _definirOccupe(occupe_);
}

// The null checks cover the read-only section, which has neither the button nor the bar.
void SectionFichiersBanque::_definirOccupe(bool occupe)
{
  occupe_ = occupe;
  marquerOccupation(this, occupe);
  if (ajouter_)
    ajouter_->setEnabled(!occupe);
  if (progression_)
    progression_->setVisible(occupe);
}

QCoro::Task<void> SectionFichiersBanque::_ajouter()
{
  if (!editable_ || occupe_ || !operations_.ajouter)
    co_return;
  QPointer<SectionFichiersBanque> garde(this);
  std::optional<FichierChoisi> choisi;
  try {
    choisi = co_await Dialogues::courant().ouvrirFichier(this, titreSelecteur_, QStringList());
  } catch (...) {
    // The section may have been deleted while the picker was open, so `this` is used only after
    // the guard is tested.
    if (garde)
      afficherErreur(this, std::current_exception());
    co_return;
  }
  if (!garde || !choisi)
    co_return;
  // The picked name is checked before anything is sent, and a refused format ends with a message
  // and no request.
  const std::optional<QString> type = banque::typePourNom(choisi->nom);
  if (!type) {
    afficherMessage(this, banque::formatRefuse, true);
    co_return;
  }
  // The busy state starts once a file is accepted, so a cancelled or refused pick has nothing to
  // undo.
  _definirOccupe(true);
  // The owner's screen may rebuild this section from the callback: the message then goes to the
  // window, which outlives it.
  QPointer<QWidget> fenetre = window();
  // A local copy keeps the callbacks alive even if `change` deletes the section, and `operations_`
  // with it, while it is running.
  const OperationsBanqueAny operations = operations_;
  try {
    std::any proprietaire = co_await operations.ajouter(choisi->octets, choisi->nom, *type);
    if (garde) {
      if (operations.change)
        operations.change(proprietaire);
      // The guard is tested a second time because `change` has just run and may have deleted the
      // section.
      QWidget* contexte = garde ? static_cast<QWidget*>(garde.data()) : fenetre.data();
      afficherMessage(contexte, *type == QLatin1String("photo") ? QStringLiteral("Photo ajoutée.")
                                                                : QStringLiteral("Fichier ajouté."));
    }
  } catch (...) {
    if (garde)
      afficherErreur(this, std::current_exception());
  }
  // Reached after success and failure alike, so an error does not leave the button disabled.
  if (garde)
    _definirOccupe(false);
}

// The file is taken by value so that it lives in the coroutine; a reference into a row's handler
// would dangle once the rows are rebuilt during the download.
QCoro::Task<void> SectionFichiersBanque::_ouvrir(FichierVehicule fichier)
{
  if (fichier.est_image) {
    ouvrirPhotoPleinEcran(this, fichier.url, banque::titre(fichier));
    co_return;
  }
  // Opening does not depend on the section: the download goes on if it disappears, and messages
  // then go to the window.
  QPointer<SectionFichiersBanque> garde(this);
  QPointer<QWidget> fenetre = window();
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return;
  try {
    const QByteArray octets = co_await tenzal->fichier(fichier.url);
    const bool ouvert = co_await fichiers::ouvrirFichier(octets, fichier.nom_fichier);
    // When no application takes the file, the bytes already downloaded are shared instead, without
    // a second request.
    if (!ouvert) {
      QWidget* contexte = garde ? static_cast<QWidget*>(garde.data()) : fenetre.data();
      afficherMessage(contexte, QStringLiteral("Aucune application pour ouvrir ") + fichier.nom_fichier +
                                    QStringLiteral(" : il est partagé."));
      co_await fichiers::partagerFichier(octets, fichier.nom_fichier);
    }
  } catch (...) {
    // If the section and the window are both gone, there is nowhere to show the error and it is
    // dropped.
    QWidget* contexte = garde ? static_cast<QWidget*>(garde.data()) : fenetre.data();
    if (contexte)
      afficherErreur(contexte, std::current_exception());
  }
}

// The form sends the requests itself but never calls `change`; the owner it closes with is passed
// on here.
QCoro::Task<void> SectionFichiersBanque::_gerer(FichierVehicule fichier)
{
  if (!editable_)
    co_return;
  QPointer<SectionFichiersBanque> garde(this);
  // The form gets its own copy of the operations and does not depend on the section for its
  // requests.
  const OperationsBanqueAny operations = operations_;
  std::function<QWidget*(QWidget*)> constructeur = [fichier, operations](QWidget* parent) -> QWidget* {
    return new _FormulaireFichier(fichier, operations, parent);
  };
  const std::optional<ProprietaireModifie> modifie =
      co_await afficherFormulaire<ProprietaireModifie>(this, constructeur);
  // Nothing is returned when the form was cancelled. If the section is gone, the changed owner is
  // not passed on.
  if (!modifie || !garde)
    co_return;
  if (garde->operations_.change)
    garde->operations_.change(modifie->valeur);
}

// --- management form ---

_FormulaireFichier::_FormulaireFichier(FichierVehicule fichier, OperationsBanqueAny operations,
                                       QWidget* parent)
    : Formulaire(fichier.est_image ? QStringLiteral("photo") : QStringLiteral("fichier"),
                 OptionsFormulaire{.sousTitre = fichier.nom_fichier}, parent),
      fichier_(std::move(fichier)), operations_(std::move(operations)), type_(fichier_.type)
{
  // `type_` is initialised from `fichier_`, not from the parameter, which has been moved by then.
  // This relies on `fichier_` being declared before `type_` in the class.
  setObjectName(QStringLiteral("formulaireFichier"));
  nom_ = new ChampTexte(decorationChamp(QStringLiteral("Nom affiché"),
                                        {.exemple = QStringLiteral("Gabarit 1:20, profil gauche…")}),
                        this);
  nom_->setObjectName(QStringLiteral("nomAffiche"));
  nom_->definirTexte(fichier_.nom);
  ajouterChamp(nom_);

  std::vector<QString> choisis{type_};
  choix_ = new BoutonsChoix<QString>(banque::types(), choisis, [this](const QString& code) {
    type_ = code;
    // Replaces the whole selection with the tapped kind, so one chip stays chosen. `type_`, set
    // just before, is the value that gets saved.
    choix_->definirChoisis({code});
  });
  choix_->setObjectName(QStringLiteral("typeFichier"));
  ajouterChamp(choix_);

  supprimer_ = new QPushButton(QStringLiteral("Supprimer"), this);
  supprimer_->setObjectName(QStringLiteral("supprimerFichier"));
  definirRole(supprimer_, Role::texte);
  supprimer_->setStyleSheet(QStringLiteral("QPushButton { color: %1; } QPushButton:disabled { color: %2; }")
                                .arg(theme::hex(couleurs::erreur), theme::hex(couleurs::desactive)));
  supprimer_->setIcon(qicone(Icone::Corbeille, QColor::fromRgba(couleurs::erreur), 20));
  supprimer_->setCursor(Qt::PointingHandCursor);
  connect(supprimer_, &QPushButton::clicked, this, [this] { static_cast<void>(_supprimer()); });
  ajouterAction(supprimer_);

  connect(this, &Formulaire::soumettre, this, [this] { static_cast<void>(_enregistrer()); });
}

void _FormulaireFichier::_definirOccupe(bool occupe)
{
  occupe_ = occupe;
  definirOccupe(occupe);
  supprimer_->setEnabled(!occupe);
}

QCoro::Task<void> _FormulaireFichier::_enregistrer()
{
  if (occupe_ || !operations_.modifier)
    co_return;
  // Outer spaces are removed, so a name made of spaces is sent empty; `banque::titre` shows the
  // file name when the display name is empty.
  json::Ecrit corps = _corpsModification(nom_->texte().trimmed(), type_);
  // Set before the request starts, so a second submit returns at the `occupe_` test.
  _definirOccupe(true);
  co_await _executer(operations_.modifier(fichier_.id, std::move(corps)));
}

QCoro::Task<void> _FormulaireFichier::_supprimer()
{
  if (occupe_ || !operations_.supprimer)
    co_return;
  QPointer<_FormulaireFichier> garde(this);
  QuestionConfirmation question;
  // The question names the file as it was when the form opened, not the text being typed.
  question.titre = QStringLiteral("Supprimer « ") + banque::titre(fichier_) + QStringLiteral(" » ?");
  question.oui = QStringLiteral("Supprimer");
  question.non = QStringLiteral("Annuler");
  question.danger = true;
  const bool oui = co_await Dialogues::courant().confirmer(this, question);
  // `occupe_` is tested again because a save may have started while the confirmation was open.
  if (!garde || !oui || occupe_)
    co_return;
  _definirOccupe(true);
  co_await _executer(operations_.supprimer(fichier_.id));
}

// The common end of saving and deleting: waits for the request, then closes the form with the
// owner or shows the error. If the form has been deleted meanwhile, the result or the error is
// dropped.
QCoro::Task<void> _FormulaireFichier::_executer(QCoro::Task<std::any> operation)
{
  QPointer<_FormulaireFichier> garde(this);
  try {
    std::any proprietaire = co_await std::move(operation);
    if (garde) {
      // The form is freed before it closes, and nothing touches it after `fermerFormulaire`.
      _definirOccupe(false);
      fermerFormulaire(this, ProprietaireModifie{std::move(proprietaire)});
    }
  } catch (...) {
    if (garde) {
      afficherErreur(this, std::current_exception());
      // Enables the form again with the typed name and chosen kind still in place, so the user can
      // retry.
      _definirOccupe(false);
    }
  }
}
