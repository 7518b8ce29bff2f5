/*
 * Two entry forms: one creates or edits a vehicle, the other adds, edits or deletes one
 * measurement of a vehicle. Each keeps its coded choices in members updated by the choice buttons,
 * and reads its typed fields only when saving. A save checks the input, builds a JSON body and
 * hands banques::executerRequete the request, a busy setter and what to do with the vehicle that
 * comes back, which is to close the form with it. In both, the optional record given at
 * construction decides between creating and editing.
 */
#include "ecrans/vehicules/formulaires_vehicule.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "ecrans/banques.h"
#include "ecrans/vehicules/vehicules.h"
#include "outils/format.h"
#include "plateforme/dialogues.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Copies the code and label pairs into the vector that the choice buttons take, in the order of
// the table.
std::vector<std::pair<QString, QString>> _options(const TableCodes& table)
{
  return {table.begin(), table.end()};
}

std::vector<std::pair<QString, QString>> _categories()
{
  std::vector<std::pair<QString, QString>> r;
  for (const CategorieVehicule& c : categoriesVehicule())
    r.emplace_back(c.code, c.libelle);
  return r;
}

} // namespace

// --- vehicle ---

FormulaireVehicule::FormulaireVehicule(std::optional<Vehicule> vehicule, QWidget* parent)
    : QWidget(parent), vehicule_(std::move(vehicule))
{
  setObjectName(QStringLiteral("FormulaireVehicule"));
  // Set before the choice buttons are built, since these take their initial selection from the two
  // members. A new vehicle starts from the codes given here, and they are sent as they are if the
  // user touches neither group.
  categorie_ = vehicule_ ? vehicule_->categorie : QStringLiteral("fourgon");
  fiabilite_ = vehicule_ ? vehicule_->fiabilite : QStringLiteral("a_mesurer");

  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  auto* barre =
      new BarreDetail(vehicule_ ? QStringLiteral("modifier le véhicule") : QStringLiteral("nouveau véhicule"), {}, this);
  barre->definirDebut(boutonRetour(this, barre));
  colonne->addWidget(barre);

  auto* defilement = new QScrollArea(this);
  defilement->setObjectName(QStringLiteral("defilementFormulaire"));
  defilement->setFrameShape(QFrame::NoFrame);
  defilement->setWidgetResizable(true);
  defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* contenu = new QWidget;
  auto* corps = new QVBoxLayout(contenu);
  corps->setContentsMargins(0, 12, 0, 24);
  corps->setSpacing(12);

  auto* vehiculeS = new Section(QStringLiteral("véhicule"), contenu);
  vehiculeS->ajouter(new LegendeObligatoire(vehiculeS));
  categories_ = new BoutonsChoix<QString>(
      _categories(), {categorie_}, [this](const QString& code) { _choisirCategorie(code); }, true, vehiculeS);
  categories_->setObjectName(QStringLiteral("categories"));
  vehiculeS->ajouter(categories_);
  vehiculeS->ajouter(_champ(QStringLiteral("marque"), QStringLiteral("Marque"), vehiculeS, QStringLiteral("Renault"),
                            1, true));
  vehiculeS->ajouter(_champ(QStringLiteral("modele"), QStringLiteral("Modèle"), vehiculeS, QStringLiteral("Master"),
                            1, true));
  vehiculeS->ajouter(_champ(QStringLiteral("generation"), QStringLiteral("Génération"), vehiculeS,
                            QStringLiteral("III (X62, FV)")));
  vehiculeS->ajouter(_champ(QStringLiteral("annees"), QStringLiteral("Années"), vehiculeS,
                            QStringLiteral("2006→, 2010–2022")));
  vehiculeS->ajouter(_champ(QStringLiteral("carrosserie"), QStringLiteral("Carrosserie"), vehiculeS,
                            QStringLiteral("Fourgon tôlé, pick-up double cabine…")));
  vehiculeS->ajouter(_champ(QStringLiteral("version"), QStringLiteral("Version"), vehiculeS,
                            QStringLiteral("L2H2, Long, Cabine approfondie…")));
  vehiculeS->ajouter(_champ(QStringLiteral("jumeaux"), QStringLiteral("Jumeaux (même carrosserie)"), vehiculeS,
                            QStringLiteral("Opel Movano, Nissan NV400")));
  corps->addWidget(vehiculeS);

  auto* dimensions = new Section(QStringLiteral("dimensions du constructeur"), contenu);
  auto* note = new QLabel(QStringLiteral("Hors tout, en mm. Plusieurs valeurs possibles quand les sources "
                                         "divergent : « 1800–1880 ». Les pièces habillées se mesurent sur la "
                                         "fiche du véhicule."),
                          dimensions);
  note->setWordWrap(true);
  note->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(couleurs::texteSecondaire)));
  dimensions->ajouter(note);
  dimensions->ajouter(
      _champ(QStringLiteral("longueur"), QStringLiteral("Longueur"), dimensions, {}, 1, false, QStringLiteral("mm")));
  dimensions->ajouter(_champ(QStringLiteral("largeur"), QStringLiteral("Largeur sans rétros"), dimensions, {}, 1,
                             false, QStringLiteral("mm")));
  dimensions->ajouter(
      _champ(QStringLiteral("hauteur"), QStringLiteral("Hauteur"), dimensions, {}, 1, false, QStringLiteral("mm")));
  auto* libelleFiabilite = new QLabel(QStringLiteral("Fiabilité des dimensions"), dimensions);
  definirRole(libelleFiabilite, Role::libelle);
  dimensions->ajouter(libelleFiabilite);
  fiabilites_ = new BoutonsChoix<QString>(
      _options(fiabilitesVehicule()), {fiabilite_}, [this](const QString& code) { _choisirFiabilite(code); }, true,
      dimensions);
  fiabilites_->setObjectName(QStringLiteral("fiabilites"));
  dimensions->ajouter(fiabilites_);
  corps->addWidget(dimensions);

  auto* notes = new Section(QStringLiteral("notes"), contenu);
  notes->ajouter(_champ(QStringLiteral("remarques"), QStringLiteral("Remarques"), notes, {}, 3));
  notes->ajouter(
      _champ(QStringLiteral("sources"), QStringLiteral("Sources des dimensions (une adresse par ligne)"), notes, {}, 3));
  corps->addWidget(notes);

  bouton_ = new QPushButton(vehicule_ ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter le véhicule"), contenu);
  bouton_->setObjectName(QStringLiteral("enregistrer"));
  definirRole(bouton_, Role::plein);
  bouton_->setCursor(Qt::PointingHandCursor);
  connect(bouton_, &QPushButton::clicked, this, &FormulaireVehicule::_enregistrer);
  auto* marge = new QVBoxLayout;
  marge->setContentsMargins(16, 0, 16, 0);
  marge->addWidget(bouton_);
  corps->addLayout(marge);
  corps->addStretch(1);
  defilement->setWidget(contenu);
  colonne->addWidget(defilement, 1);
}

// Creates a text field and registers it in champs_ under its key, which is also the key used to
// read the vehicle's current value and to send the new one. More than one line gives a multi-line
// field with a minimum height: 3 lines at a spacing of 20 pixels give 84. Single-line fields get
// sentence capitals instead.
ChampTexte* FormulaireVehicule::_champ(const QString& cle, const QString& libelle, QWidget* parent,
                                       const QString& exemple, int lignes, bool obligatoire, const QString& suffixe)
{
  auto* champ = new ChampTexte(decorationChamp(libelle, {.alignerEnHaut = lignes > 1,
                                                         .exemple = exemple,
                                                         .obligatoire = obligatoire,
                                                         .suffixe = suffixe}),
                               parent, lignes > 1);
  champ->setObjectName(QStringLiteral("champ_") + cle);
  if (vehicule_)
    champ->definirTexte(vehicule_->texte(cle));
  if (lignes > 1) {
    QPlainTextEdit* zone = champ->zone();
    zone->setMinimumHeight(zone->fontMetrics().lineSpacing() * lignes + 24);
  } else {
    mettreMajuscules(champ, Majuscules::phrases);
  }
  // A key used twice would replace the earlier field here, and the text typed in that one would no
  // longer be read.
  champs_[cle] = champ;
  return champ;
}

// Null for a key that no _champ call registered; _enregistrer and _envoyer use the result without
// testing it, so the keys they ask for must all have a field.
ChampTexte* FormulaireVehicule::champ(const QString& cle) const
{
  const auto it = champs_.find(cle);
  return it == champs_.end() ? nullptr : it->second;
}

// The member holds what will be sent and the buttons show it, so the two are updated together.
void FormulaireVehicule::_choisirCategorie(const QString& code)
{
  categorie_ = code;
  categories_->definirChoisis({code});
}

void FormulaireVehicule::_choisirFiabilite(const QString& code)
{
  fiabilite_ = code;
  fiabilites_->definirChoisis({code});
}

void FormulaireVehicule::_definirOccupe(bool occupe)
{
  occupe_ = occupe;
  bouton_->setEnabled(!occupe);
}

// Ignores a click while a request runs, then requires the make and model, spaces alone counting as
// empty. The other fields may stay blank and are sent as empty texts.
void FormulaireVehicule::_enregistrer()
{
  if (occupe_)
    return;
  if (champ(QStringLiteral("marque"))->texte().trimmed().isEmpty() ||
      champ(QStringLiteral("modele"))->texte().trimmed().isEmpty()) {
    afficherMessage(this, QStringLiteral("Indiquez au moins la marque et le modèle."), true);
    return;
  }
  static_cast<void>(_envoyer());
}

QCoro::Task<> FormulaireVehicule::_envoyer()
{
  json::Ecrit corps = json::Ecrit::objet();
  // The keys come from Vehicule, not from the form: a key added to clesTextes needs a matching
  // _champ call in the constructor, or the lookup here gives null.
  for (const char* cle : Vehicule::clesTextes())
    corps.inserer(QString::fromLatin1(cle), champ(QString::fromLatin1(cle))->texte().trimmed());
  corps.inserer(QStringLiteral("categorie"), categorie_);
  corps.inserer(QStringLiteral("fiabilite"), fiabilite_);
  // An empty id stands for a new vehicle, so the same call covers both creating and editing.
  const std::optional<qint64> id = vehicule_ ? std::optional<qint64>(vehicule_->id) : std::nullopt;
  Tenzal* tenzal = services().tenzal;
  // Returns the task of executerRequete without being a coroutine itself. The id, the body and the
  // service pointer are captured by value, because the locals they come from end with this
  // function while the request may run later.
  return banques::executerRequete<Vehicule>(
      this, [this](bool occupe) { _definirOccupe(occupe); },
      [tenzal, id, corps = std::move(corps)] { return tenzal->enregistrerVehicule(id, corps); },
      [this](const Vehicule& enregistre) { banques::fermerPageAvec(this, QVariant::fromValue(enregistre)); });
}

// --- measurement ---

QString nombreSaisi(std::optional<double> valeur)
{
  if (!valeur)
    return {};
  return Format::sansBlancs(Format::nombre(*valeur));
}

FormulaireMesure::FormulaireMesure(Vehicule vehicule, std::optional<MesureVehicule> mesure,
                                   std::optional<QString> piece, QWidget* parent)
    : QWidget(parent), vehicule_(std::move(vehicule)), mesure_(std::move(mesure))
{
  setObjectName(QStringLiteral("FormulaireMesure"));
  // An existing measurement imposes its own piece; the piece argument counts only for a new one,
  // and "cote" is used when neither is given. This must be settled before the choice buttons and
  // the precision field are built, as both depend on it.
  piece_ = mesure_ ? mesure_->piece : piece.value_or(QStringLiteral("cote"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  QString sousTitre = vehicule_.nom();
  if (!vehicule_.version().isEmpty())
    sousTitre += QStringLiteral(" · ") + vehicule_.version();
  formulaire_ = new Formulaire(mesure_ ? QStringLiteral("mesure") : QStringLiteral("nouvelle mesure"),
                               {.sousTitre = sousTitre, .legende = true,
                                .libelleSoumission = QStringLiteral("Enregistrer la mesure")},
                               this);
  colonne->addWidget(formulaire_);

  pieces_ = new BoutonsChoix<QString>(
      _options(piecesVehicule()), {piece_}, [this](const QString& code) { _choisirPiece(code); }, true, formulaire_);
  pieces_->setObjectName(QStringLiteral("pieces"));
  formulaire_->ajouterChamp(pieces_);

  // A fixed container holds the place of the precision field in the form, so that
  // _construirePrecision can replace the field later without moving it below the ones that follow.
  placePrecision_ = new QWidget(formulaire_);
  auto* dansPlace = new QVBoxLayout(placePrecision_);
  dansPlace->setContentsMargins(0, 0, 0, 0);
  formulaire_->ajouterChamp(placePrecision_);
  _construirePrecision(mesure_ ? mesure_->precision : QString());

  auto* tailles = new QWidget(formulaire_);
  auto* rangee = new QHBoxLayout(tailles);
  rangee->setContentsMargins(0, 0, 0, 0);
  rangee->setSpacing(12);
  largeur_ = new ChampNombre(QStringLiteral("Largeur"), {.suffixe = QStringLiteral("cm"), .obligatoire = true}, tailles);
  largeur_->setObjectName(QStringLiteral("largeur"));
  hauteur_ = new ChampNombre(QStringLiteral("Hauteur"), {.suffixe = QStringLiteral("cm"), .obligatoire = true}, tailles);
  hauteur_->setObjectName(QStringLiteral("hauteur"));
  if (mesure_) {
    largeur_->definirTexte(nombreSaisi(mesure_->largeur_cm));
    hauteur_->definirTexte(nombreSaisi(mesure_->hauteur_cm));
  }
  rangee->addWidget(largeur_, 1);
  rangee->addWidget(hauteur_, 1);
  formulaire_->ajouterChamp(tailles);

  remarque_ = new ChampTexte(
      decorationChamp(QStringLiteral("Remarque"), {.exemple = QStringLiteral("Poignée, moulure, rivets, zone à éviter…")}),
      formulaire_);
  remarque_->setObjectName(QStringLiteral("remarque"));
  if (mesure_)
    remarque_->definirTexte(mesure_->remarque);
  formulaire_->ajouterChamp(remarque_);

  // The delete button exists only when editing, which is why _definirOccupe tests the pointer.
  if (mesure_) {
    supprimer_ = boutonTexte(QStringLiteral("Supprimer la mesure"), Icone::Corbeille, QStringLiteral("supprimerMesure"),
                             formulaire_, couleurs::erreur);
    connect(supprimer_, &QPushButton::clicked, this, &FormulaireMesure::_supprimer);
    formulaire_->ajouterAction(supprimer_);
  }
  connect(formulaire_, &Formulaire::soumettre, this, &FormulaireMesure::_enregistrer);
}

// Builds the field that goes with piece_: for "autre" it names the piece itself and is mandatory,
// for other codes it is an optional detail such as the side. The caller must have updated piece_
// first. On the first call, from the constructor, there is no old field to remove.
void FormulaireMesure::_construirePrecision(const QString& texte)
{
  const bool autre = piece_ == u"autre";
  auto* champ = new ChampTexte(
      autre ? decorationChamp(QStringLiteral("Pièce"),
                              {.exemple = QStringLiteral("Toit, hayon, bandeau de caisse…"), .obligatoire = true})
            : decorationChamp(QStringLiteral("Précision"), {.exemple = QStringLiteral("Gauche, droite, avant, arrière…")}),
      placePrecision_);
  champ->setObjectName(QStringLiteral("precision"));
  champ->definirTexte(texte);
  mettreMajuscules(champ, Majuscules::phrases);
  // Read before the old field is deleted, so that a rebuild while the user is typing puts the
  // cursor back in the new one.
  const bool avaitFocus = precision_ && precision_->editeur()->hasFocus();
  if (precision_)
    delete precision_;
  // Replaced right after the deletion: _enregistrer and _choisirPiece read the text through this
  // pointer.
  precision_ = champ;
  placePrecision_->layout()->addWidget(champ);
  if (avaitFocus)
    champ->editeur()->setFocus();
}

void FormulaireMesure::_choisirPiece(const QString& code)
{
  // Taken before piece_ changes, as it is compared with the new code below.
  const bool etaitAutre = piece_ == u"autre";
  piece_ = code;
  pieces_->definirChoisis({code});
  // The field is rebuilt only when the choice enters or leaves "autre". Going from "cote" to
  // "autre" rebuilds it; going between two other codes leaves it alone, since its label and
  // example would be the same.
  if (etaitAutre != (code == u"autre"))
    _construirePrecision(precision_->texte()); // relabelled, its text kept
}

// Locks the form and, when there is one, the delete button, so a save and a deletion cannot be
// started over each other while a request runs.
void FormulaireMesure::_definirOccupe(bool occupe)
{
  formulaire_->definirOccupe(occupe);
  if (supprimer_)
    supprimer_->setEnabled(!occupe);
}

void FormulaireMesure::_enregistrer()
{
  if (formulaire_->occupe())
    return;
  // With "autre" the code alone does not say what was measured, so the text is required. For other
  // pieces it may be empty and is sent that way.
  if (piece_ == u"autre" && precision_->texte().trimmed().isEmpty()) {
    afficherMessage(this, QStringLiteral("Indiquez la pièce mesurée : toit, hayon…"), true);
    return;
  }
  const std::optional<double> largeur = Format::lire(largeur_->texte());
  const std::optional<double> hauteur = Format::lire(hauteur_->texte());
  // The two optionals are tested before they are read. A size that is missing, unreadable, 0 or
  // negative is refused, so nothing is sent unless both are above 0.
  if (!largeur || !hauteur || *largeur <= 0 || *hauteur <= 0) {
    afficherMessage(this, QStringLiteral("Indiquez la largeur et la hauteur en cm."), true);
    return;
  }
  json::Ecrit corps = json::Ecrit::objet({{"piece", piece_},
                                          {"precision", precision_->texte().trimmed()},
                                          {"largeur_cm", envoi::decimales(*largeur, 1)},
                                          {"hauteur_cm", envoi::decimales(*hauteur, 1)},
                                          {"remarque", remarque_->texte().trimmed()}});
  Tenzal* tenzal = services().tenzal;
  // Editing addresses the measurement by its own id, adding addresses the vehicle that will own
  // it. The ids and the body are copied into the action, which then does not depend on the form.
  if (mesure_)
    static_cast<void>(_executer([tenzal, id = mesure_->id, corps] { return tenzal->modifierMesure(id, corps); }));
  else
    static_cast<void>(
        _executer([tenzal, id = vehicule_.id, corps] { return tenzal->ajouterMesure(id, corps); }));
}

void FormulaireMesure::_supprimer()
{
  if (mesure_ && !formulaire_->occupe())
    static_cast<void>(_confirmerSuppression());
}

// Asks first and deletes only on a yes. The form may be closed while the question is open, so
// garde is tested before mesure_ is read again.
QCoro::Task<> FormulaireMesure::_confirmerSuppression()
{
  QPointer<FormulaireMesure> garde(this);
  QuestionConfirmation question{QStringLiteral("Supprimer cette mesure ?"), {}, QStringLiteral("Supprimer"),
                                QStringLiteral("Annuler"), true};
  const bool oui = co_await Dialogues::courant().confirmer(this, question);
  if (!garde || !oui)
    co_return;
  Tenzal* tenzal = services().tenzal;
  Action supprimer = [tenzal, id = mesure_->id] { return tenzal->supprimerMesure(id); };
  co_await _executer(std::move(supprimer));
}

// The common end of adding, editing and deleting: each of these actions answers with the vehicle,
// and the form closes with it as its result, so the caller receives the vehicle rather than the
// measurement.
QCoro::Task<> FormulaireMesure::_executer(Action action)
{
  return banques::executerRequete<Vehicule>(
      this, [this](bool occupe) { _definirOccupe(occupe); }, std::move(action),
      [this](const Vehicule& vehicule) { fermerFormulaire(this, vehicule); });
}
