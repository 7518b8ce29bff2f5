/*
 * Edits the ink and machine cost per square metre of the active machines, as a reusable editor and
 * as a modal form around it. Loading swaps a spinner for either the fields or an error with a
 * retry, and signals each outcome so that the host can resize. Saving compares the fields with the
 * loaded machines and sends only those that differ. Reading the fields comes first and may throw,
 * so an unreadable entry stops the save before any request.
 */
#include "ecrans/couts/couts_machines.h"

#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "outils/format.h"
#include "widgets/communs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Changements = std::vector<std::pair<Machine, std::pair<std::optional<double>, std::optional<double>>>>;

const QString pasCharge = QStringLiteral("Les coûts des machines ne sont pas chargés : réessayez.");

// Two costs are the same when they are both absent or equal to the thousandth that is sent.
bool memeCout(std::optional<double> a, std::optional<double> b)
{
  // An absent cost differs from zero: emptying a field that held 0 counts as a change.
  if (!a || !b)
    return !a && !b;
  return envoi::decimales(*a, 3) == envoi::decimales(*b, 3);
}

} // namespace

// False means unreadable text only. A blank field returns true with no value, which is how a cost
// is removed, so callers must test the result and not the value.
bool lireCoutOptionnel(const QString& texte, std::optional<double>& valeur)
{
  valeur.reset();
  if (texte.trimmed().isEmpty())
    return true;
  valeur = Format::lire(texte);
  return valeur.has_value();
}

CoutsMachines::CoutsMachines(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("CoutsMachines"));
  colonne_ = new QVBoxLayout(this);
  colonne_->setContentsMargins(0, 0, 0, 0);
  static_cast<void>(charger());
}

// The field pointers are dropped before their widgets go. Deletion is deferred because the retry
// button's own handler can lead here, while the error view that holds it is still running.
void CoutsMachines::_vider()
{
  champs_.clear();
  if (vue_) {
    vue_->hide();
    vue_->deleteLater();
  }
}

QCoro::Task<> CoutsMachines::charger()
{
  QPointer<CoutsMachines> garde(this);
  // Numbers this load. If load 2 starts while load 1 is waiting, load 1 finds 2 on its return and
  // stops, leaving the newer view alone.
  const int generation = ++generation_;
  _vider();
  auto* attente = new QWidget(this);
  auto* dansAttente = new QHBoxLayout(attente);
  dansAttente->addWidget(new Indicateur(attente), 0, Qt::AlignCenter);
  vue_ = attente;
  colonne_->addWidget(attente);
  QList<Machine> machines;
  try {
    machines = co_await services().tenzal->machinesActives();
  } catch (...) {
    // The guard is tested first: reading the generation of a destroyed editor would be invalid.
    if (!garde || generation != generation_)
      co_return;
    _vider();
    // Nothing can be saved until a load succeeds: the retry is offered here.
    auto* erreur = new ErreurChargement(std::current_exception(), [this] { static_cast<void>(charger()); }, this);
    erreur->setObjectName(QStringLiteral("erreurMachines"));
    vue_ = erreur;
    colonne_->addWidget(erreur);
    Q_EMIT etatChange();
    co_return;
  }
  if (!garde || generation != generation_)
    co_return;
  _vider();
  auto* liste = new QWidget(this);
  auto* dansListe = new QVBoxLayout(liste);
  dansListe->setContentsMargins(0, 0, 0, 0);
  dansListe->setSpacing(12);
  if (machines.isEmpty()) {
    auto* vide = new QLabel(QStringLiteral("Aucune machine active."), liste);
    vide->setObjectName(QStringLiteral("aucuneMachine"));
    vide->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(couleurs::texteSecondaire)));
    dansListe->addWidget(vide);
  }
  for (const Machine& m : machines) {
    auto* bloc = new QWidget(liste);
    bloc->setObjectName(QStringLiteral("machine_%1").arg(m.id));
    auto* dansBloc = new QVBoxLayout(bloc);
    dansBloc->setContentsMargins(0, 0, 0, 0);
    dansBloc->setSpacing(4);
    auto* nom = new QLabel(m.nom, bloc);
    nom->setObjectName(QStringLiteral("nomMachine"));
    nom->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 500;"));
    dansBloc->addWidget(nom);
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(8);
    auto* encre = new ChampNombre(QStringLiteral("Encre"), {.suffixe = QStringLiteral("DT/m²")}, bloc);
    encre->setObjectName(QStringLiteral("encre_%1").arg(m.id));
    encre->definirTexte(Format::saisie(m.cout_encre_m2)); // as stored, up to the thousandth sent
    auto* machine = new ChampNombre(QStringLiteral("Machine"),
                                    {.suffixe = QStringLiteral("DT/m²"),
                                     .aide = QStringLiteral("Amortissement, électricité, entretien")},
                                    bloc);
    machine->setObjectName(QStringLiteral("machine_%1").arg(m.id));
    machine->definirTexte(Format::saisie(m.cout_machine_m2));
    rangee->addWidget(encre, 1, Qt::AlignTop);
    rangee->addWidget(machine, 1, Qt::AlignTop);
    dansBloc->addLayout(rangee);
    dansListe->addWidget(bloc);
    // Keyed by machine id, ink first and machine second; changements and the two accessors rely on
    // that order.
    champs_[m.id] = {encre, machine};
  }
  vue_ = liste;
  colonne_->addWidget(liste);
  // Set only after a successful load, and before the signal, so listeners can already call
  // changements. These values are the reference for detecting edits.
  machines_ = std::move(machines);
  Q_EMIT etatChange();
}

// Null for an unknown id, and for every id while a load is running or after it failed.
ChampNombre* CoutsMachines::encre(qint64 machine) const
{
  auto it = champs_.find(machine);
  return it == champs_.end() ? nullptr : it->second.first;
}

ChampNombre* CoutsMachines::machine(qint64 machine) const
{
  auto it = champs_.find(machine);
  return it == champs_.end() ? nullptr : it->second.second;
}

Changements CoutsMachines::changements() const
{
  if (!machines_)
    throw ErreurSaisie(pasCharge);
  Changements r;
  for (const Machine& m : *machines_) {
    auto it = champs_.find(m.id);
    // During a reload the former machine list remains but its fields are gone, so those machines
    // are skipped.
    if (it == champs_.end())
      continue;
    std::optional<double> encre;
    std::optional<double> machine;
    if (!lireCoutOptionnel(it->second.first->texte(), encre) ||
        !lireCoutOptionnel(it->second.second->texte(), machine))
      throw ErreurSaisie(QStringLiteral("Coût illisible pour ") + m.nom_court +
                         QStringLiteral(" : saisissez un nombre, par exemple 3,5."));
    // One differing cost is enough to keep the machine, and both are then sent: with ink going
    // from 3.5 to 4 and machine still at 2, the pair is {4, 2}.
    if (memeCout(encre, m.cout_encre_m2) && memeCout(machine, m.cout_machine_m2))
      continue;
    r.emplace_back(m, std::pair{encre, machine});
  }
  return r;
}

// Sends one machine at a time and stops at the first failure, with the earlier ones already sent.
// It uses none of the editor's members, so it can continue after the editor is destroyed.
QCoro::Task<> CoutsMachines::envoyer(Changements changements)
{
  Tenzal* tenzal = services().tenzal;
  for (const auto& [m, couts] : changements)
    co_await tenzal->modifierCoutsMachine(m.id, couts.first, couts.second);
}

QCoro::Task<> CoutsMachines::enregistrer()
{
  Changements c = changements(); // throws before anything is sent
  co_await envoyer(std::move(c));
}

// --- modal form ---

_FormulaireCoutsMachines::_FormulaireCoutsMachines(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("FormulaireCoutsMachines"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  formulaire_ = new Formulaire(
      QStringLiteral("coûts des machines"),
      {.sousTitre = QStringLiteral("Par m² imprimé, en DT HT. Ils s’appliquent au coût de revient de tous les travaux.")},
      this);
  colonne->addWidget(formulaire_);
  editeur_ = new CoutsMachines(formulaire_);
  formulaire_->ajouterChamp(editeur_);
  // The machines arrive after the layer was placed: it is sized again for them.
  connect(editeur_, &CoutsMachines::etatChange, this, [this] {
    updateGeometry();
    // Posted rather than sent, so the panel lays itself out after this signal has been handled.
    if (QWidget* panneau = parentWidget())
      QCoreApplication::postEvent(panneau, new QEvent(QEvent::LayoutRequest));
  });
  connect(formulaire_, &Formulaire::soumettre, this, &_FormulaireCoutsMachines::_enregistrer);
}

void _FormulaireCoutsMachines::_enregistrer()
{
  // A second submit during a save is ignored, which prevents sending the same changes twice.
  if (!formulaire_->occupe())
    static_cast<void>(_executer());
}

QCoro::Task<> _FormulaireCoutsMachines::_executer()
{
  QPointer<_FormulaireCoutsMachines> garde(this);
  Changements changements;
  try {
    // Read before the form is marked busy, so a bad entry leaves it editable.
    changements = editeur_->changements();
  } catch (const ErreurSaisie& e) {
    afficherMessage(this, e.message(), true);
    co_return;
  }
  formulaire_->definirOccupe(true);
  try {
    co_await CoutsMachines::envoyer(std::move(changements));
  } catch (...) {
    if (garde) {
      // Releases the form so that the user can try again with the entries still in place.
      formulaire_->definirOccupe(false);
      afficherErreur(this, std::current_exception());
    }
    co_return;
  }
  // The form may have been closed during the sending; there is then nothing left to close or to
  // show the message on.
  if (!garde)
    co_return;
  afficherMessage(this, QStringLiteral("Coûts des machines enregistrés."));
  fermerFormulaire(this, true);
}

int _FormulaireCoutsMachines::heightForWidth(int largeur) const
{
  return formulaire_->heightForWidth(largeur);
}

QSize _FormulaireCoutsMachines::sizeHint() const
{
  // The height is computed at the dialog's width, because the wrapped text makes it depend on the
  // width.
  return {formulaire_->sizeHint().width(), formulaire_->heightForWidth(Couche::largeurDialogue)};
}
