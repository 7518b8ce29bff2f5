/*
 * Shows one vehicle and starts the changes made to it. EcranVehicule holds the loader, the right
 * to modify and the actions; _VueVehicule builds the visible blocks from a Vehicule and sends taps
 * back to the screen. An action first reads the loaded vehicle through _vehicule(), does nothing
 * if there is none, then hands copies to a task that opens a form or deletes. A vehicle answered
 * by a file operation goes through _remplacer() into the loader. The text helpers at the top turn
 * millimetres into centimetres for the estimates shown beside unmeasured panels.
 */
#include "ecrans/vehicules/vehicule.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "ecrans/banques.h"
#include "ecrans/vehicules/formulaires_vehicule.h"
#include "ecrans/vehicules/vehicules.h"
#include "outils/format.h"
#include "plateforme/dialogues.h"
#include "widgets/chargeur.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/fichiers_banque.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

// --- millimetres and estimates ---

namespace {

// A run of digits divided by ten, in the French number format: the digits themselves, so that no
// run is too long; the same text as Format::nombre of the value.
QString _dixiemes(QStringView chiffres)
{
  // The run must hold at least one digit, because back() is read below; mmEnCm passes three or
  // more. "0050" skips two zeros and keeps "50", which gives "5"; "005" keeps "05", which gives
  // "0,5".
  qsizetype debut = 0;
  while (debut < chiffres.size() - 2 && chiffres[debut] == u'0')
    ++debut; // leading zeros, keeping the units digit and the tenth
  // Everything between the skipped zeros and the last digit is the whole part: "5413" gives "541"
  // here and "3" as the tenth.
  const QStringView entiers = chiffres.mid(debut, chiffres.size() - debut - 1);
  const QChar dixieme = chiffres.back();
  QString r;
  for (qsizetype i = 0; i < entiers.size(); ++i) {
    // A separator goes in wherever a multiple of three digits remains: for "12345" that is at i =
    // 2, before the "3". The i > 0 test keeps one from leading a number such as "541".
    if (i > 0 && (entiers.size() - i) % 3 == 0)
      r += Format::espaceGroupe;
    r += entiers[i];
  }
  // Reached only for a run of a single digit, whose whole part is empty: "7" would give "0,7".
  if (r.isEmpty())
    r = QStringLiteral("0");
  // A zero tenth is dropped, so "1800" reads "180" and not "180,0".
  if (dixieme != u'0')
    r += QLatin1Char(',') + dixieme;
  return r;
}

} // namespace

// Walks the matches from left to right and copies the text between them untouched, so dashes,
// spaces and words survive. Runs of one or two digits do not match and stay as they are; an empty
// text gives an empty text.
QString mmEnCm(const QString& texte)
{
  static const QRegularExpression chiffres(QStringLiteral("[0-9]{3,}"));
  QString r;
  // End of the last converted run, where the next piece of plain text starts. It must advance
  // after each match, or text already written would be copied again.
  qsizetype fin = 0;
  for (auto it = chiffres.globalMatch(texte); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    r += QStringView(texte).mid(fin, m.capturedStart() - fin);
    r += _dixiemes(m.capturedView());
    fin = m.capturedEnd();
  }
  // The tail after the last run; with no match at all, fin is still 0 and this copies the whole
  // text.
  r += QStringView(texte).mid(fin);
  return r;
}

// The side is length by height, the back is width by height. With longueur "5413" and hauteur
// "2524", "cote" gives "≈ 541,3 × 252,4 cm". Dimensions are texts, so a range such as "1800–1880"
// passes through as "180–188". If either dimension is missing there is no estimate rather than
// half of one.
std::optional<QString> estimationConstructeur(const Vehicule& v, const QString& piece)
{
  if (v.categorie != u"fourgonnette" && v.categorie != u"fourgon")
    return std::nullopt;
  QString longueur;
  if (piece == u"cote")
    longueur = v.texte(u"longueur");
  else if (piece == u"arriere")
    longueur = v.texte(u"largeur");
  else
    return std::nullopt;
  const QString hauteur = v.texte(u"hauteur");
  if (longueur.isEmpty() || hauteur.isEmpty())
    return std::nullopt;
  return QStringLiteral("≈ ") + mmEnCm(longueur) + QStringLiteral(" × ") + mmEnCm(hauteur) + QStringLiteral(" cm");
}

// --- rows ---

namespace {

// For "autre" the free text says more than the generic label, so it becomes the title. Otherwise
// the label sent with the measurement wins, and the local table serves only when that label is
// empty.
QString _titreMesure(const MesureVehicule& m)
{
  if (m.piece == u"autre" && !m.precision.isEmpty())
    return m.precision;
  return !m.piece_libelle.isEmpty() ? m.piece_libelle : libelleDe(piecesVehicule(), m.piece);
}

// Builds the row of an existing measurement. An empty toucher gives a read-only row: RangeeFiche
// is told so and no click is connected.
QWidget* _ligneMesure(const MesureVehicule& m, std::function<void()> toucher, QWidget* parent)
{
  auto* r = new RangeeFiche(static_cast<bool>(toucher), parent);
  r->setObjectName(QStringLiteral("mesure_%1").arg(m.id));
  r->setAccessibleName(_titreMesure(m));
  auto* titre = texteFiche(_titreMesure(m), r, QStringLiteral("font-weight: 500;"), QStringLiteral("titreMesure"));
  r->textes()->addWidget(titre);
  // For "autre" the precision is already the title, so it is added as a second line only for the
  // other panels.
  if (m.piece != u"autre" && !m.precision.isEmpty())
    r->textes()->addWidget(texteFiche(m.precision, r, styleSecondaire(), QStringLiteral("precisionMesure")));
  if (!m.remarque.isEmpty())
    r->textes()->addWidget(texteFiche(m.remarque, r, styleSecondaire(), QStringLiteral("remarqueMesure")));
  QStringList par;
  if (m.mesure_par)
    par << m.mesure_par->nom;
  if (m.mesure_le)
    par << Format::dateCourte(*m.mesure_le);
  if (!par.isEmpty())
    r->textes()->addWidget(texteFiche(QStringLiteral("mesuré par ") + par.join(QStringLiteral(", ")), r, styleSecondaire(),
                                  QStringLiteral("auteurMesure")));
  auto* taille = new QLabel(Format::dimensions(m.largeur_cm, m.hauteur_cm), r);
  taille->setObjectName(QStringLiteral("tailleMesure"));
  taille->setStyleSheet(QStringLiteral("font-weight: 500;"));
  r->droite()->addWidget(taille, 0, Qt::AlignVCenter);
  r->terminer(Icone::ChevronDroite);
  // The test on toucher must come before the move, which leaves the function in an unspecified
  // state.
  if (toucher)
    QObject::connect(r, &QAbstractButton::clicked, r, std::move(toucher));
  return r;
}

// Builds the row that stands in for a panel without a measurement. With an estimate it shows the
// value and a note saying that it is the manufacturer's overall size; without one it shows a dash
// and no note.
QWidget* _pieceAMesurer(const QString& code, const QString& libelle, const std::optional<QString>& estimation,
                        std::function<void()> toucher, QWidget* parent)
{
  auto* r = new RangeeFiche(static_cast<bool>(toucher), parent);
  r->setObjectName(QStringLiteral("aMesurer_") + code);
  r->setAccessibleName(libelle);
  r->textes()->addWidget(texteFiche(libelle, r, styleSecondaire(14), QStringLiteral("libellePiece")));
  if (estimation)
    r->textes()->addWidget(texteFiche(QStringLiteral("hors tout du constructeur, à mesurer"), r, styleSecondaire(12),
                                  QStringLiteral("noteEstimation")));
  auto* valeur = new QLabel(estimation.value_or(Format::tiret), r);
  valeur->setObjectName(QStringLiteral("estimation"));
  valeur->setStyleSheet(styleSecondaire(14));
  r->droite()->addWidget(valeur, 0, Qt::AlignVCenter);
  r->terminer(Icone::Plus);
  if (toucher)
    QObject::connect(r, &QAbstractButton::clicked, r, std::move(toucher));
  return r;
}

} // namespace

// --- the loaded view ---

_VueVehicule::_VueVehicule(EcranVehicule* ecran, QWidget* parent) : QWidget(parent), ecran_(ecran)
{
  setObjectName(QStringLiteral("vueVehicule"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  // The body lives as long as the view; definir() replaces only the content inside it.
  corps_ = new CorpsFiche(QStringLiteral("defilementVehicule"), this);
  colonne->addWidget(corps_);
}

void _VueVehicule::definir(const Vehicule& v)
{
  // Each call starts from a fresh content widget, fills it from v alone and hands it over with
  // poser() at the end, so no block keeps values from the previous vehicle.
  auto* contenu = corps_->nouveauContenu();
  contenu->setObjectName(QStringLiteral("contenuVehicule"));
  auto* colonne = new QVBoxLayout(contenu);
  colonne->setContentsMargins(0, 0, 0, 24);
  colonne->setSpacing(12);
  colonne->addWidget(_enTete(v, contenu));
  colonne->addWidget(_mesures(v, contenu));
  colonne->addWidget(_dimensions(v, contenu));
  // A file operation may answer after the screen is gone. The QPointer is then null and the answer
  // is dropped instead of reaching a destroyed widget.
  QPointer<EcranVehicule> ecran(ecran_);
  auto* fichiers = new SectionFichiersBanque(
      v.fichiers, ecran_->peutModifier(), vehicules::normaliser(v.marque() + QLatin1Char('-') + v.modele()),
      QStringLiteral("Gabarit, photo ou document du véhicule"),
      operationsVehicule(*services().tenzal, v.id,
                         [ecran](const Vehicule& n) {
                           if (ecran)
                             ecran->_remplacer(n);
                         }),
      contenu);
  fichiers->setObjectName(QStringLiteral("fichiersVehicule"));
  colonne->addWidget(fichiers);
  banques::poserPiedFiche(colonne, contenu,
                          {.remarques = v.remarques(),
                           .styleRemarques = {},
                           .titreSources = QStringLiteral("sources des dimensions"),
                           .sources = v.sources(),
                           .tracabilite = EcranVehicule::_tracabilite(v),
                           .hautTracabilite = 0,
                           .texteSupprimer = QStringLiteral("Supprimer ce véhicule"),
                           .nomSupprimer = QStringLiteral("supprimerVehicule")},
                          ecran_->peutModifier(), ecran_, [e = ecran_] { e->_supprimer(); });
  corps_->poser(contenu);
}

QWidget* _VueVehicule::_enTete(const Vehicule& v, QWidget* parent)
{
  auto* s = new Section({}, parent, 8);
  s->setObjectName(QStringLiteral("enTeteVehicule"));
  // Trimming removes the joining space when the make or the model is empty.
  auto* nom = texteFiche(QStringList{v.marque(), v.modele()}.join(QLatin1Char(' ')).trimmed(), s,
                     QStringLiteral("font-size: 24px; font-weight: 600;"), QStringLiteral("nomVehicule"));
  s->ajouter(nom);
  QStringList genAnnees;
  if (!v.generation().isEmpty())
    genAnnees << v.generation();
  if (!v.annees().isEmpty())
    genAnnees << v.annees();
  if (!genAnnees.isEmpty())
    s->ajouter(texteFiche(genAnnees.join(QStringLiteral(" · ")), s, styleSecondaire(15), QStringLiteral("generationVehicule")));
  auto* ligne = new QWidget(s);
  ligne->setObjectName(QStringLiteral("etiquettesVehicule"));
  auto* flux = new DispositionFlux(ligne, 8, 6);
  flux->setContentsMargins(0, 0, 0, 0);
  if (!v.version().isEmpty())
    flux->addWidget(new Pastille(v.version(), ligne));
  auto* carrosserie =
      new QLabel(!v.carrosserie().isEmpty() ? v.carrosserie() : libelleCategorie(v.categorie), ligne);
  carrosserie->setObjectName(QStringLiteral("carrosserieVehicule"));
  // QLabel guesses the format by default and could render text that looks like HTML; this keeps
  // the body type literal.
  carrosserie->setTextFormat(Qt::PlainText);
  flux->addWidget(carrosserie);
  // The wording comes from the vehicle when it has one, else from the local table, while the tone
  // always follows the code.
  auto* fiabilite = new Etiquette(!v.fiabilite_libelle.isEmpty() ? v.fiabilite_libelle
                                                                  : libelleDe(fiabilitesVehicule(), v.fiabilite),
                                  tonFiabilite(v.fiabilite), ligne);
  fiabilite->setObjectName(QStringLiteral("fiabiliteVehicule"));
  flux->addWidget(fiabilite);
  s->ajouter(ligne);
  if (!v.jumeaux().isEmpty()) {
    // The label needs rich text to colour its caption, so the vehicle's own text is escaped before
    // it goes in. Both places are filled by one arg() call: a "%1" inside that text is not
    // substituted again.
    auto* jumeaux = texteFiche({}, s, {}, QStringLiteral("jumeauxVehicule"));
    jumeaux->setTextFormat(Qt::RichText);
    jumeaux->setText(QStringLiteral("<span style=\"color:%1\">Même carrosserie : </span>%2")
                         .arg(theme::hex(couleurs::texteSecondaire), v.jumeaux().toHtmlEscaped()));
    s->ajouter(jumeaux);
  }
  if (ecran_->peutModifier())
    s->ajouter(banques::boutonModifierFiche(s, 4, ecran_, [e = ecran_] { e->_modifier(); }));
  return s;
}

QWidget* _VueVehicule::_mesures(const Vehicule& v, QWidget* parent)
{
  const bool modifiable = ecran_->peutModifier();
  // Stays null for a user who may not modify, and the section is then created without a button.
  QPushButton* ajouter = nullptr;
  if (modifiable) {
    ajouter = boutonTexte(QStringLiteral("Mesure"), Icone::Plus, QStringLiteral("ajouterMesure"), nullptr);
    // The raw pointer is sound because ecran_ is also the context of the connection: Qt drops the
    // connection when the screen is destroyed.
    connect(ajouter, &QPushButton::clicked, ecran_, [e = ecran_] { e->_mesure(); });
  }
  auto* s = new Section(QStringLiteral("mesures de carrosserie"), parent, 0, ajouter);
  s->setObjectName(QStringLiteral("sectionMesures"));
  QPointer<EcranVehicule> ecran(ecran_);
  // Makes the tap action of a measurement row, or an empty one when the user may not modify. The
  // inner lambda copies m and the QPointer, since it runs long after this method has returned and
  // v may have been replaced.
  auto ouvrir = [&](const MesureVehicule& m) -> std::function<void()> {
    if (!modifiable)
      return {};
    return [ecran, m] {
      if (ecran)
        ecran->_mesure(m);
    };
  };
  const TableCodes& pieces = piecesVehicule();
  // Rows follow the order of the table, not that of the measurements. A panel measured twice gets
  // two rows; one never measured gets a single placeholder whose tap opens a new measurement on
  // that panel.
  for (const auto& [code, libelle] : pieces) {
    if (code == u"autre")
      continue;
    bool mesuree = false;
    for (const MesureVehicule& m : v.mesures)
      if (m.piece == code) {
        s->ajouter(_ligneMesure(m, ouvrir(m), s));
        mesuree = true;
      }
    if (!mesuree) {
      std::function<void()> toucher;
      if (modifiable)
        toucher = [ecran, code = code] {
          if (ecran)
            ecran->_mesure(std::nullopt, code);
        };
      s->ajouter(_pieceAMesurer(code, libelle, estimationConstructeur(v, code), toucher, s));
    }
  }
  // Then the other measurements: "autre" and the codes this table does not know.
  for (const MesureVehicule& m : v.mesures) {
    // "autre" counts as not standard here because the loop above skipped it. The two tests must
    // stay opposite: a measurement matched by both loops would show twice, and one matched by
    // neither would vanish.
    bool standard = false;
    for (const auto& [code, libelle] : pieces)
      standard = standard || (code == m.piece && code != u"autre");
    if (!standard)
      s->ajouter(_ligneMesure(m, ouvrir(m), s));
  }
  return s;
}

QWidget* _VueVehicule::_dimensions(const Vehicule& v, QWidget* parent)
{
  auto* s = new Section(QStringLiteral("dimensions du constructeur"), parent);
  s->setObjectName(QStringLiteral("sectionDimensions"));
  // The keys serve twice: to read the value from the vehicle and to name the row, as in
  // "dimension_longueur". Values stay in millimetres here, unlike in the estimates.
  const std::pair<const char16_t*, QString> cles[] = {{u"longueur", QStringLiteral("Longueur")},
                                                      {u"largeur", QStringLiteral("Largeur sans rétros")},
                                                      {u"hauteur", QStringLiteral("Hauteur")}};
  bool une = false;
  for (const auto& [cle, libelle] : cles) {
    const QString valeur = v.texte(cle);
    if (valeur.isEmpty())
      continue;
    auto* ligne = new LigneValeur(libelle, valeur + QStringLiteral(" mm"), true, s);
    ligne->setObjectName(QStringLiteral("dimension_") + QString::fromUtf16(cle));
    s->ajouter(ligne);
    une = true;
  }
  if (!une)
    s->ajouter(texteFiche(QStringLiteral("Aucune dimension du constructeur."), s, styleSecondaire(14),
                      QStringLiteral("aucuneDimension")));
  return s;
}

// --- screen ---

EcranVehicule::EcranVehicule(qint64 id, QWidget* parent) : QWidget(parent), id_(id)
{
  setObjectName(QStringLiteral("EcranVehicule"));
  // Read once, and before the loader is set up, because the view asks peutModifier() each time it
  // builds its blocks. A right that changes later has no effect on a screen already open.
  modifiable_ = banques::peut(QStringLiteral("gerer_vehicules"));
  chargeur_ = banques::poserFiche<_VueVehicule, Vehicule>(this, QStringLiteral("véhicule"),
                                                        [id] { return services().tenzal->vehicule(id); });
}

// Null as long as the loader has no data. The pointer is meant for immediate use: callers copy
// what they need before any waiting starts, as the loader's vehicle can be replaced meanwhile.
const Vehicule* EcranVehicule::_vehicule() const
{
  const auto& donnees = chargeur_->etat().donnees;
  return donnees ? &*donnees : nullptr;
}

// The test covers a call made before the constructor has stored the loader.
void EcranVehicule::_remplacer(const Vehicule& vehicule)
{
  if (chargeur_)
    chargeur_->remplacer(vehicule);
}

QString EcranVehicule::_tracabilite(const Vehicule& v)
{
  return texteTracabilite(v.cree_le, v.cree_par, v.modifie_le, v.modifie_par);
}

void EcranVehicule::_modifier()
{
  // A QCoro task starts at once and runs on without being awaited, so its handle can be discarded.
  if (const Vehicule* v = _vehicule())
    static_cast<void>(_modifierTache(*v));
}

// The vehicle is taken by value: the copy lives in the coroutine frame, whereas a reference could
// dangle once the task is suspended on the form.
QCoro::Task<> EcranVehicule::_modifierTache(Vehicule vehicule)
{
  std::function<QWidget*(QWidget*)> construire = [vehicule](QWidget* parent) -> QWidget* {
    return new FormulaireVehicule(vehicule, parent);
  };
  co_await banques::modifierFiche<Vehicule>(this, construire);
}

// Three ways lead here: the add button passes nothing, a measurement row passes its measurement to
// change, and a placeholder row passes only the panel code to start on.
void EcranVehicule::_mesure(std::optional<MesureVehicule> mesure, std::optional<QString> piece)
{
  if (const Vehicule* v = _vehicule())
    static_cast<void>(_mesureTache(*v, std::move(mesure), std::move(piece)));
}

QCoro::Task<> EcranVehicule::_mesureTache(Vehicule vehicule, std::optional<MesureVehicule> mesure,
                                          std::optional<QString> piece)
{
  // Captures copies, so the form can be built whenever the helper asks for it, whatever happens to
  // the loader's vehicle.
  std::function<QWidget*(QWidget*)> construire = [vehicule, mesure, piece](QWidget* parent) -> QWidget* {
    return new FormulaireMesure(vehicule, mesure, piece, parent);
  };
  co_await banques::formulaireFiche<Vehicule>(this, construire);
}

void EcranVehicule::_supprimer()
{
  const Vehicule* v = _vehicule();
  if (!v)
    return;
  // The question names the version too, to tell apart two entries of the same model; the final
  // message uses the name alone.
  QString nom = v->nom();
  if (!v->version().isEmpty())
    nom += QLatin1Char(' ') + v->version();
  QuestionConfirmation question{QStringLiteral("Supprimer « ") + nom + QStringLiteral(" » ?"),
                                QStringLiteral("Ses mesures, gabarits et photos sont supprimés avec lui."),
                                QStringLiteral("Supprimer"), QStringLiteral("Annuler"), true};
  Tenzal* tenzal = services().tenzal;
  // All that is needed from v is copied while the arguments are evaluated. The deletion itself
  // holds only the id and the service pointer, so it does not depend on the loaded vehicle
  // remaining in place.
  static_cast<void>(banques::supprimerFiche(
      this, std::move(question), [tenzal, id = v->id] { return tenzal->supprimerVehicule(id); },
      v->nom() + QStringLiteral(" retiré de la banque.")));
}
