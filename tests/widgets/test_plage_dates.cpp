// The date-range picker in a real layer: typed days, the calendar by mouse and keyboard, the
// bounds, and the refusals in French that keep it open.
#include "support/attente.h"
#include "support/fenetre_test.h"
#include "widgets/communs.h"
#include "widgets/plage_dates.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

PlageDates* plageOuverte(QWidget* fenetre)
{
  for (Couche* c : fenetre->findChildren<Couche*>())
    if (!c->estFermee())
      if (auto* p = c->findChild<PlageDates*>())
        return p;
  return nullptr;
}

void ecrire(ChampTexte* champ, const QString& texte)
{
  champ->ligne()->setFocus();
  champ->ligne()->selectAll();
  if (texte.isEmpty())
    QTest::keyClick(champ->ligne(), Qt::Key_Delete);
  else
    QTest::keyClicks(champ->ligne(), texte);
}

const OptionsPlage options2025{QDate(2021, 1, 1), QDate(2026, 1, 14),
                               PlageJours{QDate(2025, 12, 1), QDate(2025, 12, 31)},
                               QStringLiteral("Factures du… au…")};

} // namespace

class TestPlageDates : public QObject {
  Q_OBJECT

  std::unique_ptr<FenetreTest> fenetre;
  Suivi<PlageJours> resultat;

  PlageDates* ouvrir(const OptionsPlage& options = options2025)
  {
    fenetre = std::make_unique<FenetreTest>(QSize(1280, 800));
    if (!fenetre->montrer())
      return nullptr;
    resultat = suivre(choisirPlageDates(fenetre.get(), options));
    PlageDates* p = nullptr;
    [&] { QTRY_VERIFY((p = plageOuverte(fenetre.get()))); }();
    return p;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh"); }
  // Ends what the test opened: a dialog still open closes with its window, and the wait for its
  // answer goes on to its end.
  void cleanup()
  {
    fenetre.reset();
    if (resultat)
      QTRY_VERIFY(resultat->has_value());
    resultat.reset();
  }

  void jours_data();
  void jours();
  void enLettres();
  void refus_data();
  void refus();
  void calendrierALaSouris();
  void calendrierAuClavier();
  void annule();
  void capture();
};

void TestPlageDates::jours_data()
{
  QTest::addColumn<QString>("texte");
  QTest::addColumn<QDate>("jour");
  QTest::newRow("jj/mm/aaaa") << "01/12/2025" << QDate(2025, 12, 1);
  QTest::newRow("un chiffre") << "1/2/2025" << QDate(2025, 2, 1);
  QTest::newRow("tirets et espaces") << " 31-12-2025 " << QDate(2025, 12, 31);
  QTest::newRow("points") << "29.02.2024" << QDate(2024, 2, 29);
  QTest::newRow("29 février d’une année commune") << "29/02/2025" << QDate();
  QTest::newRow("mois 13") << "01/13/2025" << QDate();
  QTest::newRow("année sur deux chiffres") << "01/12/25" << QDate();
  QTest::newRow("texte") << "hier" << QDate();
  QTest::newRow("vide") << "" << QDate();
}

void TestPlageDates::jours()
{
  QFETCH(QString, texte);
  QFETCH(QDate, jour);
  const std::optional<QDate> lu = lireJour(texte);
  QCOMPARE(lu.has_value(), jour.isValid());
  if (lu)
    QCOMPARE(*lu, jour);
}

void TestPlageDates::enLettres()
{
  QCOMPARE(plageEnToutesLettres(QDate(2025, 12, 1), QDate(2025, 12, 31)),
           QStringLiteral("du lundi 1 décembre 2025 au mercredi 31 décembre 2025"));
  QCOMPARE(plageEnToutesLettres(QDate(2026, 2, 14), std::nullopt),
           QStringLiteral("du samedi 14 février 2026 au …"));
  // The picker shows it, and French months and days on its calendar.
  PlageDates* p = ouvrir();
  QVERIFY(p);
  QCOMPARE(p->resume()->text(), QStringLiteral("du lundi 1 décembre 2025 au mercredi 31 décembre 2025"));
  QCOMPARE(p->calendrier()->locale().language(), QLocale::French);
  QCOMPARE(p->calendrier()->firstDayOfWeek(), Qt::Monday);
  auto* mois = p->calendrier()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
  QVERIFY(mois);
  QCOMPARE(mois->text(), QStringLiteral("décembre"));
}

void TestPlageDates::refus_data()
{
  QTest::addColumn<QString>("debut");
  QTest::addColumn<QString>("fin");
  QTest::addColumn<QString>("refus");
  QTest::addColumn<bool>("finFautive");
  QTest::newRow("fin avant début") << "10/12/2025"
                                   << "09/12/2025"
                                   << "La date de fin ne peut pas précéder la date de début." << true;
  QTest::newRow("début vide") << ""
                              << "09/12/2025"
                              << "Indiquez la date de début." << false;
  QTest::newRow("fin illisible") << "01/12/2025"
                                 << "32/12/2025"
                                 << "Date de fin illisible : écrivez-la jj/mm/aaaa." << true;
  QTest::newRow("début avant la borne")
      << "31/12/2020"
      << "09/12/2025"
      << "La date de début doit être comprise entre le 01/01/2021 et le 14/01/2026." << false;
  QTest::newRow("fin après la borne")
      << "01/12/2025"
      << "15/01/2026"
      << "La date de fin doit être comprise entre le 01/01/2021 et le 14/01/2026." << true;
}

// Refused in French, the field at fault marked and focused, the picker open with what was typed;
// mended, it closes with the range.
void TestPlageDates::refus()
{
  QFETCH(QString, debut);
  QFETCH(QString, fin);
  QFETCH(QString, refus);
  QFETCH(bool, finFautive);
  PlageDates* p = ouvrir();
  QVERIFY(p);
  ecrire(p->champDebut(), debut);
  ecrire(p->champFin(), fin);
  QTest::mouseClick(p->boutonValider(), Qt::LeftButton);
  QCOMPARE(p->erreur()->text(), refus);
  QVERIFY(p->erreur()->isVisible());
  QVERIFY(plageOuverte(fenetre.get()));
  QVERIFY(!*resultat);
  ChampTexte* fautif = finFautive ? p->champFin() : p->champDebut();
  QVERIFY(fautif->ligne()->property("erreur").toBool());
  QVERIFY(fautif->ligne()->hasFocus());
  QCOMPARE(p->champDebut()->texte(), debut);
  QCOMPARE(p->champFin()->texte(), fin);

  ecrire(p->champDebut(), QStringLiteral("01/12/2025"));
  ecrire(p->champFin(), QStringLiteral("09/12/2025"));
  QVERIFY(!p->erreur()->isVisible());
  QTest::keyClick(p->champFin()->ligne(), Qt::Key_Enter);
  QTRY_VERIFY(*resultat);
  QVERIFY(**resultat);
  QCOMPARE(***resultat, (PlageJours{QDate(2025, 12, 1), QDate(2025, 12, 9)}));
}

void TestPlageDates::calendrierALaSouris()
{
  PlageDates* p = ouvrir();
  QVERIFY(p);
  // The first click sets the start, the second the end; a day before the start starts again.
  p->toucherJour(QDate(2025, 11, 10));
  QCOMPARE(p->champDebut()->texte(), QStringLiteral("10/11/2025"));
  QCOMPARE(p->champFin()->texte(), QStringLiteral("31/12/2025"));
  p->toucherJour(QDate(2025, 11, 20));
  QCOMPARE(p->champFin()->texte(), QStringLiteral("20/11/2025"));
  p->toucherJour(QDate(2025, 11, 25)); // the start again, before the end
  QCOMPARE(p->champDebut()->texte(), QStringLiteral("25/11/2025"));
  QCOMPARE(p->champFin()->texte(), QString()); // an end before the new start is dropped
  p->toucherJour(QDate(2025, 11, 5));          // before the start: a new start
  QCOMPARE(p->champDebut()->texte(), QStringLiteral("05/11/2025"));
  QCOMPARE(p->champFin()->texte(), QString());
  // Outside the bounds: nothing.
  p->toucherJour(QDate(2026, 2, 1));
  QCOMPARE(p->champFin()->texte(), QString());
  p->toucherJour(QDate(2025, 11, 7));
  QCOMPARE(p->champFin()->texte(), QStringLiteral("07/11/2025"));
  // The field with the focus decides which end a click sets.
  p->champFin()->ligne()->setFocus();
  p->toucherJour(QDate(2025, 11, 30));
  QCOMPARE(p->champDebut()->texte(), QStringLiteral("05/11/2025"));
  QCOMPARE(p->champFin()->texte(), QStringLiteral("30/11/2025"));
  // A real click on the calendar's grid.
  auto* vue = p->calendrier()->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
  QVERIFY(vue);
  p->champDebut()->ligne()->setFocus();
  p->calendrier()->setSelectedDate(QDate(2025, 11, 12));
  const QModelIndex case12 = vue->currentIndex();
  QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(case12).center());
  QCOMPARE(p->champDebut()->texte(), QStringLiteral("12/11/2025"));
  QTest::mouseClick(p->boutonValider(), Qt::LeftButton);
  QTRY_VERIFY(*resultat);
  QCOMPARE(***resultat, (PlageJours{QDate(2025, 11, 12), QDate(2025, 11, 30)}));
}

void TestPlageDates::calendrierAuClavier()
{
  PlageDates* p = ouvrir();
  QVERIFY(p);
  auto* vue = p->calendrier()->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
  QVERIFY(vue);
  p->calendrier()->setSelectedDate(QDate(2025, 12, 1));
  vue->setFocus();
  // Enter takes the selected day as the start, arrows move, Enter again takes the end.
  QTest::keyClick(vue, Qt::Key_Right);
  QTest::keyClick(vue, Qt::Key_Return);
  QCOMPARE(p->champDebut()->texte(), QStringLiteral("02/12/2025"));
  QTest::keyClick(vue, Qt::Key_Down);
  QTest::keyClick(vue, Qt::Key_Right);
  QTest::keyClick(vue, Qt::Key_Return);
  QCOMPARE(p->champFin()->texte(), QStringLiteral("10/12/2025"));
  QCOMPARE(p->resume()->text(), QStringLiteral("du mardi 2 décembre 2025 au mercredi 10 décembre 2025"));
  // A day typed in full moves the calendar to it.
  ecrire(p->champFin(), QStringLiteral("15/03/2025"));
  QCOMPARE(p->calendrier()->selectedDate(), QDate(2025, 3, 15));
  QCOMPARE(p->calendrier()->monthShown(), 3);
  // Tab goes from the first field to the second.
  p->champDebut()->ligne()->setFocus();
  QTest::keyClick(p->champDebut()->ligne(), Qt::Key_Tab);
  QVERIFY(p->champFin()->ligne()->hasFocus());
}

void TestPlageDates::annule()
{
  PlageDates* p = ouvrir();
  QVERIFY(p);
  ecrire(p->champDebut(), QStringLiteral("02/12/2025"));
  QTest::keyClick(p->champDebut()->ligne(), Qt::Key_Escape);
  QTRY_VERIFY(*resultat);
  QVERIFY(!**resultat);

  p = ouvrir();
  QVERIFY(p);
  QTest::mouseClick(p->boutonAnnuler(), Qt::LeftButton);
  QTRY_VERIFY(*resultat);
  QVERIFY(!**resultat);
}

void TestPlageDates::capture()
{
  PlageDates* p = ouvrir();
  QVERIFY(p);
  ecrire(p->champFin(), QStringLiteral("30/11/2025"));
  QTest::mouseClick(p->boutonValider(), Qt::LeftButton);
  QTest::qWait(50);
  QVERIFY(!capturer(fenetre.get(), QStringLiteral("plage_dates_refus")).isEmpty());
}

QTEST_MAIN(TestPlageDates)
#include "test_plage_dates.moc"
