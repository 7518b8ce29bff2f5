// Every dialog and bottom sheet of the application, opened in the real window at 1280 and 900 px
// against the local server: each is sized from its content before it shows, inside the window,
// with all its buttons inside the window and the layer.
#include "ecrans/administration/administration_reglages.h"
#include "ecrans/formulaire/formulaire_travail.h"
#include "ecrans/magasins/formulaires_magasin.h"
#include "ecrans/magasins/reprise_mobilier.h"
#include "ecrans/session/compte.h"
#include "plateforme/dialogues.h"
#include "support/fenetre_test.h"
#include "support/fin_requetes.h"
#include "support/monde_test.h"
#include "support/serveur_test.h"
#include "widgets/champs.h"
#include "widgets/chargeur.h"
#include "widgets/couches.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// Two of these values go one step further than a neighbour: deconnexion starts as compte and heure
// as date, then one button is pressed inside the open layer. The switch in chaqueCoucheEntiere
// therefore shares their cases.
enum class Calque { confirmation, compte, deconnexion, nouveauClient, repriseMobilier, date, heure };

// Decoded straight into a Magasin by the repriseMobilier case, so that layer has something to list
// without a request for the store. The two items carry different dimensions: fronton and bas for
// the tg, length, width and height for the cp.
const QByteArray _magasin = R"({"id": 1501, "enseigne": "Alpha", "nom": "Nord", "format": "hypermarche",
  "mobilier": [{"id": 1511, "type": "tg", "nom": "TG entrée", "quantite": 2, "fronton_largeur_cm": 120,
    "fronton_hauteur_cm": 40, "bas_largeur_cm": 120, "bas_hauteur_cm": 30},
    {"id": 1512, "type": "cp", "quantite": 3, "longueur_cm": 120, "largeur_cm": 80, "hauteur_cm": 150}]})";

// The layer on top of the page stack, once it shows.
Couche* coucheDuDessus(Monde& m)
{
  // Null while the top of the stack is something other than a layer, a page for instance. Callers
  // therefore poll it with QTRY_VERIFY before they use the result.
  return qobject_cast<Couche*>(m.vue->navigateur()->sommet());
}

// The rectangle of w in the coordinates of repere, which must be an ancestor of w, as mapTo
// requires. A button at (10, 5) in a panel itself at (300, 200) in the window gives (310, 205),
// with the button's own size.
QRect dans(QWidget* w, QWidget* repere)
{
  return {w->mapTo(repere, QPoint()), w->size()};
}

// A form whose submit saves a store through the facade, busy from the press to the answer, and
// closes with the saved store's id after saying so.
Formulaire* formulaireMagasin(QWidget* couche)
{
  auto* f = new Formulaire(QStringLiteral("nouveau magasin"),
                           {.libelleSoumission = QStringLiteral("Ajouter")}, couche);
  f->ajouterChamp(new ChampTexte(decorationChamp(QStringLiteral("Enseigne"))));
  QObject::connect(f, &Formulaire::soumettre, f, [f] {
    // The coroutine takes the form as a parameter instead of capturing it: parameters are copied
    // into the coroutine's frame, whereas captures would vanish with this temporary lambda at the
    // first suspension. The QPointer turns null if the form is destroyed during the wait.
    [](QPointer<Formulaire> f) -> QCoro::Task<> {
      // A QCoro task runs at once up to its first suspension, so the form is already busy when the
      // press has been handled.
      f->definirOccupe(true);
      json::Ecrit corps = json::Ecrit::objet();
      corps.inserer(QStringLiteral("enseigne"), json::Ecrit(QStringLiteral("Palmeraie")));
      // No id is given, so this creates a store: the tests see it as a POST on /api/v1/magasins/.
      const Magasin m = co_await services().tenzal->enregistrerMagasin(std::nullopt, std::move(corps));
      if (!f)
        co_return;
      // Looked up before the close, while the form still sits in its layer; the message has to
      // show on a host that remains once the sheet is gone.
      QWidget* hote = hoteCouches(f);
      fermerFormulaire(f, m.id);
      afficherMessage(hote, QStringLiteral("Magasin enregistré."));
    }(f);
  });
  return f;
}

// The same form, whose failure keeps the sheet open with the error inside it (no snack bar), as
// the sheets of the job follow-up do.
Formulaire* formulaireMagasinErreurDedans(QWidget* couche)
{
  auto* f = new Formulaire(QStringLiteral("nouveau magasin"),
                           {.libelleSoumission = QStringLiteral("Ajouter")}, couche);
  auto* erreur = new QLabel(f);
  // fermetureAttendEnregistrement finds the label by this name to read the failure.
  erreur->setObjectName(QStringLiteral("erreurFormulaire"));
  f->ajouterChamp(erreur);
  QObject::connect(f, &Formulaire::soumettre, f, [f, erreur] {
    [](QPointer<Formulaire> f, QPointer<QLabel> erreur) -> QCoro::Task<> {
      f->definirOccupe(true);
      json::Ecrit corps = json::Ecrit::objet();
      corps.inserer(QStringLiteral("enseigne"), json::Ecrit(QStringLiteral("Palmeraie")));
      // Stays empty when the save throws, which is how the code after the wait tells failure from
      // success.
      std::optional<Magasin> m;
      QString echec;
      try {
        m = co_await services().tenzal->enregistrerMagasin(std::nullopt, std::move(corps));
      } catch (...) {
        // The handler only keeps the text. Touching the widgets waits for the check of f below,
        // since the form may have gone during the request, whatever its outcome.
        echec = messageErreur(std::current_exception());
      }
      if (!f)
        co_return;
      if (!m) {
        // The sheet stays open but is no longer busy, so it can be submitted or closed again. A
        // window close that was waiting for this save sees it end here without the sheet closing.
        f->definirOccupe(false);
        erreur->setText(echec);
        co_return;
      }
      fermerFormulaire(f, m->id);
    }(f, erreur);
  });
  return f;
}

} // namespace

// Lets QtTest carry a Calque in a data column. The macro specialises a Qt template, so it stands
// at global scope, after the enum and outside the unnamed namespace.
Q_DECLARE_METATYPE(Calque)

class TestCouchesApplication : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;

private Q_SLOTS:
  // The theme is prepared before a window exists, and one server then serves all the rows. If
  // either check fails, QtTest runs none of the test functions.
  void initTestCase()
  {
    QVERIFY(preparerTheme());
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  // QtTest calls this before each data row, so that answers scripted for one row and requests
  // received in it do not weigh on the next: the tests count requests and expect exactly one save.
  void init() { serveur->reinitialiser(); }

  // Seven layers at two widths give fourteen rows, tagged like "date-900". The tag also names the
  // screenshot taken at the end of the test.
  void chaqueCoucheEntiere_data()
  {
    QTest::addColumn<Calque>("calque");
    QTest::addColumn<int>("largeur");
    const std::pair<Calque, const char*> calques[] = {{Calque::confirmation, "confirmation"},
                                                      {Calque::compte, "compte"},
                                                      {Calque::deconnexion, "deconnexion"},
                                                      {Calque::nouveauClient, "nouveau-client"},
                                                      {Calque::repriseMobilier, "reprise-mobilier"},
                                                      {Calque::date, "date"},
                                                      {Calque::heure, "heure"}};
    for (const auto& [calque, nom] : calques)
      for (int largeur : {1280, 900})
        QTest::addRow("%s-%d", nom, largeur) << calque << largeur;
  }
  void chaqueCoucheEntiere()
  {
    QFETCH(Calque, calque);
    QFETCH(int, largeur);
    Monde m(serveur->adresse());
    // The narrow window is also the lower one: 900 x 700 against 1280 x 800.
    m.vue->resize(largeur, largeur == 900 ? 700 : 800);
    attendre(m.session.demarrer());
    m.connecter("demo");
    QWidget* accueil = m.accueil();
    QVERIFY(accueil);

    // The case that runs leaves its unfinished task in one of these, so the checks happen while
    // the layer still waits for an answer. Declared after m, they are destroyed before the window.
    std::optional<QCoro::Task<bool>> reponse;
    std::optional<QCoro::Task<void>> tache;
    std::optional<QCoro::Task<std::optional<QList<ElementRepris>>>> reprise;
    ChampDate* champDate = nullptr;
    switch (calque) {
    case Calque::confirmation: {
      QuestionConfirmation q{QStringLiteral("Supprimer ce point de vente ?"),
                             QStringLiteral("Ses éléments sont supprimés avec lui."),
                             QStringLiteral("Supprimer"), QStringLiteral("Annuler"), true};
      reponse = Dialogues::courant().confirmer(accueil, q);
      break;
    }
    case Calque::compte:
    case Calque::deconnexion:
      tache = afficherCompte(accueil);
      if (calque == Calque::deconnexion) {
        QTRY_VERIFY(coucheDuDessus(m));
        auto* bouton = coucheDuDessus(m)->findChild<QPushButton*>(QStringLiteral("seDeconnecter"));
        QVERIFY(bouton);
        QTest::mouseClick(bouton, Qt::LeftButton);
        // Waits for a button that belongs to the confirmation, because the account layer already
        // satisfies coucheDuDessus and would let the checks start on the wrong layer.
        QTRY_VERIFY(m.vue->findChild<QPushButton*>(QStringLiteral("confirmerDeconnexion")));
      }
      break;
    case Calque::nouveauClient: {
      tache = nouveauTravail(m.vue.get());
      EcranFormulaireTravail* f = nullptr;
      // The form has to have loaded, not merely exist, before its button is looked up and pressed.
      // The inner parentheses keep the assignment inside the polled expression, so the search is
      // repeated at each try.
      QTRY_VERIFY((f = m.vue->findChild<EcranFormulaireTravail*>()) && f->chargee());
      auto* plus = f->findChild<QPushButton*>(QStringLiteral("plusClient"));
      QVERIFY(plus && plus->isVisible());
      QTest::mouseClick(plus, Qt::LeftButton);
      break;
    }
    case Calque::repriseMobilier:
      reprise =
          choisirMobilierAReprendre(accueil, {Magasin::json(json::Document::analyser(_magasin).racine())});
      break;
    case Calque::date:
    case Calque::heure: {
      // The builder hands the field out through champDate, which is set by the time the page has
      // been pushed. The picker is then opened by calling choisir directly.
      auto* page = new PageTenzal([&champDate, calque](QWidget* parent) {
        champDate = new ChampDate(QStringLiteral("Date et heure"), std::nullopt, calque == Calque::heure,
                                  true, false, parent);
        return champDate;
      });
      m.vue->navigateur()->pousser(page);
      tache = champDate->choisir();
      if (calque == Calque::heure) {
        // The date is chosen first: validating it unchanged leads to the choice of the hour,
        // recognised by choixHeure. Only that second step is measured for this row.
        QTRY_VERIFY(coucheDuDessus(m) && coucheDuDessus(m)->findChild<QPushButton*>("validerChoix"));
        QTest::mouseClick(coucheDuDessus(m)->findChild<QPushButton*>("validerChoix"), Qt::LeftButton);
        QTRY_VERIFY(coucheDuDessus(m) && coucheDuDessus(m)->findChild<QWidget*>("choixHeure"));
      }
      break;
    }
    }

    Couche* couche = nullptr;
    QTRY_VERIFY((couche = coucheDuDessus(m)) && couche->isVisible());
    // Sized before its first frame: measured at once, not after a later layout pass.
    QWidget* panneau = couche->panneau();
    QWidget* fenetre = m.vue.get();
    // Plain checks, without retry, so a panel that reaches its size late fails. The floor of 80 px
    // catches a panel that shows collapsed.
    QVERIFY2(panneau->isVisible() && panneau->height() >= 80, qPrintable(QString::number(panneau->height())));
    QVERIFY(fenetre->rect().contains(dans(panneau, fenetre)));
    // The whole content shows, or the layer takes the height it may and its content scrolls.
    const int hauteurHote = couche->height();
    // A scroll bar with a maximum above zero means content is cut off, which is accepted only if
    // the panel fills the layer but for 49 px at most. In a layer 700 px high, the panel must then
    // measure at least 651.
    for (QScrollArea* zone : panneau->findChildren<QScrollArea*>())
      if (zone->isVisibleTo(panneau) && zone->verticalScrollBar()->maximum() > 0)
        QVERIFY2(panneau->height() >= hauteurHote - 2 * 24 - 1,
                 qPrintable(QStringLiteral("%1 sur %2, défile de %3")
                                .arg(panneau->height())
                                .arg(hauteurHote)
                                .arg(zone->verticalScrollBar()->maximum())));
    const QList<QAbstractButton*> boutons = panneau->findChildren<QAbstractButton*>();
    QVERIFY(!boutons.isEmpty());
    for (QAbstractButton* b : boutons) {
      // Buttons hidden within the panel or less than 2 px wide are nothing a user could press, so
      // their position does not matter.
      if (!b->isVisibleTo(panneau) || b->width() < 2)
        continue;
      // A button of a scrolling form is inside once scrolled to.
      for (QWidget* p = b->parentWidget(); p && p != panneau; p = p->parentWidget())
        if (auto* zone = qobject_cast<QScrollArea*>(p))
          zone->ensureWidgetVisible(b, 0, 0);
      // Measured after the scrolling above, which moves the button. It must lie within the window
      // and within the panel, both taken in window coordinates.
      const QRect r = dans(b, fenetre);
      QVERIFY2(fenetre->rect().contains(r) && dans(panneau, fenetre).contains(r),
               qPrintable(b->objectName() + u' ' + b->text()));
    }
    QString nom = QString::fromLatin1(QTest::currentDataTag());
    capturer(fenetre, QStringLiteral("couche-") + nom);
    couche->fermer();
    // Passes when no layer is left as well as when another one reappears underneath, such as the
    // account layer below the logout confirmation.
    QTRY_VERIFY(coucheDuDessus(m) != couche);
  }

  // While the request of a sheet, a dialog or a page runs, Escape, the mouse's back button, a
  // click outside the layer and the page's back arrow close nothing; the answer then shows.
  void occupeRienNeFerme_data()
  {
    QTest::addColumn<QString>("forme");
    QTest::addColumn<QString>("geste");
    // The third gesture depends on the form: a page has a back arrow, while a sheet or a dialog
    // has an outside to click. The comparison goes through std::string to compare the text and not
    // the pointers.
    for (const char* forme : {"feuille", "dialogue", "page"})
      for (const char* geste : {"echap", "souris", forme == std::string("page") ? "fleche" : "dehors"})
        QTest::addRow("%s, %s", forme, geste) << QString::fromLatin1(forme) << QString::fromLatin1(geste);
  }
  void occupeRienNeFerme()
  {
    QFETCH(QString, forme);
    QFETCH(QString, geste);
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    QTRY_VERIFY(m.accueil());
    // Keyboard focus exists only in an active window; without this, focusWidget() below would be
    // null and Escape would not reach the widget that a user's key would.
    QApplication::setActiveWindow(m.vue.get());
    QVERIFY(QTest::qWaitForWindowActive(m.vue.get()));
    // The 700 ms delay keeps the request running while the gesture is made. The id 9101 comes back
    // at the end as the form's result.
    serveur->scripter(
        QByteArray(R"([{"chemin":"/api/v1/magasins/","statut":201,"delai":700,)"
                   R"("json":{"id":9101,"enseigne":"Palmeraie","nom":"","format":"hypermarche"}}])"));
    Navigateur* n = m.vue->navigateur();
    // Reference for the whole test: the stack must stand at avant + 1 while the save runs, and
    // back at avant once the answer has closed the route.
    const int avant = n->profondeur();
    Route* route = nullptr;
    QPushButton* envoi = nullptr;
    // The outer optional is filled when the form's task ends, the inner one holds the id it closed
    // with. The pointer stays null for a page, which has no such result.
    std::shared_ptr<std::optional<std::optional<qint64>>> resultat;
    if (forme == u"page") {
      auto* page = new PageTenzal([](QWidget* parent) {
        return new FormulaireMagasin(std::nullopt, {QStringLiteral("Palmeraie")}, parent);
      });
      n->pousser(page);
      auto* f = page->findChild<FormulaireMagasin*>();
      f->champ(QStringLiteral("enseigne"))->definirTexte(QStringLiteral("Palmeraie"));
      route = page;
      envoi = f->bouton();
    } else {
      resultat = suivre(afficherFormulaire<qint64>(m.accueil(), &formulaireMagasin, forme == u"dialogue"));
      QTRY_VERIFY((route = coucheDuDessus(m)));
      envoi = route->findChild<Formulaire*>()->boutonSoumettre();
    }
    QTRY_VERIFY(envoi->isVisible());
    QTest::mouseClick(envoi, Qt::LeftButton);
    // The gesture only means something once the route is busy; made earlier, it would test an
    // ordinary close.
    QTRY_VERIFY(route->occupee());
    if (forme != u"page") {
      QCOMPARE(envoi->text(), QStringLiteral("Enregistrement…"));
      if (geste == u"echap")
        QVERIFY(!capturer(m.vue.get(), QStringLiteral("occupee-") + forme).isEmpty());
    }
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : m.vue.get();
    if (geste == u"echap") {
      QTest::keyClick(focus, Qt::Key_Escape);
    } else if (geste == u"souris") {
      // (4, 4) is in the corner of the route, away from the centred content, so the click lands on
      // the layer itself and not on a control. The "dehors" gesture uses the same point.
      QTest::mouseClick(route, Qt::BackButton, Qt::NoModifier, QPoint(4, 4));
    } else if (geste == u"dehors") {
      QTest::mouseClick(route, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    } else {
      auto* fleche = route->findChild<QToolButton*>(QStringLiteral("retour"));
      QVERIFY(fleche);
      QTest::mouseClick(fleche, Qt::LeftButton);
    }
    // A close may be carried out by queued events. They are handled before the depth is read, or a
    // route about to close would still be counted as open.
    traiterEvenements();
    QCOMPARE(n->profondeur(), avant + 1);
    QVERIFY(route->isVisible());
    // The answer: the route closes with it, and the message shows.
    QTRY_COMPARE_WITH_TIMEOUT(n->profondeur(), avant, 5000);
    // Counts the saves the server really received: the gesture must neither have cancelled the
    // request nor sent it twice.
    int envois = 0;
    for (const RequeteRecue& r : serveur->requetes())
      envois += r.methode == u"POST" && r.chemin == u"/api/v1/magasins/";
    QCOMPARE(envois, 1);
    if (resultat) {
      QTRY_VERIFY(resultat->has_value());
      QCOMPARE(**resultat, std::optional<qint64>(9101));
      QTRY_VERIFY(m.vue->findChild<BarreMessage*>());
      QCOMPARE(m.vue->findChild<BarreMessage*>()->texte(), QStringLiteral("Magasin enregistré."));
    }
  }

  // The window's close while a sheet or a page is saving: the window stays and the save goes on;
  // once it succeeded the window closes by itself, once it failed the window stays with what was
  // typed and the failure shown, and the next close closes it.
  void fermetureAttendEnregistrement_data()
  {
    // Three forms, each with a save that succeeds and one that fails, give six rows. The names go
    // through fromUtf8 because of their accents, since the test compares them with u"réglages".
    QTest::addColumn<QString>("forme");
    QTest::addColumn<bool>("reussi");
    for (const char* forme : {"feuille", "page", "réglages"})
      for (const bool reussi : {true, false})
        QTest::addRow("%s, %s", forme, reussi ? "réussi" : "échoué") << QString::fromUtf8(forme) << reussi;
  }
  void fermetureAttendEnregistrement()
  {
    QFETCH(QString, forme);
    QFETCH(bool, reussi);
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    QTRY_VERIFY(m.accueil());
    Navigateur* n = m.vue->navigateur();
    Route* route = nullptr;
    QPushButton* envoi = nullptr;
    std::shared_ptr<std::optional<std::optional<qint64>>> resultat;
    if (forme == u"page") {
      auto* page = new PageTenzal([](QWidget* parent) {
        return new FormulaireMagasin(std::nullopt, {QStringLiteral("Palmeraie")}, parent);
      });
      n->pousser(page);
      auto* f = page->findChild<FormulaireMagasin*>();
      f->champ(QStringLiteral("enseigne"))->definirTexte(QStringLiteral("Palmeraie"));
      route = page;
      envoi = f->bouton();
    } else if (forme == u"réglages") {
      // A settings page, which stays open after its save.
      auto* page = new PageTenzal([](QWidget* parent) { return new ReglagesEntreprise(parent); });
      n->pousser(page);
      auto* r = page->findChild<ReglagesEntreprise*>();
      // Both the settings and the public holidays must have finished loading, so that no load is
      // still running when the name is typed and the save starts.
      QTRY_VERIFY(r->chargeur()->vue() && !r->chargeur()->etat().chargement && r->joursFeries() &&
                  r->joursFeries()->charge());
      r->champ(QStringLiteral("entreprise_nom"))->definirTexte(QStringLiteral("Palmeraie"));
      route = page;
      envoi = r->findChild<QPushButton*>(QStringLiteral("enregistrerEntreprise"));
    } else {
      // This variant shows its failure inside the sheet, which leaves the message bar free to tell
      // what became of the window's close.
      resultat = suivre(afficherFormulaire<qint64>(m.accueil(), &formulaireMagasinErreurDedans, false));
      QTRY_VERIFY((route = coucheDuDessus(m)));
      envoi = route->findChild<Formulaire*>()->boutonSoumettre();
    }
    const QString chemin = forme == u"réglages" ? QStringLiteral("/api/v1/admin/parametres/")
                                                : QStringLiteral("/api/v1/magasins/");
    const QByteArray reponse =
        !reussi ? R"({"statut":400,"json":{"detail":"Enseigne refusée."}})"
        : forme == u"réglages"
            ? R"({"traiter":true})"
            : R"({"statut":201,"json":{"id":9101,"enseigne":"Palmeraie","nom":"","format":"hypermarche"}})";
    // mid(1) drops the opening brace of the answer, whose fields then continue the object begun
    // here. {"statut":400,...} becomes
    // [{"chemin":"/api/v1/magasins/","delai":700,"statut":400,...}]. Each answer above must
    // therefore start with its brace.
    serveur->scripter("[{\"chemin\":\"" + chemin.toUtf8() + "\",\"delai\":700," + reponse.mid(1) + "]");
    // The route may be deleted when it closes, so from here on it is reached through a guarded
    // pointer that becomes null by itself.
    QPointer<Route> garde(route);
    QTRY_VERIFY(envoi->isVisible());
    QTest::mouseClick(envoi, Qt::LeftButton);
    QTRY_VERIFY(route->occupee());

    // The close while busy: refused, and said.
    QCloseEvent fermeture;
    // The event is sent by hand, not through close(), so that the test holds it and can read
    // whether the window refused it.
    QApplication::sendEvent(m.vue.get(), &fermeture);
    QVERIFY(!fermeture.isAccepted());
    QVERIFY(m.vue->fermetureEnAttente());
    QTRY_VERIFY(m.vue->findChild<BarreMessage*>());
    QCOMPARE(m.vue->findChild<BarreMessage*>()->texte(), TenzalApp::texteFermetureEnAttente);
    if (reussi)
      capturer(m.vue.get(), QStringLiteral("fermeture-en-attente-") + forme);
    QVERIFY(m.vue->isVisible() && garde && !garde->estFermee());
    // Closed again meanwhile: still one close on its way, and one request.
    m.vue->close();
    QVERIFY(m.vue->isVisible());

    int envois = 0;
    if (reussi) {
      // The save ends, then the window closes by itself.
      QTRY_VERIFY_WITH_TIMEOUT(!m.vue->isVisible(), 5000);
      // The sheet and the form page close with their own save, and a null guard counts as closed.
      // The settings page stays open after saving, so it is left out.
      if (forme != u"réglages")
        QVERIFY(!garde || garde->estFermee());
      if (resultat) {
        QTRY_VERIFY(resultat->has_value());
        QCOMPARE(**resultat, std::optional<qint64>(9101));
      }
    } else {
      // The failed save drops the pending close: the window must stop waiting, not close later by
      // surprise.
      QTRY_VERIFY_WITH_TIMEOUT(!m.vue->fermetureEnAttente(), 5000);
      QVERIFY(m.vue->isVisible());
      QVERIFY(garde && !garde->estFermee() && !garde->occupee());
      // What the user typed is still there, with the failure.
      QTRY_VERIFY(m.vue->findChild<BarreMessage*>());
      // The bar that announced the pending close may still be among the children, already hidden.
      // The loop keeps the last one that is not hidden, which carries the current message.
      const QList<BarreMessage*> barres = m.vue->findChildren<BarreMessage*>();
      BarreMessage* barre = nullptr;
      for (BarreMessage* b : barres)
        if (!b->isHidden())
          barre = b;
      QVERIFY(barre);
      if (forme == u"page") {
        QVERIFY(barre->erreur());
        QCOMPARE(barre->texte(), QStringLiteral("Enseigne refusée."));
        QCOMPARE(garde->findChild<FormulaireMagasin*>()->champ(QStringLiteral("enseigne"))->texte(),
                 QStringLiteral("Palmeraie"));
      } else if (forme == u"réglages") {
        QVERIFY(barre->erreur());
        QCOMPARE(barre->texte(), QStringLiteral("Enseigne refusée."));
        QCOMPARE(garde->findChild<ReglagesEntreprise*>()->champ(QStringLiteral("entreprise_nom"))->texte(),
                 QStringLiteral("Palmeraie"));
      } else {
        // The sheet already shows the server's refusal in its own label, so here the bar speaks of
        // the abandoned close instead of repeating the error.
        QCOMPARE(barre->texte(), TenzalApp::texteFermetureAbandonnee);
        QCOMPARE(garde->findChild<QLabel*>(QStringLiteral("erreurFormulaire"))->text(),
                 QStringLiteral("Enseigne refusée."));
      }
      // Nothing saving any more: the next close closes.
      m.vue->close();
      QTRY_VERIFY(!m.vue->isVisible());
    }
    // Any method but GET counts, because the forms need not save with the same one and a page may
    // also read from the path it saves to. One request must remain despite the repeated closes.
    for (const RequeteRecue& r : serveur->requetes())
      envois += r.methode != u"GET" && r.chemin == chemin;
    QCOMPARE(envois, 1);
  }
};

// The class with Q_OBJECT is defined in this .cpp, so the output of moc has to be included after
// it, as the next line does.
QTEST_MAIN(TestCouchesApplication)
#include "test_couches_application.moc"
