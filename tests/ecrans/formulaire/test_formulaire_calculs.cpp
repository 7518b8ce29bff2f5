/*
 * Qt Test suite for the calculations behind a work-order form: JSON sent for drafts, surfaces,
 * printing minutes, advised prices, assignment of rolls and machines, and editing rights. The
 * calculation tests build a References with stock articles and machines plus a list of shared
 * drafts, then run calculer, which writes the chosen material, machine and metres into the drafts.
 * resumer and estimer read those results afterwards, so calculer has to come first. The other
 * tests call a draft, a rights check or a References method directly and compare the outcome with
 * exact text, values or order.
 */
#include "ecrans/formulaire/formulaire_travail_calculs.h"

#include <QTest>

using namespace formulaire;

namespace {

// Roll in stock, costing 2.0 per metre by default. Passing std::nullopt as the cost makes an
// article whose price is unknown, which estimer has to report instead of counting as free.
ArticleStock rouleau(qint64 id, qint64 type, double laize, double stock, std::optional<double> cout = 2.0,
                     bool imprimable = true)
{
  ArticleStock a;
  a.id = id;
  a.type = type;
  a.type_nom = QStringLiteral("Bâche");
  a.designation = QStringLiteral("Rouleau %1").arg(id);
  a.unite = QStringLiteral("m");
  a.forme = QStringLiteral("rouleau");
  a.imprimable = imprimable;
  a.laize_cm = laize;
  a.stock = stock;
  a.cout_unitaire = cout;
  return a;
}

// The defaults make a square metre cost 3.0, ink 1.0 plus machine 2.0; the estimate expected in
// repartitionEtResume relies on that sum. A missing speed or ink cost stays an empty optional,
// distinct from zero.
Machine machine(qint64 id, std::optional<double> vitesse, std::optional<double> encre = 1.0,
                std::optional<double> cout = 2.0)
{
  Machine m;
  m.id = id;
  m.nom = m.nom_court = QStringLiteral("M%1").arg(id);
  m.laize_max_cm = 320;
  m.vitesse_m2_h = vitesse;
  m.cout_encre_m2 = encre;
  m.cout_machine_m2 = cout;
  return m;
}

// Dimensions and quantity are given as typed text, so the tests also go through the parsing. The
// shared pointer lets a test read what calculer wrote through the list, even when the list itself
// is const.
std::shared_ptr<Brouillon> brouillon(const QString& l, const QString& h, const QString& q,
                                     std::optional<qint64> type = 1)
{
  auto b = std::make_shared<Brouillon>();
  b->designation = QStringLiteral("Bâche %1×%2").arg(l, h);
  b->largeur = l;
  b->hauteur = h;
  b->quantite = q;
  b->typeMatiere = type;
  return b;
}

// Rights must be granted explicitly: the droits test checks that a default Droits cannot modify
// elements.
Droits demandeur()
{
  Droits d;
  d.demande = true;
  d.couts = true;
  return d;
}

QByteArray texte(const json::Ecrit& e)
{
  return e.enTexte();
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot named like a test with the suffix _data fills the table for that test, which then runs once
// per row, so the two names must stay paired.
class TestFormulaireCalculs : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void jsonNouveauBrouillon_data();
  void jsonNouveauBrouillon();
  void jsonSaisies();
  void differences();
  void minutes_data();
  void minutes();
  void conseil_data();
  void conseil();
  void repartitionEtResume();
  void sansImpression_data();
  void sansImpression();
  void manquants();
  void surfaceIllisible_data();
  void surfaceIllisible();
  void pointDeVente();
  void droits();
  void nomType_data();
  void nomType();
  void typesMatiere();
  void variantesPlaque();
  void cleVariante_data();
  void cleVariante();
  void lecturesSuivies_data();
  void lecturesSuivies();
};

void TestFormulaireCalculs::jsonNouveauBrouillon_data()
{
  QTest::addColumn<bool>("couts");
  QTest::addColumn<QByteArray>("attendu");
  // The comparison is on raw bytes, so key order and spacing count as well as values. With costs,
  // cout_sous_traitance_ht is present as null; without them the key disappears altogether.
  // Quantity starts at 1, while unset dimensions go as null.
  QTest::newRow("avec coûts")
      << true
      << QByteArray("{\"designation\":\"\",\"largeur_cm\":null,\"hauteur_cm\":null,"
                    "\"quantite\":1,\"type_matiere\":null,\"type_plaque\":null,"
                    "\"epaisseur_plaque_mm\":null,\"machine\":null,\"finitions\":[],"
                    "\"sous_traitee\":false,\"finitions_sous_traitees\":[],"
                    "\"sous_traitant\":null,\"cout_sous_traitance_ht\":null,\"notes\":\"\"}");
  QTest::newRow("sans coûts") << false
                              << QByteArray("{\"designation\":\"\",\"largeur_cm\":null,\"hauteur_cm\":null,"
                                            "\"quantite\":1,\"type_matiere\":null,\"type_plaque\":null,"
                                            "\"epaisseur_plaque_mm\":null,\"machine\":null,\"finitions\":[],"
                                            "\"sous_traitee\":false,\"finitions_sous_traitees\":[],"
                                            "\"sous_traitant\":null,\"notes\":\"\"}");
}

void TestFormulaireCalculs::jsonNouveauBrouillon()
{
  QFETCH(bool, couts);
  QFETCH(QByteArray, attendu);
  QCOMPARE(texte(Brouillon().json(couts)), attendu);
}

void TestFormulaireCalculs::jsonSaisies()
{
  Brouillon b;
  b.designation = QStringLiteral("  Kakémono ");
  // The grouping space and the decimal comma are both accepted on input; the JSON carries 1200.5,
  // with a point and one decimal.
  b.largeur = QStringLiteral("1 200,5");
  b.hauteur = QStringLiteral("80");
  // A quantity must be a whole number: 2,5 is sent as null, neither rounded nor truncated.
  b.quantite = QStringLiteral("2,5");
  b.machine = 4;
  b.machineImposee = true;
  b.sousTraitee = true;
  b.epaisseurPlaque = 3; // no plate type: not sent
  b.finitions = {QStringLiteral("oeillets"), QStringLiteral("ourlet")};
  b.finitionsSousTraitees = {QStringLiteral("ourlet")};
  b.sousTraitant = 9;
  b.coutSousTraitance = QStringLiteral("12,5");
  const json::Ecrit j = b.json(true);
  QCOMPARE(j.valeur(QStringLiteral("designation"))->texte(), QStringLiteral("Kakémono"));
  QCOMPARE(j.valeur(QStringLiteral("largeur_cm"))->texte(), QStringLiteral("1200.5"));
  QCOMPARE(j.valeur(QStringLiteral("hauteur_cm"))->texte(), QStringLiteral("80.0"));
  QCOMPARE(j.valeur(QStringLiteral("quantite"))->type(), json::Type::Nul);
  QCOMPARE(j.valeur(QStringLiteral("epaisseur_plaque_mm"))->type(), json::Type::Nul);
  QCOMPARE(j.valeur(QStringLiteral("machine"))->type(), json::Type::Nul); // made outside
  QCOMPARE(j.valeur(QStringLiteral("sous_traitant"))->entier(), 9);
  // Costs are written with three decimals and lengths with one, both as JSON strings, hence 12,5
  // becoming 12.500.
  QCOMPARE(j.valeur(QStringLiteral("cout_sous_traitance_ht"))->texte(), QStringLiteral("12.500"));

  // Not subcontracted: subcontractor and cost go as null.
  b.sousTraitee = false;
  b.finitionsSousTraitees.clear();
  const json::Ecrit k = b.json(true);
  QCOMPARE(k.valeur(QStringLiteral("machine"))->entier(), 4);
  QCOMPARE(k.valeur(QStringLiteral("sous_traitant"))->type(), json::Type::Nul);
  QCOMPARE(k.valeur(QStringLiteral("cout_sous_traitance_ht"))->type(), json::Type::Nul);
}

void TestFormulaireCalculs::differences()
{
  ElementTravail e;
  e.id = 5;
  e.designation = QStringLiteral("Bâche");
  e.largeur_cm = 120;
  e.hauteur_cm = 80;
  e.quantite = 3;
  e.point_de_vente = 7;
  e.finitions = {QStringLiteral("oeillets")};
  Brouillon b(e);
  QCOMPARE(b.largeur, QStringLiteral("120"));
  QCOMPARE(b.quantite, QStringLiteral("3"));
  // A draft built from an element and left untouched yields an empty object. The point of sale is
  // passed as an argument, not read from the draft, and 7 matches the element's own.
  QCOMPARE(texte(b.differences(true, 7)), QByteArray("{}"));

  // The width is listed as changed although 120,04 is written as 120.0 at one decimal. Finishes
  // are sent as the whole new list, not only the addition, and clearing the point of sale sends an
  // explicit null.
  b.largeur = QStringLiteral("120,04");
  b.finitions.append(QStringLiteral("ourlet"));
  QCOMPARE(texte(b.differences(true, std::nullopt)),
           QByteArray(
               "{\"largeur_cm\":\"120.0\",\"finitions\":[\"oeillets\",\"ourlet\"],\"point_de_vente\":null}"));
}

void TestFormulaireCalculs::minutes_data()
{
  QTest::addColumn<double>("surface");
  QTest::addColumn<double>("vitesse");
  QTest::addColumn<qint64>("attendu");
  // 2.88 m² at 20 m²/h takes 2.88 / 20 × 60 = 8.64 minutes, expected as 9. The next row comes to
  // exactly 30 and must not gain a minute from floating-point error.
  QTest::newRow("120×80×3 à 20 m²/h") << 2.88 << 20.0 << qint64(9);
  QTest::newRow("8,64 m² à 17,28 m²/h") << 8.64 << 17.28 << qint64(30);
}

void TestFormulaireCalculs::minutes()
{
  QFETCH(double, surface);
  QFETCH(double, vitesse);
  QFETCH(qint64, attendu);
  QCOMPARE(minutesImpression(surface, vitesse), attendu);
}

void TestFormulaireCalculs::conseil_data()
{
  QTest::addColumn<double>("revient");
  QTest::addColumn<double>("coefficient");
  QTest::addColumn<double>("attendu"); // -1: none
  // The advised price goes up to the next whole unit: 866.6 × 1.5 = 1299.9 gives 1300.
  QTest::newRow("866,6 × 1,5") << 866.6 << 1.5 << 1300.0;
  // In binary floating point 100 × 1.1 lands slightly above 110, so a bare ceiling would give 111.
  // An excess under a thousandth is ignored, as with 100.0004, whereas 100.001 does climb to 101.
  QTest::newRow("100 × 1,1 au millime") << 100.0 << 1.1 << 110.0;
  QTest::newRow("100,0004 × 1 au-dessus du millime") << 100.0004 << 1.0 << 100.0;
  QTest::newRow("100,001 × 1") << 100.001 << 1.0 << 101.0;
  QTest::newRow("revient nul") << 0.0 << 1.5 << -1.0;
}

void TestFormulaireCalculs::conseil()
{
  QFETCH(double, revient);
  QFETCH(double, coefficient);
  QFETCH(double, attendu);
  const std::optional<double> c = prixConseille(revient, coefficient);
  if (attendu < 0)
    QVERIFY(!c);
  else
    QCOMPARE(c.value_or(-1), attendu);
}

void TestFormulaireCalculs::repartitionEtResume()
{
  References r;
  r.articles = {rouleau(11, 1, 160, 100)};
  r.machines = {machine(1, 20)};
  Brouillons tous = {brouillon("120", "80", "3"), brouillon("120", "80", "1")};
  calculer(r, tous, false, demandeur(), nullptr);
  for (const auto& b : tous) {
    QVERIFY(b->matiere);
    QCOMPARE(b->matiere->id, 11);
    // No machine was set on the drafts, so the 1 found here was assigned by calculer.
    QCOMPARE(b->machine.value_or(0), 1);
    QVERIFY(b->metres);
  }
  const Resume s = resumer(r, tous);
  // 120 × 80 cm for 3 + 1 copies gives 38400 cm², that is 3.84 m².
  QCOMPARE(s.surface, 120 * 80 * 4 / 10000.0);
  QCOMPARE(s.rouleaux.size(), std::size_t(1)); // one block for the two drafts on the same roll
  // The metres of both drafts are added first and the total is then rounded to two decimals.
  // Rounding each draft before adding could give a different figure.
  QCOMPARE(s.rouleaux[0].quantite, std::floor((*tous[0]->metres + *tous[1]->metres) * 100 + 0.5) / 100);
  QCOMPARE(s.machines.size(), std::size_t(1));
  QCOMPARE(s.minutes, minutesImpression(3.84, 20));

  const Estimation e = estimer(r, tous, false, QStringLiteral("grand_format"), nullptr);
  QVERIFY(!e.vide);
  QVERIFY(e.manquants.isEmpty());
  const double metres = *tous[0]->metres + *tous[1]->metres;
  // Roll metres at 2.0 each, unrounded here unlike in the summary, plus 3.84 m² at 3.0 for ink and
  // machine.
  QCOMPARE(e.revient, metres * 2.0 + 3.84 * 3.0);
  QVERIFY(!e.coefficient); // no cost references
  QVERIFY(!e.conseil);
}

void TestFormulaireCalculs::sansImpression_data()
{
  QTest::addColumn<bool>("sousTraitee");
  QTest::addColumn<bool>("imprimable");
  QTest::newRow("sous-traité") << true << true;
  QTest::newRow("matière sans impression") << false << false;
}

void TestFormulaireCalculs::sansImpression()
{
  QFETCH(bool, sousTraitee);
  QFETCH(bool, imprimable);
  References r;
  r.articles = {rouleau(11, 1, 160, 100, 2.0, imprimable)};
  r.machines = {machine(1, 20)};
  ReferencesCouts c;
  c.coefficient_vente = 1.0;
  // Time and rate are both non-zero so that any printing labour counted by mistake would show up
  // in the cost.
  c.temps_standard_m2.entrees.append({QStringLiteral("impression"), 60});
  c.taux_horaires.entrees.append({QStringLiteral("impression"), 10});
  r.couts = c;
  auto b = brouillon("100", "100", "1");
  b->sousTraitee = sousTraitee;
  b->coutSousTraitance = QStringLiteral("50");
  b->machine = 1;
  b->machineImposee = true; // even an imposed machine prints nothing here
  const Brouillons tous = {b};
  calculer(r, tous, false, demandeur(), nullptr);
  const Resume s = resumer(r, tous);
  // The surface still counts 1 m² even though nothing is printed; only the machine list and the
  // minutes stay empty.
  QCOMPARE(s.surface, 1.0);
  QVERIFY(s.machines.empty());
  QCOMPARE(s.minutes, 0);
  const Estimation e = estimer(r, tous, false, QStringLiteral("grand_format"), nullptr);
  double attendu = sousTraitee ? 50.0 : 0.0;
  // Material is added only if calculer assigned some, so the expected cost holds for both rows: 50
  // for the subcontracted work, nothing for the unprintable roll, plus metres at 2.0 where they
  // exist.
  if (b->matiere && b->metres)
    attendu += *b->metres * 2.0;
  QCOMPARE(e.revient, attendu); // no machine cost, no printing labour
  QVERIFY(!e.manquants.contains(QStringLiteral("coût au m² de M1")));
}

void TestFormulaireCalculs::manquants()
{
  References r;
  r.articles = {rouleau(11, 1, 160, 100, std::nullopt)};
  // The machine keeps its running cost of 2.0, yet lacking the ink cost alone is enough for its
  // cost per m² to be reported missing.
  r.machines = {machine(1, std::nullopt, std::nullopt)};
  r.couts = ReferencesCouts{};
  auto a = brouillon("100", "100", "1");
  auto st = brouillon("100", "50", "2");
  st->designation = QStringLiteral(" Totem ");
  st->sousTraitee = true;
  const Brouillons tous = {a, st};
  calculer(r, tous, false, demandeur(), nullptr);
  const Estimation e = estimer(r, tous, false, QStringLiteral("grand_format"), nullptr);
  // The order is part of the expectation: material, machine, subcontracting, then standard times.
  // The designation typed with surrounding spaces is quoted trimmed.
  QCOMPARE(e.manquants, QStringList({QStringLiteral("Rouleau 11"), QStringLiteral("coût au m² de M1"),
                                     QStringLiteral("coût de sous-traitance de « Totem »"),
                                     QStringLiteral("temps standards au m²")}));
  const Resume s = resumer(r, tous);
  // 100 × 100 cm once and 100 × 50 cm twice make 1 m² each; the subcontracted draft counts in the
  // total.
  QCOMPARE(s.surface, 2.0);
  QCOMPARE(s.sansVitesse, QStringList{QStringLiteral("M1")});

  // Standard times without rates: one entry, however many steps lack one.
  ReferencesCouts c;
  c.temps_standard_m2.entrees.append({QStringLiteral("impression"), 6});
  c.temps_standard_m2.entrees.append({QStringLiteral("finition"), 6});
  r.couts = c;
  // The drafts keep what calculer gave them earlier; only the cost references changed, and estimer
  // reads those on each call.
  const Estimation f = estimer(r, tous, false, QStringLiteral("grand_format"), nullptr);
  QCOMPARE(f.manquants.count(QStringLiteral("coût horaire d’un rôle")), 1);
}

void TestFormulaireCalculs::surfaceIllisible_data()
{
  QTest::addColumn<QString>("quantite");
  QTest::newRow("décimale") << QStringLiteral("2,5");
  QTest::newRow("vide") << QString();
  QTest::newRow("zéro") << QStringLiteral("0");
}

void TestFormulaireCalculs::surfaceIllisible()
{
  QFETCH(QString, quantite);
  References r;
  r.articles = {rouleau(11, 1, 160, 100)};
  r.machines = {machine(1, 20)};
  const Brouillons tous = {brouillon("100", "100", quantite)};
  calculer(r, tous, false, demandeur(), nullptr);
  // A quantity that is fractional, empty or zero brings the surface to 0, and the draft then adds
  // neither a roll nor a machine to the summary.
  QCOMPARE(surface(*tous[0]), 0.0);
  const Resume s = resumer(r, tous);
  QVERIFY(s.rouleaux.empty());
  QVERIFY(s.machines.empty());
}

void TestFormulaireCalculs::pointDeVente()
{
  PointDeVente p;
  p.id = 3;
  p.nom = QStringLiteral("Sfax");
  BrouillonPdv b(p);
  QCOMPARE(texte(b.differences()), QByteArray("{}"));
  b.nom = QStringLiteral(" Sfax centre ");
  QCOMPARE(texte(b.differences()), QByteArray("{\"nom\":\"Sfax centre\"}"));
  // In a new point of sale the texts go as empty strings, while the missing shop goes as null.
  QCOMPARE(texte(BrouillonPdv().json()),
           QByteArray("{\"nom\":\"\",\"adresse\":\"\",\"contact\":\"\",\"magasin\":null}"));
}

void TestFormulaireCalculs::droits()
{
  Droits d = demandeur();
  Travail t;
  t.statut = QStringLiteral("impression");
  // Once the work is at the printing stage its existing elements are locked, but additions remain
  // possible.
  QVERIFY(!elementsModifiables(d, &t));
  QVERIFY(ajoutsALImpression(d, &t));
  Brouillon nouveau;
  QVERIFY(ajoutCorrigeable(d, &t, nouveau));
  ElementTravail e;
  e.ajoute_a_l_impression = true;
  e.exemplaires_imprimes = 1;
  // An element added during printing can no longer be corrected once a copy has been printed; the
  // fresh draft above still can.
  QVERIFY(!ajoutCorrigeable(d, &t, Brouillon(e)));
  t.statut = QStringLiteral("brief");
  QVERIFY(elementsModifiables(d, &t));
  QVERIFY(!elementsModifiables(Droits{}, nullptr));
}

void TestFormulaireCalculs::nomType_data()
{
  QTest::addColumn<QString>("forme");
  QTest::addColumn<bool>("imprimable");
  QTest::addColumn<QString>("attendu");
  QTest::newRow("rouleau imprimable") << "rouleau" << true << "Bâche";
  QTest::newRow("au mètre") << "metre" << true << "Bâche (au mètre)";
  QTest::newRow("non imprimée") << "rouleau" << false << "Bâche (non imprimée)";
  QTest::newRow("au mètre, non imprimée") << "metre" << false << "Bâche (au mètre, non imprimée)";
}

void TestFormulaireCalculs::nomType()
{
  QFETCH(QString, forme);
  QFETCH(bool, imprimable);
  QFETCH(QString, attendu);
  References r;
  ArticleStock a = rouleau(1, 7, 160, 10, 2.0, imprimable);
  a.forme = forme;
  r.articles = {a};
  const auto types = r.typesMatiere();
  QCOMPARE(types.size(), std::size_t(1));
  QCOMPARE(types[0].first, 7);
  QCOMPARE(types[0].second, attendu);
}

void TestFormulaireCalculs::typesMatiere()
{
  References r;
  // The helper always sets a type, so it is reset here to get an article without one.
  ArticleStock sansType = rouleau(1, 0, 100, 1);
  sansType.type.reset();
  ArticleStock premier = rouleau(2, 3, 160, 1);
  premier.type_nom = QStringLiteral("Vinyle");
  ArticleStock metre = rouleau(3, 1, 137, 1, 2.0, false);
  metre.forme = QStringLiteral("metre");
  ArticleStock dernier = rouleau(4, 3, 320, 1);
  dernier.type_nom = QStringLiteral("Vinyle monomère");
  ArticleStock plaqueSeule = rouleau(5, 9, 0, 1);
  plaqueSeule.forme = QStringLiteral("plaque");
  r.articles = {sansType, premier, metre, dernier, plaqueSeule};
  // In the order of each type's first roll, labelled by its last one; sheets and untyped left out.
  const std::vector<std::pair<qint64, QString>> attendu = {
      {3, QStringLiteral("Vinyle monomère")}, {1, QStringLiteral("Bâche (au mètre, non imprimée)")}};
  QCOMPARE(r.typesMatiere(), attendu);
}

void TestFormulaireCalculs::variantesPlaque()
{
  const auto plaque = [](qint64 id, std::optional<qint64> type, const QString& nom,
                         std::optional<double> epaisseur) {
    ArticleStock a;
    a.id = id;
    a.type = type;
    a.type_nom = nom;
    a.forme = QStringLiteral("plaque");
    a.largeur_cm = 305;
    a.hauteur_cm = 205;
    a.epaisseur_mm = epaisseur;
    return a;
  };
  References r;
  r.articles = {plaque(1, 4, QStringLiteral("Dibond"), 3),
                plaque(2, 5, QStringLiteral("PVC"), std::nullopt),
                rouleau(3, 4, 160, 1),
                plaque(4, std::nullopt, QStringLiteral("Sans type"), 3),
                plaque(5, 4, QStringLiteral("Dibond"), 2.5),
                plaque(6, 4, QStringLiteral("Dibond blanc"), 3)};
  // A vector of pairs is compared because order matters: keys stand in order of first appearance.
  // Plates 1 and 6 share 4|3.0, so they make one entry. The roll of type 4 and the untyped plate
  // make none.
  const std::vector<std::pair<QString, QString>> attendu = {
      {QStringLiteral("4|3.0"), QStringLiteral("Dibond blanc 3 mm")}, // a later plate renames the key
      {QStringLiteral("5|"), QStringLiteral("PVC")},
      {QStringLiteral("4|2.5"), QStringLiteral("Dibond 2,5 mm")}};
  // Keys write the thickness with a point and at least one decimal, labels with a comma and no
  // useless zero: 4|2.5 goes with 2,5 mm, and 4|3.0 with 3 mm.
  QCOMPARE(r.variantesPlaque(), attendu);
}

void TestFormulaireCalculs::cleVariante_data()
{
  QTest::addColumn<qint64>("type");      // 0: none
  QTest::addColumn<double>("epaisseur"); // negative: none
  QTest::addColumn<QString>("attendu");  // null: no key
  QTest::newRow("4 et 3 mm") << qint64(4) << 3.0 << "4|3.0";
  QTest::newRow("décimale") << qint64(4) << 2.5 << "4|2.5";
  QTest::newRow("dixième") << qint64(12) << 0.1 << "12|0.1";
  // Without a thickness the separator stays, so the key 4| remains distinct from that of any
  // measured plate. Without a type there is no key, even if a thickness is known.
  QTest::newRow("sans épaisseur") << qint64(4) << -1.0 << "4|";
  QTest::newRow("sans type") << qint64(0) << 3.0 << QString();
}

void TestFormulaireCalculs::cleVariante()
{
  QFETCH(qint64, type);
  QFETCH(double, epaisseur);
  QFETCH(QString, attendu);
  const std::optional<QString> cle =
      References::cleVariante(type ? std::optional<qint64>(type) : std::nullopt,
                              epaisseur >= 0 ? std::optional<double>(epaisseur) : std::nullopt);
  // The test is on null, not on empty text: a default QString in the table is what marks the
  // absence of a key.
  QCOMPARE(cle.has_value(), !attendu.isNull());
  if (cle)
    QCOMPARE(*cle, attendu);
}

// The numbers read from a draft follow its texts as they are typed, copies included.
void TestFormulaireCalculs::lecturesSuivies_data()
{
  QTest::addColumn<QString>("avant");
  QTest::addColumn<QString>("apres");
  QTest::addColumn<double>("attendu"); // negative: not a number
  QTest::newRow("chiffre ajouté") << "12"
                                  << "125" << 125.0;
  QTest::newRow("virgule") << "12"
                           << "12,5" << 12.5;
  QTest::newRow("effacé") << "12"
                          << "" << -1.0;
  QTest::newRow("illisible") << "12"
                             << "12a" << -1.0;
  QTest::newRow("redevenu lisible") << "x"
                                    << "80" << 80.0;
}

void TestFormulaireCalculs::lecturesSuivies()
{
  QFETCH(QString, avant);
  QFETCH(QString, apres);
  QFETCH(double, attendu);
  const auto nombre = [](std::optional<double> v) { return v ? *v : -1.0; };
  Brouillon b;
  b.largeur = avant;
  b.hauteur = avant;
  b.quantite = avant;
  // Reading before changing the texts is deliberate: a value remembered from this first read must
  // not survive the edits below.
  const std::optional<double> lu = b.largeurLue();
  QCOMPARE(b.hauteurLue(), lu);
  // Copied after the first read, so the copy must go on giving the old number once the original is
  // edited.
  const Brouillon copie = b;
  b.largeur = apres;
  b.hauteur = apres;
  b.quantite = apres;
  QCOMPARE(nombre(b.largeurLue()), attendu);
  QCOMPARE(nombre(b.hauteurLue()), attendu);
  const std::optional<qint64> entier = Format::lireEntier(apres);
  QCOMPARE(b.quantiteLue(), entier);
  QCOMPARE(copie.largeurLue(), lu); // the copy keeps its own text
  // With 125 in all three fields the surface is 125 × 125 × 125 / 10000 = 195.3125 m². With 12,5
  // the sides are readable but the quantity is not whole, so the surface falls to 0.
  QCOMPARE(nombre(surface(b)), attendu > 0 && entier ? attendu * attendu * double(*entier) / 10000 : 0.0);
}

// Generates the main function that runs the class. The moc output is included after it because the
// Q_OBJECT class is declared in a source file, not in a header; without it the meta-object code
// would be missing at link time.
QTEST_MAIN(TestFormulaireCalculs)
#include "test_formulaire_calculs.moc"
