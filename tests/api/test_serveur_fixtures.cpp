// The fixture mode of the local server, through the real client: login, token, created objects;
// and every answer it gives, stored or generated, read by the model the screens read it with, so
// that a fixture the client would refuse fails here first.
#include "api/client.h"
#include "api/modeles.h"
#include "api/tenzal.h"
#include "outils/horloge.h"
#include "support/attente.h"
#include "support/serveur_test.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTest>

#include <functional>
#include <map>
#include <set>

namespace {

// A logged-in client of the local server.
struct Connexion {
  // Logs in while constructing, so a Connexion that exists already has its token. Every account
  // uses the password from the same environment variable; a refused login leaves the constructor
  // as an exception.
  explicit Connexion(const QString& adresse, const QString& identifiant = QStringLiteral("demo"))
      : client(adresse), tenzal(client)
  {
    const auto r = attendre(client.post(
        QStringLiteral("auth/connexion/"),
        json::Ecrit::objet({{"identifiant", identifiant},
                            {"mot_de_passe", qEnvironmentVariable("TENZAL_MOT_DE_PASSE_DEMO")}})));
    // Stored on the client once the login has answered. Without it the server refuses requests
    // such as moi/.
    client.jeton = r["jeton"].texte();
  }
  // Must stay declared before tenzal: members are built in declaration order, and tenzal takes
  // this client in its constructor.
  ClientApi client;
  Tenzal tenzal;
};

// One answer of the server and the way the client reads it. `cles` are the fixture keys (file
// paths under donnees/ without ".json" nor "+suffix") whose answers the row reads.
struct Lecture {
  const char* nom;
  // Left empty by rows that exercise creation or changes instead of a stored file.
  // chaqueFixtureEstLue gathers these keys, so each must name something that lire really requests.
  QStringList cles;
  // Returns a coroutine that holds the connection by reference, so the Connexion must outlive the
  // task.
  std::function<QCoro::Task<void>(Connexion&)> lire;
};

// The ids of the items of a stored collection, from its fixture files.
QList<qint64> idsDe(const QString& cle)
{
  QList<qint64> ids;
  QDirIterator it(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees"), {QStringLiteral("*.json")},
                  QDir::Files, QDirIterator::Subdirectories);
  const QDir racine(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees"));
  while (it.hasNext()) {
    const QString chemin = it.next();
    // A key is the relative path cut at its first "+" and stripped of ".json", so "travaux.json"
    // and any "travaux+suffix.json" both give "travaux" and their ids add up. Files in subfolders
    // keep the folder in their key, as in "conges/droits".
    if (racine.relativeFilePath(chemin).section(u'+', 0, 0).remove(QStringLiteral(".json")) != cle)
      continue;
    QFile f(chemin);
    // A file that cannot be opened is passed over and adds no ids.
    if (!f.open(QIODevice::ReadOnly))
      continue;
    const json::Document d = json::Document::analyser(f.readAll());
    // Only lists contribute: a fixture that holds a single object gives no ids.
    if (d.racine().estListe())
      for (const json::Valeur& v : d.racine().elements())
        ids << v["id"].entier();
  }
  return ids;
}

// Builds the body of one job element. Sizes go out as decimal text and the quantity as a number.
// The quantity of 2 matters to the row that later changes it to 5.
json::Ecrit element(const char* designation, std::optional<qint64> point = std::nullopt)
{
  json::Ecrit e = json::Ecrit::objet({{"designation", designation},
                                      {"largeur_cm", "120.0"},
                                      {"hauteur_cm", "80.0"},
                                      {"quantite", 2},
                                      {"type_matiere", 2},
                                      {"type_plaque", json::Ecrit()},
                                      {"epaisseur_plaque_mm", json::Ecrit()},
                                      {"machine", 1},
                                      {"finitions", json::Ecrit::liste({"oeillets"})},
                                      {"sous_traitee", false},
                                      {"finitions_sous_traitees", json::Ecrit::liste()},
                                      {"sous_traitant", json::Ecrit()},
                                      {"notes", ""}});
  // The key is left out altogether when no point is given.
  if (point)
    e.inserer("point_de_vente", static_cast<long long>(*point));
  return e;
}

// Builds the body of a new job in one of two shapes. With parPoint the elements sit inside a point
// of sale and the type is "habillage_pdv"; otherwise a single element sits directly on the job.
// The rows that create jobs check counts taken from here: two fitters, one point with two
// elements, or one element.
json::Ecrit nouveauTravail(bool parPoint, bool sansDevis)
{
  json::Ecrit t = json::Ecrit::objet({{"titre", "Vitrines"},
                                      {"client", 12},
                                      {"type_travail", parPoint ? "habillage_pdv" : "grand_format"},
                                      {"priorite", 1},
                                      {"description", ""},
                                      {"date_livraison", "2027-01-15"},
                                      {"commercial", 1},
                                      {"pose_requise", true},
                                      {"lieu_pose", "Tunis"},
                                      {"date_pose", "2027-01-20T08:00:00.000Z"},
                                      {"poseurs", json::Ecrit::liste({3, 6})},
                                      {"vehicule", ""},
                                      {"instructions_pose", ""},
                                      {"photos_rapport", "avant_apres"},
                                      {"repartir_laizes", false}});
  if (parPoint) {
    // The point names store 501, which is what lets the creation row expect magasin_detail in the
    // answer.
    json::Ecrit point =
        json::Ecrit::objet({{"nom", "Alpha Nord"}, {"adresse", ""}, {"contact", ""}, {"magasin", 501}});
    point.inserer("elements", json::Ecrit::liste({element("Vitrophanie"), element("Kakémono")}));
    t.inserer("points_de_vente", json::Ecrit::liste({point}));
  } else {
    t.inserer("elements", json::Ecrit::liste({element("Bâche")}));
  }
  // Sent only when true; an ordinary job does not carry the key at all.
  if (sansDevis)
    t.inserer("sans_devis", true);
  return t;
}

// The unread count agrees everywhere: the user, the counter and the list.
QCoro::Task<void> memeCompte(Connexion& c)
{
  // The user is read from the raw answer because the unread count it carries is one of the three
  // figures compared.
  const json::Document moi = co_await c.client.get(QStringLiteral("moi/"));
  const Moi m = Moi::json(moi.racine());
  const qint64 compteur = co_await c.tenzal.compteurNotifications();
  const QList<NotificationTenzal> liste = co_await c.tenzal.notifications();
  qint64 nonLues = 0;
  // Each unread notification adds 1, since the negated flag converts to 0 or 1.
  for (const NotificationTenzal& n : liste)
    nonLues += !n.lue;
  // Two comparisons are enough: if the user agrees with the counter and the counter with the list,
  // all three agree. The exception carries the three figures, so the failed row shows which one is
  // off.
  if (m.notifications_non_lues != compteur || compteur != nonLues)
    throw json::ErreurLecture(
        QStringLiteral("non lues : %1 pour l’utilisateur, %2 au compteur, %3 dans la liste")
            .arg(m.notifications_non_lues)
            .arg(compteur)
            .arg(nonLues)
            .toStdString());
}

// Every answer the screens read. A new fixture file or zone route adds its row here.
const std::vector<Lecture>& lectures()
{
  // Built once, on the first call, so the rank stored by the data slot still points at the same
  // row when the test runs. Most rows discard what they read: the check is that the model does not
  // throw. The lambdas capture nothing, so their coroutines depend only on the Connexion passed
  // in.
  static const std::vector<Lecture> l = {
      {"version publiée",
       {"application"},
       [](Connexion& c) -> QCoro::Task<void> { co_await c.tenzal.versionPubliee(); }},
      {"clients", {"clients"}, [](Connexion& c) -> QCoro::Task<void> { co_await c.tenzal.clients(); }},
      {"équipe", {"equipe"}, [](Connexion& c) -> QCoro::Task<void> { co_await c.tenzal.equipe(); }},
      {"machines",
       {"machines"},
       [](Connexion& c) -> QCoro::Task<void> { co_await c.tenzal.machinesActives(); }},
      {"tableau de bord",
       {"tableau-de-bord"},
       [](Connexion& c) -> QCoro::Task<void> { co_await c.tenzal.tableauDeBord(); }},
      {"tâches", {"taches"}, [](Connexion& c) -> QCoro::Task<void> { co_await c.tenzal.taches(); }},
      {"magasins", {"magasins"}, [](Connexion& c) -> QCoro::Task<void> { co_await c.tenzal.magasins(); }},
      {"magasins un à un",
       {"magasins/501", "magasins/503"},
       [](Connexion& c) -> QCoro::Task<void> {
         co_await c.tenzal.magasin(501);
         co_await c.tenzal.magasin(503);
       }},
      {"magasins et leurs fichiers",
       {"magasins/3001", "magasins/3002"},
       [](Connexion& c) -> QCoro::Task<void> {
         co_await c.tenzal.magasin(3001);
         co_await c.tenzal.magasin(3002);
       }},
      {"véhicules",
       {"vehicules"},
       [](Connexion& c) -> QCoro::Task<void> {
         co_await c.tenzal.vehicules();
         // The ids come from the fixture files, so a vehicle added to them has its own sheet read
         // without touching this row.
         for (qint64 id : idsDe(QStringLiteral("vehicules")))
           co_await c.tenzal.vehicule(id);
       }},
      {"administration",
       {"admin/utilisateurs", "admin/roles", "admin/appareils", "admin/parametres", "catalogue"},
       [](Connexion& c) -> QCoro::Task<void> {
         co_await c.tenzal.utilisateurs();
         co_await c.tenzal.roles();
         co_await c.tenzal.appareils();
         co_await c.tenzal.parametres();
         co_await c.tenzal.catalogue();
       }},
      {"congés",
       {"conges/demandes", "conges/droits", "conges/feries", "conges/travaux", "conges/corrections"},
       [](Connexion& c) -> QCoro::Task<void> {
         // The year follows the application's clock instead of being written in, so the balances
         // asked for are those of the current year.
         const int annee = horloge::aujourdhui().year();
         co_await c.tenzal.absences(true);
         co_await c.tenzal.congesAApprouver();
         co_await c.tenzal.soldeConges(1, annee);
         co_await c.tenzal.soldesConges(annee);
         co_await c.tenzal.planningConges(horloge::aujourdhui());
       }},
      {"pièces et types de matière",
       {"stock/pieces", "stock/types"},
       [](Connexion& c) -> QCoro::Task<void> {
         co_await c.tenzal.pieces();
         co_await c.tenzal.typesMatiere();
       }},
      {"coûts, machines et facturation",
       {"couts/travaux", "couts/machines", "couts/facturation"},
       [](Connexion& c) -> QCoro::Task<void> {
         const json::Document travaux = co_await c.client.get(QStringLiteral("couts/travaux/"));
         // The list is read through the model and thrown away: an item that Travail refuses raises
         // the exception that fails the row.
         modeles::liste(travaux.racine(), Travail::json);
         const json::Document machines = co_await c.client.get(QStringLiteral("couts/machines/"));
         modeles::liste(machines.racine(), Machine::json);
         const QStringList etats{QStringLiteral("a_facturer"), QStringLiteral("en_cours")};
         // An empty client list and no dates leave the two states as the only filter.
         co_await c.tenzal.travauxAFacturer({}, std::nullopt, std::nullopt, etats);
       }},
      {"rapport des marges",
       {"couts/marges"},
       [](Connexion& c) -> QCoro::Task<void> {
         // The year 2025 must give exactly four jobs, with totals and months filled in. Adding or
         // removing an invoiced job of that year in the fixtures changes this number.
         const RapportMarges r = co_await c.tenzal.rapportMarges(QDate(2025, 1, 1), QDate(2025, 12, 31));
         if (r.totaux.nombre == 0 || r.travaux.size() != 4 || r.par_mois.isEmpty())
           throw json::ErreurLecture("rapport des marges incomplet");
         // The same report over 2024 must be empty, which shows that the period is applied and not
         // ignored.
         const RapportMarges vide = co_await c.tenzal.rapportMarges(QDate(2024, 1, 1), QDate(2024, 12, 31));
         if (vide.totaux.nombre != 0 || !vide.travaux.isEmpty())
           throw json::ErreurLecture("rapport d’une période sans facture non vide");
         if ((co_await c.tenzal.rapportMargesCsv(QDate(2025, 1, 1), QDate(2025, 12, 31))).isEmpty())
           throw json::ErreurLecture("CSV des marges vide");
         const QList<qint64> clients{14};
         const QStringList etats{QStringLiteral("facture")};
         // Client 14 must have exactly one job in the state "facture". A server that ignored
         // either filter could answer more.
         if ((co_await c.tenzal.travauxAFacturer(clients, std::nullopt, std::nullopt, etats)).size() != 1)
           throw json::ErreurLecture("travaux facturés d’un client mal filtrés");
       }},
      {"réglages des coûts",
       {"couts/roles", "couts/parametres"},
       [](Connexion& c) -> QCoro::Task<void> {
         const json::Document roles = co_await c.client.get(QStringLiteral("couts/roles/"));
         modeles::liste(roles.racine(), RoleAdmin::json);
         const json::Document parametres = co_await c.client.get(QStringLiteral("couts/parametres/"));
         Parametres::json(parametres.racine());
       }},
      {"références des coûts",
       {"couts/references"},
       [](Connexion& c) -> QCoro::Task<void> { co_await c.tenzal.referencesCouts(); }},
      {"articles",
       {"stock/articles"},
       [](Connexion& c) -> QCoro::Task<void> { co_await c.tenzal.articles(); }},
      {"fournisseurs",
       {"stock/fournisseurs"},
       [](Connexion& c) -> QCoro::Task<void> { co_await c.tenzal.fournisseurs(); }},
      {"travaux un à un",
       {"travaux"},
       [](Connexion& c) -> QCoro::Task<void> {
         // Each stored job is read through its own sheet, with the ids taken from the files.
         for (qint64 id : idsDe(QStringLiteral("travaux")))
           co_await c.tenzal.travail(id);
       }},
      {"comptes et notifications",
       {"_comptes", "notifications"},
       [](Connexion& c) -> QCoro::Task<void> {
         const QString adresse = c.client.adresseBase();
         for (const char* compte : {"demo", "imprimeur", "nouveau", "commercial"}) {
           // Each account gets its own login, because the unread count belongs to the user behind
           // the token. The connection lives until memeCompte has finished with it.
           Connexion autre(adresse, QString::fromLatin1(compte));
           co_await memeCompte(autre);
         }
       }},
      {"tout marquer lu",
       {},
       [](Connexion& c) -> QCoro::Task<void> {
         const QList<NotificationTenzal> avant = co_await c.tenzal.notifications();
         QList<qint64> une;
         // Keeps only the first unread id, so that the first call marks a single notification and,
         // if there are others, leaves them for the second.
         for (const NotificationTenzal& n : avant)
           if (!n.lue && une.isEmpty())
             une << n.id;
         // Passing a list marks those ids; the call without an argument further down covers all of
         // them.
         const std::optional<QList<qint64>> ids = une;
         co_await c.tenzal.lireNotifications(ids);
         co_await memeCompte(c);
         // The answer is the number still unread, so after marking everything it must be 0. The
         // three figures are compared after each of the two calls, since a counter could be right
         // in one place and stale in another.
         if (co_await c.tenzal.lireNotifications() != 0)
           throw json::ErreurLecture("des notifications restent non lues");
         co_await memeCompte(c);
       }},
      {"travail créé puis modifié",
       {},
       [](Connexion& c) -> QCoro::Task<void> {
         // The answer must be complete, not an echo of what was sent: the client was given as the
         // id 12 and comes back with a name, and the actions are filled in by the server. One
         // element and two fitters match the body.
         const Travail t = co_await c.tenzal.creerTravail(nouveauTravail(false, false));
         if (t.elements.size() != 1 || t.client.nom.isEmpty() || t.poseurs.size() != 2 || t.actions.isEmpty())
           throw json::ErreurLecture("travail créé incomplet");
         // A second read by id shows that the job was stored, not merely answered.
         const Travail relu = co_await c.tenzal.travail(t.id);
         // Only the keys to change are sent. The default Ecrit for commercial must clear it, as
         // the check that follows expects.
         json::Ecrit changement =
             json::Ecrit::objet({{"titre", "Vitrines été"}, {"client", 13}, {"commercial", json::Ecrit()}});
         const Travail modifie = co_await c.tenzal.modifierTravail(t.id, std::move(changement));
         if (modifie.titre != u"Vitrines été" || modifie.client.id != 13 || modifie.commercial ||
             relu.id != t.id)
           throw json::ErreurLecture("modification mal répondue");
         json::Ecrit ajout = element("Totem");
         // Adds a second element, changes its quantity from 2 to 5, then deletes it. The final
         // read must find one element again, the one created with the job.
         const json::Document e =
             co_await c.client.post(QStringLiteral("travaux/%1/elements/").arg(t.id), std::move(ajout));
         const ElementTravail cree = ElementTravail::json(e.racine());
         json::Ecrit quantite = json::Ecrit::objet({{"quantite", 5}});
         const json::Document p =
             co_await c.client.patch(QStringLiteral("elements/%1/").arg(cree.id), std::move(quantite));
         if (ElementTravail::json(p.racine()).quantite != 5)
           throw json::ErreurLecture("élément mal modifié");
         co_await c.client.supprimer(QStringLiteral("elements/%1/").arg(cree.id));
         const Travail fin = co_await c.tenzal.travail(t.id);
         if (fin.elements.size() != 1)
           throw json::ErreurLecture("élément non supprimé");
       }},
      {"travail par point de vente sans devis",
       {},
       [](Connexion& c) -> QCoro::Task<void> {
         // Creates the job by point of sale and with sans_devis. The point has to be linked to its
         // two elements through the id the server gave it, and the status must already be
         // "lancement_a_approuver".
         const Travail t = co_await c.tenzal.creerTravail(nouveauTravail(true, true));
         if (t.points_de_vente.size() != 1 || t.elementsDe(t.points_de_vente[0].id).size() != 2 ||
             t.statut != u"lancement_a_approuver" || !t.points_de_vente[0].magasin_detail)
           throw json::ErreurLecture("points de vente mal répondus");
         // A second point is added, renamed and deleted. Only the answers of the first two calls
         // are read by the model; the deletion just has to be accepted.
         json::Ecrit point =
             json::Ecrit::objet({{"nom", "Bêta Sousse"}, {"adresse", ""}, {"contact", ""}, {"magasin", 505}});
         const PointDeVente p = co_await c.tenzal.ajouterPointDeVente(t.id, std::move(point));
         json::Ecrit nom = json::Ecrit::objet({{"nom", "Bêta Sousse Centre"}});
         const json::Document m =
             co_await c.client.patch(QStringLiteral("points-de-vente/%1/").arg(p.id), std::move(nom));
         (void)PointDeVente::json(m.racine());
         co_await c.client.supprimer(QStringLiteral("points-de-vente/%1/").arg(p.id));
       }},
      {"message vocal",
       {},
       [](Connexion& c) -> QCoro::Task<void> {
         // Four bytes stand for the recording: the row checks that the message appears on job 1001
         // and then goes away, not that it can be played. Job 1001 must exist in the fixtures.
         const Travail avec = co_await c.tenzal.envoyerMessageVocal(
             1001, QByteArray("RIFF"), QStringLiteral("pose.wav"), std::chrono::milliseconds(4000));
         if (!avec.instructions_pose_vocal)
           throw json::ErreurLecture("message vocal absent");
         const Travail sans = co_await c.tenzal.supprimerMessageVocal(1001);
         if (sans.instructions_pose_vocal)
           throw json::ErreurLecture("message vocal resté");
       }},
      {"client créé",
       {},
       [](Connexion& c) -> QCoro::Task<void> {
         // One delivery delay is a number and the other a default Ecrit, so both forms go through
         // the creation. The answer must be readable by the model.
         json::Ecrit client = json::Ecrit::objet({{"nom", "Boulangerie Ennour"},
                                                  {"contact", ""},
                                                  {"telephone", ""},
                                                  {"email", ""},
                                                  {"adresse", ""},
                                                  {"delai_grand_tunis_nord", 5},
                                                  {"delai_centre_sud", json::Ecrit()}});
         co_await c.tenzal.creerClient(std::move(client));
       }},
  };
  return l;
}

// One link between fixtures that the demo relies on; the check answers what is broken.
struct Lien {
  const char* nom;
  // Answers one message for each broken link, and an empty list when all hold, so one run reports
  // all the breaks it finds instead of stopping at the first.
  std::function<QCoro::Task<QStringList>(Connexion&)> verifier;
};

// Works for any model with an id field. Repeated ids collapse, which suits the membership tests it
// is used for.
template <typename T> QSet<qint64> idsLus(const QList<T>& liste)
{
  QSet<qint64> ids;
  for (const T& x : liste)
    ids.insert(x.id);
  return ids;
}

// Whether the server answers the job's sheet.
QCoro::Task<bool> travailExiste(Connexion& c, qint64 id)
{
  // Any ErreurApi counts as a missing job, whatever its status. Other exceptions, such as an
  // answer the model refuses, are not caught here and fail the row.
  try {
    co_await c.tenzal.travail(id);
    co_return true;
  } catch (const ErreurApi&) {
    co_return false;
  }
}

const std::vector<Lien>& liens()
{
  // Like lectures(), built once so that ranks stay valid between the data slot and the test.
  static const std::vector<Lien> l = {
      {"alertes du stock vers leurs articles",
       [](Connexion& c) -> QCoro::Task<QStringList> {
         QStringList r;
         const TableauDeBord t = co_await c.tenzal.tableauDeBord();
         const QSet<qint64> articles = idsLus(co_await c.tenzal.articles());
         // An alert is itself an article, so its id must be found among the full list of articles.
         for (const ArticleStock& a : t.alertes_stock)
           if (!articles.contains(a.id))
             r << QStringLiteral("alerte %1 sans article").arg(a.id);
         co_return r;
       }},
      {"encres des machines du tableau de bord",
       [](Connexion& c) -> QCoro::Task<QStringList> {
         QStringList r;
         const TableauDeBord t = co_await c.tenzal.tableauDeBord();
         const QList<ArticleStock> articles = co_await c.tenzal.articles();
         QSet<qint64> machines = idsLus(t.machines);
         const QSet<qint64> actives = idsLus(co_await c.tenzal.machinesActives());
         // An article may belong to a machine shown on the dashboard or to any active one, so the
         // two sets are joined before looking it up.
         machines.unite(actives);
         bool uneAvecEncre = false;
         for (const ArticleStock& a : articles) {
           // An article without a machine is accepted; only a machine id that leads nowhere is
           // reported.
           if (a.machine && !machines.contains(*a.machine))
             r << QStringLiteral("article %1 sur la machine %2 inconnue").arg(a.id).arg(*a.machine);
           // Looks at the dashboard's own machines, not at the joined set: ink on a machine the
           // dashboard does not show would leave its ink display empty.
           if (a.forme == u"encre" && a.machine && idsLus(t.machines).contains(*a.machine))
             uneAvecEncre = true;
         }
         if (!uneAvecEncre)
           r << QStringLiteral("aucune machine du tableau de bord n’a d’encre");
         co_return r;
       }},
      {"travaux du tableau de bord et des tâches",
       [](Connexion& c) -> QCoro::Task<QStringList> {
         QStringList r;
         const TableauDeBord t = co_await c.tenzal.tableauDeBord();
         const Taches taches = co_await c.tenzal.taches();
         QList<TravailCarte> cartes = t.prioritaires;
         // Gathers the dashboard's priority cards and the three task columns, so a card present in
         // both is looked up twice.
         cartes << taches.a_faire << taches.en_cours << taches.fait;
         for (const TravailCarte& carte : cartes)
           if (!co_await travailExiste(c, carte.id))
             r << QStringLiteral("carte %1 sans travail").arg(carte.id);
         qint64 approbations = 0;
         // Only cards to do whose action code starts with "approuver_" count, and a card without
         // an action adds 0. The total must equal the dashboard's indicator: three such cards
         // require an indicator of 3.
         for (const TravailCarte& carte : taches.a_faire)
           approbations += carte.action && carte.action->code.startsWith(u"approuver_");
         if (approbations != t.indicateurs.a_approuver)
           r << QStringLiteral("%1 à approuver au compteur, %2 dans la liste")
                    .arg(t.indicateurs.a_approuver)
                    .arg(approbations);
         co_return r;
       }},
      {"messages vocaux et surfaces des travaux",
       [](Connexion& c) -> QCoro::Task<QStringList> {
         QStringList r;
         for (qint64 id : idsDe(QStringLiteral("travaux"))) {
           // The raw answer is kept so that the type of surface_totale can be tested in the JSON
           // itself. The model then reads the same document, without a second request.
           const json::Document brut = co_await c.client.get(QStringLiteral("travaux/%1/").arg(id));
           if (!brut.racine()["surface_totale"].estNombre())
             r << QStringLiteral("travail %1 sans surface_totale").arg(id);
           const Travail t = Travail::json(brut.racine());
           if (t.instructions_pose_vocal) {
             try {
               // The message's address is followed to its content: a link that answers with
               // nothing is reported apart from one the server refuses.
               if ((co_await c.tenzal.fichier(t.instructions_pose_vocal->url)).isEmpty())
                 r << QStringLiteral("message vocal du travail %1 vide").arg(id);
             } catch (const ErreurApi&) {
               // Caught inside the loop so that one missing recording does not stop the check of
               // the remaining jobs.
               r << QStringLiteral("message vocal du travail %1 introuvable").arg(id);
             }
           }
         }
         co_return r;
       }},
      {"une transition entre dans l’historique",
       [](Connexion& c) -> QCoro::Task<QStringList> {
         // The order matters: the history is read before the transition to have a size to compare
         // with, and again afterwards to see that the new entry was stored.
         const Travail avant = co_await c.tenzal.travail(2002);
         const Travail apres = co_await c.tenzal.transition(2002, QStringLiteral("valider_devis"));
         const Travail relu = co_await c.tenzal.travail(2002);
         // The history must grow by exactly one, as in 3 entries becoming 4, and a fresh read must
         // have the same size. These tests come first because last() needs a non-empty list, which
         // the added entry guarantees.
         if (apres.historique.size() != avant.historique.size() + 1 ||
             relu.historique.size() != apres.historique.size() ||
             apres.historique.last().type != u"transition" ||
             apres.historique.last().statut_apres != apres.statut)
           co_return QStringList{QStringLiteral("transition absente de l’historique")};
         co_return QStringList{};
       }},
      {"travaux des coûts dans une liste",
       [](Connexion& c) -> QCoro::Task<QStringList> {
         QStringList r;
         const QStringList etats{QStringLiteral("a_facturer"), QStringLiteral("en_cours"),
                                 QStringLiteral("facture")};
         // Left empty on purpose: no client filter, so the three states alone decide which jobs
         // come back.
         const QList<qint64> tous;
         const QList<TravailAFacturer> aFacturer =
             co_await c.tenzal.travauxAFacturer(tous, std::nullopt, std::nullopt, etats);
         const QSet<qint64> listes = idsLus(aFacturer);
         // Each costed job must pass two separate checks: it is in one of the three states, and
         // its sheet can be opened. One job can therefore give two messages.
         for (qint64 id : idsDe(QStringLiteral("couts/travaux"))) {
           if (!listes.contains(id))
             r << QStringLiteral("travail %1 dans aucune liste").arg(id);
           if (!co_await travailExiste(c, id))
             r << QStringLiteral("fiche du travail %1 introuvable").arg(id);
         }
         co_return r;
       }},
      {"magasins, leurs clients et leur mobilier",
       [](Connexion& c) -> QCoro::Task<QStringList> {
         QStringList r;
         const QSet<qint64> clients = idsLus(co_await c.tenzal.clients());
         const QList<MagasinResume> magasins = co_await c.tenzal.magasins();
         for (const MagasinResume& m : magasins) {
           // A store without a client is accepted; a client id that is given must be in the list
           // of clients.
           if (m.client && !clients.contains(*m.client))
             r << QStringLiteral("magasin %1 : client %2 absent de la liste").arg(m.id).arg(*m.client);
           const Magasin detail = co_await c.tenzal.magasin(m.id);
           // Counts the furniture of the store's sheet by type. Looking up a type the sheet lacks
           // gives 0, so a store listed with no "tg" agrees with a sheet that has none.
           std::map<QString, qint64> comptes;
           for (const MobilierMagasin& p : detail.mobilier)
             ++comptes[p.type];
           // The counters of the list entry must equal what the sheet details: nb_tg at 2 needs
           // two pieces of type "tg". A type outside these five is not compared.
           if (comptes["tg"] != m.nb_tg || comptes["cp"] != m.nb_cp || comptes["ac"] != m.nb_ac ||
               comptes["vitrine"] != m.nb_vitrines || comptes["mur"] != m.nb_murs)
             r << QStringLiteral("magasin %1 : mobilier de la liste absent de sa fiche").arg(m.id);
         }
         co_return r;
       }},
  };
  return l;
}

} // namespace

// Runs the two tables above against one local server shared by all tests. The server is started
// once and reset before each test or row, so rows that create, change or delete do not disturb the
// next ones. Two more tests follow the login and a created object step by step, and compare the
// fixture files with the keys the rows declare.
class TestServeurFixtures : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;

private Q_SLOTS:
  void initTestCase()
  {
    serveur = std::make_unique<ServeurTest>();
    // If the server does not start, Qt runs none of the tests, so the others can use the pointer
    // without checking it.
    QVERIFY(serveur->demarre());
  }
  // Qt calls this before every test and every data row. The exact counts expected below, and the
  // stored jobs that rows modify, depend on starting from the same state.
  void init() { serveur->reinitialiser(); }

  void liensDesFixtures_data()
  {
    QTest::addColumn<int>("index");
    // A row carries only its rank in the static table; the test finds the function again through
    // it. The order of the table may change freely, since both sides read the same one.
    for (std::size_t i = 0; i < liens().size(); ++i)
      QTest::newRow(liens()[i].nom) << static_cast<int>(i);
  }

  // Every id a fixture points at exists, and what a screen counts, it lists.
  void liensDesFixtures()
  {
    QFETCH(int, index);
    Connexion c(serveur->adresse());
    // The check runs to its end before c is destroyed, as its coroutine refers to the connection.
    const QStringList casses = attendre(liens()[static_cast<std::size_t>(index)].verifier(c));
    QVERIFY2(casses.isEmpty(), qPrintable(casses.join(QStringLiteral("; "))));
  }

  void connexionEtEtat()
  {
    // A bare client instead of a Connexion, because the test begins by being refused for lack of a
    // token.
    ClientApi client(serveur->adresse());
    const QByteArray motDePasse = qgetenv("TENZAL_MOT_DE_PASSE_DEMO");
    // An unset variable stops the test here with a clear cause, not later as a refused login.
    QVERIFY(!motDePasse.isEmpty());

    // Without a token the API refuses.
    QVERIFY_THROWS_EXCEPTION(ErreurApi, attendre(client.get(QStringLiteral("moi/"))));

    // Stays false if the wrong password is accepted or if the refusal has another status or
    // message, so each of those fails the check below.
    bool refuse = false;
    try {
      attendre(client.post(QStringLiteral("auth/connexion/"),
                           json::Ecrit::objet({{"identifiant", "demo"}, {"mot_de_passe", "faux"}})));
    } catch (const ErreurApi& e) {
      refuse = e.statut == 400 && e.message == QStringLiteral("Identifiant ou mot de passe incorrect.");
    }
    QVERIFY(refuse);

    const auto connexion = attendre(client.post(
      QStringLiteral("auth/connexion/"),
      json::Ecrit::objet({{"identifiant", "demo"}, {"mot_de_passe", QString::fromUtf8(motDePasse)}})));
    QVERIFY(connexion["jeton"].estTexte());
    client.jeton = connexion["jeton"].texte();
    // The token just stored must lead to the account that logged in, not merely be accepted.
    QCOMPARE(attendre(client.get(QStringLiteral("moi/")))["username"].texte(), QStringLiteral("demo"));

    // Follows one object through its life: created with "A", changed to "B", read back, listed,
    // deleted. The list must hold 1 item and then 0, which needs the collection to be empty at the
    // start, as the reset before each test leaves it.
    const auto cree = attendre(client.post(QStringLiteral("frais-test/"), json::Ecrit::objet({{"libelle", "A"}})));
    const qint64 id = cree["id"].entier();
    QVERIFY(id > 0);
    attendre(client.patch(QStringLiteral("frais-test/%1/").arg(id), json::Ecrit::objet({{"libelle", "B"}})));
    QCOMPARE(attendre(client.get(QStringLiteral("frais-test/%1/").arg(id)))["libelle"].texte(), QStringLiteral("B"));
    QCOMPARE(attendre(client.get(QStringLiteral("frais-test/"))).racine().taille(), size_t{1});
    attendre(client.supprimer(QStringLiteral("frais-test/%1/").arg(id)));
    QCOMPARE(attendre(client.get(QStringLiteral("frais-test/"))).racine().taille(), size_t{0});
  }

  void lecturesParLesModeles_data()
  {
    QTest::addColumn<int>("rang");
    // Only the table is walked here; requests are made when the row itself runs.
    for (std::size_t i = 0; i < lectures().size(); ++i)
      QTest::newRow(lectures()[i].nom) << static_cast<int>(i);
  }
  // Read as the screens read it: a refusal of the model is a fixture to mend.
  void lecturesParLesModeles()
  {
    QFETCH(int, rang);
    Connexion c(serveur->adresse());
    try {
      // Waits for the row's whole chain of requests, so an exception thrown anywhere in the
      // coroutine surfaces in this try block.
      attendre(lectures()[static_cast<std::size_t>(rang)].lire(c));
    } catch (const ErreurApi& e) {
      // Caught ahead of the general case to tell a request the server refused from an answer the
      // model could not read, or a check the row itself raised.
      QFAIL(qPrintable(QStringLiteral("refusé par le serveur : ") + e.message));
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
  }

  // Every stored fixture file has a row above that reads it.
  void chaqueFixtureEstLue()
  {
    // The union of the declared keys. The comparison rests on these names and does not watch the
    // requests made, so a key and the calls of its row have to be kept in step.
    std::set<QString> lues;
    for (const Lecture& l : lectures())
      for (const QString& cle : l.cles)
        lues.insert(cle);
    const QDir racine(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees"));
    QDirIterator it(racine.path(), {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList oubliees;
    while (it.hasNext()) {
      // Derives the key with the same cut as idsDe. The two must stay alike, or a file could be
      // counted under one key and looked up under another.
      const QString cle =
          racine.relativeFilePath(it.next()).section(u'+', 0, 0).remove(QStringLiteral(".json"));
      // Files that differ only by their "+suffix" share a key, so a forgotten collection is named
      // once.
      if (!lues.count(cle) && !oubliees.contains(cle))
        oubliees << cle;
    }
    QVERIFY2(oubliees.isEmpty(),
             qPrintable(QStringLiteral("fixtures lues par aucune ligne : ") + oubliees.join(u',')));
  }
};

// Creates a QCoreApplication without any graphical part: the network client needs an event loop,
// which the appless main of the model tests does not provide.
QTEST_GUILESS_MAIN(TestServeurFixtures)
#include "test_serveur_fixtures.moc"
