// The installers-on-leave warning: one line per leave, in the order given.
#include "widgets/alerte_poseurs.h"
#include "support/fenetre_test.h"
#include "socle/theme.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// Goes through Conge::json, so each case tests the reading of the JSON as well as the wording. The
// parsed document is a temporary that lives until the end of the return statement, long enough for
// the Conge to be filled.
Conge conge(const QByteArray& texte)
{
  return Conge::json(json::Document::analyser(texte).racine());
}

} // namespace

class TestAlertePoseurs : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh"); }
  // Qt Test calls this after each test function and each data row. A FenetreTest held as a local
  // is already destroyed by then, so it is no longer in the list.
  void cleanup()
  {
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
  }

  void texte_data()
  {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("pending") << QByteArray(
                                    R"({"id": 1, "personne": {"id": 4, "nom": "Sami"}, "statut": "en_attente",
        "periode": "du 3 au 5 mars"})")
                             << "Sami a demandé un congé ce jour-là (du 3 au 5 mars, en attente).";
    QTest::newRow("approved") << QByteArray(
                                     R"({"id": 2, "personne": {"id": 5, "nom": "Hela"}, "statut": "approuve",
        "periode": "le 4 mars"})")
                              << "Hela est en congé ce jour-là (le 4 mars).";
    // An empty status is not "en_attente", so it takes the same wording as "approuve".
    QTest::newRow("any other status reads as a leave")
        << QByteArray(
               R"({"id": 3, "personne": {"id": 5, "nom": "Hela"}, "statut": "", "periode": "le 4 mars"})")
        << "Hela est en congé ce jour-là (le 4 mars).";
    // A null person gives an empty name, so the expected sentence starts with the space that would
    // follow it.
    QTest::newRow("no person")
        << QByteArray(R"({"id": 4, "personne": null, "statut": "en_attente", "periode": "p"})")
        << " a demandé un congé ce jour-là (p, en attente).";
  }
  void texte()
  {
    QFETCH(QByteArray, json);
    QFETCH(QString, attendu);
    QCOMPARE(AlertePoseursEnConge::texte(conge(json)), attendu);
  }

  void lignesDansLOrdre()
  {
    FenetreTest fenetre({600, 120});
    auto* alerte = new AlertePoseursEnConge(
        {conge(
             R"({"id": 1, "personne": {"id": 4, "nom": "Sami"}, "statut": "en_attente", "periode": "du 3 au 5 mars"})"),
         conge(
             R"({"id": 2, "personne": {"id": 5, "nom": "Hela"}, "statut": "approuve", "periode": "le 4 mars"})")});
    fenetre.poser(alerte);
    QVERIFY(fenetre.montrer());
    QCOMPARE(alerte->lignes(),
             (QStringList{QStringLiteral("Sami a demandé un congé ce jour-là (du 3 au 5 mars, en attente)."),
                          QStringLiteral("Hela est en congé ce jour-là (le 4 mars).")}));
    // The icons are found by their object name, one for each leave.
    const QList<QLabel*> icones = alerte->findChildren<QLabel*>(QStringLiteral("iconeAlerte"));
    QCOMPARE(icones.size(), 2);
    // The warning sign is drawn in the warning colour.
    const QImage image = icones.first()->pixmap().toImage();
    // Looks for one fully opaque pixel of the warning colour and stops at the first. Smoothed edge
    // pixels are partly transparent, so the exact colour match has to be made on the solid part of
    // the sign.
    bool alerteVue = false;
    for (int y = 0; y < image.height() && !alerteVue; ++y)
      for (int x = 0; x < image.width() && !alerteVue; ++x)
        alerteVue = image.pixelColor(x, y).alpha() == 255 &&
                    image.pixelColor(x, y).rgb() == QColor::fromRgba(couleurs::alerte).rgb();
    QVERIFY(alerteVue);
    // lignes() gives the texts alone; this checks on the laid-out labels that the first leave
    // stands above the last.
    QVERIFY(alerte->findChildren<QLabel*>(QStringLiteral("ligneAlerte")).first()->y() <
            alerte->findChildren<QLabel*>(QStringLiteral("ligneAlerte")).last()->y());
    capturer(&fenetre, QStringLiteral("alerte-poseurs"));
  }
};

QTEST_MAIN(TestAlertePoseurs)
#include "test_alerte_poseurs.moc"
