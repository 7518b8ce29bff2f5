/*
 * Provides two forms, one for a store and one for a piece of its furniture, each serving both
 * creation and change: the optional record given to the constructor fills the fields and decides
 * which request is sent. Saving checks the input first and stops at the first refusal with a
 * message; otherwise it builds a JSON body and hands the request to banques::executerRequete. That
 * call also receives a function that marks the form busy and one that closes it with the store
 * answered. Choices made with buttons and lists are copied into members, and the save reads those
 * rather than the widgets.
 */
#include "ecrans/magasins/formulaires_magasin.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "ecrans/banques.h"
#include "ecrans/magasins/magasins.h"
#include "outils/format.h"
#include "plateforme/dialogues.h"
#include "widgets/boutons.h"
#include "widgets/choix.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Used by both the field's hint and the refusal message, so the two show the same format.
const QString _exemplePosition = QStringLiteral("36.8065, 10.1815");

} // namespace

// Built on the first call and kept until the program ends, so the reference may be held. The order
// is the one in which the list offers them.
const QStringList& gouvernorats()
{
  static const QStringList noms{
      QStringLiteral("Tunis"),    QStringLiteral("Ariana"),     QStringLiteral("Ben Arous"),   QStringLiteral("Manouba"),
      QStringLiteral("Nabeul"),   QStringLiteral("Zaghouan"),   QStringLiteral("Bizerte"),     QStringLiteral("Béja"),
      QStringLiteral("Jendouba"), QStringLiteral("Le Kef"),     QStringLiteral("Siliana"),     QStringLiteral("Sousse"),
      QStringLiteral("Monastir"), QStringLiteral("Mahdia"),     QStringLiteral("Sfax"),        QStringLiteral("Kairouan"),
      QStringLiteral("Kasserine"), QStringLiteral("Sidi Bouzid"), QStringLiteral("Gabès"),     QStringLiteral("Médenine"),
      QStringLiteral("Tataouine"), QStringLiteral("Gafsa"),     QStringLiteral("Tozeur"),      QStringLiteral("Kébili")};
  return noms;
}

// --- store ---

FormulaireMagasin::FormulaireMagasin(std::optional<Magasin> magasin, QStringList enseignes, QWidget* parent)
    : QWidget(parent), magasin_(std::move(magasin)), suggestions_(std::move(enseignes))
{
  setObjectName(QStringLiteral("FormulaireMagasin"));
  // The save reads these three members, so they must hold the stored values before any widget is
  // touched. A new store starts as a hypermarket with no governorate and no owner.
  format_ = magasin_ ? magasin_->format : QStringLiteral("hypermarche");
  gouvernoratChoisi_ = magasin_ ? magasin_->gouvernorat() : QString();
  clientChoisi_ = magasin_ ? magasin_->client : std::nullopt;

  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  auto* barre =
      new BarreDetail(magasin_ ? QStringLiteral("modifier le magasin") : QStringLiteral("nouveau magasin"), {}, this);
  barre->definirDebut(boutonRetour(this, barre));
  colonne->addWidget(barre);

  auto* corps = new CorpsFiche(QStringLiteral("defilementFormulaire"), this);
  auto* contenu = new QWidget;
  auto* dans = new QVBoxLayout(contenu);
  dans->setContentsMargins(0, 12, 0, 32);
  dans->setSpacing(10);
  auto* s = new Section(QStringLiteral("magasin"), contenu, 10);
  s->ajouter(new LegendeObligatoire(s));

  ChampTexte* enseigne = _champ(QStringLiteral("enseigne"), QStringLiteral("Enseigne"), s,
                                QStringLiteral("Azur Marché"), 1, true);
  s->ajouter(enseigne);
  std::vector<std::pair<QString, QString>> options;
  for (const QString& e : suggestions_)
    options.emplace_back(e, e);
  enseignes_ = new BoutonsChoix<QString>(
      options, {enseigne->texte().trimmed()}, [this](const QString& e) { _choisirEnseigne(e); }, true, s);
  enseignes_->setObjectName(QStringLiteral("enseignes"));
  s->ajouter(enseignes_);
  // Typing keeps the suggestion buttons in step: the one equal to the trimmed text is marked, so
  // "Azur Marché " with a trailing space still marks "Azur Marché". _choisirEnseigne does the
  // reverse, from button to field.
  connect(enseigne, &ChampTexte::texteModifie, this,
          [this](const QString& texte) { enseignes_->definirChoisis({texte.trimmed()}); });

  std::vector<std::pair<QString, QString>> formats;
  for (const FormatMagasin& f : formatsMagasin())
    formats.emplace_back(f.code, f.libelle);
  formats_ = new BoutonsChoix<QString>(
      formats, {format_}, [this](const QString& code) { _choisirFormat(code); }, true, s);
  formats_->setObjectName(QStringLiteral("formats"));
  s->ajouter(formats_);

  s->ajouter(_champ(QStringLiteral("nom"), QStringLiteral("Magasin"), s,
                    QStringLiteral("La Marsa, centre Zéphyr (vide : toute l’enseigne)")));

  client_ = new ChampChoix(QStringLiteral("Client propriétaire"), false, s);
  client_->setObjectName(QStringLiteral("clientProprietaire"));
  client_->definirAide(QStringLiteral("Agences d’un client direct (banque, assurance, opérateur) : "
                                      "le choisir passe le format à « agence »."));
  connect(client_, &ChampChoix::choisi, this, [this](const QVariant& v) { _choisirClient(idDe(v)); });
  // The clients are not loaded yet, so this first filling offers only "no owner" and the store's
  // present one. _chargerClients fills the list again later.
  _entreesClients();
  s->ajouter(client_);

  gouvernorat_ = new ChampChoix(QStringLiteral("Gouvernorat"), false, s);
  gouvernorat_->setObjectName(QStringLiteral("gouvernorat"));
  // The first entry carries an empty text, which is what the save sends when no governorate is
  // chosen.
  ChampChoix::Entrees entrees{{QString(), QStringLiteral("—")}};
  // A stored governorate outside the 24 is shown as it is, and sent back unchanged.
  if (!gouvernoratChoisi_.isEmpty() && !gouvernorats().contains(gouvernoratChoisi_))
    entrees.emplace_back(gouvernoratChoisi_, gouvernoratChoisi_);
  for (const QString& g : gouvernorats())
    entrees.emplace_back(g, g);
  gouvernorat_->definirEntrees(entrees, gouvernoratChoisi_);
  connect(gouvernorat_, &ChampChoix::choisi, this, [this](const QVariant& v) { gouvernoratChoisi_ = v.toString(); });
  s->ajouter(gouvernorat_);

  // Built apart from _champ and absent from champs_, because its text is not sent as it stands:
  // the save parses it and sends two keys, latitude and longitude.
  position_ = new ChampTexte(
      decorationChamp(QStringLiteral("Position GPS"),
                      {.exemple = _exemplePosition + QStringLiteral(" — copiée de Google Maps (appui long sur le lieu)")}),
      s);
  position_->setObjectName(QStringLiteral("champ_position"));
  // A space is put after the comma for reading: "36.8065,10.1815" is shown as "36.8065, 10.1815",
  // the form the hint gives.
  if (magasin_ && magasin_->position)
    position_->definirTexte(modeles::textePosition(*magasin_->position).replace(QLatin1Char(','), QStringLiteral(", ")));
  s->ajouter(position_);
  s->ajouter(_champ(QStringLiteral("lien_maps"), QStringLiteral("Lien Google Maps"), s,
                    QStringLiteral("Vide : position GPS, sinon recherche de l’enseigne et du magasin")));
  s->ajouter(_champ(QStringLiteral("contact"), QStringLiteral("Contact sur place"), s,
                    QStringLiteral("Nom et téléphone du chef de rayon")));
  s->ajouter(_champ(QStringLiteral("remarques"), QStringLiteral("Remarques"), s,
                    QStringLiteral("Accès, horaires de pose, règles du magasin…"), 3));
  s->ajouter(_champ(QStringLiteral("sources"), QStringLiteral("Sources du relevé (une page par ligne)"), s, {}, 2));
  dans->addWidget(s);

  bouton_ = new QPushButton(magasin_ ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter le magasin"), contenu);
  bouton_->setObjectName(QStringLiteral("enregistrer"));
  definirRole(bouton_, Role::plein);
  bouton_->setCursor(Qt::PointingHandCursor);
  connect(bouton_, &QPushButton::clicked, this, &FormulaireMagasin::_enregistrer);
  auto* marge = new QVBoxLayout;
  marge->setContentsMargins(16, 0, 16, 0);
  marge->addWidget(bouton_);
  dans->addLayout(marge);
  dans->addStretch(1);
  corps->poser(contenu);
  colonne->addWidget(corps, 1);

  // Comes last because the task starts running at once and may refill client_, which has to exist
  // by then. Dropping the returned task does not stop it.
  static_cast<void>(_chargerClients());
}

// Makes one text field whose key serves three times: in the object name, to read the stored value,
// and as its place in champs_. The save finds its fields through that map with its own list of
// keys, so a field added here is sent only if its key is added there too.
ChampTexte* FormulaireMagasin::_champ(const QString& cle, const QString& libelle, QWidget* parent,
                                      const QString& exemple, int lignes, bool obligatoire)
{
  auto* champ = new ChampTexte(
      decorationChamp(libelle, {.alignerEnHaut = lignes > 1, .exemple = exemple, .obligatoire = obligatoire}), parent,
      lignes > 1);
  champ->setObjectName(QStringLiteral("champ_") + cle);
  if (magasin_)
    champ->definirTexte(magasin_->texte(cle));
  // The minimum height leaves room for the lines asked plus 24 pixels: 3 lines with a spacing of
  // 18 give 78.
  if (lignes > 1)
    champ->zone()->setMinimumHeight(champ->zone()->fontMetrics().lineSpacing() * lignes + 24);
  // Links are sent as typed ("https://…"): no capital put in for them.
  if (cle != u"lien_maps" && cle != u"sources")
    mettreMajuscules(champ, Majuscules::phrases);
  champs_[cle] = champ;
  return champ;
}

// Null for a key that was not built. The calls in this class use the result untested, so they must
// name keys the constructor has created.
ChampTexte* FormulaireMagasin::champ(const QString& cle) const
{
  const auto it = champs_.find(cle);
  return it == champs_.end() ? nullptr : it->second;
}

QCoro::Task<> FormulaireMagasin::_chargerClients()
{
  // The form can be closed while the request runs. The guard is tested after the wait and before
  // any member is touched.
  QPointer<FormulaireMagasin> garde(this);
  std::optional<QList<Client>> clients;
  try {
    clients = co_await services().tenzal->clients();
  } catch (...) {
    co_return; // only "Aucun" and the store's own owner stay offered; no message
  }
  if (!garde)
    co_return;
  clients_ = std::move(clients);
  _entreesClients();
}

// Rebuilds the entries from the clients known so far and selects clientChoisi_ again, so a choice
// made while the clients were loading survives their arrival.
void FormulaireMagasin::_entreesClients()
{
  ChampChoix::Entrees entrees{{valeurId(std::nullopt), QStringLiteral("Aucun : les marques clientes y vendent")}};
  bool present = false;
  if (clients_)
    for (const Client& c : *clients_) {
      entrees.emplace_back(valeurId(c.id), c.nom);
      present = present || c.id == clientChoisi_;
    }
  // An owner missing from the loaded clients gets an entry of its own, otherwise the selection
  // would point at nothing. With owner 12 and loaded clients 3 and 5, a fourth entry named after
  // the store's client follows "Aucun", 3 and 5.
  if (clientChoisi_ && !present)
    entrees.emplace_back(valeurId(clientChoisi_), magasin_ ? magasin_->client_nom : QStringLiteral("…"));
  client_->definirEntrees(entrees, valeurId(clientChoisi_));
}

// Both the format buttons and _choisirClient come through here, so the member that is sent and the
// button that is marked change together.
void FormulaireMagasin::_choisirFormat(const QString& code)
{
  format_ = code;
  formats_->definirChoisis({code});
}

void FormulaireMagasin::_choisirEnseigne(const QString& enseigne)
{
  ChampTexte* c = champ(QStringLiteral("enseigne"));
  c->definirTexte(enseigne);
  // A selection left in the line edit would be replaced by the next key typed, so it is dropped.
  if (c->ligne())
    c->ligne()->deselect();
  enseignes_->definirChoisis({enseigne});
}

// The link works one way: an owner sets the format to agency, but a format picked afterwards stays
// and does not alter the owner.
void FormulaireMagasin::_choisirClient(std::optional<qint64> client)
{
  clientChoisi_ = client;
  if (client)
    _choisirFormat(QStringLiteral("agence")); // "Aucun" keeps the format
}

void FormulaireMagasin::_enregistrer()
{
  // A second press during a request would send the store twice.
  if (occupe_)
    return;
  if (champ(QStringLiteral("enseigne"))->texte().trimmed().isEmpty()) {
    afficherMessage(this, QStringLiteral("Indiquez l’enseigne."), true);
    return;
  }
  const QString positionTexte = position_->texte().trimmed();
  const std::optional<modeles::Position> position = modeles::lirePositionTexte(positionTexte);
  // An empty position is accepted and means none; only a text that cannot be read as one is
  // refused.
  if (!positionTexte.isEmpty() && !position) {
    afficherMessage(this, QStringLiteral("Position GPS : latitude, longitude (ex. ") + _exemplePosition +
                              QStringLiteral(")."),
                    true);
    return;
  }
  json::Ecrit corps = json::Ecrit::objet();
  // The six texts are sent each time, changed or not, so a field the user has emptied reaches the
  // server as an empty text.
  for (const char* cle : {"enseigne", "nom", "lien_maps", "contact", "remarques", "sources"})
    corps.inserer(QString::fromLatin1(cle), champ(QString::fromLatin1(cle))->texte().trimmed());
  corps.inserer(QStringLiteral("format"), format_);
  corps.inserer(QStringLiteral("gouvernorat"), gouvernoratChoisi_);
  corps.inserer(QStringLiteral("client"), clientChoisi_ ? json::Ecrit(static_cast<long long>(*clientChoisi_)) : json::Ecrit());
  // Coordinates travel as texts with six decimals, so 36.8065 becomes "36.806500". Without a
  // position both keys are still present, holding an empty value.
  corps.inserer(QStringLiteral("latitude"),
                position ? json::Ecrit(QString::number(position->latitude, 'f', 6)) : json::Ecrit());
  corps.inserer(QStringLiteral("longitude"),
                position ? json::Ecrit(QString::number(position->longitude, 'f', 6)) : json::Ecrit());
  static_cast<void>(_envoyer(std::move(corps)));
}

QCoro::Task<> FormulaireMagasin::_envoyer(json::Ecrit corps)
{
  // The absence of an id is what makes the request a creation.
  const std::optional<qint64> id = magasin_ ? std::optional<qint64>(magasin_->id) : std::nullopt;
  Tenzal* tenzal = services().tenzal;
  // The task is returned rather than awaited, so this function ends while the request is pending.
  // The request function therefore owns its copies of the id and the body.
  return banques::executerRequete<Magasin>(
      this,
      [this](bool occupe) {
        // The flag is what _enregistrer tests, and the disabled button shows the same state to the
        // user.
        occupe_ = occupe;
        bouton_->setEnabled(!occupe);
      },
      [tenzal, id, corps = std::move(corps)] { return tenzal->enregistrerMagasin(id, corps); },
      [this](const Magasin& enregistre) { banques::fermerPageAvec(this, QVariant::fromValue(enregistre)); });
}

// --- furniture ---

namespace {

QString _exempleNom(const QString& type)
{
  if (type == u"cp")
    return QStringLiteral("CP 120 × 80, CP promo…");
  if (type == u"ac")
    return QStringLiteral("AC caisses, AC rayon frais…");
  if (type == u"vitrine")
    return QStringLiteral("Vitre de gauche, porte vitrée…");
  if (type == u"mur")
    return QStringLiteral("Mur derrière le comptoir…");
  // Also the answer for a type not listed above, not just for "tg".
  return QStringLiteral("TG entrée, TG fruits et légumes…");
}

// The rows of dimension fields of a type: a title and (key, label) pairs.
std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> _lignesCotes(const QString& type)
{
  // A type is laid out in one of two ways. One made of parts gets a row per part, and each key
  // joins the part's code to the dimension's: two parts with three dimensions give two rows of
  // three fields. The types named further down get a single row whose keys are the bare dimension
  // codes.
  std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> r;
  for (const auto& [t, parties] : modeles::partiesMobilier()) {
    if (t != type)
      continue;
    for (const modeles::CodeLibelle& partie : parties) {
      std::vector<std::pair<QString, QString>> champs;
      for (const modeles::CodeLibelle& d : modeles::dimensionsPartie())
        champs.emplace_back(modeles::cleDimension(partie.code, d.code), d.libelle);
      r.emplace_back(partie.libelle, std::move(champs));
    }
    return r;
  }
  const QList<modeles::CodeLibelle>* dims = type == u"cp" ? &modeles::dimensionsCp()
                                            : type == u"vitrine" || type == u"mur" ? &modeles::dimensionsVitrineMur()
                                                                                 : nullptr;
  // A type with neither parts nor a dimension list gives no rows, so the form shows no dimension
  // fields for it.
  if (!dims)
    return r;
  std::vector<std::pair<QString, QString>> champs;
  for (const modeles::CodeLibelle& d : *dims)
    champs.emplace_back(d.code, d.libelle);
  r.emplace_back(type == u"cp" ? sigleMobilier(type) + QStringLiteral(" (palette)") : sigleMobilier(type),
                 std::move(champs));
  return r;
}

// A dimension as typed: every white space ignored (the pre-filled "1 250,5" holds U+00A0), a
// decimal comma accepted; a finite number above zero.
std::optional<double> _cote(const QString& texte)
{
  const std::optional<double> v = Format::lire(texte);
  // Zero is refused like a negative number: a dimension not yet measured is an empty field, not a
  // 0.
  if (!v || *v <= 0)
    return std::nullopt;
  return v;
}

} // namespace

FormulaireMobilier::FormulaireMobilier(Magasin magasin, std::optional<MobilierMagasin> mobilier,
                                       std::optional<QString> type, QWidget* parent)
    : QWidget(parent), magasin_(std::move(magasin)), mobilier_(std::move(mobilier))
{
  setObjectName(QStringLiteral("FormulaireMobilier"));
  // The saved piece's type wins, then the type asked for by the caller, then a default that
  // depends on the store: "vitrine" for an agency, "tg" otherwise. The member is read here because
  // the parameter has been moved from.
  type_ = mobilier_ ? mobilier_->type
                    : type.value_or(magasin_.estAgence() ? QStringLiteral("vitrine") : QStringLiteral("tg"));
  // Texts are prepared for the dimension keys of all types, not just the current one, and must be
  // ready before _construireCotes reads them. An unmeasured dimension becomes an empty text.
  for (const QString& cle : modeles::champsDimensionsMobilier()) {
    const std::optional<double> v = mobilier_ ? mobilier_->cote(cle) : std::nullopt;
    cotes_[cle] = v ? Format::nombre(*v) : QString();
  }
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  formulaire_ = new Formulaire(mobilier_ ? QStringLiteral("mobilier") : QStringLiteral("nouveau mobilier"),
                               {.sousTitre = magasin_.titre()}, this);
  colonne->addWidget(formulaire_);

  std::vector<std::pair<QString, QString>> types;
  // Offers the types that suit this kind of store, plus the current type even if it belongs to the
  // other kind; otherwise such a piece would open with no button marked.
  for (const TypeMobilier& t : typesMobilier())
    if (t.agence == magasin_.estAgence() || t.code == type_)
      types.emplace_back(t.code, t.libelle);
  types_ = new BoutonsChoix<QString>(
      types, {type_}, [this](const QString& code) { _choisirType(code); }, true, formulaire_);
  types_->setObjectName(QStringLiteral("types"));
  formulaire_->ajouterChamp(types_);

  auto* rangee = new QWidget(formulaire_);
  auto* dansRangee = new QHBoxLayout(rangee);
  dansRangee->setContentsMargins(0, 0, 0, 0);
  dansRangee->setSpacing(10);
  nom_ = new ChampTexte(decorationChamp(QStringLiteral("Désignation"), {.exemple = _exempleNom(type_)}), rangee);
  nom_->setObjectName(QStringLiteral("nom"));
  mettreMajuscules(nom_, Majuscules::phrases);
  quantite_ = new ChampNombre(QStringLiteral("Nombre"), {.entier = true}, rangee);
  quantite_->setObjectName(QStringLiteral("quantite"));
  if (mobilier_) {
    nom_->definirTexte(mobilier_->nom);
    // A piece with no recorded quantity leaves the field empty, and saving it unchanged sends an
    // empty value again, not 0.
    if (mobilier_->quantite)
      quantite_->definirTexte(QString::number(*mobilier_->quantite));
  }
  dansRangee->addWidget(nom_, 3);
  dansRangee->addWidget(quantite_, 1);
  formulaire_->ajouterChamp(rangee);

  auto* note = texteFiche(QStringLiteral("Cotes en cm ; une cote pas encore relevée reste vide (à mesurer)."),
                          formulaire_, styleSecondaire(), QStringLiteral("noteCotes"));
  formulaire_->ajouterChamp(note);
  // Stays in place for the life of the form; only its content is replaced when the type changes.
  placeCotes_ = new QWidget(formulaire_);
  placeCotes_->setObjectName(QStringLiteral("cotes"));
  auto* dansPlace = new QVBoxLayout(placeCotes_);
  dansPlace->setContentsMargins(0, 0, 0, 0);
  dansPlace->setSpacing(10);
  formulaire_->ajouterChamp(placeCotes_);
  _construireCotes();

  remarque_ = new ChampTexte(decorationChamp(QStringLiteral("Remarque"), {.exemple = QStringLiteral("Fixation, matière, zone à éviter…")}),
                             formulaire_);
  remarque_->setObjectName(QStringLiteral("remarque"));
  if (mobilier_)
    remarque_->definirTexte(mobilier_->remarque);
  formulaire_->ajouterChamp(remarque_);

  // Only a saved piece can be deleted. A new one has no such button, which is why _definirOccupe
  // tests the pointer.
  if (mobilier_) {
    supprimer_ = boutonTexte(QStringLiteral("Supprimer ce mobilier"), Icone::Corbeille, QStringLiteral("supprimerMobilier"),
                             formulaire_, couleurs::erreur);
    connect(supprimer_, &QPushButton::clicked, this, &FormulaireMobilier::_supprimer);
    formulaire_->ajouterAction(supprimer_);
  }
  connect(formulaire_, &Formulaire::soumettre, this, &FormulaireMobilier::_enregistrer);
}

// Null for a key that the type on display does not show; the save then treats it as not measured.
ChampNombre* FormulaireMobilier::cote(const QString& cle) const
{
  const auto it = champsCotes_.find(cle);
  return it == champsCotes_.end() ? nullptr : it->second;
}

// Replaces the dimension fields with those of the current type, carrying typed texts through
// cotes_. If "130" is typed and the type is changed and changed back, "130" returns; a key common
// to both types keeps its text throughout. On the first call there are no fields yet, so the
// prepared texts are left as they are.
void FormulaireMobilier::_construireCotes()
{
  // What was typed stays in the texts of every key.
  for (const auto& [cle, champ] : champsCotes_)
    cotes_[cle] = champ->texte();
  // The map is emptied before the widgets are deleted, so that cote() cannot return a field that
  // no longer exists.
  champsCotes_.clear();
  QLayout* dans = placeCotes_->layout();
  // takeAt gives up ownership of the layout item, and deleting the item does not delete its
  // widget, so each is deleted separately. Deleting the row widget takes its label and fields with
  // it.
  while (QLayoutItem* item = dans->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const auto& [titre, champs] : _lignesCotes(type_)) {
    auto* ligne = new QWidget(placeCotes_);
    auto* colonne = new QVBoxLayout(ligne);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(6);
    auto* t = new QLabel(titre, ligne);
    t->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 500;"));
    colonne->addWidget(t);
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(8);
    for (const auto& [cle, libelle] : champs) {
      auto* champ = new ChampNombre(libelle, {.suffixe = QStringLiteral("cm")}, ligne);
      champ->setObjectName(QStringLiteral("cote_") + cle);
      // The text is restored as typed, valid or not; checking waits for the save.
      champ->definirTexte(cotes_[cle]);
      rangee->addWidget(champ, 1);
      champsCotes_[cle] = champ;
    }
    colonne->addLayout(rangee);
    dans->addWidget(ligne);
  }
}

void FormulaireMobilier::_choisirType(const QString& type)
{
  // Must be set before _construireCotes, which reads it to pick the rows.
  type_ = type;
  types_->definirChoisis({type});
  // Only the example changes with the type; a name already typed is kept.
  if (nom_->ligne())
    nom_->ligne()->setPlaceholderText(_exempleNom(type));
  _construireCotes();
}

// The form holds the busy flag that _enregistrer and _supprimer read. The delete button is
// switched here as well, so that neither action can start during the other.
void FormulaireMobilier::_definirOccupe(bool occupe)
{
  formulaire_->definirOccupe(occupe);
  if (supprimer_)
    supprimer_->setEnabled(!occupe);
}

void FormulaireMobilier::_enregistrer()
{
  if (formulaire_->occupe())
    return;
  json::Ecrit corps = json::Ecrit::objet(
      {{"type", type_}, {"nom", nom_->texte().trimmed()}, {"remarque", remarque_->texte().trimmed()}});
  // White space is removed inside the number too, so "1 200" is read as 1200.
  const QString quantite = Format::sansBlancs(quantite_->texte());
  if (quantite.isEmpty()) {
    corps.inserer(QStringLiteral("quantite"), json::Ecrit());
  } else {
    // Digits only, so "1,5" and "-2" are refused while "0" passes. The limit of 15 digits keeps
    // the value far below the 64-bit maximum of about 9.2 × 10^18, so the conversion cannot
    // overflow.
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]{1,15}$"));
    if (!chiffres.match(quantite).hasMatch()) {
      afficherMessage(this, QStringLiteral("Indiquez le nombre en chiffres (ou laissez vide)."), true);
      return;
    }
    corps.inserer(QStringLiteral("quantite"), json::Ecrit(quantite.toLongLong()));
  }
  // Only the keys of the chosen type are sent. Texts typed under another type stay in cotes_ and
  // do not reach the server.
  for (const QString& cle : modeles::champsDuType(type_)) {
    const ChampNombre* champ = cote(cle);
    const QString texte = champ ? champ->texte().trimmed() : QString();
    if (texte.isEmpty()) {
      // The key is sent with an empty value rather than left out, so a dimension the user has
      // cleared is part of the request.
      corps.inserer(cle, json::Ecrit());
      continue;
    }
    const std::optional<double> v = _cote(texte);
    // One unreadable dimension stops the whole save, and nothing has been sent by then.
    if (!v) {
      afficherMessage(this, QStringLiteral("Cotes en cm, supérieures à zéro (vide : à mesurer)."), true);
      return;
    }
    // Sent as text with one decimal: 120 becomes "120.0" and 80.26 becomes "80.3".
    corps.inserer(cle, QString::number(*v, 'f', 1));
  }
  Tenzal* tenzal = services().tenzal;
  // The id differs between the two requests: the piece's own for a change, the store's for an
  // addition. Id and body are copied into the function, so the request does not read the form.
  if (mobilier_)
    static_cast<void>(_executer([tenzal, id = mobilier_->id, corps] { return tenzal->modifierMobilier(id, corps); }));
  else
    static_cast<void>(_executer([tenzal, id = magasin_.id, corps] { return tenzal->ajouterMobilier(id, corps); }));
}

void FormulaireMobilier::_supprimer()
{
  if (mobilier_ && !formulaire_->occupe())
    static_cast<void>(_confirmerSuppression());
}

QCoro::Task<> FormulaireMobilier::_confirmerSuppression()
{
  QPointer<FormulaireMobilier> garde(this);
  QuestionConfirmation question{QStringLiteral("Supprimer ce mobilier ?"), {}, QStringLiteral("Supprimer"),
                                QStringLiteral("Annuler"), true};
  // The form may be gone when the user answers, so the guard is tested before mobilier_ is read.
  const bool oui = co_await Dialogues::courant().confirmer(this, question);
  if (!garde || !oui)
    co_return;
  Tenzal* tenzal = services().tenzal;
  // Shares the path of the save from here on, with the same busy state and the same closing.
  Action supprimer = [tenzal, id = mobilier_->id] { return tenzal->supprimerMobilier(id); };
  co_await _executer(std::move(supprimer));
}

// Common end of adding, changing and deleting. Each of these requests answers the whole store
// rather than the piece, so whatever opened the form receives the store as it stands after the
// operation.
QCoro::Task<> FormulaireMobilier::_executer(Action action)
{
  return banques::executerRequete<Magasin>(
      this, [this](bool occupe) { _definirOccupe(occupe); }, std::move(action),
      [this](const Magasin& magasin) { fermerFormulaire(this, magasin); });
}
