// The system's own pieces that the other tests replace with stand-ins: the confirmation asked in
// a layer of the window, and the launcher's Linux side, seen through the handlers Qt lets a
// program put in place of the desktop's.
#include "plateforme/dialogues.h"
#include "plateforme/lanceur.h"
#include "support/attente.h"
#include "support/fenetre_test.h"
#include "widgets/couches.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// The search goes through all descendants of the window. A closed layer may still be among them,
// so both its state and its visibility are tested; null means that none is open, which the tests
// also wait for.
Couche* coucheOuverte(QWidget* fenetre)
{
  for (Couche* c : fenetre->findChildren<Couche*>())
    if (!c->estFermee() && c->isVisible())
      return c;
  return nullptr;
}

// Follows the system's confirmation without blocking; set once it answers.
std::shared_ptr<std::optional<bool>> demander(QWidget* contexte, QuestionConfirmation question)
{
  // Three states share this value: empty while the question is pending, then true or false. It is
  // shared because the coroutine writes to it after this function has returned.
  auto reponse = std::make_shared<std::optional<bool>>();
  // Everything is passed as a parameter instead of captured: parameters are copied into the
  // coroutine's frame, whereas captures would die with the temporary lambda at its first
  // suspension.
  [](QWidget* c, QuestionConfirmation q, std::shared_ptr<std::optional<bool>> r) -> QCoro::Task<void> {
    // Living in the coroutine's frame, this object lasts until the answer has arrived.
    Dialogues systeme;
    *r = co_await systeme.confirmer(c, std::move(q));
  }(contexte, std::move(question), reponse);
  return reponse;
}

} // namespace

// Receives what the system would open, per kind of address.
class Ouvertures : public QObject {
  Q_OBJECT
public:
  QList<QUrl> recues;
public Q_SLOTS:
  // Called by its name, given as a string to setUrlHandler, so it must stay a slot taking a single
  // QUrl. Renaming it would not be caught at compile time.
  void ouvrir(const QUrl& adresse) { recues << adresse; }
};

class TestPiecesReelles : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A failure here makes Qt Test skip the test functions of the class.
  void initTestCase() { QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh"); }

  void confirmation_data();
  void confirmation();
  void confirmationSansContexte();
  void lanceur_data();
  void lanceur();
};

void TestPiecesReelles::confirmation_data()
{
  QTest::addColumn<QString>("geste");
  QTest::addColumn<bool>("attendue");
  QTest::newRow("oui") << "oui" << true;
  QTest::newRow("non") << "non" << false;
  QTest::newRow("Échap") << "echap" << false;
}

void TestPiecesReelles::confirmation()
{
  QFETCH(QString, geste);
  QFETCH(bool, attendue);
  FenetreTest fenetre({1280, 800});
  auto* page = new QWidget;
  fenetre.poser(page);
  QVERIFY(fenetre.montrer());
  QuestionConfirmation question;
  question.titre = QStringLiteral("Supprimer le bon ?");
  question.texte = QStringLiteral("Le bon « BL-12 » est supprimé.");
  question.oui = QStringLiteral("Oui, supprimer");
  question.non = QStringLiteral("Non");
  question.danger = true;
  const auto reponse = demander(page, question);
  Couche* couche = nullptr;
  // The macro evaluates the assignment again while events run, until a layer is found; the pointer
  // then serves the checks below.
  QTRY_VERIFY((couche = coucheOuverte(&fenetre)));
  QCOMPARE(couche->forme(), Couche::Forme::Dialogue);
  QCOMPARE(couche->findChild<QLabel*>(QStringLiteral("titreConfirmation"))->text(), question.titre);
  QCOMPARE(couche->findChild<QLabel*>(QStringLiteral("texteConfirmation"))->text(), question.texte);
  auto* oui = couche->findChild<QPushButton*>(QStringLiteral("oui"));
  auto* non = couche->findChild<QPushButton*>(QStringLiteral("non"));
  QVERIFY(oui && non);
  QCOMPARE(oui->text(), question.oui);
  QCOMPARE(non->text(), question.non);
  // The danger flag of the question shows up as the role property of the yes button.
  QCOMPARE(oui->property("role").toString(), QStringLiteral("danger"));
  // Nothing may be answered before the gesture, otherwise the wait below would pass without it.
  QVERIFY(!reponse->has_value());
  if (geste == u"oui")
    QTest::mouseClick(oui, Qt::LeftButton);
  else if (geste == u"non")
    QTest::mouseClick(non, Qt::LeftButton);
  else
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  // The answer comes back through the event loop, hence the wait; the layer's closing is awaited
  // separately.
  QTRY_VERIFY(reponse->has_value());
  QCOMPARE(**reponse, attendue);
  QTRY_VERIFY(!coucheOuverte(&fenetre));
}

// With no widget to hold the layer, the answer is false without any gesture, so a caller never
// takes it for consent.
void TestPiecesReelles::confirmationSansContexte()
{
  QuestionConfirmation question;
  question.titre = QStringLiteral("Continuer ?");
  const auto reponse = demander(nullptr, question);
  QTRY_VERIFY(reponse->has_value());
  QCOMPARE(**reponse, false);
}

void TestPiecesReelles::lanceur_data()
{
  QTest::addColumn<QUrl>("adresse");
  QTest::addColumn<bool>("ouverte");
  QTest::newRow("document") << QUrl::fromLocalFile(QStringLiteral("/tmp/Bon 12.pdf")) << true;
  QTest::newRow("dossier") << QUrl::fromLocalFile(QStringLiteral("/tmp")) << true;
  QTest::newRow("lien https") << QUrl(QStringLiteral("https://exemple.tn/plan?x=1")) << true;
  QTest::newRow("lien http") << QUrl(QStringLiteral("http://exemple.tn/")) << true;
  QTest::newRow("téléphone") << QUrl(QStringLiteral("tel:+21671000000")) << true;
  // The scheme is accepted but the host is empty, which is enough to refuse the address.
  QTest::newRow("lien sans hôte") << QUrl(QStringLiteral("https:///plan")) << false;
  QTest::newRow("téléphone avec des lettres") << QUrl(QStringLiteral("tel:71ABC")) << false;
  QTest::newRow("autre protocole") << QUrl(QStringLiteral("ftp://exemple.tn/f")) << false;
  QTest::newRow("script") << QUrl(QStringLiteral("javascript:alert(1)")) << false;
}

// What the launcher hands the desktop: the address itself, once, and nothing for a refused one.
void TestPiecesReelles::lanceur()
{
  QFETCH(QUrl, adresse);
  QFETCH(bool, ouverte);
  Ouvertures systeme;
  // The schemes expected to be refused get a handler too, so an address let through by mistake is
  // recorded here instead of reaching the desktop.
  const QStringList protocoles{QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"),
                               QStringLiteral("tel"),  QStringLiteral("ftp"),  QStringLiteral("javascript")};
  for (const QString& p : protocoles)
    QDesktopServices::setUrlHandler(p, &systeme, "ouvrir");
  Lanceur reel;
  const bool reponse = reel.ouvrir(adresse);
  // The handlers are removed before the comparisons, because a failing QCOMPARE returns at once
  // and would skip the removal while the receiver goes out of scope.
  for (const QString& p : protocoles)
    QDesktopServices::unsetUrlHandler(p);
  QCOMPARE(reponse, ouverte);
  QCOMPARE(systeme.recues, ouverte ? QList<QUrl>{adresse} : QList<QUrl>{});
}

QTEST_MAIN(TestPiecesReelles)
#include "test_pieces_reelles.moc"
