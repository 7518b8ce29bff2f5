// Form fields: reading numbers, the required star, the form's buttons, the date field and its
// pickers, the choice chips.
#include "outils/horloge.h"
#include "socle/theme.h"
#include "support/fenetre_test.h"
#include "support/fin_requetes.h"
#include "widgets/communs.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

// Both types are used as data columns and so have to travel in a QVariant. The declarations stand
// outside the namespace, as the macro requires.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(Majuscules)

namespace {

// Returns the first layer still open, or null. A closed layer can remain among the window's
// children for a while, so finding a Couche is not enough; the tests take null to mean that no
// picker is open.
Couche* couche(QWidget* fenetre)
{
  for (Couche* c : fenetre->findChildren<Couche*>())
    if (!c->estFermee())
      return c;
  return nullptr;
}

// Clicks a button of the open layer, found by object name. A failed QVERIFY leaves only this
// helper: the test is marked as failed, but its caller carries on with the next line.
void cliquer(QWidget* fenetre, const char* nom)
{
  Couche* c = couche(fenetre);
  QVERIFY(c);
  auto* bouton = c->findChild<QPushButton*>(QString::fromLatin1(nom));
  QVERIFY(bouton);
  QTest::mouseClick(bouton, Qt::LeftButton);
}

} // namespace

// The field tests share one path: put the widget in a FenetreTest, show it, act with simulated
// keys or clicks, then compare the signals and the value. Picker tests fetch the open layer again
// after each step, because confirming a date can replace the calendar with a time layer. Results
// that arrive through the event loop are awaited with the QTRY macros.
class TestChamps : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh"); }

  void champNombreLit_data();
  void champNombreLit();
  void champNombreDecoration();
  void libelleEtLegende();
  void majuscules_data();
  void majuscules();
  void formulaireOccupe();
  void champDateTexte();
  void champDateEffacer();
  void champDateDesactive();
  void choixDeLaDate();
  void choixAvecHeure();
  void choixHeureAnnule();
  void choixDateAnnule_data();
  void choixDateAnnule();
  void boutonsChoix();
};

// An empty optional stands for text that does not read as a number, as distinct from zero.
void TestChamps::champNombreLit_data()
{
  QTest::addColumn<QString>("frappe");
  QTest::addColumn<std::optional<double>>("valeur");
  QTest::newRow("decimal comma") << "12,5" << std::optional<double>(12.5);
  // Spaces between groups are dropped and the comma is the decimal mark: "1 234,75" reads as
  // 1234.75.
  QTest::newRow("grouped with spaces") << "1 234,75" << std::optional<double>(1234.75);
  QTest::newRow("decimal point") << "0.5" << std::optional<double>(0.5);
  QTest::newRow("negative") << "-3" << std::optional<double>(-3);
  QTest::newRow("two commas") << "12,5,3" << std::optional<double>();
  QTest::newRow("letters") << "douze" << std::optional<double>();
  // The suffix is only decoration, so a unit typed by hand makes the text unreadable as a number.
  QTest::newRow("unit typed in") << "12cm" << std::optional<double>();
  // QString's own number conversion accepts "inf", so the field has to refuse it itself.
  QTest::newRow("infinity") << "inf" << std::optional<double>();
}

void TestChamps::champNombreLit()
{
  QFETCH(QString, frappe);
  QFETCH(std::optional<double>, valeur);
  FenetreTest fenetre({600, 300});
  auto* champ = new ChampNombre(QStringLiteral("Largeur"), {.suffixe = QStringLiteral("cm")});
  fenetre.poser(champ);
  QVERIFY(fenetre.montrer());
  // The signal carries the text as typed, not the number, and comes once for each key: "12,5"
  // gives four signals, the last holding "12,5".
  QSignalSpy changes(champ, &ChampNombre::change);
  QTest::keyClicks(champ->ligne(), frappe);
  QCOMPARE(champ->texte(), frappe); // nothing is filtered
  QCOMPARE(changes.size(), frappe.size());
  QCOMPARE(changes.last().first().toString(), frappe);
  QCOMPARE(champ->valeur(), valeur);
}

void TestChamps::champNombreDecoration()
{
  FenetreTest fenetre({600, 300});
  auto* champ = new ChampNombre(QStringLiteral("Prix"), {.suffixe = QStringLiteral("DT HT"),
                                                         .entier = true,
                                                         .autofocus = true,
                                                         .obligatoire = true,
                                                         .aide = QStringLiteral("Hors taxes")});
  // A second field, used only to check that actif = false disables the input.
  auto* inactif = new ChampNombre(QStringLiteral("Poids"), {.actif = false});
  fenetre.poser(champ);
  fenetre.poser(inactif);
  QVERIFY(fenetre.montrer());
  // Focus depends on the window being activated, which takes a few turns of the event loop, hence
  // the retry.
  QTRY_VERIFY(champ->ligne()->hasFocus()); // autofocus
  QVERIFY(qobject_cast<LibelleObligatoire*>(champ->libelle()));
  QCOMPARE(champ->suffixe()->text(), QStringLiteral("DT HT"));
  QVERIFY(champ->suffixe()->isVisible());
  // The suffix sits inside the field, at its end, and the text stops before it.
  QVERIFY(champ->suffixe()->geometry().right() < champ->ligne()->width());
  // Reserving at least the suffix's width as text margin keeps a long number from running under
  // it.
  QVERIFY(champ->ligne()->textMargins().right() >= champ->suffixe()->width());
  QCOMPARE(champ->aide()->text(), QStringLiteral("Hors taxes"));
  // A whole-number field asks an on-screen keyboard for digits. This is a hint, not a filter on
  // what is typed.
  QVERIFY(champ->ligne()->inputMethodHints() & Qt::ImhDigitsOnly);
  QVERIFY(!inactif->ligne()->isEnabled());
}

void TestChamps::majuscules_data()
{
  QTest::addColumn<Majuscules>("majuscules");
  QTest::addColumn<bool>("plusieursLignes");
  QTest::addColumn<QString>("tape");
  QTest::addColumn<QString>("attendu");
  const auto phrases = Majuscules::phrases;
  const auto mots = Majuscules::mots;
  QTest::newRow("sentences") << phrases << false << "bache facade. deux poses! ok? oui"
                             << "Bache facade. Deux poses! Ok? Oui";
  // A point starts a new sentence only when a space follows, so "3.5" is left alone while "m. fin"
  // gives "m. Fin".
  QTest::newRow("no space after the point") << phrases << false << "3.5 m. fin"
                                            << "3.5 m. Fin";
  QTest::newRow("leading spaces") << phrases << false << "  vitrine"
                                  << "  Vitrine";
  QTest::newRow("capitals typed stay") << phrases << false << "PVC. Alu"
                                       << "PVC. Alu";
  // A new line counts as a new sentence only after closing punctuation: "cour." capitalises
  // "Fixer", but "haut" has no point, so "sans" stays in lower case.
  QTest::newRow("sentences over lines") << phrases << true << "acces cour.\nfixer haut\nsans point"
                                        << "Acces cour.\nFixer haut\nsans point";
  // The double space must survive: letters change case, but nothing is added or removed.
  QTest::newRow("words") << mots << false << "maison ben salah  sarl"
                         << "Maison Ben Salah  Sarl";
  // For words, a line break separates just as a space does, whatever comes before it.
  QTest::newRow("words over lines") << mots << true << "rue x\nsfax"
                                    << "Rue X\nSfax";
}

void TestChamps::majuscules()
{
  QFETCH(Majuscules, majuscules);
  QFETCH(bool, plusieursLignes);
  QFETCH(QString, tape);
  QFETCH(QString, attendu);
  FenetreTest fenetre({500, 300});
  auto* champ = new ChampTexte(decorationChamp(QStringLiteral("Titre")), nullptr, plusieursLignes);
  // The rule is attached before any typing, since it acts on the keys as they come and not on text
  // already there.
  mettreMajuscules(champ, majuscules);
  fenetre.poser(champ);
  QVERIFY(fenetre.montrer());
  champ->editeur()->setFocus();
  // The text is typed line by line, with a real Return key between lines, so the line break
  // reaches the editor as it would from a keyboard.
  const QStringList lignes = tape.split(u'\n');
  for (qsizetype i = 0; i < lignes.size(); ++i) {
    if (i > 0)
      QTest::keyClick(champ->editeur(), Qt::Key_Return);
    QTest::keyClicks(champ->editeur(), lignes[i]);
  }
  QCOMPARE(champ->texte(), attendu);
  // Text set by the program is left as it is.
  champ->definirTexte(QStringLiteral("bas de casse"));
  QCOMPARE(champ->texte(), QStringLiteral("bas de casse"));
}

// The star is only visual: the accessible names say "obligatoire" in words so that a screen reader
// gets the same information.
void TestChamps::libelleEtLegende()
{
  LibelleObligatoire libelle(QStringLiteral("Client"));
  QCOMPARE(libelle.accessibleName(), QStringLiteral("Client, obligatoire"));
  QVERIFY(libelle.text().startsWith(QStringLiteral("Client<span")));
  // Compares the exact rich text, so a change to the star's colour or markup must be made here
  // too.
  QVERIFY(libelle.text().contains(QStringLiteral("color:#b42318\"> *</span>")));
  LegendeObligatoire legende;
  QCOMPARE(legende.accessibleName(), QStringLiteral("Les champs marqués d’une étoile sont obligatoires"));
  QVERIFY(legende.text().contains(QStringLiteral("champ obligatoire")));
  ChampTexte requis(decorationChamp(QStringLiteral("Nom"), {.obligatoire = true}));
  QCOMPARE(requis.libelle()->accessibleName(), QStringLiteral("Nom, obligatoire"));
  // The last argument asks for several lines, which is what makes zone() available. Without
  // obligatoire the field keeps a plain label.
  ChampTexte simple(decorationChamp(QStringLiteral("Note"), {.exemple = QStringLiteral("Facultatif")}),
                    nullptr, true);
  QVERIFY(!qobject_cast<LibelleObligatoire*>(simple.libelle()));
  QVERIFY(simple.zone());
  QCOMPARE(simple.zone()->placeholderText(), QStringLiteral("Facultatif"));
}

void TestChamps::formulaireOccupe()
{
  FenetreTest fenetre({800, 600});
  auto* f = new Formulaire(QStringLiteral("Congé"), {.libelleSoumission = QStringLiteral("Envoyer")});
  auto* extra = new QPushButton(QStringLiteral("Supprimer"));
  // The extra button is added before the fields on purpose: its place and the Tab order, both
  // checked below, must not follow the order of these calls.
  f->ajouterAction(extra);
  auto* debut = new ChampDate(QStringLiteral("Début"), std::nullopt);
  auto* fin = new ChampDate(QStringLiteral("Fin"), std::nullopt);
  f->ajouterChamp(debut);
  f->ajouterChamp(fin);
  fenetre.poser(f);
  QVERIFY(fenetre.montrer());
  QSignalSpy soumis(f, &Formulaire::soumettre);
  QSignalSpy annule(f, &Formulaire::annule);
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Envoyer"));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QCOMPARE(soumis.size(), 1);
  // While busy, both buttons are disabled, so the two clicks below must leave the counts at 1 and
  // 0. Releasing the form makes "Annuler" work again.
  f->definirOccupe(true);
  QVERIFY(!f->boutonSoumettre()->isEnabled());
  QVERIFY(!f->boutonAnnuler()->isEnabled());
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTest::mouseClick(f->boutonAnnuler(), Qt::LeftButton);
  QCOMPARE(soumis.size(), 1);
  QCOMPARE(annule.size(), 0);
  f->definirOccupe(false);
  QTest::mouseClick(f->boutonAnnuler(), Qt::LeftButton);
  QCOMPARE(annule.size(), 1);
  // The extra action stands between the submit button and "Annuler".
  QVERIFY(extra->y() > f->boutonSoumettre()->y() && extra->y() < f->boutonAnnuler()->y());
  // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A button at y = 100
  // and 40 high has its bottom at 139; the next one at 148 leaves 148 - 139 - 1 = 8.
  QCOMPARE(extra->y() - f->boutonSoumettre()->geometry().bottom() - 1, 8);
  QCOMPARE(f->boutonAnnuler()->y() - extra->geometry().bottom() - 1, 8);
  QCOMPARE(fin->y() - debut->geometry().bottom() - 1, 10); // fields 10 apart
  // Tab goes through the fields first, although they were added after the buttons were made.
  f->boutonSoumettre()->setFocus();
  // Going back from the submit button must reach the last field. The focus lands on a widget
  // inside the ChampDate, so the check is on its ancestor.
  QTest::keyClick(f->boutonSoumettre(), Qt::Key_Backtab);
  QVERIFY(fin->isAncestorOf(QApplication::focusWidget()));
}

void TestChamps::champDateTexte()
{
  const QDateTime moment(QDate(2026, 3, 5), QTime(14, 30));
  // The third argument adds the time to the text. Without it the same moment shows its date alone,
  // and the 14:30 is not displayed.
  ChampDate avecHeure(QStringLiteral("Pose"), moment, true);
  QCOMPARE(avecHeure.texte(), QStringLiteral("05/03/2026 à 14:30"));
  ChampDate jour(QStringLiteral("Livraison"), moment);
  QCOMPARE(jour.texte(), QStringLiteral("05/03/2026"));
  ChampDate vide(QStringLiteral("Livraison"), std::nullopt);
  QCOMPARE(vide.texte(), QString());
  // The picker's range, both ends included.
  const QDateTime maintenant(QDate(2026, 7, 14), QTime(10, 0));
  // The range runs from 1 January two years back to 1 January three years ahead, whatever the day:
  // any moment in 2026 gives 2024 and 2029.
  QCOMPARE(ChampDate::premiereDate(maintenant), QDate(2024, 1, 1));
  QCOMPARE(ChampDate::derniereDate(maintenant), QDate(2029, 1, 1));
}

void TestChamps::champDateEffacer()
{
  FenetreTest fenetre({600, 300});
  // The arguments after the value are, in order: with a time, active, can be cleared.
  auto* champ = new ChampDate(QStringLiteral("Livraison"), QDateTime(horloge::aujourdhui(), QTime(0, 0)),
                              false, true, true);
  fenetre.poser(champ);
  QVERIFY(fenetre.montrer());
  auto* effacer = champ->findChild<QToolButton*>(QStringLiteral("effacer"));
  QVERIFY(effacer->isVisible());
  QCOMPARE(effacer->toolTip(), QStringLiteral("Effacer"));
  // The clear button and the calendar icon take turns: one shows while there is a value to clear,
  // the other when the field is empty.
  QVERIFY(!champ->findChild<QLabel*>(QStringLiteral("iconeCalendrier"))->isVisible());
  QSignalSpy changes(champ, &ChampDate::change);
  QTest::mouseClick(effacer, Qt::LeftButton);
  QCOMPARE(changes.size(), 1);
  // Clearing is reported as a change that carries an empty optional.
  QCOMPARE(changes.first().first().value<std::optional<QDateTime>>(), std::nullopt);
  QCOMPARE(champ->texte(), QString());
  QVERIFY(!effacer->isVisible());
  QVERIFY(champ->findChild<QLabel*>(QStringLiteral("iconeCalendrier"))->isVisible());
  QVERIFY(!couche(&fenetre)); // clearing opens no picker
}

void TestChamps::champDateDesactive()
{
  FenetreTest fenetre({600, 300});
  // Has a value and a time but is inactive, so neither clearing nor picking may be offered.
  auto* champ = new ChampDate(QStringLiteral("Livraison"), horloge::maintenant(), true, false);
  fenetre.poser(champ);
  QVERIFY(fenetre.montrer());
  QVERIFY(!champ->findChild<QToolButton*>(QStringLiteral("effacer"))->isVisible());
  QVERIFY(champ->findChild<QLabel*>(QStringLiteral("iconeCalendrier"))->isVisible());
  QTest::mouseClick(champ->findChild<QLineEdit*>(), Qt::LeftButton);
  // Lets pending events run first, so that a picker opened with a delay would be caught by the
  // next check.
  traiterEvenements();
  QVERIFY(!couche(&fenetre));
}

void TestChamps::choixDeLaDate()
{
  FenetreTest fenetre({1200, 800});
  auto* champ = new ChampDate(QStringLiteral("Livraison"), std::nullopt);
  fenetre.poser(champ);
  QVERIFY(fenetre.montrer());
  QSignalSpy changes(champ, &ChampDate::change);
  QTest::mouseClick(champ->findChild<QLineEdit*>(), Qt::LeftButton);
  QVERIFY(couche(&fenetre));
  auto* calendrier = couche(&fenetre)->findChild<QCalendarWidget*>(QStringLiteral("calendrier"));
  QVERIFY(calendrier);
  const QDate aujourdhui = horloge::aujourdhui();
  // With no value in the field, the calendar starts on today.
  QCOMPARE(calendrier->selectedDate(), aujourdhui);
  QCOMPARE(calendrier->minimumDate(), QDate(aujourdhui.year() - 2, 1, 1));
  QCOMPARE(calendrier->maximumDate(), QDate(aujourdhui.year() + 3, 1, 1));
  capturer(&fenetre, QStringLiteral("choix-date"));
  const QDate choisie = aujourdhui.addDays(10);
  calendrier->setSelectedDate(choisie);
  cliquer(&fenetre, "validerChoix");
  // The choice reaches the field after the layer closes, through the event loop, so the signal is
  // awaited.
  QTRY_COMPARE(changes.size(), 1);
  // A field without a time gives midnight of the chosen day.
  const QDateTime attendu(choisie, QTime(0, 0));
  QCOMPARE(changes.first().first().value<std::optional<QDateTime>>(), std::optional<QDateTime>(attendu));
  QCOMPARE(champ->valeur(), std::optional<QDateTime>(attendu));
  QCOMPARE(champ->texte(), choisie.toString(QStringLiteral("dd/MM/yyyy")));
}

void TestChamps::choixAvecHeure()
{
  FenetreTest fenetre({1200, 800});
  // With a time, the choice takes two layers: first the calendar, then the hour. The change is
  // reported once, after the second.
  auto* champ = new ChampDate(QStringLiteral("Pose"), std::nullopt, true);
  fenetre.poser(champ);
  QVERIFY(fenetre.montrer());
  QSignalSpy changes(champ, &ChampDate::change);
  QTest::mouseClick(champ->findChild<QLineEdit*>(), Qt::LeftButton);
  const QDate choisie = horloge::aujourdhui().addDays(3);
  couche(&fenetre)->findChild<QCalendarWidget*>()->setSelectedDate(choisie);
  cliquer(&fenetre, "validerChoix");
  // Just after the first confirmation there may be no open layer, or not yet the right one. Both
  // are tested before the time editor is used.
  QTRY_VERIFY(couche(&fenetre) && couche(&fenetre)->findChild<QTimeEdit*>(QStringLiteral("choixHeure")));
  auto* heure = couche(&fenetre)->findChild<QTimeEdit*>(QStringLiteral("choixHeure"));
  QCOMPARE(heure->time(), QTime(9, 0)); // no value: 09:00
  heure->setTime(QTime(16, 45));
  cliquer(&fenetre, "validerChoix");
  QTRY_COMPARE(changes.size(), 1);
  QCOMPARE(champ->valeur(), std::optional<QDateTime>(QDateTime(choisie, QTime(16, 45))));
  QCOMPARE(champ->texte(), choisie.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à 16:45"));
}

void TestChamps::choixHeureAnnule()
{
  FenetreTest fenetre({1200, 800});
  // The 12 seconds matter: the time picker shows 14:30 only, so a value rebuilt from it would lose
  // them and fail the comparison at the end.
  const QDateTime avant(horloge::aujourdhui(), QTime(14, 30, 12));
  auto* champ = new ChampDate(QStringLiteral("Pose"), avant, true);
  fenetre.poser(champ);
  QVERIFY(fenetre.montrer());
  QSignalSpy changes(champ, &ChampDate::change);
  QTest::mouseClick(champ->findChild<QLineEdit*>(), Qt::LeftButton);
  couche(&fenetre)->findChild<QCalendarWidget*>()->setSelectedDate(horloge::aujourdhui().addDays(1));
  cliquer(&fenetre, "validerChoix");
  QTRY_VERIFY(couche(&fenetre) && couche(&fenetre)->findChild<QTimeEdit*>());
  QCOMPARE(couche(&fenetre)->findChild<QTimeEdit*>()->time(), QTime(14, 30)); // the value's hour and minute
  // The date was already confirmed, but giving up at the hour abandons the whole choice.
  cliquer(&fenetre, "annulerChoix");
  QTRY_VERIFY(!couche(&fenetre));
  // Runs what is still queued after the layer has gone, so that a late change signal would be
  // counted.
  traiterEvenements();
  QCOMPARE(changes.size(), 0);
  QCOMPARE(champ->valeur(), std::optional<QDateTime>(avant)); // not even the date changed
  // The field can be picked again afterwards.
  QTest::mouseClick(champ->findChild<QLineEdit*>(), Qt::LeftButton);
  QVERIFY(couche(&fenetre));
}

void TestChamps::choixDateAnnule_data()
{
  // The two ways out, the Escape key and the cancel button, must leave the field in the same
  // state.
  QTest::addColumn<bool>("parEchap");
  QTest::newRow("Échap") << true;
  QTest::newRow("Annuler") << false;
}

void TestChamps::choixDateAnnule()
{
  QFETCH(bool, parEchap);
  FenetreTest fenetre({800, 800});
  auto* champ = new ChampDate(QStringLiteral("Livraison"), std::nullopt);
  fenetre.poser(champ);
  QVERIFY(fenetre.montrer());
  QSignalSpy changes(champ, &ChampDate::change);
  QTest::mouseClick(champ->findChild<QLineEdit*>(), Qt::LeftButton);
  QVERIFY(couche(&fenetre));
  // Escape is sent to whatever holds the focus, so this also checks that the picker took it on
  // opening.
  if (parEchap)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  else
    cliquer(&fenetre, "annulerChoix");
  QTRY_VERIFY(!couche(&fenetre));
  traiterEvenements();
  QCOMPARE(changes.size(), 0);
  QCOMPARE(champ->valeur(), std::nullopt);
  // The calendar opens again, and a date chosen then is taken.
  QTest::mouseClick(champ->findChild<QLineEdit*>(), Qt::LeftButton);
  QVERIFY(couche(&fenetre));
  auto* calendrier = couche(&fenetre)->findChild<QCalendarWidget*>(QStringLiteral("calendrier"));
  QVERIFY(calendrier);
  // Counted from the date the calendar shows, so the choice really differs from its starting
  // selection.
  const QDate choisie = calendrier->selectedDate().addDays(2);
  calendrier->setSelectedDate(choisie);
  cliquer(&fenetre, "validerChoix");
  QTRY_COMPARE(changes.size(), 1);
  QCOMPARE(champ->valeur(), std::optional<QDateTime>(QDateTime(choisie, QTime(0, 0))));
}

void TestChamps::boutonsChoix()
{
  FenetreTest fenetre({320, 400});
  QStringList touches;
  // The chips start with no choice, the empty list, and report a tap through the callback with the
  // value of the chip, not its label.
  auto* choix =
      new BoutonsChoix<QString>({{QStringLiteral("urgent"), QStringLiteral("Urgente")},
                                 {QStringLiteral("normal"), QStringLiteral("Normale")},
                                 {QStringLiteral("basse"), QStringLiteral("Basse")},
                                 {QStringLiteral("attente"), QStringLiteral("En attente du client")}},
                                {}, [&touches](const QString& v) { touches << v; });
  fenetre.poser(choix);
  QVERIFY(fenetre.montrer());
  for (int i = 0; i < choix->nombre(); ++i) {
    QVERIFY(!choix->puce(i)->isChecked());
    // At least 40 high, to stay easy to touch.
    QVERIFY(choix->puce(i)->height() >= 40);
  }
  // Wrapped onto a second line in a narrow window, 8 apart.
  QVERIFY(choix->puce(3)->y() > choix->puce(0)->y());
  QCOMPARE(choix->puce(1)->x() - choix->puce(0)->geometry().right() - 1, 8);

  QTest::mouseClick(choix->puce(1), Qt::LeftButton);
  QCOMPARE(touches, QStringList{QStringLiteral("normal")});
  // A tap reports the value without checking the chip; the selection changes only when
  // definirChoisis is called.
  QVERIFY(!choix->puce(1)->isChecked()); // the screen decides
  choix->definirChoisis({QStringLiteral("normal")});
  QVERIFY(choix->puce(1)->isChecked());
  // The pixel is taken near the top edge, at half the width, to read the chip's background and not
  // its text.
  QCOMPARE(choix->puce(1)->grab().toImage().pixelColor(choix->puce(1)->width() / 2, 4),
           QColor::fromRgba(couleurs::primaire));
  QTest::mouseClick(choix->puce(1), Qt::LeftButton); // tapping the selected chip reports it
  QCOMPARE(touches.last(), QStringLiteral("normal"));
  QVERIFY(choix->puce(1)->isChecked());
  capturer(choix, QStringLiteral("boutons-choix"));
  // Once inactive, a tap reports nothing: the count stays at the two taps made on the second chip.
  choix->definirActif(false);
  QTest::mouseClick(choix->puce(0), Qt::LeftButton);
  QCOMPARE(touches.size(), 2);
}

QTEST_MAIN(TestChamps)
#include "test_champs.moc"
