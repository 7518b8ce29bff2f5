// Snack bars, dialogs and bottom sheets: layers inside the main window.
#include "api/client.h"
#include "socle/theme.h"
#include "support/attente.h"
#include "support/fenetre_test.h"
#include "support/fin_requetes.h"
#include "widgets/communs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

namespace {

// Renders the widget and reads one pixel near its top left corner, so the tests compare the
// background that is really painted, not a palette or a style value. The point (3, 3) must stay
// clear of the icon and the text.
QColor fondDe(QWidget* w)
{
  return w->grab().toImage().pixelColor(3, 3);
}

// Searches the whole tree under the window, since a bar may sit in a nested host. A bar still
// awaiting deletion but already hidden is not counted. isVisible() also needs visible ancestors,
// so the window must be shown first.
QList<BarreMessage*> barres(QWidget* fenetre)
{
  QList<BarreMessage*> visibles;
  for (BarreMessage* b : fenetre->findChildren<BarreMessage*>())
    if (b->isVisible())
      visibles << b;
  return visibles;
}

// A form that closes with the text of its field.
Formulaire* formulaireTexte(QWidget* couche)
{
  // The tests pass this function itself to afficherFormulaire, which calls it with the new layer
  // as the form's parent.
  auto* f = new Formulaire(QStringLiteral("Nouveau fournisseur"),
                           {.sousTitre = QStringLiteral("Coordonnées"), .legende = true}, couche);
  auto* nom = new ChampTexte(decorationChamp(QStringLiteral("Nom"), {.obligatoire = true}));
  // The object names let a test find the fields from the layer, as dialogueOuFeuille() does with
  // "nom".
  nom->setObjectName(QStringLiteral("nom"));
  f->ajouterChamp(nom);
  auto* ville = new ChampTexte(decorationChamp(QStringLiteral("Ville")));
  ville->setObjectName(QStringLiteral("ville"));
  f->ajouterChamp(ville);
  // The form is also the context object, so the connection ends with it. The closing value is a
  // QString: annulerEtEchap() relies on that when it waits for an int.
  QObject::connect(f, &Formulaire::soumettre, f, [f, nom] { fermerFormulaire(f, nom->texte()); });
  return f;
}

} // namespace

// Qt Test runs each private slot as a test, with cleanup() after each one; a slot ending in _data
// supplies the rows of the test of the same name. The tests share no members, so each builds its
// own window.
class TestCouches : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs once before the tests; a failure here stops them all, since sizes and captures depend on
  // the font.
  void initTestCase() { QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh"); }
  void cleanup()
  {
    // Runs even after a failed check, which returns early and may leave a heap window behind.
    // topLevelWidgets() returns a list by value, so deleting does not disturb the loop.
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
  }

  void messageSucces();
  void messageErreurRemplaceLePrecedent();
  void texteDesErreurs_data();
  void texteDesErreurs();
  void sansContexte();
  void dialogueOuFeuille_data();
  void dialogueOuFeuille();
  void modePublieParLeCadre();
  void annulerEtEchap();
  void tabulationResteDansLaCouche();
  void entree_data();
  void entree();
  void enregistrementPendantLOccupation();
  void hoteDesCouches();
  void coucheDetruiteRepondRien();
};

void TestCouches::messageSucces()
{
  FenetreTest fenetre({900, 600});
  auto* page = new QWidget;
  fenetre.poser(page);
  QVERIFY(fenetre.montrer());
  // The context given is the page, not the window, so the parent check below proves that the bar
  // climbs from a nested widget to its host.
  afficherMessage(page, QStringLiteral("Article enregistré."));
  const auto visibles = barres(&fenetre);
  QCOMPARE(visibles.size(), 1);
  BarreMessage* barre = visibles.first();
  QCOMPARE(barre->texte(), QStringLiteral("Article enregistré."));
  QVERIFY(!barre->erreur());
  QCOMPARE(barre->parentWidget(), &fenetre); // inside the window, not a window of its own
  QVERIFY(!barre->isWindow());
  QCOMPARE(fondDe(barre), QColor::fromRgba(couleurs::texte));
  QCOMPARE(barre->findChild<QLabel*>(QStringLiteral("iconeMessage"))->property("icone").toString(),
           QStringLiteral("validation"));
  // Floating at the bottom, clear of the edges.
  QVERIFY(barre->geometry().bottom() < fenetre.height() - 8);
  // geometry() is in the parent's coordinates and bottom() is the last row inside the rectangle.
  // In a window 600 high, the check above accepts a bottom of at most 591.
  QVERIFY(barre->geometry().left() >= 16);
  capturer(&fenetre, QStringLiteral("message-succes"));
}

void TestCouches::messageErreurRemplaceLePrecedent()
{
  FenetreTest fenetre({900, 600});
  QVERIFY(fenetre.montrer());
  afficherMessage(&fenetre, QStringLiteral("Premier"));
  // Nothing waits between the two calls or before the count, so the first bar must be out of sight
  // by the time this one returns.
  afficherErreur(&fenetre, ErreurApi(QStringLiteral("Votre rôle ne permet pas cette action."), 403));
  const auto visibles = barres(&fenetre);
  QCOMPARE(visibles.size(), 1);
  BarreMessage* barre = visibles.first();
  QVERIFY(barre->erreur());
  QCOMPARE(barre->texte(), QStringLiteral("Votre rôle ne permet pas cette action."));
  QCOMPARE(fondDe(barre), QColor::fromRgba(couleurs::erreur));
  QCOMPARE(barre->findChild<QLabel*>(QStringLiteral("iconeMessage"))->property("icone").toString(),
           QStringLiteral("erreur"));
  capturer(&fenetre, QStringLiteral("message-erreur"));
  // The bar goes away by itself.
  QPointer<BarreMessage> garde(barre);
  // The QPointer turns null when the bar is deleted, so this proves deletion and not mere hiding.
  // The 2000 ms above the display time leave room for a slow machine; barre must not be used after
  // this.
  QTRY_VERIFY_WITH_TIMEOUT(!garde, BarreMessage::dureeAffichage + 2000);
}

void TestCouches::texteDesErreurs_data()
{
  // The number selects the exception built in the switch of texteDesErreurs(). The two text
  // columns differ only for the failure with two detail lines.
  QTest::addColumn<int>("cas");
  QTest::addColumn<QString>("snack");
  QTest::addColumn<QString>("formulaire");
  QTest::newRow("no line") << 0 << "Le nom est requis."
                           << "Le nom est requis.";
  QTest::newRow("one line: the message") << 1 << "Le nom est requis."
                                         << "Le nom est requis.";
  // With several detail lines the snack bar lists them instead of the message, joined by a
  // newline, while messageErreur() keeps to the message. A single detail line, as in the row
  // above, does not replace it.
  QTest::newRow("two lines, one per line") << 2 << "nom : requis\nville : trop longue"
                                           << "Le nom est requis.";
  QTest::newRow("transport") << 3 << messages::pasDeConnexion << messages::pasDeConnexion;
  QTest::newRow("any other failure") << 4 << "Une erreur est survenue."
                                     << "Une erreur est survenue.";
  QTest::newRow("reading error") << 5 << "Une erreur est survenue."
                                 << "Une erreur est survenue.";
}

void TestCouches::texteDesErreurs()
{
  QFETCH(int, cas);
  QFETCH(QString, snack);
  QFETCH(QString, formulaire);
  const QString message = QStringLiteral("Le nom est requis.");
  std::exception_ptr echec;
  // Each row number needs its case here; a row without one would leave echec null.
  switch (cas) {
  case 0:
    echec = std::make_exception_ptr(ErreurApi(message, 400));
    break;
  case 1:
    echec = std::make_exception_ptr(ErreurApi(message, 400, {QStringLiteral("nom : requis")}));
    break;
  case 2:
    echec = std::make_exception_ptr(
        ErreurApi(message, 400, {QStringLiteral("nom : requis"), QStringLiteral("ville : trop longue")}));
    break;
  case 3:
    // Built without a status, unlike the cases above: no HTTP answer came back, and the text
    // passes through unchanged.
    echec = std::make_exception_ptr(ErreurApi(QString::fromUtf8(messages::pasDeConnexion)));
    break;
  case 4:
    echec = std::make_exception_ptr(std::runtime_error("boom"));
    break;
  case 5:
    // The exception's own text, like "boom" above, must not reach the user: both rows expect the
    // general sentence.
    echec = std::make_exception_ptr(json::ErreurLecture("mauvaise forme"));
    break;
  }
  QCOMPARE(messageErreur(echec), formulaire);
  FenetreTest fenetre({600, 400});
  QVERIFY(fenetre.montrer());
  afficherErreur(&fenetre, echec);
  const auto visibles = barres(&fenetre);
  QCOMPARE(visibles.size(), 1);
  QCOMPARE(visibles.first()->texte(), snack);
  QVERIFY(visibles.first()->erreur());
}

void TestCouches::sansContexte()
{
  afficherMessage(nullptr, QStringLiteral("rien"));
  afficherErreur(nullptr, std::make_exception_ptr(std::runtime_error("x")));
  // Without a context there is no window to hold a bar, and none may be created for it. Zero is a
  // fair count only because cleanup() removed the windows of earlier tests.
  QCOMPARE(QApplication::topLevelWidgets().size(), 0);
}

void TestCouches::dialogueOuFeuille_data()
{
  QTest::addColumn<int>("largeur");
  QTest::addColumn<bool>("dialogue");
  // 1000 is the first width that gives a dialog and 999 the last that gives a sheet, so these rows
  // pin the limit from both sides.
  QTest::newRow("1000 px: dialog") << 1000 << true;
  QTest::newRow("1440 px: dialog") << 1440 << true;
  QTest::newRow("999 px: bottom sheet") << 999 << false;
  QTest::newRow("600 px: bottom sheet") << 600 << false;
}

void TestCouches::dialogueOuFeuille()
{
  QFETCH(int, largeur);
  QFETCH(bool, dialogue);
  FenetreTest fenetre({largeur, 720});
  auto* page = new QLineEdit;
  fenetre.poser(page);
  QVERIFY(fenetre.montrer());
  // Counted once the test window is shown, so that a difference could only come from the form.
  const int fenetresAvant = QApplication::topLevelWidgets().size();

  // The result is two optionals deep. The outer one is filled when the form has answered; the
  // inner one holds the value, or nullopt when the form closed without one.
  const Suivi<QString> resultat = suivre(afficherFormulaire<QString>(page, &formulaireTexte));
  // Looked up without waiting: the layer must exist as soon as afficherFormulaire hands back its
  // task.
  auto* couche = fenetre.findChild<Couche*>();
  QVERIFY(couche);
  QCOMPARE(QApplication::topLevelWidgets().size(), fenetresAvant); // a layer, not a window
  QCOMPARE(couche->parentWidget(), &fenetre);
  QCOMPARE(couche->geometry(), fenetre.rect());
  QCOMPARE(couche->forme(), dialogue ? Couche::Forme::Dialogue : Couche::Forme::Feuille);
  // In the layer's coordinates, which match the window's because the layer fills it.
  const QRect panneau = couche->panneau()->geometry();
  if (dialogue) {
    QVERIFY(panneau.width() <= 560);
    QCOMPARE(panneau.width(), 560);
    // QRect::center() rounds down. At 1000 px both centres are 499: the window spans 0 to 999 and
    // a 560 px panel spans 220 to 779.
    QCOMPARE(panneau.center().x(), fenetre.rect().center().x());
    QVERIFY(panneau.bottom() < fenetre.height() - 1);
  } else {
    QCOMPARE(panneau.width(), largeur);
    QCOMPARE(panneau.left(), 0);
    // QRect::bottom() is top + height - 1, so in a window 720 high the sheet touches the edge at
    // 719.
    QCOMPARE(panneau.bottom(), fenetre.height() - 1);
  }
  // The page below does not get the keyboard while the layer is open.
  auto* nom = couche->findChild<ChampTexte*>(QStringLiteral("nom"));
  QVERIFY(nom);
  // The focus arrives through the event loop, hence the wait. On failure the message names the
  // widget that holds it instead.
  QTRY_VERIFY2(nom->ligne()->hasFocus(),
               QApplication::focusWidget()
                   ? qPrintable(QApplication::focusWidget()->objectName() +
                                QApplication::focusWidget()->metaObject()->className())
                   : "none");
  // The keys go to whatever has the focus, so a layer that let it slip would fill the page's
  // field, checked next.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Imprimerie du Sud"));
  QCOMPARE(page->text(), QString());
  if (largeur == 1000 || largeur == 999)
    capturer(&fenetre, dialogue ? QStringLiteral("formulaire-dialogue-1000")
                                : QStringLiteral("formulaire-feuille-999"));

  QTest::mouseClick(couche->findChild<QPushButton*>(QStringLiteral("soumettre")), Qt::LeftButton);
  QTRY_VERIFY(resultat->has_value());
  QCOMPARE(**resultat, std::optional<QString>(QStringLiteral("Imprimerie du Sud")));
  // The answer may come before the layer is destroyed, so its removal is waited for separately.
  QTRY_VERIFY(!fenetre.findChild<Couche*>());
}

void TestCouches::modePublieParLeCadre()
{
  // The frame's flag wins over the width: a user who must change the password gets no dialog.
  FenetreTest fenetre({1280, 720});
  auto* cadre = new QWidget;
  auto* page = new QWidget(cadre);
  fenetre.poser(cadre);
  QVERIFY(fenetre.montrer());
  // With no flag set, the 1280 px width decides. The flag set next is on the parent, so the lookup
  // has to climb from the page.
  QVERIFY(estEnModeBureau(page));
  cadre->setProperty("modeBureau", false);
  QVERIFY(!estEnModeBureau(page));
  afficherFormulaire<QString>(page, &formulaireTexte);
  QCOMPARE(fenetre.findChild<Couche*>()->forme(), Couche::Forme::Feuille);
  // Removes the first layer at once, so that the lookups below can only find the second.
  delete fenetre.findChild<Couche*>();
  // And forced by the caller.
  afficherFormulaire<QString>(page, &formulaireTexte, true);
  // The frame's flag is still false here, so the caller's third argument outranks both flag and
  // width.
  QCOMPARE(fenetre.findChildren<Couche*>().size(), 1);
  QCOMPARE(fenetre.findChild<Couche*>()->forme(), Couche::Forme::Dialogue);
}

void TestCouches::annulerEtEchap()
{
  FenetreTest fenetre({1200, 720});
  auto* avant = new QLineEdit;
  fenetre.poser(avant);
  QVERIFY(fenetre.montrer());
  // Gives the layer a known widget to hand the focus back to.
  avant->setFocus();
  QTRY_VERIFY(avant->hasFocus());
  Suivi<QString> resultat = suivre(afficherFormulaire<QString>(&fenetre, &formulaireTexte));
  QTest::mouseClick(fenetre.findChild<QPushButton*>(QStringLiteral("annuler")), Qt::LeftButton);
  QTRY_VERIFY(resultat->has_value());
  QCOMPARE(**resultat, std::nullopt);
  QVERIFY(avant->hasFocus()); // the focus comes back where it was

  resultat = suivre(afficherFormulaire<QString>(&fenetre, &formulaireTexte));
  // Escape is sent to the focused widget, so the focus must have moved into the layer first;
  // otherwise the key would reach the field below.
  QTRY_VERIFY(QApplication::focusWidget() &&
              fenetre.findChild<Couche*>()->isAncestorOf(QApplication::focusWidget()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTRY_VERIFY(resultat->has_value());
  QCOMPARE(**resultat, std::nullopt);

  // A value of another type answers none.
  const Suivi<int> entier = suivre(afficherFormulaire<int>(&fenetre, &formulaireTexte));
  // formulaireTexte closes with a QString while the caller awaits an int. The mismatch gives
  // nullopt, just as a cancel does, and no conversion is tried.
  QTest::mouseClick(fenetre.findChild<QPushButton*>(QStringLiteral("soumettre")), Qt::LeftButton);
  QTRY_VERIFY(entier->has_value());
  QCOMPARE(**entier, std::nullopt);
}

void TestCouches::tabulationResteDansLaCouche()
{
  FenetreTest fenetre({1200, 720});
  auto* dessous = new QLineEdit;
  dessous->setObjectName(QStringLiteral("dessous"));
  fenetre.poser(dessous);
  QVERIFY(fenetre.montrer());
  afficherFormulaire<QString>(&fenetre, &formulaireTexte);
  Couche* couche = fenetre.findChild<Couche*>();
  QTRY_VERIFY(QApplication::focusWidget() && couche->isAncestorOf(QApplication::focusWidget()));
  // Twelve presses exceed the form's two fields and two buttons, so the focus passes the end of
  // the chain, where it could slip out to the field below. Checking after each press catches a
  // brief escape too.
  for (int i = 0; i < 12; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(couche->isAncestorOf(QApplication::focusWidget()));
  }
  QVERIFY(!dessous->hasFocus());
}

// Enter presses the focused button, and in a layer confirms through its enabled confirm button,
// as a one-field dialog such as "Nouveau sous-traitant" does.
void TestCouches::entree_data()
{
  // The name is turned into a widget by entree(). "champ" and "champPave" both mean the text field
  // and differ only in the key sent.
  QTest::addColumn<QString>("focus");
  QTest::addColumn<bool>("desactive");  // the confirm button disabled
  QTest::addColumn<QString>("attendu"); // the value the dialog closes with; "-" while it stays open
  QTest::newRow("dans le champ : confirme") << "champ" << false << "Atelier Sfax";
  QTest::newRow("pavé numérique dans le champ : confirme") << "champPave" << false << "Atelier Sfax";
  QTest::newRow("sur « Créer » : l’active") << "creer" << false << "Atelier Sfax";
  // The empty text stands for nullopt: Enter on the focused cancel button presses that button and
  // does not confirm, even with a name typed.
  QTest::newRow("sur « Annuler » : l’active") << "annuler" << false << "";
  QTest::newRow("sur la couche : confirme") << "couche" << false << "Atelier Sfax";
  QTest::newRow("« Créer » désactivé : rien") << "champ" << true << "-";
}

void TestCouches::entree()
{
  QFETCH(QString, focus);
  QFETCH(bool, desactive);
  QFETCH(QString, attendu);
  FenetreTest fenetre({1200, 720});
  fenetre.poser(new QWidget);
  QVERIFY(fenetre.montrer());
  ChampTexte* nom = nullptr;
  Formulaire* formulaire = nullptr;
  // Run by afficherFormulaire, it fills nom and formulaire in the enclosing test. Everything is
  // captured by reference, so the signal must not fire once entree() has returned.
  const std::function<QWidget*(QWidget*)> construire = [&](QWidget* couche) {
    formulaire = new Formulaire(QStringLiteral("Nouveau sous-traitant"),
                                {.libelleSoumission = QStringLiteral("Créer")}, couche);
    nom = new ChampTexte(decorationChamp(QStringLiteral("Nom du sous-traitant")));
    formulaire->ajouterChamp(nom);
    QObject::connect(formulaire, &Formulaire::soumettre, formulaire,
                     [&] { fermerFormulaire(formulaire, nom->texte().trimmed()); });
    return formulaire;
  };
  Suivi<QString> resultat = suivre(afficherFormulaire<QString>(&fenetre, construire));
  // nom stays null until the builder has run, and the macro evaluates the whole condition again at
  // each try.
  QTRY_VERIFY(nom && nom->ligne()->hasFocus());
  QTest::keyClicks(nom->ligne(), QStringLiteral("Atelier Sfax"));
  formulaire->boutonSoumettre()->setEnabled(!desactive);
  QWidget* cible = nom->ligne();
  if (focus == u"creer")
    cible = formulaire->boutonSoumettre();
  else if (focus == u"annuler")
    cible = formulaire->boutonAnnuler();
  else if (focus == u"couche")
    cible = fenetre.findChild<Couche*>();
  cible->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(cible->hasFocus());
  // Qt has two keys here: Key_Return on the main keyboard and Key_Enter, with the keypad modifier,
  // on the numeric pad. Both must confirm.
  QTest::keyClick(cible, focus == u"champPave" ? Qt::Key_Enter : Qt::Key_Return,
                  focus == u"champPave" ? Qt::KeypadModifier : Qt::NoModifier);
  if (attendu == u"-") {
    // There is nothing to wait for when nothing should happen, so pending events are run first to
    // let a wrong confirmation show itself.
    traiterEvenements();
    QVERIFY(!resultat->has_value());
    QVERIFY(fenetre.findChild<Couche*>()->isVisible());
    return;
  }
  QTRY_VERIFY(resultat->has_value());
  QCOMPARE(**resultat, attendu.isEmpty() ? std::nullopt : std::optional<QString>(attendu));
}

// While busy, the submit button reads "Enregistrement…" and both buttons are disabled; after, the
// submit's own label is back.
void TestCouches::enregistrementPendantLOccupation()
{
  FenetreTest fenetre({1200, 720});
  fenetre.poser(new QWidget);
  QVERIFY(fenetre.montrer());
  afficherFormulaire<QString>(&fenetre, &formulaireTexte);
  auto* f = fenetre.findChild<Formulaire*>();
  QTRY_VERIFY(f);
  // formulaireTexte sets no submit label, so this is the default one, and the one that must return
  // after the busy state.
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Enregistrer"));
  f->definirOccupe(true);
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Enregistrement…"));
  QVERIFY(!f->boutonSoumettre()->isEnabled());
  QVERIFY(!f->boutonAnnuler()->isEnabled());
  // The busy state set on the form must reach its layer too, and be lifted there with it.
  QVERIFY(fenetre.findChild<Couche*>()->occupee());
  f->definirOccupe(false);
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Enregistrer"));
  QVERIFY(f->boutonSoumettre()->isEnabled());
  QVERIFY(!fenetre.findChild<Couche*>()->occupee());
}

void TestCouches::hoteDesCouches()
{
  // A page area marked as host receives the layers and the snack bar; the side bar stays clear.
  FenetreTest fenetre({1280, 720});
  auto* zone = new QWidget;
  // The mark is a dynamic property on an ancestor; the page passed as context carries nothing
  // itself.
  zone->setProperty("hoteCouches", true);
  auto* page = new QWidget(zone);
  fenetre.poser(zone);
  QVERIFY(fenetre.montrer());
  afficherFormulaire<QString>(page, &formulaireTexte);
  QCOMPARE(fenetre.findChild<Couche*>()->parentWidget(), zone);
  afficherMessage(page, QStringLiteral("ok"));
  QCOMPARE(barres(&fenetre).first()->parentWidget(), zone);
  // A snack bar from elsewhere in the window still replaces it: one at a time.
  afficherMessage(&fenetre, QStringLiteral("autre"));
  // The first bar hangs from the zone and the second was asked for from the window, so the
  // replacement has to look beyond a single parent.
  QCOMPARE(barres(&fenetre).size(), 1);
  QCOMPARE(barres(&fenetre).first()->texte(), QStringLiteral("autre"));
}

void TestCouches::coucheDetruiteRepondRien()
{
  // On the heap, unlike in the other tests, so that it can be destroyed while the form is still
  // waiting.
  auto* fenetre = new FenetreTest({1200, 720});
  QVERIFY(fenetre->montrer());
  const Suivi<QString> resultat = suivre(afficherFormulaire<QString>(fenetre, &formulaireTexte));
  delete fenetre; // the window closes with the form open
  // A destroyed layer must still complete the task; otherwise the caller would wait forever. The
  // tracker does not belong to the window and can be read after its deletion.
  QTRY_VERIFY(resultat->has_value());
  QCOMPARE(**resultat, std::nullopt);
}

// Supplies main() with a QApplication. The .moc include after it is needed because a class with
// Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestCouches)
#include "test_couches.moc"
