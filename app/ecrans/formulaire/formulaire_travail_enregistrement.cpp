/*
 * Checks the state of the work-order form and turns it into JSON for the server, as one creation
 * body or as the differences from the saved job. verifier reads an EtatFormulaire and names the
 * first refused field; champs lists the keys that the user's rights allow, and corpsCreation and
 * differences both start from that list. Enregistrement then sends the requests one after another
 * as coroutines and notes in its own members what it has created. Those notes are keyed by draft
 * address, so a repeated save needs the same Enregistrement and the same draft objects.
 */
#include "ecrans/formulaire/formulaire_travail_enregistrement.h"

#include "api/tenzal.h"
#include "outils/format.h"
#include "widgets/couches.h"

#include <algorithm>

namespace formulaire {

namespace {

// An absent date and an invalid one both give a default Ecrit. The saved side of differences goes
// through the same function, so two missing dates compare as equal.
json::Ecrit _jour(const std::optional<QDate>& d)
{
  return d && d->isValid() ? json::Ecrit(envoi::jour(*d)) : json::Ecrit();
}

// Keeps the calendar day as the QDateTime itself reads it, with no conversion to UTC: 23:30 on 5
// March stays 5 March whatever the offset.
json::Ecrit _jour(const std::optional<QDateTime>& d)
{
  return d ? _jour(std::optional<QDate>(d->date())) : json::Ecrit();
}

// The moment is converted to UTC before the literal Z is appended: 14:30 at UTC+1 is written as
// 13:30:00.000Z. Typed and saved moments both pass here, so the same instant held in two time
// zones gives the same text and is not seen as a change.
json::Ecrit _moment(const std::optional<QDateTime>& d)
{
  return d ? json::Ecrit(d->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z')
           : json::Ecrit();
}

json::Ecrit _id(std::optional<qint64> v)
{
  return v ? json::Ecrit(static_cast<long long>(*v)) : json::Ecrit();
}

json::Ecrit _id(const std::optional<Personne>& p)
{
  return p ? json::Ecrit(static_cast<long long>(p->id)) : json::Ecrit();
}

// The amount travels as text with three decimals. Typed and saved amounts share this formatting,
// so two inputs that read as the same number never count as a difference.
json::Ecrit _montant(std::optional<double> v)
{
  return v ? json::Ecrit(envoi::decimales(*v, 3)) : json::Ecrit();
}

// Same JSON value: texts by content, numbers by value, null equal to null.
bool _egal(const json::Ecrit& a, const json::Ecrit& b)
{
  // Only an integer and a decimal may be equal across types: 2 equals 2.0, but 2 does not equal
  // the text "2", and null equals neither 0 nor an empty text.
  if (a.type() != b.type()) {
    const bool na = a.type() == json::Type::Entier || a.type() == json::Type::Decimal;
    const bool nb = b.type() == json::Type::Entier || b.type() == json::Type::Decimal;
    if (na && nb)
      return (a.type() == json::Type::Entier ? double(a.entier()) : a.decimal()) ==
             (b.type() == json::Type::Entier ? double(b.entier()) : b.decimal());
    return false;
  }
  switch (a.type()) {
  case json::Type::Nul:
  case json::Type::Absent:
    return true;
  case json::Type::Booleen:
    return a.booleen() == b.booleen();
  case json::Type::Entier:
    return a.entier() == b.entier();
  case json::Type::Decimal:
    return a.decimal() == b.decimal();
  case json::Type::Texte:
    return a.texte() == b.texte();
  default:
    // The remaining types are compared by their serialised text, so the order of items in a list
    // would matter here. That is why differences compares poseurs apart.
    return a.enTexte() == b.enTexte();
  }
}

// Returns the first refusal met in list order. champ is filled before each test, so whichever test
// returns, it already names the field concerned; a new test has to set it first too. n counts from
// 1 within this list, and it is used with suffixe only for a missing designation, when the element
// has no name to be quoted by.
QString _verifierElements(const EtatFormulaire& f, const Brouillons& liste, const QString& suffixe,
                          ChampRefuse& champ)
{
  const bool ajouts = ajoutsALImpression(f.droits, f.o);
  int n = 0;
  for (const auto& bp : liste) {
    const Brouillon& b = *bp;
    ++n;
    const QString l = QStringLiteral("« ") + b.designation.trimmed() + QStringLiteral(" »");
    champ.element = &b;
    champ.nom = QStringLiteral("designation");
    if (b.designation.trimmed().isEmpty())
      return QStringLiteral("Donnez une désignation à l’élément %1%2 (ou supprimez-le).").arg(n).arg(suffixe);
    // A size that cannot be read counts as 0, so blank, unreadable and zero sizes all fall under
    // the same "<= 0" tests below.
    const double largeur = b.largeurLue().value_or(0);
    const double hauteur = b.hauteurLue().value_or(0);
    // While additions at printing are open, an element that can still be corrected must be
    // complete now, because it goes to print without passing through the brief. Other elements
    // skip this block and meet only the looser tests after it.
    if (ajouts && ajoutCorrigeable(f.droits, f.o, b)) {
      // The width is named first: 0 x 0 points at the width, 100 x 0 at the height. When both are
      // good the name is simply overwritten by the next test.
      champ.nom = largeur <= 0 ? QStringLiteral("largeur") : QStringLiteral("hauteur");
      if (largeur <= 0 || hauteur <= 0)
        return l + QStringLiteral(" : indiquez la largeur et la hauteur en cm.");
      champ.nom = QStringLiteral("matiere");
      // A subcontracted element needs no material. Otherwise two cases are told apart under the
      // same field: no material type chosen, and a type chosen for which no actual material could
      // be attached.
      if (!b.sousTraitee && !b.typeMatiere)
        return l + QStringLiteral(" : choisissez la matière.");
      if (!b.sousTraitee && !b.matiere)
        return l + QStringLiteral(" : aucune laize de cette matière en stock.");
      champ.nom = QStringLiteral("sousTraitant");
      if (b.sousTraitance() && !b.sousTraitant)
        return l + QStringLiteral(" : choisissez le sous-traitant.");
      // The file location belongs to the job and not to an element, so champ is rebuilt without
      // its element pointer, although the message still quotes the element that requires it.
      champ = ChampRefuse{QStringLiteral("emplacement")};
      if (f.saisie.emplacement.trimmed().isEmpty())
        return l + QStringLiteral(" : indiquez l’emplacement des fichiers définitifs.");
    }
    // Puts the element back into champ, which the location test above may have dropped. From here
    // on the tests apply at every stage of the job.
    champ = ChampRefuse{QStringLiteral("coutSousTraitance"), nullptr, &b};
    if (b.sousTraitance() && !b.coutSousTraitance.trimmed().isEmpty() && !Format::lire(b.coutSousTraitance))
      return l + QStringLiteral(" : coût de la sous-traitance illisible.");
    champ.nom = largeur <= 0 ? QStringLiteral("largeur") : QStringLiteral("hauteur");
    // Both sizes blank is accepted, half a size is not: "" x "" passes, "120" x "" is refused, and
    // so is a text that does not give a positive number.
    if ((!b.largeur.trimmed().isEmpty() || !b.hauteur.trimmed().isEmpty()) && (largeur <= 0 || hauteur <= 0))
      return l + QStringLiteral(
                     " : indiquez la largeur et la hauteur en cm (ou laissez-les vides jusqu’au brief).");
    champ.nom = QStringLiteral("quantite");
    if (b.quantiteLue().value_or(0) < 1)
      return l + QStringLiteral(" : la quantité doit être au moins 1.");
  }
  // Reaching the end means that nothing was refused, so the last field tried must not stay in
  // champ.
  champ = {};
  return {};
}

} // namespace

// Makes the editable copy of a saved job: people and the client are reduced to their ids, the
// quote amount becomes text as it would be typed, and whatever the job lacks leaves the field's
// optional empty.
Saisie Saisie::depuis(const Travail& t)
{
  Saisie s;
  s.titre = t.titre;
  s.description = t.description;
  s.devisNumero = t.devis_numero;
  s.devisMontant = Format::saisie(t.devis_montant_ht);
  s.lieuPose = t.lieu_pose;
  s.vehicule = t.vehicule;
  s.emplacement = t.emplacement_fichiers;
  s.instructions = t.instructions_impression;
  s.instructionsPose = t.instructions_pose;
  s.client = t.client.id;
  s.type = t.type_travail;
  s.priorite = static_cast<int>(t.priorite);
  // Delivery and quote dates are edited by day, so their time is dropped here. differences cuts
  // the saved values to the day as well, so opening and saving without an edit reports no change.
  if (t.date_livraison)
    s.livraison = t.date_livraison->date();
  if (t.devis_date)
    s.devisDate = t.devis_date->date();
  if (t.commercial)
    s.commercial = t.commercial->id;
  if (t.infographiste)
    s.infographiste = t.infographiste->id;
  if (t.responsable_production)
    s.responsable = t.responsable_production->id;
  s.pose = t.pose_requise;
  s.datePose = t.date_pose;
  for (const Personne& p : t.poseurs)
    s.poseurs.append(p.id);
  s.photosRapport = t.photos_rapport;
  s.repartir = t.repartir_laizes;
  return s;
}

// Replaces whatever the two lists held with fresh drafts. Drafts are created through shared
// pointers because the form later moves them between lists while keeping their identity.
void EtatFormulaire::brouillonsDe(const Travail& t, Brouillons& elements, Points& points)
{
  elements.clear();
  points.clear();
  if (t.par_point_de_vente)
    for (const PointDeVente& p : t.points_de_vente) {
      Brouillons siens;
      for (const ElementTravail& e : t.elementsDe(p.id))
        siens.push_back(std::make_shared<Brouillon>(e));
      points.push_back(std::make_shared<BrouillonPdv>(p, std::move(siens)));
    }
  // In a job organised by points, only elements without a point come here, the others having been
  // taken above. In any other job all of them come here, even one that still carries a point id,
  // so none is lost from view.
  for (const ElementTravail& e : t.elements)
    if (!t.par_point_de_vente || !e.point_de_vente)
      elements.push_back(std::make_shared<Brouillon>(e));
}

std::shared_ptr<Brouillon> EtatFormulaire::supprimerElement(Brouillons& liste, const Brouillon* b)
{
  auto i = std::find_if(liste.begin(), liste.end(), [b](const auto& x) { return x.get() == b; });
  if (i == liste.end())
    return nullptr;
  // The copy of the shared pointer is taken before the erase, so the draft that b points to
  // outlives its removal from the list. A draft never saved leaves no trace; a saved one has its
  // id queued once, whatever the number of calls.
  std::shared_ptr<Brouillon> retire = *i;
  liste.erase(i);
  if (retire->element && !elementsSupprimes.contains(retire->element->id))
    elementsSupprimes.append(retire->element->id);
  return retire;
}

std::shared_ptr<BrouillonPdv> EtatFormulaire::supprimerPoint(const BrouillonPdv* p)
{
  auto i = std::find_if(points.begin(), points.end(), [p](const auto& x) { return x.get() == p; });
  if (i == points.end())
    return nullptr;
  std::shared_ptr<BrouillonPdv> retire = *i;
  points.erase(i);
  if (retire->point && !pointsSupprimes.contains(retire->point->id))
    pointsSupprimes.append(retire->point->id);
  for (const auto& b : retire->elements) {
    if (!b->element)
      continue;
    // An element the server already files under this point is left to the point's own deletion.
    // Any other saved element needs a deletion of its own, for example one that changerType
    // wrapped in a new point: that point has no saved record, so the test is false and the id is
    // queued.
    const bool sousCePoint = retire->point && b->element->point_de_vente == retire->point->id;
    if (!sousCePoint && !elementsSupprimes.contains(b->element->id))
      elementsSupprimes.append(b->element->id);
  }
  return retire;
}

// Only crossing the border of habillage_pdv moves drafts; from grand_format to plv just the code
// changes, which is allowed even when elements are frozen. A refused crossing returns before
// anything is written.
bool EtatFormulaire::changerType(const QString& code)
{
  const bool vers = code == u"habillage_pdv";
  if (vers == parPointDeVente()) {
    saisie.type = code;
    return true;
  }
  if (!elementsModifiables(droits, o))
    return false;
  saisie.type = code;
  if (vers) {
    // Going to points of sale, the flat elements are wrapped in one first point, named so that
    // verifier does not refuse it for an empty name. With no elements, no point is made.
    if (elements.empty())
      return true;
    auto point = std::make_shared<BrouillonPdv>();
    point->nom = QStringLiteral("Point de vente 1");
    point->elements = std::move(elements);
    elements.clear();
    points.push_back(std::move(point));
    return true;
  }
  // Leaving points of sale, the same draft objects are appended to the flat list, and the saved
  // points are queued for deletion. The elements are not queued: modifier saves them without a
  // point before it deletes the points.
  for (const auto& p : points) {
    elements.insert(elements.end(), p->elements.begin(), p->elements.end());
    if (p->point && !pointsSupprimes.contains(p->point->id))
      pointsSupprimes.append(p->point->id);
  }
  points.clear();
  return true;
}

// Flat elements first, then those of each point in order. The pointers are copied and not the
// drafts, so a change made through this list shows in the form.
Brouillons EtatFormulaire::tousLesElements() const
{
  Brouillons tous = elements;
  for (const auto& p : points)
    tous.insert(tous.end(), p->elements.begin(), p->elements.end());
  return tous;
}

QString verifier(const EtatFormulaire& f)
{
  ChampRefuse champ;
  return verifier(f, champ);
}

// Tests in a fixed order: client, title, names of all points, flat elements, elements of each
// point, quote amount. The first failure ends the check, so a nameless second point is reported
// before a faulty element of the first. An empty return comes with an emptied champ.
QString verifier(const EtatFormulaire& f, ChampRefuse& champ)
{
  champ = ChampRefuse{QStringLiteral("client")};
  if (!f.saisie.client)
    return QStringLiteral("Choisissez le client.");
  champ = ChampRefuse{QStringLiteral("titre")};
  if (f.saisie.titre.trimmed().isEmpty())
    return QStringLiteral("Indiquez le titre du travail.");
  for (std::size_t i = 0; i < f.points.size(); ++i)
    if (f.points[i]->nom.trimmed().isEmpty()) {
      champ = ChampRefuse{QStringLiteral("nomPoint"), f.points[i].get()};
      return QStringLiteral("Donnez un nom au point de vente %1 (ou supprimez-le).").arg(i + 1);
    }
  QString m = _verifierElements(f, f.elements, QString(), champ);
  if (!m.isEmpty())
    return m;
  for (const auto& p : f.points) {
    m = _verifierElements(f, p->elements,
                          QStringLiteral(" du point de vente « ") + p->nom.trimmed() + QStringLiteral(" »"),
                          champ);
    if (!m.isEmpty())
      return m;
  }
  champ = ChampRefuse{QStringLiteral("devisMontant")};
  if (!f.saisie.devisMontant.trimmed().isEmpty() && !Format::lire(f.saisie.devisMontant))
    return QStringLiteral("Montant du devis illisible.");
  champ = {};
  return {};
}

// A key is present only if the user's rights cover it, so an absent key means "not yours to
// change" while a null means "no value". When installation is off its fields are still listed, but
// blank, which is what clears them on a job that had them; photos_rapport is the one kept as
// chosen.
json::Ecrit champs(const EtatFormulaire& f)
{
  const Saisie& s = f.saisie;
  const Droits& d = f.droits;
  json::Ecrit c = json::Ecrit::objet();
  if (d.demande) {
    c.inserer(QStringLiteral("titre"), s.titre.trimmed());
    c.inserer(QStringLiteral("client"), _id(s.client));
    c.inserer(QStringLiteral("type_travail"), s.type);
    c.inserer(QStringLiteral("priorite"), s.priorite);
    c.inserer(QStringLiteral("description"), s.description.trimmed());
    c.inserer(QStringLiteral("date_livraison"), _jour(s.livraison));
    c.inserer(QStringLiteral("commercial"), _id(s.commercial));
    c.inserer(QStringLiteral("pose_requise"), s.pose);
    c.inserer(QStringLiteral("lieu_pose"), s.pose ? s.lieuPose.trimmed() : QString());
    c.inserer(QStringLiteral("date_pose"), s.pose ? _moment(s.datePose) : json::Ecrit());
    json::Ecrit poseurs = json::Ecrit::liste();
    if (s.pose)
      for (qint64 id : s.poseurs)
        poseurs.ajouter(static_cast<long long>(id));
    c.inserer(QStringLiteral("poseurs"), poseurs);
    c.inserer(QStringLiteral("vehicule"), s.pose ? s.vehicule.trimmed() : QString());
    c.inserer(QStringLiteral("instructions_pose"), s.pose ? s.instructionsPose.trimmed() : QString());
    c.inserer(QStringLiteral("photos_rapport"), s.photosRapport);
  }
  if (elementsModifiables(d, f.o))
    c.inserer(QStringLiteral("repartir_laizes"), s.repartir);
  if (d.devis) {
    c.inserer(QStringLiteral("devis_numero"), s.devisNumero.trimmed());
    c.inserer(QStringLiteral("devis_date"), _jour(s.devisDate));
    // Without the right to amounts the key is left out altogether; sending the field anyway could
    // overwrite a saved amount that this user cannot see.
    if (d.montants)
      c.inserer(QStringLiteral("devis_montant_ht"), _montant(Format::lire(s.devisMontant)));
  }
  if (d.brief) {
    c.inserer(QStringLiteral("infographiste"), _id(s.infographiste));
    // The designer may be chosen from the first save, but the file location and print instructions
    // exist only for a saved job, just as the page shows its brief section only then.
    if (f.o) {
      c.inserer(QStringLiteral("emplacement_fichiers"), s.emplacement.trimmed());
      c.inserer(QStringLiteral("instructions_impression"), s.instructions.trimmed());
    }
  }
  if (d.production)
    c.inserer(QStringLiteral("responsable_production"), _id(s.responsable));
  return c;
}

// Rebuilds the saved job under the same key names and with the same converters as champs, then
// keeps the keys whose values differ. A cleared field stays in the result as null, since that is
// how the saved value gets erased. For a new job the result is an empty object.
json::Ecrit differences(const EtatFormulaire& f)
{
  json::Ecrit d = json::Ecrit::objet();
  if (!f.o)
    return d;
  const Travail& o = *f.o;
  const json::Ecrit c = champs(f);
  json::Ecrit enregistre = json::Ecrit::objet();
  enregistre.inserer(QStringLiteral("titre"), o.titre);
  enregistre.inserer(QStringLiteral("client"), static_cast<long long>(o.client.id));
  enregistre.inserer(QStringLiteral("type_travail"), o.type_travail);
  enregistre.inserer(QStringLiteral("priorite"), static_cast<long long>(o.priorite));
  enregistre.inserer(QStringLiteral("description"), o.description);
  enregistre.inserer(QStringLiteral("date_livraison"), _jour(o.date_livraison));
  enregistre.inserer(QStringLiteral("commercial"), _id(o.commercial));
  enregistre.inserer(QStringLiteral("pose_requise"), o.pose_requise);
  enregistre.inserer(QStringLiteral("lieu_pose"), o.lieu_pose);
  enregistre.inserer(QStringLiteral("date_pose"), _moment(o.date_pose));
  enregistre.inserer(QStringLiteral("vehicule"), o.vehicule);
  enregistre.inserer(QStringLiteral("instructions_pose"), o.instructions_pose);
  enregistre.inserer(QStringLiteral("photos_rapport"), o.photos_rapport);
  enregistre.inserer(QStringLiteral("repartir_laizes"), o.repartir_laizes);
  enregistre.inserer(QStringLiteral("devis_numero"), o.devis_numero);
  enregistre.inserer(QStringLiteral("devis_date"), _jour(o.devis_date));
  enregistre.inserer(QStringLiteral("devis_montant_ht"), _montant(o.devis_montant_ht));
  enregistre.inserer(QStringLiteral("infographiste"), _id(o.infographiste));
  enregistre.inserer(QStringLiteral("responsable_production"), _id(o.responsable_production));
  enregistre.inserer(QStringLiteral("emplacement_fichiers"), o.emplacement_fichiers);
  enregistre.inserer(QStringLiteral("instructions_impression"), o.instructions_impression);
  for (const QString& cle : c.cles()) {
    const json::Ecrit& v = *c.valeur(cle);
    if (cle == u"poseurs") {
      // Installers are compared as a set: [3, 5] against a saved [5, 3] is no change. Equal sizes
      // plus every saved id being present prove equality. When they differ the whole list is sent,
      // not just the additions.
      std::set<qint64> ids;
      for (const json::Ecrit& i : v.items())
        ids.insert(i.entier());
      bool change = ids.size() != static_cast<std::size_t>(o.poseurs.size());
      for (const Personne& p : o.poseurs)
        if (!ids.count(p.id))
          change = true;
      if (change)
        d.inserer(cle, v);
      continue;
    }
    const json::Ecrit* avant = enregistre.valeur(cle);
    // A key with no counterpart in enregistre counts as changed. Whoever adds a key to champs must
    // add it above too, or it will be sent at each save.
    if (!avant || !_egal(v, *avant))
      d.inserer(cle, v);
  }
  return d;
}

json::Ecrit corpsCreation(const EtatFormulaire& f, bool sansDevis)
{
  json::Ecrit corps = champs(f);
  if (f.droits.demande || f.droits.brief) {
    // The shape of the body follows the type: either points that each carry their own elements, or
    // one flat list of elements.
    if (f.parPointDeVente()) {
      json::Ecrit points = json::Ecrit::liste();
      for (const auto& p : f.points) {
        json::Ecrit pj = p->json();
        json::Ecrit elements = json::Ecrit::liste();
        for (const auto& b : p->elements)
          elements.ajouter(b->json(f.droits.couts));
        pj.inserer(QStringLiteral("elements"), elements);
        points.ajouter(pj);
      }
      corps.inserer(QStringLiteral("points_de_vente"), points);
    } else {
      json::Ecrit elements = json::Ecrit::liste();
      for (const auto& b : f.elements)
        elements.ajouter(b->json(f.droits.couts));
      corps.inserer(QStringLiteral("elements"), elements);
    }
  }
  if (sansDevis)
    corps.inserer(QStringLiteral("sans_devis"), true);
  // Walks a separate copy of the keys because retirer alters the object meanwhile. Nulls are
  // dropped here, unlike in differences, as a new job has no earlier value to erase.
  const std::vector<QString> cles = corps.cles();
  for (const QString& cle : cles)
    if (corps.valeur(cle)->type() == json::Type::Nul)
      corps.retirer(cle);
  return corps;
}

// Runs up to three steps in order: create, upload the voice message, mark the quote as sent. The
// last two need the id that the first one gives. A failed transition leaves by exception with
// travailCree already set, so calling again resumes after the creation. tenzal and f are
// references read after suspensions, so both must outlive the returned task.
QCoro::Task<Travail> Enregistrement::creer(Tenzal& tenzal, const EtatFormulaire& f, bool sansDevis,
                                           bool devisEnvoye)
{
  // A job created by an earlier attempt whose quote-sent step failed is not created again, nor
  // one whose answer could not be read.
  if (enregistreSansFiche)
    throw TravailIllisible();
  if (!travailCree) {
    json::Ecrit corps = corpsCreation(f, sansDevis);
    // A 2xx whose job cannot be read was still recorded: it must not be posted again.
    bool illisible = false;
    try {
      Travail cree = co_await tenzal.creerTravail(std::move(corps));
      travailCree = cree;
    } catch (const json::ErreurLecture&) {
      illisible = true;
    }
    if (illisible) {
      enregistreSansFiche = true;
      throw TravailIllisible();
    }
  }
  Travail t = *travailCree;
  // The voice failure does not stop the save; it is reported in place of the success message.
  echecVocal.clear();
  // vocalEnvoye is also set when there was nothing to upload. After a failure it stays false, so a
  // later attempt tries the upload again without creating the job again.
  if (!vocalEnvoye) {
    std::exception_ptr echec;
    try {
      co_await enregistrerVocal(tenzal, f, t.id);
      vocalEnvoye = true;
    } catch (...) {
      echec = std::current_exception();
    }
    if (echec)
      echecVocal = QStringLiteral("Travail enregistré, mais le message vocal n’a pas été envoyé : ") +
                   messageErreur(echec);
  }
  if (devisEnvoye) {
    const QString action = QStringLiteral("envoyer_devis");
    // The transition was done when its answer is unreadable: the created job stands for it.
    bool illisible = false;
    try {
      Travail apres = co_await tenzal.transition(t.id, action);
      t = apres;
    } catch (const json::ErreurLecture&) {
      illisible = true;
    }
    if (illisible)
      t = *travailCree;
  }
  co_return t;
}

// Sends one request at a time: a saved element is patched only if something changed, and a new one
// is posted under the job, with its point's id when it has one. Elements that the current rights
// do not let the user modify are passed over.
QCoro::Task<void> Enregistrement::enregistrerElements(Tenzal& tenzal, const EtatFormulaire& f,
                                                      const Brouillons& liste, std::optional<qint64> point)
{
  for (const auto& b : liste) {
    if (!modifiable(f.droits, f.o, *b))
      continue;
    if (b->element) {
      json::Ecrit d = b->differences(f.droits.couts, point);
      if (d.taille() > 0 || !d.cles().empty()) {
        const QString chemin = QStringLiteral("elements/%1/").arg(b->element->id);
        co_await tenzal.api.patch(chemin, std::move(d));
      }
      continue;
    }
    if (elementsCrees.count(b.get()))
      continue;
    json::Ecrit corps = b->json(f.droits.couts);
    if (point)
      corps.inserer(QStringLiteral("point_de_vente"), static_cast<long long>(*point));
    const QString chemin = QStringLiteral("travaux/%1/elements/").arg(f.o->id);
    co_await tenzal.api.post(chemin, std::move(corps));
    // Noted only once the post has returned. If it throws, this line is not reached and the next
    // attempt sends the element again; the elements before it are noted and skipped.
    elementsCrees.insert(b.get());
  }
}

// Needs a saved job, since f.o is dereferenced at once. The additions are counted before anything
// is sent, from drafts with no saved element, so a second attempt gives the same count even if
// some were posted by the first.
QCoro::Task<qint64> Enregistrement::modifier(Tenzal& tenzal, const EtatFormulaire& f)
{
  const Travail& o = *f.o;
  qint64 ajouts = 0;
  const Brouillons tous = f.tousLesElements();
  if (ajoutsALImpression(f.droits, f.o))
    for (const auto& b : tous)
      if (!b->element)
        ++ajouts;
  json::Ecrit changes = differences(f);
  if (!changes.cles().empty())
    co_await tenzal.modifierTravail(o.id, std::move(changes));

  if (!elementsModifiables(f.droits, f.o) && !ajoutsALImpression(f.droits, f.o)) {
    // Elements frozen: only the saved points' own fields.
    if (f.droits.demande || f.droits.brief)
      for (const auto& p : f.points) {
        if (!p->point)
          continue;
        json::Ecrit d = p->differences();
        if (!d.cles().empty()) {
          const QString chemin = QStringLiteral("points-de-vente/%1/").arg(p->point->id);
          co_await tenzal.api.patch(chemin, std::move(d));
        }
      }
  } else {
    // The order matters: removed elements go first, then flat elements, then each point followed
    // by its elements, because a new point must have an id before its elements can refer to it.
    for (qint64 id : f.elementsSupprimes) {
      const QString chemin = QStringLiteral("elements/%1/").arg(id);
      co_await tenzal.api.supprimer(chemin);
    }
    co_await enregistrerElements(tenzal, f, f.elements, std::nullopt);
    for (const auto& p : f.points) {
      qint64 id = 0;
      if (p->point) {
        id = p->point->id;
        json::Ecrit d = p->differences();
        if (!d.cles().empty()) {
          const QString chemin = QStringLiteral("points-de-vente/%1/").arg(id);
          co_await tenzal.api.patch(chemin, std::move(d));
        }
      } else if (auto i = pointsCrees.find(p.get()); i != pointsCrees.end()) {
        id = i->second;
      } else {
        json::Ecrit corps = p->json();
        const PointDeVente cree = co_await tenzal.ajouterPointDeVente(o.id, std::move(corps));
        id = cree.id;
        pointsCrees[p.get()] = id;
      }
      co_await enregistrerElements(tenzal, f, p->elements, id);
    }
    // Points are removed last, once the elements that left them have been saved elsewhere.
    // Earlier, those elements would still be filed under the point being deleted.
    for (qint64 id : f.pointsSupprimes) {
      const QString chemin = QStringLiteral("points-de-vente/%1/").arg(id);
      co_await tenzal.api.supprimer(chemin);
    }
  }
  co_await enregistrerVocal(tenzal, f, o.id);
  co_return ajouts;
}

QCoro::Task<void> Enregistrement::enregistrerVocal(Tenzal& tenzal, const EtatFormulaire& f, qint64 id)
{
  if (!f.droits.demande)
    co_return;
  if (f.saisie.pose && f.vocal) {
    // The bytes and name are copied first and only the copies are moved into the call, so the form
    // keeps its recording and a failed upload can be repeated.
    QByteArray octets = f.vocal->octets;
    QString nom = f.vocal->nomFichier;
    const qint64 duree = f.vocal->duree;
    co_await tenzal.envoyerMessageVocal(id, std::move(octets), std::move(nom), std::chrono::seconds(duree));
  } else if ((f.vocalSupprime || !f.saisie.pose) && f.o && f.o->instructions_pose_vocal) {
    co_await tenzal.supprimerMessageVocal(id);
  }
}

} // namespace formulaire
