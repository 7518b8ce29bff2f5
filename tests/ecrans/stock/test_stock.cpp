// The stock screen against the local server's stock fixtures: the texts of an article, the sort,
// the first view, the chips and header by rights, the table against the rows by width, and the
// highlight; then the article sheet and its entry forms with the bodies they send.
#include "ecrans/stock/banc_stock.h"
#include "ecrans/stock/stock.h"
#include "ecrans/stock/stock_saisies.h"
#include "outils/format.h"
#include "socle/theme.h"
#include "widgets/choix.h"

#include <QComboBox>
#include <QDir>
#include <QScrollArea>
#include <QToolButton>

// Lets a VueStock travel through QVariant, which is how the column of actualiserRechargeLaVue_data
// stores its views and how QFETCH reads them back. The macro has to stand at global scope, so it
// cannot move into the namespace below.
Q_DECLARE_METATYPE(VueStock)

namespace {

// Goes through the program's own JSON reader instead of setting fields, so the tests also cover
// how missing keys are read: without "etat" the state text is "✓ ok", without "cout_unitaire" the
// cost is "non renseigné". The parsed document is a temporary that dies with this statement, so
// the article must not point into it.
ArticleStock article(const QByteArray& texte)
{
  return ArticleStock::json(json::Document::analyser(texte).racine());
}

// Keeps the order of the chips, and the count is part of the text ("rouleaux · 6"), so one
// comparison of lists covers which chips exist, their order and their counts.
QStringList libelles(const QList<OngletEnTete*>& puces)
{
  QStringList r;
  for (OngletEnTete* p : puces)
    r << p->text();
  return r;
}

// The stock screen pushed as a page, loaded.
EcranStock* ouvrirStock(BancStock& b, std::optional<qint64> surligne = std::nullopt)
{
  auto* e = b.pousser<EcranStock>([surligne](QWidget* p) { return new EcranStock(surligne, false, p); });
  // Waits for two things, because loaded data without a built view would still leave vueCourante()
  // null. After 5 s it gives up and answers null: QVERIFY contains a bare return and cannot be
  // used in a function that returns a pointer, so each caller checks the result before using it.
  if (!QTest::qWaitFor([e] { return e->chargeur()->etat().donnees.has_value() && e->vueCourante(); }, 5000))
    return nullptr;
  return e;
}

} // namespace

// One server lives as long as the class and is reset before each data row, so a test may replace
// its data or script an answer for itself alone. Tests that need a session build a BancStock on
// the stack, whose destructor closes the screens even when a check fails midway, since a failed
// check returns from the slot. Qt Test runs the slots in declaration order and pairs each one with
// the "_data" slot of the same name.
class TestStock : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test calls this once before the tests, and a failed check here keeps them from running. The
  // theme comes first because the tests that measure widths depend on its font.
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    // Written through the returned reference once, before the first BancStock connects its
    // session; these tests do not put it back.
    dureeNomAppareil() = 300;
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  // Runs before each data row, not only before each test function. Checks such as "exactly one
  // POST" or "no POST to /perte/" count the requests the server has recorded, so those of the
  // previous row must be gone.
  void init() { serveur_->reinitialiser(); }
  // Runs after each row, failed ones included. The locals of the test are already destroyed by
  // then, so this reaches only windows named "fenetreTest" that are still alive.
  void cleanup()
  {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("fenetreTest"))
        w->hide();
  }

  void textes_data();
  void textes();
  void tri();
  void vueInitiale_data();
  void vueInitiale();
  void valeurStock_data();
  void valeurStock();

  void pucesEtEnTeteSelonLesDroits_data();
  void pucesEtEnTeteSelonLesDroits();
  void sansArticle();
  void largeur_data();
  void largeur();
  void colonneArticleAuxAutresLeurPlace();
  void redimensionnementSansRechargement();
  void inventaireRechargeEnSortant();
  void surlignageDepuisUneNotification();
  void actualisationRechargeSurPlace();
  void actualiserRechargeLaVue_data();
  void actualiserRechargeLaVue();
  void enteteFournisseursSeReplie_data();
  void enteteFournisseursSeReplie();
  void captures();

  void ficheSelonLesDroits_data();
  void ficheSelonLesDroits();
  void perte_data();
  void perte();
  void inventaireUnique_data();
  void inventaireUnique();
  void miseEnMachine();
  void reglages_data();
  void reglages();
  void receptionDepuisLaFiche();
  void receptionPrixEtRouleaux_data();
  void receptionPrixEtRouleaux();
  void receptionRefuseeGardeLaSaisie();
  void receptionSansArticle();
  void choixFournisseur();

private:
  // Empty until initTestCase has run. Each BancStock works with this server until its own
  // destructor ends, so the server has to outlive the tests; being a member of the test object
  // gives it that lifetime.
  std::unique_ptr<ServeurTest> serveur_;
};

// Each row gives an article as JSON and the three texts expected from it: detail, cost and state.
// The rows come in pairs, one complete article and one lacking a field, to pin what the text falls
// back to.
void TestStock::textes_data()
{
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("detail");
  QTest::addColumn<QString>("cout");
  QTest::addColumn<QString>("etat");
  // Widths arrive in centimetres and show in metres, so 137 gives 1,37. The price of a roll is
  // worked out from the price per metre: 4.5 × 50 m = 225 DT.
  QTest::newRow("rouleau") << QByteArray("{\"id\":1,\"forme\":\"rouleau\",\"laize_cm\":137,\"metrage_m\":50,"
                                         "\"unite\":\"m\",\"cout_unitaire\":4.5}")
                           << "rouleau 1,37 × 50 m"
                           << "4,5 DT HT/m · 225 DT le rouleau"
                           << "✓ ok";
  // Without a length, neither the "× 50 m" nor the price of a whole roll can be given: the detail
  // keeps the width alone and the cost stops at the price per metre.
  QTest::newRow("rouleau sans métrage")
      << QByteArray("{\"id\":1,\"forme\":\"rouleau\",\"laize_cm\":137,\"unite\":\"m\",\"cout_unitaire\":4,"
                    "\"etat\":\"sous_seuil\"}")
      << "laize 1,37 m"
      << "4 DT HT/m"
      << "▲ sous le seuil";
  QTest::newRow("au mètre")
      << QByteArray(
             "{\"id\":1,\"forme\":\"metre\",\"laize_cm\":160,\"unite\":\"m\",\"etat\":\"a_commander\"}")
      << "au mètre · laize 1,60 m"
      << "non renseigné"
      << "● à commander";
  // A roll without a width has no size to show, so the name of its type takes the place of the
  // detail.
  QTest::newRow("largeur inconnue")
      << QByteArray("{\"id\":1,\"forme\":\"rouleau\",\"type_nom\":\"Bâche\",\"unite\":\"m\"}") << "Bâche"
      << "non renseigné"
      << "✓ ok";
  QTest::newRow("plaque") << QByteArray("{\"id\":1,\"forme\":\"plaque\",\"largeur_cm\":122,\"hauteur_cm\":"
                                        "244,\"epaisseur_mm\":3,\"unite\":\"plaques\",\"cout_unitaire\":38}")
                          << "plaque 122 × 244 cm · 3 mm"
                          << "38 DT HT/plaque"
                          << "✓ ok";
  // One side of a plate is not enough for a size: with a width of 122 and no height, the detail
  // falls back to the type name rather than showing half a format.
  QTest::newRow("plaque sans hauteur") << QByteArray("{\"id\":1,\"forme\":\"plaque\",\"type_nom\":\"Dibond\","
                                                     "\"largeur_cm\":122,\"unite\":\"plaques\"}")
                                       << "Dibond"
                                       << "non renseigné"
                                       << "✓ ok";
  QTest::newRow("encre")
      << QByteArray("{\"id\":1,\"forme\":\"encre\",\"machine_nom\":\"Latex\",\"unite\":\"bouteille\"}")
      << "Latex · par bouteille"
      << "non renseigné"
      << "✓ ok";
  // An ink without a machine says so instead of leaving a gap, and the unit is taken as the
  // article gives it, here "tête" after "par".
  QTest::newRow("encre sans machine")
      << QByteArray("{\"id\":1,\"forme\":\"encre\",\"unite\":\"tête\"}") << "machine non précisée · par tête"
      << "non renseigné"
      << "✓ ok";
}

void TestStock::textes()
{
  QFETCH(QByteArray, json);
  QFETCH(QString, detail);
  QFETCH(QString, cout);
  QFETCH(QString, etat);
  const ArticleStock a = article(json);
  QCOMPARE(detailArticle(a), detail);
  QCOMPARE(coutArticle(a), cout);
  QCOMPARE(texteEtat(a.etat), etat);
}

void TestStock::tri()
{
  // Equal stocks on designations in code-unit order: "Z" before "a", both before "É".
  QList<ArticleStock> liste{article("{\"id\":1,\"designation\":\"Écrou\",\"stock\":10}"),
                            article("{\"id\":2,\"designation\":\"abrasif\",\"stock\":10}"),
                            article("{\"id\":3,\"designation\":\"Zip\",\"stock\":10}"),
                            article("{\"id\":4,\"designation\":\"Bâche\",\"stock\":50}"),
                            article("{\"id\":5,\"designation\":\"Dernier\",\"stock\":-2}")};
  // Reduces a list to its ids, so that a failed comparison is about order alone.
  auto ids = [](const QList<ArticleStock>& l) {
    QList<qint64> r;
    for (const ArticleStock& a : l)
      r << a.id;
    return r;
  };
  // Highest stock first: 50 gives id 4. The three at 10 follow by code unit, Z (U+005A), a
  // (U+0061), É (U+00C9), hence 3, 2, 1. The negative stock, id 5, closes the list.
  QCOMPARE(ids(trierArticles(liste, std::nullopt)), (QList<qint64>{4, 3, 2, 1, 5}));
  // The highlighted article jumps to the front whatever its stock, here the lowest at -2, and the
  // others keep the order they had.
  QCOMPARE(ids(trierArticles(liste, 5)), (QList<qint64>{5, 4, 3, 2, 1}));
  // An id that is not in the list changes nothing: the result is the same as without a highlight.
  QCOMPARE(ids(trierArticles(liste, 99)), (QList<qint64>{4, 3, 2, 1, 5}));
  QCOMPARE(liste.front().id, qint64(1)); // the given list is left alone
}

// Articles get the ids 1, 2, … in the order of "formes", so a highlight of 2 means the second
// form. -1 stands for no highlight, because the column is a plain int.
void TestStock::vueInitiale_data()
{
  QTest::addColumn<QStringList>("formes");
  QTest::addColumn<int>("surligne");
  QTest::addColumn<QString>("vue");
  QTest::newRow("rien") << QStringList{} << -1 << "VueStock.rouleaux";
  // The order of the views decides, not that of the list: the ink comes first in the list, yet the
  // plates win because their view stands before that of the inks.
  QTest::newRow("premier non vide") << QStringList{"encre", "plaque"} << -1 << "VueStock.plaques";
  // The highlight outranks the first view that has articles: the rolls are not empty, but article
  // 2 is an ink, so its view opens.
  QTest::newRow("encre surlignée") << QStringList{"rouleau", "encre"} << 2 << "VueStock.encres";
  QTest::newRow("surligné absent") << QStringList{"unite", "metre"} << 9 << "VueStock.auMetre";
  // The highlighted article is found, but its form belongs to no known view. The result is the
  // rolls, even though that view is empty here and the plates have an article.
  QTest::newRow("forme inconnue") << QStringList{"plaque", "autre"} << 2 << "VueStock.rouleaux";
}

void TestStock::vueInitiale()
{
  QFETCH(QStringList, formes);
  QFETCH(int, surligne);
  QFETCH(QString, vue);
  QList<ArticleStock> liste;
  for (int i = 0; i < formes.size(); ++i) {
    ArticleStock a;
    a.id = i + 1;
    a.forme = formes[i];
    liste << a;
  }
  // The leading "::" is needed: inside the class, the plain name vueInitiale means this test slot
  // and hides the function under test.
  QCOMPARE(
      texteVueStock(::vueInitiale(liste, surligne >= 0 ? std::optional<qint64>(surligne) : std::nullopt)),
      vue);
}

void TestStock::valeurStock_data()
{
  QTest::addColumn<int>("sansPrix");
  QTest::addColumn<QString>("texte");
  // The thousands separator expected in the amounts is a no-break space. It is built from its code
  // because it looks like an ordinary space in the source and would be easy to replace by mistake.
  const QString nbsp(QChar(0x00A0));
  QTest::newRow("aucun") << 0 << QStringLiteral("Valeur du stock : 1") + nbsp + QStringLiteral("250,5 DT HT");
  QTest::newRow("un") << 1
                      << QStringLiteral("Valeur du stock : 1") + nbsp +
                             QStringLiteral("250,5 DT HT · 1 article sans prix d’achat");
  QTest::newRow("trois") << 3
                         << QStringLiteral("Valeur du stock : 1") + nbsp +
                                QStringLiteral("250,5 DT HT · 3 articles sans prix d’achat");
}

void TestStock::valeurStock()
{
  QFETCH(int, sansPrix);
  QFETCH(QString, texte);
  // The value adds up 1000.5 + 250 = 1250.5, so the second article counts in the sum although its
  // stock is 0. What it stays out of is the count of articles without a price, as does the third,
  // whose stock is negative.
  QList<ArticleStock> liste{article("{\"id\":1,\"stock\":5,\"cout_unitaire\":2,\"valeur_stock\":1000.5}"),
                            article("{\"id\":2,\"stock\":0,\"valeur_stock\":250}"), // no stock: not counted
                            article("{\"id\":3,\"stock\":-1}")};
  // These articles have a positive stock and no cost, which is what the second half of the text
  // counts. They bring no value, so the sum stays at 1250.5 in each row. Ids from 10 up keep clear
  // of the three above.
  for (int i = 0; i < sansPrix; ++i)
    liste << article(QByteArray("{\"id\":") + QByteArray::number(10 + i) + ",\"stock\":3}");
  QCOMPARE(texteValeurStock(liste), texte);
}

void TestStock::pucesEtEnTeteSelonLesDroits_data()
{
  QTest::addColumn<QString>("compte");
  QTest::addColumn<QStringList>("puces");
  QTest::addColumn<bool>("boutons");
  QTest::addColumn<bool>("valeur");
  // These counts are those of the server's fixtures for the stock. Adding or removing an article
  // there changes the chips, and this list has to follow.
  const QStringList articles{"rouleaux · 6", "au mètre · 1",     "plaques · 2",
                             "encres · 2",   "consommables · 4", "mouvements"};
  QTest::newRow("gestion et coûts") << "magasinier"
                                    << articles + QStringList{"factures et BL", "paramétrage des articles",
                                                              "fournisseurs"}
                                    << true << true;
  QTest::newRow("gestion sans coûts")
      << "stock_sans_couts"
      << articles + QStringList{"factures et BL", "paramétrage des articles", "fournisseurs"} << true
      << false;
  // The two rights act separately: managing the stock brings the three last chips and the header's
  // buttons, seeing costs brings the stock value. This row and the one before each hold just one
  // of them.
  QTest::newRow("coûts sans gestion") << "couts_sans_stock" << articles << false << true;
}

void TestStock::pucesEtEnTeteSelonLesDroits()
{
  QFETCH(QString, compte);
  QFETCH(QStringList, puces);
  QFETCH(bool, boutons);
  QFETCH(bool, valeur);
  BancStock b(*serveur_, compte);
  EcranStock* e = ouvrirStock(b);
  QVERIFY(e);
  QCOMPARE(libelles(e->puces()), puces);
  // trouver prefers a child that is not hidden but falls back to a hidden one, so it still gives a
  // pointer when the account lacks the right, and the comparison can expect false. isVisibleTo(e)
  // asks about the chain of parents up to the screen, whatever the state of the window itself.
  QCOMPARE(trouver(e, "boutonsStock")->isVisibleTo(e), boutons);
  QCOMPARE(trouver(e, "valeurStock")->isVisibleTo(e), valeur);
  QVERIFY(trouver(e, "noteStock")->isVisibleTo(e)); // desktop mode at 1280 px
  QVERIFY(trouver(e, "fermer"));                    // pushed: a close button
  QCOMPARE(texteVueStock(*e->vue()), QStringLiteral("VueStock.rouleaux"));
  QVERIFY(e->puces().front()->actif());
}

void TestStock::sansArticle()
{
  // The data must be replaced before ouvrirStock pushes the screen, since that is what loads the
  // articles.
  serveur_->donnees(json::Ecrit::objet({{"stock/articles/", json::Ecrit::liste()}}));
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  EcranStock* e = ouvrirStock(b);
  QVERIFY(e);
  // With nothing in stock, the chips for rolls, plates and consumables stay and show 0, while "au
  // mètre" and "encres" disappear.
  QCOMPARE(libelles(e->puces()), (QStringList{"rouleaux · 0", "plaques · 0", "consommables · 0", "mouvements",
                                              "factures et BL", "paramétrage des articles", "fournisseurs"}));
  // An empty stock still gets the articles view, which shows its empty message, rather than no
  // view at all.
  auto* articles = qobject_cast<stock::_Articles*>(e->vueCourante());
  QVERIFY(articles && articles->videMontre());
  auto* vide = e->findChild<Vide*>();
  QCOMPARE(vide->texte(),
           QStringLiteral("Aucun article de ce type.\nAjoutez-en dans « paramétrage des articles »."));
  // "Réception" without any article opens nothing.
  QTest::mouseClick(trouver<QPushButton>(e, "reception"), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre),
               QStringLiteral("Aucun article : ajoutez-en dans « paramétrage des articles »."));
  // Checked after the message has shown, so the click has been handled by then and a missing form
  // really means that none was opened.
  QVERIFY(!couche<stock::_FormulaireReception>(&b.fenetre));
}

// The two sides of the threshold: at 860 px the articles show as a table, one pixel less and they
// show as a list of rows.
void TestStock::largeur_data()
{
  QTest::addColumn<int>("largeur");
  QTest::addColumn<bool>("tableau");
  QTest::newRow("860") << 860 << true;
  QTest::newRow("859") << 859 << false;
}

// Needs neither server nor session: the articles come from JSON texts and are handed straight to
// the view with definir. The window holds nothing else, so its width is the view's width and the
// threshold can be tested to the pixel.
void TestStock::largeur()
{
  QFETCH(int, largeur);
  QFETCH(bool, tableau);
  preparerTheme();
  FenetreTest f({largeur, 600});
  QList<ArticleStock> liste{
      article("{\"id\":1,\"designation\":\"Un\",\"stock\":1,\"forme\":\"rouleau\",\"unite\":\"m\"}"),
      article("{\"id\":2,\"designation\":\"Deux\",\"stock\":3,\"forme\":\"rouleau\",\"unite\":\"m\",\"laize_"
              "cm\":137,\"metrage_m\":50}")};
  // The first argument is the id to highlight. Article 2 comes first and carries the highlight,
  // while article 1 must not.
  auto* a = new stock::_Articles(2, {}, nullptr);
  f.poser(a);
  a->definir(liste);
  QVERIFY(f.montrer());
  // Guards the test itself: if a margin or a minimum size changed the width, the two rows would no
  // longer stand on either side of the threshold.
  QCOMPARE(a->width(), largeur);
  QCOMPARE(a->tableau() && a->tableau()->isVisible(), tableau);
  QCOMPARE(a->liste() && a->liste()->isVisible(), !tableau);
  if (tableau) {
    QCOMPARE(stock::_Tableau::titres(),
             (QStringList{"article", "stock", "équivalent", "seuil", "sorti sur 30 j", "autonomie", "état"}));
    const auto rangees = a->tableau()->rangees();
    QCOMPARE(rangees.size(), 2);
    QCOMPARE(rangees[0]->article().id, qint64(2));
    QVERIFY(rangees[0]->surligne());
    QVERIFY(!rangees[1]->surligne());
    QCOMPARE(rangees[0]->cellules(), (QStringList{"Deux", "3 m", "—", "0", "0", "—", "✓ ok"}));
    // The number of rolls is the stock divided by the length of one: 3 m / 50 m = 0.06, which
    // shows as 0,1 once rounded to one decimal.
    QCOMPARE(rangees[0]->bobines(), QStringLiteral("0,1 bobine"));
    // A short name needs no tooltip; a name cut in its column shows whole in it.
    QVERIFY(a->tableau()->corps()->bulle(0).isEmpty());
    // This row is built by itself and never joins the table. bulle takes the width to test
    // against, so the same row can be asked twice: at the body's real width the name is cut and
    // the tooltip gives it whole, above the detail; at 2000 px it fits and the tooltip is empty.
    const stock::_RangeeTableau longue(
        article("{\"id\":3,\"designation\":\"Bâche frontlit 510 g 320 laminée mate\",\"stock\":1,"
                "\"forme\":\"rouleau\",\"unite\":\"m\"}"),
        false);
    QCOMPARE(longue.bulle(a->tableau()->corps()->width()),
             QStringLiteral("Bâche frontlit 510 g 320 laminée mate\n") + longue.detail());
    QVERIFY(longue.bulle(2000).isEmpty());
  } else {
    const auto lignes = a->liste()->lignes();
    QCOMPARE(lignes.size(), 2);
    QCOMPARE(lignes[0]->article().id, qint64(2));
    QVERIFY(lignes[0]->surligne());
    // The JSON has no threshold, which reads as 0 and still shows with the unit.
    QCOMPARE(lignes[0]->detail(), QStringLiteral("seuil 0 m"));
  }
  // A click on the second row opens its article's sheet.
  stock::_CorpsLignes* corps = tableau ? a->tableau()->corps() : a->liste()->corps();
  // The click goes to the body at the centre of the second row's rectangle, as the rows are
  // reached through the body and its coordinates. The second row is article 1, "Un", because the
  // list has put article 2 first.
  QTest::mouseClick(corps, Qt::LeftButton, {}, corps->rectangle(1).center());
  QTRY_VERIFY(couche<stock::_FicheArticle>(&f));
  auto* fiche = couche<stock::_FicheArticle>(&f);
  QCOMPARE(trouver<QLabel>(fiche, "designation")->text(), QStringLiteral("Un"));
  QTest::mouseClick(trouver<QPushButton>(fiche, "fermerFiche"), Qt::LeftButton);
  // The sheet has to be gone before the window leaves scope: there is no BancStock here to close
  // the layers and end what is still waiting.
  QTRY_VERIFY(!couche<stock::_FicheArticle>(&f));
}

// At 900 px, the columns of short numbers take what their texts need and leave the rest to the
// article: two rolls whose names differ at the end are told apart without a tooltip.
void TestStock::colonneArticleAuxAutresLeurPlace()
{
  preparerTheme();
  FenetreTest f({900, 600});
  QList<ArticleStock> liste{
      article(
          "{\"id\":1,\"designation\":\"Bâche frontlit 510 g 320 mate\",\"stock\":80,\"forme\":\"rouleau\","
          "\"unite\":\"ml\",\"laize_cm\":320,\"metrage_m\":50}"),
      article("{\"id\":2,\"designation\":\"Bâche frontlit 510 g 160 "
              "brillante\",\"stock\":40,\"forme\":\"rouleau\","
              "\"unite\":\"ml\",\"laize_cm\":160,\"metrage_m\":50}")};
  auto* a = new stock::_Articles(2, {}, nullptr);
  f.poser(a);
  a->definir(liste);
  QVERIFY(f.montrer());
  QVERIFY(a->tableau() && a->tableau()->isVisible());
  stock::_CorpsLignes* corps = a->tableau()->corps();
  // An empty tooltip is the proof that the name fits, since it gives text only when the name is
  // cut in its column.
  QVERIFY(corps->bulle(0).isEmpty());
  QVERIFY(corps->bulle(1).isEmpty());
  // No column is narrower than its title, nor wider than its widest.
  const stock::LargeursColonnes& l = a->tableau()->largeurs();
  const QStringList titres = stock::_Tableau::titres();
  // The widths leave out the article column, which takes what remains. Width i therefore belongs
  // to title i + 1: width 0 is that of "stock", and the failure messages shift the index in the
  // same way.
  for (std::size_t i = 0; i < l.size(); ++i) {
    QVERIFY2(l[i] <= stock::largeursMaximales()[i], qPrintable(titres[static_cast<qsizetype>(i + 1)]));
    QVERIFY2(l[i] > 30, qPrintable(titres[static_cast<qsizetype>(i + 1)]));
  }
  f.grab().save(QDir(QStringLiteral(TZ_CAPTURES)).filePath(QStringLiteral("stock-tableau-900.png")));
}

void TestStock::redimensionnementSansRechargement()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  EcranStock* e = ouvrirStock(b);
  QVERIFY(e);
  auto* articles = qobject_cast<stock::_Articles*>(e->vueCourante());
  QVERIFY(articles);
  QTRY_VERIFY(articles->tableau() && articles->tableau()->isVisible());
  // Taken once the table shows, so the first load is already counted and the comparison at the end
  // isolates what the two resizes cause.
  const auto avant = requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/articles/")).size();
  b.fenetre.resize(700, 800);
  QTRY_VERIFY(articles->liste() && articles->liste()->isVisible());
  b.fenetre.resize(1280, 800);
  // The same view object holds both layouts, which is why the pointer taken before the resizes is
  // still good. At 700 px it shows the list, at 1280 px the table again, from the articles it
  // already has.
  QTRY_VERIFY(articles->tableau()->isVisible());
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/articles/")).size(), avant);
}

void TestStock::inventaireRechargeEnSortant()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  EcranStock* e = ouvrirStock(b);
  QVERIFY(e);
  const auto avant = requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/articles/")).size();
  QTest::mouseClick(trouver<QPushButton>(e, "inventaire"), Qt::LeftButton);
  QTRY_VERIFY(b.fenetre.findChild<EcranInventaire*>());
  // Left without saving: the list reloads all the same.
  QTest::mouseClick(trouver<QToolButton>(b.fenetre.findChild<EcranInventaire*>(), "retour"), Qt::LeftButton);
  // The reload starts when the inventory screen goes away, so the request reaches the server a
  // little later: hence the wait. The expected count is exactly one more.
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/articles/")).size(),
               avant + 1);
}

void TestStock::surlignageDepuisUneNotification()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  EcranStock* e = ouvrirStock(b, 4007); // an ink with the lowest stock
  QVERIFY(e);
  QCOMPARE(texteVueStock(*e->vue()), QStringLiteral("VueStock.encres"));
  auto* articles = qobject_cast<stock::_Articles*>(e->vueCourante());
  QTRY_VERIFY(articles->tableau());
  // The highlight puts this ink at the front of its view although its stock is the lowest there;
  // by stock alone it would come last.
  QCOMPARE(articles->tableau()->rangees().front()->article().id, qint64(4007));
  QVERIFY(articles->tableau()->rangees().front()->surligne());
  // A highlight that is not loaded: the first view with articles.
  EcranStock* autre = ouvrirStock(b, 999);
  QVERIFY(autre);
  // Id 999 matches no loaded article, so the choice falls back to the first view that has
  // articles. The earlier screen stays beneath this one in the navigator and goes away with the
  // bench.
  QCOMPARE(texteVueStock(*autre->vue()), QStringLiteral("VueStock.rouleaux"));
}

void TestStock::actualisationRechargeSurPlace()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  EcranStock* e = ouvrirStock(b);
  QVERIFY(e);
  // The index counts on the fixtures: "plaques" is third because "au mètre" has an article and
  // thus a chip. Were that chip missing, index 2 would be another view, which the next check would
  // catch.
  QTest::mouseClick(e->puces()[2], Qt::LeftButton); // plaques
  QCOMPARE(texteVueStock(*e->vue()), QStringLiteral("VueStock.plaques"));
  const auto avant = requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/articles/")).size();
  QWidget* vue = e->vueCourante();
  actualisation().notifier();
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/articles/")).size(),
               avant + 1);
  // The request has been received, but its answer may still be on the way. A rebuild of the view
  // would happen when the data arrives, so the checks below must wait for the end of the loading.
  QTRY_VERIFY(!e->chargeur()->etat().chargement);
  QCOMPARE(texteVueStock(*e->vue()), QStringLiteral("VueStock.plaques"));
  // Compares pointers: the view has to be the same widget, not an equal one built anew, or what
  // the user had set in it would be lost.
  QCOMPARE(e->vueCourante(), vue);
}

void TestStock::actualiserRechargeLaVue_data()
{
  QTest::addColumn<VueStock>("vue");
  QTest::addColumn<QString>("chemin");
  QTest::addColumn<bool>("f5");
  const std::pair<VueStock, const char*> vues[] = {{VueStock::mouvements, "stock/mouvements/"},
                                                   {VueStock::pieces, "stock/pieces/"},
                                                   {VueStock::parametrage, "stock/types/"},
                                                   {VueStock::fournisseurs, "stock/fournisseurs/"}};
  // Four views, each refreshed with the button and with F5, make eight rows, named for example
  // "stock/mouvements/, F5".
  for (const auto& [vue, chemin] : vues)
    for (const bool f5 : {false, true})
      QTest::addRow("%s, %s", chemin, f5 ? "F5" : "bouton") << vue << QString::fromLatin1(chemin) << f5;
}

// The header's refresh (and F5) reloads the articles and the view under the header, which keeps
// its filter and stays the view shown.
void TestStock::actualiserRechargeLaVue()
{
  QFETCH(VueStock, vue);
  QFETCH(QString, chemin);
  QFETCH(bool, f5);
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  EcranStock* e = ouvrirStock(b);
  QVERIFY(e);
  // Chooses the view directly instead of clicking a chip, so the test does not depend on where the
  // chips stand.
  e->_choisir(vue);
  QWidget* montree = e->vueCourante();
  QTRY_VERIFY(!requetes(*serveur_, QStringLiteral("GET"), chemin).empty());
  // Only the journal has a filter to preserve. The first wait lets the initial load finish before
  // the filter is touched, the second lets the filtered load finish before the requests are
  // counted.
  if (vue == VueStock::mouvements) {
    auto* j = qobject_cast<JournalStock*>(montree);
    QVERIFY(j);
    QTRY_VERIFY(!j->chargement());
    QTest::mouseClick(trouver<BoutonsChoixBase>(j, "filtreJournal")->puce(2),
                      Qt::LeftButton); // consommations
    QTRY_VERIFY(!j->chargement());
  }
  // The counts below are a baseline and need a quiet screen: a first load arriving late would be
  // taken for the refresh.
  QTRY_VERIFY(!e->chargeur()->etat().chargement);
  const auto articles = requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/articles/")).size();
  const auto avant = requetes(*serveur_, QStringLiteral("GET"), chemin).size();
  if (f5) {
    // A shortcut works only in the active window, so the window is activated and the test waits
    // for it. The key then goes to the widget with the focus, or to the screen when none has it.
    QApplication::setActiveWindow(&b.fenetre);
    QVERIFY(QTest::qWaitForWindowActive(&b.fenetre));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : e, Qt::Key_F5);
  } else {
    auto* bouton = trouver<QToolButton>(e, "actualiser");
    QVERIFY(bouton);
    QCOMPARE(bouton->toolTip(), QStringLiteral("Actualiser (F5)"));
    QTest::mouseClick(bouton, Qt::LeftButton);
  }
  // One more request for the view and one more for the articles: the refresh covers both, and each
  // only once.
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), chemin).size(), avant + 1);
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/articles/")).size(),
               articles + 1);
  QCOMPARE(e->vueCourante(), montree);
  QCOMPARE(*e->vue(), vue);
  if (vue == VueStock::mouvements) {
    // requetes matches on the path without its query but hands back the full one, so the filter
    // can be read in it. The last request is the refresh, and it must still ask for "sortie", the
    // filter chosen above.
    const RequeteRecue derniere = requetes(*serveur_, QStringLiteral("GET"), chemin).back();
    QVERIFY2(derniere.chemin.contains(QLatin1String("type=sortie")), qPrintable(derniere.chemin));
    QCOMPARE(qobject_cast<JournalStock*>(montree)->filtre(),
             std::optional<QString>(QStringLiteral("sortie")));
  }
}

void TestStock::enteteFournisseursSeReplie_data()
{
  QTest::addColumn<int>("largeur");
  QTest::addColumn<bool>("replie");
  QTest::newRow("1280") << 1280 << false;
  QTest::newRow("900") << 900 << false;
  // The only row where the count and the button cannot share a line, so the button is expected
  // below, at the left edge.
  QTest::newRow("300") << 300 << true;
}

// The suppliers' header: the count and the button at both ends of one line, the button under the
// count when the line is too narrow; nothing of it wider than the window.
void TestStock::enteteFournisseursSeReplie()
{
  QFETCH(int, largeur);
  QFETCH(bool, replie);
  BancStock b(*serveur_, QStringLiteral("magasinier"), {largeur, 700});
  EcranStock* e = ouvrirStock(b);
  QVERIFY(e);
  e->_choisir(VueStock::fournisseurs);
  QWidget* tete = nullptr;
  // The header appears only after the suppliers' view has been built, so the search is repeated
  // until it finds it. The assignment inside the check keeps the pointer for the lines below.
  QTRY_VERIFY((tete = trouver(e->vueCourante(), "teteFournisseurs")));
  QTRY_VERIFY(tete->width() > 0);
  auto* compte = trouver(tete, "compteFournisseurs");
  auto* ajouter = trouver(tete, "ajouterFournisseur");
  QVERIFY(compte && ajouter);
  const QRect fenetre = b.fenetre.rect();
  for (QWidget* w : QList<QWidget*>{tete, compte, ajouter}) {
    // Positions are relative to each widget's parent, so they are mapped to the window before
    // being compared. QRect::right() is left + width - 1, for the widget and the window alike: in
    // a 300 px window the last valid column is 299.
    const QRect r(w->mapTo(&b.fenetre, QPoint()), w->size());
    QVERIFY2(
        r.width() <= fenetre.width() && r.left() >= 0 && r.right() <= fenetre.right(),
        qPrintable(w->objectName() + u' ' + QString::number(r.left()) + u'-' + QString::number(r.right())));
  }
  QVERIFY2(tete->width() <= b.fenetre.width(), qPrintable(QString::number(tete->width())));
  if (replie) {
    QVERIFY(ajouter->y() >= compte->geometry().bottom());
    QCOMPARE(ajouter->x(), 0);
  } else {
    // One line: the button at the header's right end, both centred on the line.
    QCOMPARE(ajouter->geometry().right(), tete->width() - 1);
    QCOMPARE(compte->x(), 0);
    // The two widgets may differ in height by an odd number of pixels, and their integer centres
    // then fall one apart even when well aligned: hence the tolerance of 1.
    QVERIFY(qAbs(compte->geometry().center().y() - ajouter->geometry().center().y()) <= 1);
  }
  // The row's name goes into the picture's name, such as "stock-fournisseurs-900", so that the
  // three rows do not overwrite one another.
  capturer(&b.fenetre, QStringLiteral("stock-fournisseurs-") + QString::fromLatin1(QTest::currentDataTag()));
}

void TestStock::captures()
{
  for (const int largeur : {1280, 900}) {
    BancStock b(*serveur_, QStringLiteral("magasinier"), {largeur, 800});
    EcranStock* e = ouvrirStock(b, 4001);
    QVERIFY(e);
    QTest::qWait(50);
    QVERIFY(!capturer(&b.fenetre, QStringLiteral("stock_%1").arg(largeur)).isEmpty());
    auto* articles = qobject_cast<stock::_Articles*>(e->vueCourante());
    // Either layout will do: the view decides from its own width, and this test is about the
    // pictures.
    QTRY_VERIFY(articles->tableau() || articles->liste());
    // The first of the sorted articles is 4001, put there by the highlight, so both widths show
    // the same sheet. It is passed as a parameter for the reason given in ouvrirFiche.
    auto suivi = suivre([](QWidget* c, ArticleStock a) -> QCoro::Task<std::optional<bool>> {
      co_return co_await afficherArticle(c, a);
    }(e, articles->tries().front()));
    QTRY_VERIFY(couche<stock::_FicheArticle>(&b.fenetre));
    QTest::qWait(50);
    QVERIFY(!capturer(&b.fenetre, QStringLiteral("fiche_article_%1").arg(largeur)).isEmpty());
    QTest::mouseClick(trouver<QPushButton>(couche<stock::_FicheArticle>(&b.fenetre), "fermerFiche"),
                      Qt::LeftButton);
    // The coroutine behind the sheet has to end before the bench is destroyed at the end of this
    // turn of the loop.
    QTRY_VERIFY(suivi->has_value());
  }
}

// --- the sheet and its forms ---

namespace {

// Opens the sheet of an article of the fixtures and chooses the action; answers the follow-up.
Suivi<bool> ouvrirFiche(BancStock& b, const ArticleStock& a)
{
  // Opens the sheet and nothing more; the tests click the action themselves. The lambda is a
  // temporary, gone at the end of the statement while its coroutine goes on. Captures would vanish
  // with it, whereas parameters are copied into the coroutine's frame, so the widget and the
  // article are passed as arguments. The follow-up stays empty until the sheet closes, then holds
  // its answer.
  return suivre([](QWidget* c, ArticleStock a) -> QCoro::Task<std::optional<bool>> {
    co_return co_await afficherArticle(c, a);
  }(b.contexte(), a));
}

// Loads the list with the bench's session, so the article carries what the account may see. An
// unknown id gives a default article rather than a failure here; the test then fails later, on its
// texts or its paths.
ArticleStock articleDuServeur(BancStock& b, qint64 id)
{
  for (const ArticleStock& a : attendre(b.tenzal.articles()))
    if (a.id == id)
      return a;
  return {};
}

} // namespace

// "pleine" is the object name of the one button drawn as the main action, and empty when there is
// none. The list of actions is compared in order, so the place of each button counts too.
void TestStock::ficheSelonLesDroits_data()
{
  QTest::addColumn<QString>("compte");
  QTest::addColumn<int>("article");
  QTest::addColumn<QStringList>("actions");
  QTest::addColumn<QString>("pleine");
  const QStringList gestion{"Inventaire", "Gâche ou perte"};
  QTest::newRow("encre, imprimeur") << "imprimeur" << 4006
                                    << QStringList{"Mise en machine", "Historique des mouvements", "Fermer"}
                                    << "machine";
  QTest::newRow("encre, gestion") << "magasinier" << 4006
                                  << QStringList{"Mise en machine",
                                                 "Réception fournisseur",
                                                 "Inventaire",
                                                 "Gâche ou perte",
                                                 "Prix, seuil, référence et fournisseur",
                                                 "Historique des mouvements",
                                                 "Fermer"}
                                  << "machine";
  // Without the right to see costs, the settings action stays but its label drops "Prix". Not
  // being an ink, the roll has no "Mise en machine" either, and the reception becomes the main
  // button.
  QTest::newRow("rouleau, gestion sans coûts")
      << "stock_sans_couts" << 4001 << QStringList{"Réception fournisseur",
                                                   "Inventaire",
                                                   "Gâche ou perte",
                                                   "Seuil, référence et fournisseur",
                                                   "Historique des mouvements",
                                                   "Fermer"}
      << "reception";
  QTest::newRow("rouleau, coûts seuls")
      << "couts_sans_stock" << 4001 << QStringList{"Historique des mouvements", "Fermer"} << "";
}

void TestStock::ficheSelonLesDroits()
{
  QFETCH(QString, compte);
  QFETCH(int, article);
  QFETCH(QStringList, actions);
  QFETCH(QString, pleine);
  BancStock b(*serveur_, compte);
  const ArticleStock a = articleDuServeur(b, article);
  auto suivi = ouvrirFiche(b, a);
  QTRY_VERIFY(couche<stock::_FicheArticle>(&b.fenetre));
  auto* fiche = couche<stock::_FicheArticle>(&b.fenetre);
  QCOMPARE(fiche->actions(), actions);
  // Works in both directions: the expected button must have the role "plein" and the others must
  // not. With an empty name, as in the last row, no named button may have it.
  for (QPushButton* bouton : fiche->findChildren<QPushButton*>())
    QCOMPARE(bouton->property("role").toString() == QLatin1String("plein"), bouton->objectName() == pleine);
  QStringList libelles;
  for (LigneValeur* l : fiche->findChildren<LigneValeur*>())
    libelles << l->libelle()->text();
  // The purchase cost shows for the two accounts that may see costs, "magasinier" and
  // "couts_sans_stock", and not for the two others.
  QCOMPARE(libelles.contains(QStringLiteral("Coût d’achat")),
           compte != QLatin1String("imprimeur") && compte != QLatin1String("stock_sans_couts"));
  QTest::mouseClick(trouver<QPushButton>(fiche, "fermerFiche"), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  // Closing the sheet without doing anything answers false; the forms opened from it answer true
  // once something has been saved.
  QCOMPARE(**suivi, false);
}

// The accepted rows are three ways of typing the same number: comma, point, and a stray space.
// Each must leave as "2.50", with a point and two decimals. Zero is refused here, since a loss of
// nothing is not a loss.
void TestStock::perte_data()
{
  QTest::addColumn<QString>("saisie");
  QTest::addColumn<QString>("envoye"); // empty: refused
  QTest::newRow("virgule") << "2,5"
                           << "2.50";
  QTest::newRow("point") << "2.5"
                         << "2.50";
  QTest::newRow("espace") << "2 ,5"
                          << "2.50";
  QTest::newRow("zéro") << "0"
                        << "";
  QTest::newRow("négatif") << "-1"
                           << "";
  QTest::newRow("illisible") << "deux"
                             << "";
}

void TestStock::perte()
{
  QFETCH(QString, saisie);
  QFETCH(QString, envoye);
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  const ArticleStock a = articleDuServeur(b, 4001);
  auto suivi = ouvrirFiche(b, a);
  QTRY_VERIFY(couche<stock::_FicheArticle>(&b.fenetre));
  QTest::mouseClick(trouver<QPushButton>(couche<stock::_FicheArticle>(&b.fenetre), "perte"), Qt::LeftButton);
  QTRY_VERIFY(couche<stock::_FormulairePerte>(&b.fenetre));
  auto* f = couche<stock::_FormulairePerte>(&b.fenetre);
  saisir(trouver(f, "quantite"), saisie);
  // The spaces around the note must not reach the server. The accent also makes saisir insert the
  // text in one go, as Qt Test types ASCII characters only.
  saisir(trouver(f, "note"), QStringLiteral("  rouleau abîmé "));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  if (envoye.isEmpty()) {
    // A refusal shows its message, sends nothing and leaves the form free for another try. The
    // message is awaited first, so the click has been handled when the requests are counted.
    QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Indiquez la quantité perdue."));
    QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("/perte/")).empty());
    QVERIFY(!f->occupe());
    return;
  }
  QTRY_VERIFY(suivi->has_value());
  QCOMPARE(**suivi, true);
  const auto r = requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("stock/articles/4001/perte/"));
  QCOMPARE(r.size(), std::size_t(1));
  // The body is compared as bytes, so the order of the keys and the quotes around the quantity are
  // part of the check.
  QCOMPARE(r[0].corps, QByteArray("{\"quantite\":\"") + envoye.toUtf8() + "\",\"note\":\"rouleau abîmé\"}");
  QCOMPARE(message(&b.fenetre), QStringLiteral("Perte enregistrée : 2,5 m."));
}

// The stock is 10,5, so each difference is what was typed minus 10,5: 12 gives +1,5, 9 gives −1,5
// and 0 gives −10,5. Negative differences use the true minus sign U+2212, not a hyphen. Zero is a
// valid count, unlike in the loss form.
void TestStock::inventaireUnique_data()
{
  QTest::addColumn<QString>("saisie");
  QTest::addColumn<QString>("ecart");
  QTest::addColumn<QString>("envoye"); // empty: refused
  QTest::addColumn<QRgb>("couleur");   // of the difference line
  const QString moins(QChar(0x2212));
  QTest::newRow("plus") << "12"
                        << "Écart : +1,5 m"
                        << "12.00" << couleurs::alerte;
  QTest::newRow("moins") << "9" << QStringLiteral("Écart : ") + moins + QStringLiteral("1,5 m") << "9.00"
                         << couleurs::alerte;
  QTest::newRow("égal") << "10,5"
                        << "Aucun écart."
                        << "10.50" << couleurs::succes;
  QTest::newRow("égal, espace insécable") << "10\u00A0,5"
                                          << "Aucun écart."
                                          << "10.50" << couleurs::succes;
  QTest::newRow("zéro") << "0" << QStringLiteral("Écart : ") + moins + QStringLiteral("10,5 m") << "0.00"
                        << couleurs::alerte;
  // Nothing typed means no difference line, so the colour of this row is not checked.
  QTest::newRow("vide") << ""
                        << ""
                        << "" << couleurs::alerte;
  // The line follows what is typed even when it cannot be accepted: -2 - 10,5 = −12,5 shows, and
  // the refusal comes only on submitting.
  QTest::newRow("négatif") << "-2" << QStringLiteral("Écart : ") + moins + QStringLiteral("12,5 m") << ""
                           << couleurs::alerte;
}

void TestStock::inventaireUnique()
{
  QFETCH(QString, saisie);
  QFETCH(QString, ecart);
  QFETCH(QString, envoye);
  QFETCH(QRgb, couleur);
  // A single article with a stock of 10,5, so that the differences above are known exactly. This
  // must precede articleDuServeur, which fetches the list.
  serveur_->donnees(json::Ecrit::objet(
      {{"stock/articles/", json::Ecrit::liste({json::Ecrit::objet({{"id", 4050},
                                                                   {"designation", "Vinyle 105"},
                                                                   {"forme", "rouleau"},
                                                                   {"unite", "m"},
                                                                   {"stock", 10.5}})})}}));
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  const ArticleStock a = articleDuServeur(b, 4050);
  auto suivi = ouvrirFiche(b, a);
  QTRY_VERIFY(couche<stock::_FicheArticle>(&b.fenetre));
  QTest::mouseClick(trouver<QPushButton>(couche<stock::_FicheArticle>(&b.fenetre), "inventaire"),
                    Qt::LeftButton);
  QTRY_VERIFY(couche<stock::_FormulaireInventaire>(&b.fenetre));
  auto* f = couche<stock::_FormulaireInventaire>(&b.fenetre);
  saisir(trouver(f, "compte"), saisie);
  auto* ligne = trouver<QLabel>(f, "ecart");
  // A hidden label may still hold a text, so a line that is not shown counts as empty.
  QCOMPARE(ligne->isVisibleTo(f) ? ligne->text() : QString(), ecart);
  if (!ecart.isEmpty()) // the colour follows the difference, not the text shown
    QCOMPARE(ligne->styleSheet(), QStringLiteral("color: %1;").arg(theme::hex(couleur)));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  if (envoye.isEmpty()) {
    QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Indiquez le stock compté."));
    QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("/inventaire/")).empty());
    return;
  }
  QTRY_VERIFY(suivi->has_value());
  QCOMPARE(**suivi, true);
  const auto r =
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("stock/articles/4050/inventaire/"));
  QCOMPARE(r.size(), std::size_t(1));
  QCOMPARE(corps(r[0])["stock_compte"].texte(), envoye);
  QCOMPARE(corps(r[0])["note"].texte(), QString());
}

void TestStock::miseEnMachine()
{
  BancStock b(*serveur_, QStringLiteral("imprimeur"));
  const ArticleStock a = articleDuServeur(b, 4006);
  // Calls the entry form directly, without going through the sheet, and passes its values as
  // parameters as in ouvrirFiche.
  auto suivi = suivre([](QWidget* c, ArticleStock a) -> QCoro::Task<std::optional<bool>> {
    co_return co_await stock_saisies::mettreEnMachine(c, a);
  }(b.contexte(), a));
  QTRY_VERIFY(couche<stock::_FormulaireMiseEnMachine>(&b.fenetre));
  auto* f = couche<stock::_FormulaireMiseEnMachine>(&b.fenetre);
  QCOMPARE(trouver<ChampNombre>(f, "quantite")->texte(), QStringLiteral("1"));
  // The stock changed on the server since the list was loaded: the message gives the answer's.
  serveur_->scripter(
      json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/stock/articles/4006/mise-en-machine/"},
                                              {"json", json::Ecrit::objet({{"id", 4006},
                                                                           {"designation", "Encre cyan 1 L"},
                                                                           {"unite", "bouteille"},
                                                                           {"stock", 3},
                                                                           {"forme", "encre"}})}})}));
  // The scripted answer is in place before this click. Its stock of 3 is what the message must
  // report, not the quantity computed from the article loaded earlier.
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  QCOMPARE(**suivi, true);
  QCOMPARE(message(&b.fenetre),
           QStringLiteral("Mise en machine notée : 1 bouteille. Reste 3 bouteilles en stock."));
  const auto r = requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("mise-en-machine/"));
  QCOMPARE(r.back().corps, QByteArray("{\"quantite\":\"1.00\",\"note\":\"\"}"));
}

// A null cost means the field is not touched; an empty one means it is cleared. The difference
// shows in the body: untouched, "cout_unitaire" is absent and the server keeps its value; cleared,
// it is sent as null. An empty expected body marks a refusal.
void TestStock::reglages_data()
{
  QTest::addColumn<QString>("cout"); // null: left as shown
  QTest::addColumn<QString>("seuil");
  QTest::addColumn<QByteArray>("envoye");
  QTest::newRow("coût intact")
      << QString() << "60"
      << QByteArray("{\"seuil_alerte\":\"60.00\",\"reference\":\"BL440-137\",\"fournisseur\":4101}");
  QTest::newRow("coût vidé") << ""
                             << "60"
                             << QByteArray("{\"seuil_alerte\":\"60.00\",\"reference\":\"BL440-137\","
                                           "\"fournisseur\":4101,\"cout_unitaire\":null}");
  // The threshold is typed with a no-break space between thousands, as the program displays it,
  // and leaves as "1500.50". The cost goes with four decimals, the threshold with two.
  QTest::newRow("coût à virgule") << "9,5" << QStringLiteral("1") + QChar(0x00A0) + QStringLiteral("500,5")
                                  << QByteArray("{\"seuil_alerte\":\"1500.50\",\"reference\":\"BL440-137\","
                                                "\"fournisseur\":4101,\"cout_unitaire\":\"9.5000\"}");
  QTest::newRow("coût illisible") << "neuf"
                                  << "60" << QByteArray();
  QTest::newRow("seuil manquant") << QString() << "" << QByteArray();
}

void TestStock::reglages()
{
  QFETCH(QString, cout);
  QFETCH(QString, seuil);
  QFETCH(QByteArray, envoye);
  serveur_->donnees(json::Ecrit::objet(
      {{"stock/articles/", json::Ecrit::liste({json::Ecrit::objet({{"id", 4001},
                                                                   {"designation", "Bâche laminée 440 g 137"},
                                                                   {"forme", "rouleau"},
                                                                   {"unite", "m"},
                                                                   {"metrage_m", 50},
                                                                   {"seuil_alerte", 50},
                                                                   {"reference", "BL440-137"},
                                                                   {"fournisseur", 4101},
                                                                   {"cout_unitaire", 12.5},
                                                                   {"stock", 80}})})}}));
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  const ArticleStock a = articleDuServeur(b, 4001);
  auto suivi = ouvrirFiche(b, a);
  QTRY_VERIFY(couche<stock::_FicheArticle>(&b.fenetre));
  QTest::mouseClick(trouver<QPushButton>(couche<stock::_FicheArticle>(&b.fenetre), "reglages"),
                    Qt::LeftButton);
  QTRY_VERIFY(couche<stock::_FormulaireArticle>(&b.fenetre));
  auto* f = couche<stock::_FormulaireArticle>(&b.fenetre);
  auto* champCout = trouver<ChampNombre>(f, "cout");
  QCOMPARE(champCout->texte(), QStringLiteral("12,5"));
  // The help text converts the price per metre to a whole roll: 12.5 × 50 m = 625 DT.
  QCOMPARE(champCout->aide()->text(),
           QStringLiteral("Soit 625 DT le rouleau. Recalculé à chaque réception avec prix."));
  QCOMPARE(trouver<ChampNombre>(f, "seuil")->texte(), QStringLiteral("50"));
  auto* fournisseur = trouver<stock::_ChoixFournisseur>(f, "choixFournisseur");
  // The suppliers are loaded separately from the article, so their list has to be there before the
  // name can be compared.
  QTRY_VERIFY(fournisseur->charge());
  QCOMPARE(fournisseur->champ()->liste()->currentText(), QStringLiteral("Sign Distribution"));
  // isNull and not isEmpty: the row with an empty cost must reach saisir, which clears the field.
  if (!cout.isNull())
    saisir(champCout, cout);
  saisir(trouver(f, "seuil"), seuil);
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  if (envoye.isEmpty()) {
    // No row has both fields wrong, so an empty threshold is enough to tell which of the two
    // messages is due.
    QTRY_COMPARE(message(&b.fenetre),
                 seuil.isEmpty()
                     ? QStringLiteral("Indiquez le seuil d’alerte.")
                     : QStringLiteral("Coût d’achat illisible : saisissez un nombre, par exemple 9,5."));
    QVERIFY(requetes(*serveur_, QStringLiteral("PATCH"), QStringLiteral("stock/articles/4001/")).empty());
    return;
  }
  QTRY_VERIFY(suivi->has_value());
  QCOMPARE(**suivi, true);
  QCOMPARE(message(&b.fenetre), QStringLiteral("Article mis à jour."));
  const auto r = requetes(*serveur_, QStringLiteral("PATCH"), QStringLiteral("stock/articles/4001/"));
  QCOMPARE(r.size(), std::size_t(1));
  QCOMPARE(r[0].corps, envoye);
}

void TestStock::receptionDepuisLaFiche()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  const ArticleStock a = articleDuServeur(b, 4001);
  auto suivi = ouvrirFiche(b, a);
  QTRY_VERIFY(couche<stock::_FicheArticle>(&b.fenetre));
  QTest::mouseClick(trouver<QPushButton>(couche<stock::_FicheArticle>(&b.fenetre), "reception"),
                    Qt::LeftButton);
  QTRY_VERIFY(couche<stock::_FormulaireReception>(&b.fenetre));
  auto* f = couche<stock::_FormulaireReception>(&b.fenetre);
  QCOMPARE(trouver<QLabel>(f, "titreArticle")->text(), QStringLiteral("Bâche laminée 440 g 137"));
  auto* mode = trouver<BoutonsChoixBase>(f, "mode");
  QCOMPARE(mode->puce(0)->text(), QStringLiteral("en rouleaux de 50 m"));
  QVERIFY(mode->puce(0)->property("choisi").toBool());
  QCOMPARE(trouver<ChampNombre>(f, "quantite")->texte(), QStringLiteral("1"));
  // One roll, the quantity proposed, times 50 m each gives 50 m, before anything is typed.
  QCOMPARE(trouver<QLabel>(f, "entree")->text(), QStringLiteral("Entrée en stock : 50 m"));
  // One article: the quantity has the keyboard.
  QTRY_VERIFY(trouver<ChampNombre>(f, "quantite")->ligne()->hasFocus());
  // The supplier comes from the article and is checked without waiting, so it must be set whether
  // or not the list of suppliers has arrived.
  QCOMPARE(f->fournisseur(), std::optional<qint64>(4101));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  QCOMPARE(**suivi, true);
  const auto r =
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("stock/articles/4001/reception/"));
  QCOMPARE(r.size(), std::size_t(1));
  // Counted in rolls, the body gives a whole number of rolls and no quantity in metres. No price
  // was typed, so no amount is sent, which is not the same as sending zero.
  QCOMPARE(r[0].corps,
           QByteArray("{\"nombre_rouleaux\":1,\"fournisseur\":4101,\"document\":\"\",\"note\":\"\"}"));
  QCOMPARE(message(&b.fenetre), QStringLiteral("Réception enregistrée : 50 m de Bâche laminée 440 g 137."));
}

void TestStock::receptionPrixEtRouleaux_data()
{
  QTest::addColumn<bool>("enMetres");
  QTest::addColumn<QString>("nombre");
  QTest::addColumn<QString>("prix");
  QTest::addColumn<QString>("entree");
  QTest::addColumn<QString>("aide");
  QTest::addColumn<QString>("refus");    // empty: sent
  QTest::addColumn<QByteArray>("debut"); // the body's first keys
  const QString nbsp(QChar(0x00A0));
  // Two rolls at 450 make 900, and spread over 2 × 50 = 100 m that is 9 DT/m. The amount sent is
  // the total, with three decimals, not the price of one roll.
  QTest::newRow("deux rouleaux à 450")
      << false << "2"
      << "450"
      << "Entrée en stock : 100 m"
      << "Montant 900 DT HT · 9 DT/m"
      << "" << QByteArray("{\"nombre_rouleaux\":2,\"montant_ht\":\"900.000\"");
  // The spaces are dropped and the number stays whole. The supplier follows the rolls at once,
  // which shows that an empty price leaves the amount out.
  QTest::newRow("rouleaux espacés") << false << " 3 "
                                    << ""
                                    << "Entrée en stock : 150 m"
                                    << "Met à jour le coût moyen de l’article (coût des travaux)."
                                    << "" << QByteArray("{\"nombre_rouleaux\":3,\"fournisseur\"");
  // A roll cannot be split: 2,5 is refused in this mode, though 12,5 is fine in metres. The entry
  // line shows "—" until the number makes sense.
  QTest::newRow("rouleaux non entiers") << false << "2,5"
                                        << ""
                                        << "Entrée en stock : —"
                                        << "Met à jour le coût moyen de l’article (coût des travaux)."
                                        << "Indiquez le nombre de rouleaux reçus." << QByteArray();
  QTest::newRow("zéro rouleau") << false << "0"
                                << ""
                                << "Entrée en stock : —"
                                << "Met à jour le coût moyen de l’article (coût des travaux)."
                                << "Indiquez le nombre de rouleaux reçus." << QByteArray();
  // A price of 0 is a real price: 12,5 × 0 gives an amount of 0, which is shown and sent, unlike
  // an empty field.
  QTest::newRow("en mètres") << true << "12,5"
                             << "0"
                             << "Entrée en stock : 12,5 m"
                             << "Montant 0 DT HT · 0 DT/m"
                             << "" << QByteArray("{\"quantite\":\"12.50\",\"montant_ht\":\"0.000\"");
  QTest::newRow("mètres à zéro") << true << "0"
                                 << ""
                                 << "Entrée en stock : —"
                                 << "Met à jour le coût moyen de l’article (coût des travaux)."
                                 << "Indiquez la quantité reçue." << QByteArray();
  // The help text stays on its neutral sentence for a price it cannot use; the refusal comes on
  // submitting, although the quantity is valid.
  QTest::newRow("prix négatif") << false << "2"
                                << "-4"
                                << "Entrée en stock : 100 m"
                                << "Met à jour le coût moyen de l’article (coût des travaux)."
                                << "Prix d’achat illisible : saisissez un nombre, par exemple 450 ou 9,5."
                                << QByteArray();
  QTest::newRow("prix illisible") << false << "2"
                                  << "cher"
                                  << "Entrée en stock : 100 m"
                                  << "Met à jour le coût moyen de l’article (coût des travaux)."
                                  << "Prix d’achat illisible : saisissez un nombre, par exemple 450 ou 9,5."
                                  << QByteArray();
}

void TestStock::receptionPrixEtRouleaux()
{
  QFETCH(bool, enMetres);
  QFETCH(QString, nombre);
  QFETCH(QString, prix);
  QFETCH(QString, entree);
  QFETCH(QString, aide);
  QFETCH(QString, refus);
  QFETCH(QByteArray, debut);
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  // The whole list is passed along with the chosen article, which is what brings the drop-down.
  // The reception opened from the sheet has a title in its place.
  const QList<ArticleStock> tous = attendre(b.tenzal.articles());
  const ArticleStock a = articleDuServeur(b, 4001);
  auto suivi =
      suivre([](QWidget* c, QList<ArticleStock> l, ArticleStock a) -> QCoro::Task<std::optional<bool>> {
        co_return co_await receptionner(c, l, a);
      }(b.contexte(), tous, a));
  QTRY_VERIFY(couche<stock::_FormulaireReception>(&b.fenetre));
  auto* f = couche<stock::_FormulaireReception>(&b.fenetre);
  // Several articles: a drop-down sorted on designation, the given article shown.
  auto* choix = trouver<ChampChoix>(f, "article");
  QVERIFY(choix);
  QCOMPARE(choix->liste()->currentText(), QStringLiteral("Bâche laminée 440 g 137"));
  QCOMPARE(choix->liste()->itemText(0), QStringLiteral("Bâche frontlit 510 g 160"));
  // "É" is U+00C9, after the unaccented letters, so this name ends the list in code-unit order,
  // the same order as in the test of the sort.
  QCOMPARE(choix->liste()->itemText(choix->liste()->count() - 1), QStringLiteral("Écrou M6"));
  if (enMetres) {
    QTest::mouseClick(trouver<BoutonsChoixBase>(f, "mode")->puce(1), Qt::LeftButton);
    // In metres the field accepts decimals. The wait ends once the new field is in place, and the
    // field is then looked up again below: a pointer taken before the switch could be the replaced
    // one.
    QTRY_VERIFY(!trouver<ChampNombre>(f, "quantite")->entier());
  }
  saisir(trouver(f, "quantite"), nombre);
  saisir(trouver(f, "prix"), prix);
  QCOMPARE(trouver<QLabel>(f, "entree")->text(), entree);
  QCOMPARE(trouver<ChampNombre>(f, "prix")->aide()->text(), aide);
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  if (!refus.isEmpty()) {
    QTRY_COMPARE(message(&b.fenetre), refus);
    QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("/reception/")).empty());
    // The refused entry stays exactly as typed, so the user can correct it instead of starting
    // over.
    QCOMPARE(trouver<ChampNombre>(f, "quantite")->texte(), nombre);
    return;
  }
  QTRY_VERIFY(suivi->has_value());
  const auto r =
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("stock/articles/4001/reception/"));
  QCOMPARE(r.size(), std::size_t(1));
  // Only the start of the body varies from row to row; the supplier, document and note that follow
  // are compared in full in the two other reception tests.
  QVERIFY2(r[0].corps.startsWith(debut), r[0].corps.constData());
}

void TestStock::receptionRefuseeGardeLaSaisie()
{
  BancStock b(*serveur_, QStringLiteral("stock_sans_couts"));
  const ArticleStock a = articleDuServeur(b, 4005);
  auto suivi = suivre([](QWidget* c, ArticleStock a) -> QCoro::Task<std::optional<bool>> {
    // The list is a local of the coroutine, so it lives in its frame for as long as the form is
    // open.
    const QList<ArticleStock> un{a};
    co_return co_await receptionner(c, un, a);
  }(b.contexte(), a));
  QTRY_VERIFY(couche<stock::_FormulaireReception>(&b.fenetre));
  auto* f = couche<stock::_FormulaireReception>(&b.fenetre);
  QVERIFY(!trouver(f, "prix")); // no price without "voir_couts"
  QVERIFY(!trouver(f, "mode"));
  QCOMPARE(trouver<ChampNombre>(f, "quantite")->suffixe()->text(), QStringLiteral("plaques"));
  QTRY_VERIFY(trouver<ChampNombre>(f, "quantite")->ligne()->hasFocus());
  saisir(trouver(f, "quantite"), QStringLiteral("4"));
  saisir(trouver(f, "document"), QStringLiteral("BL 12"));
  serveur_->scripter(json::Ecrit::liste(
      {json::Ecrit::objet({{"chemin", "/api/v1/stock/articles/4005/reception/"},
                           {"statut", 400},
                           {"json", json::Ecrit::objet({{"detail", "Stock verrouillé."}})}})}));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  // The server's own "detail" is what the user reads. After it, the form is still open and free,
  // the entries are still there, and the follow-up has no answer yet.
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Stock verrouillé."));
  QVERIFY(!f->occupe());
  QCOMPARE(trouver<ChampNombre>(f, "quantite")->texte(), QStringLiteral("4"));
  QCOMPARE(trouver<ChampTexte>(f, "document")->texte(), QStringLiteral("BL 12"));
  QVERIFY(!suivi->has_value());
  // The same form is submitted a second time without retyping. The scripted refusal served for the
  // first request, so this one goes through and the follow-up ends.
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  const auto r =
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("stock/articles/4005/reception/"));
  QCOMPARE(r.back().corps,
           QByteArray("{\"quantite\":\"4.00\",\"fournisseur\":4102,\"document\":\"BL 12\",\"note\":\"\"}"));
}

void TestStock::receptionSansArticle()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  const QList<ArticleStock> aucun;
  // With no article there is nothing to choose, so the call ends by itself without opening a form.
  // attendre can therefore run it to its end here, with no click from the test.
  QVERIFY(!attendre(receptionner(b.contexte(), aucun)));
  QCOMPARE(message(&b.fenetre),
           QStringLiteral("Aucun article : ajoutez-en dans « paramétrage des articles »."));
}

void TestStock::choixFournisseur()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  // The suppliers come late: "—" meanwhile, then the given supplier.
  serveur_->scripter(json::Ecrit::liste({json::Ecrit::objet(
      {{"chemin", "/api/v1/stock/fournisseurs/"},
       {"delai", 300},
       {"json", json::Ecrit::liste({json::Ecrit::objet({{"id", 7}, {"nom", "Atelier"}})})}})}));
  // A starting value that is neither the given supplier nor null, so the comparison with null
  // below can succeed only if the callback has really been called.
  std::optional<qint64> choisi = -5;
  auto* c = new stock::_ChoixFournisseur(
      7, [&choisi](std::optional<qint64> id) { choisi = id; }, b.contexte());
  c->show();
  // Read at once, while the answer is held back for 300 ms. The list must already be usable and
  // must not show a blank.
  QCOMPARE(c->champ()->liste()->currentText(), QStringLiteral("—"));
  QTRY_VERIFY(c->charge());
  QCOMPARE(c->champ()->liste()->currentText(), QStringLiteral("Atelier"));
  // Index 0 is the "—" entry, which means no supplier: the callback gets null, not an id.
  c->champ()->choisir(0);
  QCOMPARE(choisi, std::nullopt);
  // A supplier not among them, or a failed load: "—" only.
  serveur_->scripter(
      json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/stock/fournisseurs/"}, {"statut", 500}})}));
  auto* d = new stock::_ChoixFournisseur(7, {}, b.contexte());
  // A failed load counts as finished too; otherwise whoever waits for charge() would wait forever.
  // The list then keeps its single "—" entry although supplier 7 was asked for.
  QTRY_VERIFY(d->charge());
  QCOMPARE(d->champ()->liste()->count(), 1);
  QCOMPARE(d->champ()->liste()->currentText(), QStringLiteral("—"));
}

// Provides the main function with its QApplication and runs the slots. The generated file included
// after it is needed because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestStock)
#include "test_stock.moc"
