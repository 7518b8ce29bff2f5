// The facade against the real local server: for every operation, the request it sends (verb, path,
// query, body, content type, time limit) and how it reads the answer; then the bodies and answers
// whose keys or shape depend on the arguments.
#include "api/tenzal.h"
#include "support/attente.h"
#include "support/serveur_test.h"

#include <QTest>

#include <functional>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// --- How a result is written down, so that every row compares one text ---

QString decrire(qint64 n)
{
  return QString::number(n);
}
QString decrire(const QString& s)
{
  return s;
}
QString decrire(const QByteArray& octets)
{
  // Decoding as UTF-8 is lossy for arbitrary bytes, but the expected text is converted from bytes
  // in the same way, so the two sides stay comparable. The prefix keeps a raw answer apart from a
  // text result with the same characters.
  return QStringLiteral("octets:") + QString::fromUtf8(octets);
}
QString decrire(const json::Document& d)
{
  // An absent document, which the rows expect after an empty 204, gets a word of its own, so it
  // can't be mistaken for a document whose source is empty. Otherwise the source text is compared,
  // which shows that the answer was passed on without being rewritten.
  return d.estAbsent() ? QStringLiteral("brut:absent")
                       : QStringLiteral("brut:") + QString::fromUtf8(d.source());
}
QString decrire(const Bat& b)
{
  // The space is written even when the address is empty: an answer of {"id":1} must read as "v1 "
  // with the trailing space, which also pins the version expected when the answer carries none.
  return QStringLiteral("v%1 %2").arg(b.version).arg(b.url);
}
QString decrire(const Justificatif& j)
{
  return j.url;
}
QString decrire(const MouvementStock& m)
{
  // Writes the article's id, not the movement's. In the row "mouvements" the movements are 1 and 2
  // and their articles 7 and 8, so the expected "[7,8]" proves that the nested article was read.
  // As a plain function it wins over the template for types with an id.
  return QString::number(m.article.id);
}
QString decrire(const Catalogue& c)
{
  QStringList codes;
  for (const auto& d : c.droits)
    codes << d.code;
  return codes.join(u',');
}
QString decrire(const Parametres& p)
{
  // Writes the whole set of values back as JSON, so a lost, added or altered setting changes the
  // text, unlike the overloads that show a single member.
  return QString::fromUtf8(p.valeurs.enTexte());
}
QString decrire(const ReferencesCouts& r)
{
  // A missing coefficient becomes -1, so that it differs from a coefficient of 0 that was really
  // sent.
  return QString::number(r.coefficient_vente.value_or(-1));
}
QString decrire(const RapportMarges& r)
{
  return r.totaux.libelle;
}
QString decrire(const DecompteConge& d)
{
  return d.texte;
}
QString decrire(const SoldeConges& s)
{
  return QString::number(s.annee);
}
QString decrire(const std::optional<VersionPubliee>& v)
{
  // An empty optional is a valid outcome here, not a failure, so it needs a text that no build
  // number can produce.
  return v ? QString::number(v->build) : QStringLiteral("aucune");
}
// These declarations must come before the templates. The list template calls decrire on its items,
// and ordinary lookup inside a template sees just the overloads declared above it.
// ColonneProduction in turn needs the list template for its own jobs, so neither can simply be
// defined first.
QString decrire(const ColonneProduction& c);
QString decrire(const Taches& t);
QString decrire(const TableauDeBord& t);
QString decrire(const PlanningConges& p);
QString decrire(const PageMouvements& p);
// Fallback for models that are identified well enough by their id. The constraint removes the
// template from overload resolution for types without such a member, and an exact plain overload
// is still preferred over it for types that have one.
template <class T>
requires requires(const T& t)
{
  t.id;
}
QString decrire(const T& t)
{
  return QString::number(t.id);
}
// Brackets and commas keep order, count and nesting visible: two items give "[1,2]" and an empty
// list gives "[]", which differs from an empty text. Items go back through decrire, so a list of
// columns reads "[Impression[4]]".
template <class T> QString decrire(const QList<T>& liste)
{
  QStringList textes;
  for (const T& item : liste)
    textes << decrire(item);
  return u'[' + textes.join(u',') + u']';
}
QString decrire(const ColonneProduction& c)
{
  // The name is followed directly by the list of jobs: a column named Impression holding job 4
  // gives "Impression[4]".
  return c.nom + decrire(c.travaux);
}
QString decrire(const Taches& t)
{
  // One list stands for the whole object. A row that has to check another member of Taches needs
  // this text extended first, and then the expected texts that rely on it.
  return decrire(t.a_faire);
}
QString decrire(const TableauDeBord& t)
{
  return decrire(t.machines);
}
QString decrire(const PlanningConges& p)
{
  return decrire(p.conges);
}
QString decrire(const PageMouvements& p)
{
  // The marker for a following page is added after the list, so a page without movements can still
  // announce one: "[]+suite".
  return decrire(p.mouvements) + (p.suivante ? QStringLiteral("+suite") : QString());
}
QString decrire(const std::pair<UtilisateurAdmin, QString>& p)
{
  // The slash stays when the password is empty, so an account without one reads "30/" and not
  // "30", which is how the same id reads from a plain user.
  return QString::number(p.first.id) + u'/' + p.second;
}

// Turns a task of some model into a task of text, which lets calls with different result types
// share the one signature of Appel. The task is taken by value so that the coroutine frame owns it
// across the suspension. An exception raised while waiting leaves through the co_await and reaches
// whoever waits for the text.
template <class T> QCoro::Task<QString> lu(QCoro::Task<T> tache)
{
  // The await consumes the task, hence the move. decrire is chosen at compile time from T, so an
  // operation that returns a new type needs an overload, or an id member, before its row compiles.
  co_return decrire(co_await std::move(tache));
}

// --- One row: a call, the request it must send, the answer and how it must read ---

enum class Contenu { Aucun, Json, Multipart };

using Appel = std::function<QCoro::Task<QString>(Tenzal&)>;

// Describes one exchange from both ends: what the facade is asked to do, what the server must
// receive, what it answers and what must be read from that. The setters return the same object, so
// a row is built in one chained expression. That object is a temporary, and the table functions
// copy it before the expression ends. A default left untouched is an expectation too: no body, the
// ordinary time limit, status 200.
struct Cas {
  Appel appel;
  // An empty verb also makes the expected path irrelevant, since the check stops once it has seen
  // that nothing arrived.
  QString methode; // empty: no request may be sent
  QString chemin;  // path and query as received
  Contenu contenu = Contenu::Aucun;
  // Compared byte for byte, so the order of the keys, the number format and the escaping all
  // count, not just the JSON value.
  QByteArray corps;       // JSON bytes
  QByteArrayList parties; // multipart: "name|filename|content type|body", in order
  bool longue = false;    // the long time limit
  int statut = 200;
  QByteArray reponse;
  QByteArray type;    // the answer's Content-Type; the test server's JSON when empty
  QString resultat;   // the answer as read
  bool objet = false; // an answer that is not an object fails the read

  // Sets the kind of body together with its bytes. With corps alone the row would still be checked
  // as a request without a body and would fail on the content type.
  Cas& json(const QByteArray& c)
  {
    contenu = Contenu::Json;
    corps = c;
    return *this;
  }
  // Uploads are expected to run under the long limit, so it is set here and multipart rows need no
  // limiteLongue. An upload that fell back to the ordinary limit would fail the late-answer check.
  Cas& multipart(const QByteArrayList& p)
  {
    contenu = Contenu::Multipart;
    parties = p;
    longue = true;
    return *this;
  }
  Cas& typeReponse(const QByteArray& t)
  {
    type = t;
    return *this;
  }
  // For a request that isn't an upload but may still take long; relirePiece, which posts a plain
  // "{}", is the row that uses it.
  Cas& limiteLongue()
  {
    longue = true;
    return *this;
  }
  // The expected text is what executer writes, so it may also be a failure, such as "échec
  // lecture". The status comes last because most rows keep 200.
  Cas& repond(const QByteArray& r, const QString& attendu, int s = 200)
  {
    reponse = r;
    resultat = attendu;
    statut = s;
    return *this;
  }
  // Asks operations() for an extra round in which the server answers "[]" and the read must fail.
  // Leave it off for operations that accept a list, bytes or any document, or that treat a list as
  // no result.
  Cas& doitEtreObjet()
  {
    objet = true;
    return *this;
  }
};

Cas cas(const QString& methode, const QString& chemin, Appel appel)
{
  Cas c;
  c.appel = std::move(appel);
  c.methode = methode;
  // A path with a leading slash is taken as it stands, and any other is put under the API root:
  // "travaux/12/" becomes "/api/v1/travaux/12/", while "/media/bats/bat%201.pdf" is left alone.
  // Percent escapes must already be written in the row, because the comparison uses the path as
  // received.
  c.chemin = chemin.startsWith(u'/') ? chemin : QStringLiteral("/api/v1/") + chemin;
  return c;
}

QByteArray champ(const QByteArray& nom, const QByteArray& valeur)
{
  // The two middle fields, file name and content type, are empty for a simple field: "note" with
  // "voir marge" gives "note|||voir marge". A content type sent on such a field would therefore
  // fail the row.
  return nom + "|||" + valeur;
}
QByteArray fichierJoint(const QByteArray& nom, const QByteArray& octets)
{
  // The rows expect the field name "fichier" and the generic binary type whatever the extension,
  // so a .pdf and a .jpg are described alike.
  return "fichier|" + nom + "|application/octet-stream|" + octets;
}

// The parts of a multipart body, written as the rows expect them.
QByteArrayList partiesDe(const QByteArray& corps, const QString& typeContenu)
{
  // Without a boundary the body can't be cut. The empty list then differs from the parts a
  // multipart row expects, so the row fails instead of passing by accident.
  const int i = typeContenu.indexOf(QLatin1String("boundary="));
  if (i < 0)
    return {};
  // Nine is the length of "boundary=". The rest of the header is taken as the boundary, which
  // holds as long as no other parameter follows it.
  QByteArray limite = typeContenu.mid(i + 9).toUtf8();
  // The header may carry the boundary in quotes, but the body uses it bare, so the quotes must go
  // before the delimiter is built.
  if (limite.startsWith('"'))
    limite = limite.mid(1, limite.size() - 2);
  const QByteArray separateur = "--" + limite;
  QByteArrayList parties;
  int debut = corps.indexOf(separateur);
  while (debut >= 0) {
    // At the top of each turn debut points at a delimiter. After the jump it points either at
    // "--", which marks the closing delimiter, or at the line break that precedes the part's
    // headers.
    debut += separateur.size();
    if (corps.mid(debut, 2) == "--")
      break;
    debut += 2; // CRLF
    // The line break before a delimiter belongs to the delimiter, so it is part of the search and
    // stays out of the content. Searching for the delimiter alone would leave two extra bytes at
    // the end of each body.
    const int suivant = corps.indexOf("\r\n" + separateur, debut);
    // A part with no delimiter after it is cut short. It is left out, and the comparison then
    // fails on the missing part.
    if (suivant < 0)
      break;
    const QByteArray partie = corps.mid(debut, suivant - debut);
    // The first blank line ends the headers. Later ones belong to the content, so a file that
    // contains blank lines stays whole; the 4 skipped below are the two line breaks.
    const int finEntetes = partie.indexOf("\r\n\r\n");
    const QByteArray entetes = partie.left(finEntetes);
    const QByteArray contenu = partie.mid(finEntetes + 4);
    QByteArray nom, nomFichier, type;
    // Splitting on the line feed leaves a carriage return at the end of each line, which trimmed()
    // removes. Header names are compared in lower case because their case carries no meaning,
    // while the values keep theirs.
    for (const QByteArray& ligne : entetes.split('\n')) {
      const QByteArray l = ligne.trimmed();
      if (l.toLower().startsWith("content-disposition:")) {
        auto valeur = [&](const QByteArray& cle) {
          // Looks for the key followed by an equals sign and a quote, then reads up to the next
          // quote. A missing parameter gives an empty text, as for the file name of a simple
          // field. The 2 added to the key's length below skips those two characters.
          const int p = l.indexOf(cle + "=\"");
          if (p < 0)
            return QByteArray();
          const int d = p + cle.size() + 2;
          return l.mid(d, l.indexOf('"', d) - d);
        };
        // The leading space matters: "filename=" ends with "name=", so a search without it could
        // pick up the file name if that parameter came first.
        nom = valeur(" name");
        nomFichier = valeur("filename");
      } else if (l.toLower().startsWith("content-type:")) {
        // Thirteen is the length of "content-type:", colon included; the space that usually
        // follows is trimmed.
        type = l.mid(13).trimmed();
      }
    }
    // Same layout as champ and fichierJoint, so a PDF part reads "fichier|bat
    // v2.pdf|application/octet-stream|" and then its bytes.
    parties << nom + '|' + nomFichier + '|' + type + '|' + contenu;
    // Steps over the line break only and lands on the delimiter itself, which is what the next
    // turn expects to skip.
    debut = suivant + 2;
  }
  return parties;
}

// The answer the server gives next.
QByteArray script(int statut, const QByteArray& corps, int delai = 0, const QByteArray& type = {})
{
  // The body travels inside a JSON script, so it must be valid UTF-8; other bytes would be
  // replaced before they reached the server. Control characters, like those in CLASSEUR, are fine.
  // The delay is in milliseconds.
  json::Ecrit r =
      json::Ecrit::objet({{"statut", statut}, {"corps", QString::fromUtf8(corps)}, {"delai", delai}});
  // The type is written only when the row sets one, which leaves the test server's own default in
  // force for the other rows.
  if (!type.isEmpty())
    r.inserer(QStringLiteral("type"), QString::fromLatin1(type));
  // A list with a single answer, enough for one call. A test that makes a second call must script
  // the server again.
  return json::Ecrit::liste({r}).enTexte();
}

// Runs a row's call and writes down its result or its failure.
QString executer(const Cas& c, Tenzal& facade)
{
  // Calling the operation and waiting for it both sit inside the try, so a refusal thrown before a
  // request is built is written down like a failure that comes with the answer. Each kind has its
  // own prefix, so a row can't pass on the wrong kind of failure. Other exception types are not
  // caught and would end the test.
  try {
    return attendre(c.appel(facade));
  } catch (const ErreurApi& e) {
    return QStringLiteral("échec api: ") + e.message;
  } catch (const json::ErreurLecture&) {
    return QStringLiteral("échec lecture");
  } catch (const std::invalid_argument& e) {
    // what() is a plain char pointer, and the message has accents, so it is decoded explicitly as
    // UTF-8.
    return QStringLiteral("refus: ") + QString::fromUtf8(e.what());
  }
}

// --- Bodies and answers used by many rows ---

const QByteArray TRAVAIL = R"({"id":12,"client":{"id":3,"nom":"Atelier Nord"}})";
// The 5 and the null are there to be dropped: a list reader must skip items that aren't objects
// and still give "[1,2]", without failing and without leaving holes.
const QByteArray LISTE = R"([{"id":1},5,null,{"id":2}])";
// The paged form of the same answer, with a text among the results that must be skipped as well.
// Readers that accept just a bare list must give "[]" for it.
const QByteArray RESULTATS = R"({"count":2,"next":null,"results":[{"id":1},"x",{"id":2}]})";
// What carte() must look like on the wire. The é stays unescaped, 2.0 keeps its decimal, null is
// sent and not left out, and the keys keep their order. Change this text and carte() together.
const QByteArray CARTE = R"({"titre":"Vitrine","client":3,"note":null,"é":[1,2.0]})";
const QByteArray OCTETS = "%PDF-1.7 brut";
// The space after the last escape is needed: a hexadecimal escape in C++ takes all the hex digits
// that follow, so "\x04brut" would swallow the b.
const QByteArray CLASSEUR = "PK\x03\x04 brut"; // a workbook is a ZIP container
const QByteArray TYPE_XLSX = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

QByteArray id(qint64 n)
{
  // The smallest answer from which most models can be read. It suits rows about the request, where
  // the answer just has to carry a recognisable id.
  return "{\"id\":" + QByteArray::number(n) + "}";
}

// The caller's map: sent exactly as built, keys in their order.
json::Ecrit carte()
{
  // Mixes a text, an integer, a null, a key with an accent and a nested list with a double, so a
  // body that was sorted, cleaned of nulls or converted on the way would no longer match CARTE.
  return json::Ecrit::objet({{"titre", "Vitrine"},
                             {"client", 3},
                             {"note", nullptr},
                             {QStringLiteral("é"), json::Ecrit::liste({1, 2.0})}});
}

json::Ecrit donneesTransition()
{
  // Two keys that must follow the comment in the body of a transition, one of them a list, to show
  // that nested data is merged as it is.
  return json::Ecrit::objet({{"date_pose", "2026-03-05"}, {"poseurs", json::Ecrit::liste({4, 6})}});
}

const QDate MARS5(2026, 3, 5);

// Every operation of the server, once each.
std::vector<std::pair<const char*, Cas>> operationsDuServeur()
{
  // Built anew on each call. The names are string literals, so the stored pointers stay valid and
  // can serve as row names later.
  std::vector<std::pair<const char*, Cas>> t;
  // The copy made by emplace_back is what keeps the row: the chained setters return a reference to
  // a temporary that is gone once the statement ends.
  auto ligne = [&t](const char* nom, const Cas& c) { t.emplace_back(nom, c); };

  // Work orders and the production flow.
  ligne(
      "travaux",
      cas("GET", "travaux/?recherche=a%2Bb%20%C3%A9%26c&filtre=en_cours&mes_travaux=1&tous=1", [](Tenzal& t) {
        // The search text is trimmed, then escaped: the plus becomes %2B, the space %20, the é
        // %C3%A9 and the ampersand %26. An unescaped ampersand would split the value into two
        // parameters, and a bare plus could be read as a space. The query has its own fixed order,
        // which isn't that of the arguments.
        return lu(t.travaux("en_cours", true, QStringLiteral("  a+b é&c \n"), true));
      }).repond(RESULTATS, "[1,2]"));
  ligne("travail", cas("GET", "travaux/12/", [](Tenzal& t) { return lu(t.travail(12)); })
                       .repond(TRAVAIL, "12")
                       .doitEtreObjet());
  ligne("creerTravail", cas("POST", "travaux/", [](Tenzal& t) { return lu(t.creerTravail(carte())); })
                            .json(CARTE)
                            .repond(TRAVAIL, "12")
                            .doitEtreObjet());
  ligne("modifierTravail",
        cas("PATCH", "travaux/12/", [](Tenzal& t) { return lu(t.modifierTravail(12, carte())); })
            .json(CARTE)
            .repond(TRAVAIL, "12")
            .doitEtreObjet());
  ligne("ajouterPointDeVente", cas("POST", "travaux/12/points-de-vente/",
                                   [](Tenzal& t) { return lu(t.ajouterPointDeVente(12, carte())); })
                                   .json(CARTE)
                                   .repond(id(5), "5")
                                   .doitEtreObjet());
  ligne("transition", cas("POST", "travaux/12/transitions/valider%2Fbat%20%C3%A9/",
                          [](Tenzal& t) {
                            // The code contains a slash, a space and an accent, and must still
                            // fill a single path segment: "valider%2Fbat%20%C3%A9". The comment is
                            // trimmed to "vu" and comes first, with the caller's data after it in
                            // the same object.
                            return lu(t.transition(12, QStringLiteral("valider/bat é"),
                                                   QStringLiteral("  vu  "), donneesTransition()));
                          })
                          .json(R"({"commentaire":"vu","date_pose":"2026-03-05","poseurs":[4,6]})")
                          .repond(TRAVAIL, "12")
                          .doitEtreObjet());
  // Two treatments in one body: the status is a code and goes out untouched, spaces included,
  // while the typed comment is trimmed.
  ligne("revenir",
        cas("POST", "travaux/12/revenir/",
            [](Tenzal& t) { return lu(t.revenir(12, " impression ", QStringLiteral(" à revoir "))); })
            .json(R"({"statut":" impression ","commentaire":"à revoir"})")
            .repond(TRAVAIL, "12")
            .doitEtreObjet());
  // An action without arguments still sends an empty JSON object with its content type, not an
  // empty body.
  ligne("pause", cas("POST", "travaux/12/pause/", [](Tenzal& t) { return lu(t.pause(12)); })
                     .json("{}")
                     .repond(TRAVAIL, "12")
                     .doitEtreObjet());
  ligne("reprendre", cas("POST", "travaux/12/reprendre/", [](Tenzal& t) { return lu(t.reprendre(12)); })
                         .json("{}")
                         .repond(TRAVAIL, "12")
                         .doitEtreObjet());
  ligne("deposerBat", cas("POST", "travaux/12/bats/",
                          [](Tenzal& t) {
                            // The note is trimmed before it becomes a field and stands before the
                            // file. The parts are compared in order, so swapping the two would
                            // fail the row.
                            return lu(t.deposerBat(12, OCTETS, QStringLiteral("bat v2.pdf"), " voir marge "));
                          })
                          .multipart({champ("note", "voir marge"), fichierJoint("bat v2.pdf", OCTETS)})
                          .repond(R"({"id":3,"version":2,"url":"/media/bats/3.pdf"})", "v2 /media/bats/3.pdf")
                          .doitEtreObjet());
  ligne("deciderBriefDuPoint",
        cas("POST", "points-de-vente/5/brief/",
            [](Tenzal& t) { return lu(t.deciderBriefDuPoint(5, "a_corriger", QStringLiteral(" couleur "))); })
            .json(R"({"decision":"a_corriger","commentaire":"couleur"})")
            .repond(TRAVAIL, "12")
            .doitEtreObjet());
  ligne("creerBonLivraison", cas("POST", "travaux/12/bons-livraison/",
                                 [](Tenzal& t) { return lu(t.creerBonLivraison(12, carte())); })
                                 .json(CARTE)
                                 .repond(id(8), "8")
                                 .doitEtreObjet());
  ligne("modifierBonLivraison",
        cas("PATCH", "bons-livraison/8/", [](Tenzal& t) { return lu(t.modifierBonLivraison(8, carte())); })
            .json(CARTE)
            .repond(id(8), "8")
            .doitEtreObjet());
  // The store is sent as the text "5", since form fields have no number type, and sits between the
  // moment and the file.
  ligne(
      "ajouterPhoto",
      cas("POST", "travaux/12/photos/",
          [](Tenzal& t) { return lu(t.ajouterPhoto(12, "avant", OCTETS, QStringLiteral("vitrine.jpg"), 5)); })
          .multipart(
              {champ("moment", "avant"), champ("point_de_vente", "5"), fichierJoint("vitrine.jpg", OCTETS)})
          .repond(id(9), "9")
          .doitEtreObjet());
  ligne("envoyerMessageVocal",
        cas("POST", "travaux/12/instructions-pose/vocal/",
            [](Tenzal& t) {
              // 12,900 ms must give "12": the duration is cut to whole seconds, not rounded to 13.
              return lu(t.envoyerMessageVocal(12, OCTETS, QStringLiteral("consigne.m4a"), 12900ms));
            })
            .multipart({champ("duree", "12"), fichierJoint("consigne.m4a", OCTETS)})
            .repond(TRAVAIL, "12")
            .doitEtreObjet());
  // A DELETE that isn't answered with an empty 204 but with the updated job, which the caller
  // reads straight from the answer. The request itself has no body.
  ligne("supprimerMessageVocal", cas("DELETE", "travaux/12/instructions-pose/vocal/",
                                     [](Tenzal& t) { return lu(t.supprimerMessageVocal(12)); })
                                     .repond(TRAVAIL, "12")
                                     .doitEtreObjet());
  ligne("commenter", cas("POST", "travaux/12/commentaires/",
                         [](Tenzal& t) { return lu(t.commenter(12, "\t Bien reçu  ")); })
                         .json(R"({"message":"Bien reçu"})")
                         .repond(R"({"id":1})", R"(brut:{"id":1})"));
  ligne("justificatifEnvoye",
        cas("POST", "travaux/12/justificatif/envoye/", [](Tenzal& t) { return lu(t.justificatifEnvoye(12)); })
            .json("{}")
            .repond(R"({"id":1,"url":"/media/j/12.pdf"})", "/media/j/12.pdf")
            .doitEtreObjet());
  ligne("briefExcel", cas("GET", "travaux/12/brief/xlsx/", [](Tenzal& t) { return lu(t.briefExcel(12)); })
                          .repond(CLASSEUR, "octets:" + CLASSEUR)
                          .typeReponse(TYPE_XLSX));
  ligne("briefPdf", cas("GET", "travaux/12/brief/pdf/", [](Tenzal& t) { return lu(t.briefPdf(12)); })
                        .repond(OCTETS, "octets:" + OCTETS)
                        .typeReponse("application/pdf"));
  // The address comes from the server and starts at its root, so the API prefix must not be added.
  // The space in the name still has to be escaped.
  ligne("fichier", cas("GET", "/media/bats/bat%201.pdf", [](Tenzal& t) {
                     return lu(t.fichier(QStringLiteral("/media/bats/bat 1.pdf")));
                   }).repond(OCTETS, "octets:" + OCTETS));
  // The 3 after the column must be skipped, as in the other lists, leaving a single column with
  // its single job.
  ligne("production", cas("GET", "production/?filtre=a_faire", [](Tenzal& t) {
                        return lu(t.production("a_faire"));
                      }).repond(R"([{"nom":"Impression","travaux":[{"id":4}]},3])", "[Impression[4]]"));
  ligne("taches", cas("GET", "taches/", [](Tenzal& t) { return lu(t.taches()); })
                      .repond(R"({"a_faire":[{"id":4}]})", "[4]")
                      .doitEtreObjet());
  ligne("tableauDeBord", cas("GET", "tableau-de-bord/", [](Tenzal& t) { return lu(t.tableauDeBord()); })
                             .repond(R"({"machines":[{"id":2}]})", "[2]")
                             .doitEtreObjet());
  ligne("exemplaires",
        cas("POST", "elements/40/exemplaires/", [](Tenzal& t) { return lu(t.exemplaires(40, 3)); })
            .json(R"({"exemplaires":3})")
            .repond(id(40), "40")
            .doitEtreObjet());
  // Quantities are sent as texts with two decimals, so 3 becomes "3.00" and 0.5 becomes "0.50".
  ligne("marquerImprime",
        cas("POST", "elements/40/imprime/", [](Tenzal& t) { return lu(t.marquerImprime(40, 3, 0.5)); })
            .json(R"({"consommation":"3.00","gache":"0.50"})")
            .repond(id(40), "40")
            .doitEtreObjet());
  // Uses the same path as marquerImprime, with both quantities at zero but still present.
  ligne("marquerRecue", cas("POST", "elements/40/imprime/", [](Tenzal& t) { return lu(t.marquerRecue(40)); })
                            .json(R"({"consommation":"0.00","gache":"0.00"})")
                            .repond(id(40), "40")
                            .doitEtreObjet());
  ligne("annulerImpression",
        cas("DELETE", "elements/40/imprime/", [](Tenzal& t) { return lu(t.annulerImpression(40)); })
            .repond(id(40), "40")
            .doitEtreObjet());
  ligne("changerMatiere",
        cas("POST", "elements/40/matiere/", [](Tenzal& t) { return lu(t.changerMatiere(40, 7, true)); })
            .json(R"({"matiere":7,"autres_elements":true})")
            .repond(TRAVAIL, "12")
            .doitEtreObjet());
  // The answer is an empty 204, and this operation returns the document as it came, so an absent
  // one is a success here.
  ligne("sousTraitance",
        cas("PATCH", "elements/40/", [](Tenzal& t) { return lu(t.sousTraitance(40, carte())); })
            .json(CARTE)
            .repond("", "brut:absent", 204));
  ligne("clients", cas("GET", "clients/", [](Tenzal& t) { return lu(t.clients()); }).repond(LISTE, "[1,2]"));
  ligne("creerClient", cas("POST", "clients/", [](Tenzal& t) { return lu(t.creerClient(carte())); })
                           .json(CARTE)
                           .repond(id(3), "3")
                           .doitEtreObjet());

  // Stock of materials.
  ligne("articles",
        cas("GET", "stock/articles/", [](Tenzal& t) { return lu(t.articles()); }).repond(RESULTATS, "[1,2]"));
  ligne("modifierArticle",
        cas("PATCH", "stock/articles/7/", [](Tenzal& t) { return lu(t.modifierArticle(7, carte())); })
            .json(CARTE)
            .repond(id(7), "7")
            .doitEtreObjet());
  ligne("receptionner",
        cas("POST", "stock/articles/7/reception/",
            [](Tenzal& t) {
              // The body has its own key order, so the numbers are chosen to be told apart:
              // supplier 4, amount 1234.5, 2 rolls, quantity 25. The amount takes three decimals
              // and the quantity two. Swapped arguments would show up at once.
              return lu(t.receptionner(7, " BL-12 ", 4, 1234.5, 2, QStringLiteral(" sec "), 25));
            })
            .json(R"({"nombre_rouleaux":2,"quantite":"25.00","montant_ht":"1234.500","fournisseur":4,)"
                  R"("document":"BL-12","note":"sec"})")
            .repond(id(7), "7")
            .doitEtreObjet());
  ligne("declarerPerte", cas("POST", "stock/articles/7/perte/",
                             [](Tenzal& t) { return lu(t.declarerPerte(7, " pli ", 12.5)); })
                             .json(R"({"quantite":"12.50","note":"pli"})")
                             .repond(id(7), "7")
                             .doitEtreObjet());
  // A blank note is trimmed to nothing but the key is still sent, unlike the optional keys that
  // other operations leave out.
  ligne("inventorier",
        cas("POST", "stock/articles/7/inventaire/", [](Tenzal& t) { return lu(t.inventorier(7, 30, "  ")); })
            .json(R"({"stock_compte":"30.00","note":""})")
            .repond(id(7), "7")
            .doitEtreObjet());
  // 0.125 is exact in binary, a true half at two decimals, and must be rounded away from zero to
  // "0.13".
  ligne("mettreEnMachine", cas("POST", "stock/articles/7/mise-en-machine/",
                               [](Tenzal& t) { return lu(t.mettreEnMachine(7, " rouleau 2 ", 0.125)); })
                               .json(R"({"quantite":"0.13","note":"rouleau 2"})")
                               .repond(id(7), "7")
                               .doitEtreObjet());
  // The page size of 50 is set by the facade, since the caller passes just the article, the page
  // and the type. A text in "next" is enough to announce another page, and its content isn't shown
  // in the result.
  ligne(
      "mouvements",
      cas("GET", "stock/mouvements/?article=7&type=sortie&page=2&taille=50",
          [](Tenzal& t) { return lu(t.mouvements(7, 2, QStringLiteral("sortie"))); })
          .repond(R"({"next":"?page=3","results":[{"id":1,"article":{"id":7}},{"id":2,"article":{"id":8}}]})",
                  "[7,8]+suite"));
  ligne("typesMatiere",
        cas("GET", "stock/types/", [](Tenzal& t) { return lu(t.typesMatiere()); }).repond(LISTE, "[1,2]"));
  // Without an id the call creates, so it posts to the collection. The save operations take turns
  // in this table, some with an id and some without, and corps_data() holds the opposite case of
  // each.
  ligne("enregistrerType",
        cas("POST", "stock/types/", [](Tenzal& t) { return lu(t.enregistrerType(std::nullopt, carte())); })
            .json(CARTE)
            .repond(id(3), "3")
            .doitEtreObjet());
  ligne("supprimerType", cas("DELETE", "stock/types/3/", [](Tenzal& t) {
                           return lu(t.supprimerType(3));
                         }).repond("", "brut:absent", 204));

  // Suppliers and supplier documents.
  ligne("fournisseurs", cas("GET", "stock/fournisseurs/", [](Tenzal& t) {
                          return lu(t.fournisseurs());
                        }).repond(LISTE, "[1,2]"));
  ligne("enregistrerFournisseur", cas("PATCH", "stock/fournisseurs/4/",
                                      [](Tenzal& t) { return lu(t.enregistrerFournisseur(4, carte())); })
                                      .json(CARTE)
                                      .repond(id(4), "4")
                                      .doitEtreObjet());
  ligne("pieces",
        cas("GET", "stock/pieces/", [](Tenzal& t) { return lu(t.pieces()); }).repond(RESULTATS, "[1,2]"));
  ligne("piece", cas("GET", "stock/pieces/6/", [](Tenzal& t) { return lu(t.piece(6)); })
                     .repond(id(6), "6")
                     .doitEtreObjet());
  ligne("deposerPiece",
        cas("POST", "stock/pieces/",
            [](Tenzal& t) { return lu(t.deposerPiece(OCTETS, QStringLiteral("facture.pdf"))); })
            .multipart({fichierJoint("facture.pdf", OCTETS)})
            .repond(id(6), "6")
            .doitEtreObjet());
  // Sends as little as pause(), yet needs the long limit, which has to be asked for here because
  // the request isn't an upload.
  ligne("relirePiece", cas("POST", "stock/pieces/6/relire/", [](Tenzal& t) { return lu(t.relirePiece(6)); })
                           .json("{}")
                           .limiteLongue()
                           .repond(id(6), "6")
                           .doitEtreObjet());
  ligne("receptionnerPiece", cas("POST", "stock/pieces/6/receptionner/",
                                 [](Tenzal& t) { return lu(t.receptionnerPiece(6, carte())); })
                                 .json(CARTE)
                                 .repond(id(6), "6")
                                 .doitEtreObjet());
  // A DELETE may also answer with a document. It is compared as source text, so it must come back
  // exactly as sent.
  ligne("supprimerPiece", cas("DELETE", "stock/pieces/6/", [](Tenzal& t) {
                            return lu(t.supprimerPiece(6));
                          }).repond(R"({"supprime":true})", R"(brut:{"supprime":true})"));

  // Machines.
  ligne("machinesActives",
        cas("GET", "machines/", [](Tenzal& t) { return lu(t.machinesActives()); }).repond(LISTE, "[1,2]"));
  // Reads the same address as tableauDeBord() but gives just the machines. The counters in the
  // answer are there to be ignored.
  ligne("machines", cas("GET", "tableau-de-bord/", [](Tenzal& t) { return lu(t.machines()); })
                        .repond(R"({"indicateurs":{"en_cours":3},"machines":[{"id":1},{"id":2}]})", "[1,2]")
                        .doitEtreObjet());
  ligne("changerEtatMachine",
        cas("PATCH", "machines/2/",
            [](Tenzal& t) {
              // The note keeps its outer spaces here, unlike the notes of the stock operations.
              // The speed has one decimal, and 12.25 is an exact half, so it gives "12.3".
              return lu(t.changerEtatMachine(2, "panne", QStringLiteral(" tête bouchée "), 12.25));
            })
            .json(R"({"statut":"panne","note_statut":" tête bouchée ","vitesse_m2_h":"12.3"})")
            .repond(id(2), R"(brut:{"id":2})"));

  // Bank of stores.
  ligne("magasins",
        cas("GET", "magasins/", [](Tenzal& t) { return lu(t.magasins()); }).repond(LISTE, "[1,2]"));
  ligne("magasin", cas("GET", "magasins/7/", [](Tenzal& t) { return lu(t.magasin(7)); })
                       .repond(id(7), "7")
                       .doitEtreObjet());
  ligne("enregistrerMagasin",
        cas("POST", "magasins/", [](Tenzal& t) { return lu(t.enregistrerMagasin(std::nullopt, carte())); })
            .json(CARTE)
            .repond(id(7), "7")
            .doitEtreObjet());
  ligne("supprimerMagasin", cas("DELETE", "magasins/7/", [](Tenzal& t) {
                              return lu(t.supprimerMagasin(7));
                            }).repond("", "brut:absent", 204));
  ligne("ajouterMobilier",
        cas("POST", "magasins/7/mobilier/", [](Tenzal& t) { return lu(t.ajouterMobilier(7, carte())); })
            .json(CARTE)
            .repond(id(7), "7")
            .doitEtreObjet());
  ligne("modifierMobilier",
        cas("PATCH", "mobilier-magasins/11/", [](Tenzal& t) { return lu(t.modifierMobilier(11, carte())); })
            .json(CARTE)
            .repond(id(7), "7")
            .doitEtreObjet());
  ligne("supprimerMobilier",
        cas("DELETE", "mobilier-magasins/11/", [](Tenzal& t) { return lu(t.supprimerMobilier(11)); })
            .repond(id(7), "7")
            .doitEtreObjet());
  ligne("ajouterFichierMagasin",
        cas("POST", "magasins/7/fichiers/",
            [](Tenzal& t) {
              return lu(t.ajouterFichierMagasin(7, OCTETS, QStringLiteral("plan.pdf"), "plan"));
            })
            .multipart({champ("type", "plan"), fichierJoint("plan.pdf", OCTETS)})
            .repond(id(7), "7")
            .doitEtreObjet());
  ligne("modifierFichierMagasin", cas("PATCH", "fichiers-magasins/13/",
                                      [](Tenzal& t) { return lu(t.modifierFichierMagasin(13, carte())); })
                                      .json(CARTE)
                                      .repond(id(7), "7")
                                      .doitEtreObjet());
  ligne("supprimerFichierMagasin",
        cas("DELETE", "fichiers-magasins/13/", [](Tenzal& t) { return lu(t.supprimerFichierMagasin(13)); })
            .repond(id(7), "7")
            .doitEtreObjet());

  // Bank of vehicles.
  ligne("vehicules",
        cas("GET", "vehicules/", [](Tenzal& t) { return lu(t.vehicules()); }).repond(LISTE, "[1,2]"));
  ligne("vehicule", cas("GET", "vehicules/9/", [](Tenzal& t) { return lu(t.vehicule(9)); })
                        .repond(id(9), "9")
                        .doitEtreObjet());
  ligne("enregistrerVehicule",
        cas("PATCH", "vehicules/9/", [](Tenzal& t) { return lu(t.enregistrerVehicule(9, carte())); })
            .json(CARTE)
            .repond(id(9), "9")
            .doitEtreObjet());
  ligne("supprimerVehicule", cas("DELETE", "vehicules/9/", [](Tenzal& t) {
                               return lu(t.supprimerVehicule(9));
                             }).repond("", "brut:absent", 204));
  ligne("ajouterMesure",
        cas("POST", "vehicules/9/mesures/", [](Tenzal& t) { return lu(t.ajouterMesure(9, carte())); })
            .json(CARTE)
            .repond(id(9), "9")
            .doitEtreObjet());
  ligne("modifierMesure",
        cas("PATCH", "mesures-vehicules/14/", [](Tenzal& t) { return lu(t.modifierMesure(14, carte())); })
            .json(CARTE)
            .repond(id(9), "9")
            .doitEtreObjet());
  ligne("supprimerMesure",
        cas("DELETE", "mesures-vehicules/14/", [](Tenzal& t) { return lu(t.supprimerMesure(14)); })
            .repond(id(9), "9")
            .doitEtreObjet());
  ligne(
      "ajouterFichierVehicule",
      cas("POST", "vehicules/9/fichiers/",
          [](Tenzal& t) {
            // The name is an extra field between the type and the file, trimmed first. Its accents
            // also check that form fields are sent as UTF-8.
            return lu(t.ajouterFichierVehicule(9, OCTETS, QStringLiteral("flanc.jpg"), "photo",
                                               QStringLiteral(" Côté gauche ")));
          })
          .multipart({champ("type", "photo"), champ("nom", "Côté gauche"), fichierJoint("flanc.jpg", OCTETS)})
          .repond(id(9), "9")
          .doitEtreObjet());
  ligne("modifierFichierVehicule", cas("PATCH", "fichiers-vehicules/15/",
                                       [](Tenzal& t) { return lu(t.modifierFichierVehicule(15, carte())); })
                                       .json(CARTE)
                                       .repond(id(9), "9")
                                       .doitEtreObjet());
  ligne("supprimerFichierVehicule",
        cas("DELETE", "fichiers-vehicules/15/", [](Tenzal& t) { return lu(t.supprimerFichierVehicule(15)); })
            .repond(id(9), "9")
            .doitEtreObjet());

  // Leave.
  ligne("absences", cas("GET", "conges/absences/?du=2026-03-05&au=2026-03-05&en_attente=1", [](Tenzal& t) {
                      // The same day at both ends must still give both parameters, and the flag
                      // comes last although it is the first argument.
                      return lu(t.absences(true, MARS5, MARS5));
                    }).repond(LISTE, "[1,2]"));
  ligne("congesAApprouver", cas("GET", "conges/a-approuver/", [](Tenzal& t) {
                              return lu(t.congesAApprouver());
                            }).repond(LISTE, "[1,2]"));
  ligne("demanderConge",
        cas("POST", "conges/",
            [](Tenzal& t) {
              // The person comes first in the body and is present because an id was given. Both
              // half-day flags are sent, the false one included, and opposite values here show
              // that they aren't swapped.
              return lu(t.demanderConge(QDate(2026, 3, 2), true, QDate(2026, 3, 6), false,
                                        QStringLiteral(" Mariage "), 5, "annuel"));
            })
            .json(R"({"personne":5,"type":"annuel","debut":"2026-03-02","debut_apres_midi":true,)"
                  R"("fin":"2026-03-06","fin_midi":false,"motif":"Mariage"})")
            .repond(id(21), "21")
            .doitEtreObjet());
  ligne("modifierConge",
        cas("PATCH", "conges/21/",
            [](Tenzal& t) {
              // The flags are the reverse of those in demanderConge, and the body names no person.
              return lu(t.modifierConge(21, QDate(2026, 3, 2), false, QDate(2026, 3, 6), true,
                                        QStringLiteral(" Fièvre "), "maladie"));
            })
            .json(R"({"type":"maladie","debut":"2026-03-02","debut_apres_midi":false,"fin":"2026-03-06",)"
                  R"("fin_midi":true,"motif":"Fièvre"})")
            .repond(id(21), "21")
            .doitEtreObjet());
  ligne("approuverConge", cas("POST", "conges/21/approuver/",
                              [](Tenzal& t) { return lu(t.approuverConge(21, QStringLiteral(" ok "))); })
                              .json(R"({"commentaire":"ok"})")
                              .repond(id(21), "21")
                              .doitEtreObjet());
  // A blank comment leaves the key out and the body becomes "{}", in contrast with revenir(),
  // which sends an empty comment.
  ligne("refuserConge", cas("POST", "conges/21/refuser/",
                            [](Tenzal& t) { return lu(t.refuserConge(21, QStringLiteral("  "))); })
                            .json("{}")
                            .repond(id(21), "21")
                            .doitEtreObjet());
  ligne("annulerConge", cas("POST", "conges/21/annuler/",
                            [](Tenzal& t) { return lu(t.annulerConge(21, QStringLiteral("doublon"))); })
                            .json(R"({"commentaire":"doublon"})")
                            .repond(id(21), "21")
                            .doitEtreObjet());
  // In a query a raised flag is written as 1, whereas in a JSON body it is true. The lowered case
  // is in corps_data().
  ligne("decompteConge",
        cas("GET", "conges/decompte/?debut=2026-03-02&fin=2026-03-06&debut_apres_midi=1&fin_midi=1",
            [](Tenzal& t) { return lu(t.decompteConge(QDate(2026, 3, 2), QDate(2026, 3, 6), true, true)); })
            .repond(R"({"texte":"4 jours"})", "4 jours")
            .doitEtreObjet());
  ligne("soldeConges",
        cas("GET", "conges/soldes/5/?annee=2026", [](Tenzal& t) { return lu(t.soldeConges(5, 2026)); })
            .repond(R"({"annee":2026})", "2026")
            .doitEtreObjet());
  // The empty list between the two balances isn't an object and must be dropped. The second
  // balance has another year, so the order shows.
  ligne("soldesConges", cas("GET", "conges/soldes/?annee=2026", [](Tenzal& t) {
                          return lu(t.soldesConges(2026));
                        }).repond(R"([{"annee":2026},[],{"annee":2025}])", "[2026,2025]"));
  // Days are sent as JSON numbers, not as texts with fixed decimals like quantities and amounts.
  ligne("reglerDroitConges", cas("POST", "conges/soldes/5/droit/",
                                 [](Tenzal& t) { return lu(t.reglerDroitConges(5, 2026, 24.5)); })
                                 .json(R"({"annee":2026,"jours":24.5})")
                                 .repond(R"({"annee":2026})", "2026")
                                 .doitEtreObjet());
  ligne("corrigerSoldeConges",
        cas("POST", "conges/soldes/5/corrections/",
            [](Tenzal& t) { return lu(t.corrigerSoldeConges(5, 2026, QStringLiteral(" report "), -1.5)); })
            .json(R"({"annee":2026,"jours":-1.5,"motif":"report"})")
            .repond(R"({"annee":2026})", "2026")
            .doitEtreObjet());
  // The day of the month is dropped: 19 March 2026 asks for "2026-03".
  ligne("planningConges", cas("GET", "conges/planning/?mois=2026-03",
                              [](Tenzal& t) { return lu(t.planningConges(QDate(2026, 3, 19))); })
                              .repond(R"({"conges":[{"id":3}]})", "[3]")
                              .doitEtreObjet());

  // Team and administration.
  ligne("equipe", cas("GET", "equipe/", [](Tenzal& t) { return lu(t.equipe()); }).repond(LISTE, "[1,2]"));
  ligne("utilisateurs", cas("GET", "admin/utilisateurs/", [](Tenzal& t) {
                          return lu(t.utilisateurs());
                        }).repond(LISTE, "[1,2]"));
  ligne("creerUtilisateur",
        cas("POST", "admin/utilisateurs/", [](Tenzal& t) { return lu(t.creerUtilisateur(carte())); })
            .json(CARTE)
            .repond(R"({"id":30,"mot_de_passe_provisoire":"Xy7-42"})", "30/Xy7-42")
            .doitEtreObjet());
  ligne("modifierUtilisateur", cas("PATCH", "admin/utilisateurs/30/",
                                   [](Tenzal& t) { return lu(t.modifierUtilisateur(30, carte())); })
                                   .json(CARTE)
                                   .repond(id(30), "30")
                                   .doitEtreObjet());
  ligne("deconnecterUtilisateur", cas("POST", "admin/utilisateurs/30/deconnecter/",
                                      [](Tenzal& t) { return lu(t.deconnecterUtilisateur(30)); })
                                      .json("{}")
                                      .repond(R"({"ok":true})", R"(brut:{"ok":true})"));
  // The password arrives as a number and must still come out as the text "123456", because a
  // caller displays it and doesn't calculate with it.
  ligne("motDePasseProvisoire", cas("POST", "admin/utilisateurs/30/mot-de-passe/",
                                    [](Tenzal& t) { return lu(t.motDePasseProvisoire(30)); })
                                    .json("{}")
                                    .repond(R"({"mot_de_passe_provisoire":123456})", "123456")
                                    .doitEtreObjet());
  ligne("roles", cas("GET", "admin/roles/", [](Tenzal& t) { return lu(t.roles()); }).repond(LISTE, "[1,2]"));
  ligne("enregistrerRole",
        cas("POST", "admin/roles/", [](Tenzal& t) { return lu(t.enregistrerRole(std::nullopt, carte())); })
            .json(CARTE)
            .repond(id(4), "4")
            .doitEtreObjet());
  ligne("supprimerRole", cas("DELETE", "admin/roles/4/", [](Tenzal& t) {
                           return lu(t.supprimerRole(4));
                         }).repond("", "brut:absent", 204));
  ligne("catalogue",
        cas("GET", "catalogue/", [](Tenzal& t) { return lu(t.catalogue()); })
            .repond(R"({"droits":[{"code":"voir_montants","libelle":"Voir les montants"}]})", "voir_montants")
            .doitEtreObjet());
  ligne("appareils",
        cas("GET", "admin/appareils/", [](Tenzal& t) { return lu(t.appareils()); }).repond(LISTE, "[1,2]"));
  ligne("deconnecterAppareil", cas("DELETE", "admin/appareils/8/", [](Tenzal& t) {
                                 return lu(t.deconnecterAppareil(8));
                               }).repond("", "brut:absent", 204));
  ligne("parametres", cas("GET", "admin/parametres/", [](Tenzal& t) { return lu(t.parametres()); })
                          .repond(R"({"societe":"Atelier","tva":19})", R"({"societe":"Atelier","tva":19})")
                          .doitEtreObjet());
  ligne("modifierParametres",
        cas("PATCH", "admin/parametres/", [](Tenzal& t) { return lu(t.modifierParametres(carte())); })
            .json(CARTE)
            .repond(R"({"tva":19})", R"({"tva":19})")
            .doitEtreObjet());

  // Notifications and published version.
  ligne("notifications", cas("GET", "notifications/", [](Tenzal& t) {
                           return lu(t.notifications());
                         }).repond(RESULTATS, "[1,2]"));
  ligne("compteurNotifications",
        cas("GET", "notifications/compteur/", [](Tenzal& t) { return lu(t.compteurNotifications()); })
            .repond(R"({"non_lues":4})", "4")
            .doitEtreObjet());
  ligne("lireNotifications", cas("POST", "notifications/lire/",
                                 [](Tenzal& t) {
                                   // The list type is spelled out because the argument is
                                   // optional: leaving it out means all notifications, a case that
                                   // corps_data() checks.
                                   return lu(t.lireNotifications(QList<qint64>{4, 9}));
                                 })
                                 .json(R"({"ids":[4,9]})")
                                 .repond(R"({"non_lues":0})", "0")
                                 .doitEtreObjet());
  ligne("versionPubliee", cas("GET", "application/", [](Tenzal& t) {
                            return lu(t.versionPubliee());
                          }).repond(R"({"build":42,"plateformes":{}})", "42"));

  // Costs, time entries, fees, margin report and billing.
  ligne("referencesCouts", cas("GET", "couts/references/", [](Tenzal& t) { return lu(t.referencesCouts()); })
                               .repond(R"({"coefficient_vente":1.8})", "1.8")
                               .doitEtreObjet());
  // Costs take three decimals, so 0.0125 gives "0.013". A missing cost is sent as null and not
  // left out, unlike the missing speed in changerEtatMachine, which uses the same address.
  ligne("modifierCoutsMachine",
        cas("PATCH", "machines/2/",
            [](Tenzal& t) { return lu(t.modifierCoutsMachine(2, 0.0125, std::nullopt)); })
            .json(R"({"cout_encre_m2":"0.013","cout_machine_m2":null})")
            .repond(id(2), R"(brut:{"id":2})"));
  ligne("ajouterTemps",
        cas("POST", "travaux/12/temps/", [](Tenzal& t) { return lu(t.ajouterTemps(12, carte())); })
            .json(CARTE)
            .repond(TRAVAIL, "12")
            .doitEtreObjet());
  ligne("modifierTemps", cas("PATCH", "temps/17/", [](Tenzal& t) { return lu(t.modifierTemps(17, carte())); })
                             .json(CARTE)
                             .repond(TRAVAIL, "12")
                             .doitEtreObjet());
  ligne("supprimerTemps", cas("DELETE", "temps/17/", [](Tenzal& t) { return lu(t.supprimerTemps(17)); })
                              .repond(TRAVAIL, "12")
                              .doitEtreObjet());
  // The label goes out with its spaces, as typed, and the amount is a text with three decimals.
  ligne("ajouterFrais",
        cas("POST", "travaux/12/frais/",
            [](Tenzal& t) { return lu(t.ajouterFrais(12, QStringLiteral(" Transport "), 45.5)); })
            .json(R"({"libelle":" Transport ","montant_ht":"45.500"})")
            .repond(TRAVAIL, "12")
            .doitEtreObjet());
  // A negative half: -0.0625 is exact in binary and must move away from zero, to "-0.063" and not
  // "-0.062".
  ligne("modifierFrais",
        cas("PATCH", "frais/18/",
            [](Tenzal& t) { return lu(t.modifierFrais(18, QStringLiteral("Péage"), -0.0625)); })
            .json(R"({"libelle":"Péage","montant_ht":"-0.063"})")
            .repond(TRAVAIL, "12")
            .doitEtreObjet());
  ligne("supprimerFrais", cas("DELETE", "frais/18/", [](Tenzal& t) { return lu(t.supprimerFrais(18)); })
                              .repond(TRAVAIL, "12")
                              .doitEtreObjet());
  // Year 999 must be padded to four digits, "0999-01-05", as the ISO form requires.
  ligne("rapportMarges",
        cas("GET", "rapports/marges/?du=0999-01-05&au=2026-03-31",
            [](Tenzal& t) { return lu(t.rapportMarges(QDate(999, 1, 5), QDate(2026, 3, 31))); })
            .repond(R"({"totaux":{"libelle":"Total"}})", "Total")
            .doitEtreObjet());
  ligne("rapportMargesCsv",
        cas("GET", "rapports/marges/csv/?du=2026-03-01&au=2026-03-31",
            [](Tenzal& t) { return lu(t.rapportMargesCsv(QDate(2026, 3, 1), QDate(2026, 3, 31))); })
            .repond("mois;marge\n2026-03;12", "octets:mois;marge\n2026-03;12")
            .typeReponse("text/csv; charset=utf-8"));
  ligne("travauxAFacturer",
        cas("GET", "facturation/travaux/?clients=3%2C5&du=2026-03-01&etats=livre%2Cpose", [](Tenzal& t) {
          // A list in the query is one parameter with its commas escaped as %2C. The missing end
          // date leaves no "au" at all, not an empty one.
          return lu(t.travauxAFacturer({3, 5}, QDate(2026, 3, 1), std::nullopt, {"livre", "pose"}));
        }).repond(LISTE, "[1,2]"));
  ligne("exporterFacturation", cas("POST", "facturation/export/",
                                   [](Tenzal& t) {
                                     return lu(t.exporterFacturation({12, 13}, true));
                                   })
                                   .json(R"({"travaux":[12,13],"detail":true})")
                                   .repond(CLASSEUR, "octets:" + CLASSEUR)
                                   .typeReponse(TYPE_XLSX));
  return t;
}

} // namespace

// Lets Qt Test carry a row in its data table, for addColumn and QFETCH. The macro specialises a Qt
// template, so it must stand outside the anonymous namespace and before the class that uses the
// type.
Q_DECLARE_METATYPE(Cas)

class TestFacade : public QObject {
  Q_OBJECT

  std::unique_ptr<ServeurTest> serveur;
  // The facades refer to these clients, so the order of the members matters: they are destroyed in
  // reverse, facades first, then clients, then the server. Moving a facade above its client would
  // leave it pointing at a destroyed object for a moment.
  std::unique_ptr<ClientApi> client;
  std::unique_ptr<ClientApi> clientPresse; // short limits: tells the ordinary limit from the long one
  std::unique_ptr<Tenzal> facade;
  std::unique_ptr<Tenzal> facadePressee;

  // Compares what the server received with the row. It must run after the call has ended and
  // before the next reset, which clears the record. A failed QCOMPARE returns from this function
  // and marks the test as failed, but the caller carries on.
  void verifierRequete(const Cas& c)
  {
    const auto requetes = serveur->requetes();
    // A refused call must not touch the network at all, so the count is the whole check.
    if (c.methode.isEmpty()) {
      QCOMPARE(requetes.size(), size_t{0});
      return;
    }
    // The count is checked before front() is used, which would be invalid on an empty list. It
    // also catches an operation that sends its request twice.
    QCOMPARE(requetes.size(), size_t{1});
    const RequeteRecue& r = requetes.front();
    QCOMPARE(r.methode, c.methode);
    QCOMPARE(r.chemin, c.chemin);
    const QString type = r.entete(QStringLiteral("Content-Type"));
    switch (c.contenu) {
    case Contenu::Aucun:
      // A request without a body must not announce a type either, so a "{}" sent by mistake with a
      // GET or DELETE fails here.
      QCOMPARE(type, QString());
      QCOMPARE(r.corps, QByteArray());
      break;
    case Contenu::Json:
      QCOMPARE(type, QStringLiteral("application/json; charset=utf-8"));
      QCOMPARE(r.corps, c.corps);
      break;
    case Contenu::Multipart:
      // The boundary is chosen at run time, so just the start of the header can be compared. The
      // parts are then cut out with the boundary found in that same header.
      QVERIFY2(type.startsWith(QLatin1String("multipart/form-data; boundary=")), qPrintable(type));
      QCOMPARE(partiesDe(r.corps, type), c.parties);
      break;
    }
  }

  // The request sent and the answer read.
  void requeteEtReponse(const Cas& c)
  {
    // The answer must be in place before the call, since the server gives it as soon as the
    // request arrives. The result is compared before the request, so a wrong result hides a wrong
    // request until it is corrected.
    serveur->scripter(script(c.statut, c.reponse, 0, c.type));
    QCOMPARE(executer(c, *facade), c.resultat);
    verifierRequete(c);
  }

private Q_SLOTS:
  void initTestCase()
  {
    serveur = std::make_unique<ServeurTest>();
    // The address used for both clients below exists only once the server has started, and QVERIFY
    // leaves the function if it hasn't.
    QVERIFY(serveur->demarre());
    client = std::make_unique<ClientApi>(serveur->adresse());
    client->jeton = QStringLiteral("jeton-test");
    // This client gets no token; it serves for the timing round, where just the result is
    // compared.
    clientPresse = std::make_unique<ClientApi>(serveur->adresse(), DelaisApi{200ms, 3000ms});
    facade = std::make_unique<Tenzal>(*client);
    facadePressee = std::make_unique<Tenzal>(*clientPresse);
  }
  // Qt Test calls this before each row, so the count of one request in verifierRequete is never
  // spoiled by the row before.
  void init() { serveur->reinitialiser(); }

  // Compares addresses, not content: the facade must work on the very client it was given, so that
  // a token set on that client later applies to its calls as well.
  void facadeSurLeClient() { QCOMPARE(&facade->api, client.get()); }

  // Every operation, once each.
  void operations_data()
  {
    QTest::addColumn<Cas>("c");
    // The name of the operation becomes the row name, so one operation can be run alone from the
    // command line.
    for (const auto& [nom, c] : operationsDuServeur())
      QTest::newRow(nom) << c;
  }
  void operations()
  {
    QFETCH(Cas, c);
    requeteEtReponse(c);

    // The time limit: an answer 600 ms late passes the long limit (3 s), not the ordinary one (200 ms).
    serveur->reinitialiser();
    // The previous round used up its answer, so the same one is scripted again with a delay. 600
    // ms sits well between the two limits: three times the short one and a fifth of the long one,
    // which leaves room for a slow machine.
    serveur->scripter(script(c.statut, c.reponse, 600, c.type));
    const QString tardif = executer(c, *facadePressee);
    // Both outcomes are checked. An operation wrongly given the long limit would succeed here and
    // fail the row, just as an upload with the ordinary limit would.
    if (c.longue)
      QCOMPARE(tardif, c.resultat);
    else
      QCOMPARE(tardif, QStringLiteral("échec api: ") + QString::fromUtf8(messages::tropLong));

    // An answer that is not an object.
    if (c.objet) {
      // The reset also drops whatever is left of the late answer's script. The list is valid JSON
      // with status 200, so the failure can come from its shape alone.
      serveur->reinitialiser();
      serveur->scripter(script(200, "[]"));
      QCOMPARE(executer(c, *facade), QStringLiteral("échec lecture"));
    }
  }

  // The table holds each operation once.
  void tableComplete()
  {
    QSet<QByteArray> noms;
    for (const auto& [nom, c] : operationsDuServeur())
      noms.insert(nom);
    // The size counts the rows and the set counts the distinct names. Both must be 116: a copied
    // row that kept its old name passes the first check and fails the second. Adding an operation
    // means adding its row and raising both numbers.
    QCOMPARE(operationsDuServeur().size(), size_t{116});
    QCOMPARE(noms.size(), 116);
  }

  // Bodies and queries whose keys depend on the arguments.
  void corps_data()
  {
    QTest::addColumn<Cas>("c");
    auto ligne = [](const char* nom, const Cas& c) { QTest::newRow(nom) << c; };
    ligne("travaux sans filtre ni recherche: aucune requête",
          cas("GET", "travaux/", [](Tenzal& t) {
            // The filter "tous" and a search made of spaces both count as no filter, so the path
            // must end without a question mark.
            return lu(t.travaux("tous", false, QStringLiteral("   "), false));
          }).repond("[]", "[]"));
    ligne(
        "transition sans commentaire: {}",
        cas("POST", "travaux/12/transitions/lancer/",
            [](Tenzal& t) { return lu(t.transition(12, QStringLiteral("lancer"), QStringLiteral(" \t "))); })
            .json("{}")
            .repond(TRAVAIL, "12"));
    ligne("transition: les données remplacent le commentaire",
          cas("POST", "travaux/12/transitions/lancer/",
              [](Tenzal& t) {
                // The data hold their own "commentaire". Its value wins over the typed one, but
                // the key keeps the first place it had, so the body starts with it although the
                // data list "x" first.
                return lu(t.transition(12, QStringLiteral("lancer"), QStringLiteral("tapé"),
                                       json::Ecrit::objet({{"x", 1}, {"commentaire", "des données"}})));
              })
              .json(R"({"commentaire":"des données","x":1})")
              .repond(TRAVAIL, "12"));
    // Here the key is sent even when the comment is blank, unlike in a transition, where the whole
    // body shrinks to "{}".
    ligne("revenir avec un commentaire vide: toujours envoyé",
          cas("POST", "travaux/12/revenir/",
              [](Tenzal& t) { return lu(t.revenir(12, "bat", QStringLiteral("  "))); })
              .json(R"({"statut":"bat","commentaire":""})")
              .repond(TRAVAIL, "12"));
    ligne("deposerBat sans note: le fichier seul",
          cas("POST", "travaux/12/bats/",
              [](Tenzal& t) {
                // A note made of one space is the same as none, so the field disappears instead of
                // being sent empty.
                return lu(t.deposerBat(12, OCTETS, QStringLiteral("b.pdf"), QStringLiteral(" ")));
              })
              .multipart({fichierJoint("b.pdf", OCTETS)})
              .repond(id(1), "v1 "));
    ligne("deciderBriefDuPoint sans commentaire",
          cas("POST", "points-de-vente/5/brief/",
              [](Tenzal& t) { return lu(t.deciderBriefDuPoint(5, "en_attente")); })
              .json(R"({"decision":"en_attente"})")
              .repond(TRAVAIL, "12"));
    ligne("ajouterPhoto sans point de vente",
          cas("POST", "travaux/12/photos/",
              [](Tenzal& t) {
                return lu(t.ajouterPhoto(12, "apres", OCTETS, QStringLiteral("p.jpg"), std::nullopt));
              })
              .multipart({champ("moment", "apres"), fichierJoint("p.jpg", OCTETS)})
              .repond(id(9), "9"));
    ligne(
        "marquerImprime: moitiés loin de zéro",
        cas("POST", "elements/40/imprime/", [](Tenzal& t) { return lu(t.marquerImprime(40, 0.125, -0.125)); })
            .json(R"({"consommation":"0.13","gache":"-0.13"})")
            .repond(id(40), "40"));
    ligne("receptionner avec la seule quantité",
          cas("POST", "stock/articles/7/reception/",
              [](Tenzal& t) {
                // The supplier, the amount and the number of rolls have no value and lose their
                // keys, while the document and the note are sent as empty texts.
                return lu(
                    t.receptionner(7, QString(), std::nullopt, std::nullopt, std::nullopt, QString(), 25));
              })
              .json(R"({"quantite":"25.00","document":"","note":""})")
              .repond(id(7), "7"));
    ligne("mouvements de tout le stock", cas("GET", "stock/mouvements/?page=1&taille=50", [](Tenzal& t) {
                                           // The page and its size are sent even without an
                                           // article or a type, so the whole stock is read page by
                                           // page too.
                                           return lu(t.mouvements(std::nullopt, 1, std::nullopt));
                                         }).repond("[]", "[]"));
    // A missing speed leaves its key out, so the request says nothing about it. The empty note is
    // sent, which is how a caller can blank it.
    ligne("changerEtatMachine sans vitesse",
          cas("PATCH", "machines/2/",
              [](Tenzal& t) { return lu(t.changerEtatMachine(2, "ok", "", std::nullopt)); })
              .json(R"({"statut":"ok","note_statut":""})")
              .repond("", "brut:absent", 204));
    ligne("ajouterFichierMagasin avec un nom vide",
          cas("POST", "magasins/7/fichiers/",
              [](Tenzal& t) {
                return lu(t.ajouterFichierMagasin(7, OCTETS, QStringLiteral("a.pdf"), "plan",
                                                  QStringLiteral("  ")));
              })
              .multipart({champ("type", "plan"), fichierJoint("a.pdf", OCTETS)})
              .repond(id(7), "7"));
    ligne("ajouterFichierVehicule sans nom",
          cas("POST", "vehicules/9/fichiers/",
              [](Tenzal& t) {
                return lu(t.ajouterFichierVehicule(9, OCTETS, QStringLiteral("a.jpg"), "photo"));
              })
              .multipart({champ("type", "photo"), fichierJoint("a.jpg", OCTETS)})
              .repond(id(9), "9"));
    ligne("absences sans dates ni drapeau: aucune requête",
          cas("GET", "conges/absences/", [](Tenzal& t) { return lu(t.absences(false)); }).repond("[]", "[]"));
    ligne("absences depuis une date", cas("GET", "conges/absences/?du=2026-03-05", [](Tenzal& t) {
                                        return lu(t.absences(false, MARS5));
                                      }).repond("[]", "[]"));
    ligne("demanderConge pour soi sans motif: les deux drapeaux toujours",
          cas("POST", "conges/",
              [](Tenzal& t) {
                // No person means the request is for the caller, and the key is left out. The
                // blank reason is dropped as well, but the two flags stay although both are false.
                return lu(t.demanderConge(MARS5, false, MARS5, false, QStringLiteral("  "), std::nullopt,
                                          "annuel"));
              })
              .json(R"({"type":"annuel","debut":"2026-03-05","debut_apres_midi":false,"fin":"2026-03-05",)"
                    R"("fin_midi":false})")
              .repond(id(21), "21"));
    ligne("modifierConge sans motif: motif vide envoyé",
          cas("PATCH", "conges/21/",
              [](Tenzal& t) {
                // On a change the blank reason is sent as an empty text, unlike on creation,
                // because leaving it out of a PATCH would mean that it stays as it was.
                return lu(t.modifierConge(21, MARS5, true, MARS5, false, QStringLiteral(" "), "rtt"));
              })
              .json(R"({"type":"rtt","debut":"2026-03-05","debut_apres_midi":true,"fin":"2026-03-05",)"
                    R"("fin_midi":false,"motif":""})")
              .repond(id(21), "21"));
    ligne("decompteConge sans drapeaux",
          cas("GET", "conges/decompte/?debut=2026-03-05&fin=2026-03-05", [](Tenzal& t) {
            return lu(t.decompteConge(MARS5, MARS5, false, false));
          }).repond(R"({"texte":"1 jour"})", "1 jour"));
    ligne("planningConges: année sans zéros en tête",
          cas("GET", "conges/planning/?mois=999-11", [](Tenzal& t) {
            // The month has its own format: the year isn't padded here, "999-11", although whole
            // dates give "0999". An empty answer must read as an empty planning, not as a failure.
            return lu(t.planningConges(QDate(999, 11, 1)));
          }).repond("{}", "[]"));
    ligne("lireNotifications sans liste: toutes",
          cas("POST", "notifications/lire/", [](Tenzal& t) { return lu(t.lireNotifications()); })
              .json("{}")
              .repond(R"({"non_lues":0})", "0"));
    // Both keys are sent as null even with nothing to set, so a call without costs isn't an empty
    // request.
    ligne("modifierCoutsMachine sans coûts: deux null",
          cas("PATCH", "machines/2/",
              [](Tenzal& t) { return lu(t.modifierCoutsMachine(2, std::nullopt, std::nullopt)); })
              .json(R"({"cout_encre_m2":null,"cout_machine_m2":null})")
              .repond("{}", "brut:{}"));
    ligne("modifierCoutsMachine avec le seul coût machine",
          cas("PATCH", "machines/2/",
              [](Tenzal& t) { return lu(t.modifierCoutsMachine(2, std::nullopt, 1.5)); })
              .json(R"({"cout_encre_m2":null,"cout_machine_m2":"1.500"})")
              .repond("{}", "brut:{}"));
    ligne("travauxAFacturer sans clients ni dates ni états",
          cas("GET", "facturation/travaux/?etats=", [](Tenzal& t) {
            // The states parameter is sent even when empty, whereas the clients and the dates
            // vanish when they have no value.
            return lu(t.travauxAFacturer({}, std::nullopt, std::nullopt, {}));
          }).repond("[]", "[]"));
    ligne("travauxAFacturer jusqu’à une date",
          cas("GET", "facturation/travaux/?au=2026-03-05&etats=livre", [](Tenzal& t) {
            return lu(t.travauxAFacturer({}, std::nullopt, MARS5, {"livre"}));
          }).repond("[]", "[]"));
    ligne("exporterFacturation sans détail",
          cas("POST", "facturation/export/", [](Tenzal& t) { return lu(t.exporterFacturation({}, false)); })
              .json(R"({"travaux":[],"detail":false})")
              .repond("", QStringLiteral("échec lecture"), 204)); // no workbook: unreadable

    // Saving: POST to the collection without an id, PATCH to the item with one.
    ligne("enregistrerType avec id",
          cas("PATCH", "stock/types/3/", [](Tenzal& t) { return lu(t.enregistrerType(3, carte())); })
              .json(CARTE)
              .repond(id(3), "3"));
    // The opposite of the row in the main table: without an id, the same operation must create
    // with a POST to the collection.
    ligne("enregistrerFournisseur sans id",
          cas("POST", "stock/fournisseurs/",
              [](Tenzal& t) { return lu(t.enregistrerFournisseur(std::nullopt, carte())); })
              .json(CARTE)
              .repond(id(4), "4"));
    ligne("enregistrerMagasin avec id",
          cas("PATCH", "magasins/7/", [](Tenzal& t) { return lu(t.enregistrerMagasin(7, carte())); })
              .json(CARTE)
              .repond(id(7), "7"));
    ligne(
        "enregistrerVehicule sans id",
        cas("POST", "vehicules/", [](Tenzal& t) { return lu(t.enregistrerVehicule(std::nullopt, carte())); })
            .json(CARTE)
            .repond(id(9), "9"));
    ligne("enregistrerRole avec id",
          cas("PATCH", "admin/roles/4/", [](Tenzal& t) { return lu(t.enregistrerRole(4, carte())); })
              .json(CARTE)
              .repond(id(4), "4"));
  }
  void corps()
  {
    QFETCH(Cas, c);
    requeteEtReponse(c);
  }

  // Answers whose shape decides the result, and failures passed on unchanged.
  void reponses_data()
  {
    QTest::addColumn<Cas>("c");
    auto ligne = [](const char* nom, const Cas& c) { QTest::newRow(nom) << c; };
    // The filter is "tous" and the search empty, so the rows below share the plain path and differ
    // in the answer alone.
    auto travaux = [](Tenzal& t) { return lu(t.travaux("tous", false, {}, false)); };
    ligne("travaux: liste nue", cas("GET", "travaux/", travaux).repond(LISTE, "[1,2]"));
    // An object without "results" counts as an empty list, not as an error, and so does one whose
    // "results" has the wrong type.
    ligne("travaux: objet sans results", cas("GET", "travaux/", travaux).repond(R"({"count":0})", "[]"));
    ligne("travaux: results qui n’est pas une liste",
          cas("GET", "travaux/", travaux).repond(R"({"results":{"id":1}})", "[]"));
    ligne("travaux: un texte", cas("GET", "travaux/", travaux).repond(R"("rien")", "[]"));
    ligne("notifications: liste nue", cas("GET", "notifications/", [](Tenzal& t) {
                                        return lu(t.notifications());
                                      }).repond(LISTE, "[1,2]"));
    // The board accepts a bare list alone. The column inside "results" is readable, so "[]" shows
    // that the wrapper is really not opened.
    ligne("production: un objet donne un tableau vide",
          cas("GET", "production/", [](Tenzal& t) {
            return lu(t.production("tous"));
          }).repond(R"({"results":[{"nom":"Impression"}]})", "[]"));
    // The same answer gives "[1,2]" for travaux: which of the two shapes is accepted depends on
    // the operation.
    ligne("clients: results n’est pas lu",
          cas("GET", "clients/", [](Tenzal& t) { return lu(t.clients()); }).repond(RESULTATS, "[]"));
    // An empty answer has no object to read, so this fails, while operations that return the raw
    // document accept the same 204.
    ligne("travail: réponse 204", cas("GET", "travaux/12/", [](Tenzal& t) {
                                    return lu(t.travail(12));
                                  }).repond("", "échec lecture", 204));
    ligne("travail: réponse vide",
          cas("GET", "travaux/12/", [](Tenzal& t) { return lu(t.travail(12)); }).repond("", "échec lecture"));
    ligne("travail: erreur du serveur transmise",
          cas("GET", "travaux/12/", [](Tenzal& t) {
            return lu(t.travail(12));
          }).repond(R"({"detail":"Travail archivé."})", "échec api: Travail archivé.", 404));
    // A full page isn't a sign of another one: fifty items without a "next" must read as the end.
    ligne("mouvements: liste nue de 50, pas de suite",
          cas("GET", "stock/mouvements/?page=1&taille=50", [](Tenzal& t) {
            return lu(t.mouvements(std::nullopt, 1, std::nullopt));
          }).repond(cinquanteMouvements(), "[" + QStringList(50, "7").join(u',') + "]"));
    ligne("mouvements: next null, pas de suite",
          cas("GET", "stock/mouvements/?page=2&taille=50", [](Tenzal& t) {
            return lu(t.mouvements(std::nullopt, 2, std::nullopt));
          }).repond(R"({"next":null,"results":[{"id":1,"article":{"id":7}}]})", "[7]"));
    // The page has no movements but names a next one, so the marker must follow "next" and not the
    // number of items.
    ligne("mouvements: next présent, une suite",
          cas("GET", "stock/mouvements/?page=2&taille=50", [](Tenzal& t) {
            return lu(t.mouvements(std::nullopt, 2, std::nullopt));
          }).repond(R"({"next":"p3","results":[]})", "[]+suite"));
    // An item that isn't an object is skipped, but an object that lacks a required part makes the
    // whole page fail, so a broken movement can't vanish unnoticed.
    ligne("mouvements: un mouvement sans article fait échouer la page",
          cas("GET", "stock/mouvements/?page=1&taille=50", [](Tenzal& t) {
            return lu(t.mouvements(std::nullopt, 1, std::nullopt));
          }).repond(R"([{"id":1,"article":{"id":7}},{"id":2}])", "échec lecture"));
    auto version = [](Tenzal& t) { return lu(t.versionPubliee()); };
    ligne("versionPubliee: objet sans build",
          cas("GET", "application/", version).repond(R"({"plateformes":{}})", "aucune"));
    ligne("versionPubliee: build null",
          cas("GET", "application/", version).repond(R"({"build":null})", "aucune"));
    ligne("versionPubliee: une liste", cas("GET", "application/", version).repond("[]", "aucune"));
    // An empty answer means that no version is published, so it succeeds here where travail()
    // fails on the same 204.
    ligne("versionPubliee: réponse 204", cas("GET", "application/", version).repond("", "aucune", 204));
    auto compteur = [](Tenzal& t) { return lu(t.compteurNotifications()); };
    // The counter must be a JSON integer. The text "4", the decimal 4.0 and a missing key are each
    // refused, and none of them is turned into 4 or 0.
    ligne("compteurNotifications: texte",
          cas("GET", "notifications/compteur/", compteur).repond(R"({"non_lues":"4"})", "échec lecture"));
    ligne("compteurNotifications: décimal",
          cas("GET", "notifications/compteur/", compteur).repond(R"({"non_lues":4.0})", "échec lecture"));
    ligne("compteurNotifications: absent",
          cas("GET", "notifications/compteur/", compteur).repond(R"({})", "échec lecture"));
    ligne("creerUtilisateur sans mot de passe",
          cas("POST", "admin/utilisateurs/", [](Tenzal& t) { return lu(t.creerUtilisateur(carte())); })
              .json(CARTE)
              .repond(R"({"id":30,"mot_de_passe_provisoire":null})", "30/"));
    // A missing password gives an empty text as long as the answer is an object. The 204 below has
    // no object and fails.
    ligne("motDePasseProvisoire absent", cas("POST", "admin/utilisateurs/30/mot-de-passe/",
                                             [](Tenzal& t) { return lu(t.motDePasseProvisoire(30)); })
                                             .json("{}")
                                             .repond("{}", ""));
    ligne("motDePasseProvisoire: réponse 204", cas("POST", "admin/utilisateurs/30/mot-de-passe/",
                                                   [](Tenzal& t) { return lu(t.motDePasseProvisoire(30)); })
                                                   .json("{}")
                                                   .repond("", "échec lecture", 204));
    ligne("machines: un tableau sans machines",
          cas("GET", "tableau-de-bord/", [](Tenzal& t) { return lu(t.machines()); }).repond("{}", "[]"));
    // The second id is a text, so that object can't be read and the list fails with it. Compare
    // LISTE, where items that aren't objects are merely skipped.
    ligne("liste: un élément illisible fait échouer la liste",
          cas("GET", "equipe/", [](Tenzal& t) {
            return lu(t.equipe());
          }).repond(R"([{"id":1},{"id":"2"}])", "échec lecture"));

    // A code of the flow goes into the path: one segment, never empty.
    auto code = [](const QString& c) { return [c](Tenzal& t) { return lu(t.transition(12, c)); }; };
    const QString refus = QStringLiteral("refus: Action du flux sans code valable : rien n’a été envoyé.");
    // The scripted answer must go unused: if the facade sent the request after all, the result
    // would read "12" and not the refusal.
    ligne("transition: code vide refusé", cas("", "", code(QString())).repond(TRAVAIL, refus));
    // "." and ".." are special in a URL path: they are resolved away, so "transitions/../" would
    // address a different resource. They contain nothing that escaping would change, hence a
    // refusal.
    ligne("transition: code . refusé", cas("", "", code(QStringLiteral("."))).repond(TRAVAIL, refus));
    ligne("transition: code .. refusé", cas("", "", code(QStringLiteral(".."))).repond(TRAVAIL, refus));
    // Left bare, the question mark would start the query, the hash would cut off the rest, and the
    // percent sign could be taken for an escape. The percent must be escaped too, and just once.
    ligne("transition: code avec ? et #",
          cas("POST", "travaux/12/transitions/a%3Fb%23c%25/", code(QStringLiteral("a?b#c%")))
              .json("{}")
              .repond(TRAVAIL, "12"));
    // With its slash escaped this is an ordinary name that happens to begin with two dots, not a
    // step up the path, so it is sent and not refused.
    ligne("transition: code ../x reste un segment",
          cas("POST", "travaux/12/transitions/..%2Fx/", code(QStringLiteral("../x")))
              .json("{}")
              .repond(TRAVAIL, "12"));
  }
  void reponses()
  {
    QFETCH(Cas, c);
    requeteEtReponse(c);
  }

  void decimales_data()
  {
    QTest::addColumn<double>("valeur");
    QTest::addColumn<int>("chiffres");
    QTest::addColumn<QString>("texte");
    // 0.125 is one eighth and exact in binary, so this is a real tie. It must go away from zero;
    // rounding to the even digit would give "0.12".
    QTest::newRow("moitié exacte") << 0.125 << 2 << "0.13";
    QTest::newRow("moitié exacte négative") << -0.125 << 2 << "-0.13";
    QTest::newRow("zéros complétés") << 12.5 << 2 << "12.50";
    QTest::newRow("entier") << 3.0 << 2 << "3.00";
    QTest::newRow("zéro") << 0.0 << 2 << "0.00";
    // The double nearest to 1.005 lies slightly below it, so there is no tie and the correct
    // result is "1.00". Rounding follows the stored value, not the digits in the source.
    QTest::newRow("sous la moitié en binaire") << 1.005 << 2 << "1.00";
    QTest::newRow("sous la moitié en binaire 2") << 2.675 << 2 << "2.67";
    // The stored 0.15 is slightly below the half, but multiplied by 10 it becomes exactly 1.5. A
    // method that scales first and then rounds would give "0.2".
    QTest::newRow("produit arrondi à la moitié") << 0.15 << 1 << "0.1";
    // The opposite case: the stored value is slightly above 0.0125, so it goes up without being a
    // tie.
    QTest::newRow("au-dessus de la moitié en binaire") << 0.0125 << 3 << "0.013";
    QTest::newRow("moitié à trois chiffres") << 0.0625 << 3 << "0.063";
    QTest::newRow("moitié à un chiffre") << 12.25 << 1 << "12.3";
    // Without decimals there must be no point either, and 2.5 goes to 3, not to the even 2.
    QTest::newRow("sans chiffres") << 2.5 << 0 << "3";
    QTest::newRow("sans chiffres négatif") << -2.5 << 0 << "-3";
    // The sign survives even when all the digits left are zero.
    QTest::newRow("petit négatif") << -0.001 << 2 << "-0.00";
    QTest::newRow("sans séparateur de milliers") << 1234567.891 << 3 << "1234567.891";
    // Large enough that multiplying by 100 gives 1e19, beyond a signed 64-bit integer, so an
    // approach through scaled integers would overflow. All the digits must be written, without an
    // exponent.
    QTest::newRow("grand") << 1e17 << 2 << "100000000000000000.00";
  }
  void decimales()
  {
    QFETCH(double, valeur);
    QFETCH(int, chiffres);
    QFETCH(QString, texte);
    QCOMPARE(envoi::decimales(valeur, chiffres), texte);
  }

  void jours_data()
  {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("texte");
    QTest::newRow("ordinaire") << QDate(2026, 3, 5) << "2026-03-05";
    // Short years are padded to four digits; without that, "999-12-31" would no longer be a valid
    // ISO date.
    QTest::newRow("an 999") << QDate(999, 12, 31) << "0999-12-31";
    QTest::newRow("an 45") << QDate(45, 1, 1) << "0045-01-01";
  }
  void jours()
  {
    QFETCH(QDate, date);
    QFETCH(QString, texte);
    QCOMPARE(envoi::jour(date), texte);
  }

private:
  static QByteArray cinquanteMouvements()
  {
    QByteArrayList items;
    // Movement ids run from 1 to 50 and the article is 7 each time, so the expected text is fifty
    // sevens. The count equals the page size that the facade asks for, which is what makes the
    // page look full.
    for (int i = 0; i < 50; ++i)
      items << "{\"id\":" + QByteArray::number(i + 1) + ",\"article\":{\"id\":7}}";
    return "[" + items.join(',') + "]";
  }
};

// The network client and the tasks need an event loop, which this macro provides through a
// QCoreApplication, without requiring a display. The generated moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFacade)
#include "test_facade.moc"
