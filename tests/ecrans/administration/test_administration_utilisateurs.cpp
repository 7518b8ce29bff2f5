// The administration screen and its users view against the local server: the chips, the list, the
// account form with its login proposal, the temporary password dialog, the sign-out of an account.
#include "ecrans/administration/administration.h"
#include "ecrans/administration/banc_admin.h"
#include "ecrans/administration/utilisateurs.h"
#include "socle/theme.h"
#include "support/dialogues_test.h"
#include "support/monde_test.h"
#include "widgets/chargeur.h"
#include "widgets/choix.h"
#include "widgets/communs.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QToolButton>

using namespace banc;

namespace {

// The search goes through the whole window, so it gives null while another view is shown or before
// the users view is built. Callers that run before loading must expect that.
admin::_Utilisateurs* vue(QWidget* fenetre)
{
  return fenetre->findChild<admin::_Utilisateurs*>();
}

// Meant to be polled by QTRY_VERIFY. It needs three things at once: the users view exists, its
// loader has a content widget, and no load is running. While the lists reload it turns false
// again, even with rows on screen.
bool charge(QWidget* fenetre)
{
  admin::_Utilisateurs* v = vue(fenetre);
  return v && v->chargeur()->vue() && !v->chargeur()->etat().chargement;
}

// Visibility is part of the answer: a form that is hidden but still a child of the window counts
// as closed. That is why the tests wait on this function, and not on a pointer kept from before
// the form closed.
admin::_FormulaireUtilisateur* formulaire(QWidget* fenetre)
{
  for (auto* f : fenetre->findChildren<admin::_FormulaireUtilisateur*>())
    if (f->isVisible())
      return f;
  return nullptr;
}

// Finds the field by object name and returns the line edit inside it, the widget that takes keys
// and focus. It gives null for an unknown name, and the tests use the result unchecked, so
// renaming a field in the form crashes them instead of failing a comparison.
QLineEdit* ligne(QWidget* racine, const QString& nom)
{
  auto* champ = racine->findChild<ChampTexte*>(nom);
  return champ ? champ->ligne() : nullptr;
}

// The row is found first and the label inside it second, because the rows share the same label
// names and a direct search would stop at the first account. A missing row or label gives an empty
// string, so a comparison with real text fails cleanly.
QString texte(QWidget* racine, const QString& ligneNom, const QString& label)
{
  QWidget* l = racine->findChild<QWidget*>(ligneNom);
  auto* lab = l ? l->findChild<QLabel*>(label) : nullptr;
  return lab ? lab->text() : QString();
}

// As for the form, a hidden dialog counts as closed. Callers wait for non-null after a password is
// given and for null after the dialog is dismissed.
QWidget* dialogueMotDePasse(QWidget* fenetre)
{
  for (QWidget* w : fenetre->findChildren<QWidget*>(QStringLiteral("dialogueMotDePasse")))
    if (w->isVisible())
      return w;
  return nullptr;
}

} // namespace

// Drives the administration screen through real clicks and keys against a local test server, then
// checks both the widgets and the requests the server recorded. One server serves the whole suite;
// it is reset before each test and leftover windows are deleted after it, so request counts and
// new account ids start from a known state. The first tests check pure functions through data
// rows. The others open a window, wait for the view to load, act, and wait for the outcome, since
// answers arrive through the event loop.
class TestAdministrationUtilisateurs : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;

private Q_SLOTS:
  // Runs once before the tests. A failure here makes Qt Test skip all the test functions, which is
  // wanted: without the theme or the server, none of the screen checks would mean anything.
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  // Runs before each test function and each data row. The tests compare exact request counts,
  // scripted answers and the id given to a new account, so nothing may carry over from the
  // previous row.
  void init() { serveur->reinitialiser(); }
  // Runs after each row, failed ones included. By then the test's own locals are destroyed, so
  // what is left are top-level widgets without an owner; left alive, they could take focus or
  // activation from the next window.
  void cleanup()
  {
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
  }

  // The login proposal lower-cases the name, removes known accents and turns each run of other
  // characters into one dot.
  void identifiants_data()
  {
    QTest::addColumn<QString>("prenom");
    QTest::addColumn<QString>("identifiant");
    // Spaces at both ends are dropped before the dots are made; otherwise this row would give
    // ".elodie.".
    QTest::newRow("accents and spaces around") << "  Élodie "
                                               << "elodie";
    QTest::newRow("hyphen") << "Marie-Claire"
                            << "marie.claire";
    QTest::newRow("one space") << "Anne Sophie"
                               << "anne.sophie";
    QTest::newRow("diaeresis") << "Zoë"
                               << "zoe";
    QTest::newRow("ligature") << "Œuvre"
                              << "oeuvre";
    // The accent table has no ñ, so the letter is treated like punctuation and becomes a dot.
    // Adding it to the table changes this result.
    QTest::newRow("letter outside the table") << "Ñico"
                                              << ".ico";
    QTest::newRow("digits kept") << "3D Max"
                                 << "3d.max";
    // Traced: "--" gives ".", then "jean", then the two spaces and the bracket give one ".", then
    // "luc", then ")--" gives ".". Unlike spaces, signs at the ends leave their dot.
    QTest::newRow("runs and both ends") << "--Jean  (Luc)--"
                                        << ".jean.luc.";
  }
  void identifiants()
  {
    QFETCH(QString, prenom);
    QFETCH(QString, identifiant);
    QCOMPARE(admin::proposerIdentifiant(prenom), identifiant);
  }

  // Role codes follow the same folding as logins but join with hyphens, and they also lose a
  // hyphen at either end.
  void codesDeRole_data()
  {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("code");
    QTest::newRow("apostrophe and accent") << "Chef d'équipe"
                                           << "chef-d-equipe";
    // Outer spaces go first, then " / " is one run of three characters and gives a single hyphen.
    QTest::newRow("slash with spaces around") << "  Poseur / Livreur "
                                              << "poseur-livreur";
    // "Œil & Co!" first becomes "oeil-co-": the ligature gives two letters, " & " one hyphen and
    // "!" another, which is then cut from the end.
    QTest::newRow("ligature, trailing hyphen removed") << "Œil & Co!"
                                                       << "oeil-co";
    // The brackets give "-atelier-", and one hyphen is cut from each side. As a run has already
    // become one hyphen, cutting one is enough.
    QTest::newRow("one hyphen removed at each end only") << "(Atelier)"
                                                         << "atelier";
  }
  void codesDeRole()
  {
    QFETCH(QString, nom);
    QFETCH(QString, code);
    QCOMPARE(admin::codeRole(nom), code);
  }

  void sansAccentsGardeLeReste()
  {
    // 21 letters go in and 22 come out, since œ becomes two. Code that uses this function can't
    // assume that positions or lengths are kept.
    QCOMPARE(sansAccents(QStringLiteral("àâäáçéèêëîïíôöóùûüúÿœ")), QStringLiteral("aaaaceeeeiiiooouuuuyoe"));
    // Upper case and letters outside the table are kept: callers lower-case first.
    QCOMPARE(sansAccents(QStringLiteral("Éò ñ")), QStringLiteral("Éò ñ"));
  }

  // The values fit a centred column of 1000 with a margin of at least 16 on each side: (1132 -
  // 1000) / 2 = 66.
  void margesDeLaListe_data()
  {
    QTest::addColumn<int>("largeur");
    QTest::addColumn<int>("marge");
    QTest::newRow("1132") << 1132 << 66;
    // 33 / 2 rounds down to 16, so this width and the next give the same margin, one from the
    // division and one at the exact limit.
    QTest::newRow("1033") << 1033 << 16;
    QTest::newRow("1032") << 1032 << 16;
    // Here the column is wider than the view and the subtraction would be negative; the minimum of
    // 16 applies.
    QTest::newRow("narrow") << 400 << 16;
  }
  void margesDeLaListe()
  {
    QFETCH(int, largeur);
    QFETCH(int, marge);
    QCOMPARE(admin::_Liste::margePour(largeur), marge);
  }

  void ongletDeLAccueil();
  void puces();
  void fermerLaPage();
  void liste();
  void actualiserLaVue_data();
  void actualiserLaVue();
  void enteteSeReplie_data();
  void enteteSeReplie();
  void listeSansCompte();
  void premierChargementEchoue();
  void creerPuisMotDePasse();
  void creationSansMotDePasse();
  void saisiesManquantes_data();
  void saisiesManquantes();
  void identifiantTapeGarde();
  void modifierRoleInconnu();
  void sonPropreCompte();
  void nouveauMotDePasse_data();
  void nouveauMotDePasse();
  void deconnecterTousSesAppareils();
  void echecGardeLaSaisie();
  void captures_data();
  void captures();
};

// The one test that goes through the whole application, from sign-in to the home tabs, because the
// embedded form of the screen depends on the navigation around it.
void TestAdministrationUtilisateurs::ongletDeLAccueil()
{
  Monde m(serveur->adresse());
  // The session has to finish starting before the sign-in below.
  attendre(m.session.demarrer());
  m.connecter(QStringLiteral("nadia.direction"));
  QTRY_VERIFY(m.accueil());
  // The screen can be fetched before its tab is chosen. The cast gives null if the tab holds
  // another type of screen, and the next check stops the test there.
  auto* e = qobject_cast<EcranAdministration*>(m.accueil()->ecran(Onglet::administration));
  QVERIFY(e);
  QVERIFY(e->integre());
  // In a tab there is no page to close, so the button must be absent, not just hidden.
  QVERIFY(!e->findChild<QToolButton*>(QStringLiteral("fermerAdministration")));
  navigation().choisir(Onglet::administration);
  QTRY_VERIFY(e->isVisible());
  QTRY_VERIFY(charge(e));
  QVERIFY(m.barreLaterale());
  // The view chosen stays when the user comes back to the tab.
  QTest::mouseClick(e->puce(VueAdmin::appareils), Qt::LeftButton);
  // Leaves and comes back with the same pointer: the home must keep the screen alive between
  // visits, or the chosen view would be lost.
  navigation().choisir(Onglet::taches);
  navigation().choisir(Onglet::administration);
  QTRY_VERIFY(e->isVisible());
  QCOMPARE(e->vue(), VueAdmin::appareils);
  // Choosing the users view builds it again, so its loading must be awaited a second time before
  // the capture.
  QTest::mouseClick(e->puce(VueAdmin::utilisateurs), Qt::LeftButton);
  QTRY_VERIFY(charge(e));
  // Lets the event loop run a little, so that pending layouts and repaints are done before the
  // picture is taken.
  QTest::qWait(50);
  QVERIFY(!capturer(m.vue.get(), QStringLiteral("admin_onglet_bureau")).isEmpty());
}

// Covers the row of chips: labels, the single active chip, the view each one opens, and when the
// views load.
void TestAdministrationUtilisateurs::puces()
{
  Banc b(*serveur, {1280, 800});
  EcranAdministration* e = b.ouvrir(VueAdmin::utilisateurs);
  QVERIFY(e);
  QCOMPARE(e->entete()->titre(), QStringLiteral("administration"));
  // The object name of the body is what proves which view is shown. The labels below are matched
  // to this list by index, so a new view must be added to both in the same place.
  const QList<std::pair<VueAdmin, QString>> vues{{VueAdmin::utilisateurs, "vueUtilisateurs"},
                                                 {VueAdmin::droits, "matriceDroits"},
                                                 {VueAdmin::notifications, "matriceNotifications"},
                                                 {VueAdmin::couts, "vueCouts"},
                                                 {VueAdmin::appareils, "vueAppareils"},
                                                 {VueAdmin::entreprise, "reglagesEntreprise"}};
  const QStringList libelles{"utilisateurs", "droits par étape",    "notifications",
                             "coûts",        "appareils connectés", "entreprise"};
  for (int i = 0; i < vues.size(); ++i)
    QCOMPARE(e->puce(vues[i].first)->text(), libelles[i]);
  for (const auto& [v, nom] : vues) {
    QTest::mouseClick(e->puce(v), Qt::LeftButton);
    QCOMPARE(e->vue(), v);
    QCOMPARE(e->corps()->objectName(), nom);
    QVERIFY(e->puce(v)->actif());
    // Checks all six chips after each click, so a previous chip left active is caught as well as a
    // new one left inactive.
    for (const auto& [autre, _] : vues)
      QCOMPARE(e->puce(autre)->actif(), autre == v);
  }
  // Choosing a view builds it anew, so it loads again.
  const auto avant = requetes(*serveur, "GET", "admin/appareils/").size();
  // The loop ended on the company view, so this click really changes the view. The devices view
  // was already loaded once in the loop; the extra request shows that it was not kept.
  QTest::mouseClick(e->puce(VueAdmin::appareils), Qt::LeftButton);
  QTRY_COMPARE(requetes(*serveur, "GET", "admin/appareils/").size(), avant + 1);
  // The administration views do not listen to the refresh notifier.
  QVERIFY(attendreRepos());
  // The total is read once the server is idle, or a late answer to the clicks above would be
  // counted against the notifier. The second wait gives an unwanted reload the time to appear.
  const auto total = serveur->requetes().size();
  actualisation().notifier();
  QVERIFY(attendreRepos());
  QCOMPARE(serveur->requetes().size(), total);
}

// Opened as a page of its own, the screen has a close button, which must lead back to the page
// beneath.
void TestAdministrationUtilisateurs::fermerLaPage()
{
  Banc b(*serveur, {420, 800});
  EcranAdministration* e = b.ouvrir(VueAdmin::couts);
  QVERIFY(e);
  QCOMPARE(e->corps()->objectName(), QStringLiteral("vueCouts"));
  auto* fermer = e->findChild<QToolButton*>(QStringLiteral("fermerAdministration"));
  QVERIFY(fermer);
  QCOMPARE(fermer->toolTip(), QStringLiteral("Fermer"));
  // Two pages deep: the one beneath and the administration. Closing must remove exactly one.
  QCOMPARE(b.navigateur->profondeur(), 2);
  QTest::mouseClick(fermer, Qt::LeftButton);
  QTRY_COMPARE(b.navigateur->profondeur(), 1);

  // Inside the home tab there is no close button.
  EcranAdministration integre(true, VueAdmin::couts);
  QVERIFY(!integre.findChild<QToolButton*>(QStringLiteral("fermerAdministration")));
}

// Checks how each kind of account is written in its row, with the server's standard data: active,
// never signed in, deactivated, and with an unknown role.
void TestAdministrationUtilisateurs::liste()
{
  Banc b(*serveur, {1280, 800});
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  QWidget* f = b.fenetre.get();
  QTRY_VERIFY(charge(f));
  // Both lists load together.
  QCOMPARE(requetes(*serveur, "GET", "admin/utilisateurs/").size(), size_t{1});
  QCOMPARE(requetes(*serveur, "GET", "admin/roles/").size(), size_t{1});
  // Four active accounts, the inactive one listed but not counted.
  QCOMPARE(f->findChild<QLabel*>(QStringLiteral("compteUtilisateurs"))->text(),
           QStringLiteral("4 utilisateurs"));
  QCOMPARE(texte(f, "utilisateur_6002", "roleCompte"), QStringLiteral("infographiste"));
  // Only the start is compared; what follows "actif " is left out of the check.
  QVERIFY(texte(f, "utilisateur_6002", "detailCompte").startsWith(QStringLiteral("karim.t · actif ")));
  QCOMPARE(texte(f, "utilisateur_6003", "detailCompte"),
           QStringLiteral("sami.j · jamais connecté · mot de passe provisoire"));
  // For a deactivated account, the state replaces both the last activity and the password note, so
  // the line has two parts where the previous one has three.
  QCOMPARE(texte(f, "utilisateur_6004", "detailCompte"), QStringLiteral("leila.m · compte désactivé"));
  QVERIFY(f->findChild<QWidget*>("utilisateur_6004")->findChild<admin::_Initiales*>()->inactif());
  QVERIFY(!f->findChild<QWidget*>("utilisateur_6002")->findChild<admin::_Initiales*>()->inactif());
  // The colour is looked for in the style sheet's text. Setting it by palette or by a parent's
  // style would look the same but fail here.
  QVERIFY(f->findChild<QWidget*>("utilisateur_6004")
              ->findChild<QLabel*>("nomCompte")
              ->styleSheet()
              .contains(theme::hex(couleurs::texteSecondaire)));
  // A role that is not among the loaded ones.
  QCOMPARE(texte(f, "utilisateur_6005", "roleCompte"), QStringLiteral("sans rôle"));
  // Rows in the order received.
  QStringList ordre;
  // findChildren follows the order in which children were added to their parent, not their
  // position on screen. It matches the received order because rows are created one after the
  // other.
  for (QAbstractButton* l : f->findChildren<QAbstractButton*>())
    if (l->objectName().startsWith(QLatin1String("utilisateur_")))
      ordre << l->objectName();
  QCOMPARE(ordre, (QStringList{"utilisateur_6001", "utilisateur_6002", "utilisateur_6003", "utilisateur_6004",
                               "utilisateur_6005"}));
}

// Twelve rows, six views each by button and by key. The path is one that the view is expected to
// load, used as the sign of a reload; several views share a path.
void TestAdministrationUtilisateurs::actualiserLaVue_data()
{
  QTest::addColumn<int>("vue");
  QTest::addColumn<QString>("chemin");
  QTest::addColumn<bool>("f5");
  const std::pair<VueAdmin, const char*> vues[] = {
      {VueAdmin::utilisateurs, "admin/utilisateurs/"}, {VueAdmin::droits, "admin/roles/"},
      {VueAdmin::notifications, "admin/roles/"},       {VueAdmin::couts, "admin/parametres/"},
      {VueAdmin::appareils, "admin/appareils/"},       {VueAdmin::entreprise, "admin/parametres/"}};
  for (const auto& [vue, chemin] : vues)
    for (const bool f5 : {false, true})
      QTest::addRow("%s, %s", qPrintable(libelleVueAdmin(vue)), f5 ? "F5" : "bouton")
          << int(vue) << QString::fromLatin1(chemin) << f5;
}

// The header's refresh button, as F5, reloads the view shown, which stays shown.
void TestAdministrationUtilisateurs::actualiserLaVue()
{
  QFETCH(int, vue);
  QFETCH(QString, chemin);
  QFETCH(bool, f5);
  Banc b(*serveur, {1280, 800});
  EcranAdministration* e = b.ouvrir(static_cast<VueAdmin>(vue));
  QVERIFY(e);
  // A QPointer becomes null if the body is deleted. With a plain pointer, a new view allocated at
  // the same address could pass for the old one in the comparison at the end.
  QPointer<QWidget> corps = e->corps();
  // The first request must have been seen before looking for indicators: before that, none being
  // visible could simply mean that loading had not begun.
  QTRY_VERIFY(!requetes(*serveur, "GET", chemin).empty());
  // Every load of the view has ended: nothing turns or fills any more.
  const auto attend = [&corps] {
    // True as long as one spinner or progress bar of the body is visible. Hidden ones are ignored
    // because they may stay in the view after the load.
    for (QWidget* w : corps->findChildren<QWidget*>())
      if ((qobject_cast<Indicateur*>(w) || qobject_cast<QProgressBar*>(w)) && w->isVisible())
        return true;
    return false;
  };
  QTRY_VERIFY(!attend());
  // Counted after the first load has ended, so that any increase comes from the refresh alone.
  const auto avant = requetes(*serveur, "GET", chemin).size();
  auto* bouton = e->entete()->findChild<QToolButton*>(QStringLiteral("actualiser"));
  QVERIFY(bouton && bouton->isVisible());
  QCOMPARE(bouton->toolTip(), QStringLiteral("Actualiser (F5)"));
  // The focus widget exists only in the active window, so the window is activated before the key
  // is sent. If nothing has the focus, the screen itself receives F5.
  if (f5) {
    QApplication::setActiveWindow(b.fenetre.get());
    QVERIFY(QTest::qWaitForWindowActive(b.fenetre.get()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : e, Qt::Key_F5);
  } else {
    QTest::mouseClick(bouton, Qt::LeftButton);
  }
  // Asks for more requests, not exactly one more; this test is about the reload happening, not
  // about how many calls it takes.
  QTRY_VERIFY(requetes(*serveur, "GET", chemin).size() > avant);
  // Refreshing keeps the same widget, unlike a click on a chip, which builds a new one.
  QCOMPARE(e->corps(), corps.data());
  QCOMPARE(int(e->vue()), vue);
}

void TestAdministrationUtilisateurs::enteteSeReplie_data()
{
  QTest::addColumn<int>("largeur");
  QTest::addColumn<bool>("replie");
  QTest::newRow("1280") << 1280 << false;
  QTest::newRow("900") << 900 << false;
  QTest::newRow("340") << 340 << true;
}

// The list's header: the count and "Ajouter un utilisateur" at both ends of one line, the button
// under the count when the line is too narrow; nothing of it wider than the window.
void TestAdministrationUtilisateurs::enteteSeReplie()
{
  QFETCH(int, largeur);
  QFETCH(bool, replie);
  Banc b(*serveur, {largeur, 700});
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  QWidget* f = b.fenetre.get();
  QTRY_VERIFY(charge(f));
  auto* tete = f->findChild<QWidget*>(QStringLiteral("teteUtilisateurs"));
  QVERIFY(tete);
  // The header has no size until its layout has run; the geometry checks below would otherwise
  // compare zeros.
  QTRY_VERIFY(tete->width() > 0);
  auto* compte = tete->findChild<QWidget*>(QStringLiteral("compteUtilisateurs"));
  auto* ajouter = tete->findChild<QWidget*>(QStringLiteral("ajouterUtilisateur"));
  QVERIFY(compte && ajouter);
  // Positions are mapped to the window because the three widgets have different parents. QRect's
  // right edge is left + width - 1, so in a window 340 wide the last accepted value is 339.
  for (QWidget* w : QList<QWidget*>{tete, compte, ajouter}) {
    const QRect r(w->mapTo(f, QPoint()), w->size());
    QVERIFY2(
        r.left() >= 0 && r.right() < f->width(),
        qPrintable(w->objectName() + u' ' + QString::number(r.left()) + u'-' + QString::number(r.right())));
  }
  if (replie) {
    // Folded: the button starts at or below the count's bottom edge and at the left end of the
    // header.
    QVERIFY(ajouter->y() >= compte->geometry().bottom());
    QCOMPARE(ajouter->x(), 0);
  } else {
    // On one line, the button ends on the header's last pixel, hence width - 1.
    QCOMPARE(ajouter->geometry().right(), tete->width() - 1);
    QCOMPARE(compte->x(), 0);
    // Centres are whole pixels, so two widgets whose heights differ by an odd number can be one
    // pixel apart and still be centred.
    QVERIFY(qAbs(compte->geometry().center().y() - ajouter->geometry().center().y()) <= 1);
  }
  // The row's tag goes into the picture's name, so each width keeps its own.
  capturer(f, QStringLiteral("admin-utilisateurs-") + QString::fromLatin1(QTest::currentDataTag()));
}

void TestAdministrationUtilisateurs::listeSansCompte()
{
  // The empty answer must be in place before the window opens, since the view loads as soon as it
  // is built.
  serveur->donnees(json::Ecrit::objet({{"admin/utilisateurs/", json::Ecrit::liste()}}));
  Banc b(*serveur, {1280, 800});
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  QTRY_VERIFY(charge(b.fenetre.get()));
  // French uses the singular for zero, so the label must not take an "s" here.
  QCOMPARE(b.fenetre->findChild<QLabel*>(QStringLiteral("compteUtilisateurs"))->text(),
           QStringLiteral("0 utilisateur"));
  // The button for adding an account must survive an empty list, or the first account could not be
  // created from this view.
  QVERIFY(b.fenetre->findChild<QPushButton*>(QStringLiteral("ajouterUtilisateur")));
  for (QAbstractButton* l : b.fenetre->findChildren<QAbstractButton*>())
    QVERIFY(!l->objectName().startsWith(QLatin1String("utilisateur_")));
}

void TestAdministrationUtilisateurs::premierChargementEchoue()
{
  // Only the roles fail. The view needs both lists, so one failure must replace the whole content
  // with the error. The scripted answer serves one request, which lets the retry succeed.
  serveur->scripter(QByteArray(R"([{"chemin": "/api/v1/admin/roles/", "statut": 500}])"));
  Banc b(*serveur, {1280, 800});
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  ErreurChargement* erreur = nullptr;
  // The assignment sits inside the polled expression so that the pointer is looked up again at
  // each attempt; the error widget does not exist at first.
  QTRY_VERIFY((erreur = b.fenetre->findChild<ErreurChargement*>()) && erreur->isVisible());
  QPushButton* reessayer = nullptr;
  for (QPushButton* p : erreur->findChildren<QPushButton*>())
    if (p->text() == QStringLiteral("Réessayer"))
      reessayer = p;
  QVERIFY(reessayer);
  QTest::mouseClick(reessayer, Qt::LeftButton);
  QTRY_VERIFY(charge(b.fenetre.get()));
  QVERIFY(b.fenetre->findChild<QWidget*>(QStringLiteral("utilisateur_6002")));
}

// Follows a creation from the empty form to the dismissed password dialog, with the request sent
// and the order of the reload in between.
void TestAdministrationUtilisateurs::creerPuisMotDePasse()
{
  Banc b(*serveur, {1280, 800});
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  QWidget* f = b.fenetre.get();
  QTRY_VERIFY(charge(f));
  QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("ajouterUtilisateur")), Qt::LeftButton);
  admin::_FormulaireUtilisateur* form = nullptr;
  QTRY_VERIFY((form = formulaire(f)));
  QCOMPARE(Couche::de(form)->forme(), Couche::Forme::Dialogue);
  // The active switch and the password button act on an existing account, so a form for a new one
  // has neither.
  QVERIFY(!form->findChild<LigneInterrupteur*>(QStringLiteral("actif")));
  QVERIFY(!form->findChild<QPushButton*>(QStringLiteral("nouveauMotDePasse")));
  QCOMPARE(form->boutonSoumettre()->text(), QStringLiteral("Créer le compte"));
  // The focus reaches the field after the form appears, hence the wait before typing.
  QTRY_VERIFY(ligne(form, "prenom")->hasFocus());
  taper(ligne(form, "prenom"), QStringLiteral(" élodie"));
  // Words take capitals as typed; the login follows the first name.
  QCOMPARE(ligne(form, "prenom")->text(), QStringLiteral(" Élodie"));
  QCOMPARE(ligne(form, "identifiant")->text(), QStringLiteral("elodie"));
  // The login was filled in by the proposal, not typed, so it may still change with the first
  // name.
  QVERIFY(!form->loginTape());
  taper(ligne(form, "nom"), QStringLiteral("Haddad "));
  taper(ligne(form, "telephone"), QStringLiteral(" 22 333 444 "));
  auto* role = form->findChild<ChampChoix*>(QStringLiteral("role"));
  // No role is chosen in advance: the user must pick one, and submitting without it is refused.
  QCOMPARE(role->liste()->currentIndex(), -1);
  role->choisir(2); // Poseur
  QTest::mouseClick(form->boutonSoumettre(), Qt::LeftButton);

  QWidget* dialogue = nullptr;
  QTRY_VERIFY((dialogue = dialogueMotDePasse(f)));
  // The list reloaded before the dialog opened, and shows the new account.
  QCOMPARE(requetes(*serveur, "GET", "admin/utilisateurs/").size(), size_t{2});
  const auto posts = requetes(*serveur, "POST", "admin/utilisateurs/");
  QCOMPARE(posts.size(), size_t{1});
  // The exact bytes fix the order of the keys and show the trimming: " élodie", "Haddad " and " 22
  // 333 444 " are sent without their outer spaces. The account is sent as active although the form
  // shows no switch for it.
  QCOMPARE(posts[0].corps, QByteArray(R"({"first_name":"Élodie","last_name":"Haddad","username":"elodie",)"
                                      R"("telephone":"22 333 444","role":6103,"is_active":true})"));
  const QStringList j = journal(*serveur);
  // The last GET of the list must come after the POST. A missing POST would give index -1 and pass
  // here, but the count checked above rules that out.
  QVERIFY(j.indexOf(QStringLiteral("POST admin/utilisateurs/")) <
          j.lastIndexOf(QStringLiteral("GET admin/utilisateurs/")));
  QVERIFY(!formulaire(f));
  // The row exists under the id the server gave to the new account, so the list on screen was
  // rebuilt from the reload.
  QCOMPARE(texte(f, "utilisateur_100001", "detailCompte"),
           QStringLiteral("elodie · jamais connecté · mot de passe provisoire"));

  auto* mot = dialogue->findChild<QLabel*>(QStringLiteral("motDePasse"));
  QVERIFY(!mot->text().isEmpty());
  QVERIFY(mot->textInteractionFlags() & Qt::TextSelectableByMouse);
  QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("consigneMotDePasse"))->text(),
           QStringLiteral("Communiquez-le à Élodie Haddad. Il le changera à sa première connexion."));
  QCOMPARE(dialogue->findChild<LigneValeur*>(QStringLiteral("identifiantMotDePasse"))->valeur()->text(),
           QStringLiteral("elodie"));
  QCOMPARE(Couche::de(dialogue)->forme(), Couche::Forme::Dialogue);
  // A click outside the dialog does not close it.
  QTest::mouseClick(Couche::de(dialogue), Qt::LeftButton, {}, QPoint(5, 5));
  QVERIFY(dialogueMotDePasse(f));
  // Copied now because the label goes away with the dialog, and the text is still needed for the
  // checks after it.
  const QString motDePasse = mot->text();
  QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("copierMotDePasse")), Qt::LeftButton);
  QCOMPARE(QGuiApplication::clipboard()->text(), motDePasse);
  QTRY_COMPARE(message(f), QStringLiteral("Mot de passe copié"));
  QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("noteMotDePasse")), Qt::LeftButton);
  QTRY_VERIFY(!dialogueMotDePasse(f));
  // Nothing on screen holds the password any more.
  for (QLabel* l : f->findChildren<QLabel*>())
    QVERIFY(!l->isVisible() || l->text() != motDePasse);
  // Nor does the clipboard, once the dialog is gone.
  QTRY_VERIFY(QGuiApplication::clipboard()->text() != motDePasse);
  QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
  QGuiApplication::clipboard()->clear();
}

// The account is created but the answer carries no password. The form must close and the list
// reload all the same, with an error that tells how to get one.
void TestAdministrationUtilisateurs::creationSansMotDePasse()
{
  Banc b(*serveur, {1280, 800});
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  QWidget* f = b.fenetre.get();
  QTRY_VERIFY(charge(f));
  // The script names just a path, and the list's GET uses the same one. It is therefore set after
  // the first load, so that the POST receives this answer.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/admin/utilisateurs/", "statut": 201,
           "json": {"id": 6050, "username": "ali", "nom": "Ali", "first_name": "Ali", "role": 6103}}])"));
  QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("ajouterUtilisateur")), Qt::LeftButton);
  admin::_FormulaireUtilisateur* form = nullptr;
  QTRY_VERIFY((form = formulaire(f)));
  taper(ligne(form, "prenom"), QStringLiteral("Ali"));
  // The choice goes by position in the list, not by role id.
  form->findChild<ChampChoix*>(QStringLiteral("role"))->choisir(1);
  QTest::mouseClick(form->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(f), QStringLiteral("Le serveur n’a pas donné de mot de passe provisoire : utilisez "
                                          "« Nouveau mot de passe provisoire »."));
  QVERIFY(messageErreur(f));
  QVERIFY(!dialogueMotDePasse(f));
  QVERIFY(!formulaire(f));
  // The second GET shows that a missing password does not prevent the reload; the account does
  // exist on the server.
  QCOMPARE(requetes(*serveur, "GET", "admin/utilisateurs/").size(), size_t{2});
}

void TestAdministrationUtilisateurs::saisiesManquantes_data()
{
  QTest::addColumn<QString>("prenom");
  QTest::addColumn<bool>("effacerIdentifiant");
  QTest::addColumn<int>("role");
  QTest::addColumn<QString>("attendu");
  // Three spaces count as blank, so the check is made on the trimmed text.
  QTest::newRow("first name blank") << "   " << false << 1 << "Indiquez le prénom.";
  QTest::newRow("login blank") << "Ali" << true << 1 << "Indiquez l’identifiant.";
  // -1 means that the test leaves the role untouched.
  QTest::newRow("no role") << "Ali" << false << -1 << "Choisissez le rôle.";
}
void TestAdministrationUtilisateurs::saisiesManquantes()
{
  QFETCH(QString, prenom);
  QFETCH(bool, effacerIdentifiant);
  QFETCH(int, role);
  QFETCH(QString, attendu);
  Banc b(*serveur, {1280, 800});
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  QWidget* f = b.fenetre.get();
  QTRY_VERIFY(charge(f));
  QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("ajouterUtilisateur")), Qt::LeftButton);
  admin::_FormulaireUtilisateur* form = nullptr;
  QTRY_VERIFY((form = formulaire(f)));
  taper(ligne(form, "prenom"), prenom);
  if (effacerIdentifiant) {
    // Deleting by key counts as typing, so the proposal does not fill the login again from the
    // first name.
    ligne(form, "identifiant")->selectAll();
    QTest::keyClick(ligne(form, "identifiant"), Qt::Key_Delete);
  }
  if (role >= 0)
    form->findChild<ChampChoix*>(QStringLiteral("role"))->choisir(role);
  // Counts requests of every kind: the refusal must come from the form itself, before anything is
  // sent.
  const auto avant = serveur->requetes().size();
  QTest::mouseClick(form->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(f), attendu);
  QVERIFY(messageErreur(f));
  QCOMPARE(serveur->requetes().size(), avant);
  QVERIFY(formulaire(f));
  // The field still holds the text as typed, spaces included; trimming is for the check and the
  // request, not for what the user sees.
  QCOMPARE(ligne(form, "prenom")->text(), prenom);
}

// The proposal stops for good at the first key typed in the login. The test goes through a changed
// login, an emptied one, and an existing account.
void TestAdministrationUtilisateurs::identifiantTapeGarde()
{
  Banc b(*serveur, {1280, 800});
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  QWidget* f = b.fenetre.get();
  QTRY_VERIFY(charge(f));
  QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("ajouterUtilisateur")), Qt::LeftButton);
  admin::_FormulaireUtilisateur* form = nullptr;
  QTRY_VERIFY((form = formulaire(f)));
  taper(ligne(form, "prenom"), QStringLiteral("Zoë"));
  QCOMPARE(ligne(form, "identifiant")->text(), QStringLiteral("zoe"));
  // The key lands after the proposed text, giving "zoe2".
  taper(ligne(form, "identifiant"), QStringLiteral("2"));
  QVERIFY(form->loginTape());
  // The first name is now "Zoë Marie"; a login still following it would have become "zoe.marie".
  taper(ligne(form, "prenom"), QStringLiteral(" Marie"));
  QCOMPARE(ligne(form, "identifiant")->text(), QStringLiteral("zoe2"));
  // Even emptied, the login stays the user's own.
  ligne(form, "identifiant")->selectAll();
  QTest::keyClick(ligne(form, "identifiant"), Qt::Key_Backspace);
  taper(ligne(form, "prenom"), QStringLiteral("x"));
  QCOMPARE(ligne(form, "identifiant")->text(), QString());

  // An existing account never gets a proposal.
  QTest::mouseClick(form->boutonAnnuler(), Qt::LeftButton);
  // The old form must be gone before the next one is looked up, or the search could return the one
  // just cancelled.
  QTRY_VERIFY(!formulaire(f));
  QTest::mouseClick(f->findChild<QAbstractButton*>(QStringLiteral("utilisateur_6002")), Qt::LeftButton);
  QTRY_VERIFY((form = formulaire(f)));
  // With the text selected, typing replaces the whole first name, a change that would give a new
  // login if the form proposed one.
  ligne(form, "prenom")->selectAll();
  taper(ligne(form, "prenom"), QStringLiteral("Kamel"));
  QCOMPARE(ligne(form, "identifiant")->text(), QStringLiteral("karim.t"));
}

void TestAdministrationUtilisateurs::modifierRoleInconnu()
{
  Banc b(*serveur, {1280, 800});
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  QWidget* f = b.fenetre.get();
  QTRY_VERIFY(charge(f));
  QTest::mouseClick(f->findChild<QAbstractButton*>(QStringLiteral("utilisateur_6005")), Qt::LeftButton);
  admin::_FormulaireUtilisateur* form = nullptr;
  QTRY_VERIFY((form = formulaire(f)));
  QCOMPARE(form->boutonSoumettre()->text(), QStringLiteral("Enregistrer"));
  // The account's role, 6999, is not among the choices, so nothing is selected.
  QCOMPARE(form->findChild<ChampChoix*>(QStringLiteral("role"))->liste()->currentIndex(), -1);
  auto* actif = form->findChild<LigneInterrupteur*>(QStringLiteral("actif"));
  QVERIFY(actif);
  QVERIFY(actif->etat());
  QTest::mouseClick(actif->interrupteur(), Qt::LeftButton);
  QVERIFY(!actif->etat());
  // Typed after the existing last name; the request below holds "Gharbi" without them.
  taper(ligne(form, "nom"), QStringLiteral("  "));
  QTest::mouseClick(form->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(f), QStringLiteral("Compte de Hédi Gharbi enregistré."));
  QVERIFY(!messageErreur(f));
  const auto patchs = requetes(*serveur, "PATCH", "admin/utilisateurs/6005/");
  QCOMPARE(patchs.size(), size_t{1});
  // The unknown role is sent back unchanged although no choice was selected. Otherwise a simple
  // edit would be refused or would take the role away. The empty phone is sent as an empty string,
  // not left out.
  QCOMPARE(patchs[0].corps, QByteArray(R"({"first_name":"Hédi","last_name":"Gharbi","username":"hedi.g",)"
                                       R"("telephone":"","role":6999,"is_active":false})"));
  // Reloaded: the account is now listed as deactivated.
  QTRY_COMPARE(texte(f, "utilisateur_6005", "detailCompte"), QStringLiteral("hedi.g · compte désactivé"));
}

// The signed-in user opens their own account. They can't deactivate it or move it to another role,
// which would cut their own access; the password and sign-out buttons remain.
void TestAdministrationUtilisateurs::sonPropreCompte()
{
  Banc b(*serveur, {1280, 800});
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  QWidget* f = b.fenetre.get();
  QTRY_VERIFY(charge(f));
  QTest::mouseClick(f->findChild<QAbstractButton*>(QStringLiteral("utilisateur_6001")), Qt::LeftButton);
  admin::_FormulaireUtilisateur* form = nullptr;
  QTRY_VERIFY((form = formulaire(f)));
  QVERIFY(!form->findChild<LigneInterrupteur*>(QStringLiteral("actif")));
  QVERIFY(form->findChild<QPushButton*>(QStringLiteral("nouveauMotDePasse")));
  QVERIFY(form->findChild<QPushButton*>(QStringLiteral("deconnecterAppareils")));
  auto* role = form->findChild<ChampChoix*>(QStringLiteral("role"));
  QCOMPARE(role->liste()->currentText(), QStringLiteral("Direction"));
  // A combo box can't disable an entry itself; the flag is on the model's items, reached through
  // QStandardItemModel, the default model of QComboBox.
  auto* modele = qobject_cast<QStandardItemModel*>(role->liste()->model());
  QVERIFY(modele);
  // One value per role in list order: the user's current role stays available and the four others
  // are greyed out.
  const QList<bool> choisissables{true, false, false, false, false};
  for (int i = 0; i < choisissables.size(); ++i)
    QCOMPARE(modele->item(i)->isEnabled(), choisissables[i]);
  QTest::mouseClick(form->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(f), QStringLiteral("Compte de Nadia Ben Salah enregistré."));
  const auto patchs = requetes(*serveur, "PATCH", "admin/utilisateurs/6001/");
  QCOMPARE(patchs.size(), size_t{1});
  // Saving without a change still sends every field, with is_active true even though the switch is
  // absent.
  QCOMPARE(patchs[0].corps,
           QByteArray(R"({"first_name":"Nadia","last_name":"Ben Salah","username":"nadia.direction",)"
                      R"("telephone":"+216 71 000 001","role":6101,"is_active":true})"));
}

void TestAdministrationUtilisateurs::nouveauMotDePasse_data()
{
  QTest::addColumn<bool>("oui");
  QTest::addColumn<QByteArray>("reponse");
  QTest::addColumn<QString>("attendu"); // the dialog's password, or the red message
  // An empty expected text means that the password dialog must open; a non-empty one is the error
  // message awaited in its place.
  QTest::newRow("given") << true << QByteArray() << "";
  QTest::newRow("answer without password")
      << true << QByteArray(R"([{"chemin": "/api/v1/admin/utilisateurs/6002/mot-de-passe/", "json": {}}])")
      << "Le serveur n’a pas donné de mot de passe provisoire : utilisez « Nouveau mot de passe provisoire "
         "».";
  QTest::newRow("not confirmed") << false << QByteArray() << "";
}
void TestAdministrationUtilisateurs::nouveauMotDePasse()
{
  QFETCH(bool, oui);
  QFETCH(QByteArray, reponse);
  QFETCH(QString, attendu);
  // The other rows leave the server to its normal answer.
  if (!reponse.isEmpty())
    serveur->scripter(reponse);
  // Stands in for the confirmation box and must exist before the click that asks the question. The
  // answer is queued in advance, since the test can't click in the box itself.
  DialoguesTest dialogues;
  dialogues.confirmations.push_back(oui);
  Banc b(*serveur, {1280, 800});
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  QWidget* f = b.fenetre.get();
  QTRY_VERIFY(charge(f));
  QTest::mouseClick(f->findChild<QAbstractButton*>(QStringLiteral("utilisateur_6002")), Qt::LeftButton);
  admin::_FormulaireUtilisateur* form = nullptr;
  QTRY_VERIFY((form = formulaire(f)));
  QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("nouveauMotDePasse")), Qt::LeftButton);
  // Waits for the question to be recorded; reading the first entry before that would be out of
  // range.
  QTRY_COMPARE(dialogues.questions.size(), 1);
  QCOMPARE(dialogues.questions[0].titre, QStringLiteral("Nouveau mot de passe provisoire ?"));
  QCOMPARE(dialogues.questions[0].texte,
           QStringLiteral("Karim Trabelsi sera déconnecté de tous ses appareils et "
                          "devra se reconnecter avec ce mot de passe."));
  QCOMPARE(dialogues.questions[0].oui, QStringLiteral("Donner un mot de passe"));
  QCOMPARE(dialogues.questions[0].non, QStringLiteral("Annuler"));
  if (!oui) {
    // Time for a request sent in spite of the refusal to reach the server; checking at once would
    // prove nothing.
    QVERIFY(attendreRepos());
    QVERIFY(formulaire(f));
    QVERIFY(requetes(*serveur, "POST", "mot-de-passe/").empty());
    return;
  }
  if (attendu.isEmpty()) {
    QTRY_VERIFY(dialogueMotDePasse(f));
    QVERIFY(!dialogueMotDePasse(f)->findChild<QLabel*>(QStringLiteral("motDePasse"))->text().isEmpty());
  } else {
    QTRY_COMPARE(message(f), attendu);
    QVERIFY(messageErreur(f));
    QVERIFY(!dialogueMotDePasse(f));
  }
  // These checks hold for both confirmed rows: one POST with an empty object, the form closed and
  // the list loaded a second time, with or without a password in the answer.
  const auto posts = requetes(*serveur, "POST", "admin/utilisateurs/6002/mot-de-passe/");
  QCOMPARE(posts.size(), size_t{1});
  QCOMPARE(posts[0].corps, QByteArray("{}"));
  QVERIFY(!formulaire(f));
  QCOMPARE(requetes(*serveur, "GET", "admin/utilisateurs/").size(), size_t{2});
}

// Signing an account out changes nothing in the form, yet it ends like a save: confirmation, one
// POST, the form closed, the list reloaded.
void TestAdministrationUtilisateurs::deconnecterTousSesAppareils()
{
  DialoguesTest dialogues;
  dialogues.confirmations.push_back(true);
  Banc b(*serveur, {1280, 800});
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  QWidget* f = b.fenetre.get();
  QTRY_VERIFY(charge(f));
  QTest::mouseClick(f->findChild<QAbstractButton*>(QStringLiteral("utilisateur_6002")), Qt::LeftButton);
  admin::_FormulaireUtilisateur* form = nullptr;
  QTRY_VERIFY((form = formulaire(f)));
  QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("deconnecterAppareils")), Qt::LeftButton);
  QTRY_COMPARE(message(f), QStringLiteral("Karim Trabelsi est déconnecté de tous ses appareils."));
  QVERIFY(!messageErreur(f));
  // Safe to read by index here, as the success message can only follow a confirmed question.
  QCOMPARE(dialogues.questions[0].titre, QStringLiteral("Déconnecter Karim Trabelsi ?"));
  QCOMPARE(dialogues.questions[0].oui, QStringLiteral("Déconnecter"));
  const auto posts = requetes(*serveur, "POST", "admin/utilisateurs/6002/deconnecter/");
  QCOMPARE(posts.size(), size_t{1});
  QCOMPARE(posts[0].corps, QByteArray("{}"));
  QCOMPARE(requetes(*serveur, "GET", "admin/utilisateurs/").size(), size_t{2});
}

// Two failures in a row on the same open form: a refused save, then a sign-out while the server is
// unavailable. Neither may close the form or lose what was typed.
void TestAdministrationUtilisateurs::echecGardeLaSaisie()
{
  // The first answer has both a general detail and a list of errors; the list is what the user
  // sees, one per line. The second has no text of its own, so the message comes from the status.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/admin/utilisateurs/6003/", "statut": 400,
           "json": {"detail": "Données invalides.", "erreurs": ["Identifiant déjà pris.", "Téléphone invalide."]}},
          {"chemin": "/api/v1/admin/utilisateurs/6003/deconnecter/", "statut": 503}])"));
  DialoguesTest dialogues;
  // One answer is enough: saving asks nothing, and the sign-out uses it.
  dialogues.confirmations.push_back(true);
  Banc b(*serveur, {1280, 800});
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  QWidget* f = b.fenetre.get();
  QTRY_VERIFY(charge(f));
  QTest::mouseClick(f->findChild<QAbstractButton*>(QStringLiteral("utilisateur_6003")), Qt::LeftButton);
  admin::_FormulaireUtilisateur* form = nullptr;
  QTRY_VERIFY((form = formulaire(f)));
  ligne(form, "identifiant")->selectAll();
  taper(ligne(form, "identifiant"), QStringLiteral("karim.t"));
  taper(ligne(form, "telephone"), QStringLiteral("abc"));
  QTest::mouseClick(form->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(f), QStringLiteral("Identifiant déjà pris.\nTéléphone invalide."));
  QVERIFY(formulaire(f));
  // Both buttons must be usable again after the failure, or the user could neither correct the
  // entry nor leave.
  QVERIFY(form->boutonSoumettre()->isEnabled());
  QVERIFY(form->boutonAnnuler()->isEnabled());
  QCOMPARE(ligne(form, "identifiant")->text(), QStringLiteral("karim.t"));
  QCOMPARE(ligne(form, "telephone")->text(), QStringLiteral("abc"));
  QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("deconnecterAppareils")), Qt::LeftButton);
  QTRY_COMPARE(message(f), QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."));
  QVERIFY(formulaire(f));
  QVERIFY(form->findChild<QPushButton*>(QStringLiteral("deconnecterAppareils"))->isEnabled());
  // Nothing reloaded: the form never closed with a result.
  QCOMPARE(requetes(*serveur, "GET", "admin/utilisateurs/").size(), size_t{1});
}

// One width on each side of the point where the form changes its presentation.
void TestAdministrationUtilisateurs::captures_data()
{
  QTest::addColumn<QSize>("taille");
  QTest::addColumn<QString>("nom");
  QTest::newRow("bureau") << QSize(1280, 800) << "bureau";
  QTest::newRow("etroit") << QSize(420, 800) << "etroit";
}
void TestAdministrationUtilisateurs::captures()
{
  QFETCH(QSize, taille);
  QFETCH(QString, nom);
  Banc b(*serveur, taille);
  QVERIFY(b.ouvrir(VueAdmin::utilisateurs));
  QWidget* f = b.fenetre.get();
  QTRY_VERIFY(charge(f));
  QVERIFY(!capturer(f, QStringLiteral("admin_utilisateurs_") + nom).isEmpty());
  // Nothing to scroll: no scroll bar takes the list's width.
  QCOMPARE(f->findChild<admin::_Liste*>()->viewport()->width(), f->findChild<admin::_Liste*>()->width());
  QTest::mouseClick(f->findChild<QAbstractButton*>(QStringLiteral("utilisateur_6002")), Qt::LeftButton);
  admin::_FormulaireUtilisateur* form = nullptr;
  QTRY_VERIFY((form = formulaire(f)));
  // From 1000 pixels the form is a centred dialog, below that a sheet: 1280 gives the first, 420
  // the second.
  QCOMPARE(Couche::de(form)->forme(),
           taille.width() >= 1000 ? Couche::Forme::Dialogue : Couche::Forme::Feuille);
  QTest::qWait(50);
  QVERIFY(!capturer(f, QStringLiteral("admin_compte_") + nom).isEmpty());
  QTest::mouseClick(form->boutonAnnuler(), Qt::LeftButton);
  QTRY_VERIFY(!formulaire(f));
  // Built by hand because the dialog is opened directly, without asking the server; a fixed
  // account and password also keep the pictures the same from run to run.
  UtilisateurAdmin compte;
  compte.nom = QStringLiteral("Karim Trabelsi");
  compte.username = QStringLiteral("karim.t");
  // Shared with the continuation because a failed check returns early from the test: a reference
  // to a local variable could then be written after its end.
  auto suivi = std::make_shared<bool>(false);
  afficherMotDePasse(f->findChild<admin::_Utilisateurs*>(), compte, QStringLiteral("Kx7-pQ2m")).then([suivi] {
    *suivi = true;
  });
  QWidget* dialogue = nullptr;
  QTRY_VERIFY((dialogue = dialogueMotDePasse(f)));
  QTest::qWait(50);
  QVERIFY(!capturer(f, QStringLiteral("admin_mot_de_passe_") + nom).isEmpty());
  QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("noteMotDePasse")), Qt::LeftButton);
  // The continuation runs when the dialog is dismissed. The users view relies on this to know that
  // the password has been noted.
  QTRY_VERIFY(*suivi);
}

// Writes a main() with a QApplication, which the widgets need. The class and its Q_OBJECT are in a
// .cpp, so the generated .moc must be included after it, or the test would not link.
QTEST_MAIN(TestAdministrationUtilisateurs)
#include "test_administration_utilisateurs.moc"
