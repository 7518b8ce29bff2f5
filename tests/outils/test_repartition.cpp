/*
 * Checks how elements to be made are given a roll or sheet article and a machine, and how much of
 * each article they then need. Small catalogues go through repartir(), whose assignments
 * pourBesoins() pairs with their elements for besoins(); ajout() is tested for one element joining
 * others already in place. Fixed cases carry results worked out by hand, and a final random test
 * compares the same functions with a separate reference. The slots share only constant rolls and
 * machines, so they can run in any order.
 */
#include "outils/repartition.h"
#include "fabriques_repartition.h"
#include "reference_repartition.h"

#include <QTest>

#include <random>

using Article = Repartition::Article;
using Machine = Repartition::Machine;
using Element = Repartition::Element;
using Affectation = Repartition::Affectation;
using Articles = std::vector<Article>;
using Elements = std::vector<Element>;
using Ids = std::vector<qint64>;
// The macro specialises a Qt template and must therefore stand at global scope, outside the
// namespace below. The aliases give it a single name to work on.
Q_DECLARE_METATYPE(Articles)
Q_DECLARE_METATYPE(Elements)
Q_DECLARE_METATYPE(Ids)

namespace {

// Width comes first, then height, both in centimetres. An empty type means that the element asks
// for no roll.
Element element(double largeur, double hauteur, std::int64_t quantite, std::optional<std::int64_t> type)
{
  Element e;
  e.largeur = largeur;
  e.hauteur = hauteur;
  e.quantite = quantite;
  e.typeMatiere = type;
  return e;
}

// The material type stays empty, so only a sheet can be assigned. An empty epaisseur does not mean
// any thickness: it matches only sheets that have none, as epaisseurExacte() shows.
Element surPlaque(double largeur, double hauteur, std::int64_t quantite, std::int64_t typePlaque,
                  std::optional<double> epaisseur)
{
  Element e = element(largeur, hauteur, quantite, std::nullopt);
  e.typePlaque = typePlaque;
  e.epaisseurPlaque = epaisseur;
  return e;
}

// -1 stands for "nothing assigned"; the articles and machines here all have positive ids, so it
// cannot be mistaken for one.
template <class T> qint64 id(const std::optional<T>& x)
{
  return x ? qint64(x->id) : -1;
}

// The worked example: material type 7, rolls R160, R137, R105 (ids 160, 137, 105), machines M137
// and M160 (ids 1137, 1160); E1 100 × 50 (3), E2 150 × 130 (1).
const Articles rouleauxExemple{rouleau(160, 7, 160, 50), rouleau(137, 7, 137, 30), rouleau(105, 7, 105, 40)};
// Each entry is an id followed by the widest laize the machine takes, in centimetres.
const std::vector<Machine> machines{{1137, 137}, {1160, 160}};

// Entry i of a must belong to element i, and a must be at least as long as elements, since it is
// indexed without a check.
std::vector<Repartition::ElementBesoin> pourBesoins(const Elements& elements,
                                                    const std::vector<Affectation>& a)
{
  std::vector<Repartition::ElementBesoin> r;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // The height goes before the width here, the reverse of element(). Both are numbers of the
    // same type, so a swap would compile.
    r.push_back({elements[i].hauteur, elements[i].largeur, a[i].matiere, a[i].plaque, elements[i].quantite});
  }
  return r;
}

// Two needs agree when both are absent or both hold exactly the same number. Presence is compared
// first, so *b is read only when b has a value.
bool memeBesoin(const std::optional<double>& a, const std::optional<double>& b)
{
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

// Used in failure messages: one (roll, sheet, machine) triple per element, with -1 for none.
QString decrire(const std::vector<Affectation>& a)
{
  QStringList l;
  for (const Affectation& x : a) {
    l << QStringLiteral("(%1, %2, %3)").arg(id(x.matiere)).arg(id(x.plaque)).arg(id(x.machine));
  }
  return l.join(QStringLiteral(" "));
}

} // namespace

class TestRepartition : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void exemple_data();
  void exemple();
  void consommationsDeLExemple_data();
  void consommationsDeLExemple();
  void catalogue();
  void sansImpression();
  void limitesSansArticleCommun();
  void departage_data();
  void departage();
  void epaisseurExacte();
  void besoins();
  void ajout_data();
  void ajout();
  void ajoutTypesPartages();
  void commeLaReference();
};

void TestRepartition::exemple_data()
{
  QTest::addColumn<bool>("parElement");
  QTest::addColumn<bool>("m137SurE2");
  QTest::addColumn<Ids>("rouleaux");
  QTest::addColumn<Ids>("machinesAttendues");
  QTest::addColumn<std::vector<double>>("metres");

  // The roll with the smallest total surface wins for the group: R160 takes 2.30 m × 1.60 = 3.68
  // m², R137 3.00 × 1.37 = 4.11 m² and R105 4.10 × 1.05 = 4.305 m². The 2.30 m split into 1.0 and
  // 1.3.
  QTest::newRow("une laize pour la matière")
      << false << false << Ids{160, 160} << Ids{1160, 1160} << std::vector<double>{1.0, 1.3};
  // Taken one by one, E1 costs 1.575 m² on R105 against 1.6 on R160, and E2 2.055 m² on R137
  // against 2.08 on R160. Both rolls then go to M137, the narrowest machine that takes them.
  QTest::newRow("chaque élément sur sa laize")
      << true << false << Ids{105, 137} << Ids{1137, 1137} << std::vector<double>{1.5, 1.5};
  // M137 cannot take R160, and the limit on E2 binds the whole group because one laize serves
  // both. R137 then beats R105, 4.11 m² against 4.305.
  QTest::newRow("M137 imposée sur E2")
      << false << true << Ids{137, 137} << Ids{1137, 1137} << std::vector<double>{1.5, 1.5};
}

void TestRepartition::exemple()
{
  QFETCH(bool, parElement);
  QFETCH(bool, m137SurE2);
  QFETCH(Ids, rouleaux);
  QFETCH(Ids, machinesAttendues);
  QFETCH(std::vector<double>, metres);

  Elements elements{element(100, 50, 3, 7), element(150, 130, 1, 7)};
  if (m137SurE2) {
    elements[1].machineImposee = machines[0];
  }
  const std::vector<Affectation> a = Repartition::repartir(elements, rouleauxExemple, machines, parElement);
  // The size is checked first because the loop below reads both entries.
  QCOMPARE(a.size(), std::size_t(2));
  const std::vector<Repartition::Besoin> b = Repartition::besoins(pourBesoins(elements, a));
  for (std::size_t i = 0; i < 2; ++i) {
    QCOMPARE(id(a[i].matiere), rouleaux[i]);
    QCOMPARE(id(a[i].machine), machinesAttendues[i]);
    QVERIFY(!a[i].plaque);
    QVERIFY(b[i].metres);
    QCOMPARE(*b[i].metres, metres[i]);
    QVERIFY(!b[i].plaques);
  }
}

// The consumptions behind the example's keys: metres and cut copies of each group on each roll.
void TestRepartition::consommationsDeLExemple_data()
{
  QTest::addColumn<int>("rouleauIndice");
  QTest::addColumn<Elements>("elements");
  QTest::addColumn<double>("metres");
  QTest::addColumn<qint64>("decoupes");

  const Elements deux{element(100, 50, 3, 7), element(150, 130, 1, 7)};
  const Elements e1{deux[0]}, e2{deux[1]};
  QTest::newRow("E1+E2 sur R160") << 0 << deux << 2.30 << qint64(0);
  QTest::newRow("E1+E2 sur R137") << 1 << deux << 3.00 << qint64(0);
  // E2 is 150 × 130 and fits across 105 cm neither way, so its single copy is cut in two strips of
  // 1.30 m. With the 1.50 m of E1 that makes 4.10 m and one cut copy.
  QTest::newRow("E1+E2 sur R105") << 2 << deux << 4.10 << qint64(1);
  // Turned, three copies of 50 cm lie side by side in 150 cm, so the length is that of one copy,
  // 1.00 m.
  QTest::newRow("E1 sur R160") << 0 << e1 << 1.00 << qint64(0);
  QTest::newRow("E1 sur R137") << 1 << e1 << 1.50 << qint64(0);
  QTest::newRow("E1 sur R105") << 2 << e1 << 1.50 << qint64(0);
  QTest::newRow("E2 sur R160") << 0 << e2 << 1.30 << qint64(0);
  // The element is turned: 130 cm fits across 137, and its 150 cm run along the roll.
  QTest::newRow("E2 sur R137") << 1 << e2 << 1.50 << qint64(0);
  QTest::newRow("E2 sur R105") << 2 << e2 << 2.60 << qint64(1);
}

void TestRepartition::consommationsDeLExemple()
{
  QFETCH(int, rouleauIndice);
  QFETCH(Elements, elements);
  QFETCH(double, metres);
  QFETCH(qint64, decoupes);
  std::vector<Piece> pieces;
  for (const Element& e : elements) {
    // The fields are optional and are read without a check, which holds because element() fills
    // all three.
    pieces.push_back({*e.largeur, *e.hauteur, *e.quantite});
  }
  const std::optional<Pose> p = Repartition::poser(rouleauxExemple[std::size_t(rouleauIndice)], pieces);
  QVERIFY(p);
  // The total is rounded to the hundredth before the comparison, since the table gives metres with
  // two decimals.
  QCOMPARE(Calculs::auCentieme(p->total), metres);
  QCOMPARE(qint64(p->decoupes), decoupes);
}

// Candidates: active, typed, a roll with a positive laize or a sheet with positive sides.
void TestRepartition::catalogue()
{
  const Elements e{element(100, 50, 3, 7)};
  // Runs the one element against a given catalogue and returns the id of the roll it gets, or -1
  // when no article qualifies.
  const auto choix = [&](const Articles& articles) {
    return id(Repartition::repartir(e, articles, machines, true)[0].matiere);
  };

  QCOMPARE(choix({rouleau(1, 7, std::nullopt, 100)}), qint64(-1)); // "rouleau" without a laize
  Article inactif = rouleau(2, 7, 160, 100);
  inactif.actif = false;
  QCOMPARE(choix({inactif}), qint64(-1));
  Article sansType = rouleau(3, 7, 160, 100);
  sansType.type.reset();
  QCOMPARE(choix({sansType}), qint64(-1));
  // The form "metre" counts as a roll as long as the article has a laize.
  Article auMetre = rouleau(4, 7, 160, 100);
  auMetre.forme = "metre";
  QCOMPARE(choix({auMetre}), qint64(4));
  QCOMPARE(choix({rouleau(5, 8, 160, 100)}), qint64(-1)); // another material type

  // A laize of 0 or less would cost no surface and win every comparison: it is no candidate.
  QCOMPARE(choix({rouleau(6, 7, 0, 1000), rouleau(7, 7, 160, 100)}), qint64(7));
  // The unfit roll has by far the larger stock, so a win for roll 7 shows that the laize excluded
  // the other one.
  QCOMPARE(choix({rouleau(6, 7, -160, 1000), rouleau(7, 7, 160, 100)}), qint64(7));
  QCOMPARE(choix({rouleau(6, 7, 0, 1000)}), qint64(-1));
  // The same for a sheet with a side of 0 or less.
  const Elements p{surPlaque(100, 50, 3, 3, std::nullopt)};
  // The same helper for sheets: the element has no material type, so the answer is read from
  // plaque.
  const auto feuille = [&](const Articles& articles) {
    return id(Repartition::repartir(p, articles, machines, true)[0].plaque);
  };
  QCOMPARE(feuille({plaque(8, 3, 0, 205, std::nullopt, 100), plaque(9, 3, 305, 205, std::nullopt, 100)}),
           qint64(9));
  QCOMPARE(feuille({plaque(8, 3, 305, -1, std::nullopt, 100)}), qint64(-1));
  // The counterpart of the refusals above: with both sides positive, sheet 9 is chosen when alone,
  // so the -1 came from the bad side.
  QCOMPARE(feuille({plaque(9, 3, 305, 205, std::nullopt, 100)}), qint64(9));
  // No imposition either.
  QVERIFY(!Repartition::poser(rouleau(6, 7, 0, 1), {{100, 50, 1}}));
  // The guard is also in poser() itself, which returns nothing, so calling it directly gives no
  // layout on an empty or negative width.
  QVERIFY(!Repartition::poser(plaque(8, 3, 0, 205, std::nullopt, 1), {{100, 50, 1}}));
}

// One non-printable roll makes its material type "without printing": no machine, no laize limit.
// The same definition serves the form.
void TestRepartition::sansImpression()
{
  // The last argument of the second roll makes it non-printable, and that one article changes the
  // rule for the whole of type 7, including the printable R160.
  const Articles articles{rouleau(160, 7, 160, 50), rouleau(320, 7, 320, 50, false)};
  Element e = element(300, 50, 1, 7);
  // M137 takes neither the 160 nor the 320 cm roll, so if the imposed machine still counted, the
  // element would get no roll at all.
  e.machineImposee = machines[0];
  const Affectation a = Repartition::repartir({e}, articles, machines, true)[0];
  QCOMPARE(id(a.matiere), qint64(320)); // wider than any machine, and uses the least material
  QVERIFY(!a.machine);                  // the imposed machine is dropped

  // The type is listed once although two of its rolls are in the catalogue.
  QCOMPARE(Repartition::typesSansImpression(articles), std::vector<std::int64_t>{7});
  QVERIFY(Repartition::sansImpression(articles, 7));
  QVERIFY(!Repartition::sansImpression(articles, std::nullopt));
  // Only active roll articles with a laize count.
  Article inactif = rouleau(1, 8, 160, 1, false);
  inactif.actif = false;
  Article sansLaize = rouleau(2, 9, std::nullopt, 1, false);
  Article feuille = plaque(3, 10, 100, 100, std::nullopt, 1);
  Article auMetre = rouleau(4, 11, 137, 1, false);
  auMetre.forme = "metre";
  const Articles divers{inactif, sansLaize, feuille, auMetre};
  QCOMPARE(Repartition::typesSansImpression(divers), std::vector<std::int64_t>{11});
  QVERIFY(!Repartition::sansImpression(divers, 8));
  QVERIFY(!Repartition::sansImpression(divers, 9));
  QVERIFY(!Repartition::sansImpression(divers, 10));
}

void TestRepartition::limitesSansArticleCommun()
{
  const Articles articles{rouleau(137, 1, 137, 50), rouleau(160, 1, 160, 50)};
  // The first machine stops at 120 cm, below both rolls of the type. With e1 tied to it, the group
  // of two has no roll in common.
  const std::vector<Machine> m{{120, 120}, {1160, 160}};
  Element e1 = element(100, 50, 3, 1);
  e1.machineImposee = m[0]; // takes no roll of the type
  const Element e2 = element(150, 130, 1, 1);
  const std::vector<Affectation> a = Repartition::repartir({e1, e2}, articles, m, false);
  QCOMPARE(id(a[0].matiere), qint64(-1));
  QCOMPARE(id(a[0].machine), qint64(120)); // imposed, even without a roll
  // The element left over is still served: R137 costs 1.50 × 1.37 = 2.055 m² and R160 costs 1.30 ×
  // 1.60 = 2.08 m².
  QCOMPARE(id(a[1].matiere), qint64(137)); // alone, as in the example's second case
  // No machine of 137 cm exists in this list, so the roll goes to the next one wide enough.
  QCOMPARE(id(a[1].machine), qint64(1160));

  // A single element of a type without article, and an element without type, get nothing.
  const std::vector<Affectation> b =
      Repartition::repartir({element(100, 50, 1, 99), element(100, 50, 1, std::nullopt)}, articles, m, false);
  // An element that cannot be served still has its entry in the result, with all three fields
  // empty, so the indexes keep matching the input.
  QVERIFY(!b[0].matiere && !b[0].machine && !b[0].plaque);
  QVERIFY(!b[1].matiere && !b[1].machine && !b[1].plaque);
}

// The rows follow the order of the criteria: enough stock, smallest surface, fewest cuts,
// narrowest laize, most stock, smallest id. Each tie-break row makes the earlier criteria equal,
// so the order cannot change without one of them failing.
void TestRepartition::departage_data()
{
  QTest::addColumn<Articles>("articles");
  QTest::addColumn<Elements>("elements");
  QTest::addColumn<qint64>("gagnant");

  const Elements e1{element(100, 50, 3, 7)};
  // 150 × 150 on 100 × 400 is cut in two and takes 3 m²; on 200 × 200 it takes 3 m² whole.
  QTest::newRow("même surface : moins de découpes")
      << Articles{plaque(1, 3, 100, 400, std::nullopt, 10), plaque(2, 3, 200, 200, std::nullopt, 10)}
      << Elements{surPlaque(150, 150, 1, 3, std::nullopt)} << qint64(2);
  // 100 × 150: 1.50 m on 100 cm or 1.00 m on 150 cm, 1.5 m² each.
  QTest::newRow("même surface : laize plus étroite")
      << Articles{rouleau(1, 7, 150, 10), rouleau(2, 7, 100, 10)} << Elements{element(100, 150, 1, 7)}
      << qint64(2);
  // The winner has the larger id and comes second in the list, so only its stock of 50 against 10
  // can explain the choice.
  QTest::newRow("ensuite le plus de stock")
      << Articles{rouleau(1, 7, 160, 10), rouleau(2, 7, 160, 50)} << e1 << qint64(2);
  // The larger id is listed first, so the result depends on the id and not on the place in the
  // catalogue.
  QTest::newRow("enfin le plus petit identifiant")
      << Articles{rouleau(5, 7, 160, 10), rouleau(3, 7, 160, 10)} << e1 << qint64(3);
  QTest::newRow("le premier de deux égaux")
      << Articles{rouleau(3, 7, 160, 10), rouleau(3, 7, 160, 10)} << e1 << qint64(3);
  // E1 takes 1.00 m of R160 (1.6 m²) or 1.50 m of R137 (2.055 m²).
  QTest::newRow("stock suffisant d’abord")
      << Articles{rouleau(160, 7, 160, 0.99), rouleau(137, 7, 137, 50)} << e1 << qint64(137);
  // Needing exactly the 1.00 m in stock is enough; with 0.99 in the row above, the roll loses its
  // rank.
  QTest::newRow("stock juste suffisant")
      << Articles{rouleau(160, 7, 160, 1.0), rouleau(137, 7, 137, 50)} << e1 << qint64(160);
  // Lack of stock lowers the rank but does not exclude. Both rolls fall short here, so the surface
  // decides, 1.6 m² against 2.055.
  QTest::newRow("stock manquant partout : la surface")
      << Articles{rouleau(137, 7, 137, 0.5), rouleau(160, 7, 160, 0.5)} << e1 << qint64(160);
  QTest::newRow("stock négatif classé dernier")
      << Articles{rouleau(160, 7, 160, -5), rouleau(137, 7, 137, 2)} << e1 << qint64(137);
}

void TestRepartition::departage()
{
  QFETCH(Articles, articles);
  QFETCH(Elements, elements);
  QFETCH(qint64, gagnant);
  const Affectation a = Repartition::repartir(elements, articles, machines, true)[0];
  // The element's own kind says which field to read; the elements with a sheet type have no
  // material type here, so their matiere stays empty.
  QCOMPARE(elements[0].typePlaque ? id(a.plaque) : id(a.matiere), gagnant);
}

void TestRepartition::epaisseurExacte()
{
  // Sheets 1 and 2 differ only in thickness. Sheet 3 matches in size but has another type, so it
  // must not be picked.
  const Articles articles{plaque(1, 3, 305, 205, 3.0, 10), plaque(2, 3, 305, 205, std::nullopt, 10),
                          plaque(3, 4, 305, 205, std::nullopt, 10)};
  const auto choix = [&](std::optional<double> epaisseur) {
    return id(
        Repartition::repartir({surPlaque(100, 50, 1, 3, epaisseur)}, articles, machines, false)[0].plaque);
  };
  QCOMPARE(choix(std::nullopt), qint64(2));
  QCOMPARE(choix(3.0), qint64(1));
  // No sheet is 5.0 thick, so nothing is assigned: there is no fallback to a near thickness or to
  // the sheet without one.
  QCOMPARE(choix(5.0), qint64(-1));

  // Sheets and rolls share the available stock: the sheet pass follows the roll pass.
  Element e = surPlaque(100, 50, 1, 3, std::nullopt);
  // With both types set, one element receives a roll and a sheet in the same call. The machine is
  // the one that takes the 160 cm roll.
  e.typeMatiere = 7;
  const Affectation a =
      Repartition::repartir({e}, Articles{rouleauxExemple[0], articles[1]}, machines, false)[0];
  QCOMPARE(id(a.matiere), qint64(160));
  QCOMPARE(id(a.plaque), qint64(2));
  QCOMPARE(id(a.machine), qint64(1160));
}

void TestRepartition::besoins()
{
  const Article r300 = rouleau(300, 7, 300, 10, false);
  const Article p = plaque(9, 3, 305, 205, std::nullopt, 10);
  using EB = Repartition::ElementBesoin;
  // Entries 0 to 2 can be laid out together, three times 100 cm across the 300 cm roll. The others
  // each lack something: a side, copies or an article. Two of them still name the roll and must
  // not lengthen the shared metre.
  const std::vector<EB> elements{
      {100, 100, r300, std::nullopt, 1}, {100, 100, r300, p, 1},
      {100, 100, r300, std::nullopt, 1}, {std::nullopt, 100, r300, p, 1},
      {100, 100, r300, std::nullopt, 0}, {100, 100, std::nullopt, std::nullopt, 1},
  };
  const std::vector<Repartition::Besoin> b = Repartition::besoins(elements);
  // There is one result per entry, even for those that need nothing.
  QCOMPARE(b.size(), elements.size());
  // One shelf of 1.00 m shared by three: the extra hundredth to the first.
  QCOMPARE(b[0].metres, std::optional<double>(0.34));
  // The shares add up to the metre really used: 0.34 + 0.33 + 0.33. Rounding each third by itself
  // would lose a hundredth.
  QCOMPARE(b[1].metres, std::optional<double>(0.33));
  QCOMPARE(b[2].metres, std::optional<double>(0.33));
  QVERIFY(!b[0].plaques);
  // 100 / 305 is 0.328, rounded to 0.33. Entry 3 names the same sheet but lacks a side, so it
  // takes no share.
  QCOMPARE(b[1].plaques, std::optional<double>(0.33)); // 100 cm of a turned 305 cm plate
  QVERIFY(!b[3].metres && !b[3].plaques);              // no width
  QVERIFY(!b[4].metres);                               // no copies
  QVERIFY(!b[5].metres && !b[5].plaques);              // no article
}

// An element added at printing keeps the roll already used while its stock, less the needs of the
// unprinted elements, covers it. The element in place is 100 × 100 (1.00 m on R160); the addition
// E1 takes 1.00 m of R160, or 1.50 m of R105, which uses less material.
void TestRepartition::ajout_data()
{
  QTest::addColumn<double>("stockR160");
  QTest::addColumn<bool>("imprime");
  QTest::addColumn<bool>("sansPreference");
  QTest::addColumn<qint64>("attendu");

  QTest::newRow("imprimé : le rouleau en place reste") << 50.0 << true << false << qint64(160);
  // The stock is ample, so only the flag differs from the row above. The free choice compares 1.50
  // × 1.05 = 1.575 m² with 1.6 m² and leaves R160.
  QTest::newRow("sans préférence : le libre choix") << 50.0 << true << true << qint64(105);
  // The unprinted element still needs 1.00 m, which leaves 2.0 - 1.0 = 1.0 m, exactly what the
  // addition takes. With 1.99 only 0.99 m remains and the roll is given up.
  QTest::newRow("stock juste suffisant après le non-imprimé") << 2.0 << false << false << qint64(160);
  QTest::newRow("un centième de trop peu") << 1.99 << false << false << qint64(105);
  // A printed element reserves nothing, so the whole 1.0 m is free for the addition.
  QTest::newRow("l’imprimé ne prend plus de stock") << 1.0 << true << false << qint64(160);
}

void TestRepartition::ajout()
{
  QFETCH(double, stockR160);
  QFETCH(bool, imprime);
  QFETCH(bool, sansPreference);
  QFETCH(qint64, attendu);

  const Articles articles{rouleau(160, 7, 160, stockR160), rouleau(105, 7, 105, 50)};
  Repartition::ElementEnPlace enPlace;
  enPlace.largeur = 100;
  enPlace.hauteur = 100;
  enPlace.quantite = 1;
  enPlace.imprime = imprime;
  // The roll in place is given by its id, which must match an article of the catalogue passed
  // along with it.
  enPlace.matiere = 160;
  enPlace.typeMatiere = 7;
  const Element nouveau = element(100, 50, 3, 7);
  const Affectation a = Repartition::ajout(nouveau, articles, {enPlace}, machines, sansPreference);
  QCOMPARE(id(a.matiere), attendu);
  // The machine follows the roll: 160 cm needs M160, while 105 cm goes to the narrower M137.
  QCOMPARE(id(a.machine), attendu == 160 ? qint64(1160) : qint64(1137));
  // The reference must reach the same hand-worked answer, so that its agreement in the random test
  // is worth something.
  const Affectation r = reference::ajout(nouveau, articles, {enPlace}, machines, sansPreference);
  QCOMPARE(id(r.matiere), attendu);
}

// A material type and a sheet type with the same id: the roll clause holds for the roll articles
// and the sheet clause for the sheet articles, so the sheet in place is kept.
void TestRepartition::ajoutTypesPartages()
{
  const Articles articles{rouleau(1, 4, 160, 50), plaque(2, 4, 110, 110, std::nullopt, 10),
                          plaque(3, 4, 100, 400, std::nullopt, 10)};
  Repartition::ElementEnPlace enPlace;
  enPlace.largeur = 100;
  enPlace.hauteur = 100;
  enPlace.quantite = 1;
  // Being printed, the element reserves no stock, so stock plays no part in which sheet is kept.
  enPlace.imprime = true;
  enPlace.matiere = 1;
  enPlace.plaque = 2;
  enPlace.typeMatiere = 4;
  enPlace.typePlaque = 4;
  Element nouveau = element(100, 100, 1, 4);
  // Material type and sheet type are both 4, so a single call puts both clauses to work on the
  // same number.
  nouveau.typePlaque = 4;
  // Free choice: sheet 3 takes 1 m² (a quarter plate), sheet 2 a whole plate of 1.21 m².
  QCOMPARE(id(Repartition::ajout(nouveau, articles, {enPlace}, machines, true).plaque), qint64(3));
  const Affectation a = Repartition::ajout(nouveau, articles, {enPlace}, machines, false);
  QCOMPARE(id(a.matiere), qint64(1));
  QCOMPARE(id(a.plaque), qint64(2));
  QCOMPARE(id(reference::ajout(nouveau, articles, {enPlace}, machines, false).plaque), qint64(2));
}

// Random catalogues and jobs: the same assignments and needs as the distribution over the
// step-by-step imposition. The seed is fixed.
void TestRepartition::commeLaReference()
{
  std::mt19937_64 g(20260207);
  // The results of the standard distributions depend on the library, so a trial number points to
  // the same case only with the same build. Adding or moving a draw changes all the cases after
  // it.
  const auto reel = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); };
  const auto entier = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); };
  // The 0 at the end is for articles only, as a laize that must be rejected; machines draw from
  // the first five values.
  const std::vector<double> laizes{105, 137, 160, 250, 320, 0};
  for (int essai = 0; essai < 1500; ++essai) {
    Articles articles;
    // One counter serves rolls and sheets, so ids are unique and comparing ids is enough to
    // compare articles.
    std::int64_t prochain = 1;
    for (std::int64_t type = 1; type <= 3; ++type) {
      for (int k = entier(0, 4); k > 0; --k) {
        std::optional<double> laize = laizes[std::size_t(entier(0, 5))];
        // One roll in seven gets an arbitrary laize, and some of the others get none. The rest
        // share a few standard widths, which makes ties likely.
        if (entier(0, 6) == 0) {
          laize = reel(50, 330);
        } else if (entier(0, 10) == 0) {
          laize.reset();
        }
        // Stock runs from -2.00 to 40.99, so shortage and negative stock both occur. Only type 3
        // can hold a non-printable roll, so types 1 and 2 keep their machine limits.
        Article a = rouleau(prochain++, type, laize, double(entier(-2, 40)) + entier(0, 99) / 100.0,
                            entier(0, 6) != 0 || type != 3);
        a.actif = entier(0, 9) != 0;
        if (entier(0, 4) == 0) {
          a.forme = "metre";
        }
        articles.push_back(a);
      }
    }
    // Sheet types start at 10, apart from the roll types 1 to 3; the case where both share an id
    // is left to ajoutTypesPartages().
    for (std::int64_t type = 10; type <= 11; ++type) {
      for (int k = entier(0, 3); k > 0; --k) {
        const std::optional<double> ep =
            entier(0, 2) == 0 ? std::nullopt : std::optional<double>(entier(3, 5));
        articles.push_back(plaque(prochain++, type, std::vector<double>{305, 250, 200, 122, 0}[entier(0, 4)],
                                  std::vector<double>{205, 125, 300, 244}[entier(0, 3)], ep, entier(0, 20)));
      }
    }
    // After the shuffle the order follows neither id nor type, so a result that leaned on the
    // catalogue order would show up.
    std::shuffle(articles.begin(), articles.end(), g);
    std::vector<Machine> ms;
    // The list may be empty, and a machine may have no width.
    for (int k = entier(0, 3); k > 0; --k) {
      ms.push_back(
          {1000 + k, entier(0, 5) == 0 ? std::nullopt : std::optional<double>(laizes[entier(0, 4)])});
    }
    Elements elements;
    for (int k = entier(1, 6); k > 0; --k) {
      Element e;
      if (entier(0, 8) != 0) {
        // Most sides are multiples of 10 cm, which produces exact fits and equal surfaces; the
        // others are arbitrary. Sides go up to 400 cm, wider than any roll here, so cutting is
        // exercised too.
        e.largeur = entier(0, 4) == 0 ? reel(1, 400) : entier(1, 40) * 10.0;
      }
      if (entier(0, 8) != 0) {
        e.hauteur = entier(0, 4) == 0 ? reel(1, 400) : entier(1, 40) * 10.0;
      }
      // One element in nine asks for 0 or -1 copies. The others ask for up to 8, or up to 150 in
      // one case out of four.
      e.quantite = entier(0, 8) == 0 ? entier(-1, 0) : entier(1, entier(0, 3) == 0 ? 150 : 8);
      if (entier(0, 6) != 0) {
        // Type 4 has no article, so some elements ask for a material that cannot be found.
        e.typeMatiere = entier(1, 4);
      }
      if (entier(0, 2) == 0) {
        e.typePlaque = entier(10, 11);
        if (entier(0, 1) == 0) {
          e.epaisseurPlaque = entier(3, 5);
        }
      }
      // The test for an empty list comes first: it also keeps the range below from becoming 0 to
      // -1.
      if (!ms.empty() && entier(0, 5) == 0) {
        e.machineImposee = ms[std::size_t(entier(0, int(ms.size()) - 1))];
      }
      elements.push_back(e);
    }
    std::map<std::int64_t, double> pris;
    // In one trial out of four, an amount is set against the first article; both implementations
    // must receive the same map.
    if (entier(0, 3) == 0 && !articles.empty()) {
      pris[articles[0].id] = reel(0, 30);
    }
    // The reference works on pointers into articles, so that vector must not grow or be reordered
    // from here on.
    std::vector<const Article*> adresses;
    for (const Article& a : articles) {
      adresses.push_back(&a);
    }
    for (const bool parElement : {false, true}) {
      const std::vector<Affectation> a = Repartition::repartir(elements, articles, ms, parElement, pris);
      const std::vector<Affectation> r = reference::repartir(elements, adresses, ms, parElement, pris);
      // Checked before the loop, which reads r at the indexes of a.
      QCOMPARE(a.size(), r.size());
      bool pareil = true;
      for (std::size_t i = 0; i < a.size(); ++i) {
        pareil = pareil && id(a[i].matiere) == id(r[i].matiere) && id(a[i].plaque) == id(r[i].plaque) &&
                 id(a[i].machine) == id(r[i].machine);
      }
      QVERIFY2(pareil,
               qPrintable(QStringLiteral("essai %1 : %2 / %3").arg(essai).arg(decrire(a), decrire(r))));
      // Each side computes the needs from its own assignments, which have just been found equal,
      // so a difference here comes from besoins().
      const auto ba = Repartition::besoins(pourBesoins(elements, a));
      const auto br = reference::besoins(pourBesoins(elements, r));
      for (std::size_t i = 0; i < ba.size(); ++i) {
        // The metres and sheets must be equal to the last bit, so both sides have to round and
        // share out in the same way.
        QVERIFY2(memeBesoin(ba[i].metres, br[i].metres) && memeBesoin(ba[i].plaques, br[i].plaques),
                 qPrintable(QStringLiteral("essai %1, besoin %2").arg(essai).arg(i)));
      }
    }
    // The last element added at printing, the others in place.
    std::vector<Repartition::ElementEnPlace> enPlace;
    const std::vector<Affectation> a = Repartition::repartir(elements, articles, ms, false);
    // Written as i + 1 < size, the loop leaves out the last element, which is the one added below.
    // With a single element nothing is in place.
    for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
      const Element& e = elements[i];
      // The fields are given by position: thickness, height, width, printed or not, roll id, sheet
      // id, copies and the two types. About half the elements are marked as printed, so some
      // reserve stock and some do not.
      enPlace.push_back({e.epaisseurPlaque, e.hauteur, e.largeur, entier(0, 1) == 0,
                         a[i].matiere ? std::optional<std::int64_t>(a[i].matiere->id) : std::nullopt,
                         a[i].plaque ? std::optional<std::int64_t>(a[i].plaque->id) : std::nullopt,
                         e.quantite, e.typeMatiere, e.typePlaque});
    }
    for (const bool sansPreference : {false, true}) {
      // back() is valid because each trial draws at least one element.
      const Affectation x = Repartition::ajout(elements.back(), articles, enPlace, ms, sansPreference);
      const Affectation y = reference::ajout(elements.back(), articles, enPlace, ms, sansPreference);
      QVERIFY2(id(x.matiere) == id(y.matiere) && id(x.plaque) == id(y.plaque) &&
                   id(x.machine) == id(y.machine),
               qPrintable(QStringLiteral("essai %1, ajout").arg(essai)));
    }
  }
}

// This main creates no application object, which is enough here since no test needs an event loop.
QTEST_APPLESS_MAIN(TestRepartition)
#include "test_repartition.moc"
