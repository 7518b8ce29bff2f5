// Tab rules, job views chosen by events and actions, notifiers, layout helpers, the navigator stack.
#include "api/modeles.h"
#include "coquille/bureau.h"
#include "ecrans/conges/conges.h"
#include "socle/navigation.h"
#include "support/fin_requetes.h"
#include "widgets/champs.h"
#include "widgets/couches.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// Checks the rules that turn a user's rights into tabs, job views and leave tabs, then drives a
// real window to see how routes are stacked, closed and reloaded. The rule tests build a user with
// utilisateur and compare plain values. The window tests build a FenetreRaccourcis, wait until it
// is active, place the focus and then send keys or clicks, since a key acts from the focused
// widget. navigation() is shared between tests: one that starts it leaves its tab, and maybe a
// change signal still to come, to the next.
Q_DECLARE_METATYPE(std::vector<Onglet>)

namespace {

// Goes through JSON text and Moi::json, so the user is read from a document rather than filled in
// field by field. No rights gives an empty list, not an absent field.
Moi utilisateur(bool direction, const QStringList& droits)
{
  json::Ecrit d = json::Ecrit::liste();
  for (const QString& x : droits)
    d.ajouter(x);
  const auto doc = json::Document::analyser(
      json::Ecrit::objet({{"id", 7}, {"username", "u"}, {"est_direction", direction}, {"droits", d}})
          .enTexte());
  return Moi::json(doc.racine());
}

// Joins the short labels with commas, so that one string comparison checks both which tabs are
// present and their order.
QString noms(const std::vector<Onglet>& onglets)
{
  QStringList n;
  for (Onglet o : onglets)
    n << libelleBas(o);
  return n.join(',');
}

// A window as the application has one: a side bar outside the page area, the navigator with the
// home page, a page pushed above it whose button disables itself while it works, and maybe a sheet
// over that page. Each screen counts its reloads.
struct FenetreRaccourcis {
  // Owns the side bar and the navigator as child widgets; the pointers below own nothing. The
  // builders and reload callbacks capture this, so the structure must stay where it was built.
  QWidget fenetre;
  QLineEdit* barre;
  Navigateur* navigateur;
  PageTenzal* page;
  // This pointer and the next three are filled in by the page's builder and stay null until it has
  // run.
  QScrollArea* defilement = nullptr;
  QPushButton* envoyer = nullptr;
  QLineEdit* suivant = nullptr;
  QLineEdit* champPage = nullptr;
  // Null until ouvrirFeuille is called.
  Couche* feuille = nullptr;
  // One counter per screen, so that a test sees which one F5 reached and that the other was left
  // alone.
  int rechargementsAccueil = 0;
  int rechargementsPage = 0;

  FenetreRaccourcis()
  {
    fenetre.resize(900, 600);
    auto* rangee = new QHBoxLayout(&fenetre);
    barre = new QLineEdit(&fenetre);
    barre->setObjectName(QStringLiteral("barre"));
    rangee->addWidget(barre);
    navigateur = new Navigateur(&fenetre);
    rangee->addWidget(navigateur, 1);
    navigateur->pousser(new PageTenzal([this](QWidget* parent) {
      auto* accueil = new QLineEdit(parent);
      definirRechargement(accueil, [this] { ++rechargementsAccueil; });
      return accueil;
    }));
    page = new PageTenzal([this](QWidget* parent) {
      defilement = new QScrollArea(parent);
      defilement->setWidgetResizable(true);
      // No parent here: setWidget takes ownership further down.
      auto* contenu = new QWidget;
      auto* colonne = new QVBoxLayout(contenu);
      champPage = new QLineEdit(contenu);
      colonne->addWidget(champPage);
      envoyer = new QPushButton(QStringLiteral("Envoyer"), contenu);
      colonne->addWidget(envoyer);
      // The window is only 600 high, so focus landing on that field would move the scroll bar,
      // which a test reads.
      colonne->addSpacing(2000); // the next field lies far below
      // Created after the button, so it comes next in the focus chain: Qt would move the focus
      // here when the focused button is disabled.
      suivant = new QLineEdit(contenu);
      suivant->setObjectName(QStringLiteral("suivant"));
      colonne->addWidget(suivant);
      defilement->setWidget(contenu);
      QObject::connect(envoyer, &QPushButton::clicked, envoyer, [this] { envoyer->setEnabled(false); });
      definirRechargement(defilement, [this] { ++rechargementsPage; });
      return defilement;
    });
    // Depth is now 2, home page then this page: the starting point of the window tests.
    navigateur->pousser(page);
    fenetre.show();
  }
  // False if the window did not become active in time. Callers must check it, because focus and
  // key handling depend on an active window.
  bool montrer()
  {
    QApplication::setActiveWindow(&fenetre);
    return QTest::qWaitForWindowActive(&fenetre);
  }
  // Brings the depth to 3. The form has a text field, so the sheet has something to take the
  // focus.
  void ouvrirFeuille()
  {
    feuille = ouvrirCouche(page, false);
    auto* f = new Formulaire(QStringLiteral("Nouveau sous-traitant"), {}, feuille);
    f->ajouterChamp(new ChampTexte(decorationChamp(QStringLiteral("Nom du sous-traitant"))));
    feuille->definirContenu(f);
  }
};

} // namespace

class TestNavigation : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Each expected string is the complete tab list in order. In the narrow rows it never exceeds
  // five tabs.
  void onglets_data()
  {
    QTest::addColumn<bool>("direction");
    QTest::addColumn<QStringList>("droits");
    QTest::addColumn<bool>("bureau");
    QTest::addColumn<QString>("attendu");
    const QStringList tout{"creer_demande", "gerer_stock", "marquer_facture"};
    QTest::newRow("direction bureau")
        << true << tout << true
        << "tableau,tâches,travaux,stock,véhicules,magasins,congés,export,admin,alertes";
    // Compared with the row above, stock and export go with their rights, while the dashboard and
    // admin need only the management flag.
    QTest::newRow("direction bureau sans droits")
        << true << QStringList{} << true << "tableau,tâches,travaux,véhicules,magasins,congés,admin,alertes";
    QTest::newRow("direction étroit") << true << tout << false << "tableau,tâches,travaux,stock,alertes";
    QTest::newRow("demandeur étroit")
        << false << QStringList{"creer_demande"} << false << "tableau,tâches,travaux,alertes";
    // Without dashboard or stock, vehicles and shops take the free places. In the next row stock
    // takes one back and shops drops out, so the total stays at five.
    QTest::newRow("sans tableau ni stock")
        << false << QStringList{} << false << "tâches,travaux,véhicules,magasins,alertes";
    QTest::newRow("sans tableau avec stock")
        << false << QStringList{"gerer_stock"} << false << "tâches,travaux,stock,véhicules,alertes";
    QTest::newRow("imprimeur bureau")
        << false << QStringList{"imprimer"} << true << "tâches,travaux,véhicules,magasins,congés,alertes";
    QTest::newRow("export sans direction") << false << QStringList{"marquer_facture"} << true
                                           << "tâches,travaux,véhicules,magasins,congés,export,alertes";
  }
  void onglets()
  {
    QFETCH(bool, direction);
    QFETCH(QStringList, droits);
    QFETCH(bool, bureau);
    QFETCH(QString, attendu);
    QCOMPARE(noms(ongletsDe(utilisateur(direction, droits), bureau)), attendu);
  }

  void ongletDeDepart()
  {
    // Set up before the start, so that a signal sent too early would be counted.
    QSignalSpy change(&navigation(), &Navigation::change);
    navigation().demarrer(utilisateur(true, {}));
    QCOMPARE(navigation().courant(), Onglet::tableau);
    QCOMPARE(change.count(), 0); // after the next frame
    QTRY_COMPARE(change.count(), 1);
    // A requester has the dashboard tab too, yet starts on the tasks: only management starts on
    // the dashboard here. This start's change signal is not waited for.
    navigation().demarrer(utilisateur(false, {"creer_demande"}));
    QCOMPARE(navigation().courant(), Onglet::taches);
  }

  void choisirLeMemeOngletRecharge()
  {
    {
      // Uses up the signals of the starts, this one's and maybe one left by an earlier test, hence
      // "at least one". Otherwise a late one would spoil the exact counts below.
      QSignalSpy premier(&navigation(), &Navigation::change);
      navigation().demarrer(utilisateur(false, {}));
      QTRY_VERIFY(premier.count() >= 1); // the start's own change, after the next frame
      traiterEvenements();
    }
    QSignalSpy change(&navigation(), &Navigation::change);
    QSignalSpy recharge(&actualisation(), &Actualisation::notifie);
    // The current tab again: a reload notice and no change. Both signals are sent during the call,
    // so the counts are read without waiting.
    navigation().choisir(Onglet::taches);
    QCOMPARE(change.count(), 0);
    QCOMPARE(recharge.count(), 1);
    // Another tab does the reverse: one change, and the reload count stays at 1.
    navigation().choisir(Onglet::travaux);
    QCOMPARE(change.count(), 1);
    QCOMPARE(recharge.count(), 1);
    QCOMPARE(navigation().courant(), Onglet::travaux);
  }

  void vues_data()
  {
    QTest::addColumn<QString>("evenement");
    QTest::addColumn<bool>("direction");
    QTest::addColumn<QStringList>("droits");
    // The view travels as an int, so the enumeration needs no registration with the meta-type
    // system.
    QTest::addColumn<int>("vue");
    QTest::newRow("brief avec droit")
        << "brief_a_approuver" << false << QStringList{"approuver_brief"} << int(Vue::brief);
    QTest::newRow("brief sans droit") << "brief_a_approuver" << false << QStringList{} << int(Vue::fiche);
    QTest::newRow("brief approuvé imprimeur")
        << "brief_approuve" << false << QStringList{"imprimer"} << int(Vue::impression);
    QTest::newRow("rappel poseur") << "rappel_pose" << false << QStringList{"poser"} << int(Vue::pose);
    // Same event and right as the row above; the management flag alone turns the installer's view
    // into the job sheet.
    QTest::newRow("rappel direction poseur")
        << "rappel_pose" << true << QStringList{"poser"} << int(Vue::fiche);
    QTest::newRow("instructions poseur")
        << "instructions_pose" << false << QStringList{"poser"} << int(Vue::pose);
    QTest::newRow("autre") << "travail_cree" << false << QStringList{"poser"} << int(Vue::fiche);
  }
  void vues()
  {
    QFETCH(QString, evenement);
    QFETCH(bool, direction);
    QFETCH(QStringList, droits);
    QFETCH(int, vue);
    QCOMPARE(int(vuePourEvenement(evenement, utilisateur(direction, droits))), vue);
  }

  void vuesParAction()
  {
    QCOMPARE(vuePourAction("approuver_brief"), Vue::brief);
    QCOMPARE(vuePourAction("demarrer_impression"), Vue::impression);
    QCOMPARE(vuePourAction("terminer_impression"), Vue::impression);
    QCOMPARE(vuePourAction("demarrer_pose"), Vue::pose);
    QCOMPARE(vuePourAction("terminer_pose"), Vue::pose);
    // An action with no view of its own falls back to the job sheet.
    QCOMPARE(vuePourAction("valider_bat"), Vue::fiche);
  }

  void ongletsConges()
  {
    QCOMPARE(ongletCongesPour("conge_demande", utilisateur(false, {"approuver_conges"})),
             OngletConges::aApprouver);
    QCOMPARE(ongletCongesPour("conge_demande", utilisateur(false, {})), OngletConges::mesConges);
    // No user is given: this event leads to the absences whatever the rights, and an unknown one
    // to the user's own leave.
    QCOMPARE(ongletCongesPour("absence_demain", std::nullopt), OngletConges::absences);
    QCOMPARE(ongletCongesPour("autre", std::nullopt), OngletConges::mesConges);
  }

  void marges()
  {
    // Half of what is left beside the content, but at least 16: (1000 - 900) / 2 = 50, while (920
    // - 900) / 2 = 10 is raised to 16. (933 - 900) / 2 = 16.5 keeps its half.
    QCOMPARE(margeLaterale(1000, 900), 50.0);
    QCOMPARE(margeLaterale(920, 900), 16.0);
    QCOMPARE(margeLaterale(933, 900), 16.5);
    // Told from the executable's path alone: the one under WindowsApps counts, the one directly
    // under Program Files does not.
    QVERIFY(installeeParLeStore("C:\\Program Files\\WindowsApps\\Tenzal_1.0\\Tenzal.exe"));
    QVERIFY(!installeeParLeStore("C:\\Program Files\\Tenzal\\Tenzal.exe"));
  }

  void pileDuNavigateur()
  {
    Navigateur n;
    n.resize(800, 600);
    n.show();
    auto* premiere = new PageTenzal([](QWidget* p) { return new QWidget(p); });
    n.pousser(premiere);
    auto* deuxieme = new PageTenzal([](QWidget* p) { return new QWidget(p); });
    QVariant resultat;
    bool fini = false;
    // The coroutine outlives this lambda object, so it captures nothing and takes references to
    // locals that last until it ends. A QCoro task starts at once, so the page is already pushed
    // on the next line.
    [](Navigateur& n, Route* r, QVariant& res, bool& f) -> QCoro::Task<void> {
      res = co_await n.pousserEtAttendre(r);
      f = true;
    }(n, deuxieme, resultat, fini);
    QCOMPARE(n.profondeur(), 2);
    // A page hides the one below it, unlike a layer.
    QVERIFY(!premiere->isVisible());
    QVERIFY(deuxieme->isVisible());

    auto* calque = new Route(Route::Sorte::Calque);
    n.pousser(calque);
    QVERIFY(deuxieme->isVisible()); // a layer shows the page under it
    // Nobody awaits this layer, so 42 must not turn up as the result of the page under it.
    calque->fermer(42);
    QCOMPARE(n.profondeur(), 2);
    deuxieme->fermer(QStringLiteral("fait"));
    // Closing the page wakes the waiting coroutine, perhaps only on a later turn of the event
    // loop.
    QTRY_VERIFY(fini);
    QCOMPARE(resultat.toString(), QStringLiteral("fait"));
    QCOMPARE(n.profondeur(), 1);
    QVERIFY(premiere->isVisible());

    n.pousser(new PageTenzal([](QWidget* p) { return new QWidget(p); }));
    n.pousser(new Route(Route::Sorte::Calque));
    // Removes a layer and a page in one call, from depth 3 to 1, and keeps the first route.
    n.depilerJusquauPremier();
    QCOMPARE(n.profondeur(), 1);
    QCOMPARE(n.sommet(), premiere);
  }

  // Escape closes the top layer or page, and F5 reloads the shown screen, wherever the focus is in
  // the window: in the page, in a sheet over it, beside a button disabled while it works, in the
  // side bar outside the page area.
  void raccourcisOuQueSoitLeFocus_data()
  {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("touche");
    // Four focus places by two keys: eight rows.
    for (const char* focus : {"page", "feuille", "voisin", "barre"}) {
      QTest::addRow("Échap, focus %s", focus) << QString::fromLatin1(focus) << int(Qt::Key_Escape);
      QTest::addRow("F5, focus %s", focus) << QString::fromLatin1(focus) << int(Qt::Key_F5);
    }
  }
  void raccourcisOuQueSoitLeFocus()
  {
    QFETCH(QString, focus);
    QFETCH(int, touche);
    FenetreRaccourcis f;
    QVERIFY(f.montrer());
    if (focus == u"page") {
      f.champPage->setFocus();
    } else if (focus == u"feuille") {
      f.ouvrirFeuille();
    } else if (focus == u"voisin") {
      f.envoyer->setFocus();
      // The button must really hold the focus before the click, or disabling it would move no
      // focus and the checks below would prove nothing.
      QTRY_VERIFY(f.envoyer->hasFocus());
      QTest::mouseClick(f.envoyer, Qt::LeftButton);
      QVERIFY(!f.envoyer->isEnabled());
      // The focus stays with the page, not on the next field, and the page did not scroll to it.
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.page));
      QVERIFY(!f.suivant->hasFocus());
      QCOMPARE(f.defilement->verticalScrollBar()->value(), 0);
    } else {
      f.barre->setFocus();
    }
    QTRY_VERIFY(QApplication::focusWidget());
    // The test never sets this focus: the sheet has to take it when it opens.
    if (focus == u"feuille")
      QVERIFY(f.feuille->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(touche));
    if (touche == Qt::Key_F5) {
      // Holds for the side bar, outside the navigator, and for the sheet, where the page
      // underneath reloads and the sheet stays open.
      QCOMPARE(f.rechargementsPage, 1);
      QCOMPARE(f.rechargementsAccueil, 0);
      QCOMPARE(f.navigateur->profondeur(), focus == u"feuille" ? 3 : 2);
      return;
    }
    QCOMPARE(f.rechargementsPage, 0);
    if (focus == u"feuille") {
      QTRY_COMPARE(f.navigateur->profondeur(), 2); // the sheet only
      QCOMPARE(f.navigateur->sommet(), static_cast<Route*>(f.page));
    } else {
      QTRY_COMPARE(f.navigateur->profondeur(), 1);
    }
    // The home page is the first route: Escape leaves it, F5 reloads it.
    QTRY_VERIFY(QApplication::focusWidget());
    // After the sheet case this Escape is for the page, still at depth 2. In the other cases the
    // home page is alone and has to stay.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(f.navigateur->profondeur() >= 1);
    // In the sheet case that Escape was spent on the page, so the home page's reload is checked in
    // the others only.
    if (focus != u"feuille") {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
      QCOMPARE(f.rechargementsAccueil, 1);
    }
  }

  // Escape with an open list closes that list only; the next Escape closes the page.
  void echapFermeDAbordLaListeOuverte_data()
  {
    QTest::addColumn<QString>("liste");
    QTest::newRow("liste déroulante") << "deroulante";
    QTest::newRow("complétion") << "completion";
  }
  void echapFermeDAbordLaListeOuverte()
  {
    QFETCH(QString, liste);
    FenetreRaccourcis f;
    QVERIFY(f.montrer());
    QWidget* contenu = f.champPage->parentWidget();
    if (liste == u"deroulante") {
      auto* choix = new QComboBox(contenu);
      choix->addItems({QStringLiteral("Salma Ben Ameur (moi)"), QStringLiteral("Mehdi Jlassi")});
      contenu->layout()->addWidget(choix);
      choix->show();
      choix->setFocus();
      choix->showPopup();
    } else {
      auto* completion = new QCompleter(
          QStringList{QStringLiteral("Banque Atlas"), QStringLiteral("Banque du Sahel")}, f.champPage);
      f.champPage->setCompleter(completion);
      f.champPage->setFocus();
      QTRY_VERIFY(f.champPage->hasFocus());
      // Typed key by key, because a completer reacts to the user's edits and not to setText. "Ban"
      // matches both entries.
      QTest::keyClicks(f.champPage, QStringLiteral("Ban"));
    }
    QTRY_VERIFY(QApplication::activePopupWidget());
    // The key goes where the system sends it: to the popup's focus.
    QWidget* popup = QApplication::activePopupWidget();
    QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // Still home and page: the first Escape went no further than the list.
    QCOMPARE(f.navigateur->profondeur(), 2);
    QVERIFY(f.page->isVisible());
    QTRY_VERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(f.navigateur->profondeur(), 1);
  }

  // While a route is busy, none of the user's ways back closes it, nor does F5 reload the screen
  // under it; once it is free again they do.
  void occupeRienNeFerme_data()
  {
    QTest::addColumn<QString>("geste");
    QTest::newRow("Échap sur la feuille") << "echapFeuille";
    QTest::newRow("Échap sur la page") << "echapPage";
    QTest::newRow("bouton arrière de la souris sur la page") << "souris";
    QTest::newRow("retour demandé par la page") << "retour";
  }
  void occupeRienNeFerme()
  {
    QFETCH(QString, geste);
    FenetreRaccourcis f;
    QVERIFY(f.montrer());
    // The route to mark busy is the one on top, which the gesture would close: the page, or the
    // sheet if there is one.
    Route* occupee = f.page;
    if (geste == u"echapFeuille") {
      f.ouvrirFeuille();
      occupee = f.feuille;
    }
    // Stands for whoever is working. The same object sets the mark and takes it off.
    QObject source;
    occupee->marquerOccupee(&source, true);
    QVERIFY(occupee->occupee());
    // Written once so that the blocked attempt and the allowed one are the same gesture. Its
    // return value is not used.
    const auto faire = [&] {
      if (geste == u"souris")
        QTest::mouseClick(f.page, Qt::BackButton);
      else if (geste == u"retour")
        return f.page->retour();
      else
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f.fenetre,
                        Qt::Key_Escape);
      return true;
    };
    const int profondeur = f.navigateur->profondeur();
    faire();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f.fenetre, Qt::Key_F5);
    // Lets a deferred close or reload happen now, since the checks that follow expect nothing and
    // cannot wait for it.
    traiterEvenements();
    QCOMPARE(f.navigateur->profondeur(), profondeur);
    QVERIFY(occupee->isVisible());
    QCOMPARE(f.rechargementsPage, 0);
    // The answer is in: the route is free, the same gesture closes it.
    occupee->marquerOccupee(&source, false);
    // Shows that the gesture does work, so it was the busy mark that held it back before.
    faire();
    QTRY_COMPARE(f.navigateur->profondeur(), profondeur - 1);
  }
};

// These tests need widgets, focus and popups, hence a full application object and not the guiless
// main.
QTEST_MAIN(TestNavigation)
#include "test_navigation.moc"
