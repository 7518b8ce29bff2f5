/*
 * Checks the roll and sheet layouts of Calculs, the sharing in hundredths, the surface, length,
 * machine and rounding helpers, and the exact sum. Tables of worked cases come with their expected
 * numbers, and random cases are laid out twice, by Calculs and by the step-by-step code in
 * reference. The two results must then agree to the bit, through memePose, while worked values are
 * compared within small tolerances. The random tests use fixed seeds, so a failing try can be run
 * again.
 */
#include "outils/calculs.h"
#include "outils/somme_exacte.h"
#include "reference_pose.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using Pieces = std::vector<Piece>;
using Reels = std::vector<double>;
// Test columns travel through Qt's meta-type system, which these declarations serve. They stay at
// global scope because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Pieces)
Q_DECLARE_METATYPE(Reels)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_ = std::numeric_limits<double>::infinity();

// Stricter than ==: 0.0 and -0.0 differ, and a NaN equals a NaN with the same bits. QCOMPARE on
// doubles allows a small relative error, so it cannot replace this.
bool memeReel(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Seventeen significant digits are enough to read back the very same double, so a printed case can
// be typed in again exactly.
QString decrire(const Pieces& pieces)
{
  QStringList l;
  for (const Piece& p : pieces) {
    l << QStringLiteral("%1×%2×%3").arg(p.largeur, 0, 'g', 17).arg(p.hauteur, 0, 'g', 17).arg(p.quantite);
  }
  return l.join(QStringLiteral(", "));
}

QString decrire(const Pose& p)
{
  QStringList l;
  for (double x : p.parts) {
    l << QString::number(x, 'g', 17);
  }
  return QStringLiteral("total %1, découpes %2, parts [%3]")
      .arg(p.total, 0, 'g', 17)
      .arg(p.decoupes)
      .arg(l.join(QStringLiteral(", ")));
}

// Same bits for the total and every share, same cut count, same hundredths.
bool memePose(const Pose& a, const Pose& b)
{
  // The sizes must match before the loop below, which indexes both vectors with one counter.
  if (!memeReel(a.total, b.total) || a.decoupes != b.decoupes || a.parts.size() != b.parts.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.parts.size(); ++i) {
    if (!memeReel(a.parts[i], b.parts[i])) {
      return false;
    }
  }
  // The two sides are not interchangeable: a goes through the shipped rounding and b through the
  // reference one, so the rounding is checked along with the layout.
  return a.partsAuCentieme() == reference::partsAuCentieme(b);
}

// A failed check returns from this helper only. The row is marked as failed, but the calling test
// carries on with its next line.
void comparerReels(const Reels& obtenu, const Reels& attendu, double tolerance)
{
  QCOMPARE(obtenu.size(), attendu.size());
  for (std::size_t i = 0; i < obtenu.size(); ++i) {
    if (std::fabs(obtenu[i] - attendu[i]) > tolerance) {
      QFAIL(qPrintable(QStringLiteral("indice %1 : %2 au lieu de %3")
                           .arg(i)
                           .arg(obtenu[i], 0, 'g', 12)
                           .arg(attendu[i], 0, 'g', 12)));
    }
  }
}

// Minimal stand-alone type: machineSuggeree reads the width through a function it is given, so the
// machine type is free. An empty laize is an unknown width.
struct Machine {
  int id;
  std::optional<double> laize;
};

} // namespace

// Qt Test runs the private slots one after another. A slot ending in _data fills a table, and the
// slot with the same name without the suffix then runs once per row.
class TestCalculs : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void impositions_data();
  void impositions();
  void partsAuCentieme_data();
  void partsAuCentieme();
  void surface_data();
  void surface();
  void metresLineaires_data();
  void metresLineaires();
  void machineSuggeree();
  void arrondi_data();
  void arrondi();
  void sommeExacte();
  void tailleRefusee_data();
  void tailleRefusee();
  void commeLaReference();
  void beaucoupDePieces();
};

// Every worked example and the layout edge cases: rolls with (laize, overlap), sheets with their
// two sides.
void TestCalculs::impositions_data()
{
  // The values of a row must follow the order and the exact types of these columns, hence the
  // qint64(…) around the cut counts. parts holds the raw shares and centiemes the same shares once
  // rounded.
  QTest::addColumn<bool>("rouleau");
  QTest::addColumn<Pieces>("pieces");
  QTest::addColumn<double>("a");
  QTest::addColumn<double>("b");
  QTest::addColumn<double>("total");
  QTest::addColumn<Reels>("parts");
  QTest::addColumn<Reels>("centiemes");
  QTest::addColumn<qint64>("decoupes");

  // A 100 × 50 (3) and B 320 × 200 (1) on a 160 cm printable roll: B in three strips of 108 cm.
  QTest::newRow("exemple rouleau") << true << Pieces{{100, 50, 3}, {320, 200, 1}} << 160.0 << 2.0 << 6.0
                                   << Reels{1.00885, 4.99115} << Reels{1.01, 4.99} << qint64(1);
  // Three across (300 of 305 cm) on four shelves of 50 cm use 200 of 205 cm. The 5 cm left are
  // under 30, so the plate is charged whole.
  QTest::newRow("exemple plaques, 12 copies")
      << false << Pieces{{100, 50, 12}} << 305.0 << 205.0 << 1.0 << Reels{1.0} << Reels{1.0} << qint64(0);
  // One shelf of 50 cm is enough and leaves 155 cm, so only 50 / 205 = 0.2439 of the plate is
  // charged.
  QTest::newRow("exemple plaques, 3 copies") << false << Pieces{{100, 50, 3}} << 305.0 << 205.0 << 50.0 / 205
                                             << Reels{50.0 / 205} << Reels{0.24} << qint64(0);
  // A 1 m² piece: across 305 cm, 7 shelves on 4 plates (3.49); turned, 2 per shelf and 3 shelves
  // per plate: 3 whole plates and 100 cm of the fourth (3.33), which wins.
  QTest::newRow("20 copies d’un mètre carré")
      << false << Pieces{{100, 100, 20}} << 305.0 << 205.0 << 3 + 100.0 / 305 << Reels{3 + 100.0 / 305}
      << Reels{3.33} << qint64(0);

  // This row and the next enclose the width tolerance: 0.0000005 cm too wide still passes as one
  // piece, 0.00001 cm does not.
  QTest::newRow("laize + 0,0000005 : posée entière") << true << Pieces{{160.0000005, 300, 1}} << 160.0 << 2.0
                                                     << 3.0 << Reels{3.0} << Reels{3.0} << qint64(0);
  // Cutting the 300 cm side gives two strips of (300 + 2) / 2 = 151 cm, each 160.00001 cm long:
  // 320.00002 cm in all. Cutting the other side would take two lengths of 300 cm.
  QTest::newRow("laize + 0,00001 : deux lés") << true << Pieces{{160.00001, 300, 1}} << 160.0 << 2.0
                                              << 3.2000002 << Reels{3.2000002} << Reels{3.2} << qint64(1);
  // An overlap as wide as the roll would leave no progress from one strip to the next. It counts
  // as 0: two strips of 160 cm, each 200 cm long, make 4 m.
  QTest::newRow("recouvrement égal à la laize ignoré")
      << true << Pieces{{320, 200, 1}} << 160.0 << 160.0 << 4.0 << Reels{4.0} << Reels{4.0} << qint64(1);
  QTest::newRow("recouvrement au-delà de la laize ignoré")
      << true << Pieces{{320, 200, 1}} << 160.0 << 250.0 << 4.0 << Reels{4.0} << Reels{4.0} << qint64(1);
  // The 100 cm side lies across the roll and the 300 cm side along it, giving 3 m without a cut.
  QTest::newRow("petit côté dans la laize : tournée, pas coupée")
      << true << Pieces{{300, 100, 1}} << 160.0 << 2.0 << 3.0 << Reels{3.0} << Reels{3.0} << qint64(0);
  // The empty piece keeps its place with a share of 0, so shares stay aligned with the input. The
  // others get the same numbers as in the first example.
  QTest::newRow("pièce vide au milieu")
      << true << Pieces{{100, 50, 3}, {0, 50, 2}, {320, 200, 1}} << 160.0 << 2.0 << 6.0
      << Reels{1.00885, 0, 4.99115} << Reels{1.01, 0, 4.99} << qint64(1);
  QTest::newRow("quantité nulle ou négative")
      << true << Pieces{{100, 50, 0}, {100, 50, -2}, {100, 100, 1}} << 160.0 << 0.0 << 1.0 << Reels{0, 0, 1.0}
      << Reels{0, 0, 1.0} << qint64(0);

  // A plate left with exactly 30 cm is charged its used length; with 29.9999 cm, whole.
  QTest::newRow("30 cm de chute") << false << Pieces{{100, 175, 1}} << 100.0 << 205.0 << 175.0 / 205
                                  << Reels{175.0 / 205} << Reels{0.85} << qint64(0);
  QTest::newRow("29,9999 cm de chute") << false << Pieces{{100, 175.0001, 1}} << 100.0 << 205.0 << 1.0
                                       << Reels{1.0} << Reels{1.0} << qint64(0);
  // The two sheet orientations give one plate each: the first stays, with its shared shelf (shares
  // by area); turned, the sheet puts the pieces on two shelves (shares by length).
  QTest::newRow("orientation égale : la première reste")
      << false << Pieces{{90, 105, 1}, {10, 50, 1}} << 100.0 << 110.0 << 1.0
      << Reels{9450.0 / 9950, 500.0 / 9950} << Reels{0.95, 0.05} << qint64(0);
  // Now 110 cm lie across: the large piece goes down turned, 105 across and 90 along, and the
  // small one needs its own shelf of 10 cm. The shares are 90 / 100 and 10 / 100.
  QTest::newRow("orientation égale, plaque tournée")
      << false << Pieces{{90, 105, 1}, {10, 50, 1}} << 110.0 << 100.0 << 1.0 << Reels{0.9, 0.1}
      << Reels{0.9, 0.1} << qint64(0);
  // Larger than the sheet: cut into a grid of 2 × 1 tiles.
  QTest::newRow("plus grande que la plaque")
      << false << Pieces{{150, 150, 1}} << 100.0 << 400.0 << 0.75 << Reels{0.75} << Reels{0.75} << qint64(1);
}

void TestCalculs::impositions()
{
  QFETCH(bool, rouleau);
  QFETCH(Pieces, pieces);
  QFETCH(double, a);
  QFETCH(double, b);
  QFETCH(double, total);
  QFETCH(Reels, parts);
  QFETCH(Reels, centiemes);
  QFETCH(qint64, decoupes);

  const Pose p = rouleau ? Calculs::surRouleau(pieces, a, b) : Calculs::surPlaques(pieces, a, b);
  QVERIFY2(std::fabs(p.total - total) < 1e-9, qPrintable(decrire(p)));
  // The table gives some shares to five decimals, which can be off by 0.000005; the tolerance sits
  // just above that. Hundredths are compared far more tightly.
  comparerReels(p.parts, parts, 0.000006);
  comparerReels(p.partsAuCentieme(), centiemes, 1e-12);
  QCOMPARE(qint64(p.decoupes), decoupes);
  // The step-by-step layout agrees to the bit.
  const Pose r = rouleau ? reference::surRouleau(pieces, a, b) : reference::surPlaques(pieces, a, b);
  QVERIFY2(memePose(p, r), qPrintable(decrire(p) + QStringLiteral(" / ") + decrire(r)));
}

void TestCalculs::partsAuCentieme_data()
{
  QTest::addColumn<double>("total");
  QTest::addColumn<Reels>("parts");
  QTest::addColumn<Reels>("centiemes");

  // Each third is cut down to 0.33, which leaves one hundredth of 1.00 to give. The remainders
  // tie, so the first piece receives it.
  QTest::newRow("trois tiers d’un mètre")
      << 1.0 << Reels{1.0 / 3, 1.0 / 3, 1.0 / 3} << Reels{0.34, 0.33, 0.33};
  // 100.885 and 499.115 hundredths are cut down to 100 and 499, one short of 600. The larger
  // remainder, .885, takes it.
  QTest::newRow("plus grand reste d’abord") << 6.0 << Reels{1.00885, 4.99115} << Reels{1.01, 4.99};
  // 25 + 25 + 24 + 24 = 98, so two hundredths remain, and on equal remainders they go to the
  // earliest pieces, one each.
  QTest::newRow("deux centièmes à donner")
      << 1.0 << Reels{0.255, 0.255, 0.245, 0.245} << Reels{0.26, 0.26, 0.24, 0.24};
  // The total is rounded first, 99.5 hundredths to 100, and the shares are then brought up to that
  // figure.
  QTest::newRow("total arrondi au-dessus") << 0.995 << Reels{0.995} << Reels{1.0};
  QTest::newRow("part nulle jamais servie") << 0.01 << Reels{0, 0.01} << Reels{0, 0.01};
  QTest::newRow("aucune pièce") << 0.0 << Reels{} << Reels{};
}

void TestCalculs::partsAuCentieme()
{
  QFETCH(double, total);
  QFETCH(Reels, parts);
  QFETCH(Reels, centiemes);
  // The Pose is built by hand, so the sharing is tested apart from any layout. The last field is
  // the cut count, which has no bearing on the shares.
  const Pose p{total, parts, 0};
  comparerReels(p.partsAuCentieme(), centiemes, 1e-12);
}

void TestCalculs::surface_data()
{
  QTest::addColumn<std::optional<double>>("largeur");
  QTest::addColumn<std::optional<double>>("hauteur");
  QTest::addColumn<qint64>("quantite");
  QTest::addColumn<double>("attendu");

  using O = std::optional<double>;
  // Sides are in cm and the result in m²: 1.2 × 0.8 × 3 = 2.88. Any missing, zero or non-finite
  // side gives 0 instead of spreading a NaN.
  QTest::newRow("120 × 80, 3 copies") << O(120) << O(80) << qint64(3) << 2.88;
  QTest::newRow("sans largeur") << O() << O(80) << qint64(3) << 0.0;
  QTest::newRow("largeur nulle") << O(0) << O(80) << qint64(3) << 0.0;
  QTest::newRow("quantité nulle") << O(120) << O(80) << qint64(0) << 0.0;
  QTest::newRow("largeur non finie") << O(inf_) << O(80) << qint64(3) << 0.0;
  QTest::newRow("hauteur pas un nombre") << O(120) << O(nan_) << qint64(3) << 0.0;
}

void TestCalculs::surface()
{
  QFETCH(std::optional<double>, largeur);
  QFETCH(std::optional<double>, hauteur);
  QFETCH(qint64, quantite);
  QFETCH(double, attendu);
  QVERIFY(std::fabs(Calculs::surface(largeur, hauteur, quantite) - attendu) < 1e-12);
}

void TestCalculs::metresLineaires_data()
{
  QTest::addColumn<std::optional<double>>("largeur");
  QTest::addColumn<std::optional<double>>("hauteur");
  QTest::addColumn<qint64>("quantite");
  QTest::addColumn<double>("laize");
  QTest::addColumn<std::optional<double>>("attendu");

  using O = std::optional<double>;
  // Turned, the three copies stand side by side (150 of 160 cm) and use 100 cm of length; unturned
  // they would need three shelves of 50 cm, 1.5 m.
  QTest::newRow("100 × 50, 3 copies, laize 160") << O(100) << O(50) << qint64(3) << 160.0 << O(1.0);
  // When nothing can be laid out, the answer is an empty optional and not 0 m.
  QTest::newRow("quantité nulle") << O(100) << O(50) << qint64(0) << 160.0 << O();
  QTest::newRow("sans hauteur") << O(100) << O() << qint64(3) << 160.0 << O();
  QTest::newRow("laize nulle") << O(100) << O(50) << qint64(3) << 0.0 << O();
  QTest::newRow("laize pas un nombre") << O(100) << O(50) << qint64(3) << nan_ << O();
  // 3.2000002 m rounds to 3.20.
  QTest::newRow("arrondi au centième") << O(160.00001) << O(300) << qint64(1) << 160.0 << O(3.2);
}

void TestCalculs::metresLineaires()
{
  QFETCH(std::optional<double>, largeur);
  QFETCH(std::optional<double>, hauteur);
  QFETCH(qint64, quantite);
  QFETCH(double, laize);
  QFETCH(std::optional<double>, attendu);
  const std::optional<double> m = Calculs::metresLineaires(largeur, hauteur, quantite, laize, 2.0);
  // Checking presence first makes the dereference of attendu below valid: a mismatch ends the test
  // here.
  QCOMPARE(m.has_value(), attendu.has_value());
  if (m) {
    QCOMPARE(*m, *attendu);
  }
}

// The narrowest machine at least as wide as the laize wins, the first in the list on a tie, and a
// null pointer means that none is wide enough.
void TestCalculs::machineSuggeree()
{
  const std::vector<Machine> machines{{1, 320}, {2, 160}, {3, 250}, {4, std::nullopt}, {5, 250}};
  const auto laize = [](const Machine& m) { return m.laize; };
  QCOMPARE(Calculs::machineSuggeree(machines, 200, laize)->id, 3); // the first of the two 250 cm
  // Equality is enough: a 160 cm roll fits the 160 cm machine.
  QCOMPARE(Calculs::machineSuggeree(machines, 160, laize)->id, 2);
  QVERIFY(Calculs::machineSuggeree(machines, 330, laize) == nullptr);
  // Without a known laize a machine never takes a positive laize.
  const std::vector<Machine> inconnue{{4, std::nullopt}};
  QVERIFY(Calculs::machineSuggeree(inconnue, 1, laize) == nullptr);
  QVERIFY(Calculs::machineSuggeree(std::vector<Machine>{}, 100, laize) == nullptr);
}

void TestCalculs::arrondi_data()
{
  QTest::addColumn<double>("x");
  QTest::addColumn<double>("centieme");

  // 0.125 is exact in binary, so this is a true half: 12.5 hundredths become 13.
  QTest::newRow("demi au-dessus") << 0.125 << 0.13;
  QTest::newRow("demi négatif, signe gardé") << -0.125 << -0.13;
  // The double nearest to 0.285 lies just below it, and so does its product by 100, 28.499…, which
  // rounds down. The next row does the same at 100.499….
  QTest::newRow("0,285 vaut 0,28499…") << 0.285 << 0.28;
  QTest::newRow("1,005 vaut 1,00499…") << 1.005 << 1.0;
  QTest::newRow("petit négatif") << -0.001 << 0.0;
  QTest::newRow("entier") << 3.0 << 3.0;
}

void TestCalculs::arrondi()
{
  QFETCH(double, x);
  QFETCH(double, centieme);
  QCOMPARE(Calculs::auCentieme(x), centieme);
  // 0.0 and -0.0 compare equal, so the table row for -0.001 cannot see the sign; signbit can.
  QVERIFY(!std::signbit(Calculs::auCentieme(-0.001))); // no negative zero
  QCOMPARE(Calculs::arrondi(2.5), 3.0);
  QCOMPARE(Calculs::arrondi(-2.5), -3.0);
}

void TestCalculs::sommeExacte()
{
  // Ten times 0.1 is exactly 1.000000000000000055…: rounded once, 1.
  SommeExacte dix;
  // Adding 0.1 ten times in plain doubles gives 0.9999999999999999, because each step rounds. Here
  // only the final reading does.
  for (int i = 0; i < 10; ++i) {
    dix.ajouter(0.1);
  }
  QCOMPARE(dix.valeur(), 1.0);
  SommeExacte fois;
  // The second argument is a repeat count, and it must give the same bits as that many separate
  // calls.
  fois.ajouter(0.1, 10);
  QVERIFY(memeReel(fois.valeur(), dix.valeur()));

  // Large and tiny terms: no term is lost, whatever the order.
  SommeExacte a, b;
  a.ajouter(1e300);
  a.ajouter(1e-300);
  a.ajouter(1.0);
  b.ajouter(1.0);
  b.ajouter(1e-300);
  b.ajouter(1e300);
  QVERIFY(memeReel(a.valeur(), b.valeur()));
  QCOMPARE(a.valeur(), 1e300);
  SommeExacte c;
  c.ajouter(1.0);
  c.ajouter(std::ldexp(1.0, -53)); // exactly half an ulp: ties to even stays at 1
  QCOMPARE(c.valeur(), 1.0);
  c.ajouter(std::ldexp(1.0, -200)); // just above half: rounds up
  QCOMPARE(c.valeur(), 1.0 + std::ldexp(1.0, -52));
  SommeExacte d;
  // The smallest positive double, three times: nothing may be lost at the bottom of the range
  // either.
  d.ajouter(std::numeric_limits<double>::denorm_min(), 3);
  QCOMPARE(d.valeur(), 3 * std::numeric_limits<double>::denorm_min());
  SommeExacte e;
  // A sum beyond the largest double reads as infinity.
  e.ajouter(std::numeric_limits<double>::max(), 1ull << 40);
  QVERIFY(std::isinf(e.valeur()));

  // Against integer arithmetic: sums of multiples of 2^-20 below 2^30 are exact in a double.
  std::mt19937_64 g(11);
  // Each term is a multiple of 2^-20 below 1, taken at most 50 times, and there are 20 of them:
  // the sum stays under 1000, so the integer total converts without rounding.
  for (int essai = 0; essai < 2000; ++essai) {
    SommeExacte s, t;
    std::uint64_t entier = 0;
    std::vector<std::pair<double, std::uint64_t>> termes;
    for (int k = 0; k < 20; ++k) {
      const std::uint64_t m = g() % (1u << 20);
      const std::uint64_t n = 1 + g() % 50;
      entier += m * n;
      termes.push_back({std::ldexp(double(m), -20), n});
    }
    for (const auto& [x, n] : termes) {
      s.ajouter(x, n);
    }
    // s takes the terms in order with their counts, t takes them shuffled and one at a time; both
    // must end on the same bits.
    std::shuffle(termes.begin(), termes.end(), g);
    for (const auto& [x, n] : termes) {
      for (std::uint64_t k = 0; k < n; ++k) {
        t.ajouter(x);
      }
    }
    QCOMPARE(s.valeur(), std::ldexp(double(entier), -20));
    QVERIFY(memeReel(s.valeur(), t.valeur()));
  }
  SommeExacte invalide;
  // Negative terms are not supported: one of them makes the result NaN.
  invalide.ajouter(-1.0);
  QVERIFY(std::isnan(invalide.valeur()));
}

// Sizes that are not positive finite numbers are refused before any layout: the piece is left out
// with a share of 0, or the whole roll or sheet lays nothing out. None of them may hang or crash.
void TestCalculs::tailleRefusee_data()
{
  QTest::addColumn<bool>("rouleau");
  QTest::addColumn<Pieces>("pieces");
  QTest::addColumn<double>("a");
  QTest::addColumn<double>("b");
  QTest::addColumn<double>("total");

  // One valid piece, so in the rows that use it the total of 0 comes from the roll or sheet being
  // refused.
  const Pieces ok{{100, 100, 1}};
  QTest::newRow("largeur infinie") << true << Pieces{{inf_, 50, 1}, {100, 100, 1}} << 160.0 << 2.0 << 1.0;
  QTest::newRow("hauteur pas un nombre")
      << true << Pieces{{100, nan_, 1}, {100, 100, 1}} << 160.0 << 2.0 << 1.0;
  QTest::newRow("largeur négative") << true << Pieces{{-100, 50, 1}, {100, 100, 1}} << 160.0 << 2.0 << 1.0;
  QTest::newRow("pièce sur plaque, côté infini")
      << false << Pieces{{100, 100, 1}, {inf_, inf_, 1}} << 100.0 << 100.0 << 1.0;
  QTest::newRow("laize nulle") << true << ok << 0.0 << 0.0 << 0.0;
  QTest::newRow("laize négative") << true << ok << -160.0 << 2.0 << 0.0;
  QTest::newRow("laize infinie") << true << ok << inf_ << 2.0 << 0.0;
  QTest::newRow("laize pas un nombre") << true << ok << nan_ << 2.0 << 0.0;
  // An unusable overlap does not refuse the roll. It counts as 0, as an overlap that is too wide
  // does: two strips of 200 cm, 4 m.
  QTest::newRow("recouvrement pas un nombre") << true << Pieces{{320, 200, 1}} << 160.0 << nan_ << 4.0;
  QTest::newRow("recouvrement négatif") << true << Pieces{{320, 200, 1}} << 160.0 << -5.0 << 4.0;
  QTest::newRow("plaque de largeur nulle") << false << ok << 0.0 << 205.0 << 0.0;
  QTest::newRow("plaque de longueur pas un nombre") << false << ok << 305.0 << nan_ << 0.0;
  QTest::newRow("plaque infinie") << false << ok << inf_ << inf_ << 0.0;
  // 10^18 tiles would not count exactly: the piece is left out.
  QTest::newRow("trop de tuiles") << false << Pieces{{1e6, 1e6, 1}} << 0.001 << 0.001 << 0.0;
  // Both sides are finite and positive, so they pass the size test, yet the piece still ends up
  // left out.
  QTest::newRow("côté démesuré") << true << Pieces{{1e300, 1e300, 1}} << 160.0 << 2.0 << 0.0;
}

void TestCalculs::tailleRefusee()
{
  QFETCH(bool, rouleau);
  QFETCH(Pieces, pieces);
  QFETCH(double, a);
  QFETCH(double, b);
  QFETCH(double, total);
  const Pose p = rouleau ? Calculs::surRouleau(pieces, a, b) : Calculs::surPlaques(pieces, a, b);
  QVERIFY2(std::fabs(p.total - total) < 1e-12, qPrintable(decrire(p)));
  // Refused pieces keep their slot, so the loop can pair each share with its piece.
  QCOMPARE(p.parts.size(), pieces.size());
  double somme = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    QVERIFY(std::isfinite(p.parts[i]));
    // Covers bad sizes only. Pieces left out for their number of tiles, or because the roll or
    // sheet is refused, are caught by the total and the sum of shares.
    const bool refusee = !(std::isfinite(pieces[i].largeur) && pieces[i].largeur > 0 &&
                           std::isfinite(pieces[i].hauteur) && pieces[i].hauteur > 0);
    if (refusee) {
      QCOMPARE(p.parts[i], 0.0);
    }
    somme += p.parts[i];
  }
  QVERIFY(std::fabs(somme - p.total) < 1e-9);
  QVERIFY(memePose(p, rouleau ? reference::surRouleau(pieces, a, b) : reference::surPlaques(pieces, a, b)));
}

// Thousands of random layouts, the tolerance edges among them, give the very same Pose as the
// step-by-step layout. The seed is fixed.
void TestCalculs::commeLaReference()
{
  std::mt19937_64 g(20260107);
  const auto reel = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); };
  const auto entier = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); };
  const std::vector<double> laizes{160, 137, 105, 320, 50, 100};
  int rouleaux = 0, plaques = 0;
  for (int essai = 0; essai < 4000; ++essai) {
    const bool rouleau = essai % 2 == 0;
    // The width across, and for sheets the length along: sides are drawn around them.
    double a = entier(0, 3) == 0 ? reel(10, 400) : laizes[std::size_t(entier(0, 5))];
    double b = 0;
    if (rouleau) {
      // One roll in three has no overlap. Some of the others draw one up to 1.2 times the width,
      // so overlaps that must be ignored come up as well.
      b = entier(0, 2) == 0 ? 0.0 : (entier(0, 5) == 0 ? reel(0, a * 1.2) : 2.0);
    } else {
      b = entier(0, 3) == 0 ? reel(10, 400) : std::vector<double>{205, 305, 125, 244, 300, 100}[entier(0, 5)];
      if (entier(0, 5) == 0) {
        b = a; // square
      }
    }
    // A roll has no end, so a huge length stands for it and the min() calls below settle on 300.
    const double longueur = rouleau ? 1e9 : b;
    // Draws one side, mostly near a limit where the layout changes its mind: the width tolerance,
    // the 30 cm left on a plate, exact fits. On a sheet shorter than 30 cm some of these sides
    // turn negative, which adds refused pieces to the mix.
    const auto cote = [&]() {
      switch (entier(0, 13)) {
      case 0:
        return a + 0.0000005;
      case 1:
        return a + 0.00001;
      case 2:
        return a;
      case 3:
        return a - 0.0000005;
      case 4:
        return double(entier(1, 40)) * 10;
      case 5:
        return reel(0.05, 3); // many columns on one shelf
      case 6:
        return reel(1, 3 * a); // cut into strips
      case 7:
        return std::min(longueur, 300.0) - 30; // leaves 30 cm on a plate
      case 8:
        return std::min(longueur, 300.0) - 29.9999; // leaves 29.9999 cm
      case 9:
        return a / double(entier(2, 7)); // columns filling the width to a hair
      case 10:
        return std::ldexp(double(entier(1, 999)), -4); // dyadic: exact sums and ties
      default:
        return reel(1, a);
      }
    };
    Pieces pieces;
    const int n = entier(1, 7);
    for (int k = 0; k < n; ++k) {
      std::int64_t q = entier(0, 40);
      if (entier(0, 5) == 0) {
        q = entier(100, 3000); // long series of identical shelves and plates
      }
      // Braced initialisers are evaluated from left to right, so the draws come in a fixed order
      // for a given seed.
      pieces.push_back({cote(), cote(), q});
    }
    // The reference places tiles one by one and scans every plate: keep it to a few thousand tiles.
    for (Piece& piece : pieces) {
      if (reference::cote(piece.largeur) && reference::cote(piece.hauteur) && piece.quantite > 0) {
        // Tiles needed for one copy. The overlap is passed as 0 when it reaches the width, as the
        // layout itself ignores it then.
        const double k =
            reference::pieces(piece.largeur, piece.hauteur, rouleau ? std::nullopt : std::optional<double>(b),
                              a, rouleau && b < a ? b : 0.0)
                .second;
        // At most 600 tiles per piece: with 4 tiles a copy, 150 copies. Above 600 tiles a copy the
        // division gives 0, and the max keeps one.
        piece.quantite =
            std::max<std::int64_t>(1, std::min<std::int64_t>(piece.quantite, std::int64_t(600 / k)));
      }
    }
    const Pose p = rouleau ? Calculs::surRouleau(pieces, a, b) : Calculs::surPlaques(pieces, a, b);
    const Pose r = rouleau ? reference::surRouleau(pieces, a, b) : reference::surPlaques(pieces, a, b);
    // The shorter calculation without shares must give the same total, to the bit, and the same
    // cuts as the full layout.
    const Calculs::Encombrement en = rouleau ? Calculs::encombrementSurRouleau(pieces, a, b)
                                             : Calculs::encombrementSurPlaques(pieces, a, b);
    QVERIFY(memeReel(en.total, p.total) && en.decoupes == p.decoupes);
    if (!memePose(p, r)) {
      QFAIL(qPrintable(QStringLiteral("essai %1 (%2 %3 × %4) : %5\n  rapide : %6\n  référence : %7")
                           .arg(essai)
                           .arg(rouleau ? QStringLiteral("rouleau") : QStringLiteral("plaques"))
                           .arg(a, 0, 'g', 17)
                           .arg(b, 0, 'g', 17)
                           .arg(decrire(pieces), decrire(p), decrire(r))));
    }
    (rouleau ? rouleaux : plaques) += 1;
  }
  QCOMPARE(rouleaux + plaques, 4000);
}

// Many pieces of one material: hundreds of shelf series, split and filled again, on rolls and
// sheets, as the reference places them.
void TestCalculs::beaucoupDePieces()
{
  std::mt19937_64 g(20261219);
  const auto entier = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); };
  const auto reel = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); };
  for (int essai = 0; essai < 24; ++essai) {
    // Two tries in three are rolls, 16 of the 24, and their overlap alternates between 2 and 0 cm
    // with the parity of essai.
    const bool rouleau = essai % 3 != 2;
    const double a = std::vector<double>{105, 137, 160, 320}[std::size_t(entier(0, 3))];
    const double b = rouleau ? (essai % 2 == 0 ? 2.0 : 0.0) : 205.0;
    Pieces pieces;
    for (int k = entier(100, 400); k > 0; --k) {
      // Two sides in three are multiples of 5 cm, which produces many equal heights and exact
      // fits. The rest go up to 1.5 times the width, so some pieces have to be cut.
      const auto cote = [&]() { return entier(0, 2) == 0 ? reel(5, 1.5 * a) : double(entier(1, 60)) * 5; };
      // Sheets get fewer copies because the reference scans every plate for each tile.
      pieces.push_back({cote(), cote(), entier(1, rouleau ? 12 : 3)});
    }
    const Pose p = rouleau ? Calculs::surRouleau(pieces, a, b) : Calculs::surPlaques(pieces, a, b);
    const Pose r = rouleau ? reference::surRouleau(pieces, a, b) : reference::surPlaques(pieces, a, b);
    QVERIFY2(memePose(p, r), qPrintable(QStringLiteral("essai %1 : %2 / %3").arg(essai).arg(decrire(p), decrire(r))));
  }
}

// No application object is created, as nothing here needs an event loop. The class is declared in
// this .cpp, so the moc output has to be included after it.
QTEST_APPLESS_MAIN(TestCalculs)
#include "test_calculs.moc"
