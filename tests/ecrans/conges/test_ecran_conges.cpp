// The leave screen over the local server: its tabs for each kind of user, its one load, the
// absences split, the year change, the margins, a request and an entry for a colleague with the
// jobs dialog, the decisions and the cards.
#include "banc_conges.h"

#include "ecrans/conges/travaux_concernes.h"
#include "outils/horloge.h"
#include "socle/navigation.h"

#include <QToolButton>

using namespace banc;

// The data tables below have columns of these two types. QTest stores each cell by its metatype,
// so addColumn, the row stream and QFETCH depend on both being known to Qt.
Q_DECLARE_METATYPE(OngletConges)
Q_DECLARE_METATYPE(std::optional<OngletConges>)

class TestEcranConges : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;

  // Builds one running application for a test: window, session, login, then the leave screen
  // pushed on the tab asked for. It does not wait for the screen's data, so callers go through
  // attendreEcran before reading it. The returned Monde has to stay alive as long as any widget
  // pointer taken from it.
  std::unique_ptr<Monde> ouvrir(const QString& compte, std::optional<OngletConges> onglet = std::nullopt,
                                QSize taille = {1280, 800})
  {
    auto m = std::make_unique<Monde>(serveur->adresse());
    // The size is set before login and before the screen opens, so the first layout already
    // follows the width under test.
    m->vue->resize(taille);
    attendre(m->session.demarrer());
    m->connecter(compte);
    // The result is dropped on purpose: waiting here would keep the test from acting on the screen
    // while it is open.
    static_cast<void>(ouvrirConges(m->vue.get(), onglet));
    return m;
  }

  // Polls until a pushed screen exists and its loader has data with no load running. The screen is
  // looked up again on each try, because it may not exist yet on the first one.
  EcranConges* attendreEcran(Monde& m)
  {
    EcranConges* e = nullptr;
    // QTRY_VERIFY leaves its enclosing function with a plain return, which does not compile in a
    // function returning a pointer. The lambda gives it a void function to leave.
    [&] { QTRY_VERIFY((e = ecranPousse(m.vue.get())) && charge(e)); }();
    return e;
  }

  // Read once when the test object is built. The expected titles, queries and dates are derived
  // from it, so that the tests do not depend on the year they run in.
  const int annee = horloge::aujourdhui().year();

private Q_SLOTS:
  // Runs once, before the first test. The server it creates is shared by the whole class, while
  // each test builds its own Monde against it.
  void initTestCase()
  {
    QVERIFY(preparerTheme());
    // Checks that the initialiser in the bench has run and that the environment still holds its
    // zone. The local midnights given by jour() depend on it.
    QVERIFY(fuseauFixe);
    QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Paris"));
    // The expected texts use French month names and a decimal comma, so the default locale is
    // forced rather than taken from the machine.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
    dureeNomAppareil() = 300;
  }
  // QTest calls this before every test function and every data row. Answers and data set up by one
  // row must not reach the next, since the server object is the same.
  void init() { serveur->reinitialiser(); }
  // Runs once the test function has returned and its local Monde is gone. Events still queued are
  // delivered here instead of in the middle of the next test.
  void cleanup() { QCoreApplication::sendPostedEvents(); }

  // The table crosses the event name with the user's right and the presence of a user. A leave
  // request leads to the pending tab only for an approver; an event that is not singled out falls
  // back to the user's own leaves.
  void ongletPourNotification_data()
  {
    QTest::addColumn<QString>("evenement");
    QTest::addColumn<bool>("approbateur");
    QTest::addColumn<bool>("utilisateur");
    QTest::addColumn<OngletConges>("attendu");
    QTest::newRow("request, approver") << "conge_demande" << true << true << OngletConges::aApprouver;
    QTest::newRow("request, other user") << "conge_demande" << false << true << OngletConges::mesConges;
    // The approver flag has no effect in this row: without a user, no Moi is built to carry the
    // right. The row checks that a missing user is accepted and gets the default tab.
    QTest::newRow("request, no user") << "conge_demande" << true << false << OngletConges::mesConges;
    QTest::newRow("absent tomorrow") << "absence_demain" << false << true << OngletConges::absences;
    QTest::newRow("anything else") << "conge_approuve" << true << true << OngletConges::mesConges;
  }
  void ongletPourNotification()
  {
    QFETCH(QString, evenement);
    QFETCH(bool, approbateur);
    QFETCH(bool, utilisateur);
    QFETCH(OngletConges, attendu);
    std::optional<Moi> moi;
    // Three cases come out of the two flags: no Moi at all, a Moi without rights, and a Moi
    // holding the approval right.
    if (utilisateur) {
      moi = Moi{};
      if (approbateur)
        moi->droits << QStringLiteral("approuver_conges");
    }
    QCOMPARE(ongletCongesPour(evenement, moi), attendu);
  }

  // The plural starts above 1 in absolute value: 0, 0,5 and 1 keep "jour", 1,5 takes the s, and so
  // does -2. A test on the signed value would get the last row wrong.
  void textesPartages_data()
  {
    QTest::addColumn<double>("jours");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("0") << 0.0 << "0 jour";
    QTest::newRow("half") << 0.5 << "0,5 jour";
    QTest::newRow("1") << 1.0 << "1 jour";
    QTest::newRow("1.5") << 1.5 << "1,5 jours";
    QTest::newRow("2") << 2.0 << "2 jours";
    QTest::newRow("-2") << -2.0 << "-2 jours";
  }
  void textesPartages()
  {
    QFETCH(double, jours);
    QFETCH(QString, attendu);
    QCOMPARE(joursConge(jours), attendu);
    // These two checks do not use the row. An empty text has no first letter to raise and must
    // come back empty, and an accented first letter must be raised like a plain one.
    QCOMPARE(conges::_majuscule(QString()), QString());
    QCOMPARE(conges::_majuscule(QStringLiteral("éte")), QStringLiteral("Éte"));
  }

  void lignesTravail_data()
  {
    QTest::addColumn<QString>("quoi");
    QTest::addColumn<QString>("quand");
    QTest::addColumn<QString>("attendu");
    QTest::addColumn<bool>("pose");
    QTest::newRow("installation") << "pose"
                                  << "mardi 22, matin"
                                  << "Mardi 22, matin · T-1 Vitrine (poseur)" << true;
    // With no time given, the separator is still written, so the line begins with " · ". The row
    // also checks that a job of another kind than "pose" is not reported as an installation.
    QTest::newRow("delivery, no time") << "livraison"
                                       << ""
                                       << " · T-1 Vitrine (poseur)" << false;
  }
  void lignesTravail()
  {
    QFETCH(QString, quoi);
    QFETCH(QString, quand);
    QFETCH(QString, attendu);
    QFETCH(bool, pose);
    // The fields are given by position: identifier, reference, name, kind, time, role. The text
    // takes the time with its first letter raised, then reference and name, then the role in
    // brackets: "Mardi 22, matin · T-1 Vitrine (poseur)".
    TravailConcerne t{7,     QStringLiteral("T-1"),   QStringLiteral("Vitrine"), quoi,
                      quand, QStringLiteral("poseur")};
    QCOMPARE(LigneTravailConcerne::texte(t), attendu);
    LigneTravailConcerne ligne(t);
    QCOMPARE(ligne.pose(), pose);
  }

  // Each row gives an account, the tab requested, the tab that must show and the number of header
  // chips. A user without the right has 3 chips; a request for one of the two reserved tabs shows
  // their own leaves instead of failing.
  void ongletsSelonLeDroit_data()
  {
    QTest::addColumn<QString>("compte");
    QTest::addColumn<std::optional<OngletConges>>("demande");
    QTest::addColumn<OngletConges>("affiche");
    QTest::addColumn<int>("nombrePuces");
    QTest::newRow("non-approver sent to balances")
        << "employe" << std::optional(OngletConges::soldes) << OngletConges::mesConges << 3;
    QTest::newRow("non-approver sent to pending")
        << "employe" << std::optional(OngletConges::aApprouver) << OngletConges::mesConges << 3;
    QTest::newRow("non-approver, absences")
        << "employe" << std::optional(OngletConges::absences) << OngletConges::absences << 3;
    QTest::newRow("approver, pending")
        << "demo" << std::optional(OngletConges::aApprouver) << OngletConges::aApprouver << 5;
    // An empty optional means that the caller has no preference. Even an approver then lands on
    // their own leaves.
    QTest::newRow("no tab") << "cheffe" << std::optional<OngletConges>() << OngletConges::mesConges << 5;
  }
  void ongletsSelonLeDroit()
  {
    QFETCH(QString, compte);
    QFETCH(std::optional<OngletConges>, demande);
    QFETCH(OngletConges, affiche);
    QFETCH(int, nombrePuces);
    auto m = ouvrir(compte, demande);
    EcranConges* e = attendreEcran(*m);
    QCOMPARE(e->ongletAffiche(), affiche);
    QCOMPARE(puces(e).size(), nombrePuces);
    // The chip count stands for the right here: 5 chips means an approver, and the button to enter
    // a leave for somebody else must exist in exactly that case.
    QCOMPARE(trouver(e, QStringLiteral("saisirPourQuelquun")) != nullptr, nombrePuces == 5);
    QVERIFY(trouver(e, QStringLiteral("fermerConges")));
  }

  // Lists the exact GETs of a first load, without the "/api/v1/" prefix. An approver sends four,
  // with the absences asked for together with the pending ones; another user sends two and asks
  // for the absences without a query.
  void unChargementSelonLeDroit_data()
  {
    QTest::addColumn<QString>("compte");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QStringList>("attendues");
    const QString a = QString::number(horloge::aujourdhui().year());
    QTest::newRow("approver") << "demo" << qint64(1)
                              << QStringList{"conges/soldes/1/?annee=" + a, "conges/absences/?en_attente=1",
                                             "conges/a-approuver/", "conges/soldes/?annee=" + a};
    QTest::newRow("other user") << "employe" << qint64(5001)
                                << QStringList{"conges/soldes/5001/?annee=" + a, "conges/absences/"};
  }
  void unChargementSelonLeDroit()
  {
    QFETCH(QString, compte);
    QFETCH(QStringList, attendues);
    auto m = std::make_unique<Monde>(serveur->adresse());
    m->vue->resize(900, 800); // no home leave tab below desktop width
    attendre(m->session.demarrer());
    m->connecter(compte);
    // The mark is taken after login, so that requests sent by the start of the session are left
    // out of the comparison.
    const std::size_t debut = serveur->requetes().size();
    static_cast<void>(ouvrirConges(m->vue.get()));
    attendreEcran(*m);
    QStringList envoyees;
    // An empty ending matches any path, so this goes through every GET since the mark and the test
    // inside keeps those about leaves.
    for (const RequeteRecue& q : requetes(*serveur, QStringLiteral("GET"), QString(), debut))
      if (q.chemin.contains(QLatin1String("/conges/")))
        envoyees << q.chemin.mid(QStringLiteral("/api/v1/").size());
    // Started together: they reach the server in any order.
    envoyees.sort();
    attendues.sort();
    // Comparing whole sorted lists also catches a request sent twice or one too many, which
    // looking for each expected path would miss.
    QCOMPARE(envoyees, attendues);
  }

  // Four absences placed around today check the split between present and future, the chip's count
  // and the look of a pending line.
  void absencesSepareesEtComptees()
  {
    const QDate d = horloge::aujourdhui();
    // Builds one absence as the server would send it. A missing start becomes a JSON null, which
    // is the case of the fourth absence.
    auto conge = [](int id, const char* nom, std::optional<QDate> debut, QDate fin, const char* statut) {
      return json::Ecrit::objet(
          {{"id", id},
           {"personne", json::Ecrit::objet({{"id", id}, {"nom", nom}, {"initiales", "XY"}})},
           {"type_libelle", "Congé payé"},
           {"debut", debut ? json::Ecrit(iso(*debut)) : json::Ecrit()},
           {"fin", iso(fin)},
           {"periode", "du x au y"},
           {"jours", 2},
           {"statut", statut}});
    };
    // Set before the screen opens, so that its first load already reads these absences. The days
    // are relative to today: one on today alone, one from yesterday to tomorrow, one starting
    // tomorrow, and one with no start that ends in three days.
    serveur->donnees(json::Ecrit::objet(
        {{"GET conges/absences/",
          json::Ecrit::liste({conge(1, "Aujourd’hui", d, d, "approuve"),
                              conge(2, "Hier à demain", d.addDays(-1), d.addDays(1), "approuve"),
                              conge(3, "Demain", d.addDays(1), d.addDays(2), "en_attente"),
                              conge(4, "Sans début", std::nullopt, d.addDays(3), "approuve")})}}));
    auto m = ouvrir(QStringLiteral("demo"), OngletConges::absences);
    EcranConges* e = attendreEcran(*m);
    // Four absences are served and the chip says 3, which is the number of approved ones: a
    // pending absence is listed without being counted.
    QCOMPARE(puces(e).at(1), QStringLiteral("absences · 3"));
    auto noms = [&](const QString& bloc) {
      QStringList r;
      for (LigneAbsence* l : trouver(e, bloc)->findChildren<LigneAbsence*>())
        r << l->conge().personne->nom;
      return r;
    };
    // An absence belongs to today when today lies between its start and its end, both included.
    // One without a start cannot be said to have begun, so it goes with those to come even though
    // its end is known.
    QCOMPARE(noms(QStringLiteral("absentsAujourdhui_liste")), (QStringList{"Aujourd’hui", "Hier à demain"}));
    QCOMPARE(noms(QStringLiteral("aVenir_liste")), (QStringList{"Demain", "Sans début"}));
    auto* attente = trouver<LigneAbsence>(e, QStringLiteral("ligneAbsence_3"));
    QVERIFY(trouver(attente, QStringLiteral("enAttenteAbsence")));
    // The period arrives as "du x au y"; the line raises its first letter and adds the number of
    // days.
    QCOMPARE(trouver<QLabel>(attente, QStringLiteral("periodeAbsence"))->text(),
             QStringLiteral("Du x au y · 2 jours"));
    // The pending state also shows in the colour of the initials. The check searches the style
    // sheet's text, so writing the same colour another way would fail it.
    QVERIFY(trouver<QLabel>(attente, QStringLiteral("initialesAbsence"))
                ->styleSheet()
                .contains(QLatin1String("#7a5200")));
    QVERIFY(trouver(e, QStringLiteral("noteAbsences")));
    capturer(m->vue.get(), QStringLiteral("conges_absences_bureau"));
  }

  void ongletsVidesEtCaptures_data()
  {
    QTest::addColumn<QSize>("taille");
    QTest::addColumn<QString>("suffixe");
    QTest::newRow("desktop") << QSize(1280, 800) << "bureau";
    QTest::newRow("narrow") << QSize(420, 820) << "etroit";
  }
  // Walks through the five tabs at two window sizes with a capture of each, then empties the data
  // to check the texts shown when there is nothing to list.
  void ongletsVidesEtCaptures()
  {
    QFETCH(QSize, taille);
    QFETCH(QString, suffixe);
    auto m = ouvrir(QStringLiteral("demo"), std::nullopt, taille);
    EcranConges* e = attendreEcran(*m);
    QCOMPARE(puces(e), (QStringList{"mes congés", "absences · 3", "planning", "à approuver · 3", "soldes"}));
    const std::pair<OngletConges, const char*> onglets[] = {{OngletConges::mesConges, "mes"},
                                                            {OngletConges::absences, "absences"},
                                                            {OngletConges::planning, "planning"},
                                                            {OngletConges::aApprouver, "a_approuver"},
                                                            {OngletConges::soldes, "soldes"}};
    for (const auto& [o, nom] : onglets) {
      e->choisirOnglet(o);
      // The planning grid is not there as soon as its tab is chosen, so the capture has to wait
      // for it.
      if (o == OngletConges::planning)
        QTRY_VERIFY(e->findChild<QWidget*>(QStringLiteral("grillePlanning")));
      // Lets the event loop run for a moment, so that layout and painting are done before the
      // capture.
      QTest::qWait(50);
      QVERIFY(
          !capturer(m->vue.get(), QStringLiteral("conges_%1_%2").arg(QLatin1String(nom), suffixe)).isEmpty());
    }
    // Without pending requests and leaves: the empty texts.
    serveur->donnees(json::Ecrit::objet({{"GET conges/a-approuver/", json::Ecrit::liste()},
                                         {"GET conges/soldes/1/", json::Ecrit::objet({{"annee", annee}})}}));
    // The tab is chosen first and the reload awaited next: the new data set above only reaches the
    // screen through a load.
    e->choisirOnglet(OngletConges::aApprouver);
    attendre(e->recharger());
    // Chips are read by position; index 3 is the pending tab, as the full list compared earlier in
    // this test shows.
    QCOMPARE(puces(e).at(3), QStringLiteral("à approuver · 0"));
    QCOMPARE(trouver<Vide>(e, QStringLiteral("videAApprouver"))->texte(),
             QStringLiteral("Aucune demande de congé en attente."));
    e->choisirOnglet(OngletConges::mesConges);
    QCOMPARE(trouver<Vide>(e, QStringLiteral("videMesConges"))->texte(),
             QStringLiteral("Aucun congé cette année."));
    // The balance served above has a year and nothing else, so the card must say that no
    // entitlement is set rather than show figures.
    QVERIFY(trouver<QLabel>(e, QStringLiteral("droitNonRegle")));
  }

  // Each row gives the kind of screen, the window's width, the margin on the user's own leaves and
  // the margin on the planning. For the home tab, 232 px of the window are outside the tab, hence
  // the sums.
  void marges_data()
  {
    QTest::addColumn<bool>("pousse");
    QTest::addColumn<int>("fenetre");
    QTest::addColumn<int>("marge");
    QTest::addColumn<int>("margePlanning");
    QTest::newRow("home tab, 768 px") << false << 768 + 232 << 16 << 16;
    // The margins centre a column: 1768 - 2 × 434 leaves 900 px for the lists, and 1768 - 2 × 264
    // leaves 1240 px for the wider planning. At 768 px neither fits, and the margin stays at 16.
    QTest::newRow("home tab, 1768 px") << false << 1768 + 232 << 434 << 264;
    // Centring 900 px in the full 1900 px would take margins of 500. The expected 70 shows that a
    // pushed page is laid out in a narrower width than the window.
    QTest::newRow("pushed page, desktop") << true << 1900 << 70 << 16;
  }
  void marges()
  {
    QFETCH(bool, pousse);
    QFETCH(int, fenetre);
    QFETCH(int, marge);
    QFETCH(int, margePlanning);
    // Asks the static calculation directly, with no window, for the same width as the first row.
    QCOMPARE(EcranConges::margePour(768, OngletConges::mesConges), 16);
    auto m = std::make_unique<Monde>(serveur->adresse());
    m->vue->resize(fenetre, 900);
    attendre(m->session.demarrer());
    m->connecter(QStringLiteral("demo"));
    EcranConges* e = nullptr;
    if (pousse) {
      static_cast<void>(ouvrirConges(m->vue.get()));
      e = attendreEcran(*m);
    } else {
      // The home tab loads only once it is shown.
      auto* cache = qobject_cast<EcranConges*>(m->accueil()->ecran(Onglet::conges));
      // The tab's screen already exists but has no loader, which shows that building the home page
      // sends no leave request by itself.
      QVERIFY(cache && !cache->chargeur());
      navigation().choisir(Onglet::conges);
      // The screen is asked for again from the home page on each try instead of reusing the
      // pointer taken above, so the test does not assume that it stays the same object once shown.
      QTRY_VERIFY((e = qobject_cast<EcranConges*>(m->accueil()->ecran(Onglet::conges))) && charge(e) &&
                  e->isVisible());
    }
    // The margin follows the layout, which may settle after the data has arrived; hence the retry,
    // here and after the change of tab.
    QTRY_COMPARE(e->margeActuelle(), std::optional<int>(marge));
    e->choisirOnglet(OngletConges::planning);
    QTRY_COMPARE(e->margeActuelle(), std::optional<int>(margePlanning));
  }

  // Covers the two ways a load can fail. With no data yet, an error panel with a retry button
  // takes the place of the content; with data on screen, the content stays and the error goes to
  // the snack bar.
  void premierChargementEchoueEtRechargementEchoue()
  {
    // Scripted before the screen opens, so that the first load meets it. One failing request out
    // of the four is enough to fail the whole load.
    serveur->scripter(json::Ecrit::liste(
        {json::Ecrit::objet({{"chemin", "/api/v1/conges/a-approuver/"},
                             {"statut", 400},
                             {"json", json::Ecrit::objet({{"detail", "Serveur indisponible."}})}})}));
    auto m = std::make_unique<Monde>(serveur->adresse());
    // Below desktop width there is no leave tab at home, so only the pushed screen can use up the
    // scripted answer.
    m->vue->resize(900, 800);
    attendre(m->session.demarrer());
    m->connecter(QStringLiteral("demo"));
    static_cast<void>(ouvrirConges(m->vue.get()));
    ErreurChargement* panneau = nullptr;
    QTRY_VERIFY((panneau = m->vue->findChild<ErreurChargement*>()) && panneau->isVisible());
    // attendreEcran cannot be used here: it waits for data, and this load has failed.
    EcranConges* e = ecranPousse(m->vue.get());
    QVERIFY(!trouver(e, QStringLiteral("fermerConges"))); // the header comes with the data
    QVERIFY2(panneau->texte().contains(QLatin1String("Serveur indisponible.")), qPrintable(panneau->texte()));
    QPushButton* reessayer = nullptr;
    for (QPushButton* b : panneau->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Réessayer"))
        reessayer = b;
    cliquer(reessayer);
    // The same request now succeeds, as the scripted failure was used up by the first load.
    QTRY_VERIFY(charge(e));
    // A reload that fails keeps the data and shows the error.
    serveur->scripter(
        json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/conges/absences/"},
                                                {"statut", 400},
                                                {"json", json::Ecrit::objet({{"detail", "Panne."}})}})}));
    // Signals a change to the whole application; the open screen answers it with a reload, which
    // meets the failure scripted above.
    actualisation().notifier();
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Panne."));
    QVERIFY(messageErreur(m->vue.get()));
    QVERIFY(trouver(e, QStringLiteral("carteSolde"))->isVisible());
  }

  void anneePrecedenteEtTirer()
  {
    auto m = ouvrir(QStringLiteral("demo"));
    EcranConges* e = attendreEcran(*m);
    const std::size_t debut = serveur->requetes().size();
    // The arrow is looked for inside the balance card, so that a button of the same name elsewhere
    // on the screen cannot be taken for it.
    cliquer(trouver(trouver(e, QStringLiteral("carteSolde")), QStringLiteral("anneePrecedente")));
    QTRY_COMPARE(e->annee(), annee - 1);
    // The year changes before the new data arrives. Waiting for the title as well makes sure that
    // the load for the new year is the one being read.
    QTRY_VERIFY(charge(e) && trouver<QLabel>(e, QStringLiteral("titreSolde"))->text() ==
                                 QStringLiteral("congé payé %1").arg(annee - 1));
    // Matching is on the end of the path, so this finds the list of all balances and not
    // "conges/soldes/1/", which is counted on its own below.
    const auto soldes = requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/soldes/"), debut);
    QCOMPARE(requete(soldes.at(0)), QStringLiteral("annee=%1").arg(annee - 1));
    QVERIFY(requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/soldes/1/"), debut).size() == 1);
    QVERIFY(requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/absences/"), debut).size() == 1);
    // Pulling the list from its top reloads.
    const std::size_t avant = serveur->requetes().size();
    auto* liste = trouver<QScrollArea>(e, QStringLiteral("listeConges"));
    // Three upward notches of 120 units each, the standard wheel step, while the list is already
    // at its top. Together they must lead to one reload, not three.
    for (int i = 0; i < 3; ++i) {
      QWheelEvent roue(QPointF(20, 20), liste->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                       QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(liste->viewport(), &roue);
    }
    QTRY_COMPARE(requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/absences/"), avant).size(),
                 std::size_t(1));
  }

  // Checks the full text of one card per status. The days follow the half days: 20 to 24 July
  // ending at noon gives 4,5, and 12 October from the afternoon to the 13th gives 1,5.
  void cartesDesStatuts()
  {
    auto m = ouvrir(QStringLiteral("employe"));
    EcranConges* e = attendreEcran(*m);
    // Finds the card again at each call and returns its texts in display order, so the comparisons
    // below check the order as well as the words.
    auto lignes = [&](int id) {
      return trouver<CarteConge>(e, QStringLiteral("carteConge_%1").arg(id))->lignes();
    };
    QCOMPARE(lignes(5101), (QStringList{"Congé payé", "approuvé", "Du 9 au 11 mars · 3 jours",
                                        "Approuvé par Salma Ben Ameur", "« Bonnes vacances »"}));
    QCOMPARE(lignes(5102), (QStringList{"Congé payé", "en attente", "Du 20 au 24 juillet (midi) · 4,5 jours",
                                        "« Mariage de ma sœur »"}));
    QCOMPARE(lignes(5103), (QStringList{"Exceptionnel", "refusé", "Le 4 mai · 1 jour",
                                        "Refusé par Salma Ben Ameur", "« Période chargée »"}));
    QCOMPARE(lignes(5104), (QStringList{"Congé payé", "annulé", "Du 2 au 3 février · 2 jours",
                                        "Annulé par Salma Ben Ameur", "« Chantier avancé »"}));
    // An approved leave that was changed afterwards shows who changed it, when, and the former
    // period in place of the approval line.
    QCOMPARE(
        lignes(5105),
        (QStringList{
            "Congé payé", "approuvé", "Du 12 (après-midi) au 13 octobre · 1,5 jours",
            QStringLiteral("Modifié le 30/09/%1 par Rania Mansour · avant : du 5 au 6 octobre").arg(annee)}));
    auto* attente = trouver<CarteConge>(e, QStringLiteral("carteConge_5102"));
    // A pending leave can be changed and cancelled by its owner, while a refused one has no button
    // to change it.
    QVERIFY(attente->boutonModifier() && attente->boutonAnnuler());
    QVERIFY(!trouver<CarteConge>(e, QStringLiteral("carteConge_5103"))->boutonModifier());
    QCOMPARE(trouver<QLabel>(e, QStringLiteral("titreMesConges"))->text(),
             QStringLiteral("mes congés %1").arg(annee));
  }

  // For one's own leave the reason is optional, so the dialog can be sent empty. The next test
  // covers a colleague's leave, where it is required.
  void annulerSonCongeSansMotif()
  {
    auto m = ouvrir(QStringLiteral("employe"));
    EcranConges* e = attendreEcran(*m);
    const std::size_t debut = serveur->requetes().size();
    cliquer(trouver<CarteConge>(e, QStringLiteral("carteConge_5102"))->boutonAnnuler());
    QWidget* dialogue = nullptr;
    QTRY_VERIFY((dialogue = m->vue->findChild<QWidget*>(QStringLiteral("dialogueMotif"))));
    QCOMPARE(trouver<QLabel>(dialogue, QStringLiteral("titreFormulaire"))->text(),
             QStringLiteral("Annuler ce congé ?"));
    QCOMPARE(trouver<ChampTexte>(dialogue, QStringLiteral("motif"))->decoration().libelle,
             QStringLiteral("Motif (facultatif)"));
    cliquer(trouver(dialogue, QStringLiteral("soumettre")));
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Congé annulé"));
    const auto envoi =
        requetes(*serveur, QStringLiteral("POST"), QStringLiteral("conges/5102/annuler/"), debut);
    QCOMPARE(envoi.size(), std::size_t(1));
    // An empty reason is left out of the body altogether; it is not sent as an empty text.
    QCOMPARE(envoi[0].corps, QByteArray("{}"));
    // The card is looked up on each try because a reload replaces the cards; a pointer taken
    // before the cancellation could be dangling.
    QTRY_VERIFY(charge(e) && trouver<CarteConge>(e, QStringLiteral("carteConge_5102"))
                                 ->lignes()
                                 .contains(QStringLiteral("annulé")));
  }

  // An approver reaches a colleague's leaves through the balances tab and the sheet it opens.
  // Cancelling from there uses the same dialog, with another label and a required reason.
  void annulerLeCongeDUnCollegue()
  {
    auto m = ouvrir(QStringLiteral("demo"), OngletConges::soldes);
    EcranConges* e = attendreEcran(*m);
    cliquer(trouver(e, QStringLiteral("ligneSoldes_5001")));
    QWidget* fiche = nullptr;
    QTRY_VERIFY((fiche = m->vue->findChild<QWidget*>(QStringLiteral("FicheSoldeConges"))) &&
                trouver(fiche, QStringLiteral("carteConge_5102")));
    capturer(m->vue.get(), QStringLiteral("conges_fiche_solde_bureau"));
    // Taken once the sheet has loaded, so that the single balance request expected at the end can
    // only be the reload that follows the cancellation.
    const std::size_t debut = serveur->requetes().size();
    cliquer(trouver<CarteConge>(fiche, QStringLiteral("carteConge_5102"))->boutonAnnuler());
    QWidget* dialogue = nullptr;
    QTRY_VERIFY((dialogue = m->vue->findChild<QWidget*>(QStringLiteral("dialogueMotif"))));
    QCOMPARE(trouver<ChampTexte>(dialogue, QStringLiteral("motif"))->decoration().libelle,
             QStringLiteral("Motif (transmis à la personne)"));
    cliquer(trouver(dialogue, QStringLiteral("soumettre")));
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Le motif est obligatoire."));
    // The missing reason is refused on the client's side: the message appears, nothing is sent,
    // and the dialog stays open for the text typed next.
    QVERIFY(requetes(*serveur, QStringLiteral("POST"), QStringLiteral("annuler/"), debut).empty());
    ecrire(trouver<ChampTexte>(dialogue, QStringLiteral("motif")), QStringLiteral("  Chantier urgent  "));
    cliquer(trouver(dialogue, QStringLiteral("soumettre")));
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Congé annulé"));
    const auto envoi =
        requetes(*serveur, QStringLiteral("POST"), QStringLiteral("conges/5102/annuler/"), debut);
    // The spaces typed around the reason are removed before sending.
    QCOMPARE(envoi.at(0).corps, QByteArray(R"({"commentaire":"Chantier urgent"})"));
    // The sheet reloads its balance after the change.
    QTRY_VERIFY(
        requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/soldes/5001/"), debut).size() == 1);
  }

  // Follows one request card through its texts, a refusal given up, an approval that fails and one
  // that succeeds, then checks that the card leaves the list.
  void decisions()
  {
    // The first approval is delayed by 400 ms as well as refused. Without the delay, the busy
    // state checked further down could be over before the test sees it.
    serveur->scripter(json::Ecrit::liste(
        {json::Ecrit::objet({{"chemin", "/api/v1/conges/5112/approuver/"},
                             {"delai", 400},
                             {"statut", 400},
                             {"json", json::Ecrit::objet({{"detail", "Indisponible."}})}})}));
    auto m = ouvrir(QStringLiteral("demo"), OngletConges::aApprouver);
    EcranConges* e = attendreEcran(*m);
    auto* carte = trouver<CarteCongeAApprouver>(e, QStringLiteral("carteCongeAApprouver_5112"));
    QVERIFY(carte);
    const QStringList lignes = carte->lignes();
    QVERIFY2(lignes.contains(QStringLiteral("solde %1 après ce congé : -1,5 jours").arg(annee)),
             qPrintable(lignes.join('|')));
    // A balance below zero is written in the warning colour. The other card checked below, whose
    // entitlement is not set, must not have it.
    QVERIFY(carte->findChild<QLabel*>(QStringLiteral("soldeApres_0"))
                ->styleSheet()
                .contains(QLatin1String("#b42318")));
    QVERIFY(lignes.contains(QStringLiteral("Pendant ce congé :")));
    QVERIFY(lignes.contains(QStringLiteral("Lundi, matin · T-26-0101 Vitrine Lac (poseur)")));
    // Only the start of the line is compared, as the period that follows the name is not what is
    // being tested.
    bool collegue = false;
    for (const QString& l : lignes)
      collegue = collegue || l.startsWith(QStringLiteral("Aussi en congé : Omar Khelifi, "));
    QVERIFY2(collegue, qPrintable(lignes.join(QLatin1Char('|'))));
    auto* suivante = trouver<CarteCongeAApprouver>(e, QStringLiteral("carteCongeAApprouver_5114"));
    // This leave falls in the following year, whose entitlement is not set: the card says so
    // instead of working out a balance.
    QVERIFY(suivante->lignes().contains(QStringLiteral("droit %1 pas encore réglé").arg(annee + 1)));
    QVERIFY(!suivante->findChild<QLabel*>(QStringLiteral("soldeApres_0"))
                 ->styleSheet()
                 .contains(QLatin1String("#b42318")));

    const std::size_t debut = serveur->requetes().size();
    // Refusing needs a reason.
    cliquer(carte->boutonRefuser());
    QWidget* dialogue = nullptr;
    QTRY_VERIFY((dialogue = m->vue->findChild<QWidget*>(QStringLiteral("dialogueMotif"))));
    QCOMPARE(trouver<QLabel>(dialogue, QStringLiteral("sousTitreFormulaire"))->text(),
             QStringLiteral("Hichem Saidi · Congé payé ") + carte->conge().periode);
    cliquer(trouver(dialogue, QStringLiteral("soumettre")));
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Le motif est obligatoire."));
    cliquer(trouver(dialogue, QStringLiteral("annuler")));
    // The closed dialog must be gone before the next one opens, or the search by name could find
    // the old one.
    QTRY_VERIFY(!m->vue->findChild<QWidget*>(QStringLiteral("dialogueMotif")));
    // Approving with no comment: {}; busy while it runs; a failure gives the buttons back.
    cliquer(carte->boutonApprouver());
    QTRY_VERIFY((dialogue = m->vue->findChild<QWidget*>(QStringLiteral("dialogueMotif"))));
    cliquer(trouver(dialogue, QStringLiteral("soumettre")));
    QTRY_VERIFY(carte->occupe());
    // Both buttons are blocked while the approval runs, so that a second decision cannot be sent
    // on the same leave.
    QVERIFY(!carte->boutonApprouver()->isEnabled() && !carte->boutonRefuser()->isEnabled());
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Indisponible."));
    QVERIFY(carte->boutonApprouver()->isEnabled());
    cliquer(carte->boutonApprouver());
    QTRY_VERIFY((dialogue = m->vue->findChild<QWidget*>(QStringLiteral("dialogueMotif"))));
    cliquer(trouver(dialogue, QStringLiteral("soumettre")));
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Congé approuvé"));
    const auto envois =
        requetes(*serveur, QStringLiteral("POST"), QStringLiteral("conges/5112/approuver/"), debut);
    // Two requests are expected: the failed approval and the one that went through. The refusal
    // given up earlier must have sent none.
    QCOMPARE(envois.size(), std::size_t(2));
    QCOMPARE(envois[1].corps, QByteArray("{}"));
    QVERIFY(requetes(*serveur, QStringLiteral("POST"), QStringLiteral("refuser/"), debut).empty());
    // The screen has reloaded and the decided leave has left the list; the chip goes from 3 to 2.
    QTRY_VERIFY(charge(e) && !trouver(e, QStringLiteral("carteCongeAApprouver_5112")));
    QCOMPARE(puces(e).at(3), QStringLiteral("à approuver · 2"));
  }

  // A refusal that fails keeps its reason for the retry.
  void motifGardeApresUnEchec()
  {
    auto m = ouvrir(QStringLiteral("demo"), OngletConges::aApprouver);
    EcranConges* e = attendreEcran(*m);
    serveur->scripter(QByteArray(
        R"([{"chemin": "/api/v1/conges/5114/refuser/", "statut": 503, "json": {"detail": "Indisponible."}}])"));
    cliquer(trouver<CarteCongeAApprouver>(e, QStringLiteral("carteCongeAApprouver_5114"))->boutonRefuser());
    QWidget* dialogue = nullptr;
    QTRY_VERIFY((dialogue = m->vue->findChild<QWidget*>(QStringLiteral("dialogueMotif"))));
    ecrire(trouver<ChampTexte>(dialogue, QStringLiteral("motif")), QStringLiteral("Inventaire annuel"));
    cliquer(trouver(dialogue, QStringLiteral("soumettre")));
    // For a 503 the user reads a general text and the server's own detail is not shown, unlike the
    // 400 answers in the other tests, whose detail is displayed as is.
    QTRY_COMPARE(message(m->vue.get()),
                 QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."));
    // The buttons come back once the failure has been handled. The card is searched for again each
    // time, so the test holds whether or not the list was rebuilt.
    QTRY_VERIFY(trouver<CarteCongeAApprouver>(e, QStringLiteral("carteCongeAApprouver_5114"))
                    ->boutonRefuser()
                    ->isEnabled());
    cliquer(trouver<CarteCongeAApprouver>(e, QStringLiteral("carteCongeAApprouver_5114"))->boutonRefuser());
    QTRY_VERIFY((dialogue = m->vue->findChild<QWidget*>(QStringLiteral("dialogueMotif"))));
    QCOMPARE(trouver<ChampTexte>(dialogue, QStringLiteral("motif"))->texte(),
             QStringLiteral("Inventaire annuel"));
    // Marked after the failed attempt, so that the first request found is the retry.
    const std::size_t debut = serveur->requetes().size();
    cliquer(trouver(dialogue, QStringLiteral("soumettre")));
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Congé refusé"));
    QCOMPARE(
        requetes(*serveur, QStringLiteral("POST"), QStringLiteral("conges/5114/refuser/"), debut).at(0).corps,
        QByteArray(R"({"commentaire":"Inventaire annuel"})"));
    // Sent: the next dialog for another leave starts empty.
    cliquer(trouver<CarteCongeAApprouver>(e, QStringLiteral("carteCongeAApprouver_5112"))->boutonRefuser());
    QTRY_VERIFY((dialogue = m->vue->findChild<QWidget*>(QStringLiteral("dialogueMotif"))));
    QVERIFY(trouver<ChampTexte>(dialogue, QStringLiteral("motif"))->texte().isEmpty());
  }

  // The dialog is opened from a card that a reload then destroys. The decision must still be sent
  // with its reason, so it cannot depend on that card being alive.
  void refusDecideMemeApresUnRechargement()
  {
    auto m = ouvrir(QStringLiteral("demo"), OngletConges::aApprouver);
    EcranConges* e = attendreEcran(*m);
    cliquer(trouver<CarteCongeAApprouver>(e, QStringLiteral("carteCongeAApprouver_5114"))->boutonRefuser());
    QWidget* dialogue = nullptr;
    QTRY_VERIFY((dialogue = m->vue->findChild<QWidget*>(QStringLiteral("dialogueMotif"))));
    ecrire(trouver<ChampTexte>(dialogue, QStringLiteral("motif")), QStringLiteral("Inventaire"));
    const std::size_t debut = serveur->requetes().size();
    actualisation().notifier(); // the list reloads under the dialog: the card is replaced
    // Waits for the reload to have really started before checking that it is over; otherwise
    // charge() could be true because of the earlier data.
    QTRY_VERIFY(
        requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/a-approuver/"), debut).size() >= 1);
    QTRY_VERIFY(charge(e));
    cliquer(trouver(dialogue, QStringLiteral("soumettre")));
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Congé refusé"));
    QCOMPARE(
        requetes(*serveur, QStringLiteral("POST"), QStringLiteral("conges/5114/refuser/"), debut).at(0).corps,
        QByteArray(R"({"commentaire":"Inventaire"})"));
    QTRY_VERIFY(charge(e) && !trouver(e, QStringLiteral("carteCongeAApprouver_5114")));
  }

  // A user asks for a leave for themselves: there is no field to choose a person and no person in
  // the body, and the confirmation speaks of a request rather than a recorded leave.
  void demandePropre()
  {
    auto m = ouvrir(QStringLiteral("employe"));
    EcranConges* e = attendreEcran(*m);
    cliquer(trouver(e, QStringLiteral("demanderConge")));
    FormulaireConge* f = nullptr;
    QTRY_VERIFY((f = m->vue->findChild<FormulaireConge*>()));
    QCOMPARE(trouver<QLabel>(f, QStringLiteral("titreFormulaire"))->text(),
             QStringLiteral("Demander un congé"));
    QVERIFY(!f->champPour());
    const QDate premier(annee, 6, 15);
    // The field's signal is emitted directly, as if the user had picked the day, which avoids
    // going through the calendar.
    Q_EMIT trouver<ChampDate>(f, QStringLiteral("premierJour"))->change(jour(premier));
    const std::size_t debut = serveur->requetes().size();
    cliquer(f->formulaire()->boutonSoumettre());
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Demande envoyée à la direction"));
    // The leading slash and the end of the path limit this to the creation itself; a request on
    // one leave has its identifier after "/conges/".
    const auto envoi = requetes(*serveur, QStringLiteral("POST"), QStringLiteral("/conges/"), debut);
    QCOMPARE(envoi.size(), std::size_t(1));
    // Only the first day was given and the last one is sent equal to it, so a single day needs no
    // second entry. With no reason typed, the key is absent.
    QCOMPARE(envoi[0].corps,
             QStringLiteral(
                 R"({"type":"conge_paye","debut":"%1","debut_apres_midi":false,"fin":"%1","fin_midi":false})")
                 .arg(iso(premier))
                 .toUtf8());
    QTRY_VERIFY(
        requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/soldes/5001/"), debut).size() == 1);
    // The five leaves checked in cartesDesStatuts plus the one just created make six cards.
    QTRY_VERIFY(charge(e) && e->findChildren<CarteConge*>().size() == 6);
  }

  // An approver enters a leave for a colleague; the list reloads while the form is open; the
  // confirmation and the jobs dialog still follow, and the reload waits for the dialog.
  void saisiePourUnCollegueEtTravaux()
  {
    auto m = ouvrir(QStringLiteral("demo"));
    EcranConges* e = attendreEcran(*m);
    cliquer(trouver(e, QStringLiteral("saisirPourQuelquun")));
    FormulaireConge* f = nullptr;
    // The people arrive after the form is shown, so the test waits for more than two entries
    // before choosing one.
    QTRY_VERIFY((f = m->vue->findChild<FormulaireConge*>()) && f->champPour() &&
                f->champPour()->entrees().size() > 2);
    QCOMPARE(trouver<QLabel>(f, QStringLiteral("titreFormulaire"))->text(),
             QStringLiteral("Saisir un congé"));
    QCOMPARE(f->champPour()->liste()->currentText(), QStringLiteral("Salma Ben Ameur (moi)"));
    // Counts the entries marked as the user, who must appear once in the list and not twice.
    int moi = 0;
    for (const auto& [v, texte] : f->champPour()->entrees())
      moi += texte.endsWith(QLatin1String("(moi)"));
    QCOMPARE(moi, 1);
    // The colleague is found by identifier, which does not tie the test to the order of the list.
    for (std::size_t i = 0; i < f->champPour()->entrees().size(); ++i)
      if (idDe(f->champPour()->entrees()[i].first) == 5002)
        f->champPour()->choisir(static_cast<int>(i));
    const QDate premier(annee, 9, 7);
    Q_EMIT trouver<ChampDate>(f, QStringLiteral("premierJour"))->change(jour(premier));
    Q_EMIT trouver<ChampDate>(f, QStringLiteral("dernierJour"))->change(jour(premier.addDays(1)));
    trouver<QCheckBox>(f, QStringLiteral("jusquaMidi"))->setChecked(true);
    ecrire(trouver<ChampTexte>(f, QStringLiteral("motif")), QStringLiteral("  Récupération  "));
    actualisation().notifier();
    QTRY_VERIFY(charge(e));
    // Marked after the reload caused by notifier(). A later request for the absences can then only
    // come from the new leave.
    const std::size_t debut = serveur->requetes().size();
    cliquer(f->formulaire()->boutonSoumettre());
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Congé enregistré"));
    QCOMPARE(
        requetes(*serveur, QStringLiteral("POST"), QStringLiteral("/conges/"), debut).at(0).corps,
        QStringLiteral(
            R"({"personne":5002,"type":"conge_paye","debut":"%1","debut_apres_midi":false,"fin":"%2","fin_midi":true,"motif":"Récupération"})")
            .arg(iso(premier), iso(premier.addDays(1)))
            .toUtf8());
    QWidget* dialogue = nullptr;
    QTRY_VERIFY((dialogue = m->vue->findChild<QWidget*>(QStringLiteral("dialogueTravauxConcernes"))));
    QCOMPARE(
        trouver<QLabel>(dialogue, QStringLiteral("phraseTravauxConcernes"))->text(),
        QStringLiteral("Hichem Saidi s’occupe de ces travaux : pensez à les confier à quelqu’un d’autre."));
    QCOMPARE(dialogue->findChildren<LigneTravailConcerne*>().size(), 2);
    capturer(m->vue.get(), QStringLiteral("conges_travaux_concernes_bureau"));
    // Waits for the application to settle, then checks that no reload was sent while the dialog is
    // open. Checked straight away, the absence of a request would prove little.
    QVERIFY(attendreRepos());
    QVERIFY(requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/absences/"), debut).empty());
    // A job line opens the job above the dialog, which is there again on return.
    auto* ligne = dialogue->findChildren<LigneTravailConcerne*>().first();
    QCOMPARE(ligne->text(), QStringLiteral("Lundi, matin · T-26-0101 Vitrine Lac (poseur)"));
    Navigateur* n = Navigateur::de(e);
    // Depths are compared relative to this one, as the number of pages already stacked is not the
    // subject here.
    const int profondeur = n->profondeur();
    cliquer(ligne);
    QTRY_COMPARE(n->profondeur(), profondeur + 1);
    n->depiler();
    QTRY_COMPARE(n->profondeur(), profondeur);
    QVERIFY(dialogue->isVisible());
    // Closing the dialog is what releases the reload held back until now.
    cliquer(trouver(dialogue, QStringLiteral("okTravauxConcernes")));
    QTRY_VERIFY(requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/absences/"), debut).size() ==
                1);
  }

  // Opens the form on an approved leave and submits it unchanged, to check the warning, the count
  // of working days and the exact body of the change.
  void modifierUnCongeApprouve()
  {
    auto m = ouvrir(QStringLiteral("employe"));
    EcranConges* e = attendreEcran(*m);
    const std::size_t debut = serveur->requetes().size();
    cliquer(trouver<CarteConge>(e, QStringLiteral("carteConge_5101"))->boutonModifier());
    FormulaireConge* f = nullptr;
    QTRY_VERIFY((f = m->vue->findChild<FormulaireConge*>()));
    QCOMPARE(
        trouver<QLabel>(f, QStringLiteral("sousTitreFormulaire"))->text(),
        QStringLiteral("Modifié, le congé repasse en attente : la direction devra l’approuver de nouveau."));
    QTRY_COMPARE(f->texteDecompte(),
                 QStringLiteral("3 jours de travail (lundi au samedi, hors dimanches et jours fériés)"));
    // The count is asked for as soon as the form opens, with the dates already in the leave: 9 to
    // 11 March, which gives the 3 days shown above.
    QCOMPARE(
        requete(requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/decompte/"), debut).at(0)),
        QStringLiteral("debut=%1-03-09&fin=%1-03-11").arg(annee));
    cliquer(f->formulaire()->boutonSoumettre());
    QTRY_COMPARE(message(m->vue.get()),
                 QStringLiteral("Congé modifié : la direction doit l’approuver de nouveau"));
    // A change sends all the fields, with an empty reason included, whereas a creation leaves an
    // empty reason out. This lets a change clear a reason that was there before.
    QCOMPARE(
        requetes(*serveur, QStringLiteral("PATCH"), QStringLiteral("conges/5101/"), debut).at(0).corps,
        QStringLiteral(
            R"({"type":"conge_paye","debut":"%1-03-09","debut_apres_midi":false,"fin":"%1-03-11","fin_midi":false,"motif":""})")
            .arg(annee)
            .toUtf8());
  }

  // The compact card has no decision buttons and no balance lines; a click on it opens the pending
  // tab, and its callback runs when the user comes back.
  void carteCompacte()
  {
    auto m = ouvrir(QStringLiteral("demo"), OngletConges::mesConges);
    EcranConges* e = attendreEcran(*m);
    Conge attente;
    attente.id = 5112;
    attente.personne = Personne{5002, QStringLiteral("Hichem Saidi"), QStringLiteral("HS"), {}};
    attente.periode = QStringLiteral("du 1 au 3");
    attente.jours = 2;
    // A balance is given on purpose: the line missing from the card below is then due to the
    // compact form and not to missing data.
    attente.solde_apres.entrees.push_back({QStringLiteral("2026"), -1.0});
    int rappels = 0;
    // Counts its own calls. The counter is captured by reference, so it has to outlive the card's
    // last call, which is why the test waits for that call before it ends.
    ApresChangementConge apres = [&rappels]() -> QCoro::Task<> {
      ++rappels;
      co_return;
    };
    auto* carte =
        new CarteCongeAApprouver(attente, apres, true, trouver<QWidget>(e, QStringLiteral("mesConges")));
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    carte->show();
    QVERIFY(!carte->boutonApprouver() && !carte->boutonRefuser());
    QVERIFY(!carte->lignes().join(u'|').contains(QStringLiteral("après ce congé")));
    Navigateur* n = Navigateur::de(e);
    const int profondeur = n->profondeur();
    QTest::mouseClick(carte, Qt::LeftButton);
    QTRY_COMPARE(n->profondeur(), profondeur + 1);
    EcranConges* ouvert = nullptr;
    // Two pushed leave screens exist at this point and ecranPousse returns the first it meets, so
    // the new one is found by leaving out the one already known.
    for (EcranConges* x : m->vue->findChildren<EcranConges*>())
      if (x != e && !x->integre())
        ouvert = x;
    QVERIFY(ouvert);
    QCOMPARE(ouvert->ongletAffiche(), OngletConges::aApprouver);
    // Nothing has changed while the opened screen is still up, so the callback must wait: 0 calls
    // here, 1 after the page is popped.
    QCOMPARE(rappels, 0);
    n->depiler();
    QTRY_COMPARE(rappels, 1);
  }
};

// Generates the main function with a QApplication, which the widgets need. The moc file is
// included after it because the class with Q_OBJECT is declared in this source and not in a
// header.
QTEST_MAIN(TestEcranConges)
#include "test_ecran_conges.moc"
