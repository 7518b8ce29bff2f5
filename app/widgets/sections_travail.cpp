/*
 * Turns a job (Travail) into the blocks of its sheet: header, elements, material, brief,
 * installation, quote and history. The wording comes mostly from small functions that take the
 * data and return text, and the constructors put that text into named widgets. The header,
 * material, brief and quote blocks are filled once, by their constructor. The elements,
 * installation and history blocks also have a definir that brings existing widgets up to date; it
 * finds them by object name or through pointers kept at construction. SectionElements::definir can
 * refuse, answering false, when the new data needs other widgets than those built.
 */
#include "widgets/sections_travail.h"

#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/alerte_poseurs.h"
#include "widgets/bat.h"
#include "widgets/message_vocal.h"
#include "widgets/sous_traitance.h"
#include "outils/cartes.h"
#include "outils/format.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/texte.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString _style(int taille, QRgb couleur = couleurs::texte, int poids = 400)
{
  return QStringLiteral("color: %1; font-size: %2px; font-weight: %3;").arg(theme::hex(couleur)).arg(taille).arg(poids);
}

// A word-wrapped text for the long lists (elements, events): its font and role are set directly,
// without a style sheet of its own, which would be parsed again for every label.
QLabel* _libelle(const QString& texte, QWidget* parent, int taille, bool secondaire, int poids, const QString& nom)
{
  auto* l = new TexteMultiligne(texte, parent);
  // Designations, notes and history messages show as written: a "<b>" in them is not read as rich
  // text.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  // Starts from the label's own font, so the family is kept and just the size and weight change.
  QFont f = l->font();
  f.setPixelSize(taille);
  f.setWeight(static_cast<QFont::Weight>(poids));
  l->setFont(f);
  if (secondaire)
    definirRole(l, Role::secondaire);
  l->setObjectName(nom);
  return l;
}

// A step number, 13 (closed) when absent.
qint64 _etape(const Travail& t)
{
  // With 13 as the fallback, a job without a step number fails the "at most 9" and "at most 11"
  // tests below, and so shows neither the stock tag nor the delivery date.
  return t.numero_etape.value_or(13);
}

// Makes a row without margins and hands its layout back through `ligne`. The caller adds the
// children to that layout and gives them the returned widget as parent.
QWidget* _rangee(QWidget* parent, QHBoxLayout*& ligne)
{
  auto* w = new QWidget(parent);
  ligne = new QHBoxLayout(w);
  ligne->setContentsMargins(0, 0, 0, 0);
  ligne->setSpacing(8);
  return w;
}

// The two statuses in which a point of sale shows its brief decision. The constructor of
// SectionElements and _forme both ask this function, so that entering or leaving these statuses
// counts as a change of shape.
bool _enCoursDeDecision(const Travail& t)
{
  return t.statut == u"brief" || t.statut == u"brief_a_approuver";
}

} // namespace

QString nomEtape(qint64 etape)
{
  static const char16_t* const noms[] = {u"demande",          u"devis envoyé",      u"devis validé",
                                         u"approbation du lancement", u"préparation du BAT", u"BAT client",
                                         u"brief d'impression", u"approbation du brief", u"impression",
                                         u"finition",         u"livraison ou pose", u"facturation",
                                         u"clôturé"};
  // Steps count from 1 and the table from 0: step 9 reads noms[8], "impression". A number outside
  // 1 to 13 gives an empty name, which ligneEtape leaves out.
  if (etape < 1 || etape > 13)
    return {};
  return QString::fromUtf16(noms[etape - 1]);
}

// --- header ---

QStringList EnTeteTravail::etiquettes(const Travail& t)
{
  // The status comes first, whatever else follows: the header's constructor gives index 0 its own
  // tone.
  QStringList r{t.statut_libelle.toLower()};
  if (t.urgent())
    r << QStringLiteral("urgent");
  if (t.en_retard)
    r << QStringLiteral("en retard");
  if (t.pause)
    r << QStringLiteral("en pause");
  // One need that the stock does not cover is enough for the tag.
  const bool court = std::any_of(t.besoins_matiere.begin(), t.besoins_matiere.end(),
                                 [](const BesoinMatiere& b) { return !b.suffisant; });
  // The stock warning stops after step 9, the printing: at step 10 the same shortage gives no tag.
  if (court && _etape(t) <= 9)
    r << QStringLiteral("stock juste");
  return r;
}

QString EnTeteTravail::ligneClient(const Travail& t)
{
  QStringList parties{t.client.nom};
  // The delivery date is shown up to step 11, "livraison ou pose"; from invoicing on, the line
  // holds the client's name alone.
  if (t.date_livraison && _etape(t) <= 11)
    parties << QStringLiteral("livraison ") + Format::jour(*t.date_livraison);
  return parties.join(QStringLiteral(" · "));
}

QString EnTeteTravail::ligneEtape(const Travail& t)
{
  // Without a step number the status label stands in for the line. With step 5 the result is
  // "Étape 5 sur 13 · préparation du BAT".
  if (!t.numero_etape)
    return t.statut_libelle;
  const QString nom = nomEtape(*t.numero_etape);
  QString r = QStringLiteral("Étape %1 sur 13").arg(*t.numero_etape);
  if (!nom.isEmpty())
    r += QStringLiteral(" · ") + nom;
  return r;
}

EnTeteTravail::EnTeteTravail(const Travail& t, QWidget* parent) : QFrame(parent)
{
  setObjectName(QStringLiteral("enTeteTravail"));
  setStyleSheet(QStringLiteral("#enTeteTravail { background: white; border-bottom: 1px solid %1; }")
                    .arg(theme::hex(couleurs::bordure)));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(16, 16, 16, 14);
  c->setSpacing(0);
  c->addWidget(texteFiche(t.titre, this, _style(24), QStringLiteral("titreTravail")));
  c->addSpacing(6);
  c->addWidget(texteFiche(ligneClient(t), this, _style(15, couleurs::texteSecondaire), QStringLiteral("clientTravail")));
  c->addSpacing(10);
  auto* tags = new QWidget(this);
  tags->setObjectName(QStringLiteral("etiquettesTravail"));
  auto* flux = new DispositionFlux(tags, 6, 6);
  flux->setContentsMargins(0, 0, 0, 0);
  const QStringList textes = etiquettes(t);
  // The tone is chosen by position and then by the text itself: the status is plain, "en pause"
  // and "stock juste" are alerts, and the remaining tags ("urgent", "en retard") are dangers. A
  // label reworded in etiquettes must be reworded here too, or it falls back to danger.
  for (int i = 0; i < textes.size(); ++i) {
    TonEtiquette ton = TonEtiquette::danger;
    if (i == 0)
      ton = TonEtiquette::plein;
    else if (textes[i] == u"en pause" || textes[i] == u"stock juste")
      ton = TonEtiquette::alerte;
    flux->addWidget(new Etiquette(textes[i], ton, tags));
  }
  c->addWidget(tags);
  c->addSpacing(12);
  const bool actif = t.statut == u"impression" || t.statut == u"pose_en_cours";
  // The bar receives an empty step when the job has none, not the 13 that _etape would give, so it
  // can tell an absent step from a closed job.
  std::optional<int> etape;
  if (t.numero_etape)
    etape = static_cast<int>(*t.numero_etape);
  auto* barre = new BarreEtapes(etape, actif, 13, this);
  barre->setObjectName(QStringLiteral("barreEtapes"));
  c->addWidget(barre);
  c->addSpacing(6);
  c->addWidget(texteFiche(ligneEtape(t), this, _style(13, couleurs::texteSecondaire), QStringLiteral("ligneEtape")));
}

// --- print-time estimate ---

QString TempsImpressionEstime::valeur(const TempsImpression& temps, bool restant)
{
  // The total is read from the estimate and not summed from the machines, so elements counted in
  // one and not in the other do not disturb it. `restant` picks the remaining minutes in place of
  // the full ones, both here and for each machine.
  const qint64 total = restant ? temps.restant_minutes : temps.minutes;
  // Zero or negative minutes mean there is nothing to announce, and the dash is shown alone,
  // without machine details.
  if (total <= 0)
    return Format::tiret;
  QStringList machines;
  for (const TempsMachine& m : temps.par_machine) {
    const std::optional<qint64> v = restant ? m.restant_minutes : m.minutes;
    // A machine with no time, or with zero, is left out of the details and does not count towards
    // the two needed below.
    if (v && *v > 0)
      machines << m.machine + QLatin1Char(' ') + Format::minutes(*v);
  }
  QString r = Format::minutes(total);
  // The split is given from two machines on. With 90 and 30 minutes on two machines and a total of
  // 120, the text is the total followed by both times in brackets; with a single machine the
  // brackets would mostly repeat the total.
  if (machines.size() >= 2)
    r += QStringLiteral(" (") + machines.join(QStringLiteral(" · ")) + QLatin1Char(')');
  return r;
}

TempsImpressionEstime::TempsImpressionEstime(const TempsImpression& temps, bool restant, QWidget* parent)
    : QWidget(parent)
{
  setObjectName(QStringLiteral("tempsImpression"));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(4);
  // The same flag chooses the label and the minutes, so the two must be passed alike.
  auto* ligne = new LigneValeur(restant ? QStringLiteral("Reste à imprimer (estimé)") : QStringLiteral("Impression estimée"),
                                valeur(temps, restant), true, this);
  ligne->setObjectName(QStringLiteral("valeurTemps"));
  c->addWidget(ligne);
  if (!temps.sans_vitesse.isEmpty())
    c->addWidget(texteFiche(QStringLiteral("Vitesse d’impression à régler : ") + temps.sans_vitesse.join(QStringLiteral(", ")) +
                                QStringLiteral(" (état de la machine)."),
                            this, styleSecondaire(13), QStringLiteral("sansVitesse")));
  if (temps.elements_non_estimes > 0) {
    // The participle agrees with the count: 1 gives "compté", 2 gives "comptés". Zero never gets
    // here.
    const qint64 n = temps.elements_non_estimes;
    c->addWidget(texteFiche(Format::pluriel(n, QStringLiteral("élément")) +
                                QStringLiteral(" sans dimensions ou sans machine, non ") +
                                (n < 2 ? QStringLiteral("compté") : QStringLiteral("comptés")) + QLatin1Char('.'),
                            this, styleSecondaire(13), QStringLiteral("nonEstimes")));
  }
}

// --- elements ---

std::optional<QString> SectionElements::_detailsPoint(const PointDeVente& p)
{
  // Gathers the store's title and governorate, then the address and the contact. The title is
  // skipped when it equals the point's name, which is already shown just above. With nothing to
  // show the answer is empty, so the caller adds no label at all rather than a blank one.
  QStringList parties;
  if (p.magasin_detail) {
    if (p.magasin_detail->titre != p.nom)
      parties << p.magasin_detail->titre;
    parties << p.magasin_detail->gouvernorat;
  }
  parties << p.adresse << p.contact;
  // Qt compares a null string equal to an empty one, so this removes both kinds, and the join
  // leaves no lone separators.
  parties.removeAll(QString());
  if (parties.isEmpty())
    return std::nullopt;
  return parties.join(QStringLiteral(" · "));
}

QString SectionElements::_sousTraitance(const ElementTravail& e)
{
  // Two wordings: an element subcontracted whole reads "Sous-traitée", with its finishes after
  // "avec"; otherwise the finishes are the subject. For example, labels "découpe" and "vernis"
  // with no subcontractor named give "Découpe + vernis sous-traitées (sous-traitant à choisir)".
  QStringList libelles;
  for (const QString& code : e.finitions_sous_traitees)
    libelles << libelleFinition(code);
  const QString f = libelles.join(QStringLiteral(" + "));
  QString r;
  if (e.sous_traitee) {
    r = QStringLiteral("Sous-traitée");
    if (!f.isEmpty())
      r += QStringLiteral(", avec ") + f;
  } else {
    // Only the first letter of the joined text is raised, since it opens the sentence; the later
    // finishes keep their own case.
    r = f.isEmpty() ? f : f.left(1).toUpper() + f.mid(1);
    r += QStringLiteral(" sous-traitée");
    if (libelles.size() >= 2)
      r += QLatin1Char('s');
  }
  if (!e.sous_traitant_nom.isEmpty())
    r += QStringLiteral(" chez ") + e.sous_traitant_nom;
  else
    r += QStringLiteral(" (sous-traitant à choisir)");
  return r;
}

QString SectionElements::titre(const Travail& t)
{
  QString r = QStringLiteral("éléments · ") + Format::nombre(t.surface_totale) + QStringLiteral(" m²");
  // Both forms are passed because the plural mark of "point de vente" falls inside the phrase and
  // not at its end.
  if (t.par_point_de_vente)
    r += QStringLiteral(" · ") + Format::pluriel(t.points_de_vente.size(), QStringLiteral("point de vente"),
                                                 QStringLiteral("points de vente"));
  return r;
}

QStringList SectionElements::puces(const Travail& t)
{
  // Four passes over the elements fix the order of the chips: machines, materials, plates, then
  // finishes, each group in the order of the elements. A text already present is not added again,
  // even when it comes from another group, and an absent machine name is dropped as an empty
  // string.
  QStringList r;
  const auto ajouter = [&r](const QString& s) {
    if (!s.isEmpty() && !r.contains(s))
      r << s;
  };
  for (const ElementTravail& e : t.elements)
    ajouter(e.machine_nom_court.value_or(QString()));
  for (const ElementTravail& e : t.elements)
    if (e.matiere_detail)
      ajouter(e.matiere_detail->designation);
  for (const ElementTravail& e : t.elements)
    if (e.plaque_detail)
      ajouter(e.plaque_detail->designation);
  for (const ElementTravail& e : t.elements)
    for (const QString& f : e.finitions)
      ajouter(libelleFinition(f));
  return r;
}

namespace {

// Used both when a row is built and when definir refreshes it, so the two cannot word the size
// differently.
QString _taille(const ElementTravail& e)
{
  QString taille = Format::dimensions(e.largeur_cm, e.hauteur_cm);
  if (e.sans_impression)
    taille += QStringLiteral(" · non imprimée");
  if (e.ajoute_a_l_impression)
    taille += QStringLiteral(" · ajouté à l’impression");
  return taille;
}

// Sets a label's text only when it changed.
void _texte(QObject* dans, const QString& nom, const QString& texte)
{
  // Looks among direct children only, because the same names recur in each row and a deeper search
  // could reach another row's label. When no such label was built the call does nothing, which
  // definir counts on for the optional lines.
  if (auto* l = dans->findChild<QLabel*>(nom, Qt::FindDirectChildrenOnly); l && l->text() != texte)
    l->setText(texte);
}

// Builds one element's row. The names given to the labels are the keys by which
// SectionElements::definir finds them again, and the labels that depend on a condition (printed
// tag, subcontracting, notes) have that condition recorded in _forme. A change to what is built
// here has to be matched in both.
QWidget* _ligneElement(const ElementTravail& e, const SectionElements::SousTraiter& sousTraiter,
                       const std::shared_ptr<QHash<qint64, ElementTravail>>& elements, QWidget* parent)
{
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("element_%1").arg(e.id));
  auto* c = new QVBoxLayout(w);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(2);
  QHBoxLayout* ligne = nullptr;
  auto* haut = _rangee(w, ligne);
  ligne->addWidget(_libelle(e.designation, haut, 17, false, 500, QStringLiteral("designation")), 1);
  if (e.imprime_le) {
    auto* tag = new Etiquette(e.sous_traitee ? QStringLiteral("✓ reçue") : QStringLiteral("✓ imprimé"), TonEtiquette::succes, haut);
    tag->setObjectName(QStringLiteral("imprime"));
    ligne->addWidget(tag);
  }
  auto* qte = _libelle(QStringLiteral("× %1").arg(e.quantite), haut, 15, false, 400, QStringLiteral("quantite"));
  qte->setWordWrap(false);
  ligne->addWidget(qte);
  if (sousTraiter) {
    auto* b = new QToolButton(haut);
    b->setObjectName(QStringLiteral("sousTraiter"));
    b->setIcon(qicone(Icone::PoigneeDeMain, QColor::fromRgba(couleurs::primaire), 22));
    b->setToolTip(QStringLiteral("Sous-traitance"));
    b->setAccessibleName(QStringLiteral("Sous-traitance"));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // The id is copied because `e` refers to the caller's job, which need not outlive the button.
    const qint64 id = e.id;
    // The click looks the element up by id in the shared table instead of keeping a copy of it.
    // After definir has refilled the table, the callback therefore gets the new quantities and
    // notes. The captured shared pointer keeps the table alive as long as the button's connection,
    // and an id that has left the table makes the click do nothing.
    QObject::connect(b, &QToolButton::clicked, b, [sousTraiter, elements, id] {
      const auto trouve = elements->constFind(id);
      if (trouve != elements->constEnd())
        sousTraiter(*trouve); // the element as last shown
    });
    ligne->addWidget(b);
  }
  c->addWidget(haut);
  c->addWidget(_libelle(_taille(e), w, 15, true, 400, QStringLiteral("taille")));
  // The line exists only for a subcontracted element. definir rewrites its text but never adds or
  // removes it.
  if (e.estSousTraite())
    c->addWidget(_libelle(SectionElements::_sousTraitance(e), w, 13, true, 400, QStringLiteral("sousTraitance")));
  if (!e.notes.isEmpty())
    c->addWidget(_libelle(e.notes, w, 13, true, 400, QStringLiteral("notes")));
  return w;
}

} // namespace

SectionElements::SectionElements(const Travail& t, ParPoint parPoint, SousTraiter sousTraiter, QWidget* parent)
    : QWidget(parent)
{
  setObjectName(QStringLiteral("sectionElements"));
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  auto* s = new Section(titre(t), this);
  section_ = s;
  // Only whether the callbacks were given is kept: that is what decides which widgets exist, and
  // definir compares it with later data.
  parPoint_ = static_cast<bool>(parPoint);
  sousTraiter_ = static_cast<bool>(sousTraiter);
  // Taken from the same data as the widgets built below, so that definir can later tell whether
  // they still fit.
  forme_ = _forme(t, parPoint_, sousTraiter_);
  elements_ = std::make_shared<QHash<qint64, ElementTravail>>();
  for (const ElementTravail& e : t.elements)
    elements_->insert(e.id, e);
  racine->addWidget(s);
  // A job that is not organised by point of sale gets an empty list, even if it carries points;
  // its elements then go to the plain list at the end.
  const QList<PointDeVente> points = t.par_point_de_vente ? t.points_de_vente : QList<PointDeVente>{};
  const bool decision = _enCoursDeDecision(t);
  if (t.elements.isEmpty() && points.isEmpty())
    s->ajouter(texteFiche(QStringLiteral("Aucun élément pour le moment."), s, styleSecondaire(14), QStringLiteral("aucunElement")));
  // These ids serve below to recognise elements attached to a point that is not in the list.
  QList<qint64> idsPoints;
  for (const PointDeVente& p : points)
    idsPoints << p.id;
  for (const PointDeVente& p : points) {
    auto* bloc = new QFrame(s);
    points_.insert(p.id, bloc);
    bloc->setObjectName(QStringLiteral("point_%1").arg(p.id));
    definirRole(bloc, Role::blocPoint); // the accent rule of the application's sheet
    auto* c = new QVBoxLayout(bloc);
    c->setContentsMargins(10, 0, 0, 0);
    c->setSpacing(6);
    QHBoxLayout* ligne = nullptr;
    auto* haut = _rangee(bloc, ligne);
    ligne->addWidget(texteFiche(p.nom, haut, _style(16, couleurs::primaire, 600), QStringLiteral("nomPoint")), 1);
    // An approved or refused point carries its tag in both brief statuses. A point without a
    // decision is marked "à approuver" only once the brief awaits approval; while the status is
    // still "brief" it has no tag.
    if (decision) {
      Etiquette* tag = nullptr;
      if (p.brief_decision == u"approuve")
        tag = new Etiquette(QStringLiteral("✓ approuvé"), TonEtiquette::succes, haut);
      else if (p.brief_decision == u"a_corriger")
        tag = new Etiquette(QStringLiteral("à corriger"), TonEtiquette::alerte, haut);
      else if (t.statut == u"brief_a_approuver")
        tag = new Etiquette(QStringLiteral("à approuver"), TonEtiquette::plein, haut);
      if (tag) {
        tag->setObjectName(QStringLiteral("decisionPoint"));
        ligne->addWidget(tag);
      }
    }
    // The button appears only when a route can be made. Its link is copied into the click handler
    // at this moment, so a different link requires a new button: this is why _forme compares the
    // link itself.
    if (const std::optional<QString> route = itineraireDuPoint(p)) {
      auto* b = new QToolButton(haut);
      b->setObjectName(QStringLiteral("itineraire"));
      b->setIcon(qicone(Icone::Carte, QColor::fromRgba(couleurs::primaire), 20));
      b->setToolTip(QStringLiteral("Itinéraire vers ") + p.nom);
      b->setAccessibleName(b->toolTip());
      b->setAutoRaise(true);
      b->setCursor(Qt::PointingHandCursor);
      const QString lien = *route;
      QObject::connect(b, &QToolButton::clicked, b, [lien] { static_cast<void>(cartes::ouvrirMaps(lien)); });
      ligne->addWidget(b);
    }
    c->addWidget(haut);
    if (const std::optional<QString> details = _detailsPoint(p))
      c->addWidget(texteFiche(*details, bloc, styleSecondaire(13), QStringLiteral("detailsPoint")));
    // The requested corrections disappear once the point is approved, even if their text is still
    // in the data.
    if (decision && !p.brief_motif.isEmpty() && p.brief_decision != u"approuve")
      c->addWidget(texteFiche(QStringLiteral("Corrections demandées : « ") + p.brief_motif + QStringLiteral(" »"), bloc,
                              _style(14, couleurs::alerte), QStringLiteral("correctionsPoint")));
    bool aucun = true;
    // Goes through the whole list for each point, which keeps the elements of a point in the order
    // of the job. Each row is also recorded by element id, for definir to find it.
    for (const ElementTravail& e : t.elements)
      if (e.point_de_vente == p.id) {
        c->addWidget(lignes_[e.id] = _ligneElement(e, sousTraiter, elements_, bloc));
        aucun = false;
      }
    if (aucun)
      c->addWidget(texteFiche(QStringLiteral("Aucun élément."), bloc, styleSecondaire(14), QStringLiteral("aucunElementPoint")));
    // The caller may add one widget of its own under a point, or return null for none. Since this
    // class cannot refresh that widget, definir refuses whenever the callback was given.
    if (parPoint)
      if (QWidget* extra = parPoint(p, bloc))
        c->addWidget(extra);
    s->ajouter(bloc);
  }
  QList<const ElementTravail*> sans;
  // Keeps the elements with no point, and those whose point is not listed, so that none is lost
  // from view. With points 3 and 7, an element attached to 9 lands here. The pointers refer to the
  // job's own list and are used only within this constructor.
  for (const ElementTravail& e : t.elements)
    if (!e.point_de_vente || !idsPoints.contains(*e.point_de_vente))
      sans << &e;
  // The heading is needed only to separate these rows from the points above; without points the
  // rows stand directly under the title.
  if (!points.isEmpty() && !sans.isEmpty())
    s->ajouter(texteFiche(QStringLiteral("Sans point de vente"), s, _style(16, couleurs::texte, 600), QStringLiteral("sansPoint")));
  for (const ElementTravail* e : sans)
    s->ajouter(lignes_[e->id] = _ligneElement(*e, sousTraiter, elements_, s));
  // The estimate is shown only when at least one machine is known, and with the full minutes, not
  // the remaining ones.
  if (t.temps_impression && !t.temps_impression->par_machine.isEmpty())
    s->ajouter(new TempsImpressionEstime(*t.temps_impression, false, s));
  const QStringList textes = puces(t);
  if (!textes.isEmpty()) {
    auto* w = new QWidget(s);
    w->setObjectName(QStringLiteral("puces"));
    auto* flux = new DispositionFlux(w, 6, 6);
    flux->setContentsMargins(0, 0, 0, 0);
    for (const QString& p : textes)
      flux->addWidget(new Pastille(p, w));
    s->ajouter(w);
  }
  // The hint explains the button that _ligneElement adds, so it depends on the same callback and
  // needs at least one element.
  if (sousTraiter && !t.elements.isEmpty()) {
    QHBoxLayout* ligne = nullptr;
    auto* aide = _rangee(s, ligne);
    aide->setObjectName(QStringLiteral("aideSousTraitance"));
    ligne->setSpacing(4);
    // The sentence is cut in two labels so that the icon can stand in the middle of it, as on the
    // buttons.
    auto* avant = new QLabel(QStringLiteral("Une finition confiée à un sous-traitant se note avec"), aide);
    auto* main = new QLabel(aide);
    // Drawn for the screen's pixel ratio, so that the small icon stays sharp on dense displays.
    main->setPixmap(pixmapIcone(Icone::PoigneeDeMain, QColor::fromRgba(couleurs::primaire), 16, devicePixelRatioF()));
    auto* apres = new QLabel(QStringLiteral("sur l’élément."), aide);
    for (QLabel* l : {avant, apres})
      l->setStyleSheet(styleSecondaire(13));
    ligne->addWidget(avant);
    ligne->addWidget(main);
    ligne->addWidget(apres);
    ligne->addStretch(1);
    s->ajouter(aide);
  }
}

// Describes in one string which widgets the constructor would build. Texts that definir can
// rewrite in place (designation, quantity, size, notes) are left out or reduced to whether they
// are present; what it cannot rewrite is included in full. Two jobs with equal strings can share
// the same widgets. Any new condition in the constructor needs its counterpart here, or definir
// would accept data that the existing widgets cannot show.
QString SectionElements::_forme(const Travail& t, bool parPoint, bool sousTraiter)
{
  QStringList f;
  const QList<PointDeVente> points = t.par_point_de_vente ? t.points_de_vente : QList<PointDeVente>{};
  const bool decision = _enCoursDeDecision(t);
  f << QString::number(parPoint) + QString::number(sousTraiter) + QString::number(decision) +
           QString::number(t.elements.isEmpty()) + t.statut;
  const auto element = [&f](const ElementTravail& e) {
    // Four flags follow the id: printed, subcontracted whole, subcontracted in any way, notes
    // empty. Element 12, printed, with one subcontracted finish and no notes, gives "e12:1011".
    f << QStringLiteral("e%1:%2%3%4%5")
             .arg(e.id)
             .arg(e.imprime_le.has_value())
             .arg(e.sous_traitee)
             .arg(e.estSousTraite())
             .arg(e.notes.isEmpty());
  };
  QList<qint64> idsPoints;
  for (const PointDeVente& p : points)
    idsPoints << p.id;
  for (const PointDeVente& p : points) {
    // The decision and the link are compared by value, because the tag and the click handler are
    // fixed at construction. The details and the corrections count only by their presence, their
    // text being rewritten by definir.
    f << QStringLiteral("p%1:%2:%3:%4:%5")
             .arg(p.id)
             .arg(p.brief_decision)
             .arg(itineraireDuPoint(p).value_or(QString()))
             .arg(_detailsPoint(p).has_value())
             .arg(decision && !p.brief_motif.isEmpty() && p.brief_decision != u"approuve");
    for (const ElementTravail& e : t.elements)
      if (e.point_de_vente == p.id)
        element(e);
  }
  // Marks the end of the points, so that an element moved from the last point to no point changes
  // the string although the order of the elements is the same.
  f << QStringLiteral("sans");
  for (const ElementTravail& e : t.elements)
    if (!e.point_de_vente || !idsPoints.contains(*e.point_de_vente))
      element(e);
  // The estimate block has no update of its own: each figure and name it displays is part of the
  // shape, and a changed one leads to a rebuild.
  if (t.temps_impression && !t.temps_impression->par_machine.isEmpty())
    f << TempsImpressionEstime::valeur(*t.temps_impression, false) +
             t.temps_impression->sans_vitesse.join(u',') +
             QString::number(t.temps_impression->elements_non_estimes);
  // The chips are not updated in place either, so their texts and their order are included.
  f << puces(t);
  // The pieces are joined by a control character that ordinary text does not hold, so neighbouring
  // texts do not run into each other.
  return f.join(QChar(0x1f));
}

// Refreshes the existing widgets from a newer state of the same job. False means that the section
// does not fit the data and the caller has to build a new one; true means that the texts and the
// button data are current.
bool SectionElements::definir(const Travail& t, bool sousTraiter)
{
  if (parPoint_ || sousTraiter != sousTraiter_ || _forme(t, parPoint_, sousTraiter_) != forme_)
    return false;
  if (section_->titre() && section_->titre()->text() != titre(t))
    section_->titre()->setText(titre(t));
  // The table is emptied and refilled, never replaced, because the buttons hold this very table.
  elements_->clear();
  for (const ElementTravail& e : t.elements) {
    elements_->insert(e.id, e);
    QWidget* ligne = lignes_.value(e.id);
    if (!ligne)
      return false;
    // The designation and quantity labels sit in the inner row, not directly in the element's
    // widget. The search for one of them gives that inner row, where _texte can then find both as
    // direct children.
    if (QWidget* haut = ligne->findChild<QLabel*>(QStringLiteral("designation"))->parentWidget()) {
      _texte(haut, QStringLiteral("designation"), e.designation);
      _texte(haut, QStringLiteral("quantite"), QStringLiteral("× %1").arg(e.quantite));
    }
    _texte(ligne, QStringLiteral("taille"), _taille(e));
    if (e.estSousTraite())
      _texte(ligne, QStringLiteral("sousTraitance"), _sousTraitance(e));
    if (!e.notes.isEmpty())
      _texte(ligne, QStringLiteral("notes"), e.notes);
  }
  if (t.par_point_de_vente)
    for (const PointDeVente& p : t.points_de_vente) {
      QWidget* bloc = points_.value(p.id);
      if (!bloc)
        return false;
      if (auto* nom = bloc->findChild<QLabel*>(QStringLiteral("nomPoint")); nom && nom->text() != p.nom)
        nom->setText(p.nom);
      if (auto* b = bloc->findChild<QToolButton*>(QStringLiteral("itineraire"))) {
        b->setToolTip(QStringLiteral("Itinéraire vers ") + p.nom);
        b->setAccessibleName(b->toolTip());
      }
      // The label was built when there were details, and an equal shape guarantees that this is
      // still so or that there are still none.
      if (const std::optional<QString> details = _detailsPoint(p))
        _texte(bloc, QStringLiteral("detailsPoint"), *details);
      // Can be called without testing the decision: a point that shows no corrections has no such
      // label, and _texte then does nothing.
      _texte(bloc, QStringLiteral("correctionsPoint"),
             QStringLiteral("Corrections demandées : « ") + p.brief_motif + QStringLiteral(" »"));
    }
  return true;
}

// --- material ---

QString SectionMatiere::alerte(const BesoinMatiere& b)
{
  // The unit is worded for the amount it follows, so the missing and the remaining quantity each
  // get their own form.
  const auto quantite = [&b](double q) {
    return Format::nombre(q) + QLatin1Char(' ') + Format::unitePour(b.article.unite, q);
  };
  // Whether the stock is enough comes from the data and is not worked out again here. With a need
  // of 50 and a stock of 30, the text announces 20 missing.
  if (!b.suffisant)
    return QStringLiteral("● Stock insuffisant : il manque environ ") + quantite(b.quantite - b.article.stock) +
           QStringLiteral(" (hors gâche).");
  const double reste = b.article.stock - b.quantite;
  // Warns when less than a fifth of the need would be left. With a need of 50 the limit is 10: a
  // stock of 58 leaves 8 and gives the warning, a stock of 65 leaves 15 and gives an empty text,
  // which the caller does not show.
  if (reste < 0.2 * b.quantite)
    return QStringLiteral("▲ Il restera ") + quantite(reste) + QStringLiteral(" après ce travail.");
  return {};
}

SectionMatiere::SectionMatiere(const Travail& t, QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("sectionMatiere"));
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  auto* s = new Section(QStringLiteral("matière"), this);
  racine->addWidget(s);
  for (const BesoinMatiere& b : t.besoins_matiere) {
    const QString unite = b.article.unite;
    s->ajouter(texteFiche(b.article.designation, s, _style(15, couleurs::texte, 500), QStringLiteral("designationMatiere")));
    s->ajouter(new LigneValeur(QStringLiteral("Besoin estimé"),
                               Format::nombre(b.quantite) + QLatin1Char(' ') + Format::unitePour(unite, b.quantite), true, s));
    s->ajouter(new LigneValeur(QStringLiteral("En stock"),
                               Format::nombre(b.article.stock) + QLatin1Char(' ') + Format::unitePour(unite, b.article.stock),
                               true, s));
    // The share of the stock that this job takes: 20 needed out of 80 gives 0.25. It goes above 1
    // when the stock falls short, and an empty or negative stock counts as fully taken, which also
    // avoids a division by zero.
    const double fraction = b.article.stock > 0 ? b.quantite / b.article.stock : 1.0;
    s->ajouter(new Jauge(fraction, 8, QColor::fromRgba(b.suffisant ? 0xFF1C90BF : 0xFFB42318), s));
    const QString a = alerte(b);
    // The same line serves for both messages; the colour tells a shortage from a stock that is
    // merely low.
    if (!a.isEmpty())
      s->ajouter(texteFiche(a, s, _style(14, b.suffisant ? couleurs::alerte : couleurs::erreur), QStringLiteral("alerteMatiere")));
  }
}

// --- brief ---

QString SectionBrief::_etatBat(const Bat& b)
{
  // A proof that the client validated or sent back is described by that decision, with the reason
  // in brackets when there is one. Any other value of the decision counts as still waiting: the
  // text then says who deposited it and when, as far as each is known.
  const QString v = QStringLiteral("BAT v%1").arg(b.version);
  if (b.decision == u"valide")
    return v + QStringLiteral(" validé par le client");
  if (b.decision == u"corrections") {
    QString r = v + QStringLiteral(" : corrections demandées");
    if (!b.motif.isEmpty())
      r += QStringLiteral(" (« ") + b.motif + QStringLiteral(" »)");
    return r;
  }
  QString r = v + QStringLiteral(" déposé");
  if (b.cree_par)
    r += QStringLiteral(" par ") + b.cree_par->nom;
  if (b.cree_le)
    r += QStringLiteral(" le ") + Format::dateCourte(*b.cree_le);
  return r;
}

SectionBrief::SectionBrief(const Travail& t, QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("sectionBrief"));
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  auto* s = new Section(QStringLiteral("brief d'impression"), this);
  racine->addWidget(s);
  // Collected before anything is displayed, because the "Pas encore de brief." message depends on
  // whether there are any.
  QStringList etats;
  if (!t.emplacement_fichiers.isEmpty())
    etats << QStringLiteral("Fichiers : ") + t.emplacement_fichiers;
  const std::optional<Bat> bat = t.dernierBat();
  if (bat)
    etats << _etatBat(*bat);
  // Shown only when files, proof, instructions and description are all missing; the client's
  // request alone is enough to replace it.
  if (etats.isEmpty() && t.instructions_impression.isEmpty() && t.description.isEmpty())
    s->ajouter(texteFiche(QStringLiteral("Pas encore de brief."), s, styleSecondaire(14), QStringLiteral("pasDeBrief")));
  if (!t.description.isEmpty()) {
    s->ajouter(texteFiche(QStringLiteral("Demande du client"), s, _style(13, couleurs::texteSecondaire, 500)));
    s->ajouter(texteFiche(t.description, s, _style(15), QStringLiteral("description")));
  }
  for (const QString& e : etats)
    s->ajouter(texteFiche(e, s, _style(15), QStringLiteral("etatBrief")));
  if (!t.instructions_impression.isEmpty()) {
    s->ajouter(texteFiche(QStringLiteral("Instructions"), s, _style(13, couleurs::texteSecondaire, 500)));
    s->ajouter(texteFiche(t.instructions_impression, s, _style(15), QStringLiteral("instructionsImpression")));
  }
  if (bat)
    s->ajouter(new BoutonBat(*bat, s));
}

// --- installation ---

bool InstructionsPose::presentes(const Travail& t)
{
  // A voice message counts as instructions even without text. SectionPose hides the whole block
  // when there is neither.
  return !t.instructions_pose.isEmpty() || t.instructions_pose_vocal.has_value();
}

InstructionsPose::InstructionsPose(const Travail& t, QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("instructionsPose"));
  colonne_ = new QVBoxLayout(this);
  colonne_->setContentsMargins(0, 0, 0, 0);
  colonne_->setSpacing(0);
  colonne_->addWidget(texteFiche(QStringLiteral("Instructions de pose"), this, _style(13, couleurs::texteSecondaire, 500)));
  // Created empty: definir fills it at the end of the constructor, so the first display and the
  // later updates follow the same path.
  texte_ = texteFiche({}, this, _style(15), QStringLiteral("texteInstructions"));
  texte_->setContentsMargins(0, 2, 0, 0);
  colonne_->addWidget(texte_);
  definir(t);
}

void InstructionsPose::definir(const Travail& t)
{
  // The cast is not checked: texte_ has to remain the label that the constructor obtained from
  // texteFiche.
  static_cast<QLabel*>(texte_)->setText(t.instructions_pose);
  texte_->setVisible(!t.instructions_pose.isEmpty());
  // The player stays while the message is the same, so that a reload does not stop it.
  const QString url = t.instructions_pose_vocal ? t.instructions_pose_vocal->url : QString();
  // A message that has been removed has an empty address, which differs from the old one, so its
  // player is deleted too. Deleting the widget also takes it out of the column.
  if (lecteur_ && url != url_) {
    delete lecteur_;
    lecteur_ = nullptr;
  }
  url_ = url;
  // Reached without a player on the first fill, after a change of message, or when a message
  // arrives later. With the same address the player is still there and nothing is created.
  if (t.instructions_pose_vocal && !lecteur_) {
    lecteur_ = LecteurVocal::message(*t.instructions_pose_vocal, this);
    lecteur_->setObjectName(QStringLiteral("lecteurVocal"));
    lecteur_->setContentsMargins(0, 8, 0, 0);
    colonne_->addWidget(lecteur_);
  }
}

QString SectionPose::photos(const Travail& t)
{
  // A job that asks for installation photos only counts those filed under "apres"; any other
  // setting gives both counts, including zeros.
  const qsizetype apres = t.photosDe(u"apres").size();
  if (t.photos_rapport == u"pose")
    return Format::pluriel(apres, QStringLiteral("photo")) + QStringLiteral(" de pose");
  return QStringLiteral("%1 avant · %2 après").arg(t.photosDe(u"avant").size()).arg(apres);
}

SectionPose::SectionPose(const Travail& t, QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("sectionPose"));
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  section_ = new Section(QStringLiteral("pose"), this);
  racine->addWidget(section_);
  // The block has three parts so that definir can empty the top and the bottom while the
  // instructions between them stay in place. Rebuilding the middle as well would stop a voice
  // message being played.
  haut_ = new QWidget(section_);
  instructions_ = new InstructionsPose(t, section_);
  bas_ = new QWidget(section_);
  section_->ajouter(haut_);
  section_->ajouter(instructions_);
  section_->ajouter(bas_);
  // These layouts must exist before definir runs, since it fetches and casts them without a check.
  new QVBoxLayout(haut_);
  new QVBoxLayout(bas_);
  definir(t);
}

void SectionPose::definir(const Travail& t)
{
  // Empties a part and returns its layout, ready to be filled. takeAt hands over the layout item
  // but the item does not own its widget, so both are deleted. The margins and spacing are set
  // here because the first fill passes through here as well.
  const auto vider = [](QWidget* w) {
    auto* c = static_cast<QVBoxLayout*>(w->layout());
    while (QLayoutItem* it = c->takeAt(0)) {
      delete it->widget();
      delete it;
    }
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(10);
    return c;
  };
  QVBoxLayout* h = vider(haut_);
  const auto ligne = [](const QString& l, const QString& v, const QString& nom, QWidget* p) {
    auto* r = new LigneValeur(l, v, true, p);
    r->setObjectName(nom);
    return r;
  };
  // The date and the installers are shown even when missing, as "à planifier" and "à affecter",
  // since these are still to be decided; an empty place or vehicle simply has no line.
  h->addWidget(ligne(QStringLiteral("Date"), t.date_pose ? Format::rendezVous(*t.date_pose) : QStringLiteral("à planifier"),
                     QStringLiteral("datePose"), haut_));
  if (!t.lieu_pose.isEmpty())
    h->addWidget(ligne(QStringLiteral("Lieu"), t.lieu_pose, QStringLiteral("lieuPose"), haut_));
  if (!t.vehicule.isEmpty())
    h->addWidget(ligne(QStringLiteral("Véhicule"), t.vehicule, QStringLiteral("vehiculePose"), haut_));
  QStringList noms;
  for (const Personne& p : t.poseurs)
    noms << p.nom;
  h->addWidget(ligne(QStringLiteral("Poseurs"), noms.isEmpty() ? QStringLiteral("à affecter") : noms.join(QStringLiteral(", ")),
                     QStringLiteral("poseurs"), haut_));
  if (!t.poseurs_en_conge.isEmpty())
    h->addWidget(new AlertePoseursEnConge(t.poseurs_en_conge, haut_));
  // Set at each update, so the block appears or disappears as instructions are added or removed.
  instructions_->setVisible(InstructionsPose::presentes(t));
  instructions_->definir(t);
  QVBoxLayout* b = vider(bas_);
  // Tells which photos are expected, before the line below counts those already there.
  b->addWidget(ligne(QStringLiteral("Justificatif"),
                     t.photos_rapport == u"pose" ? QStringLiteral("photos de pose uniquement")
                                                 : QStringLiteral("photos avant et après"),
                     QStringLiteral("justificatifPose"), bas_));
  if (!t.photos.isEmpty())
    b->addWidget(ligne(QStringLiteral("Photos"), photos(t), QStringLiteral("photosPose"), bas_));
  if (!t.compte_rendu_pose.isEmpty())
    b->addWidget(texteFiche(QStringLiteral("« ") + t.compte_rendu_pose + QStringLiteral(" »"), bas_, _style(15),
                            QStringLiteral("compteRendu")));
}

// --- quote ---

SectionDevis::SectionDevis(const Travail& t, QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("sectionDevis"));
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  auto* s = new Section(QStringLiteral("devis et facture"), this);
  racine->addWidget(s);
  Session* session = services().session;
  // The amounts need a session, a known user and the right "voir_montants"; when one of them is
  // missing the answer is no.
  const bool montants = session && session->moi() && session->moi()->peut(QStringLiteral("voir_montants"));
  const auto ligne = [s](const QString& l, const QString& v, bool gras, const QString& nom) {
    auto* r = new LigneValeur(l, v, gras, s);
    r->setObjectName(nom);
    s->ajouter(r);
  };
  ligne(QStringLiteral("Devis"), t.devis_numero.isEmpty() ? QStringLiteral("pas encore envoyé") : QStringLiteral("n° ") + t.devis_numero,
        true, QStringLiteral("devis"));
  // Without the right the line is left out altogether, so nothing tells the user that an amount
  // exists.
  if (montants && t.devis_montant_ht)
    ligne(QStringLiteral("Montant HT"), Format::montant(t.devis_montant_ht), true, QStringLiteral("montantDevis"));
  ligne(QStringLiteral("Facture"), t.facture_numero.isEmpty() ? Format::tiret : QStringLiteral("n° ") + t.facture_numero, true,
        QStringLiteral("facture"));
  if (t.commercial)
    ligne(QStringLiteral("Commercial"), t.commercial->nom, false, QStringLiteral("commercial"));
}

// --- history ---

QList<Evenement> SectionHistorique::ordonnes(const QList<Evenement>& evenements)
{
  QList<Evenement> r = evenements;
  // Newest first, events without a date last. The sort is stable: events with the same date, or
  // both without one, keep the order they were given in. Two undated events must compare as equal,
  // hence the test on both sides, which the sort needs for a consistent order.
  std::stable_sort(r.begin(), r.end(), [](const Evenement& a, const Evenement& b) {
    if (a.date && b.date)
      return *a.date > *b.date;
    return a.date.has_value() && !b.date.has_value();
  });
  return r;
}

QString SectionHistorique::_texte(const Evenement& e)
{
  // A change of status reads "→ " and the new status, then the message if there is one; a comment
  // is put in quotation marks; other types show their message as it is.
  if (e.type == u"transition") {
    QString r = QStringLiteral("→ ") + e.statut_apres_libelle;
    if (!e.message.isEmpty())
      r += QStringLiteral(" · ") + e.message;
    return r;
  }
  if (e.type == u"commentaire")
    return QStringLiteral("« ") + e.message + QStringLiteral(" »");
  return e.message;
}

SectionHistorique::SectionHistorique(const Travail& t, std::function<void()> commenter, QWidget* parent)
    : QWidget(parent)
{
  setObjectName(QStringLiteral("sectionHistorique"));
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  auto* bouton = boutonTexte(QStringLiteral("commenter"), Icone::Modifier, QStringLiteral("commenter"), nullptr);
  QObject::connect(bouton, &QPushButton::clicked, this, [commenter] {
    // The callback may be empty, in which case the button does nothing.
    if (commenter)
      commenter();
  });
  section_ = new Section(QStringLiteral("historique"), this, 12, bouton);
  racine->addWidget(section_);
  definir(t);
}

// The rows belong to positions, not to events: row i shows the i-th event of the sorted list. With
// three rows and a new, more recent event, the first three rows are rewritten and a fourth is
// added at the end. This works because a row keeps nothing but its two texts.
void SectionHistorique::definir(const Travail& t)
{
  const QList<Evenement> evenements = ordonnes(t.historique);
  std::size_t i = 0;
  for (const Evenement& e : evenements) {
    QStringList haut;
    if (e.date)
      haut << Format::horodatage(*e.date);
    if (e.auteur)
      haut << e.auteur->nom;
    const QString quand = haut.join(QStringLiteral(" · "));
    const QString texte = SectionHistorique::_texte(e);
    if (i < lignes_.size()) {
      Ligne& l = lignes_[i];
      if (l.quand->text() != quand)
        l.quand->setText(quand);
      if (l.texte->text() != texte)
        l.texte->setText(texte);
    } else {
      auto* w = new QWidget(section_);
      // The number in the name is the row's position, so the same name can show another event
      // after an update.
      w->setObjectName(QStringLiteral("evenement_%1").arg(i));
      auto* c = new QVBoxLayout(w);
      c->setContentsMargins(0, 0, 0, 0);
      c->setSpacing(2);
      Ligne l{w, _libelle(quand, w, 13, true, 400, QStringLiteral("quand")),
              _libelle(texte, w, 15, false, 400, QStringLiteral("texte"))};
      c->addWidget(l.quand);
      c->addWidget(l.texte);
      section_->ajouter(w);
      lignes_.push_back(l);
    }
    ++i;
  }
  // Reached with rows left over when the history has become shorter. Deleting the row's widget
  // deletes its two labels with it, so the entry holding their pointers is removed straight after.
  while (lignes_.size() > i) {
    delete lignes_.back().ligne;
    lignes_.pop_back();
  }
}

LecteurVocal* InstructionsPose::lecteur() const
{
  // Null as long as the instructions have no voice message, and a different object once the
  // message has changed, so it should be asked for again rather than kept.
  return lecteur_;
}

std::optional<QString> itineraireDuPoint(const PointDeVente& p)
{
  // Gathers what is known of the place and leaves the choice of the route to
  // cartes::itinerairePoint. A point without a store offers just its address. An empty answer
  // means no route button in SectionElements.
  cartes::ElementsItineraire r;
  r.adresse = p.adresse;
  if (p.magasin_detail) {
    r.aMagasin = true;
    if (p.magasin_detail->position)
      r.position = std::make_pair(p.magasin_detail->position->latitude, p.magasin_detail->position->longitude);
    r.lienMaps = p.magasin_detail->lien_maps;
    // The store's own map link is preferred; without one, a map search on its title and
    // governorate takes its place, so a store has a link even when its position is unknown.
    r.lienMagasin = !p.magasin_detail->lien_maps.isEmpty()
                        ? p.magasin_detail->lien_maps
                        : cartes::rechercheMaps(p.magasin_detail->titre + QLatin1Char(' ') + p.magasin_detail->gouvernorat);
  }
  return cartes::itinerairePoint(r);
}
