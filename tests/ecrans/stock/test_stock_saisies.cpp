// The inventory page of many articles and the stock journal against the local server: the entries
// sent one after the other and a failure that stops them, the journal's pages, its filter and a
// filter chosen while a page loads, and the movement rows.
#include "ecrans/stock/banc_stock.h"
#include "ecrans/stock/stock.h"
#include "ecrans/stock/stock_saisies.h"
#include "support/fin_requetes.h"
#include "widgets/choix.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// Loads the article list once, then picks out each id in turn, so the result follows the order of
// ids, not the server's. An id the server does not know is skipped, which would shift the
// articles[i] that inventaireCompteLesSaisies pairs with its entries.
QList<ArticleStock> articlesDuServeur(BancStock& b, const QList<qint64>& ids)
{
  QList<ArticleStock> r;
  const QList<ArticleStock> tous = attendre(b.tenzal.articles());
  for (qint64 id : ids)
    for (const ArticleStock& a : tous)
      if (a.id == id)
        r << a;
  return r;
}

// Returns while the coroutine is still waiting for the page's result, so the test can act on the
// screen. The inner lambda captures nothing and takes the navigator and page as parameters: a
// coroutine keeps its parameters in its frame, whereas captures would die with the temporary
// lambda at the end of the statement.
Suivi<QVariant> pousserInventaire(BancStock& b, QList<ArticleStock> articles)
{
  auto* page = new PageTenzal([articles](QWidget* p) { return new EcranInventaire(articles, p); });
  return suivre([](Navigateur* n, PageTenzal* page) -> QCoro::Task<std::optional<QVariant>> {
    co_return co_await n->pousserEtAttendre(page);
  }(b.navigateur, page));
}

QStringList pagesDemandees(ServeurTest& s)
{
  QStringList r;
  for (const RequeteRecue& q : requetes(s, QStringLiteral("GET"), QStringLiteral("stock/mouvements/")))
    r << q.chemin.section(u'?', 1);
  return r;
}

} // namespace

class TestStockSaisies : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    dureeNomAppareil() = 300;
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  // QtTest runs this before every test and data row. The server started in initTestCase is shared
  // by them all, and several tests compare its full request list or count, which must not include
  // an earlier test's requests.
  void init() { serveur_->reinitialiser(); }

  void inventaireCompteLesSaisies_data();
  void inventaireCompteLesSaisies();
  void inventaireDeuxiemeEchoue();
  void inventaireAvecNote();
  void journalParPages();
  void journalFiltreRepartDeLaPremierePage();
  void journalFiltrePendantUnChargement();
  void journalPremierePageEnEchec();
  void lignesDuJournal_data();
  void lignesDuJournal();
  void mouvementsDepuisLaFiche();
  void mouvementsActualiser_data();
  void mouvementsActualiser();

private:
  std::unique_ptr<ServeurTest> serveur_;
};

// The entries go, by position, to articles 4001, 4005 and 4008; an empty string leaves the field
// blank.
void TestStockSaisies::inventaireCompteLesSaisies_data()
{
  QTest::addColumn<QStringList>("saisies");
  QTest::addColumn<QString>("bouton");
  QTest::addColumn<bool>("actif");
  QTest::newRow("rien") << QStringList{"", "", ""} << "Enregistrer l’inventaire" << false;
  QTest::newRow("un") << QStringList{"", "12", ""} << "Enregistrer l’inventaire (1 article)" << true;
  // A zero is a count like another and enables the button, unlike a blank field.
  QTest::newRow("zéro compte") << QStringList{"0", "", ""} << "Enregistrer l’inventaire (1 article)" << true;
  QTest::newRow("trois") << QStringList{"1 250,5", "3", "0,5"} << "Enregistrer l’inventaire (3 articles)" << true;
  // Neither "abc" nor "-2" counts, so of three filled fields only the "4" is announced, and it is
  // enough to enable the button.
  QTest::newRow("illisible laissé de côté") << QStringList{"abc", "-2", "4"} << "Enregistrer l’inventaire (1 article)"
                                            << true;
}

void TestStockSaisies::inventaireCompteLesSaisies()
{
  QFETCH(QStringList, saisies);
  QFETCH(QString, bouton);
  QFETCH(bool, actif);
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  const QList<ArticleStock> articles = articlesDuServeur(b, {4001, 4005, 4008});
  auto suivi = pousserInventaire(b, articles);
  auto* e = b.fenetre.findChild<EcranInventaire*>();
  QVERIFY(e);
  for (int i = 0; i < saisies.size(); ++i)
    saisir(e->champ(articles[i].id), saisies[i]);
  QCOMPARE(e->bouton()->text(), bouton);
  QCOMPARE(e->bouton()->isEnabled(), actif);
  // Holds for the row "trois" only: the space between thousands is dropped and the comma read as
  // the decimal mark, so the first pair returned carries 1250.5.
  if (saisies.first() == QLatin1String("1 250,5"))
    QCOMPARE(e->_saisis().front().second, 1250.5);
  // The groups follow the forms, in their order.
  QStringList titres;
  for (Section* s : e->findChildren<Section*>())
    if (s->titre())
      titres << s->titre()->text();
  QCOMPARE(titres, (QStringList{"rouleaux", "plaques", "consommables"}));
}

// Three counts are entered and the server refuses the second. The first is saved and its field
// emptied, the second keeps its text, the third is not sent; a second press then sends just the
// two that remain, 4005 and 4008.
void TestStockSaisies::inventaireDeuxiemeEchoue()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  const QList<ArticleStock> articles = articlesDuServeur(b, {4001, 4005, 4008});
  auto suivi = pousserInventaire(b, articles);
  auto* e = b.fenetre.findChild<EcranInventaire*>();
  saisir(e->champ(4001), QStringLiteral("100"));
  saisir(e->champ(4005), QStringLiteral("12"));
  saisir(e->champ(4008), QStringLiteral("38"));
  // The refusal serves one request only: on the second press the same path is answered normally,
  // which lets the run finish.
  serveur_->scripter(json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/stock/articles/4005/inventaire/"},
                                                             {"statut", 400},
                                                             {"json", json::Ecrit::objet({{"detail", "Inventaire refusé."}})}})}));
  QTest::mouseClick(e->bouton(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Inventaire refusé."));
  QCOMPARE(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("/inventaire/")).size(), std::size_t(2));
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("4008/inventaire/")).empty());
  // An emptied field no longer counts as an entry, so the next press does not send an article
  // already saved.
  QCOMPARE(e->champ(4001)->texte(), QString());
  QCOMPARE(e->champ(4005)->texte(), QStringLiteral("12"));
  QCOMPARE(e->bouton()->text(), QStringLiteral("Enregistrer l’inventaire (2 articles)"));
  QVERIFY(e->bouton()->isEnabled());
  // The outer optional fills when the page closes, the inner one is the page's own result. Still
  // empty here, it shows that the refusal left the page open.
  QVERIFY(!suivi->has_value());
  // Pressed again, it goes on with the two left.
  QTest::mouseClick(e->bouton(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  QCOMPARE((*suivi)->value().toBool(), true);
  // The message counts the articles of the last press, two, not the three saved in all.
  QCOMPARE(message(&b.fenetre), QStringLiteral("Inventaire enregistré : 2 articles."));
  const auto r = requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("/inventaire/"));
  QCOMPARE(r.size(), std::size_t(4));
  QVERIFY(r[3].chemin.contains(QStringLiteral("4008")));
  // The "38" typed is sent as text with two decimals, and a note left blank is replaced by
  // "Inventaire".
  QCOMPARE(corps(r[3])["stock_compte"].texte(), QStringLiteral("38.00"));
  QCOMPARE(corps(r[3])["note"].texte(), QStringLiteral("Inventaire"));
}

// The note loses its outer spaces and the same text goes with the request of each article.
void TestStockSaisies::inventaireAvecNote()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  const QList<ArticleStock> articles = articlesDuServeur(b, {4001, 4005});
  auto suivi = pousserInventaire(b, articles);
  auto* e = b.fenetre.findChild<EcranInventaire*>();
  saisir(e->champ(4001), QStringLiteral("0"));
  saisir(e->champ(4005), QStringLiteral("7"));
  saisir(trouver(e, "note"), QStringLiteral("  fin de mois "));
  QTest::mouseClick(e->bouton(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  for (const RequeteRecue& r : requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("/inventaire/")))
    QCOMPARE(corps(r)["note"].texte(), QStringLiteral("fin de mois"));
  // The zero must reach the server as a real count, "0.00", and not be dropped as a blank field
  // would be.
  QCOMPARE(corps(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("4001/inventaire/"))[0])["stock_compte"].texte(),
           QStringLiteral("0.00"));
}

// The server holds 120 movements, so pages of 50 give 50, 100, then 120 rows; after the short
// third page the button for older ones goes away and no fourth page is requested.
void TestStockSaisies::journalParPages()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  auto* j = new JournalStock(std::nullopt);
  b.fenetre.layout()->addWidget(j);
  b.navigateur->hide();
  j->show();
  QTRY_COMPARE(j->lignes().size(), 50);
  auto* plus = trouver<QPushButton>(j, "plusAnciens");
  QVERIFY(plus->isVisible());
  QTest::mouseClick(plus, Qt::LeftButton);
  QTRY_COMPARE(j->lignes().size(), 100);
  QTest::mouseClick(plus, Qt::LeftButton);
  QTRY_COMPARE(j->lignes().size(), 120);
  // The rows may be there before the loading ends, and the next check looks at the button once,
  // without retrying.
  QTRY_VERIFY(!j->chargement());
  QVERIFY(!plus->isVisible());
  QCOMPARE(pagesDemandees(*serveur_),
           (QStringList{"page=1&taille=50", "page=2&taille=50", "page=3&taille=50"}));
  // Every row of the journal of all articles starts with the article.
  QVERIFY(trouver(j->lignes().front(), "articleMouvement"));
}

// Choosing a filter replaces the rows and loads from page 1 again, with the type added to the
// query; going back to the first chip takes the type out. The page count therefore returns to 1
// rather than growing to 2.
void TestStockSaisies::journalFiltreRepartDeLaPremierePage()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  auto* j = new JournalStock(4001);
  b.fenetre.layout()->addWidget(j);
  b.navigateur->hide();
  j->show();
  QTRY_VERIFY(!j->chargement() && j->pages() == 1);
  auto* puces = trouver<BoutonsChoixBase>(j, "filtreJournal");
  QTest::mouseClick(puces->puce(4), Qt::LeftButton); // inventaires
  // This wait relies on the click having set chargement before it returns; were the load started
  // later, it would pass at once on the old rows.
  QTRY_VERIFY(!j->chargement());
  QCOMPARE(j->filtre(), std::optional<QString>(QStringLiteral("ajustement")));
  QCOMPARE(j->pages(), qint64(1));
  for (const MouvementStock& m : j->mouvements())
    QCOMPARE(m.type, QStringLiteral("ajustement"));
  QTest::mouseClick(puces->puce(0), Qt::LeftButton); // tous
  QTRY_VERIFY(!j->chargement());
  QCOMPARE(pagesDemandees(*serveur_), (QStringList{"article=4001&page=1&taille=50",
                                                   "article=4001&type=ajustement&page=1&taille=50",
                                                   "article=4001&page=1&taille=50"}));
  // The journal of one article does not repeat its designation.
  QVERIFY(!j->lignes().isEmpty());
  QVERIFY(!trouver(j->lignes().front(), "articleMouvement"));
}

// Two loads overlap: the unfiltered one, answered after 700 ms, and the filtered one. The late
// body holds an "entree" row and a next page, so if the journal kept it, the checks on type, pages
// or rows at the end would fail.
void TestStockSaisies::journalFiltrePendantUnChargement()
{
  // The first page of all movements comes late; a filter chosen meanwhile wins.
  json::Ecrit lent = json::Ecrit::objet(
      {{"next", "page=2"},
       {"results",
        json::Ecrit::liste({json::Ecrit::objet(
            {{"id", 1},
             {"type", "entree"},
             {"type_libelle", "Réception"},
             {"quantite", 9},
             {"article", json::Ecrit::objet({{"id", 1}, {"designation", "Lent"}, {"unite", "m"}})}})})}});
  // The late answer goes to the unfiltered request only, whichever of the two reaches the server first.
  serveur_->scripter(
      json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/stock/mouvements/"},
                                              {"requete", json::Ecrit::objet({{"type", json::Ecrit()}})},
                                              {"delai", 700},
                                              {"json", lent}})}));
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  auto* j = new JournalStock(std::nullopt);
  b.fenetre.layout()->addWidget(j);
  b.navigateur->hide();
  j->show();
  QVERIFY(j->chargement());
  QTest::mouseClick(trouver<BoutonsChoixBase>(j, "filtreJournal")->puce(3),
                    Qt::LeftButton); // gâche et pertes
  // Both requests have to go out: choosing a filter starts its own load without waiting for the
  // first one to end.
  QTRY_VERIFY_WITH_TIMEOUT(
      requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/mouvements/")).size() == 2, 3000);
  // Without this wait the test could end before the late answer arrives and would prove nothing
  // about it.
  QVERIFY(attendreReponsesScriptees(*serveur_, b.client)); // the late answer has come and been taken in
  QTRY_VERIFY(!j->chargement());
  QVERIFY(!j->mouvements().isEmpty());
  for (const MouvementStock& m : j->mouvements())
    QCOMPARE(m.type, QStringLiteral("gache"));
  QCOMPARE(j->pages(), qint64(1));
  QCOMPARE(j->lignes().size(), j->mouvements().size());
}

// A failed first page shows an error block whose button asks for the same page again. The failure
// is scripted before the journal is shown, since showing it sends the request.
void TestStockSaisies::journalPremierePageEnEchec()
{
  serveur_->scripter(json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/stock/mouvements/"}, {"statut", 500}})}));
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  auto* j = new JournalStock(std::nullopt);
  b.fenetre.layout()->addWidget(j);
  b.navigateur->hide();
  j->show();
  QTRY_VERIFY(trouver<ErreurChargement>(j, "erreurJournal"));
  auto* erreur = trouver<ErreurChargement>(j, "erreurJournal");
  QTest::mouseClick(erreur->findChild<QPushButton*>(), Qt::LeftButton);
  QTRY_COMPARE(j->lignes().size(), 50);
  QCOMPARE(pagesDemandees(*serveur_).last(), QStringLiteral("page=1&taille=50"));
}

// Both accounts read the same text in the rows, price included; only the link to the document
// depends on the account.
void TestStockSaisies::lignesDuJournal_data()
{
  QTest::addColumn<QString>("compte");
  QTest::addColumn<bool>("lien");
  QTest::newRow("gestion") << "magasinier" << true;
  QTest::newRow("sans gestion") << "couts_sans_stock" << false;
}

void TestStockSaisies::lignesDuJournal()
{
  QFETCH(QString, compte);
  QFETCH(bool, lien);
  BancStock b(*serveur_, compte);
  auto* j = new JournalStock(std::nullopt);
  b.fenetre.layout()->addWidget(j);
  b.navigateur->hide();
  j->show();
  QTRY_COMPARE(j->lignes().size(), 50);
  const auto lignes = j->lignes();
  // Negative quantities are written with the minus sign U+2212, not the keyboard hyphen, so a
  // plain "-2,5 ml" would not match.
  const QString moins(QChar(0x2212));
  // entree 5 ml with a document; sortie −2,5 ml for a job; ajustement 0.
  QCOMPARE(lignes[0]->quantite(), QStringLiteral("+5 ml"));
  QVERIFY(lignes[0]->ligne().startsWith(QStringLiteral("Réception · 18/12 08:00 · Salma Ben Ameur · Sign Distribution · BL 55 · 4,5 DT/ml")));
  QCOMPARE(lignes[0]->lienPiece(), lien);
  QCOMPARE(lignes[0]->actif(), lien);
  QCOMPARE(lignes[1]->quantite(), moins + QStringLiteral("2,5 ml"));
  QVERIFY(lignes[1]->actif()); // a job is always opened
  // Zero takes the plus sign, and this adjustment row has nothing to open, whatever the account.
  QVERIFY(lignes[3]->quantite().startsWith(QStringLiteral("+0 ")));
  QVERIFY(!lignes[3]->actif());
}

// Goes from the article's sheet to its movements page and back. The coroutine that opened the
// sheet stays suspended meanwhile, and the back button of the movements page is what ends it.
void TestStockSaisies::mouvementsDepuisLaFiche()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  const QList<ArticleStock> a = articlesDuServeur(b, {4001});
  auto suivi = suivre([](QWidget* c, ArticleStock a) -> QCoro::Task<std::optional<bool>> {
    co_return co_await afficherArticle(c, a);
  }(b.contexte(), a.front()));
  QTRY_VERIFY(couche<stock::_FicheArticle>(&b.fenetre));
  QTest::mouseClick(trouver<QPushButton>(couche<stock::_FicheArticle>(&b.fenetre), "mouvements"), Qt::LeftButton);
  QTRY_VERIFY(b.fenetre.findChild<EcranMouvements*>());
  auto* page = b.fenetre.findChild<EcranMouvements*>();
  QCOMPARE(trouver<QLabel>(page, "stockArticle")->text(), QStringLiteral("stock 125 m"));
  QTRY_VERIFY(!page->journal()->chargement());
  QCOMPARE(pagesDemandees(*serveur_).last(), QStringLiteral("article=4001&page=1&taille=50"));
  QTest::mouseClick(trouver<QToolButton>(page, "retour"), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  // The result is a real false: an empty optional would not compare equal to it.
  QCOMPARE(**suivi, false);
}

void TestStockSaisies::mouvementsActualiser_data()
{
  QTest::addColumn<bool>("f5");
  QTest::newRow("bouton") << false;
  QTest::newRow("F5") << true;
}

// The movements page's refresh (and F5) loads the article's journal again from its first page,
// with the filter chosen.
void TestStockSaisies::mouvementsActualiser()
{
  QFETCH(bool, f5);
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  const QList<ArticleStock> a = articlesDuServeur(b, {4001});
  auto* page =
      b.pousser<EcranMouvements>([a](QWidget* parent) { return new EcranMouvements(a.front(), parent); });
  QVERIFY(page);
  QTRY_VERIFY(!page->journal()->chargement());
  QTest::mouseClick(trouver<BoutonsChoixBase>(page, "filtreJournal")->puce(4), Qt::LeftButton); // inventaires
  QTRY_VERIFY(!page->journal()->chargement());
  // Counted once the filtered load is over, so that the refresh accounts for exactly one more
  // request.
  const qsizetype avant = pagesDemandees(*serveur_).size();
  if (f5) {
    // A key shortcut needs an active window. The key then goes to the widget that has the focus,
    // or to the page when none has it.
    QApplication::setActiveWindow(&b.fenetre);
    QVERIFY(QTest::qWaitForWindowActive(&b.fenetre));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_F5);
  } else {
    auto* bouton = trouver<QToolButton>(page, "actualiser");
    QVERIFY(bouton);
    QCOMPARE(bouton->toolTip(), QStringLiteral("Actualiser (F5)"));
    QTest::mouseClick(bouton, Qt::LeftButton);
  }
  QTRY_COMPARE(pagesDemandees(*serveur_).size(), avant + 1);
  QCOMPARE(pagesDemandees(*serveur_).last(), QStringLiteral("article=4001&type=ajustement&page=1&taille=50"));
  QTRY_VERIFY(!page->journal()->chargement());
  QCOMPARE(page->journal()->filtre(), std::optional<QString>(QStringLiteral("ajustement")));
  capturer(&b.fenetre, QStringLiteral("mouvements-actualiser"));
}

QTEST_MAIN(TestStockSaisies)
#include "test_stock_saisies.moc"
