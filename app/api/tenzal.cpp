/*
 * Offers the server's HTTP endpoints as typed calls, from work orders and stock to leave,
 * administration and billing. A call formats its arguments, starts the request through `api` and
 * passes the pending document to a reader, which awaits it, checks its shape and builds the model.
 * A badly shaped answer therefore shows up when the caller awaits the returned task, not when the
 * method is called. Dates and most decimal amounts go out as text made by the two `envoi`
 * functions, so a rounding change there reaches stock, costs and fees alike.
 */
#include "api/tenzal.h"
#include "api/en_fond.h"

#include <QUrl>

#include <cmath>
#include <stdexcept>

// Each operation is a plain function that builds its path, query and body and hands the client's
// task to one of the readers below, which are the only coroutines here.

namespace envoi {

// Writes a date as year-month-day with zero padding: 7 March 2024 gives "2024-03-07". The date
// must be valid: the parts of an invalid QDate are 0, which would give "0000-00-00".
QString jour(const QDate& date)
{
  // The sign is kept apart so that it does not count in the four padded digits: year -5 gives
  // "-0005".
  const int annee = date.year();
  const QString chiffres = QStringLiteral("%1").arg(std::abs(annee), 4, 10, QLatin1Char('0'));
  return (annee < 0 ? QStringLiteral("-") : QString()) + chiffres +
         QStringLiteral("-%1-%2")
             .arg(date.month(), 2, 10, QLatin1Char('0'))
             .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Writes a number with a fixed count of decimals, halves rounded away from zero, judged on the
// exact value of the double and not on the rounded product. The double nearest 2.675 lies just
// below it, yet times 100 it rounds to exactly 267.5; the error term is negative, so the result is
// "2.67". 0.125 is exact, its product 12.5 is a true half, and the result is "0.13".
QString decimales(double valeur, int chiffres)
{
  static constexpr double puissances[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  // Keeps the index inside the table of seven powers. The callers in this file pass 1, 2 or 3.
  if (chiffres < 0 || chiffres > 6)
    throw std::invalid_argument("decimales: 0 to 6 digits");
  // These powers of ten are exact in a double, so the fused multiply-add below measures only the
  // rounding of the product.
  const double echelle = puissances[chiffres];
  // The test below is written as a negation so that a NaN, for which every ordered comparison is
  // false, also leaves here instead of reaching the integer cast.
  const double p = valeur * echelle; // rounded product
  // Beyond 2^53 nothing is left to round; not finite values are written as Qt writes them.
  if (!(std::fabs(p) < 9.0e15))
    return QString::number(valeur, 'f', chiffres);
  // The exact product is p + e. Only when p itself is a tie can e move it to one side.
  const double e = std::fma(valeur, echelle, -p);
  double r = std::round(p); // an exact half goes away from zero
  // A half with a nonzero error is not a real half: a positive error means the exact product lies
  // above it, a negative one below. This holds for negative numbers too: -2.675 has a positive
  // error, is raised to -267 and gives "-2.67".
  if (std::fabs(p - std::trunc(p)) == 0.5 && e != 0)
    r = e > 0 ? std::ceil(p) : std::floor(p);
  // Works on the digits without their sign; the bound checked above guarantees that the value fits
  // in the integer.
  QString texte = QString::number(static_cast<qint64>(std::fabs(r)));
  // Leaves at least one digit before the point. For 0.05 at two decimals, "5" is padded to "005"
  // and then becomes "0.05".
  if (texte.size() <= chiffres)
    texte = QString(chiffres + 1 - texte.size(), QLatin1Char('0')) + texte;
  if (chiffres > 0)
    texte.insert(texte.size() - chiffres, QLatin1Char('.'));
  // The sign comes from the input and not from the rounded digits, so -0.001 at two decimals gives
  // "-0.00".
  return valeur < 0 ? QLatin1Char('-') + texte : texte;
}

} // namespace envoi

namespace {

using Requete = ClientApi::Parametres;

QString _jour(const QDate& date)
{
  return envoi::jour(date);
}

// The answer as an object; an absent answer or one of another kind fails the read.
json::Valeur _objet(const json::Document& reponse)
{
  // The two messages separate an empty answer from one of the wrong kind. Readers that accept
  // other shapes, such as _resultats() and _version(), do not go through here.
  const json::Valeur racine = reponse.racine();
  if (!racine.estObjet())
    throw json::ErreurLecture(reponse.estAbsent()
                                  ? "Réponse vide du serveur là où un objet était attendu."
                                  : "Réponse inattendue du serveur : un objet était attendu.");
  return racine;
}

// A bare list, or the "results" of a paged answer; only the items that are objects.
std::vector<json::Valeur> _resultats(const json::Document& reponse)
{
  json::Valeur liste = reponse.racine();
  if (liste.estObjet())
    liste = liste["results"];
  std::vector<json::Valeur> objets;
  // An object without a "results" list gives an empty vector, not an error, so a caller cannot
  // tell that case from a list with no items.
  if (!liste.estListe())
    return objets;
  for (const json::Valeur& item : liste.elements())
    if (item.estObjet())
      objets.push_back(item);
  return objets;
}

// Gives modeles::liste a function with one fixed signature to point at, whatever other overloads a
// model's json() may have.
template <class T> T _lire(const json::Valeur& v)
{
  return T::json(v);
}

// Reader for endpoints that answer with one object. The task is taken by value so that it lives in
// the coroutine's own frame while it is awaited; a reference could outlive the caller's temporary.
// The document stays in a local until the model is built.
template <class T> QCoro::Task<T> _modele(QCoro::Task<json::Document> tache)
{
  const json::Document reponse = co_await std::move(tache);
  co_return T::json(_objet(reponse));
}

// Reader for endpoints that answer with a bare list. The root goes to modeles::liste as it is,
// without looking under "results"; a paged endpoint needs _listeResultats() instead.
template <class T> QCoro::Task<QList<T>> _liste(QCoro::Task<json::Document> tache)
{
  const json::Document reponse = co_await std::move(tache);
  co_return modeles::liste(reponse.racine(), &_lire<T>);
}

// The same, the models read on the thread pool: for the long lists of the banks.
template <class T> QCoro::Task<QList<T>> _listeEnFond(QCoro::Task<json::Document> tache)
{
  // The lambda below captures the document by value, so the work on the pool has its own copy and
  // does not reach into this coroutine's frame.
  const json::Document reponse = co_await std::move(tache);
  // Started outside the await's expression: GCC destroys the temporaries of such an expression twice.
  auto lecture = fond::executer([reponse] { return modeles::liste(reponse.racine(), &_lire<T>); });
  co_return co_await std::move(lecture);
}

// Accepts both a bare list and a paged answer, and skips items that are not objects. It reads the
// one answer it is given and does not follow "next", so further pages are not fetched.
template <class T> QCoro::Task<QList<T>> _listeResultats(QCoro::Task<json::Document> tache)
{
  const json::Document reponse = co_await std::move(tache);
  QList<T> r;
  for (const json::Valeur& item : _resultats(reponse))
    r.push_back(T::json(item));
  co_return r;
}

// Shared by the unread counter and by the call that marks notifications as read: both answers must
// be an object with "non_lues".
QCoro::Task<qint64> _nonLues(QCoro::Task<json::Document> tache)
{
  const json::Document reponse = co_await std::move(tache);
  co_return modeles::lire::entierRequis(_objet(reponse), "non_lues");
}

QCoro::Task<QString> _motDePasse(QCoro::Task<json::Document> tache)
{
  const json::Document reponse = co_await std::move(tache);
  co_return _objet(reponse)["mot_de_passe_provisoire"].texteForme();
}

QCoro::Task<std::pair<UtilisateurAdmin, QString>> _utilisateurCree(QCoro::Task<json::Document> tache)
{
  const json::Document reponse = co_await std::move(tache);
  const json::Valeur objet = _objet(reponse);
  // Both halves of the pair come from the same answer object: the user from its fields, the
  // provisional password from its own key.
  co_return std::pair{UtilisateurAdmin::json(objet), objet["mot_de_passe_provisoire"].texteForme()};
}

QCoro::Task<std::optional<VersionPubliee>> _version(QCoro::Task<json::Document> tache)
{
  const json::Document reponse = co_await std::move(tache);
  const json::Valeur racine = reponse.racine();
  // Unlike the other object readers, this one takes an empty answer, another kind or a null
  // "build" as "nothing published" and returns no value instead of failing.
  if (!racine.estObjet() || racine["build"].estNul())
    co_return std::nullopt;
  co_return VersionPubliee::json(racine);
}

QCoro::Task<PageMouvements> _page(QCoro::Task<json::Document> tache)
{
  const json::Document reponse = co_await std::move(tache);
  PageMouvements page;
  for (const json::Valeur& item : _resultats(reponse))
    page.mouvements.push_back(MouvementStock::json(item));
  // Only whether there is a next page is kept, not its link: the caller asks for it by number
  // through mouvements(). The kind is tested first because a bare list has no "next" to look up.
  page.suivante = reponse.racine().estObjet() && !reponse.racine()["next"].estNul();
  co_return page;
}

// Chains on a task that already yields a model, so a failure while reading the dashboard passes
// through the await to the caller.
QCoro::Task<QList<Machine>> _machinesDuTableau(QCoro::Task<TableauDeBord> tache)
{
  const TableauDeBord tableau = co_await std::move(tache);
  co_return tableau.machines;
}

// Turns a refusal found before any request into a failed task. Being a coroutine, it stores the
// exception and rethrows it at the caller's await, where a failed request is handled too; a throw
// in the plain function would escape at the call itself.
QCoro::Task<Travail> _refus(QString raison)
{
  throw std::invalid_argument(raison.toStdString());
  // Never reached, but it must stay: it is what makes this function a coroutine. Without it the
  // throw would happen at once.
  co_return Travail{};
}

// Trimmed free text, put only when not empty.
void _siTexte(json::Ecrit& corps, const QString& cle, const QString& texte)
{
  // Text of blanks alone counts as empty and leaves the key out. Callers that must send an emptied
  // text, such as modifierConge(), insert it themselves.
  const QString t = texte.trimmed();
  if (!t.isEmpty())
    corps.inserer(cle, t);
}

// A query flag: "1", only when set.
void _drapeau(Requete& requete, const QString& cle, bool valeur)
{
  if (valeur)
    requete.emplace_back(cle, QStringLiteral("1"));
}

// A filter, left out when it is "tous".
void _filtre(Requete& requete, const QString& filtre)
{
  if (filtre != QLatin1String("tous"))
    requete.emplace_back(QStringLiteral("filtre"), filtre);
}

// An empty list of ids gives an empty JSON list, which still appears in the body.
json::Ecrit _entiers(const QList<qint64>& ids)
{
  json::Ecrit liste = json::Ecrit::liste();
  for (qint64 id : ids)
    liste.ajouter(static_cast<long long>(id));
  return liste;
}

// Ids 3, 7 and 12 give "3,7,12"; an empty list gives an empty text, so callers test for that
// before adding the parameter.
QString _joints(const QList<qint64>& ids)
{
  QStringList textes;
  for (qint64 id : ids)
    textes << QString::number(id);
  return textes.join(u',');
}

json::Ecrit _vide()
{
  return json::Ecrit::objet();
}

// Fills the single "%1" of a relative path: "travaux/%1/" with 42 gives "travaux/42/". Only
// numeric ids pass through here, so nothing needs escaping.
QString _c(const char* modele, qint64 id)
{
  return QString::fromLatin1(modele).arg(id);
}

// The fields of a store or vehicle file.
Requete _champsFichier(const QString& type, const std::optional<QString>& nom)
{
  // The type is always sent. A name that is absent or blank is left out altogether, not sent as an
  // empty field.
  Requete champs{{QStringLiteral("type"), type}};
  if (nom && !nom->trimmed().isEmpty())
    champs.emplace_back(QStringLiteral("nom"), nom->trimmed());
  return champs;
}

// Common body for asking for leave and for editing it. Both half-day flags are sent even when
// false, so an edit can switch one off; the query of decompteConge() sends them only when true.
json::Ecrit _corpsConge(const QString& type, const QDate& debut, bool debutApresMidi, const QDate& fin,
                        bool finMidi)
{
  return json::Ecrit::objet({{"type", type},
                             {"debut", _jour(debut)},
                             {"debut_apres_midi", debutApresMidi},
                             {"fin", _jour(fin)},
                             {"fin_midi", finMidi}});
}

json::Ecrit _corpsFrais(const QString& libelle, double montant)
{
  // The amount travels as text with three decimals, not as a JSON number: 12.5 becomes "12.500".
  return json::Ecrit::objet({{"libelle", libelle}, {"montant_ht", envoi::decimales(montant, 3)}});
}

} // namespace

Tenzal::Tenzal(ClientApi& client) : api(client) {}

// --- Work orders and the production flow ---

QCoro::Task<QList<TravailCarte>> Tenzal::travaux(QString filtre, bool mesTravaux, QString recherche,
                                                 bool tous)
{
  // With a blank search, the "tous" filter and both flags false, the query stays empty.
  Requete q;
  if (!recherche.trimmed().isEmpty())
    q.emplace_back(QStringLiteral("recherche"), recherche.trimmed());
  _filtre(q, filtre);
  _drapeau(q, QStringLiteral("mes_travaux"), mesTravaux);
  // This flag is a parameter of its own, distinct from the filter value "tous", which _filtre()
  // drops.
  _drapeau(q, QStringLiteral("tous"), tous);
  return _listeResultats<TravailCarte>(api.get(QStringLiteral("travaux/"), std::move(q)));
}

QCoro::Task<Travail> Tenzal::travail(qint64 id)
{
  return _modele<Travail>(api.get(_c("travaux/%1/", id)));
}

QCoro::Task<Travail> Tenzal::creerTravail(json::Ecrit carte)
{
  return _modele<Travail>(api.post(QStringLiteral("travaux/"), std::move(carte)));
}

QCoro::Task<Travail> Tenzal::modifierTravail(qint64 id, json::Ecrit carte)
{
  return _modele<Travail>(api.patch(_c("travaux/%1/", id), std::move(carte)));
}

QCoro::Task<PointDeVente> Tenzal::ajouterPointDeVente(qint64 travail, json::Ecrit carte)
{
  // The answer is read as the new point of sale alone, so a work order the caller already holds
  // does not contain it yet.
  return _modele<PointDeVente>(api.post(_c("travaux/%1/points-de-vente/", travail), std::move(carte)));
}

// Runs one action of the flow, named by its code in the path, with an optional comment and extra
// data in the body. An unusable code gives a failed task before any request starts.
QCoro::Task<Travail> Tenzal::transition(qint64 travail, QString code, QString commentaire,
                                        std::optional<json::Ecrit> donnees)
{
  // The code comes from the server: it must stay one path segment.
  if (code.isEmpty() || code == QLatin1String(".") || code == QLatin1String(".."))
    return _refus(QStringLiteral("Action du flux sans code valable : rien n’a été envoyé."));
  json::Ecrit corps = _vide();
  _siTexte(corps, QStringLiteral("commentaire"), commentaire);
  // The extra data goes in at the top level, beside the comment and in its own key order, not
  // nested under a key. Data that is not an object is ignored.
  if (donnees && donnees->estObjet()) {
    const std::vector<QString>& cles = donnees->cles();
    for (std::size_t i = 0; i < cles.size(); ++i)
      corps.inserer(cles[i], *donnees->valeur(cles[i]));
  }
  // A slash in the code is encoded, so "a/b" becomes "a%2Fb" and stays one segment. Dots are left
  // as they are by the encoding, which is why "." and ".." are refused above.
  const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(code));
  // The segment is appended after _c() has filled in the id, so arg() never sees its percent
  // signs, which it could take for place markers.
  return _modele<Travail>(
      api.post(_c("travaux/%1/transitions/", travail) + segment + u'/', std::move(corps)));
}

QCoro::Task<Travail> Tenzal::revenir(qint64 travail, QString statut, QString commentaire)
{
  // The comment is always in the body, even when empty; transition() leaves a blank one out.
  json::Ecrit corps = json::Ecrit::objet({{"statut", statut}, {"commentaire", commentaire.trimmed()}});
  return _modele<Travail>(api.post(_c("travaux/%1/revenir/", travail), std::move(corps)));
}

QCoro::Task<Travail> Tenzal::pause(qint64 travail)
{
  // The path says it all; the body is an empty object.
  return _modele<Travail>(api.post(_c("travaux/%1/pause/", travail), _vide()));
}

QCoro::Task<Travail> Tenzal::reprendre(qint64 travail)
{
  return _modele<Travail>(api.post(_c("travaux/%1/reprendre/", travail), _vide()));
}

QCoro::Task<Bat> Tenzal::deposerBat(qint64 travail, QByteArray octets, QString nomFichier, QString note)
{
  // Upload fields travel as name and text pairs beside the file, so a blank note is simply not
  // added.
  Requete champs;
  if (!note.trimmed().isEmpty())
    champs.emplace_back(QStringLiteral("note"), note.trimmed());
  return _modele<Bat>(api.envoyerFichier(_c("travaux/%1/bats/", travail), std::move(nomFichier),
                                         std::move(octets), std::move(champs)));
}

// Addressed by the point of sale, but the answer is read as the whole work order, which can
// replace the one the caller holds.
QCoro::Task<Travail> Tenzal::deciderBriefDuPoint(qint64 pointDeVente, QString decision, QString commentaire)
{
  json::Ecrit corps = json::Ecrit::objet({{"decision", decision}});
  _siTexte(corps, QStringLiteral("commentaire"), commentaire);
  return _modele<Travail>(api.post(_c("points-de-vente/%1/brief/", pointDeVente), std::move(corps)));
}

QCoro::Task<BonLivraison> Tenzal::creerBonLivraison(qint64 travail, json::Ecrit carte)
{
  return _modele<BonLivraison>(api.post(_c("travaux/%1/bons-livraison/", travail), std::move(carte)));
}

QCoro::Task<BonLivraison> Tenzal::modifierBonLivraison(qint64 bon, json::Ecrit carte)
{
  return _modele<BonLivraison>(api.patch(_c("bons-livraison/%1/", bon), std::move(carte)));
}

QCoro::Task<Photo> Tenzal::ajouterPhoto(qint64 travail, QString moment, QByteArray octets, QString nomFichier,
                                        std::optional<qint64> pointDeVente)
{
  Requete champs{{QStringLiteral("moment"), moment}};
  // Without a point of sale the field is left out, so the photo is sent for the work order alone.
  if (pointDeVente)
    champs.emplace_back(QStringLiteral("point_de_vente"), QString::number(*pointDeVente));
  return _modele<Photo>(api.envoyerFichier(_c("travaux/%1/photos/", travail), std::move(nomFichier),
                                           std::move(octets), std::move(champs)));
}

QCoro::Task<Travail> Tenzal::envoyerMessageVocal(qint64 travail, QByteArray octets, QString nomFichier,
                                                 std::chrono::milliseconds duree)
{
  // Whole seconds, cut and not rounded: 2900 ms is sent as "2" and 900 ms as "0".
  const auto secondes = std::chrono::duration_cast<std::chrono::seconds>(duree).count();
  Requete champs{{QStringLiteral("duree"), QString::number(secondes)}};
  return _modele<Travail>(api.envoyerFichier(_c("travaux/%1/instructions-pose/vocal/", travail),
                                             std::move(nomFichier), std::move(octets), std::move(champs)));
}

QCoro::Task<Travail> Tenzal::supprimerMessageVocal(qint64 travail)
{
  // The reader expects the work order in the answer to this deletion; an empty answer would fail
  // in _objet().
  return _modele<Travail>(api.supprimer(_c("travaux/%1/instructions-pose/vocal/", travail)));
}

// The answer is returned as a raw document with no check of its shape. The message is trimmed but
// sent even if nothing is left, so a blank one must be stopped by the caller.
QCoro::Task<json::Document> Tenzal::commenter(qint64 travail, QString message)
{
  return api.post(_c("travaux/%1/commentaires/", travail),
                  json::Ecrit::objet({{"message", message.trimmed()}}));
}

QCoro::Task<Justificatif> Tenzal::justificatifEnvoye(qint64 travail)
{
  return _modele<Justificatif>(api.post(_c("travaux/%1/justificatif/envoye/", travail), _vide()));
}

QCoro::Task<QByteArray> Tenzal::briefExcel(qint64 travail)
{
  return api.telecharger(_c("travaux/%1/brief/xlsx/", travail), ClientApi::Contenu::Xlsx);
}

QCoro::Task<QByteArray> Tenzal::briefPdf(qint64 travail)
{
  return api.telecharger(_c("travaux/%1/brief/pdf/", travail), ClientApi::Contenu::Pdf);
}

QCoro::Task<QByteArray> Tenzal::fichier(QString adresse, ClientApi::Contenu attendu)
{
  // The address is passed on as given: no id is filled in and nothing is encoded here.
  return api.telecharger(std::move(adresse), attendu);
}

QCoro::Task<QList<ColonneProduction>> Tenzal::production(QString filtre)
{
  Requete q;
  _filtre(q, filtre);
  return _liste<ColonneProduction>(api.get(QStringLiteral("production/"), std::move(q)));
}

QCoro::Task<Taches> Tenzal::taches()
{
  return _modele<Taches>(api.get(QStringLiteral("taches/")));
}

QCoro::Task<TableauDeBord> Tenzal::tableauDeBord()
{
  return _modele<TableauDeBord>(api.get(QStringLiteral("tableau-de-bord/")));
}

QCoro::Task<ElementTravail> Tenzal::exemplaires(qint64 element, qint64 exemplaires)
{
  // A count of copies goes out as a JSON integer, while measured quantities go out as
  // fixed-decimal text.
  json::Ecrit corps = json::Ecrit::objet({{"exemplaires", static_cast<long long>(exemplaires)}});
  return _modele<ElementTravail>(api.post(_c("elements/%1/exemplaires/", element), std::move(corps)));
}

QCoro::Task<ElementTravail> Tenzal::marquerImprime(qint64 element, double consommation, double gache)
{
  // Both quantities are rounded to two decimals and always sent: a waste of zero is sent as
  // "0.00", not left out.
  json::Ecrit corps = json::Ecrit::objet(
      {{"consommation", envoi::decimales(consommation, 2)}, {"gache", envoi::decimales(gache, 2)}});
  return _modele<ElementTravail>(api.post(_c("elements/%1/imprime/", element), std::move(corps)));
}

// Uses the same endpoint as a print, with consumption and waste at zero, so any change to
// marquerImprime() applies here too.
QCoro::Task<ElementTravail> Tenzal::marquerRecue(qint64 element)
{
  return marquerImprime(element, 0, 0);
}

// Undoes marquerImprime() by deleting at the path that it posts to.
QCoro::Task<ElementTravail> Tenzal::annulerImpression(qint64 element)
{
  return _modele<ElementTravail>(api.supprimer(_c("elements/%1/imprime/", element)));
}

// The answer is read as the whole work order and not as one element, since the request can also
// cover its other elements.
QCoro::Task<Travail> Tenzal::changerMatiere(qint64 element, qint64 article, bool autresElements)
{
  json::Ecrit corps =
      json::Ecrit::objet({{"matiere", static_cast<long long>(article)}, {"autres_elements", autresElements}});
  return _modele<Travail>(api.post(_c("elements/%1/matiere/", element), std::move(corps)));
}

QCoro::Task<json::Document> Tenzal::sousTraitance(qint64 element, json::Ecrit carte)
{
  // The answer is handed back unread; a caller that needs the updated element must read the
  // document or fetch the work order again.
  return api.patch(_c("elements/%1/", element), std::move(carte));
}

QCoro::Task<QList<Client>> Tenzal::clients()
{
  return _liste<Client>(api.get(QStringLiteral("clients/")));
}

QCoro::Task<Client> Tenzal::creerClient(json::Ecrit carte)
{
  return _modele<Client>(api.post(QStringLiteral("clients/"), std::move(carte)));
}

// --- Stock of materials ---

QCoro::Task<QList<ArticleStock>> Tenzal::articles()
{
  return _listeResultats<ArticleStock>(api.get(QStringLiteral("stock/articles/")));
}

QCoro::Task<ArticleStock> Tenzal::modifierArticle(qint64 article, json::Ecrit carte)
{
  return _modele<ArticleStock>(api.patch(_c("stock/articles/%1/", article), std::move(carte)));
}

QCoro::Task<ArticleStock> Tenzal::receptionner(qint64 article, QString document,
                                               std::optional<qint64> fournisseur,
                                               std::optional<double> montant,
                                               std::optional<qint64> nombreRouleaux, QString note,
                                               std::optional<double> quantite)
{
  // Optional values that are not given are left out of the body, while the document and the note
  // are always sent, trimmed, even when empty. Quantities take two decimals and amounts three: 1.5
  // goes out as "1.50" and 2.675 as "2.675". No optional value is required here.
  json::Ecrit corps = _vide();
  if (nombreRouleaux)
    corps.inserer(QStringLiteral("nombre_rouleaux"), static_cast<long long>(*nombreRouleaux));
  if (quantite)
    corps.inserer(QStringLiteral("quantite"), envoi::decimales(*quantite, 2));
  if (montant)
    corps.inserer(QStringLiteral("montant_ht"), envoi::decimales(*montant, 3));
  if (fournisseur)
    corps.inserer(QStringLiteral("fournisseur"), static_cast<long long>(*fournisseur));
  corps.inserer(QStringLiteral("document"), document.trimmed());
  corps.inserer(QStringLiteral("note"), note.trimmed());
  return _modele<ArticleStock>(api.post(_c("stock/articles/%1/reception/", article), std::move(corps)));
}

QCoro::Task<ArticleStock> Tenzal::declarerPerte(qint64 article, QString note, double quantite)
{
  json::Ecrit corps =
      json::Ecrit::objet({{"quantite", envoi::decimales(quantite, 2)}, {"note", note.trimmed()}});
  return _modele<ArticleStock>(api.post(_c("stock/articles/%1/perte/", article), std::move(corps)));
}

QCoro::Task<ArticleStock> Tenzal::inventorier(qint64 article, double stockCompte, QString note)
{
  // Sends the counted stock itself; no difference from the known stock is worked out on this side.
  json::Ecrit corps =
      json::Ecrit::objet({{"stock_compte", envoi::decimales(stockCompte, 2)}, {"note", note.trimmed()}});
  return _modele<ArticleStock>(api.post(_c("stock/articles/%1/inventaire/", article), std::move(corps)));
}

QCoro::Task<ArticleStock> Tenzal::mettreEnMachine(qint64 article, QString note, double quantite)
{
  json::Ecrit corps =
      json::Ecrit::objet({{"quantite", envoi::decimales(quantite, 2)}, {"note", note.trimmed()}});
  return _modele<ArticleStock>(api.post(_c("stock/articles/%1/mise-en-machine/", article), std::move(corps)));
}

QCoro::Task<PageMouvements> Tenzal::mouvements(std::optional<qint64> article, qint64 page,
                                               std::optional<QString> type)
{
  // Absent filters are left out, but the page number is always sent. When paging on, pass the same
  // filters again, or the pages will not belong to the same list.
  Requete q;
  if (article)
    q.emplace_back(QStringLiteral("article"), QString::number(*article));
  if (type)
    q.emplace_back(QStringLiteral("type"), *type);
  q.emplace_back(QStringLiteral("page"), QString::number(page));
  // The size is fixed because a page number only has a meaning for a given size: at 50, 120
  // movements take three pages.
  q.emplace_back(QStringLiteral("taille"), QStringLiteral("50"));
  return _page(api.get(QStringLiteral("stock/mouvements/"), std::move(q)));
}

QCoro::Task<QList<TypeMatiere>> Tenzal::typesMatiere()
{
  return _liste<TypeMatiere>(api.get(QStringLiteral("stock/types/")));
}

// Updates with PATCH when an id is given and creates with POST when it is not. Only one branch of
// the conditional runs, so the card is moved once. The suppliers, stores, vehicles and roles are
// saved in the same way.
QCoro::Task<TypeMatiere> Tenzal::enregistrerType(std::optional<qint64> id, json::Ecrit carte)
{
  return _modele<TypeMatiere>(id ? api.patch(_c("stock/types/%1/", *id), std::move(carte))
                                 : api.post(QStringLiteral("stock/types/"), std::move(carte)));
}

QCoro::Task<json::Document> Tenzal::supprimerType(qint64 id)
{
  // Deletions of this kind hand back the raw document, so no particular shape is asked of the
  // answer here.
  return api.supprimer(_c("stock/types/%1/", id));
}

// --- Suppliers and supplier documents ---

QCoro::Task<QList<Fournisseur>> Tenzal::fournisseurs()
{
  return _liste<Fournisseur>(api.get(QStringLiteral("stock/fournisseurs/")));
}

QCoro::Task<Fournisseur> Tenzal::enregistrerFournisseur(std::optional<qint64> id, json::Ecrit carte)
{
  return _modele<Fournisseur>(id ? api.patch(_c("stock/fournisseurs/%1/", *id), std::move(carte))
                                 : api.post(QStringLiteral("stock/fournisseurs/"), std::move(carte)));
}

QCoro::Task<QList<PieceFournisseur>> Tenzal::pieces()
{
  return _listeResultats<PieceFournisseur>(api.get(QStringLiteral("stock/pieces/")));
}

QCoro::Task<PieceFournisseur> Tenzal::piece(qint64 id)
{
  return _modele<PieceFournisseur>(api.get(_c("stock/pieces/%1/", id)));
}

QCoro::Task<PieceFournisseur> Tenzal::deposerPiece(QByteArray octets, QString nomFichier)
{
  // Sends the file alone, without form fields, and reads back the supplier document.
  return _modele<PieceFournisseur>(
      api.envoyerFichier(QStringLiteral("stock/pieces/"), std::move(nomFichier), std::move(octets)));
}

QCoro::Task<PieceFournisseur> Tenzal::relirePiece(qint64 id)
{
  // The only call here that goes through postLong, and it passes no body.
  return _modele<PieceFournisseur>(api.postLong(_c("stock/pieces/%1/relire/", id)));
}

QCoro::Task<PieceFournisseur> Tenzal::receptionnerPiece(qint64 id, json::Ecrit carte)
{
  return _modele<PieceFournisseur>(api.post(_c("stock/pieces/%1/receptionner/", id), std::move(carte)));
}

QCoro::Task<json::Document> Tenzal::supprimerPiece(qint64 id)
{
  return api.supprimer(_c("stock/pieces/%1/", id));
}

// --- Machines ---

QCoro::Task<QList<Machine>> Tenzal::machinesActives()
{
  return _liste<Machine>(api.get(QStringLiteral("machines/")));
}

// Takes the machines out of the dashboard, so it costs a full dashboard request and fails if any
// part of that answer cannot be read. machinesActives() asks the machine list directly.
QCoro::Task<QList<Machine>> Tenzal::machines()
{
  return _machinesDuTableau(tableauDeBord());
}

QCoro::Task<json::Document> Tenzal::changerEtatMachine(qint64 machine, QString statut, QString note,
                                                       std::optional<double> vitesse)
{
  // The note is sent as typed, untrimmed, and even when empty. The speed is added only when given,
  // with one decimal: 12.34 becomes "12.3".
  json::Ecrit corps = json::Ecrit::objet({{"statut", statut}, {"note_statut", note}});
  if (vitesse)
    corps.inserer(QStringLiteral("vitesse_m2_h"), envoi::decimales(*vitesse, 1));
  return api.patch(_c("machines/%1/", machine), std::move(corps));
}

// --- Bank of stores ---

QCoro::Task<QList<MagasinResume>> Tenzal::magasins()
{
  // Read on the thread pool, as is the vehicle list, so a long list does not hold up the awaiting
  // thread while its models are built.
  return _listeEnFond<MagasinResume>(api.get(QStringLiteral("magasins/")));
}

QCoro::Task<Magasin> Tenzal::magasin(qint64 id)
{
  return _modele<Magasin>(api.get(_c("magasins/%1/", id)));
}

QCoro::Task<Magasin> Tenzal::enregistrerMagasin(std::optional<qint64> id, json::Ecrit carte)
{
  return _modele<Magasin>(id ? api.patch(_c("magasins/%1/", *id), std::move(carte))
                             : api.post(QStringLiteral("magasins/"), std::move(carte)));
}

QCoro::Task<json::Document> Tenzal::supprimerMagasin(qint64 id)
{
  return api.supprimer(_c("magasins/%1/", id));
}

QCoro::Task<Magasin> Tenzal::ajouterMobilier(qint64 magasin, json::Ecrit carte)
{
  return _modele<Magasin>(api.post(_c("magasins/%1/mobilier/", magasin), std::move(carte)));
}

// A fitting is addressed by its own id, without the store's, yet the answer is read as the whole
// store. Files and vehicle measures follow the same pattern: adding takes the parent's id, editing
// and deleting take the child's, and each answers with the parent.
QCoro::Task<Magasin> Tenzal::modifierMobilier(qint64 mobilier, json::Ecrit carte)
{
  return _modele<Magasin>(api.patch(_c("mobilier-magasins/%1/", mobilier), std::move(carte)));
}

QCoro::Task<Magasin> Tenzal::supprimerMobilier(qint64 mobilier)
{
  return _modele<Magasin>(api.supprimer(_c("mobilier-magasins/%1/", mobilier)));
}

QCoro::Task<Magasin> Tenzal::ajouterFichierMagasin(qint64 magasin, QByteArray octets, QString nomFichier,
                                                   QString type, std::optional<QString> nom)
{
  return _modele<Magasin>(api.envoyerFichier(_c("magasins/%1/fichiers/", magasin), std::move(nomFichier),
                                             std::move(octets), _champsFichier(type, nom)));
}

QCoro::Task<Magasin> Tenzal::modifierFichierMagasin(qint64 fichier, json::Ecrit carte)
{
  return _modele<Magasin>(api.patch(_c("fichiers-magasins/%1/", fichier), std::move(carte)));
}

QCoro::Task<Magasin> Tenzal::supprimerFichierMagasin(qint64 fichier)
{
  return _modele<Magasin>(api.supprimer(_c("fichiers-magasins/%1/", fichier)));
}

// --- Bank of vehicles ---

QCoro::Task<QList<VehiculeResume>> Tenzal::vehicules()
{
  return _listeEnFond<VehiculeResume>(api.get(QStringLiteral("vehicules/")));
}

QCoro::Task<Vehicule> Tenzal::vehicule(qint64 id)
{
  return _modele<Vehicule>(api.get(_c("vehicules/%1/", id)));
}

QCoro::Task<Vehicule> Tenzal::enregistrerVehicule(std::optional<qint64> id, json::Ecrit carte)
{
  return _modele<Vehicule>(id ? api.patch(_c("vehicules/%1/", *id), std::move(carte))
                              : api.post(QStringLiteral("vehicules/"), std::move(carte)));
}

QCoro::Task<json::Document> Tenzal::supprimerVehicule(qint64 id)
{
  return api.supprimer(_c("vehicules/%1/", id));
}

// Takes the vehicle's id, whereas the two methods below take the measure's id. Both are plain
// integers, so the compiler will not notice a mix-up.
QCoro::Task<Vehicule> Tenzal::ajouterMesure(qint64 vehicule, json::Ecrit carte)
{
  return _modele<Vehicule>(api.post(_c("vehicules/%1/mesures/", vehicule), std::move(carte)));
}

QCoro::Task<Vehicule> Tenzal::modifierMesure(qint64 mesure, json::Ecrit carte)
{
  return _modele<Vehicule>(api.patch(_c("mesures-vehicules/%1/", mesure), std::move(carte)));
}

QCoro::Task<Vehicule> Tenzal::supprimerMesure(qint64 mesure)
{
  return _modele<Vehicule>(api.supprimer(_c("mesures-vehicules/%1/", mesure)));
}

QCoro::Task<Vehicule> Tenzal::ajouterFichierVehicule(qint64 vehicule, QByteArray octets, QString nomFichier,
                                                     QString type, std::optional<QString> nom)
{
  return _modele<Vehicule>(api.envoyerFichier(_c("vehicules/%1/fichiers/", vehicule), std::move(nomFichier),
                                              std::move(octets), _champsFichier(type, nom)));
}

QCoro::Task<Vehicule> Tenzal::modifierFichierVehicule(qint64 fichier, json::Ecrit carte)
{
  return _modele<Vehicule>(api.patch(_c("fichiers-vehicules/%1/", fichier), std::move(carte)));
}

QCoro::Task<Vehicule> Tenzal::supprimerFichierVehicule(qint64 fichier)
{
  return _modele<Vehicule>(api.supprimer(_c("fichiers-vehicules/%1/", fichier)));
}

// --- Leave ---

QCoro::Task<QList<Conge>> Tenzal::absences(bool enAttente, std::optional<QDate> du, std::optional<QDate> au)
{
  // The two bounds are independent: either one can be given without the other.
  Requete q;
  if (du)
    q.emplace_back(QStringLiteral("du"), _jour(*du));
  if (au)
    q.emplace_back(QStringLiteral("au"), _jour(*au));
  _drapeau(q, QStringLiteral("en_attente"), enAttente);
  return _liste<Conge>(api.get(QStringLiteral("conges/absences/"), std::move(q)));
}

QCoro::Task<QList<Conge>> Tenzal::congesAApprouver()
{
  return _liste<Conge>(api.get(QStringLiteral("conges/a-approuver/")));
}

QCoro::Task<Conge> Tenzal::demanderConge(QDate debut, bool debutApresMidi, QDate fin, bool finMidi,
                                         QString motif, std::optional<qint64> personne, QString type)
{
  json::Ecrit corps = _vide();
  // Sent only when leave is asked for a given person; otherwise the body names nobody.
  if (personne)
    corps.inserer(QStringLiteral("personne"), static_cast<long long>(*personne));
  // The shared period fields are copied key by key into this body, after the person.
  const json::Ecrit periode = _corpsConge(type, debut, debutApresMidi, fin, finMidi);
  for (const QString& cle : periode.cles())
    corps.inserer(cle, *periode.valeur(cle));
  _siTexte(corps, QStringLiteral("motif"), motif);
  return _modele<Conge>(api.post(QStringLiteral("conges/"), std::move(corps)));
}

QCoro::Task<Conge> Tenzal::modifierConge(qint64 id, QDate debut, bool debutApresMidi, QDate fin, bool finMidi,
                                         QString motif, QString type)
{
  json::Ecrit corps = _corpsConge(type, debut, debutApresMidi, fin, finMidi);
  // Inserted directly and not through _siTexte(), so that a reason the user has cleared is sent as
  // an empty text instead of being left out of the PATCH.
  corps.inserer(QStringLiteral("motif"), motif.trimmed());
  return _modele<Conge>(api.patch(_c("conges/%1/", id), std::move(corps)));
}

// Common path of the three decisions. The action goes into the path without encoding, which holds
// because the callers pass fixed words; a code from elsewhere would need the treatment found in
// transition(). The references are fine in a plain function, which is done with them before it
// returns the task.
QCoro::Task<Conge> Tenzal::_decisionConge(qint64 id, const QString& action, const QString& commentaire)
{
  json::Ecrit corps = _vide();
  _siTexte(corps, QStringLiteral("commentaire"), commentaire);
  return _modele<Conge>(api.post(_c("conges/%1/", id) + action + u'/', std::move(corps)));
}

QCoro::Task<Conge> Tenzal::approuverConge(qint64 id, QString commentaire)
{
  return _decisionConge(id, QStringLiteral("approuver"), commentaire);
}

QCoro::Task<Conge> Tenzal::refuserConge(qint64 id, QString commentaire)
{
  return _decisionConge(id, QStringLiteral("refuser"), commentaire);
}

QCoro::Task<Conge> Tenzal::annulerConge(qint64 id, QString commentaire)
{
  return _decisionConge(id, QStringLiteral("annuler"), commentaire);
}

QCoro::Task<DecompteConge> Tenzal::decompteConge(QDate debut, QDate fin, bool debutApresMidi, bool finMidi)
{
  // Both dates are required here, while a half-day flag that is false is left out of the query.
  Requete q{{QStringLiteral("debut"), _jour(debut)}, {QStringLiteral("fin"), _jour(fin)}};
  _drapeau(q, QStringLiteral("debut_apres_midi"), debutApresMidi);
  _drapeau(q, QStringLiteral("fin_midi"), finMidi);
  return _modele<DecompteConge>(api.get(QStringLiteral("conges/decompte/"), std::move(q)));
}

QCoro::Task<SoldeConges> Tenzal::soldeConges(qint64 personne, qint64 annee)
{
  Requete q{{QStringLiteral("annee"), QString::number(annee)}};
  return _modele<SoldeConges>(api.get(_c("conges/soldes/%1/", personne), std::move(q)));
}

QCoro::Task<QList<SoldeConges>> Tenzal::soldesConges(qint64 annee)
{
  Requete q{{QStringLiteral("annee"), QString::number(annee)}};
  return _liste<SoldeConges>(api.get(QStringLiteral("conges/soldes/"), std::move(q)));
}

QCoro::Task<SoldeConges> Tenzal::reglerDroitConges(qint64 personne, qint64 annee, double jours)
{
  // The days go out as a JSON number, not as fixed-decimal text, so envoi::decimales() does not
  // round them.
  json::Ecrit corps = json::Ecrit::objet({{"annee", static_cast<long long>(annee)}, {"jours", jours}});
  return _modele<SoldeConges>(api.post(_c("conges/soldes/%1/droit/", personne), std::move(corps)));
}

QCoro::Task<SoldeConges> Tenzal::corrigerSoldeConges(qint64 personne, qint64 annee, QString motif,
                                                     double jours)
{
  // The reason is always sent, trimmed, even when nothing is left of it.
  json::Ecrit corps = json::Ecrit::objet(
      {{"annee", static_cast<long long>(annee)}, {"jours", jours}, {"motif", motif.trimmed()}});
  return _modele<SoldeConges>(api.post(_c("conges/soldes/%1/corrections/", personne), std::move(corps)));
}

QCoro::Task<PlanningConges> Tenzal::planningConges(QDate mois)
{
  // Only the year and month count: any day of March 2024 gives "2024-03".
  const QString texte =
      QString::number(mois.year()) + u'-' + QStringLiteral("%1").arg(mois.month(), 2, 10, QLatin1Char('0'));
  return _modele<PlanningConges>(
      api.get(QStringLiteral("conges/planning/"), Requete{{QStringLiteral("mois"), texte}}));
}

// --- Team and administration ---

QCoro::Task<QList<Personne>> Tenzal::equipe()
{
  return _liste<Personne>(api.get(QStringLiteral("equipe/")));
}

QCoro::Task<QList<UtilisateurAdmin>> Tenzal::utilisateurs()
{
  return _liste<UtilisateurAdmin>(api.get(QStringLiteral("admin/utilisateurs/")));
}

QCoro::Task<std::pair<UtilisateurAdmin, QString>> Tenzal::creerUtilisateur(json::Ecrit carte)
{
  // Keep both halves of the result: the provisional password is returned beside the user and is
  // not stored here.
  return _utilisateurCree(api.post(QStringLiteral("admin/utilisateurs/"), std::move(carte)));
}

QCoro::Task<UtilisateurAdmin> Tenzal::modifierUtilisateur(qint64 id, json::Ecrit carte)
{
  return _modele<UtilisateurAdmin>(api.patch(_c("admin/utilisateurs/%1/", id), std::move(carte)));
}

QCoro::Task<json::Document> Tenzal::deconnecterUtilisateur(qint64 id)
{
  return api.post(_c("admin/utilisateurs/%1/deconnecter/", id), _vide());
}

// Sent as a POST, so do not treat it as a read to repeat at will, for instance just to show the
// password again.
QCoro::Task<QString> Tenzal::motDePasseProvisoire(qint64 id)
{
  return _motDePasse(api.post(_c("admin/utilisateurs/%1/mot-de-passe/", id), _vide()));
}

QCoro::Task<QList<RoleAdmin>> Tenzal::roles()
{
  return _liste<RoleAdmin>(api.get(QStringLiteral("admin/roles/")));
}

QCoro::Task<RoleAdmin> Tenzal::enregistrerRole(std::optional<qint64> id, json::Ecrit carte)
{
  return _modele<RoleAdmin>(id ? api.patch(_c("admin/roles/%1/", *id), std::move(carte))
                               : api.post(QStringLiteral("admin/roles/"), std::move(carte)));
}

QCoro::Task<json::Document> Tenzal::supprimerRole(qint64 id)
{
  return api.supprimer(_c("admin/roles/%1/", id));
}

QCoro::Task<Catalogue> Tenzal::catalogue()
{
  return _modele<Catalogue>(api.get(QStringLiteral("catalogue/")));
}

QCoro::Task<QList<AppareilConnecte>> Tenzal::appareils()
{
  return _liste<AppareilConnecte>(api.get(QStringLiteral("admin/appareils/")));
}

QCoro::Task<json::Document> Tenzal::deconnecterAppareil(qint64 id)
{
  return api.supprimer(_c("admin/appareils/%1/", id));
}

QCoro::Task<Parametres> Tenzal::parametres()
{
  return _modele<Parametres>(api.get(QStringLiteral("admin/parametres/")));
}

QCoro::Task<Parametres> Tenzal::modifierParametres(json::Ecrit carte)
{
  // The settings are a single resource without an id, and the answer is read as the settings after
  // the change.
  return _modele<Parametres>(api.patch(QStringLiteral("admin/parametres/"), std::move(carte)));
}

// --- Notifications and published version ---

QCoro::Task<QList<NotificationTenzal>> Tenzal::notifications()
{
  return _listeResultats<NotificationTenzal>(api.get(QStringLiteral("notifications/")));
}

QCoro::Task<qint64> Tenzal::compteurNotifications()
{
  return _nonLues(api.get(QStringLiteral("notifications/compteur/")));
}

QCoro::Task<qint64> Tenzal::lireNotifications(std::optional<QList<qint64>> ids)
{
  // No ids and an empty list are two different requests: the first sends an empty object, the
  // second an "ids" key with an empty list. The answer carries the unread count, so a caller can
  // update its display without asking compteurNotifications().
  json::Ecrit corps = _vide();
  if (ids)
    corps.inserer(QStringLiteral("ids"), _entiers(*ids));
  return _nonLues(api.post(QStringLiteral("notifications/lire/"), std::move(corps)));
}

QCoro::Task<std::optional<VersionPubliee>> Tenzal::versionPubliee()
{
  return _version(api.get(QStringLiteral("application/")));
}

// --- Costs, time entries, fees, margin report and billing ---

QCoro::Task<ReferencesCouts> Tenzal::referencesCouts()
{
  return _modele<ReferencesCouts>(api.get(QStringLiteral("couts/references/")));
}

QCoro::Task<json::Document> Tenzal::modifierCoutsMachine(qint64 machine, std::optional<double> encreM2,
                                                         std::optional<double> machineM2)
{
  // A cost that is not given still keeps its key, with a default-built value, so both keys are
  // always in the body. In changerEtatMachine(), which patches the same path, an absent speed
  // drops its key instead. A given cost has three decimals: 0.5 becomes "0.500".
  auto cout = [](const std::optional<double>& v) {
    return v ? json::Ecrit(envoi::decimales(*v, 3)) : json::Ecrit();
  };
  json::Ecrit corps =
      json::Ecrit::objet({{"cout_encre_m2", cout(encreM2)}, {"cout_machine_m2", cout(machineM2)}});
  return api.patch(_c("machines/%1/", machine), std::move(corps));
}

QCoro::Task<Travail> Tenzal::ajouterTemps(qint64 travail, json::Ecrit carte)
{
  return _modele<Travail>(api.post(_c("travaux/%1/temps/", travail), std::move(carte)));
}

// Addressed by the time entry's id, not the work order's, though the answer is read as the whole
// work order.
QCoro::Task<Travail> Tenzal::modifierTemps(qint64 temps, json::Ecrit carte)
{
  return _modele<Travail>(api.patch(_c("temps/%1/", temps), std::move(carte)));
}

QCoro::Task<Travail> Tenzal::supprimerTemps(qint64 temps)
{
  return _modele<Travail>(api.supprimer(_c("temps/%1/", temps)));
}

QCoro::Task<Travail> Tenzal::ajouterFrais(qint64 travail, QString libelle, double montant)
{
  return _modele<Travail>(api.post(_c("travaux/%1/frais/", travail), _corpsFrais(libelle, montant)));
}

QCoro::Task<Travail> Tenzal::modifierFrais(qint64 frais, QString libelle, double montant)
{
  // An edit sends both the label and the amount, even if only one has changed, so the caller must
  // pass the current value of the other.
  return _modele<Travail>(api.patch(_c("frais/%1/", frais), _corpsFrais(libelle, montant)));
}

QCoro::Task<Travail> Tenzal::supprimerFrais(qint64 frais)
{
  return _modele<Travail>(api.supprimer(_c("frais/%1/", frais)));
}

QCoro::Task<RapportMarges> Tenzal::rapportMarges(QDate du, QDate au)
{
  Requete q{{QStringLiteral("du"), _jour(du)}, {QStringLiteral("au"), _jour(au)}};
  return _modele<RapportMarges>(api.get(QStringLiteral("rapports/marges/"), std::move(q)));
}

QCoro::Task<QByteArray> Tenzal::rapportMargesCsv(QDate du, QDate au)
{
  // The query is written into the path, since the download call is given only a path and a content
  // kind. The dates hold digits and hyphens only, so they need no escaping.
  return api.telecharger(QStringLiteral("rapports/marges/csv/?du=") + _jour(du) + QStringLiteral("&au=") +
                             _jour(au),
                         ClientApi::Contenu::Csv);
}

QCoro::Task<QList<TravailAFacturer>> Tenzal::travauxAFacturer(QList<qint64> clients, std::optional<QDate> du,
                                                              std::optional<QDate> au, QStringList etats)
{
  Requete q;
  // An empty client list adds no parameter, so it means no filter on clients.
  if (!clients.isEmpty())
    q.emplace_back(QStringLiteral("clients"), _joints(clients));
  if (du)
    q.emplace_back(QStringLiteral("du"), _jour(*du));
  if (au)
    q.emplace_back(QStringLiteral("au"), _jour(*au));
  // Always sent, even when the list is empty. The states are joined with commas, so a state must
  // not contain one.
  q.emplace_back(QStringLiteral("etats"), etats.join(u','));
  return _liste<TravailAFacturer>(api.get(QStringLiteral("facturation/travaux/"), std::move(q)));
}

QCoro::Task<QByteArray> Tenzal::exporterFacturation(QList<qint64> travaux, bool detail)
{
  json::Ecrit corps = json::Ecrit::objet({{"travaux", _entiers(travaux)}, {"detail", detail}});
  // Only the body is passed; the path is not chosen here. An empty selection is still sent, as an
  // empty list.
  return api.telechargerApres(std::move(corps));
}
