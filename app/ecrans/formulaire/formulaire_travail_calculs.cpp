/*
 * Turns the form's drafts into figures and request bodies. Typed text is read as numbers, compared
 * with the stored element or point of sale so that only changes are sent, and handed to
 * Repartition, which chooses articles and machines. calculer writes those choices and the
 * resulting needs back into the shared drafts; estimer and resumer read them there, so they must
 * run after it. References supplies the stock and machines, and the pointers it returns last only
 * while its lists stay unchanged. The user's rights and the job's status decide which drafts may
 * be edited or redistributed.
 */
#include "ecrans/formulaire/formulaire_travail_calculs.h"

#include "widgets/sous_traitance.h"

#include "api/tenzal.h"
#include "outils/format.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace formulaire {

namespace {

// Statuses in which all the elements may still be edited. The two print statuses are left out, as
// ajoutsALImpression handles them.
const QStringList _statutsModifiables = {
    QStringLiteral("demande"),        QStringLiteral("devis_envoye"),
    QStringLiteral("devis_valide"),   QStringLiteral("lancement_a_approuver"),
    QStringLiteral("bat_a_preparer"), QStringLiteral("bat_production"),
    QStringLiteral("bat_client"),     QStringLiteral("brief")};

// A missing value becomes a default Ecrit instead of being skipped, so the key stays in the
// object.
json::Ecrit _ou(std::optional<qint64> v)
{
  return v ? json::Ecrit(static_cast<long long>(*v)) : json::Ecrit();
}

json::Ecrit _decimales(std::optional<double> v, int chiffres)
{
  return v ? json::Ecrit(envoi::decimales(*v, chiffres)) : json::Ecrit();
}

json::Ecrit _codes(const QStringList& codes)
{
  json::Ecrit l = json::Ecrit::liste();
  for (const QString& c : codes)
    l.ajouter(c);
  return l;
}

// Two missing values are equal, but a missing value and 0 are not. The comparison is exact, with
// no tolerance.
bool _memeNombre(std::optional<double> a, std::optional<double> b)
{
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

template <class T> bool _meme(const std::optional<T>& a, const std::optional<T>& b)
{
  return a == b;
}

} // namespace

const std::vector<Finition>& finitions()
{
  // The one finishing table, shared with subcontracting.
  static const std::vector<Finition> liste = [] {
    // Built on the first call and then kept, so the reference returned stays valid and the order
    // is that of choixFinitions.
    std::vector<Finition> r;
    for (const auto& [code, libelle] : choixFinitions())
      r.push_back({code, libelle});
    return r;
  }();
  return liste;
}

// --- Reference data ---

void References::trierClients()
{
  // Stable, so names that differ only by case keep the order in which they arrived. The comparison
  // is by character code, not by language: "école" comes after "zinc".
  std::stable_sort(clients.begin(), clients.end(),
                   [](const Client& a, const Client& b) { return a.nom.toLower() < b.nom.toLower(); });
}

// Goods sold by the metre count as rolls here, so they also appear among the material types.
QList<ArticleStock> References::rouleaux() const
{
  QList<ArticleStock> r;
  for (const ArticleStock& a : articles)
    if (a.forme == u"rouleau" || a.forme == u"metre")
      r.append(a);
  return r;
}

QList<ArticleStock> References::plaques() const
{
  QList<ArticleStock> r;
  for (const ArticleStock& a : articles)
    if (a.forme == u"plaque")
      r.append(a);
  return r;
}

// The pointer aims into machines and is null for a missing or unknown id. resumer relies on one id
// giving the same pointer each time.
const Machine* References::machine(std::optional<qint64> id) const
{
  if (!id)
    return nullptr;
  for (const Machine& m : machines)
    if (m.id == *id)
      return &m;
  return nullptr;
}

const ArticleStock* References::article(std::optional<qint64> id) const
{
  if (!id)
    return nullptr;
  for (const ArticleStock& a : articles)
    if (a.id == *id)
      return &a;
  return nullptr;
}

// Converts the whole article list at each call; estimer and resumer convert it once before their
// loops and ask Repartition directly.
bool References::sansImpression(std::optional<qint64> typeMatiere) const
{
  return Repartition::sansImpression(articlesRepartition(), typeMatiere);
}

namespace {

// The label of an article's material type, with how it is sold and whether it is printed.
QString _nomType(const ArticleStock& a)
{
  // An article "Vinyle" sold by the metre and not printable gives "Vinyle (au mètre, non
  // imprimée)".
  QStringList precisions;
  if (a.forme == u"metre")
    precisions << QStringLiteral("au mètre");
  if (!a.imprimable)
    precisions << QStringLiteral("non imprimée");
  if (precisions.isEmpty())
    return a.type_nom;
  return a.type_nom + QStringLiteral(" (") + precisions.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// A real number as text, always with a decimal part: 3 → "3.0", 2.5 → "2.5".
QString _reel(double v)
{
  if (!std::isfinite(v))
    return QString::number(v);
  // Whole numbers below 1e21 are written in full; the others take the shortest text that reads
  // back as the same double.
  if (v == std::floor(v) && std::fabs(v) < 1e21)
    return QString::number(v, 'f', 0) + QStringLiteral(".0");
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// Gives one entry per type, at the place of its first article. A later article of that type
// replaces the label but not the position. Articles without a type are skipped.
std::vector<std::pair<qint64, QString>> References::typesMatiere() const
{
  std::vector<std::pair<qint64, QString>> types;
  for (const ArticleStock& a : rouleaux()) {
    if (!a.type)
      continue;
    const auto p =
        std::find_if(types.begin(), types.end(), [&a](const auto& t) { return t.first == *a.type; });
    if (p == types.end())
      types.emplace_back(*a.type, _nomType(a));
    else
      p->second = _nomType(a);
  }
  return types;
}

// Works like typesMatiere but keyed by type and thickness, so 3 mm and 5 mm plates of one material
// are separate choices.
std::vector<std::pair<QString, QString>> References::variantesPlaque() const
{
  std::vector<std::pair<QString, QString>> variantes;
  for (const ArticleStock& a : plaques()) {
    const std::optional<QString> cle = cleVariante(a.type, a.epaisseur_mm);
    if (!cle)
      continue;
    QString libelle = a.type_nom;
    if (a.epaisseur_mm)
      libelle += QLatin1Char(' ') + Format::nombre(a.epaisseur_mm) + QStringLiteral(" mm");
    const auto p =
        std::find_if(variantes.begin(), variantes.end(), [&cle](const auto& v) { return v.first == *cle; });
    if (p == variantes.end())
      variantes.emplace_back(*cle, libelle);
    else
      p->second = libelle;
  }
  return variantes;
}

std::optional<QString> References::cleVariante(std::optional<qint64> type, std::optional<double> epaisseur)
{
  if (!type)
    return std::nullopt;
  // Type 7 at 3 mm gives "7|3.0" and type 7 without a thickness gives "7|", so no thickness stays
  // distinct from a thickness of 0, "7|0.0".
  return QString::number(*type) + QLatin1Char('|') + (epaisseur ? _reel(*epaisseur) : QString());
}

// The id is carried along because _article uses it to find the full article again once Repartition
// has chosen.
Repartition::Article versRepartition(const ArticleStock& a)
{
  Repartition::Article r;
  r.id = a.id;
  r.type = a.type;
  r.forme = a.forme.toStdString();
  r.imprimable = a.imprimable;
  r.laize_cm = a.laize_cm;
  r.largeur_cm = a.largeur_cm;
  r.hauteur_cm = a.hauteur_cm;
  r.epaisseur_mm = a.epaisseur_mm;
  r.stock = a.stock;
  r.actif = a.actif;
  return r;
}

Repartition::Machine versRepartition(const Machine& m)
{
  return Repartition::Machine{m.id, m.laize_max_cm};
}

std::vector<Repartition::Article> References::articlesRepartition() const
{
  std::vector<Repartition::Article> r;
  r.reserve(articles.size());
  for (const ArticleStock& a : articles)
    r.push_back(versRepartition(a));
  return r;
}

std::vector<Repartition::Machine> References::machinesRepartition() const
{
  std::vector<Repartition::Machine> r;
  r.reserve(machines.size());
  for (const Machine& m : machines)
    r.push_back(versRepartition(m));
  return r;
}

// --- Element draft ---

Brouillon::Brouillon(const ElementTravail& e)
    : element(e), designation(e.designation), largeur(nombre(e.largeur_cm)), hauteur(nombre(e.hauteur_cm)),
      quantite(QString::number(e.quantite)), notes(e.notes),
      coutSousTraitance(Format::saisie(e.cout_sous_traitance_ht)), typeMatiere(e.type_matiere),
      typePlaque(e.type_plaque), machine(e.machine), epaisseurPlaque(e.epaisseur_plaque_mm),
      machineImposee(e.machine_imposee), sousTraitee(e.sous_traitee), sousTraitant(e.sous_traitant)
{
  // Copied one by one so that a code repeated in the stored list appears once, at its first place.
  for (const QString& c : e.finitions)
    if (!finitions.contains(c))
      finitions.append(c);
  for (const QString& c : e.finitions_sous_traitees)
    if (!finitionsSousTraitees.contains(c))
      finitionsSousTraitees.append(c);
}

// Leaves element empty, so the draft counts as new: differences returns an empty object for it,
// and ajoutCorrigeable treats it as an addition.
Brouillon Brouillon::repris(const QString& designation, std::optional<double> largeur,
                            std::optional<double> hauteur, qint64 quantite, const QString& notes)
{
  Brouillon b;
  b.designation = designation;
  b.largeur = nombre(largeur);
  b.hauteur = nombre(hauteur);
  b.quantite = QString::number(quantite);
  b.notes = notes;
  return b;
}

// Field text for a number, with the blanks of the formatted form removed; empty when there is no
// value.
QString Brouillon::nombre(std::optional<double> valeur)
{
  if (!valeur)
    return {};
  return Format::sansBlancs(Format::nombre(valeur));
}

// Compared as sets, so order and repeats do not matter: [a, b] equals [b, a, a].
bool Brouillon::memes(const QStringList& a, const QStringList& b)
{
  const std::set<QString> sa(a.begin(), a.end());
  const std::set<QString> sb(b.begin(), b.end());
  return sa == sb;
}

// Both sizes must be blank. A single size, or text that cannot be read as a number, is enough to
// make this false.
bool Brouillon::aDetailler() const
{
  return largeur.trimmed().isEmpty() && hauteur.trimmed().isEmpty();
}

// True when the whole element is subcontracted or just some of its finishings; the supplier and
// the cost are sent only in these cases.
bool Brouillon::sousTraitance() const
{
  return sousTraitee || !finitionsSousTraitees.isEmpty();
}

std::optional<double> Brouillon::largeurLue() const
{
  return largeurLue_(largeur);
}

std::optional<double> Brouillon::hauteurLue() const
{
  return hauteurLue_(hauteur);
}

std::optional<qint64> Brouillon::quantiteLue() const
{
  return quantiteLue_(quantite);
}

// The complete body of an element, from which differences also takes its values. Fields that do
// not apply are present with an empty value. The cost key alone is left out, when couts is false,
// so that nothing is sent about a cost the user may not see.
json::Ecrit Brouillon::json(bool couts) const
{
  json::Ecrit o = json::Ecrit::objet();
  o.inserer(QStringLiteral("designation"), designation.trimmed());
  o.inserer(QStringLiteral("largeur_cm"), _decimales(largeurLue(), 1));
  o.inserer(QStringLiteral("hauteur_cm"), _decimales(hauteurLue(), 1));
  o.inserer(QStringLiteral("quantite"), _ou(quantiteLue()));
  o.inserer(QStringLiteral("type_matiere"), _ou(typeMatiere));
  o.inserer(QStringLiteral("type_plaque"), _ou(typePlaque));
  // A thickness left over after the plate type was cleared is not sent.
  o.inserer(QStringLiteral("epaisseur_plaque_mm"),
            typePlaque ? _decimales(epaisseurPlaque, 1) : json::Ecrit());
  // Only an imposed machine is sent, since any other is a choice that calculer makes again. An
  // element subcontracted as a whole has no machine.
  o.inserer(QStringLiteral("machine"), machineImposee && !sousTraitee ? _ou(machine) : json::Ecrit());
  o.inserer(QStringLiteral("finitions"), _codes(finitions));
  o.inserer(QStringLiteral("sous_traitee"), sousTraitee);
  // Keeps the subcontracted codes that are still among the finishings, in the order of the latter:
  // finishings [a, b] with [b, c] subcontracted send [b].
  QStringList st;
  for (const QString& c : finitions)
    if (finitionsSousTraitees.contains(c))
      st.append(c);
  o.inserer(QStringLiteral("finitions_sous_traitees"), _codes(st));
  o.inserer(QStringLiteral("sous_traitant"), sousTraitance() ? _ou(sousTraitant) : json::Ecrit());
  if (couts)
    o.inserer(QStringLiteral("cout_sous_traitance_ht"),
              sousTraitance() ? _decimales(Format::lire(coutSousTraitance), 3) : json::Ecrit());
  o.inserer(QStringLiteral("notes"), notes.trimmed());
  return o;
}

// Builds a body holding just the changed keys; it is empty for a new draft or when nothing
// changed. Each comparison must apply the same conditions as json, or a value that json drops
// would be reported as a change.
json::Ecrit Brouillon::differences(bool couts, std::optional<qint64> pointDeVente) const
{
  json::Ecrit d = json::Ecrit::objet();
  if (!element)
    return d;
  const ElementTravail& e = *element;
  const json::Ecrit j = json(couts);
  // The key must be one that json wrote, since the lookup is dereferenced unchecked. That is why
  // the cost is compared only when couts is true.
  const auto garder = [&](const char* cle) {
    d.inserer(QString::fromUtf8(cle), *j.valeur(QString::fromUtf8(cle)));
  };

  if (designation.trimmed() != e.designation)
    garder("designation");
  if (!_memeNombre(largeurLue(), e.largeur_cm))
    garder("largeur_cm");
  if (!_memeNombre(hauteurLue(), e.hauteur_cm))
    garder("hauteur_cm");
  if (quantiteLue() != std::optional<qint64>(e.quantite))
    garder("quantite");
  if (!_meme(typeMatiere, e.type_matiere))
    garder("type_matiere");
  if (!_meme(typePlaque, e.type_plaque))
    garder("type_plaque");
  if (!_memeNombre(typePlaque ? epaisseurPlaque : std::nullopt, e.epaisseur_plaque_mm))
    garder("epaisseur_plaque_mm");
  // A machine counts only when it is imposed and known, on both sides. An automatic choice moving
  // from machine 5 to 6 is no change; an imposed one is.
  const bool machineEnvoyee = machineImposee && !sousTraitee && machine.has_value();
  const bool machineEnregistree = e.machine_imposee && e.machine.has_value();
  if (machineEnvoyee != machineEnregistree ||
      (machineEnvoyee && machine.value_or(0) != e.machine.value_or(0)))
    garder("machine");
  // The count shows additions and removals; the loop below shows replacements, such as [a, b]
  // becoming [a, c], where the count stays at 2.
  bool finitionsChangees =
      static_cast<qsizetype>(std::set<QString>(finitions.begin(), finitions.end()).size()) !=
      e.finitions.size();
  for (const QString& c : e.finitions)
    if (!finitions.contains(c))
      finitionsChangees = true;
  if (finitionsChangees)
    garder("finitions");
  if (sousTraitee != e.sous_traitee)
    garder("sous_traitee");
  QStringList st;
  for (const QString& c : finitions)
    if (finitionsSousTraitees.contains(c))
      st.append(c);
  if (!memes(st, e.finitions_sous_traitees))
    garder("finitions_sous_traitees");
  // A supplier still selected after subcontracting was switched off counts as none, as in json.
  const bool sousTraitantEnvoye = sousTraitance() && sousTraitant.has_value();
  if (sousTraitantEnvoye != e.sous_traitant.has_value() ||
      (sousTraitantEnvoye && sousTraitant.value_or(0) != e.sous_traitant.value_or(0)))
    garder("sous_traitant");
  if (couts) {
    const std::optional<double> cout = sousTraitance() ? Format::lire(coutSousTraitance) : std::nullopt;
    if (!_memeNombre(cout, e.cout_sous_traitance_ht))
      garder("cout_sous_traitance_ht");
  }
  if (notes.trimmed() != e.notes)
    garder("notes");
  // Inserted directly because json does not write this key: the draft does not know its point of
  // sale, the caller does.
  if (pointDeVente != e.point_de_vente)
    d.inserer(QStringLiteral("point_de_vente"), _ou(pointDeVente));
  return d;
}

Repartition::Element Brouillon::aRepartir(const References& r) const
{
  Repartition::Element e;
  e.largeur = largeurLue();
  e.hauteur = hauteurLue();
  e.quantite = quantiteLue();
  // An element subcontracted as a whole takes no stock, so it goes out with its sizes and quantity
  // but no material, plate or machine.
  if (sousTraitee)
    return e;
  e.typeMatiere = typeMatiere;
  e.typePlaque = typePlaque;
  if (typePlaque)
    e.epaisseurPlaque = epaisseurPlaque;
  // An imposed id that is not in the list is passed on as if no machine were imposed.
  if (machineImposee)
    if (const Machine* m = r.machine(machine))
      e.machineImposee = versRepartition(*m);
  return e;
}

// Describes a draft that calculer has already served, so matiere and plaque must be set by then.
// It is marked unprinted because only additions that can still be corrected come this way.
Repartition::ElementEnPlace Brouillon::enPlace() const
{
  Repartition::ElementEnPlace e;
  if (typePlaque)
    e.epaisseurPlaque = epaisseurPlaque;
  e.hauteur = hauteurLue();
  e.largeur = largeurLue();
  e.quantite = quantiteLue();
  e.imprime = false;
  if (matiere)
    e.matiere = matiere->id;
  if (plaque)
    e.plaque = plaque->id;
  e.typeMatiere = typeMatiere;
  e.typePlaque = typePlaque;
  return e;
}

// --- Point-of-sale draft ---

BrouillonPdv::BrouillonPdv(const PointDeVente& p, std::vector<std::shared_ptr<Brouillon>> elements_)
    : point(p), nom(p.nom), adresse(p.adresse), contact(p.contact), magasin(p.magasin_detail),
      elements(std::move(elements_))
{
}

json::Ecrit BrouillonPdv::json() const
{
  json::Ecrit o = json::Ecrit::objet();
  o.inserer(QStringLiteral("nom"), nom.trimmed());
  o.inserer(QStringLiteral("adresse"), adresse.trimmed());
  o.inserer(QStringLiteral("contact"), contact.trimmed());
  o.inserer(QStringLiteral("magasin"),
            magasin ? json::Ecrit(static_cast<long long>(magasin->id)) : json::Ecrit());
  return o;
}

// Follows the same scheme as the element: an empty object for a new point, otherwise the changed
// keys with the values json gives them.
json::Ecrit BrouillonPdv::differences() const
{
  json::Ecrit d = json::Ecrit::objet();
  if (!point)
    return d;
  const json::Ecrit j = json();
  if (nom.trimmed() != point->nom)
    d.inserer(QStringLiteral("nom"), *j.valeur(QStringLiteral("nom")));
  if (adresse.trimmed() != point->adresse)
    d.inserer(QStringLiteral("adresse"), *j.valeur(QStringLiteral("adresse")));
  if (contact.trimmed() != point->contact)
    d.inserer(QStringLiteral("contact"), *j.valeur(QStringLiteral("contact")));
  // Shops are compared by id alone, so other differences in their details are not sent as a
  // change.
  const std::optional<qint64> a = magasin ? std::optional<qint64>(magasin->id) : std::nullopt;
  const std::optional<qint64> b =
      point->magasin_detail ? std::optional<qint64>(point->magasin_detail->id) : std::nullopt;
  if (a != b)
    d.inserer(QStringLiteral("magasin"), *j.valeur(QStringLiteral("magasin")));
  return d;
}

// --- Rights over the drafts ---

bool elementsModifiables(const Droits& d, const Travail* travail)
{
  // A null job is one being created, which either right is enough to edit.
  return (d.demande || d.brief) && (!travail || _statutsModifiables.contains(travail->statut));
}

// Needs an existing job in one of the two print statuses. Neither is in _statutsModifiables, so
// this and elementsModifiables are never true together.
bool ajoutsALImpression(const Droits& d, const Travail* travail)
{
  return (d.demande || d.brief) && travail &&
         (travail->statut == u"pret_impression" || travail->statut == u"impression");
}

bool ajoutCorrigeable(const Droits& d, const Travail* travail, const Brouillon& b)
{
  if (!ajoutsALImpression(d, travail))
    return false;
  // A draft without a stored element is an addition still being typed.
  if (!b.element)
    return true;
  // A stored addition can be corrected until printing touches it: one printed copy or a print date
  // is enough to lock it.
  return b.element->ajoute_a_l_impression && !b.element->imprime_le && b.element->exemplaires_imprimes < 1;
}

bool modifiable(const Droits& d, const Travail* travail, const Brouillon& b)
{
  return elementsModifiables(d, travail) || ajoutCorrigeable(d, travail, b);
}

// --- Distribution and needs ---

namespace {

// Finds the full article by its id; an article that is not in the reference list gives nothing.
std::optional<ArticleStock> _article(const References& r, const std::optional<Repartition::Article>& a)
{
  if (!a)
    return std::nullopt;
  if (const ArticleStock* s = r.article(a->id))
    return *s;
  return std::nullopt;
}

std::optional<ArticleStock> _article(const References& r, const std::optional<ArticleCourt>& a)
{
  if (!a)
    return std::nullopt;
  if (const ArticleStock* s = r.article(a->id))
    return *s;
  return std::nullopt;
}

void _prendre(const References& r, Brouillon& b, const Repartition::Affectation& a)
{
  b.matiere = _article(r, a.matiere);
  b.plaque = _article(r, a.plaque);
  // An imposed machine is left as it is. Otherwise the new choice replaces the previous one, even
  // when it is no machine at all.
  if (!b.machineImposee)
    b.machine = a.machine ? std::optional<qint64>(a.machine->id) : std::nullopt;
}

} // namespace

// Stores its results in the drafts themselves. While the job is editable all elements are
// distributed together; after that only the correctable additions are placed and the other
// elements keep their recorded articles. The needs are then worked out for every draft.
void calculer(const References& r, const Brouillons& tous, bool repartir, const Droits& d,
              const Travail* travail)
{
  const std::vector<Repartition::Article> articles = r.articlesRepartition();
  const std::vector<Repartition::Machine> machines = r.machinesRepartition();
  if (elementsModifiables(d, travail)) {
    std::vector<Repartition::Element> elements;
    elements.reserve(tous.size());
    for (const auto& b : tous)
      elements.push_back(b->aRepartir(r));
    const std::vector<Repartition::Affectation> choix =
        Repartition::repartir(elements, articles, machines, repartir);
    // Choices are matched to drafts by position, so elements must be built in the order of tous.
    for (std::size_t i = 0; i < tous.size() && i < choix.size(); ++i)
      _prendre(r, *tous[i], choix[i]);
  } else {
    std::vector<Brouillon*> ajouts;
    for (const auto& b : tous) {
      if (ajoutCorrigeable(d, travail, *b)) {
        ajouts.push_back(b.get());
        continue;
      }
      // An element that can no longer change shows the articles recorded with it, whatever the
      // current stock would suggest.
      b->matiere = b->element ? _article(r, b->element->matiere_detail) : std::nullopt;
      b->plaque = b->element ? _article(r, b->element->plaque_detail) : std::nullopt;
    }
    // Additions are placed one after the other, and each one served counts as in place for the
    // next. With new additions A then B, A is placed against the stored elements, and B against
    // those plus A.
    std::set<const Brouillon*> traites;
    for (Brouillon* ajout : ajouts) {
      std::vector<Repartition::ElementEnPlace> enPlace;
      for (const auto& autre : tous) {
        if (autre.get() == ajout)
          continue;
        // An addition already served is described by its draft, since its choice may just have
        // changed; other elements are described by their stored version. A new draft still waiting
        // its turn has neither and is left out.
        if (traites.count(autre.get())) {
          enPlace.push_back(autre->enPlace());
        } else if (autre->element) {
          const ElementTravail& e = *autre->element;
          Repartition::ElementEnPlace p;
          p.epaisseurPlaque = e.epaisseur_plaque_mm;
          p.hauteur = e.hauteur_cm;
          p.imprime = e.imprime_le.has_value();
          p.largeur = e.largeur_cm;
          if (e.matiere_detail)
            p.matiere = e.matiere_detail->id;
          if (e.plaque_detail)
            p.plaque = e.plaque_detail->id;
          p.quantite = e.quantite;
          p.typeMatiere = e.type_matiere;
          p.typePlaque = e.type_plaque;
          enPlace.push_back(p);
        }
      }
      const Repartition::Affectation a =
          Repartition::ajout(ajout->aRepartir(r), articles, enPlace, machines, repartir);
      _prendre(r, *ajout, a);
      traites.insert(ajout);
    }
  }

  // Comes after the articles are settled, since the needs depend on them. Each draft gets an
  // entry, even without an article, so that positions still match below.
  std::vector<Repartition::ElementBesoin> pour;
  pour.reserve(tous.size());
  for (const auto& b : tous) {
    Repartition::ElementBesoin e;
    e.hauteur = b->hauteurLue();
    e.largeur = b->largeurLue();
    if (b->matiere)
      e.matiere = versRepartition(*b->matiere);
    if (b->plaque)
      e.plaque = versRepartition(*b->plaque);
    e.quantite = b->quantiteLue();
    pour.push_back(e);
  }
  const std::vector<Repartition::Besoin> besoins = Repartition::besoins(pour);
  // Drafts without a result are cleared, so figures from an earlier pass do not linger.
  for (std::size_t i = 0; i < tous.size(); ++i) {
    tous[i]->metres = i < besoins.size() ? besoins[i].metres : std::nullopt;
    tous[i]->plaques = i < besoins.size() ? besoins[i].plaques : std::nullopt;
  }
}

// --- Estimate ---

double surface(const Brouillon& b)
{
  const std::optional<double> l = b.largeurLue();
  const std::optional<double> h = b.hauteurLue();
  const std::optional<qint64> q = b.quantiteLue();
  // A missing, zero or negative figure gives 0, so an unfinished element adds nothing to the
  // totals.
  if (!l || !h || !q || *l <= 0 || *h <= 0 || *q < 1)
    return 0;
  // Square centimetres to square metres: 100 by 50 cm in 4 copies is 20000 / 10000 = 2.
  return *l * *h * static_cast<double>(*q) / 10000.0;
}

// Subcontracting the finishings alone does not count here; the element is then still printed in
// house.
bool imprime(const References& r, const Brouillon& b)
{
  return !b.sousTraitee && !r.sansImpression(b.typeMatiere);
}

std::optional<double> prixConseille(double revient, std::optional<double> coefficient)
{
  if (!coefficient || revient <= 0)
    return std::nullopt;
  // Rounding to thousandths first keeps floating-point noise from adding a whole unit: 100 × 1.1
  // comes out slightly above 110 and must give 110, not 111. A true fraction still rounds up, 15.3
  // to 16.
  const double millimes = std::round(revient * *coefficient * 1000.0) / 1000.0;
  return std::ceil(millimes);
}

// A missing cost does not stop the sum: it is named once in manquants, and revient then covers the
// known part. vide turns false as soon as an element has something to cost, even if its price is
// missing.
Estimation estimer(const References& r, const Brouillons& tous, bool pose, const QString& type,
                   const Travail* travail)
{
  Estimation e;
  const auto manque = [&e](const QString& texte) {
    if (!e.manquants.contains(texte))
      e.manquants.append(texte);
  };
  const std::vector<Repartition::Article> articles = r.articlesRepartition();
  double total = 0;
  double surfaceTotale = 0;
  double surfaceImprimee = 0;
  for (const auto& bp : tous) {
    const Brouillon& b = *bp;
    const double a = surface(b);
    // When only finishings are subcontracted, this cost comes on top of the element's own material
    // and printing.
    if (b.sousTraitance()) {
      const std::optional<double> cout = Format::lire(b.coutSousTraitance);
      if (!cout)
        manque(QStringLiteral("coût de sous-traitance de « %1 »").arg(b.designation.trimmed()));
      else
        total += *cout;
      e.vide = false;
    }
    const auto matiere = [&](const std::optional<ArticleStock>& article, std::optional<double> besoin) {
      // No article or no quantity means there is nothing to cost yet, which is not reported as a
      // missing price.
      if (!article || !besoin)
        return;
      if (!article->cout_unitaire)
        manque(article->designation);
      else
        total += *besoin * *article->cout_unitaire;
      e.vide = false;
    };
    matiere(b.matiere, b.metres);
    matiere(b.plaque, b.plaques);
    const bool imprimee = !b.sousTraitee && !Repartition::sansImpression(articles, b.typeMatiere);
    if (const Machine* m = r.machine(b.machine); m && a > 0 && imprimee) {
      // One missing rate is reported while the other still counts: 2 m² with ink at 4 and no
      // machine rate adds 8.
      if (!m->cout_encre_m2 || !m->cout_machine_m2)
        manque(QStringLiteral("coût au m² de %1").arg(m->nom_court));
      total += a * (m->cout_encre_m2.value_or(0) + m->cout_machine_m2.value_or(0));
      e.vide = false;
    }
    surfaceTotale += a;
    if (imprimee)
      surfaceImprimee += a;
  }
  // Labour is worked out once on the total areas, not per element. Without cost references it is
  // left out and not reported as missing.
  if (r.couts && surfaceTotale > 0) {
    const MainOeuvre mo = r.couts->mainOeuvrePrevue(pose, surfaceTotale, surfaceImprimee);
    total += mo.montant;
    if (!mo.complet)
      manque(r.couts->temps_standard_m2.isEmpty() ? QStringLiteral("temps standards au m²")
                                                  : QStringLiteral("coût horaire d’un rôle"));
  }
  // The expenses already recorded on an existing job are added as one total.
  if (travail && travail->couts)
    total += travail->couts->frais.total;
  e.revient = total;
  if (r.couts)
    e.coefficient = r.couts->coefficient(type);
  // Needs both values set above; there is no advised price without a coefficient or with a zero
  // cost.
  e.conseil = prixConseille(e.revient, e.coefficient);
  return e;
}

// --- Summary ---

qint64 minutesImpression(double surface, double vitesse)
{
  // Any started minute counts: 10.1 m² at 20 m² per hour is 30.3 minutes, so 31. The small
  // subtraction keeps an exact 30 from becoming 31 through floating-point noise. vitesse must be
  // above zero, which resumer checks.
  return static_cast<qint64>(std::ceil(surface * 60.0 / vitesse - 0.000000001));
}

Resume resumer(const References& r, const Brouillons& tous)
{
  Resume s;
  const std::vector<Repartition::Article> articles = r.articlesRepartition();
  std::vector<std::pair<qint64, double>> rouleaux;
  std::vector<std::pair<qint64, double>> plaques;
  std::vector<std::pair<const Machine*, double>> parMachine;
  // Adds up per article in the order of first use: two elements taking 2.5 m and 1.5 m of one roll
  // give a single entry of 4 m.
  const auto ajouter = [](std::vector<std::pair<qint64, double>>& liste, qint64 id, double q) {
    for (auto& [cle, valeur] : liste)
      if (cle == id) {
        valeur += q;
        return;
      }
    liste.emplace_back(id, q);
  };
  for (const auto& bp : tous) {
    const Brouillon& b = *bp;
    const double a = surface(b);
    s.surface += a;
    if (b.aDetailler())
      ++s.aDetailler;
    if (b.matiere && b.metres)
      ajouter(rouleaux, b.matiere->id, *b.metres);
    if (b.plaque && b.plaques)
      ajouter(plaques, b.plaque->id, *b.plaques);
    const bool imprimee = !b.sousTraitee && !Repartition::sansImpression(articles, b.typeMatiere);
    if (const Machine* m = r.machine(b.machine); m && a > 0 && imprimee) {
      bool trouve = false;
      // Comparing pointers is enough, as r.machine returns the address of the entry in the list.
      for (auto& [machine, aire] : parMachine)
        if (machine == m) {
          aire += a;
          trouve = true;
        }
      if (!trouve)
        parMachine.emplace_back(m, a);
    }
  }
  // The time is taken from each machine's whole area, so rounding up happens once: two elements of
  // 10.2 minutes give 21, not 22. A machine without a usable speed is still listed, but without
  // minutes.
  for (const auto& [m, aire] : parMachine) {
    TempsMachine t{*m, std::nullopt};
    if (m->vitesse_m2_h && *m->vitesse_m2_h > 0) {
      t.minutes = minutesImpression(aire, *m->vitesse_m2_h);
      s.minutes += *t.minutes;
    } else {
      s.sansVitesse.append(m->nom_court);
    }
    s.machines.push_back(t);
  }
  const auto besoins = [&r](const std::vector<std::pair<qint64, double>>& liste,
                            std::vector<BesoinResume>& sortie) {
    for (const auto& [id, q] : liste) {
      const ArticleStock* a = r.article(id);
      if (!a)
        continue;
      // Rounded to hundredths before the comparison with the stock, so that a need of 12.5000001
      // is met by a stock of 12.5.
      const double arrondi = std::floor(q * 100 + 0.5) / 100;
      sortie.push_back(BesoinResume{*a, arrondi, a->stock >= arrondi});
    }
  };
  besoins(rouleaux, s.rouleaux);
  besoins(plaques, s.plaques);
  return s;
}

} // namespace formulaire
