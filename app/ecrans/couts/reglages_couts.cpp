/*
 * Edits the rates behind the cost prices: hourly cost by role, standard minutes by step, sale
 * coefficients and, for those allowed to see costs, machine costs. A loader fetches the roles and
 * the parameters; one callback builds the form and another refills it in place, both ending in
 * _actualiser. Saving goes the other way: _lire checks the fields and gathers an _Envoi before
 * anything is sent, then _enregistrer sends roles, machines and parameters in turn and reloads.
 * The loaded data therefore serves twice, to fill the fields and to tell which role rates changed.
 */
#include "ecrans/couts/reglages_couts.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "ecrans/couts/couts_machines.h"
#include "outils/format.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/texte.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace reglages_couts {

// Each code is a key of the stored "coefficients_vente" object and a part of a field's object
// name, so changing one would lose sight of its stored value. The labels are only displayed. The
// order is that of the fields.
const std::vector<std::pair<QString, QString>>& typesTravail()
{
  // Built on the first call and kept, so the reference returned stays valid while callers loop
  // over it.
  static const std::vector<std::pair<QString, QString>> table{
      {QStringLiteral("grand_format"), QStringLiteral("Grand format")},
      {QStringLiteral("habillage_vehicule"), QStringLiteral("Habillage véhicule")},
      {QStringLiteral("plv"), QStringLiteral("PLV")},
      {QStringLiteral("habillage_pdv"), QStringLiteral("Habillage PDV")},
      {QStringLiteral("autre"), QStringLiteral("Autre")}};
  return table;
}

// Same shape as typesTravail, with codes that are the keys of "temps_standard_m2".
const std::vector<std::pair<QString, QString>>& etapesStandard()
{
  static const std::vector<std::pair<QString, QString>> table{
      {QStringLiteral("infographie"), QStringLiteral("Infographie")},
      {QStringLiteral("impression"), QStringLiteral("Impression")},
      {QStringLiteral("finition"), QStringLiteral("Finition")},
      {QStringLiteral("pose"), QStringLiteral("Pose ou livraison")}};
  return table;
}

// Takes a number, or a text that Format::lire can read. A missing value, another type, an infinity
// or a NaN gives nothing rather than 0, and saisie then leaves the field blank.
std::optional<double> nombre(const json::Ecrit* valeur)
{
  if (!valeur)
    return std::nullopt;
  switch (valeur->type()) {
  case json::Type::Entier:
    return static_cast<double>(valeur->entier());
  case json::Type::Decimal:
    if (std::isfinite(valeur->decimal()))
      return valeur->decimal();
    return std::nullopt;
  case json::Type::Texte:
    return Format::lire(valeur->texte());
  default:
    return std::nullopt;
  }
}

// Writes a number as it would be typed in French. With two decimals, 1.5 goes through "1.50" and
// "1.5" to "1,5", and 2 through "2.00" to "2". Negative `decimales` asks for the shortest text
// that reads back as the same number.
QString saisie(std::optional<double> valeur, int decimales)
{
  if (!valeur || !std::isfinite(*valeur))
    return {};
  QString texte = QString::number(*valeur, 'f', decimales < 0 ? QLocale::FloatingPointShortest : decimales);
  // Zeros are trimmed only when there is a decimal point: without this test "100" would become
  // "1".
  if (texte.contains(QLatin1Char('.'))) {
    static const QRegularExpression zeros(QStringLiteral("\\.?0+$"));
    texte.remove(zeros);
  }
  texte.replace(QLatin1Char('.'), QLatin1Char(','));
  // A tiny negative number rounds to "-0.00", which the trimming turns into "-0"; the sign is
  // dropped.
  if (texte == QLatin1String("-0"))
    texte = QStringLiteral("0");
  return texte;
}

} // namespace reglages_couts

namespace {

using namespace reglages_couts;
using ChangementsMachines =
    std::vector<std::pair<Machine, std::pair<std::optional<double>, std::optional<double>>>>;

const QString pasCharge =
    QStringLiteral("Les coûts ne sont pas chargés : rien n’a été enregistré. Réessayez le chargement.");

// Two rates are the same when both are absent or equal to the thousandth that is sent.
bool memeTaux(std::optional<double> a, std::optional<double> b)
{
  // A rate missing on one side only is a change, so a blank is not taken for 0.
  if (!a || !b)
    return !a && !b;
  // Compares what would be sent: 9.5 and 9.5001 are the same at three decimals, so they cause no
  // request.
  return envoi::decimales(*a, 3) == envoi::decimales(*b, 3);
}

QLabel* _aide(const QString& texte, QWidget* parent)
{
  return texteFiche(texte, parent, QStringLiteral("color: %1;").arg(theme::hex(couleurs::texteSecondaire)));
}

ChampNombre* _champ(const QString& libelle, const QString& unite, const QString& nom, QWidget* parent)
{
  auto* c = new ChampNombre(libelle, OptionsNombre{.suffixe = unite}, parent);
  c->setObjectName(nom);
  return c;
}

// Fields in up to three equal columns, as many as the width holds at 200 px each, one at least.
class _Colonnes : public QLayout {
public:
  explicit _Colonnes(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
  ~_Colonnes() override
  {
    // The layout owns its items, not the widgets in them, which belong to their parent. takeAt
    // returns null once the list is empty, and that ends the loop.
    while (QLayoutItem* item = takeAt(0))
      delete item;
  }
  void addItem(QLayoutItem* item) override
  {
    items_.push_back(item);
    // Tells the layouts above that the sizes they cached are out of date; takeAt does the same.
    invalidate();
  }
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override
  {
    // Null past the end is what Qt's own loops over a layout expect as their stop signal.
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
  }
  QLayoutItem* takeAt(int index) override
  {
    if (index < 0 || index >= count())
      return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
  }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  // A dry run of the real placement, so the height announced and the height used come from the
  // same sums.
  int heightForWidth(int largeur) const override { return _disposer(QRect(0, 0, largeur, 0), false); }
  QSize sizeHint() const override
  {
    // The preferred width holds three columns: 3 × 200 + 2 × 16 = 632 px.
    const int l = 3 * largeurMin + 2 * ecart;
    return {l, heightForWidth(l)};
  }
  // The height comes from heightForWidth: the minimum is one field's.
  QSize minimumSize() const override
  {
    QSize taille(largeurMin, 0);
    for (QLayoutItem* item : items_)
      taille.setHeight(std::max(taille.height(), item->minimumSize().height()));
    return taille;
  }
  void setGeometry(const QRect& rect) override
  {
    // The base class records the rectangle, which geometry() then returns.
    QLayout::setGeometry(rect);
    _disposer(rect, true);
  }

private:
  static constexpr int largeurMin = 200;
  static constexpr int ecart = 16;
  static constexpr int ecartVertical = 12;

  // Walks the items row by row and returns the total height. Items are moved only with
  // `appliquer`, so heightForWidth can call it without side effects on them.
  int _disposer(const QRect& rect, bool appliquer) const
  {
    // Adding one gap to the width lets each column count as 200 + 16. So 632 px gives 648 / 216 =
    // 3 columns, 631 gives 2, 416 still gives 2, and the clamp keeps one column below that.
    const std::size_t colonnes =
        static_cast<std::size_t>(std::clamp((rect.width() + ecart) / (largeurMin + ecart), 1, 3));
    // The gaps come off before the division: 1000 px in three columns gives (1000 - 32) / 3 = 322
    // px each. A width too small for the sum gives 0, not a negative size.
    const int largeur =
        std::max(0, (rect.width() - ecart * (static_cast<int>(colonnes) - 1)) / static_cast<int>(colonnes));
    int y = rect.y();
    for (std::size_t debut = 0; debut < items_.size(); debut += colonnes) {
      int hauteurRangee = 0;
      // The last row may be short; its fields keep the column width and do not stretch.
      for (std::size_t i = debut; i < std::min(debut + colonnes, items_.size()); ++i) {
        QLayoutItem* item = items_[i];
        const int h = item->hasHeightForWidth() ? item->heightForWidth(largeur) : item->sizeHint().height();
        if (appliquer)
          item->setGeometry(QRect(rect.x() + static_cast<int>(i - debut) * (largeur + ecart), y, largeur, h));
        // A row is as tall as its tallest field, so the next row never overlaps it.
        hauteurRangee = std::max(hauteurRangee, h);
      }
      y += hauteurRangee + ecartVertical;
    }
    // Each row adds a gap after itself, so the last gap is taken back. With no items there is none
    // to take.
    return items_.empty() ? 0 : y - rect.y() - ecartVertical;
  }

  std::vector<QLayoutItem*> items_;
};

// A row of fields that wraps to the width.
QWidget* _rangee(QWidget* parent)
{
  auto* r = new QWidget(parent);
  // The layout installs itself on `r` through its parent argument; callers then add fields through
  // layout().
  new _Colonnes(r);
  return r;
}

} // namespace

// All that one save sends, read and checked beforehand: the roles whose rate changed, the machine
// changes, and the three parameters in full.
struct ReglagesCouts::_Envoi {
  std::vector<std::pair<qint64, json::Ecrit>> roles;
  ChangementsMachines machines;
  json::Ecrit parametres;
};

ReglagesCouts::ReglagesCouts(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("vueCouts"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  chargeur_ = new Chargeur<DonneesReglagesCouts>(
      []() -> QCoro::Task<DonneesReglagesCouts> {
        Tenzal* tenzal = services().tenzal;
        if (!tenzal)
          throw ErreurApi(erreurGenerique);
        DonneesReglagesCouts d;
        // The data is returned only when both requests have succeeded, so the form never fills
        // from half a load.
        d.roles = co_await tenzal->roles();
        d.parametres = co_await tenzal->parametres();
        co_return d;
      },
      [this](QWidget* parent, const DonneesReglagesCouts& d, std::function<void()>) {
        return _construire(parent, d);
      },
      this,
      [this](QWidget*, const DonneesReglagesCouts& d) {
        // Refills the fields already there instead of building the form again.
        _actualiser(d);
        return true;
      });
  chargeur_->setObjectName(QStringLiteral("chargeurCouts"));
  colonne->addWidget(chargeur_);
  definirRechargement(this, [this] { static_cast<void>(chargeur_->recharger()); });
}

bool ReglagesCouts::charge() const
{
  // Data alone is not enough: _lire reads the fields, so the form has to exist too.
  return chargeur_->etat().donnees.has_value() && chargeur_->vue();
}

ChampNombre* ReglagesCouts::taux(qint64 role) const
{
  // find is used because operator[] would add a null entry for an unknown role. The callers test
  // for null.
  auto it = taux_.find(role);
  return it == taux_.end() ? nullptr : it->second;
}

ChampNombre* ReglagesCouts::coefficient(const QString& type) const
{
  auto it = coefficients_.find(type);
  return it == coefficients_.end() ? nullptr : it->second;
}

ChampNombre* ReglagesCouts::tempsStandard(const QString& etape) const
{
  auto it = temps_.find(etape);
  return it == temps_.end() ? nullptr : it->second;
}

// Lays out the sections with empty fields; the values come from _actualiser at the end, the same
// path a refresh takes, so they are formatted in one place.
QWidget* ReglagesCouts::_construire(QWidget* parent, const DonneesReglagesCouts& donnees)
{
  QVBoxLayout* colonne = nullptr;
  auto* defilement = defilementReglages(parent, QStringLiteral("defilementCouts"), this, 12, &colonne);
  colonne_ = colonne;
  QWidget* contenu = colonne->parentWidget();

  // 1. Hourly cost of each role; its fields follow the roles of each load.
  auto* roles = new Section(QStringLiteral("coût horaire par rôle"), contenu);
  roles->setObjectName(QStringLiteral("sectionRoles"));
  roles->ajouter(_aide(QStringLiteral("Salaire chargé moyen, en DT HT par heure : il valorise les temps "
                                      "d’impression, de pose et de finition."),
                       roles));
  champsRoles_ = new QWidget(roles);
  champsRoles_->setObjectName(QStringLiteral("champsRoles"));
  colonneRoles_ = new QVBoxLayout(champsRoles_);
  colonneRoles_->setContentsMargins(0, 0, 0, 0);
  roles->ajouter(champsRoles_);
  colonne_->addWidget(roles);

  // 2. Standard minutes per m² of each step.
  auto* temps = new Section(QStringLiteral("main-d’œuvre prévue · minutes par m²"), contenu);
  temps->setObjectName(QStringLiteral("sectionTemps"));
  temps->ajouter(_aide(QStringLiteral("Temps standard de chaque étape pour 1 m² : il estime la main-d’œuvre "
                                      "avant le travail (prix de revient estimé, prix conseillé). La pose ne "
                                      "compte que si elle est prévue."),
                       temps));
  QWidget* rangeeTemps = _rangee(temps);
  // Entries from an earlier form would point to that form's fields, so the map starts empty.
  temps_.clear();
  for (const auto& [code, libelle] : etapesStandard()) {
    ChampNombre* c = _champ(libelle, QStringLiteral("min/m²"), QStringLiteral("temps_") + code, rangeeTemps);
    rangeeTemps->layout()->addWidget(c);
    temps_[code] = c;
  }
  temps->ajouter(rangeeTemps);
  colonne_->addWidget(temps);

  // 3. Sale coefficients: the default one, then one per job type.
  auto* coefficients = new Section(QStringLiteral("prix conseillé · coefficients de vente"), contenu);
  coefficients->setObjectName(QStringLiteral("sectionCoefficients"));
  coefficients->ajouter(
      _aide(QStringLiteral("Prix conseillé au devis = prix de revient estimé × coefficient. "
                           "Ex. : × 1,8 vise 44 % de marge sur le prix. Un type sans "
                           "coefficient prend le coefficient par défaut."),
            coefficients));
  QWidget* rangeeCoefficients = _rangee(coefficients);
  coefficientDefaut_ = _champ(QStringLiteral("Coefficient par défaut"), QStringLiteral("×"),
                              QStringLiteral("coefficient_vente"), rangeeCoefficients);
  rangeeCoefficients->layout()->addWidget(coefficientDefaut_);
  coefficients_.clear();
  for (const auto& [code, libelle] : typesTravail()) {
    ChampNombre* c =
        _champ(libelle, QStringLiteral("×"), QStringLiteral("coefficient_") + code, rangeeCoefficients);
    rangeeCoefficients->layout()->addWidget(c);
    coefficients_[code] = c;
  }
  coefficients->ajouter(rangeeCoefficients);
  colonne_->addWidget(coefficients);

  // 4. Machine costs, for those who see costs.
  Session* session = services().session;
  // machines_ is set only here, which is why _lire and _enregistrer test it before use.
  if (session && session->moi() && session->moi()->peut(QStringLiteral("voir_couts"))) {
    auto* machines = new Section(QStringLiteral("coûts des machines au m²"), contenu);
    machines->setObjectName(QStringLiteral("sectionMachines"));
    machines->ajouter(_aide(
        QStringLiteral("Encre ; amortissement, électricité et entretien, ramenés au m² imprimé."), machines));
    machines_ = new CoutsMachines(machines);
    machines->ajouter(machines_);
    colonne_->addWidget(machines);
  }

  // 5. The one save of the view.
  enregistrer_ = new QPushButton(QStringLiteral("Enregistrer les coûts"), contenu);
  enregistrer_->setObjectName(QStringLiteral("enregistrerCouts"));
  definirRole(enregistrer_, Role::plein);
  enregistrer_->setCursor(Qt::PointingHandCursor);
  enregistrer_->setMinimumHeight(44);
  enregistrer_->setMinimumWidth(250);
  // A form built while a save is running starts with its button disabled.
  enregistrer_->setEnabled(!enregistrement_);
  connect(enregistrer_, &QPushButton::clicked, this, [this] { static_cast<void>(_enregistrer()); });
  colonne_->addWidget(enregistrer_, 0, Qt::AlignLeft);
  colonne_->addStretch(1);

  defilement->setWidget(contenu);
  // Both calls need the fields and the column made above.
  _actualiser(donnees);
  _placer();
  return defilement;
}

// Writes the loaded values over the fields, so text typed but not saved is replaced.
void ReglagesCouts::_actualiser(const DonneesReglagesCouts& donnees)
{
  // The role fields are made anew when the roles are not the same ones, in the same order.
  QList<qint64> ids;
  for (const RoleAdmin& r : donnees.roles)
    ids << r.id;
  if (idsRoles_ != ids && colonneRoles_) {
    idsRoles_ = ids;
    // Emptied first, so taux() cannot return a field that is about to be deleted.
    taux_.clear();
    while (QLayoutItem* item = colonneRoles_->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        // deleteLater waits for the event loop, so the old row is hidden at once to keep it from
        // showing beside the new one.
        w->hide();
        w->deleteLater();
      }
      // takeAt hands the item over to the caller, so it is deleted here; this does not delete the
      // widget.
      delete item;
    }
    if (donnees.roles.isEmpty()) {
      auto* vide = _aide(QStringLiteral("Aucun rôle pour l’instant : créez-en dans « droits par étape »."),
                         champsRoles_);
      vide->setObjectName(QStringLiteral("aucunRole"));
      colonneRoles_->addWidget(vide);
    } else {
      QWidget* rangee = _rangee(champsRoles_);
      rangee->setObjectName(QStringLiteral("rangeeRoles"));
      for (const RoleAdmin& r : donnees.roles) {
        ChampNombre* c = _champ(r.nom, QStringLiteral("DT/h"), QStringLiteral("taux_%1").arg(r.id), rangee);
        rangee->layout()->addWidget(c);
        taux_[r.id] = c;
      }
      colonneRoles_->addWidget(rangee);
    }
  }
  for (const RoleAdmin& r : donnees.roles)
    if (ChampNombre* c = taux(r.id))
      c->definirTexte(Format::saisie(r.taux_horaire)); // as stored, to the thousandth sent

  const json::Ecrit& p = donnees.parametres.valeurs;
  // Two decimals, as _lire sends it. The coefficients by type and the times are sent unrounded, so
  // they are shown in full with -1.
  if (coefficientDefaut_)
    coefficientDefaut_->definirTexte(saisie(nombre(p.valeur(QStringLiteral("coefficient_vente"))), 2));
  const json::Ecrit* parType = p.valeur(QStringLiteral("coefficients_vente"));
  // When the stored value is not an object, the fields are blanked rather than left with their
  // former text.
  for (const auto& [code, champ] : coefficients_)
    champ->definirTexte(parType && parType->estObjet() ? saisie(nombre(parType->valeur(code)), -1)
                                                       : QString());
  const json::Ecrit* parEtape = p.valeur(QStringLiteral("temps_standard_m2"));
  for (const auto& [code, champ] : temps_)
    champ->definirTexte(parEtape && parEtape->estObjet() ? saisie(nombre(parEtape->valeur(code)), -1)
                                                         : QString());
}

void ReglagesCouts::_placer()
{
  centrerColonne(colonne_);
}

bool ReglagesCouts::eventFilter(QObject* objet, QEvent* evenement)
{
  // Centres the column again when the widget that holds it is resized. The event is passed on in
  // any case.
  if (evenement->type() == QEvent::Resize && colonne_ && objet == colonne_->parentWidget())
    _placer();
  return QWidget::eventFilter(objet, evenement);
}

// Reads the whole form and throws ErreurSaisie at the first field it refuses, so nothing has been
// sent by then.
ReglagesCouts::_Envoi ReglagesCouts::_lire(const DonneesReglagesCouts& donnees)
{
  // Marks the field and returns the error instead of throwing it, which keeps the `throw` visible
  // at each place that refuses.
  const auto refuser = [](QWidget* champ, const QString& message) {
    if (champ)
      signalerChamp(champ, message);
    return ErreurSaisie(message);
  };
  _Envoi e;
  for (const RoleAdmin& r : donnees.roles) {
    ChampNombre* c = taux(r.id);
    if (!c)
      continue;
    std::optional<double> valeur;
    // A blank is accepted and leaves `valeur` unset: the role then loses its rate. Text that is
    // not a number, or a negative one, is refused.
    if (!lireCoutOptionnel(c->texte(), valeur) || (valeur && *valeur < 0))
      throw refuser(c, QStringLiteral("Coût horaire illisible pour ") + r.nom +
                           QStringLiteral(" : saisissez un nombre, par exemple 9,5."));
    // Only a rate that differs from the loaded one makes a request: 9.5 loaded and "9,50" typed is
    // skipped.
    if (memeTaux(valeur, r.taux_horaire))
      continue;
    e.roles.emplace_back(
        r.id, json::Ecrit::objet({{QStringLiteral("taux_horaire"),
                                   valeur ? json::Ecrit(envoi::decimales(*valeur, 3)) : json::Ecrit()}}));
  }
  // A machine list that did not load has nothing typed in it: it is left out.
  if (machines_ && machines_->charge())
    e.machines = machines_->changements();

  std::optional<double> defaut;
  if (!lireCoutOptionnel(coefficientDefaut_->texte(), defaut))
    throw refuser(coefficientDefaut_,
                  QStringLiteral("Coefficient de vente illisible : saisissez un nombre, par exemple 1,8."));
  // Makes one object of code and number from a table and its fields. A blank field is left out of
  // it, not sent as 0.
  const auto carte = [&](const std::vector<std::pair<QString, QString>>& table,
                         const std::map<QString, ChampNombre*>& champs, const QString& libelle) {
    json::Ecrit r = json::Ecrit::objet();
    for (const auto& entree : table) {
      auto it = champs.find(entree.first);
      if (it == champs.end())
        continue;
      std::optional<double> valeur;
      if (!lireCoutOptionnel(it->second->texte(), valeur))
        throw refuser(it->second,
                      libelle + QStringLiteral(" illisible : saisissez un nombre, par exemple 1,8."));
      if (valeur)
        r.inserer(entree.first, *valeur);
    }
    return r;
  };
  json::Ecrit parType = carte(typesTravail(), coefficients_, QStringLiteral("Coefficient de vente"));
  json::Ecrit parEtape = carte(etapesStandard(), temps_, QStringLiteral("Temps standard"));
  // Unlike the roles, these three keys go out at each save, changed or not. A blank default
  // coefficient is sent as an empty value, so its key is still there.
  e.parametres = json::Ecrit::objet();
  e.parametres.inserer(QStringLiteral("coefficient_vente"),
                       defaut ? json::Ecrit(envoi::decimales(*defaut, 2)) : json::Ecrit());
  e.parametres.inserer(QStringLiteral("coefficients_vente"), std::move(parType));
  e.parametres.inserer(QStringLiteral("temps_standard_m2"), std::move(parEtape));
  return e;
}

QCoro::Task<> ReglagesCouts::_enregistrer()
{
  // A second click during a save does nothing. enregistrerReglages gets this flag by pointer,
  // along with the button.
  if (enregistrement_)
    co_return;
  // Nothing is saved over values that were never loaded.
  if (!charge()) {
    afficherMessage(this, pasCharge, true);
    co_return;
  }
  _Envoi aEnvoyer;
  try {
    // The rates are compared with the last loaded data, so _lire needs the test above to have
    // passed.
    aEnvoyer = _lire(*chargeur_->etat().donnees);
  } catch (const ErreurSaisie& e) {
    afficherMessage(this, e.message(), true);
    co_return;
  }
  // aEnvoyer is captured by reference. It lives in this coroutine's frame, which lasts through the
  // wait on enregistrerReglages below.
  const std::function<QCoro::Task<>()> requete = [&aEnvoyer]() -> QCoro::Task<> {
    Tenzal* tenzal = services().tenzal;
    if (!tenzal)
      throw ErreurApi(erreurGenerique);
    // The requests go one after the other, and an exception stops the rest; roles already sent
    // stay saved. The values are moved out as they go, so `requete` can run only once for a given
    // _Envoi.
    for (auto& role : aEnvoyer.roles) {
      const std::optional<qint64> id = role.first;
      co_await tenzal->enregistrerRole(id, std::move(role.second));
    }
    co_await CoutsMachines::envoyer(std::move(aEnvoyer.machines));
    co_await tenzal->modifierParametres(std::move(aEnvoyer.parametres));
  };
  // On a failure what was typed stays as it is; the next save sends again what still differs.
  if (!co_await enregistrerReglages(this, &enregistrement_, enregistrer_, requete))
    co_return;
  afficherMessage(this,
                  QStringLiteral("Coûts enregistrés : ils s’appliquent au coût de revient des travaux."));
  // The reload makes the saved rates the new basis for comparison; without it, the next save would
  // still compare with the old ones. The machine list has its own load, so it is started
  // separately.
  static_cast<void>(chargeur_->recharger());
  if (machines_)
    static_cast<void>(machines_->charger());
}
