/*
 * Builds the blocks of a dashboard: approvals, jobs per stage, urgent jobs, absences, machines and
 * stock alerts. Most come as a pair of functions, one creating the titled frame and one appending
 * its rows, so that an emptied block can be filled again; the urgent block instead keeps its card
 * column and hands it new jobs. The texts are worked out by functions that touch no widget, next
 * to signatures, strings that differ when the data they cover differ. Taps lead to the job,
 * production, leave, machine or stock views, and those on leave and machines can await a reload of
 * the dashboard afterwards.
 */
#include "ecrans/production/blocs_tableau.h"

#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "ecrans/production/colonne_cartes.h"
#include "ecrans/production/machines.h"
#include "outils/format.h"
#include "widgets/carte_travail.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString nomCouleur(QRgb c)
{
  return QColor::fromRgb(c).name();
}

// Plain text is imposed so that a name containing markup is displayed as typed. A caller that
// wants rich text changes the format afterwards and must escape what it inserts.
QLabel* label(const QString& t, QWidget* parent, const QString& style = {}, const QString& nom = {})
{
  auto* l = new QLabel(t, parent);
  l->setTextFormat(Qt::PlainText);
  if (!style.isEmpty())
    l->setStyleSheet(style);
  if (!nom.isEmpty())
    l->setObjectName(nom);
  return l;
}

// Answers false when there is no session or no loaded user, so amounts and machine taps stay off
// until the right is known.
bool droit(const QString& code)
{
  const Session* s = services().session;
  return s && s->moi() && s->moi()->peut(code);
}

QWidget* separateur(QWidget* parent)
{
  auto* f = new QFrame(parent);
  f->setFixedHeight(1);
  f->setStyleSheet(QStringLiteral("background: #D3E4EC;"));
  return f;
}

} // namespace

Bloc::Bloc(const QString& titre, int espacement, QWidget* parent)
    : QFrame(parent), titre_(titre), espacement_(espacement), colonne_(new QVBoxLayout(this))
{
  setObjectName(QStringLiteral("bloc"));
  // The selector names the type, so the border does not spread to the rows inside, and giving the
  // block another object name does not affect it.
  setStyleSheet(QStringLiteral("Bloc { background: white; border: 1px solid #D3E4EC; border-radius: 8px; }"));
  colonne_->setContentsMargins(16, 14, 16, 14);
  colonne_->setSpacing(0);
  // The title must stay the first item of the column: `vider` keeps exactly that one.
  colonne_->addWidget(label(titre, this,
                            QStringLiteral("color: #4D6B78; font-size: 11px; letter-spacing: 1px;"),
                            QStringLiteral("titreBloc")));
}

// The spacing is a layout item of its own, put before the widget, so it also separates the title
// from the first row.
void Bloc::ajouter(QWidget* enfant)
{
  colonne_->addSpacing(espacement_);
  colonne_->addWidget(enfant);
  // On a refill the block may already be visible, and Qt does not show at once a child added to a
  // visible parent.
  enfant->show();
}

// Removes items from the end until only the title is left. Spacings count as items: three rows
// make seven items, of which six go.
void Bloc::vider()
{
  while (colonne_->count() > 1) {
    QLayoutItem* item = colonne_->takeAt(colonne_->count() - 1);
    if (QWidget* w = item->widget()) {
      // Hidden at once, because the deletion waits for the event loop and the old row would
      // otherwise stay on screen beside the new ones.
      w->hide();
      w->deleteLater(); // a row's own tap may still be running
    }
    // Frees the layout item only; the widget it referred to is deleted separately, above.
    delete item;
  }
}

namespace blocs {

QString ligneClient(const TravailCarte& t, bool voirMontants)
{
  QString r = t.client + QStringLiteral(" · ") + t.reference;
  if (voirMontants && t.devis_montant_ht)
    r += QStringLiteral(" · ") + Format::montant(t.devis_montant_ht);
  return r;
}

// The pending action decides the words: without one the status label is used in lower case, two
// approval codes have their own wording, and another code takes the general action label.
QString premiereLigne(const TravailCarte& t)
{
  if (!t.action)
    return t.statut_libelle.toLower();
  if (t.action->code == QLatin1String("approuver_brief"))
    return QStringLiteral("brief d'impression");
  if (t.action->code == QLatin1String("approuver_lancement"))
    return QStringLiteral("lancement en production");
  return libelleAction(t.action->code);
}

QString etatMachine(const Machine& m)
{
  QString r = QStringLiteral("● ") + machines::presentation(m.statut).carte;
  // Centimetres become metres with two decimals and a decimal comma: 160 gives "1,60 m".
  if (m.laize_max_cm)
    r += QStringLiteral(" · laize ") + QString::number(*m.laize_max_cm / 100.0, 'f', 2).replace(u'.', u',') +
         QStringLiteral(" m");
  return r;
}

// Below one element, neither area nor time is given. The time is also left out when it is unknown
// or under one minute.
QString enFile(const Machine& m)
{
  if (m.elements_en_file < 1)
    return QStringLiteral("rien à imprimer");
  QString r = Format::nombre(m.m2_en_file) + QStringLiteral(" m² · ") +
              Format::pluriel(m.elements_en_file, QStringLiteral("élément"));
  if (m.minutes_en_file && *m.minutes_en_file >= 1)
    r += QStringLiteral(" · ≈ ") + Format::minutes(*m.minutes_en_file);
  return r;
}

QString demandesConges(qint64 n)
{
  return n == 1 ? QStringLiteral("1 demande de congé à approuver")
                : QStringLiteral("%1 demandes de congé à approuver").arg(n);
}

// The count that stands for a full gauge: the largest one, and at least 1 so that the division in
// `remplirParEtape` is never by zero. Counts of 2, 8 and 4 give 8, hence gauges of 0.25, 1 and
// 0.5.
qint64 reference(const QList<EtapeCompte>& etapes)
{
  qint64 r = 1;
  for (const EtapeCompte& e : etapes)
    r = std::max(r, e.nombre);
  return r;
}

namespace {
// A control character between the fields keeps their boundaries in the signature: "1" then "23"
// must not read like "12" then "3".
constexpr QChar _sep(0x1F);
QString nombre(double v)
{
  // Seventeen significant digits are enough to tell two different doubles apart, so a tiny change
  // is not rounded away.
  return QString::number(v, 'g', 17);
}
// An absent value is written "-", which keeps it distinct from a 0 or an empty text. A type other
// than a date-time or a string must convert to double.
template <typename T> QString optionnel(const std::optional<T>& v)
{
  if (!v)
    return QStringLiteral("-");
  if constexpr (std::is_same_v<T, QDateTime>)
    return v->toString(Qt::ISODateWithMs);
  else if constexpr (std::is_same_v<T, QString>)
    return *v;
  else
    return nombre(double(*v));
}
QString personne(const std::optional<Personne>& p)
{
  return p ? QString::number(p->id) + _sep + p->nom + _sep + p->initiales : QStringLiteral("-");
}
QString joindre(const QStringList& parts)
{
  return parts.join(_sep);
}
} // namespace

// Flattens a leave request into one string, with the braces marking where it ends, since the
// absent colleagues' requests are nested in it by recursion. The modifications are represented by
// their number only. A field added to the display has to be added here too, or its changes will
// not alter the signature.
QString signature(const Conge& c)
{
  QStringList r{QString::number(c.id), personne(c.personne), optionnel(c.type), optionnel(c.type_libelle),
                optionnel(c.debut), optionnel(c.fin), QString::number(c.debut_apres_midi), QString::number(c.fin_midi),
                c.periode, nombre(c.jours), c.motif, c.statut, c.statut_libelle, personne(c.decide_par), c.reponse,
                personne(c.annule_par), c.motif_annulation, QString::number(c.peut_annuler),
                QString::number(c.peut_modifier), QString::number(c.modifications.size())};
  for (const TravailConcerne& t : c.travaux_concernes)
    r << QString::number(t.id) << t.reference << t.titre << t.quoi << t.quand << t.role;
  for (const auto& [annee, jours] : c.solde_apres.entrees)
    r << annee << optionnel(jours);
  for (const Conge& collegue : c.collegues_absents)
    r << signature(collegue);
  return QStringLiteral("{") + joindre(r) + QStringLiteral("}");
}

// No separator is needed between requests, as each one carries its own braces.
QString signature(const QList<Conge>& conges)
{
  QString r;
  for (const Conge& c : conges)
    r += signature(c);
  return r;
}

// The order of the list counts: the same machines in another order give another signature. This
// holds for the other lists below as well.
QString signature(const QList<Machine>& machines)
{
  QStringList r;
  for (const Machine& m : machines)
    r << QString::number(m.id) << m.nom << m.nom_court << m.code << optionnel(m.laize_max_cm) << m.statut
      << m.note_statut << QString::number(m.file_attente) << QString::number(m.elements_en_file)
      << nombre(m.m2_en_file) << nombre(m.m2_mois) << optionnel(m.cout_encre_m2) << optionnel(m.cout_machine_m2)
      << optionnel(m.vitesse_m2_h) << optionnel(m.minutes_en_file);
  return joindre(r);
}

// A job is reduced to its id, texts, action code and amount; a change elsewhere in it leaves the
// signature as it was.
QString signature(const QList<TravailCarte>& travaux)
{
  QStringList r;
  for (const TravailCarte& t : travaux)
    r << QString::number(t.id) << t.titre << t.client << t.reference << t.statut_libelle
      << (t.action ? t.action->code : QStringLiteral("-")) << optionnel(t.devis_montant_ht);
  return joindre(r);
}

QString signature(const QList<EtapeCompte>& etapes)
{
  QStringList r;
  for (const EtapeCompte& e : etapes)
    r << QString::number(e.numero) << e.nom << QString::number(e.nombre);
  return joindre(r);
}

QString signature(const QList<ArticleStock>& articles)
{
  QStringList r;
  for (const ArticleStock& a : articles)
    r << QString::number(a.id) << a.designation << a.unite << nombre(a.stock) << a.etat;
  return joindre(r);
}

} // namespace blocs

namespace {
Bloc* nouveauBloc(const QString& titre, int espacement, const QString& nom, QWidget* parent)
{
  auto* b = new Bloc(titre, espacement, parent);
  b->setObjectName(nom);
  return b;
}
} // namespace

Bloc* blocAApprouver(const QList<TravailCarte>& travaux, QWidget* parent)
{
  Bloc* b = nouveauBloc(QStringLiteral("à approuver par vous"), 12, QStringLiteral("blocAApprouver"), parent);
  remplirAApprouver(b, travaux);
  return b;
}

// Appends to the block without clearing it, so a refill must come after `vider`; otherwise the
// rows would be doubled. The right to see amounts is read once per fill, so a change of rights
// shows at the next one.
void remplirAApprouver(Bloc* b, const QList<TravailCarte>& travaux)
{
  if (travaux.isEmpty()) {
    b->ajouter(label(QStringLiteral("Rien à approuver pour le moment."), b));
    return;
  }
  const bool montants = droit(QStringLiteral("voir_montants"));
  for (int i = 0; i < travaux.size(); ++i) {
    const TravailCarte& t = travaux[i];
    auto* ligne = new QWidget(b);
    ligne->setObjectName(QStringLiteral("ligneApprobation"));
    auto* r = new QHBoxLayout(ligne);
    r->setContentsMargins(0, 0, 0, 0);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(label(blocs::premiereLigne(t), ligne,
                            QStringLiteral("color: #14729A; font-size: 11px; letter-spacing: 1px;"),
                            QStringLiteral("premiereLigne")));
    textes->addWidget(label(t.titre, ligne, QStringLiteral("font-weight: 500;"), QStringLiteral("titre")));
    textes->addWidget(label(blocs::ligneClient(t, montants), ligne, styleSecondaire(13), QStringLiteral("client")));
    r->addLayout(textes, 1);
    auto* examiner = new QPushButton(QStringLiteral("Examiner"), ligne);
    examiner->setObjectName(QStringLiteral("examiner"));
    examiner->setMinimumHeight(44);
    // The id and the view are copied for the click, which happens when the list behind `t` may be
    // gone. A job without an action opens on its sheet.
    const qint64 id = t.id;
    const Vue vue = t.action ? vuePourAction(t.action->code) : Vue::fiche;
    QObject::connect(examiner, &QPushButton::clicked, examiner,
                     [examiner, id, vue] { static_cast<void>(ouvrirTravail(examiner, id, vue)); });
    r->addWidget(examiner, 0, Qt::AlignVCenter);
    // Separators go between rows only, hence none before the first.
    if (i > 0)
      b->ajouter(separateur(b));
    b->ajouter(ligne);
  }
}

Bloc* blocParEtape(const QList<EtapeCompte>& etapes, QWidget* parent)
{
  Bloc* b = nouveauBloc(QStringLiteral("travaux par étape"), 2, QStringLiteral("blocParEtape"), parent);
  remplirParEtape(b, etapes);
  return b;
}

void remplirParEtape(Bloc* b, const QList<EtapeCompte>& etapes)
{
  const qint64 ref = blocs::reference(etapes);
  for (const EtapeCompte& e : etapes) {
    auto* ligne = new RangeeFiche(true, b);
    ligne->setObjectName(QStringLiteral("ligneEtape"));
    // The French singular covers 0 and 1: "0 travail", "1 travail", "2 travaux". This name also
    // keeps the stage's full text, which the label below may shorten.
    ligne->setAccessibleName(QStringLiteral("%1 : %2 %3").arg(e.nom).arg(e.nombre).arg(
        e.nombre < 2 ? QStringLiteral("travail") : QStringLiteral("travaux")));
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 4, 0, 4);
    r->setSpacing(8);
    auto* nom = label({}, ligne, QStringLiteral("color: %1;").arg(e.nombre == 0 ? QStringLiteral("#4D6B78") : QStringLiteral("#0F3A4D")),
                      QStringLiteral("nomEtape"));
    nom->setFixedWidth(190);
    // The cut uses the same 190 as the fixed width above; the two must change together. The fixed
    // width makes the gauges start at the same place on each row.
    nom->setText(nom->fontMetrics().elidedText(e.nom, Qt::ElideRight, 190));
    r->addWidget(nom);
    auto* jauge = new Jauge(double(e.nombre) / double(ref), 12, QColor::fromRgb(0xFF1C90BF), ligne);
    jauge->setObjectName(QStringLiteral("jauge"));
    r->addWidget(jauge, 1);
    auto* n = label(QString::number(e.nombre), ligne, {}, QStringLiteral("nombreEtape"));
    n->setFixedWidth(30);
    n->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r->addWidget(n);
    ligne->textes()->addLayout(r);
    QObject::connect(ligne, &QAbstractButton::clicked, ligne, [ligne] {
      navigation().voirProduction();
    });
    b->ajouter(ligne);
  }
}

Bloc* blocUrgents(const QList<TravailCarte>& travaux, QWidget* parent)
{
  Bloc* b = nouveauBloc(QStringLiteral("urgents et en retard"), 12, QStringLiteral("blocUrgents"), parent);
  // The column keeps this callback, so it holds a guarded pointer, which becomes null if the block
  // is destroyed, instead of a bare one.
  QPointer<Bloc> garde(b);
  const auto ouvrir = [garde](const TravailCarte& t) {
    if (garde)
      static_cast<void>(ouvrirTravail(garde, t.id));
  };
  auto* cartes = new ColonneCartesTravail(12, QStringLiteral("carteTravail"), ouvrir, b);
  cartes->setObjectName(QStringLiteral("cartesUrgents"));
  b->ajouter(cartes);
  // Comes after the column is named and added, because the update finds it by searching the
  // block's children.
  actualiserUrgents(b, travaux);
  return b;
}

// Looks the column up by the object name given in `blocUrgents`, so the two names must match;
// without a column nothing happens. This block must not be emptied before an update, since `vider`
// would remove the column itself.
void actualiserUrgents(Bloc* b, const QList<TravailCarte>& travaux)
{
  if (auto* cartes = b->findChild<ColonneCartesTravail*>(QStringLiteral("cartesUrgents")))
    cartes->definir(travaux, ModeCarte::liste);
}

namespace {
// The parameters are taken by value because they must outlive the suspension. The context is
// tested again after the wait, as the dashboard may have been destroyed meanwhile. The reload
// follows whatever was done in the leave view, since no result is read from it.
QCoro::Task<> ouvrirLesConges(QPointer<QWidget> contexte, OngletConges onglet, RechargerTableau recharger)
{
  if (!contexte)
    co_return;
  co_await ouvrirOngletConges(contexte, onglet);
  if (contexte && recharger)
    co_await recharger();
}
} // namespace

Bloc* blocAbsents(const QList<Conge>& absents, qint64 aApprouver, RechargerTableau recharger, QWidget* parent)
{
  Bloc* b = nouveauBloc(QStringLiteral("absents aujourd'hui"), 4, QStringLiteral("blocAbsents"), parent);
  remplirAbsents(b, absents, aApprouver, std::move(recharger));
  return b;
}

// Appends the absences, or a sentence when there are none, then a row of buttons in both cases.
// The button for requests exists only when at least one is waiting.
void remplirAbsents(Bloc* b, const QList<Conge>& absents, qint64 aApprouver, RechargerTableau recharger)
{
  if (absents.isEmpty())
    b->ajouter(label(QStringLiteral("Personne n'est en congé aujourd'hui."), b, {}, QStringLiteral("personneAbsent")));
  for (const Conge& c : absents)
    b->ajouter(ligneAbsence(c, b));
  auto* boutons = new QWidget(b);
  auto* r = new QHBoxLayout(boutons);
  r->setContentsMargins(0, 8, 0, 0);
  r->setSpacing(8);
  QPointer<QWidget> garde(b);
  if (aApprouver > 0) {
    auto* demandes = new QPushButton(blocs::demandesConges(aApprouver), boutons);
    demandes->setObjectName(QStringLiteral("demandesConges"));
    definirRole(demandes, Role::plein);
    QObject::connect(demandes, &QPushButton::clicked, demandes, [garde, recharger] {
      // The task is dropped on purpose: a QCoro coroutine runs on to its end without its task
      // object, and the click handler has nothing to wait for.
      static_cast<void>(ouvrirLesConges(garde, OngletConges::aApprouver, recharger));
    });
    r->addWidget(demandes);
  }
  auto* avenir = new QPushButton(QStringLiteral("Congés à venir"), boutons);
  avenir->setObjectName(QStringLiteral("congesAVenir"));
  QObject::connect(avenir, &QPushButton::clicked, avenir, [garde, recharger] {
    static_cast<void>(ouvrirLesConges(garde, OngletConges::absences, recharger));
  });
  r->addWidget(avenir);
  r->addStretch(1);
  b->ajouter(boutons);
}

namespace {
// Unlike the leave views, this reloads only when the state change reports that it was done, and
// only if the block still exists by then.
QCoro::Task<> changerDepuisLeTableau(QPointer<QWidget> contexte, Machine m, RechargerTableau recharger)
{
  if (!contexte)
    co_return;
  const bool fait = co_await changerEtatMachine(contexte, std::move(m));
  if (fait && contexte && recharger)
    co_await recharger();
}
} // namespace

Bloc* blocMachines(const QList<Machine>& liste, RechargerTableau recharger, QWidget* parent)
{
  Bloc* b = nouveauBloc(QStringLiteral("machines"), 12, QStringLiteral("blocMachines"), parent);
  remplirMachines(b, liste, std::move(recharger));
  return b;
}

void remplirMachines(Bloc* b, const QList<Machine>& liste, RechargerTableau recharger)
{
  if (liste.isEmpty()) {
    b->ajouter(label(QStringLiteral("Aucune machine active."), b));
    return;
  }
  // Without this right the rows are still listed, but they get neither chevron nor click handler.
  const bool tap = droit(QStringLiteral("etat_machines"));
  QPointer<QWidget> garde(b);
  for (int i = 0; i < liste.size(); ++i) {
    const Machine& m = liste[i];
    auto* ligne = new RangeeFiche(tap, b);
    ligne->setObjectName(QStringLiteral("ligneMachine"));
    ligne->textes()->addWidget(label(m.nom, ligne, QStringLiteral("font-weight: 500;"), QStringLiteral("nomMachine")));
    const QRgb c = machines::presentation(m.statut).couleur;
    ligne->textes()->addWidget(label(blocs::etatMachine(m), ligne, QStringLiteral("color: %1;").arg(nomCouleur(c)),
                                     QStringLiteral("etatMachine")));
    // The note accompanies a status that is known and other than "ok"; a note left on a machine
    // that is "ok" is not displayed.
    if (!m.note_statut.isEmpty() && m.statut != QLatin1String("ok") && !m.statut.isEmpty())
      ligne->textes()->addWidget(label(m.note_statut, ligne, styleSecondaire(12), QStringLiteral("noteMachine")));
    ligne->textes()->addSpacing(4);
    auto* file = label({}, ligne, {}, QStringLiteral("fileMachine"));
    // Rich text is needed for the bold part, so the inserted value is escaped and only the tags
    // written here act as markup.
    file->setTextFormat(Qt::RichText);
    file->setText(QStringLiteral("En file : <b>%1</b>").arg(blocs::enFile(m).toHtmlEscaped()));
    ligne->textes()->addWidget(file);
    auto* mois = label({}, ligne, {}, QStringLiteral("moisMachine"));
    mois->setTextFormat(Qt::RichText);
    mois->setText(QStringLiteral("Ce mois : <b>%1 m²</b>").arg(Format::nombre(m.m2_mois).toHtmlEscaped()));
    ligne->textes()->addWidget(mois);
    if (tap) {
      ligne->terminer(Icone::ChevronDroite);
      // The machine is captured by copy, as it was at filling time, since the list given to this
      // function need not live until the tap.
      QObject::connect(ligne, &QAbstractButton::clicked, ligne,
                       [garde, m, recharger] { static_cast<void>(changerDepuisLeTableau(garde, m, recharger)); });
    }
    if (i > 0)
      b->ajouter(separateur(b));
    b->ajouter(ligne);
  }
}

Bloc* blocAlertesStock(const QList<ArticleStock>& articles, QWidget* parent)
{
  Bloc* b = nouveauBloc(QStringLiteral("alertes stock"), 0, QStringLiteral("blocAlertesStock"), parent);
  remplirAlertesStock(b, articles);
  return b;
}

void remplirAlertesStock(Bloc* b, const QList<ArticleStock>& articles)
{
  // The block has a spacing of 0, so this spacer makes the gap under the title. It is added with
  // the rows because `vider` removes it with them.
  auto* espace = new QWidget(b);
  espace->setFixedHeight(4);
  b->ajouter(espace);
  if (articles.isEmpty())
    b->ajouter(label(QStringLiteral("Tout le stock est au-dessus des seuils."), b));
  for (const ArticleStock& a : articles) {
    auto* ligne = new RangeeFiche(true, b);
    ligne->setObjectName(QStringLiteral("ligneAlerte"));
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 6, 0, 6);
    r->setSpacing(12);
    r->addWidget(label(a.designation, ligne, {}, QStringLiteral("designation")), 1);
    // Only "a_commander" gets the dot; another state gets the triangle. The shape differs as well
    // as the colour, so the two can be told apart without seeing colours.
    const bool commander = a.etat == QLatin1String("a_commander");
    r->addWidget(label((commander ? QStringLiteral("●") : QStringLiteral("▲")) + QStringLiteral(" ") +
                           Format::nombre(a.stock) + QStringLiteral(" ") + Format::unitePour(a.unite, a.stock),
                       ligne,
                       QStringLiteral("color: %1; font-weight: 500;").arg(commander ? QStringLiteral("#B42318")
                                                                                    : QStringLiteral("#7A5200")),
                       QStringLiteral("quantite")));
    ligne->textes()->addLayout(r);
    // Placed inside the row, so each row has its line underneath, the last one included, ahead of
    // the button that follows.
    ligne->textes()->addWidget(separateur(ligne));
    const qint64 id = a.id;
    QObject::connect(ligne, &QAbstractButton::clicked, ligne, [ligne, id] { ouvrirStock(ligne, id); });
    b->ajouter(ligne);
  }
  auto* tout = new QPushButton(QStringLiteral("Voir tout le stock"), b);
  tout->setObjectName(QStringLiteral("voirToutLeStock"));
  definirRole(tout, Role::texte);
  tout->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed); // at the start of the line, not centred
  QObject::connect(tout, &QPushButton::clicked, tout, [tout] { ouvrirStock(tout); });
  b->ajouter(tout);
}
