// The login, password change, account and notifications screens, driven as a user would against
// the local server.
#include "ecrans/conges/conges.h"
#include "ecrans/session/connexion.h"
#include "ecrans/session/notifications.h"
#include "support/fenetre_test.h"
#include "support/lanceur_test.h"
#include "support/monde_test.h"
#include "support/serveur_test.h"
#include "widgets/communs.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Read from the environment at each call. If the variable is unset, qgetenv gives an empty array
// and the tests that type this password type nothing.
QString motDePasseDemo() { return QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO")); }

// Searches the whole subtree by object name and type. The result is nullptr when the name is
// absent or when the widget found under it is not a T.
template <typename T = QWidget> T* trouver(QWidget* racine, const QString& nom)
{
  return racine->findChild<T*>(nom);
}

// Returns an empty string when the label is missing, hidden or under a hidden parent, as well as
// when its text is empty. Comparing with an empty result therefore means "nothing shown", not
// "label present but blank".
QString texteVisible(QWidget* racine, const QString& nom)
{
  auto* l = trouver<QLabel>(racine, nom);
  return l && l->isVisible() ? l->text() : QString();
}

// Builds one row of the notifications list as the server would send it. Each row refers to job 40;
// only the id, event, title, read flag and optional target vary.
json::Ecrit notification(qint64 id, const char* evenement, const char* titre, bool lue,
                         std::optional<qint64> cible = std::nullopt, const char* type = "travail")
{
  json::Ecrit n = json::Ecrit::objet({{"id", static_cast<long long>(id)},
                                      {"evenement", evenement},
                                      {"titre", titre},
                                      {"texte", "Texte"},
                                      {"lue", lue},
                                      {"travail", 40},
                                      {"travail_reference", "TR-40"}});
  // Without a target the "cible" key is left out entirely, rather than sent as null.
  if (cible)
    n.inserer("cible", json::Ecrit::objet({{"type", type}, {"id", static_cast<long long>(*cible)}}));
  return n;
}

} // namespace

// One local server serves the whole class and is reset before each test. Each test then builds its
// own Monde on the server's address, waits for the session to start, logs in if it needs a user,
// and drives the widgets by object name. QTRY_ macros run the event loop until a reply has
// arrived; plain QCOMPARE and QVERIFY are used where the effect must already be there when the
// click returns.
class TestEcransSession : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;

private Q_SLOTS:
  // Runs once, before init() first uses the server. A failed check here makes Qt Test skip the
  // tests, so none of them meets a server that did not start.
  void initTestCase()
  {
    QVERIFY(preparerTheme());
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
    dureeNomAppareil() = 300;
  }
  // Runs before each test and before each data row, so canned answers, recorded requests and read
  // marks do not pass from one to the next.
  void init() { serveur->reinitialiser(); }

  void connexionVerifieAvantDEnvoyer()
  {
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    QWidget* ecran = m.vue->racine()->ecran();
    auto* identifiant = trouver<QLineEdit>(ecran, "identifiant");
    auto* motDePasse = trouver<QLineEdit>(ecran, "motDePasse");
    QVERIFY(identifiant && motDePasse);
    // The button keeps its own height once styled (the style sheet's is lower).
    auto* bouton = trouver<QPushButton>(ecran, "seConnecter");
    QVERIFY(bouton);
    // Applies the style sheet now instead of at first show, so the height read below is the one
    // that remains after styling.
    bouton->ensurePolished();
    QCOMPARE(bouton->minimumHeight(), 44);

    // Spaces only: the local message, nothing sent.
    QTest::keyClicks(identifiant, "   ");
    // With the password filled in, the refusal can only come from the blank identifier: three
    // spaces must count as empty.
    QTest::keyClicks(motDePasse, "x");
    QTest::mouseClick(trouver<QPushButton>(ecran, "seConnecter"), Qt::LeftButton);
    QCOMPARE(texteVisible(ecran, "alerteLocale"), QStringLiteral("Saisissez votre identifiant et votre mot de passe."));
    // An empty record also shows that starting the session without a user sent no request.
    QVERIFY(serveur->requetes().empty());

    // A wrong password: the server's message in the card, the fields kept.
    identifiant->clear();
    QTest::keyClicks(identifiant, "  demo ");
    // Return in the password field submits like the button. The password is still the "x" typed
    // above, and the identifier now has spaces on both sides.
    QTest::keyClick(motDePasse, Qt::Key_Return);
    QTRY_COMPARE(texteVisible(ecran, "alerteLocale"), QStringLiteral("Identifiant ou mot de passe incorrect."));
    // The field keeps "  demo " as typed; only the value sent is trimmed, which the request body
    // below shows as "demo".
    QCOMPARE(identifiant->text(), QStringLiteral("  demo "));
    const RequeteRecue r = serveur->requetes().back();
    const auto corps = json::Document::analyser(r.corps);
    QCOMPARE(corps["identifiant"].texte(), QStringLiteral("demo"));
    QCOMPARE(corps["mot_de_passe"].texte(), QStringLiteral("x"));
    QCOMPARE(corps["plateforme"].texte(), QStringLiteral("windows"));
    QVERIFY(!corps["appareil"].texte().isEmpty());

    // The eye shows the password without changing it.
    auto* oeil = ecran->findChild<QAction*>("oeil");
    QVERIFY(oeil);
    oeil->trigger();
    QCOMPARE(motDePasse->echoMode(), QLineEdit::Normal);
    QCOMPARE(oeil->toolTip(), QStringLiteral("Masquer le mot de passe"));
    QCOMPARE(motDePasse->text(), QStringLiteral("x"));

    // The right password: the home screen replaces the login screen.
    motDePasse->clear();
    // The identifier is not retyped, so this accepted login also goes out from the field that
    // holds "  demo ".
    QTest::keyClicks(motDePasse, motDePasseDemo());
    QTest::mouseClick(trouver<QPushButton>(ecran, "seConnecter"), Qt::LeftButton);
    QTRY_COMPARE(m.ecran(), QStringLiteral("Accueil"));
  }

  void messageDeLaSession()
  {
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    // The server refuses the token: back to the login screen with the session's message.
    serveur->reinitialiser();
    // The reset makes the server forget the token obtained by connecter(), so the refresh fails.
    // attendre() passes the error on as an exception, and the session must also send the window
    // back to the login screen.
    QVERIFY_THROWS_EXCEPTION(ErreurApi, attendre(m.session.rafraichir()));
    QTRY_COMPARE(m.ecran(), QStringLiteral("EcranConnexion"));
    QWidget* ecran = m.vue->racine()->ecran();
    QCOMPARE(texteVisible(ecran, "alerteSession"), QStringLiteral("Cet appareil a été déconnecté. Reconnectez-vous."));
    // A failed attempt shows only the local error.
    QTest::keyClicks(trouver<QLineEdit>(ecran, "identifiant"), "demo");
    QTest::keyClicks(trouver<QLineEdit>(ecran, "motDePasse"), "faux");
    QTest::mouseClick(trouver<QPushButton>(ecran, "seConnecter"), Qt::LeftButton);
    QTRY_VERIFY(!texteVisible(ecran, "alerteLocale").isEmpty());
    QVERIFY(texteVisible(ecran, "alerteSession").isEmpty());
  }

  // The rows follow the order of the checks, each passing the earlier ones: nothing typed, then 7
  // characters where 8 are needed, then two 8-character entries that differ in the last digit. The
  // last row satisfies every local check, so only the server can refuse it.
  void motDePasseObligatoire_data()
  {
    QTest::addColumn<QString>("actuel");
    QTest::addColumn<QString>("nouveau");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("erreur");
    QTest::newRow("tout vide") << "" << "" << ""
                               << "Saisissez le mot de passe provisoire reçu de la direction.";
    QTest::newRow("7 caractères") << "p" << "1234567" << "1234567"
                                  << "Le nouveau mot de passe doit contenir au moins 8 caractères.";
    QTest::newRow("différents") << "p" << "12345678" << "12345679"
                                << "Les deux saisies du nouveau mot de passe sont différentes.";
    QTest::newRow("refus du serveur") << "faux" << "12345678" << "12345678" << "Mot de passe actuel incorrect.";
  }
  void motDePasseObligatoire()
  {
    QFETCH(QString, actuel);
    QFETCH(QString, nouveau);
    QFETCH(QString, confirmation);
    QFETCH(QString, erreur);
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("nouveau");
    QWidget* ecran = m.vue->racine()->ecran();
    QCOMPARE(texteVisible(ecran, "bienvenue"), QStringLiteral("bienvenue inès"));
    QTest::keyClicks(trouver<QLineEdit>(ecran, "actuel"), actuel);
    QTest::keyClicks(trouver<QLineEdit>(ecran, "nouveau"), nouveau);
    QTest::keyClicks(trouver<QLineEdit>(ecran, "confirmation"), confirmation);
    // Counted after the login, whose own requests would otherwise be taken for the form's.
    const size_t avant = serveur->requetes().size();
    QTest::keyClick(trouver<QLineEdit>(ecran, "confirmation"), Qt::Key_Return);
    QTRY_COMPARE(texteVisible(ecran, "erreurMotDePasse"), erreur);
    // Only the "faux" row may reach the server, so only there must the count have grown. The wait
    // above ensures that the message, local or from the server, has come before the count is
    // compared.
    QCOMPARE(serveur->requetes().size() > avant, actuel == QLatin1String("faux"));
  }

  void motDePasseObligatoireReussi()
  {
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("nouveau");
    QWidget* ecran = m.vue->racine()->ecran();
    QTest::keyClicks(trouver<QLineEdit>(ecran, "actuel"), motDePasseDemo());
    QTest::keyClicks(trouver<QLineEdit>(ecran, "nouveau"), "87654321");
    QTest::keyClicks(trouver<QLineEdit>(ecran, "confirmation"), "87654321");
    auto* enregistrer = trouver<QPushButton>(ecran, "enregistrerMotDePasse");
    QTest::mouseClick(enregistrer, Qt::LeftButton);
    // Checked without a retry, because a QTRY_ would run the event loop and could let the reply
    // replace the screen. The busy text and the disabled "pasMonCompte" must be set within the
    // click itself.
    QCOMPARE(enregistrer->text(), QStringLiteral("Enregistrement…"));
    QVERIFY(!trouver<QPushButton>(ecran, "pasMonCompte")->isEnabled());
    QTRY_COMPARE(m.ecran(), QStringLiteral("Accueil"));
  }

  void feuilleDuCompte()
  {
    // Records the addresses the application asks to open, read below from ouverts. Declared before
    // the Monde, it is destroyed after it.
    LanceurEnregistreur lanceur;
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    // Opens the account sheet from the side bar and looks it up again. Closing the sheet removes
    // it from the window, so a pointer from an earlier opening must not be reused.
    auto ouvrir = [&m] {
      QTest::mouseClick(m.vue->cadre()->barreLaterale()->findChild<QPushButton*>("compteLateral"), Qt::LeftButton);
      return m.vue->findChild<QWidget*>("feuilleCompte");
    };
    QWidget* feuille = ouvrir();
    QVERIFY(feuille);
    QCOMPARE(texteVisible(feuille, "nomCompte"), QStringLiteral("Salma Ben Ameur"));
    QCOMPARE(texteVisible(feuille, "roleCompte"), QStringLiteral("Direction · identifiant demo"));
    QVERIFY(texteVisible(feuille, "ligneVersion").startsWith(QStringLiteral("Tenzal ")));
    // The start and the end are checked separately, which leaves the version number free to
    // change. The port comes from the running server.
    QVERIFY(texteVisible(feuille, "ligneVersion").endsWith(QStringLiteral(" (50) · 127.0.0.1:%1").arg(serveur->port())));
    QTest::mouseClick(trouver<QPushButton>(feuille, "confidentialite"), Qt::LeftButton);
    QCOMPARE(lanceur.ouverts.size(), 1);
    QCOMPARE(lanceur.ouverts[0].path(), QStringLiteral("/confidentialite/"));
    capturer(m.vue.get(), "compte");

    // "Annuler" keeps the user and the sheet.
    QTest::mouseClick(trouver<QPushButton>(feuille, "seDeconnecter"), Qt::LeftButton);
    QTRY_VERIFY(m.vue->findChild<QWidget*>("confirmationDeconnexion"));
    QTest::mouseClick(m.vue->findChild<QPushButton*>("annulerDeconnexion"), Qt::LeftButton);
    QTRY_VERIFY(!m.vue->findChild<QWidget*>("confirmationDeconnexion"));
    QVERIFY(m.session.moi());
    QVERIFY(m.vue->findChild<QWidget*>("feuilleCompte"));

    // "Changer mon mot de passe" closes the sheet, then pushes the page.
    QTest::mouseClick(trouver<QPushButton>(feuille, "changerMotDePasse"), Qt::LeftButton);
    QTRY_VERIFY(!m.vue->findChild<QWidget*>("feuilleCompte"));
    // Depth 1 is the home screen, so 2 means that exactly one page was pushed. There is no retry:
    // the page must be there as soon as the sheet is gone.
    QCOMPARE(m.vue->navigateur()->profondeur(), 2);
    auto* page = qobject_cast<PageTenzal*>(m.vue->navigateur()->sommet());
    QVERIFY(page);
    // The password screen has a mandatory and a voluntary form; opened from the account sheet it
    // must be the voluntary one.
    QVERIFY(!qobject_cast<EcranMotDePasse*>(page->contenu())->obligatoire());
    page->fermer();
    QTRY_COMPARE(m.vue->navigateur()->profondeur(), 1);

    // "Mes congés": the leave screen on the user's own leave.
    feuille = ouvrir();
    QTest::mouseClick(trouver<QPushButton>(feuille, "mesConges"), Qt::LeftButton);
    QTRY_COMPARE(m.vue->navigateur()->profondeur(), 2);
    auto* conges = qobject_cast<EcranConges*>(qobject_cast<PageTenzal*>(m.vue->navigateur()->sommet())->contenu());
    QVERIFY(conges);
    // onglet() is optional, and QCOMPARE wants the same type on both sides, hence the wrapped
    // expected value.
    QCOMPARE(conges->onglet(), std::optional<OngletConges>(OngletConges::mesConges));
    m.vue->navigateur()->depilerJusquauPremier();

    // Confirmed log-out: the login screen.
    feuille = ouvrir();
    QTest::mouseClick(trouver<QPushButton>(feuille, "seDeconnecter"), Qt::LeftButton);
    QTRY_VERIFY(m.vue->findChild<QPushButton*>("confirmerDeconnexion"));
    QTest::mouseClick(m.vue->findChild<QPushButton*>("confirmerDeconnexion"), Qt::LeftButton);
    QTRY_COMPARE(m.ecran(), QStringLiteral("EcranConnexion"));
  }

  void notifications()
  {
    // Canned answers are keyed by path, with a "POST " prefix for the write call. Rows 3 and 2 are
    // unread and row 1 is read, so reading row 3 leaves one unread, the figure the POST answer
    // gives.
    serveur->donnees(json::Ecrit::objet(
      {{"notifications/", json::Ecrit::liste({notification(3, "rappel_pose", "Urgent : pose demain", false, 40),
                                               notification(2, "stock_seuil", "Stock bas", false, 7, "article"),
                                               notification(1, "devis_valide", "urgent en minuscules", true)})},
       {"POST notifications/lire/", json::Ecrit::objet({{"non_lues", 1}})}}));
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    m.accueil()->allerA(Onglet::alertes);
    auto* ecran = qobject_cast<EcranNotifications*>(m.accueil()->ecran(Onglet::alertes));
    QVERIFY(ecran);
    // Rows are named "notification_" plus their id and arrive with the reply. Waiting for one is
    // enough, since the whole list comes in that reply.
    QTRY_VERIFY(ecran->findChild<QAbstractButton*>("notification_3"));
    QCOMPARE(ecran->findChild<QAbstractButton*>("notification_3")->findChild<QLabel*>("glyphe")->text(),
             QStringLiteral("●"));
    QCOMPARE(ecran->findChild<QAbstractButton*>("notification_2")->findChild<QLabel*>("glyphe")->text(),
             QStringLiteral("▲"));
    QCOMPARE(ecran->findChild<QAbstractButton*>("notification_1")->findChild<QLabel*>("glyphe")->text(),
             QStringLiteral("✓"));
    QVERIFY(ecran->findChild<QPushButton*>("toutMarquerLu")->isVisible());
    capturer(m.vue.get(), "notifications");

    // A tap sets it read at once and opens the job in the view of its event.
    auto* ligne = ecran->findChild<QAbstractButton*>("notification_3");
    QCOMPARE(ligne->accessibleDescription(), QStringLiteral("non lue"));
    QTest::mouseClick(ligne, Qt::LeftButton);
    QCOMPARE(ligne->accessibleDescription(), QString());
    QTRY_COMPARE(m.vue->navigateur()->profondeur(), 2);
    QTRY_COMPARE(m.session.nonLues(), 1);
    m.vue->navigateur()->depilerJusquauPremier();
    // Counts the requests whose path is exactly the read call, each match adding 1, so loading the
    // list itself is not counted.
    auto lectures = [this] {
      int n = 0;
      for (const auto& r : serveur->requetes())
        n += r.chemin == "/api/v1/notifications/lire/";
      return n;
    };
    QCOMPARE(lectures(), 1);
    QTest::mouseClick(ligne, Qt::LeftButton); // again: no second read call
    QTRY_COMPARE(m.vue->navigateur()->profondeur(), 2);
    QCOMPARE(lectures(), 1);
    m.vue->navigateur()->depilerJusquauPremier();

    // With no unread count every row shows read and the header has no "tout marquer lu".
    m.session.majNonLues(0);
    QVERIFY(!ecran->findChild<QPushButton*>("toutMarquerLu")->isVisible());
    // Row 2 was never tapped and is unread in the canned list, so its empty description comes from
    // the session's count alone.
    QCOMPARE(ecran->findChild<QAbstractButton*>("notification_2")->accessibleDescription(), QString());
  }

  // The voluntary password page closes by its own back arrow, by Escape and by the mouse's back
  // button, as every pushed page does.
  void retourDesPages_data()
  {
    // The number selects a case in the switch below. A new row needs its own case; otherwise no
    // gesture is made and the wait for depth 1 fails.
    QTest::addColumn<int>("geste");
    QTest::newRow("flèche de la barre") << 0;
    QTest::newRow("Échap dans un champ") << 1;
    QTest::newRow("bouton retour de la souris") << 2;
  }
  void retourDesPages()
  {
    QFETCH(int, geste);
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    QTest::mouseClick(m.vue->cadre()->barreLaterale()->findChild<QPushButton*>("compteLateral"),
                      Qt::LeftButton);
    QWidget* feuille = m.vue->findChild<QWidget*>("feuilleCompte");
    QVERIFY(feuille);
    QTest::mouseClick(trouver<QPushButton>(feuille, "changerMotDePasse"), Qt::LeftButton);
    QTRY_COMPARE(m.vue->navigateur()->profondeur(), 2);
    auto* page = qobject_cast<PageTenzal*>(m.vue->navigateur()->sommet());
    QVERIFY(page);
    QWidget* ecran = page->contenu();
    auto* retour = ecran->findChild<QAbstractButton*>("retour");
    QVERIFY(retour && retour->isVisible());
    auto* actuel = trouver<QLineEdit>(ecran, "actuel");
    switch (geste) {
    case 0:
      QTest::mouseClick(retour, Qt::LeftButton);
      break;
    case 1:
      // The field has both focus and text, so Escape must reach the page through a line edit that
      // is in use.
      actuel->setFocus();
      QTest::keyClicks(actuel, "abc");
      QTest::keyClick(actuel, Qt::Key_Escape);
      break;
    case 2:
      // The click goes to a label inside the page, not to the page itself, so the back button must
      // work from a child widget.
      QTest::mouseClick(trouver<QLabel>(ecran, "titreBarre"), Qt::BackButton);
      break;
    }
    QTRY_COMPARE(m.vue->navigateur()->profondeur(), 1);
    QVERIFY(m.session.moi());
  }

  // Against the demo data: the badge counts the list's unread rows, and "tout marquer lu" clears it.
  void toutMarquerLuSurLesDonneesDeDemo()
  {
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    QAbstractButton* alertes = nullptr;
    for (auto* e : m.vue->cadre()->barreLaterale()->entrees())
      if (e->text() == QStringLiteral("Notifications"))
        alertes = e;
    QVERIFY(alertes);
    // Read before the tab is opened: the badge's count comes with the login, not from loading the
    // list.
    QCOMPARE(alertes->accessibleName(), QStringLiteral("Notifications, 2 non lues"));
    m.accueil()->allerA(Onglet::alertes);
    auto* ecran = qobject_cast<EcranNotifications*>(m.accueil()->ecran(Onglet::alertes));
    QVERIFY(ecran);
    QTRY_VERIFY(ecran->findChild<QAbstractButton*>("notification_1003"));
    int nonLues = 0;
    // The search returns every button of the screen, including "toutMarquerLu", so rows are picked
    // out by their name prefix. Each unread row adds 1.
    for (auto* ligne : ecran->findChildren<QAbstractButton*>())
      nonLues += ligne->objectName().startsWith(QStringLiteral("notification_")) &&
                 ligne->accessibleDescription() == QStringLiteral("non lue");
    QCOMPARE(nonLues, 2);
    auto* toutLire = ecran->findChild<QPushButton*>("toutMarquerLu");
    QVERIFY(toutLire->isVisible());
    QTest::mouseClick(toutLire, Qt::LeftButton);
    QTRY_COMPARE(m.session.nonLues(), 0);
    QTRY_COMPARE(alertes->accessibleName(), QStringLiteral("Notifications"));
    // The button must stay in the header and only be hidden, since the lookup result is used
    // directly.
    QTRY_VERIFY(!ecran->findChild<QPushButton*>("toutMarquerLu")->isVisible());
    // The server agrees: its counter and the user say so too.
    QCOMPARE(attendre(m.tenzal.compteurNotifications()), 0);
    for (const NotificationTenzal& n : attendre(m.tenzal.notifications()))
      QVERIFY(n.lue);
    capturer(m.vue.get(), "notifications-toutes-lues");
  }

  void listeVide()
  {
    // Only the list is replaced, by an empty one, and this is done before the login so that the
    // first load already gets it.
    serveur->donnees(json::Ecrit::objet({{"notifications/", json::Ecrit::liste()}}));
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    m.accueil()->allerA(Onglet::alertes);
    QWidget* ecran = m.accueil()->ecran(Onglet::alertes);
    // The placeholder is found by its type and appears only after the empty reply has arrived,
    // hence the wait.
    QTRY_VERIFY(ecran->findChild<Vide*>());
    QCOMPARE(ecran->findChild<Vide*>()->texte(), QStringLiteral("Aucune notification pour le moment."));
  }
};

// Generates main() with an application object and runs the slots above. The .moc include that
// follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestEcransSession)
#include "test_ecrans_session.moc"
