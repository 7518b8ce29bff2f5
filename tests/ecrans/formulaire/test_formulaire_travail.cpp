// The work-order form driven as a user would, against the local server's reference data.
#include "ecrans/magasins/choix_magasin.h"
#include "ecrans/formulaire/formulaire_travail.h"
#include "ecrans/formulaire/formulaire_travail_elements.h"
#include "ecrans/magasins/magasins.h"
#include "widgets/message_vocal.h"
#include "ecrans/travaux/travaux.h"
#include "support/audio_test.h"
#include "support/fenetre_test.h"
#include "support/monde_test.h"
#include "support/serveur_test.h"
#include "widgets/champs.h"
#include "widgets/chargeur.h"
#include "widgets/choix.h"
#include "widgets/communs.h"
#include "widgets/couches.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QScrollArea>
#include <QWheelEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// Finds the first descendant with this object name and type, hidden ones included. A null root
// gives null, so it can be used inside a QTRY loop while the parent does not exist yet.
template <typename T = QWidget> T* trouver(QWidget* racine, const QString& nom)
{
  return racine ? racine->findChild<T*>(nom) : nullptr;
}

// Looks at visibility relative to the root, so a widget on a window that is not shown still
// counts. A missing widget counts as hidden: a negative check cannot tell the two apart.
bool visible(QWidget* racine, const QString& nom)
{
  QWidget* w = trouver(racine, nom);
  return w && w->isVisibleTo(racine);
}

// Text of the first snack bar on screen, or an empty string when there is none. Bars that are
// hidden but still exist are skipped, so an old message is not read.
QString message(QWidget* fenetre)
{
  for (BarreMessage* b : fenetre->findChildren<BarreMessage*>())
    if (b->isVisible())
      return b->texte();
  return {};
}

// Base job for the fixtures, with client 12 and no element, point or installation. Tests insert
// their own values over these keys, and the tests of changes count on the rest coming back from
// the form unchanged.
json::Ecrit travailJson(qint64 id, const char* statut = "demande")
{
  return json::Ecrit::objet({{"id", static_cast<long long>(id)},
                             {"reference", "T-26-0042"},
                             {"titre", "Vitrine printemps"},
                             {"description", "Deux vitrines"},
                             {"client", json::Ecrit::objet({{"id", 12}, {"nom", "Maison Zitouna"}})},
                             {"type_travail", "grand_format"},
                             {"priorite", 1},
                             {"statut", statut},
                             {"devis_montant_ht", "1380.125"},
                             {"pose_requise", false},
                             {"photos_rapport", "avant_apres"},
                             {"elements", json::Ecrit::liste()},
                             {"points_de_vente", json::Ecrit::liste()}});
}

// The requests of one verb whose path ends with `fin`.
std::vector<RequeteRecue> requetes(ServeurTest& s, const QByteArray& methode, const QString& fin)
{
  // The end of the path is compared with the query removed: "/travaux/" matches /api/v1/travaux/
  // but not /api/v1/travaux/42/transitions/envoyer_devis/. A create is thus counted apart from the
  // calls on an existing job.
  std::vector<RequeteRecue> r;
  for (const RequeteRecue& q : s.requetes())
    if (q.methode == QString::fromLatin1(methode) && q.chemin.split(u'?').first().endsWith(fin))
      r.push_back(q);
  return r;
}

// The cards of the form, in the order shown.
QList<formulaire::CarteElement*> cartes(QWidget* racine)
{
  QList<formulaire::CarteElement*> visibles;
  for (auto* c : racine->findChildren<formulaire::CarteElement*>())
    if (c->isVisibleTo(racine))
      visibles << c;
  // findChildren() follows the object tree, which need not match the layout, so cards are sorted
  // by their height in the root's coordinates. Tests then use [0] and [1] as first and second from
  // the top.
  std::sort(visibles.begin(), visibles.end(), [racine](QWidget* a, QWidget* b) {
    return a->mapTo(racine, QPoint()).y() < b->mapTo(racine, QPoint()).y();
  });
  return visibles;
}

json::Ecrit elementJson(qint64 id, const char* designation, double largeur, std::optional<qint64> point = {})
{
  json::Ecrit e = json::Ecrit::objet({{"id", static_cast<long long>(id)},
                                      {"designation", designation},
                                      {"largeur_cm", largeur},
                                      {"hauteur_cm", 100.0},
                                      {"quantite", 1},
                                      {"type_matiere", 1},
                                      {"finitions", json::Ecrit::liste()},
                                      {"notes", ""}});
  // Without a point the key is written as null and not left out.
  e.inserer("point_de_vente", point ? json::Ecrit(static_cast<long long>(*point)) : json::Ecrit());
  return e;
}

} // namespace

// Runs the real form in a window against the local server. A test builds its own Monde, signs in,
// opens the form with nouveauTravail() or modifier(), finds widgets by object name and acts on
// them with mouse and keys, then checks the message shown and the requests recorded. Interface
// updates come through the event loop, hence the QTRY waits between an action and its check.
class TestFormulaireTravail : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;

  // The job handed to modifierTravail() by modifier(). It is a member because modifier() returns
  // while the form is still open; a local there would already be destroyed.
  std::optional<Travail> travailOuvert_;

  void connecter(Monde& m, const QString& compte)
  {
    // The session is started before the account signs in, and both are finished before the form is
    // opened.
    attendre(m.session.demarrer());
    m.connecter(compte);
  }

  // The form on job `id` of the fixtures.
  QCoro::Task<bool> modifier(Monde& m, qint64 id)
  {
    // Reads the job through the server, so the form starts from a parsed answer and not from a
    // hand-built object.
    travailOuvert_ = attendre(m.tenzal.travail(id));
    return modifierTravail(m.vue.get(), *travailOuvert_);
  }

  // Job 7 with a saved voice message; the voice requests are answered with the job.
  void servirAvecMessageVocal(json::Ecrit t)
  {
    // `t` is taken by value, so the message is added to this copy and the caller's fixture stays
    // as it was unless moved in.
    t.inserer("instructions_pose_vocal",
              json::Ecrit::objet(
                  {{"url", "/media/vocal/7.m4a"}, {"nom_fichier", "instructions.m4a"}, {"duree", 12}}));
    serveur->donnees(json::Ecrit::objet({{"travaux/", json::Ecrit::liste({t})}}));
    // The entry names a path but no verb and repeats, so it answers both the upload and the
    // removal of the message, however many there are.
    serveur->scripter(
        json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/travaux/7/instructions-pose/vocal/"},
                                                {"json", travailJson(7)},
                                                {"repeter", true}})}));
  }

  EcranFormulaireTravail* attendreFormulaire(Monde& m)
  {
    EcranFormulaireTravail* f = nullptr;
    // QTRY_VERIFY leaves its function with a bare return on failure, which would not compile in a
    // function returning a pointer. The lambda returns void and takes that return; the failure is
    // recorded, and callers still check the pointer before using it.
    [&] { QTRY_VERIFY((f = m.vue->findChild<EcranFormulaireTravail*>()) && f->chargee()); }();
    return f;
  }

  void choisirClient(EcranFormulaireTravail* f, qint64 id)
  {
    // Goes by the client's id because the position in the list depends on the sort order of the
    // names. An id that is not listed leaves the choice as it was.
    auto* client = trouver<ChampChoix>(f, "client");
    for (std::size_t i = 0; i < client->entrees().size(); ++i)
      if (client->entrees()[i].first.toLongLong() == id)
        client->choisir(static_cast<int>(i));
  }

  void taper(QWidget* f, const QString& champ, const QString& texte)
  {
    auto* c = trouver<ChampTexte>(f, champ);
    // On failure this leaves taper() and not the test that called it; the test is still marked as
    // failed.
    QVERIFY(c);
    QWidget* editeur = c->editeur();
    // Text goes in at the cursor and what is already there stays: " bis" typed into "Vitrine
    // printemps" gives "Vitrine printemps bis". Callers that want to replace a value clear or
    // select it first.
    editeur->setFocus();
    bool ascii = true;
    // A single letter above 127, such as the "é" of "Kakémonos", sends the whole text through
    // insertion instead of key clicks.
    for (QChar ch : texte)
      ascii = ascii && ch.unicode() < 128;
    // Key clicks go through the editor's own key handling, so they are used whenever the text
    // allows it.
    if (ascii)
      QTest::keyClicks(editeur, texte);
    else if (c->ligne())
      c->ligne()->insert(texte); // what typing gives, for letters outside the test's key map
    else
      c->zone()->insertPlainText(texte);
  }

  void cliquer(QWidget* racine, const QString& nom)
  {
    auto* b = trouver<QAbstractButton>(racine, nom);
    // A click on a hidden or disabled button would simply do nothing and the test would fail later
    // for an unclear reason; here it fails at once with the button's name.
    QVERIFY2(b && b->isVisible() && b->isEnabled(), qPrintable(nom));
    QTest::mouseClick(b, Qt::LeftButton);
  }

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY(preparerTheme());
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
    dureeNomAppareil() = 300;
  }
  // Runs before each row as well, so fixtures, scripts and recorded requests do not pass from one
  // row to the next.
  void init() { serveur->reinitialiser(); }

  void nouveauTravailSelonLesDroits_data()
  {
    // A row gives an account and what it must see. Sections missing from the list must be hidden,
    // so a section shown by mistake fails the test too.
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("intro");
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<QStringList>("boutons");
    QTest::addColumn<QStringList>("personnes");
    QTest::newRow("direction") << "demo"
                               << "Étape 1 · demande du client. Le devis se suit à l’étape 2 ; sans devis, "
                                  "le travail passe directement à "
                                  "l’approbation du lancement."
                               << QStringList{"sectionDemande", "sectionElements",     "sectionResume",
                                              "sectionDevis",   "sectionAffectations", "sectionPose"}
                               << QStringList{"Enregistrer la demande", "Enregistrer sans devis"}
                               << QStringList{"commercial", "infographiste", "responsable"};
    // Compared with the first row, this account has no quote section, no save without a quote and
    // no choice of the other two people, and its introduction leaves out the sentence about
    // skipping the quote.
    QTest::newRow("commercial") << "commercial"
                                << "Étape 1 · demande du client. Le devis se suit à l’étape 2."
                                << QStringList{"sectionDemande", "sectionElements", "sectionResume",
                                               "sectionAffectations", "sectionPose"}
                                << QStringList{"Enregistrer la demande"} << QStringList{"commercial"};
  }
  void nouveauTravailSelonLesDroits()
  {
    QFETCH(QString, compte);
    QFETCH(QString, intro);
    QFETCH(QStringList, sections);
    QFETCH(QStringList, boutons);
    QFETCH(QStringList, personnes);
    Monde m(serveur->adresse());
    connecter(m, compte);
    // The pending result of the open form. It becomes ready when the form closes, and is kept in a
    // variable for as long as the test works on the form.
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    QCOMPARE(trouver<QLabel>(f, "introFormulaire")->text(), intro);
    // Goes through all eight names and not just the expected ones. "sectionPoints" and
    // "sectionBrief" are in neither row, so they must be hidden on a new job.
    for (const char* s : {"sectionDemande", "sectionPoints", "sectionElements", "sectionResume",
                          "sectionDevis", "sectionAffectations", "sectionPose", "sectionBrief"})
      QCOMPARE(visible(f, s), sections.contains(QString::fromLatin1(s)));
    // Built in a fixed order, main button first, so the comparison checks which button carries
    // which label.
    QStringList montres;
    for (const char* b : {"enregistrer", "enregistrerAutrement"})
      if (visible(f, b))
        montres << trouver<QPushButton>(f, b)->text();
    QCOMPARE(montres, boutons);
    QStringList choix;
    for (const char* p : {"commercial", "infographiste", "responsable"})
      if (visible(f, p))
        choix << QString::fromLatin1(p);
    QCOMPARE(choix, personnes);
    // A new job's defaults.
    auto* type = trouver<BoutonsChoixBase>(f, "type");
    // The first type and the first priority are chosen in advance; the dynamic property "choisi"
    // marks the selected chip.
    QCOMPARE(type->puce(0)->property("choisi").toBool(), true);
    QCOMPARE(trouver<BoutonsChoixBase>(f, "priorite")->puce(0)->property("choisi").toBool(), true);
    QVERIFY(!trouver<LigneInterrupteur>(f, "pose")->etat());
    QVERIFY(!visible(f, "detailsPose"));
    QCOMPARE(
        trouver<QLabel>(f, "introElements")->text(),
        QStringLiteral("Facultatif à cette étape : les éléments peuvent être détaillés plus tard, au brief "
                       "d’impression."));
    // An index of -1 means that no client is proposed, so the user has to choose one.
    QCOMPARE(trouver<ChampChoix>(f, "client")->liste()->currentIndex(), -1);
    capturer(m.vue.get(), QStringLiteral("formulaire-nouveau-%1").arg(compte));
  }

  // Follows the two save buttons as the quote is filled in. An empty quote offers saving without
  // one, a partial quote offers the plain save alone, and a complete one offers to mark the quote
  // as sent with the plain save as second choice.
  void boutonsDuDevis()
  {
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    auto* principal = trouver<QPushButton>(f, "enregistrer");
    auto* secondaire = trouver<QPushButton>(f, "enregistrerAutrement");
    // A number alone already makes this a job with a quote, so the button for saving without one
    // goes away.
    taper(f, "devisNumero", "D-2026-121");
    QTRY_VERIFY(!secondaire->isVisible());
    QCOMPARE(principal->text(), QStringLiteral("Enregistrer la demande"));
    trouver<ChampDate>(f, "devisDate")->definirValeur(QDateTime(QDate(2026, 12, 18), QTime(0, 0)));
    // Setting the value does not stand in for the user's pick: the form takes the date from the
    // change signal, so the test emits it. devisEnvoyeApresLaCreation() emits the signal alone and
    // the date still reaches the body.
    Q_EMIT trouver<ChampDate>(f, "devisDate")->change(QDateTime(QDate(2026, 12, 18), QTime(0, 0)));
    // The label is expected to stay the same, so waiting for it would prove nothing; pending
    // updates are run first, then it is compared.
    traiterEvenements();
    // The amount is still needed for a user who sees amounts.
    QCOMPARE(principal->text(), QStringLiteral("Enregistrer la demande"));
    taper(f, "devisMontant", "1380,5");
    // Number, date and amount are now present, so the main button changes its role and the plain
    // save moves to the second button.
    QTRY_COMPARE(principal->text(), QStringLiteral("Enregistrer et marquer le devis envoyé"));
    QVERIFY(secondaire->isVisible());
    QCOMPARE(secondaire->text(), QStringLiteral("Enregistrer la demande"));
  }

  void verification_data()
  {
    // A client of 0 and empty texts mean that the field is left alone; see the conditions in
    // verification().
    QTest::addColumn<qint64>("client");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("montant");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("sans client") << qint64(0) << ""
                                 << ""
                                 << "Choisissez le client.";
    QTest::newRow("sans titre") << qint64(12) << "   "
                                << ""
                                << "Indiquez le titre du travail.";
    // Two commas make "12,5,3" unreadable as a number.
    QTest::newRow("montant illisible") << qint64(12) << "Bâche"
                                       << "12,5,3"
                                       << "Montant du devis illisible.";
  }
  void verification()
  {
    QFETCH(qint64, client);
    QFETCH(QString, titre);
    QFETCH(QString, montant);
    QFETCH(QString, attendu);
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    if (client)
      choisirClient(f, client);
    if (!titre.isEmpty())
      taper(f, "titre", titre);
    if (!montant.isEmpty())
      taper(f, "devisMontant", montant);
    // Counted after the form has loaded, so its own requests are included. An equal count after
    // the refusal shows that nothing was sent.
    const auto avant = serveur->requetes().size();
    cliquer(f, "enregistrer");
    QTRY_COMPARE(message(m.vue.get()), attendu);
    QCOMPARE(serveur->requetes().size(), avant);
  }

  void creation_data()
  {
    // `type` is the chip's position and `code` the value that must be sent for it. Position 3, the
    // job by point of sale, has different sections and is tested in passageEnPointsDeVente().
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("bouton");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("grand format") << 0 << "grand_format"
                                  << "enregistrer"
                                  << "Travail T-26-0042 enregistré";
    QTest::newRow("véhicule") << 1 << "habillage_vehicule"
                              << "enregistrer"
                              << "Travail T-26-0042 enregistré";
    QTest::newRow("PLV sans devis") << 2 << "plv"
                                    << "enregistrerAutrement"
                                    << "Travail T-26-0042 enregistré sans devis : lancement à approuver";
    QTest::newRow("autre") << 4 << "autre"
                           << "enregistrer"
                           << "Travail T-26-0042 enregistré";
  }
  void creation()
  {
    QFETCH(int, type);
    QFETCH(QString, code);
    QFETCH(QString, bouton);
    QFETCH(QString, attendu);
    // Replaces the answer to the create by job 42, which gives the test a fixed reference and id.
    // The screen and the message must show these values and not what was typed.
    serveur->donnees(json::Ecrit::objet({{"POST travaux/", travailJson(42)}}));
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    choisirClient(f, 12);
    QTRY_COMPARE(
        trouver<QLabel>(f, "delais")->text(),
        QStringLiteral("Échéance fixée à la validation du BAT : 5 jours ouvrables (Grand Tunis, Nord), 7 "
                       "(Centre, Sud)."));
    // The surrounding blanks are there to be removed: the body must contain "Bâches façade".
    taper(f, "titre", "  Bâches façade  ");
    QTest::mouseClick(trouver<BoutonsChoixBase>(f, "type")->puce(type), Qt::LeftButton);
    QTest::mouseClick(trouver<BoutonsChoixBase>(f, "priorite")->puce(2), Qt::LeftButton);
    // Lets the two chip clicks take effect before the save button is looked up and pressed.
    traiterEvenements();
    cliquer(f, bouton);
    QTRY_VERIFY(m.vue->findChild<EcranTravail*>());
    // The job screen takes the form's place: both conditions are needed, since the form could
    // otherwise remain underneath.
    QTRY_VERIFY(!m.vue->findChild<EcranFormulaireTravail*>());
    QCOMPARE(m.vue->findChild<EcranTravail*>()->travail(), qint64(42));
    QCOMPARE(message(m.vue.get()), attendu);
    // Ends with the collection's path, so exactly one create was sent.
    const auto posts = requetes(*serveur, "POST", "/travaux/");
    QCOMPARE(posts.size(), std::size_t(1));
    const auto corps = json::Document::analyser(posts[0].corps);
    QCOMPARE(corps["titre"].texte(), QStringLiteral("Bâches façade"));
    QCOMPARE(corps["client"].entier(), qint64(12));
    QCOMPARE(corps["type_travail"].texte(), code);
    QCOMPARE(corps["priorite"].entier(), qint64(2));
    QCOMPARE(corps["elements"].taille(), std::size_t(0));
    // Absent dates and people are left out of a new job.
    for (const char* cle : {"date_livraison", "commercial", "date_pose", "devis_date", "devis_montant_ht"})
      QVERIFY2(corps[cle].estAbsent(), cle);
    // The key's mere presence is checked against the button used: it must be there for the save
    // without a quote and missing otherwise.
    QCOMPARE(!corps["sans_devis"].estAbsent(), bouton == u"enregistrerAutrement");
  }

  // Against the demo data: the server answers the created job whole, the job screen opens.
  void creationSurLesDonneesDeDemo()
  {
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    choisirClient(f, 12);
    taper(f, "titre", "Kakemonos salon");
    // Adding the card happens through the event loop, so the test waits for it before typing into
    // it.
    cliquer(f, "ajouterElement");
    QTRY_COMPARE(cartes(f).size(), 1);
    taper(cartes(f)[0], "designation", "Kakemono");
    taper(cartes(f)[0], "largeur", "85");
    taper(cartes(f)[0], "hauteur", "200");
    traiterEvenements();
    cliquer(f, "enregistrer");
    EcranTravail* ecran = nullptr;
    // The assignment is inside the retried condition, so the pointer is looked up afresh on each
    // try until the screen exists and is shown.
    QTRY_VERIFY((ecran = m.vue->findChild<EcranTravail*>()) && ecran->isVisible());
    QTRY_VERIFY(!m.vue->findChild<EcranFormulaireTravail*>());
    // Reads the job back from the server by the id on screen, which checks what was stored and not
    // merely what the form displays.
    const Travail cree = attendre(m.tenzal.travail(ecran->travail()));
    QCOMPARE(message(m.vue.get()),
             QStringLiteral("Travail ") + cree.reference + QStringLiteral(" enregistré"));
    QCOMPARE(cree.client.nom, QStringLiteral("Maison Zitouna"));
    QCOMPARE(cree.statut, QStringLiteral("demande"));
    QCOMPARE(cree.elements.size(), 1);
    QVERIFY(cree.elements[0].id > 0);
    // The text "85" has come back as a number after the round trip.
    QCOMPARE(cree.elements[0].largeur_cm, std::optional<double>(85));
    QVERIFY(cree.action(u"envoyer_devis"));
    QCOMPARE(requetes(*serveur, "POST", "/travaux/").size(), std::size_t(1));
    capturer(m.vue.get(), "formulaire-enregistre-demo");
  }

  // The server took the job but its answer cannot be read: recorded all the same, never posted twice.
  void creationAccepteeIllisible_data()
  {
    // Three ways for an accepted create to be unreadable: JSON cut short, valid JSON without the
    // client a job needs, and no body at all.
    QTest::addColumn<QByteArray>("corps");
    QTest::newRow("JSON illisible") << QByteArray("{\"id\": 77, \"reference\": ");
    QTest::newRow("travail sans client") << QByteArray("{\"id\": 77, \"reference\": \"T-77\"}");
    QTest::newRow("corps vide") << QByteArray();
  }
  void creationAccepteeIllisible()
  {
    QFETCH(QByteArray, corps);
    // The status is 201 in all the rows, so the server has accepted the job whatever the body
    // looks like.
    serveur->scripter(json::Ecrit::liste({json::Ecrit::objet(
        {{"chemin", "/api/v1/travaux/"}, {"statut", 201}, {"corps", QString::fromUtf8(corps)}})}));
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    choisirClient(f, 12);
    taper(f, "titre", "Bache");
    // Installed before the click, otherwise a notification sent during the save could be missed.
    QSignalSpy recharge(&actualisation(), &Actualisation::notifie);
    cliquer(f, "enregistrer");
    // The form closes although no job could be read: leaving it open would invite a second create.
    QTRY_VERIFY(!m.vue->findChild<EcranFormulaireTravail*>());
    QCOMPARE(
        message(m.vue.get()),
        QStringLiteral("Le travail a été enregistré, mais sa fiche n’a pas pu être affichée : retrouvez-le "
                       "dans la liste des travaux."));
    // The lists are told to reload, because that is where the user is sent to find the job.
    QVERIFY(recharge.count() >= 1);
    QVERIFY(!m.vue->findChild<EcranTravail*>());
    // A depth of 1 means that the form was removed and no job screen was put in its place.
    QCOMPARE(m.vue->navigateur()->profondeur(), 1);
    // Waits until activity has ended before counting, so a late second POST would be caught.
    QVERIFY(attendreRepos());
    QCOMPARE(requetes(*serveur, "POST", "/travaux/").size(), std::size_t(1));
  }

  // Two notches of the wheel over the client list scroll the form and choose nobody.
  void moletteSurLeClient()
  {
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    // Starts with a client chosen, so there is a selection that the wheel could change.
    choisirClient(f, 13);
    QComboBox* liste = trouver<ChampChoix>(f, "client")->liste();
    const int avant = liste->currentIndex();
    // Puts the focus elsewhere, as for a user who scrolls while the pointer happens to be over the
    // list.
    trouver<ChampTexte>(f, "titre")->ligne()->setFocus();
    auto* defilement = f->findChild<QScrollArea*>();
    for (int cran = 0; cran < 2; ++cran) {
      const QPoint ici = liste->rect().center();
      // A vertical angle of -120 is one notch down, as Qt counts in eighths of a degree. The event
      // is addressed to the list itself, so the list has to pass it on for the form to scroll.
      QWheelEvent e(ici, liste->mapToGlobal(ici), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
      QApplication::sendEvent(liste, &e);
    }
    QCOMPARE(liste->currentIndex(), avant);
    // Checking the index alone would also pass if the wheel were swallowed; the scroll bar must
    // have moved.
    QVERIFY(defilement->verticalScrollBar()->value() > 0);
  }

  // A refusal brings its field into view with the focus and the red mark.
  void verificationMontreLeChamp_data()
  {
    QTest::addColumn<int>("largeur");
    QTest::addColumn<int>("cas");
    QTest::addColumn<QString>("champ");
    // Four refusals at two window widths, as the layout and the amount of scrolling depend on the
    // width.
    for (int largeur : {1280, 900}) {
      QTest::addRow("client-%d", largeur) << largeur << 0 << "client";
      QTest::addRow("titre-%d", largeur) << largeur << 1 << "titre";
      QTest::addRow("montant-%d", largeur) << largeur << 2 << "devisMontant";
      QTest::addRow("element-%d", largeur) << largeur << 3 << "quantite";
    }
  }
  void verificationMontreLeChamp()
  {
    QFETCH(int, largeur);
    QFETCH(int, cas);
    QFETCH(QString, champ);
    Monde m(serveur->adresse());
    m.vue->resize(largeur, largeur == 900 ? 700 : 800);
    connecter(m, "demo");
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    // The steps add up so that exactly one thing is wrong: case 0 fills nothing, case 1 the
    // client, case 2 also the title and a bad amount, case 3 the client, the title and an element
    // without a quantity.
    if (cas >= 1)
      choisirClient(f, 12);
    if (cas >= 2)
      taper(f, "titre", "Bache");
    if (cas == 2)
      taper(f, "devisMontant", "12,5,3");
    // Where the refused field is searched: the form, or the card in case 3, because the quantity
    // field belongs to an element.
    QWidget* dans = f;
    if (cas == 3) {
      cliquer(f, "ajouterElement");
      QTRY_COMPARE(cartes(f).size(), 1);
      dans = cartes(f)[0];
      taper(dans, "designation", "Totem");
      // Empties the quantity that a new card starts with; the designation is filled so that it is
      // not refused first.
      trouver<ChampTexte>(dans, "quantite")->ligne()->clear();
    }
    auto* defilement = f->findChild<QScrollArea*>();
    // The client case starts scrolled to the bottom, away from its field, and the others start at
    // the top. The form has to bring the field back by itself.
    defilement->verticalScrollBar()->setValue(cas == 0 ? defilement->verticalScrollBar()->maximum() : 0);
    traiterEvenements();
    cliquer(f, "enregistrer");
    QWidget* w = trouver(dans, champ);
    // A choice field takes the focus on its combo box and a text field on its editor, so the
    // widget to check depends on the type of the field.
    QWidget* editeur = qobject_cast<ChampChoix*>(w)
                           ? static_cast<QWidget*>(qobject_cast<ChampChoix*>(w)->liste())
                           : qobject_cast<ChampTexte*>(w)->editeur();
    QTRY_VERIFY(editeur->hasFocus());
    QVERIFY(editeur->property("erreur").toBool());
    // Position in the scroll area's viewport; contains() requires the whole editor to be in view,
    // not just an edge of it.
    const QRect vu(editeur->mapTo(defilement->viewport(), QPoint()), editeur->size());
    QVERIFY(defilement->viewport()->rect().contains(vu));
    QVERIFY(!message(m.vue.get()).isEmpty());
    // The snack bar leaves the bottom bar's buttons uncovered.
    auto* barre = trouver(f, "barreBoutons");
    for (BarreMessage* b : m.vue->findChildren<BarreMessage*>())
      if (b->isVisible())
        QVERIFY(!QRect(b->mapTo(m.vue.get(), QPoint()), b->size())
                     .intersects(QRect(barre->mapTo(m.vue.get(), QPoint()), barre->size())));
    QTRY_VERIFY(editeur->height() >= 36); // the error line laid out
    capturer(m.vue.get(), QStringLiteral("validation-%1-%2").arg(champ).arg(largeur));
  }

  void devisEnvoyeApresLaCreation()
  {
    json::Ecrit apres = travailJson(42, "devis_envoye");
    // Two answers are prepared: the create, then the transition on the id that the create
    // returned.
    serveur->donnees(json::Ecrit::objet(
        {{"POST travaux/", travailJson(42)}, {"POST travaux/42/transitions/envoyer_devis/", apres}}));
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    choisirClient(f, 13);
    taper(f, "titre", "Kakémonos");
    taper(f, "devisNumero", "D-1");
    // The signal is what brings the date into the form, so the widget's own value is not set here.
    Q_EMIT trouver<ChampDate>(f, "devisDate")->change(QDateTime(QDate(2026, 12, 18), QTime(0, 0)));
    taper(f, "devisMontant", "100");
    // The label shows that the quote counts as complete. Clicking earlier would press the same
    // button while it still meant the plain save.
    QTRY_COMPARE(trouver<QPushButton>(f, "enregistrer")->text(),
                 QStringLiteral("Enregistrer et marquer le devis envoyé"));
    cliquer(f, "enregistrer");
    QTRY_VERIFY(m.vue->findChild<EcranTravail*>());
    const auto r = serveur->requetes();
    QStringList chemins;
    for (const auto& q : r)
      if (q.methode == u"POST")
        chemins << q.chemin;
    // indexOf() gives -1 when a path is missing. Requiring the create to be present first makes
    // the next comparison prove both that the transition was sent and that it came later.
    QVERIFY(chemins.indexOf(QStringLiteral("/api/v1/travaux/")) >= 0);
    QVERIFY(chemins.indexOf(QStringLiteral("/api/v1/travaux/42/transitions/envoyer_devis/")) >
            chemins.indexOf(QStringLiteral("/api/v1/travaux/")));
    const auto corps = json::Document::analyser(requetes(*serveur, "POST", "/travaux/")[0].corps);
    QCOMPARE(corps["devis_numero"].texte(), QStringLiteral("D-1"));
    QCOMPARE(corps["devis_date"].texte(), QStringLiteral("2026-12-18"));
    // The typed "100" is sent as text with three decimals, and the date as a plain day without a
    // time.
    QCOMPARE(corps["devis_montant_ht"].texte(), QStringLiteral("100.000"));
  }

  void nouveauClient()
  {
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    cliquer(f, "plusClient");
    QWidget* feuille = nullptr;
    QTRY_VERIFY((feuille = m.vue->findChild<QWidget*>("FeuilleClient")) && feuille->isVisible());
    // The sheet opens with the cursor in the name field, ready for typing.
    QTRY_VERIFY(trouver<ChampTexte>(feuille, "nom")->ligne()->hasFocus());
    QTest::keyClicks(trouver<ChampTexte>(feuille, "nom")->ligne(), "Boulangerie Ennour");
    // "-2" can be read as a number but is not an accepted delay.
    QTest::keyClicks(trouver<ChampTexte>(feuille, "delaiNord")->ligne(), "-2");
    auto* formulaire = feuille->findChild<Formulaire*>();
    QTest::mouseClick(formulaire->boutonSoumettre(), Qt::LeftButton);
    QTRY_COMPARE(message(m.vue.get()), QStringLiteral("Délais en jours ouvrables, en chiffres (ou vides)."));
    // The refused field takes the focus and the red mark.
    QTRY_VERIFY(trouver<ChampTexte>(feuille, "delaiNord")->ligne()->hasFocus());
    QVERIFY(trouver<ChampTexte>(feuille, "delaiNord")->ligne()->property("erreur").toBool());
    // The refusal comes before any request, so no client was created.
    QVERIFY(requetes(*serveur, "POST", "/clients/").empty());
    // Key clicks add to the existing text; without clearing, the field would read "-25".
    trouver<ChampTexte>(feuille, "delaiNord")->ligne()->clear();
    QTest::keyClicks(trouver<ChampTexte>(feuille, "delaiNord")->ligne(), "5");
    QTest::mouseClick(formulaire->boutonSoumettre(), Qt::LeftButton);
    QTRY_VERIFY(!m.vue->findChild<QWidget*>("FeuilleClient"));
    const auto posts = requetes(*serveur, "POST", "/clients/");
    QCOMPARE(posts.size(), std::size_t(1));
    // The blank delay is sent as null while blank texts are sent as empty strings, and the filled
    // delay is the number 5.
    QCOMPARE(posts[0].corps,
             QByteArray("{\"nom\":\"Boulangerie Ennour\",\"contact\":\"\",\"telephone\":\"\",\"email\":\"\","
                        "\"adresse\":\"\",\"delai_grand_tunis_nord\":5,\"delai_centre_sud\":null}"));
    // Listed in its sorted place and chosen.
    auto* client = trouver<ChampChoix>(f, "client");
    // The new client is selected without a further click, so the user goes straight on with the
    // job.
    QTRY_COMPARE(client->liste()->currentText(), QStringLiteral("Boulangerie Ennour"));
    QStringList noms;
    for (const auto& [id, nom] : client->entrees())
      noms << nom;
    // The order ignores case: "atelier Carthage" stands before "Banque du Sahel", though a plain
    // character comparison would put the lower-case "a" after the capitals.
    QCOMPARE(noms, (QStringList{"atelier Carthage", "Banque du Sahel", "Banque Gamma SA",
                                "Boulangerie Ennour", "Maison Zitouna"}));
  }

  void modificationNEnvoieQueLesChangements()
  {
    // Makes job 7 the one that modifier() will load.
    serveur->donnees(json::Ecrit::objet({{"travaux/", json::Ecrit::liste({travailJson(7)})}}));
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = modifier(m, 7);
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    QVERIFY(!visible(f, "introFormulaire"));
    // The server's "1380.125" is shown with a decimal comma. It must be read back as the same
    // amount, or the PATCH below would contain it.
    QCOMPARE(trouver<ChampNombre>(f, "devisMontant")->texte(), QStringLiteral("1380,125"));
    QCOMPARE(trouver<QPushButton>(f, "enregistrer")->text(), QStringLiteral("Enregistrer les modifications"));
    QVERIFY(!visible(f, "enregistrerAutrement"));
    QVERIFY(visible(f, "sectionBrief"));
    taper(f, "titre", " bis");
    cliquer(f, "enregistrer");
    QTRY_VERIFY(tache.isReady());
    // The result is true after a save; retourSansEnregistrer() gets false. The task is moved
    // because attendre() takes it over once it is ready.
    QCOMPARE(attendre(std::move(tache)), true);
    const auto patchs = requetes(*serveur, "PATCH", "/travaux/7/");
    QCOMPARE(patchs.size(), std::size_t(1));
    // The whole body is compared: a single edited field gives a single key, which shows that the
    // untouched ones were recognised as equal.
    QCOMPARE(patchs[0].corps, QByteArray("{\"titre\":\"Vitrine printemps bis\"}"));
    QCOMPARE(message(m.vue.get()), QStringLiteral("Modifications enregistrées"));
  }

  void retourSansEnregistrer()
  {
    serveur->donnees(json::Ecrit::objet({{"travaux/", json::Ecrit::liste({travailJson(7)})}}));
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = modifier(m, 7);
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    // Makes a change first, so that going back has something to drop.
    taper(f, "titre", " bis");
    cliquer(f, "retour");
    QTRY_VERIFY(tache.isReady());
    QCOMPARE(attendre(std::move(tache)), false);
    QVERIFY(requetes(*serveur, "PATCH", "/travaux/7/").empty());
  }

  void chargementEchoue()
  {
    Monde m(serveur->adresse());
    connecter(m, "demo");
    // Scripted after the sign-in and just before the form opens, so that the team list fails while
    // the form is loading.
    serveur->scripter(json::Ecrit::liste({json::Ecrit::objet(
        {{"chemin", "/api/v1/equipe/"}, {"statut", 500}, {"json", json::Ecrit::objet()}})}));
    auto tache = nouveauTravail(m.vue.get());
    ErreurChargement* panneau = nullptr;
    // attendreFormulaire() is of no use here: it waits for a loaded form, and this one stays on
    // its error panel.
    QTRY_VERIFY((panneau = m.vue->findChild<ErreurChargement*>("erreurChargement")) && panneau->isVisible());
    // Without the reference data there is nothing to save, so the bottom bar with its buttons
    // stays hidden.
    QVERIFY(!visible(m.vue->findChild<EcranFormulaireTravail*>(), "barreBoutons"));
    // The panel's button closes the form, which also ends the pending task.
    QTest::mouseClick(panneau->findChild<QPushButton*>(), Qt::LeftButton);
    QTRY_VERIFY(tache.isReady());
    QTRY_VERIFY(!m.vue->findChild<EcranFormulaireTravail*>());
  }

  void fournisseursEnEchecSansErreur()
  {
    Monde m(serveur->adresse());
    connecter(m, "demo");
    // Unlike the team list in chargementEchoue(), the suppliers are optional: their failure must
    // leave the form loaded and usable.
    serveur->scripter(json::Ecrit::liste({json::Ecrit::objet(
        {{"chemin", "/api/v1/stock/fournisseurs/"}, {"statut", 500}, {"json", json::Ecrit::objet()}})}));
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    QVERIFY(visible(f, "sectionDemande"));
  }

  void congesDesPoseurs()
  {
    json::Ecrit t = travailJson(7);
    t.inserer("pose_requise", true);
    // 21 December lies inside the leave of 20 to 22 December below, and the fitter with id 3 is
    // the person on leave; both conditions are needed for the warning.
    t.inserer("date_pose", "2026-12-21T08:00:00Z");
    t.inserer("poseurs", json::Ecrit::liste({json::Ecrit::objet({{"id", 3}, {"nom", "Mehdi Jlassi"}})}));
    json::Ecrit conge =
        json::Ecrit::objet({{"id", 90},
                            {"personne", json::Ecrit::objet({{"id", 3}, {"nom", "Mehdi Jlassi"}})},
                            {"statut", "approuve"},
                            {"debut", "2026-12-20"},
                            {"fin", "2026-12-22"},
                            {"periode", "du 20/12 au 22/12"}});
    serveur->donnees(json::Ecrit::objet(
        {{"travaux/", json::Ecrit::liste({t})}, {"conges/absences/", json::Ecrit::liste({conge})}}));
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = modifier(m, 7);
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    auto* poseurs = trouver<BoutonsChoixBase>(f, "poseurs");
    // The field is looked up again on each try, so chips rebuilt when the leave arrives are not
    // read through an old pointer. The suffix is added to the fitter's own label.
    QTRY_VERIFY((poseurs = trouver<BoutonsChoixBase>(f, "poseurs")) && poseurs->nombre() == 2 &&
                poseurs->puce(0)->text() == QStringLiteral("Mehdi Jlassi · en congé"));
    QTRY_VERIFY(visible(f, "alertePoseursEnConge"));
    // Waits for the traffic to stop before counting, so a second request for the same date would
    // be seen.
    QVERIFY(attendreRepos());
    QCOMPARE(requetes(*serveur, "GET", "/conges/absences/").size(), std::size_t(1));
    // Clearing the date: no request, no suffix, no alert.
    Q_EMIT trouver<ChampDate>(f, "datePose")->change(std::nullopt);
    QTRY_VERIFY((poseurs = trouver<BoutonsChoixBase>(f, "poseurs")) &&
                poseurs->puce(0)->text() == QStringLiteral("Mehdi Jlassi"));
    // The alert goes with the date, although the fitter remains chosen.
    QTRY_VERIFY(!visible(f, "alertePoseursEnConge"));
    // The count runs since the start of the test, so an unchanged 1 means that clearing the date
    // asked for nothing.
    QCOMPARE(requetes(*serveur, "GET", "/conges/absences/").size(), std::size_t(1));
  }
  void creationAvecElements()
  {
    serveur->donnees(json::Ecrit::objet({{"POST travaux/", travailJson(42)}}));
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    choisirClient(f, 12);
    taper(f, "titre", "Bâche façade");
    cliquer(f, "ajouterElement");
    QTRY_COMPARE(cartes(f).size(), 1);
    formulaire::CarteElement* carte = cartes(f)[0];
    taper(carte, "designation", "Bâche façade");
    taper(carte, "largeur", "300");
    taper(carte, "hauteur", "200");
    auto* quantite = trouver<ChampTexte>(carte, "quantite");
    // Selects the quantity already present so that typing replaces it; otherwise the "2" would be
    // added to it.
    quantite->ligne()->selectAll();
    QTest::keyClicks(quantite->ligne(), "2");
    auto* matiere = trouver<ChampChoix>(carte, "matiere");
    // Chooses by position in the list; the body below must carry the id 1 for it.
    matiere->choisir(1);
    // The summary follows the draft once the event loop has turned.
    QTRY_COMPARE(trouver<LigneValeur>(f, "surfaceTotale")->valeur()->text(), QStringLiteral("12 m²"));
    QTRY_VERIFY(trouver<LigneValeur>(f, "impressionEstimee"));
    // 36 minutes for 12 m² comes to 3 minutes per square metre with the material chosen above.
    QCOMPARE(trouver<LigneValeur>(f, "impressionEstimee")->valeur()->text(), QStringLiteral("36 min"));
    // The totals were refreshed without rebuilding the card. A new card would lose the focus and
    // the cursor while the user types.
    QCOMPARE(cartes(f)[0], carte);
    QCOMPARE(
        trouver<QLabel>(f, "introElements")->text(),
        QStringLiteral(
            "Seule la désignation est exigée : dimensions, matière et machine peuvent attendre le brief."));
    QTest::qWait(100);
    capturer(m.vue.get(), QStringLiteral("formulaire-element-bureau"));
    capturer(trouver(f, "contenuDefilant"), QStringLiteral("formulaire-element-contenu"));
    m.vue->resize(900, 700);
    QTest::qWait(50);
    capturer(m.vue.get(), QStringLiteral("formulaire-element-etroit"));
    // The save is pressed after the window has been narrowed, so the button must still be
    // reachable at 900 by 700.
    cliquer(f, "enregistrer");
    QTRY_VERIFY(m.vue->findChild<EcranTravail*>());
    const auto corps = json::Document::analyser(requetes(*serveur, "POST", "/travaux/")[0].corps);
    QCOMPARE(corps["elements"].taille(), std::size_t(1));
    const json::Valeur e = corps["elements"][0];
    QCOMPARE(e["designation"].texte(), QStringLiteral("Bâche façade"));
    QCOMPARE(e["largeur_cm"].texte(), QStringLiteral("300.0"));
    QCOMPARE(e["quantite"].entier(), qint64(2));
    QCOMPARE(e["type_matiere"].entier(), qint64(1));
    // An unset machine is present in the element as null, unlike the job's own dates and people,
    // which are left out.
    QVERIFY(e["machine"].type() == json::Type::Nul);
    QVERIFY(e["cout_sous_traitance_ht"].type() == json::Type::Nul);
  }

  void passageEnPointsDeVente()
  {
    serveur->donnees(json::Ecrit::objet({{"POST travaux/", travailJson(42)}}));
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    choisirClient(f, 12);
    taper(f, "titre", "Habillage boutiques");
    cliquer(f, "ajouterElement");
    cliquer(f, "ajouterElement");
    QTRY_COMPARE(cartes(f).size(), 2);
    taper(cartes(f)[0], "designation", "Vitrine");
    taper(cartes(f)[1], "designation", "Caisse");
    // Position 3 is the job by point of sale. Switching to it moves the existing elements into a
    // first point instead of dropping them.
    QTest::mouseClick(trouver<BoutonsChoixBase>(f, "type")->puce(3), Qt::LeftButton);
    QTRY_VERIFY(visible(f, "sectionPoints"));
    QVERIFY(!visible(f, "sectionElements"));
    QCOMPARE(trouver<Section>(f, "sectionPoints")->titre()->text(), QStringLiteral("points de vente · 1"));
    // The point made by the switch gets a name of its own, so it passes the check; a point added
    // by hand starts without one.
    QCOMPARE(trouver<ChampTexte>(f, "nomPoint")->texte(), QStringLiteral("Point de vente 1"));
    QCOMPARE(cartes(f).size(), 2);
    QCOMPARE(trouver<QLabel>(f, "comptePoint")->text(), QStringLiteral("éléments à imprimer · 2"));
    QTRY_VERIFY(visible(f, "nombrePoints"));
    // A second point without a name is refused with its number.
    cliquer(f, "ajouterPoint");
    QTRY_COMPARE(trouver<Section>(f, "sectionPoints")->titre()->text(),
                 QStringLiteral("points de vente · 2"));
    cliquer(f, "enregistrer");
    // Points are numbered from 1, so the added one is number 2.
    QTRY_COMPARE(message(m.vue.get()),
                 QStringLiteral("Donnez un nom au point de vente 2 (ou supprimez-le)."));
    QList<QPushButton*> supprimer;
    // Each point has a button with this same name, so they are all collected and the hidden ones
    // skipped.
    for (auto* b : f->findChildren<QPushButton*>("supprimerPoint"))
      if (b->isVisible())
        supprimer << b;
    QCOMPARE(supprimer.size(), 2);
    // Sorted from top to bottom so that index 1 is the unnamed second point; the tree's order is
    // not relied on.
    std::sort(supprimer.begin(), supprimer.end(),
              [f](QWidget* a, QWidget* b) { return a->mapTo(f, QPoint()).y() < b->mapTo(f, QPoint()).y(); });
    QTest::mouseClick(supprimer[1], Qt::LeftButton);
    QTRY_COMPARE(trouver<Section>(f, "sectionPoints")->titre()->text(),
                 QStringLiteral("points de vente · 1"));
    QTest::qWait(50);
    capturer(m.vue.get(), QStringLiteral("formulaire-points-de-vente"));
    capturer(trouver(f, "contenuDefilant"), QStringLiteral("formulaire-points-contenu"));
    cliquer(f, "enregistrer");
    QTRY_VERIFY(m.vue->findChild<EcranTravail*>());
    const auto corps = json::Document::analyser(requetes(*serveur, "POST", "/travaux/")[0].corps);
    // The job's own list is left out completely once the elements belong to points.
    QVERIFY(corps["elements"].estAbsent());
    QCOMPARE(corps["points_de_vente"].taille(), std::size_t(1));
    const json::Valeur p = corps["points_de_vente"][0];
    QCOMPARE(p["nom"].texte(), QStringLiteral("Point de vente 1"));
    QVERIFY(p["magasin"].type() == json::Type::Nul);
    QCOMPARE(p["elements"].taille(), std::size_t(2));
    // The elements keep their order when they move into the point.
    QCOMPARE(p["elements"][1]["designation"].texte(), QStringLiteral("Caisse"));
  }

  void modificationDesElements()
  {
    json::Ecrit t = travailJson(7);
    // The elements are given twice: inside the job, from which the form reads them, and under
    // elements/, the path to which their changes and removals are sent.
    t.inserer("elements",
              json::Ecrit::liste({elementJson(501, "Vitrine", 120.0), elementJson(502, "Caisse", 80.0)}));
    serveur->donnees(json::Ecrit::objet(
        {{"travaux/", json::Ecrit::liste({t})},
         {"elements/",
          json::Ecrit::liste({elementJson(501, "Vitrine", 120.0), elementJson(502, "Caisse", 80.0)})}}));
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = modifier(m, 7);
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    QTRY_COMPARE(cartes(f).size(), 2);
    // Typing in a width keeps the same card and the focus in its field.
    formulaire::CarteElement* premiere = cartes(f)[0];
    auto* largeur = trouver<ChampTexte>(premiere, "largeur");
    largeur->ligne()->setFocus();
    // Moves the cursor to the end without selecting, so that ",5" extends "120" to "120,5".
    largeur->ligne()->end(false);
    QTest::keyClicks(largeur->ligne(), ",5");
    traiterEvenements();
    // The keys changed the draft and refreshed the form. The same card, the focus, the text as
    // typed and the cursor at position 5, the end of the text, show that the refresh did not write
    // into the field being edited.
    QCOMPARE(cartes(f)[0], premiere);
    QVERIFY(largeur->ligne()->hasFocus());
    QCOMPARE(largeur->ligne()->text(), QStringLiteral("120,5"));
    QCOMPARE(largeur->ligne()->cursorPosition(), 5);
    // The second element goes, a new one comes.
    QTest::mouseClick(trouver<QPushButton>(cartes(f)[1], "supprimer"), Qt::LeftButton);
    // Waits for the removal before adding, so that the count of 2 below really includes the new
    // card.
    QTRY_COMPARE(cartes(f).size(), 1);
    cliquer(f, "ajouterElement");
    QTRY_COMPARE(cartes(f).size(), 2);
    taper(cartes(f)[1], "designation", "Totem");
    cliquer(f, "enregistrer");
    QTRY_VERIFY(tache.isReady());
    QCOMPARE(attendre(std::move(tache)), true);
    // The job's own fields did not change, so no PATCH is sent for it; the elements have their own
    // requests.
    QVERIFY(requetes(*serveur, "PATCH", "/travaux/7/").empty());
    QCOMPARE(requetes(*serveur, "DELETE", "/elements/502/").size(), std::size_t(1));
    const auto patch = requetes(*serveur, "PATCH", "/elements/501/");
    QCOMPARE(patch.size(), std::size_t(1));
    // The width alone is sent, with the typed comma turned into a point.
    QCOMPARE(patch[0].corps, QByteArray("{\"largeur_cm\":\"120.5\"}"));
    const auto post = requetes(*serveur, "POST", "/travaux/7/elements/");
    QCOMPARE(post.size(), std::size_t(1));
    QCOMPARE(json::Document::analyser(post[0].corps)["designation"].texte(), QStringLiteral("Totem"));
  }

  void echecPuisReprise()
  {
    json::Ecrit t = travailJson(7);
    // The type, the split flag, the point and the element's link to point 60 have to agree for the
    // form to show the card inside that point.
    t.inserer("type_travail", "habillage_pdv");
    t.inserer("par_point_de_vente", true);
    t.inserer("points_de_vente", json::Ecrit::liste({json::Ecrit::objet(
                                     {{"id", 60}, {"nom", "Lac"}, {"adresse", ""}, {"contact", ""}})}));
    t.inserer("elements", json::Ecrit::liste({elementJson(501, "Vitrine", 120.0, 60)}));
    serveur->donnees(json::Ecrit::objet({{"travaux/", json::Ecrit::liste({t})}}));
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = modifier(m, 7);
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    QTRY_COMPARE(cartes(f).size(), 1);
    cliquer(f, "ajouterPoint");
    QTRY_COMPARE(trouver<Section>(f, "sectionPoints")->titre()->text(),
                 QStringLiteral("points de vente · 2"));
    QList<ChampTexte*> noms;
    // The saved point is named "Lac", so the field with an empty name belongs to the point just
    // added.
    for (auto* c : f->findChildren<ChampTexte*>("nomPoint"))
      if (c->texte().isEmpty())
        noms << c;
    QCOMPARE(noms.size(), 1);
    // The search starts from the new field's parent: from the form, trouver() would return the
    // first "nomPoint", which may be that of the saved point.
    taper(noms[0]->parentWidget(), "nomPoint", "Menzah");
    QList<QPushButton*> ajouts;
    for (auto* b : noms[0]->parentWidget()->findChildren<QPushButton*>("ajouterElementPoint"))
      ajouts << b;
    QTest::mouseClick(ajouts[0], Qt::LeftButton);
    QTRY_COMPARE(cartes(f).size(), 2);
    taper(cartes(f)[1], "designation", "Caisson");
    // One failure is scripted without repetition, so the first POST of an element fails and the
    // second gets the normal answer.
    serveur->scripter(json::Ecrit::liste({json::Ecrit::objet(
        {{"chemin", "/api/v1/travaux/7/elements/"}, {"statut", 500}, {"json", json::Ecrit::objet()}})}));
    cliquer(f, "enregistrer");
    QTRY_VERIFY(!message(m.vue.get()).isEmpty());
    // After a failure the form stays open with its task pending, which is what makes the retry
    // possible.
    QVERIFY(!tache.isReady());
    // The button is disabled while a save runs; the test waits for it before clicking again.
    QTRY_VERIFY(trouver<QPushButton>(f, "enregistrer")->isEnabled());
    QCOMPARE(requetes(*serveur, "POST", "/travaux/7/points-de-vente/").size(), std::size_t(1));
    // The retry creates the point's element under the point created the first time.
    cliquer(f, "enregistrer");
    QTRY_VERIFY(tache.isReady());
    QCOMPARE(attendre(std::move(tache)), true);
    const auto points = requetes(*serveur, "POST", "/travaux/7/points-de-vente/");
    // Counted over both attempts: the point was created in the first and not asked for again in
    // the second.
    QCOMPARE(points.size(), std::size_t(1));
    const auto elements = requetes(*serveur, "POST", "/travaux/7/elements/");
    QCOMPARE(elements.size(), std::size_t(2));
    // Index 0 is the attempt that failed, index 1 the retry.
    const auto corps = json::Document::analyser(elements[1].corps);
    QCOMPARE(corps["designation"].texte(), QStringLiteral("Caisson"));
    // The server chooses the point's id, so the test checks that there is one and not its value.
    QVERIFY(corps["point_de_vente"].entier() > 0);
  }
  void choixDuMagasin_data()
  {
    QTest::addColumn<qint64>("magasin");
    // Both rows start from one blank card. Taking over seven pieces leaves 7 cards and not 8, so
    // the blank one is replaced; with nothing measured, it stays for manual entry.
    QTest::addColumn<int>("cartesApres");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("mobilier repris") << qint64(501) << 7 << "7 éléments repris de la banque.";
    QTest::newRow("rien de mesuré")
        << qint64(505) << 1
        << "Mobilier de Bêta Market Sousse Centre pas encore mesuré : saisissez les "
           "éléments à la main.";
  }
  void choixDuMagasin()
  {
    QFETCH(qint64, magasin);
    QFETCH(int, cartesApres);
    QFETCH(QString, attendu);
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = nouveauTravail(m.vue.get());
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    QTest::mouseClick(trouver<BoutonsChoixBase>(f, "type")->puce(3), Qt::LeftButton);
    QTRY_VERIFY(visible(f, "ajouterPoint"));
    cliquer(f, "ajouterPoint");
    QTRY_VERIFY(visible(f, "ajouterElementPoint"));
    cliquer(f, "ajouterElementPoint");
    QTRY_COMPARE(cartes(f).size(), 1);
    cliquer(f, "choisirMagasin");
    LigneMagasin* ligne = nullptr;
    // The chooser's row, not the one of the store bank's tab.
    QTRY_VERIFY(m.vue->findChild<EcranChoixMagasin*>() &&
                (ligne = m.vue->findChild<EcranChoixMagasin*>()->findChild<LigneMagasin*>(
                     QStringLiteral("magasin_%1").arg(magasin))) &&
                ligne->isVisible());
    QTest::mouseClick(ligne, Qt::LeftButton);
    // A store with measured furniture opens a second form to confirm the take-over; the other
    // store goes straight to its message.
    if (magasin == 501) {
      Formulaire* reprise = nullptr;
      QTRY_VERIFY((reprise = m.vue->findChild<Formulaire*>(QStringLiteral("repriseMobilier"))) &&
                  reprise->isVisible());
      QTest::mouseClick(reprise->boutonSoumettre(), Qt::LeftButton);
    }
    QTRY_COMPARE(message(m.vue.get()), attendu);
    QTRY_COMPARE(cartes(f).size(), cartesApres);
    auto* nom = trouver<ChampTexte>(f, "nomPoint");
    // Choosing the store also fills in the point's name.
    QTRY_COMPARE(nom->texte(), magasin == 501 ? QStringLiteral("Alpha Alpha Nord")
                                              : QStringLiteral("Bêta Market Sousse Centre"));
    QTRY_VERIFY(visible(f, "magasinDuPoint"));
    QVERIFY(visible(f, "aideAdresse"));
    if (magasin == 501)
      capturer(m.vue.get(), QStringLiteral("formulaire-magasin-repris"));
    // Removing the store keeps the name and the elements.
    cliquer(f, "retirerMagasin");
    QTRY_VERIFY(visible(f, "choisirMagasin"));
    // Removal takes away the link to the store and the address hint, nothing that the user may
    // have adapted since.
    QCOMPARE(nom->texte().isEmpty(), false);
    QCOMPARE(cartes(f).size(), cartesApres);
    QVERIFY(!visible(f, "aideAdresse"));
  }

  void messageVocalDeLaPose_data()
  {
    QTest::addColumn<QString>("statut");
    // The two rows show that a job's progress, even with its elements frozen, does not stop the
    // voice message from being changed.
    QTest::newRow("request") << "demande";
    QTest::newRow("elements frozen, installation under way") << "pose_en_cours";
  }
  void messageVocalDeLaPose()
  {
    QFETCH(QString, statut);
    // Declared before the Monde, so it is destroyed after it and outlives the recorder that the
    // form uses.
    AudioTest audio;
    // A recognisable content to look for in the upload.
    audio.journal->contenu = QByteArrayLiteral("voix");
    json::Ecrit t = travailJson(7, statut.toUtf8().constData());
    t.inserer("pose_requise", true);
    servirAvecMessageVocal(std::move(t));
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = modifier(m, 7);
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    QTRY_VERIFY(visible(f, "lecteurVocal"));
    auto* enregistrer = trouver<QPushButton>(f, "enregistrerVocal");
    QCOMPARE(enregistrer->text(), QStringLiteral("Réenregistrer le message vocal"));
    // This changes the form alone; the server hears of it when the form is saved.
    cliquer(f, "supprimerVocal");
    QTRY_VERIFY(!visible(f, "lecteurVocal"));
    QCOMPARE(enregistrer->text(), QStringLiteral("Enregistrer un message vocal"));
    // A new recording stands in place of the removed message.
    QTest::mouseClick(enregistrer, Qt::LeftButton);
    QTRY_VERIFY(f->findChild<EnregistreurVocal*>()->enregistre());
    // Moves the test's clock forward by 4.2 seconds, so the length is exact without waiting that
    // long.
    audio.temps += std::chrono::milliseconds(4200);
    // A tick has read the new length.
    QTRY_COMPARE(trouver<QLabel>(f, "tempsEnregistrement")->text(), QStringLiteral("Enregistrement… 0:04"));
    cliquer(f, "terminerEnregistrement");
    QTRY_VERIFY(visible(f, "lecteurVocal"));
    QCOMPARE(enregistrer->text(), QStringLiteral("Réenregistrer le message vocal"));
    cliquer(f, "enregistrer");
    QTRY_VERIFY(tache.isReady());
    QCOMPARE(attendre(std::move(tache)), true);
    const auto envois = requetes(*serveur, "POST", "/travaux/7/instructions-pose/vocal/");
    QCOMPARE(envois.size(), std::size_t(1));
    QVERIFY(envois[0].corps.contains("voix"));
    // In a multipart body a blank line separates a field's header from its value. 4.2 seconds are
    // sent as 4, the whole seconds already shown as 0:04.
    QVERIFY(envois[0].corps.contains("name=\"duree\"\r\n\r\n4"));
    // Deleting and then recording again comes down to one upload; a separate DELETE would be
    // superfluous and, sent afterwards, would remove the new message.
    QVERIFY(requetes(*serveur, "DELETE", "/travaux/7/instructions-pose/vocal/").empty());
  }

  void poseCoupeeSupprimeLeMessage()
  {
    json::Ecrit t = travailJson(7);
    t.inserer("pose_requise", true);
    // Gives the installation a place, so that switching it off has something to clear.
    t.inserer("lieu_pose", "Lac 2");
    servirAvecMessageVocal(std::move(t));
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = modifier(m, 7);
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    QTRY_VERIFY(visible(f, "detailsPose"));
    // Clicks the switch itself, not the line that holds it.
    QTest::mouseClick(trouver<LigneInterrupteur>(f, "pose")->interrupteur(), Qt::LeftButton);
    QTRY_VERIFY(!visible(f, "detailsPose"));
    cliquer(f, "enregistrer");
    QTRY_VERIFY(tache.isReady());
    QCOMPARE(attendre(std::move(tache)), true);
    const auto patch = requetes(*serveur, "PATCH", "/travaux/7/");
    QCOMPARE(patch.size(), std::size_t(1));
    // Switching off clears the place as well. Details that were already empty equal the saved ones
    // and are left out of the body.
    QCOMPARE(patch[0].corps, QByteArray("{\"pose_requise\":false,\"lieu_pose\":\"\"}"));
    // The voice message is not part of the PATCH: it has its own path, so its removal is a request
    // of its own.
    QCOMPARE(requetes(*serveur, "DELETE", "/travaux/7/instructions-pose/vocal/").size(), std::size_t(1));
  }
  void typeFigeApresLeBrief()
  {
    // At this status the saved elements can no longer change, which limits both the cards and the
    // types that may be chosen.
    json::Ecrit t = travailJson(7, "pret_impression");
    t.inserer("elements", json::Ecrit::liste({elementJson(501, "Vitrine", 120.0)}));
    serveur->donnees(json::Ecrit::objet({{"travaux/", json::Ecrit::liste({t})}}));
    Monde m(serveur->adresse());
    connecter(m, "demo");
    auto tache = modifier(m, 7);
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    QTRY_COMPARE(cartes(f).size(), 1);
    // The saved element is frozen; additions at printing stay open.
    QVERIFY(!trouver<ChampTexte>(cartes(f)[0], "designation")->editeur()->isEnabled());
    QVERIFY(visible(f, "ajouterElement"));
    QVERIFY(!visible(f, "repartitionElements"));
    QVERIFY(trouver<QLabel>(f, "introElements")->text().startsWith(QStringLiteral("Le brief est approuvé")));
    auto* type = trouver<BoutonsChoixBase>(f, "type");
    // A change to a type that keeps a simple list of elements is accepted. It also makes position
    // 2 the choice that must survive the refusal below.
    QTest::mouseClick(type->puce(2), Qt::LeftButton);
    QTRY_VERIFY(type->puce(2)->property("choisi").toBool());
    // This type would move the frozen elements into a point of sale, so it is refused with a
    // message.
    QTest::mouseClick(type->puce(3), Qt::LeftButton);
    QTRY_COMPARE(message(m.vue.get()),
                 QStringLiteral("Les éléments sont figés depuis l’envoi du brief : le travail ne "
                                "peut plus passer en habillage PDV ni en sortir."));
    // The refused click leaves the former type selected, and the sections do not change.
    QVERIFY(type->puce(2)->property("choisi").toBool());
    QVERIFY(visible(f, "sectionElements"));
  }

  void sansDroitDeDemande()
  {
    serveur->donnees(json::Ecrit::objet({{"travaux/", json::Ecrit::liste({travailJson(7)})}}));
    Monde m(serveur->adresse());
    // An account without the right to edit the request: its fields are shown but disabled, while
    // the installation and the quote are hidden altogether.
    connecter(m, "imprimeur");
    auto tache = modifier(m, 7);
    EcranFormulaireTravail* f = attendreFormulaire(m);
    QVERIFY(f);
    QVERIFY(!trouver<ChampChoix>(f, "client")->liste()->isEnabled());
    QVERIFY(!visible(f, "plusClient"));
    QVERIFY(!trouver<ChampTexte>(f, "titre")->editeur()->isEnabled());
    // The chips are disabled as well, so the type cannot be changed by a click.
    QVERIFY(!trouver<BoutonsChoixBase>(f, "type")->puce(0)->isEnabled());
    QVERIFY(!visible(f, "sectionPose"));
    QVERIFY(!visible(f, "sectionDevis"));
    // One of the two people choices remains for this account, so the form is not wholly read-only.
    QVERIFY(visible(f, "responsable") && !visible(f, "commercial"));
    QCOMPARE(trouver<QLabel>(f, "introElements")->text(),
             QStringLiteral(
                 "Le brief est envoyé : les éléments ne se modifient plus. Pour les changer, la direction "
                 "renvoie le brief."));
  }
};

QTEST_MAIN(TestFormulaireTravail)
#include "test_formulaire_travail.moc"
