// Supplier documents against the local server's documents: a read line turned into a stock
// quantity, the editable line, the document screen's fields, checks and reception body, the
// received document, reading a new file, and the list of documents.
#include "ecrans/stock/banc_stock.h"
#include "ecrans/stock/stock.h"
#include "ecrans/stock/stock_pieces.h"
#include "support/dialogues_test.h"
#include "widgets/choix.h"
#include "widgets/icones.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace {

// Parses an inline JSON object through ArticleStock::json, so a data row states just the fields
// that matter to it. Leaving a field out of the text, such as laize_cm, is how the tests describe
// an article whose dimension is unknown.
ArticleStock article(const QByteArray& texte)
{
  return ArticleStock::json(json::Document::analyser(texte).racine());
}

LignePiece ligne(const QByteArray& texte)
{
  return LignePiece::json(json::Document::analyser(texte).racine());
}

// Blocks until the document has been read through the bench's own client. The read happens before
// the screen opens, so a test that counts requests must take its baseline after ouvrir().
PieceFournisseur pieceDuServeur(BancStock& b, qint64 id)
{
  return attendre(b.tenzal.piece(id));
}

// The document screen pushed and loaded, with the follow-up of its result.
struct Ouverte {
  // Stays without a value while the screen is open. Once it closes, the value tells the outcome:
  // true after a reception or a deletion, false when the user simply goes back.
  Suivi<bool> suivi;
  // Null when no screen appeared in time, so each test checks it before going further. The pointer
  // is only borrowed from the bench's window, where findChild found it.
  EcranPiece* ecran = nullptr;
};

// Opens the document as the application does and returns once its content is stable. It can't use
// QVERIFY, whose bare return does not compile in a function returning a value, so the results of
// the waits are dropped and the caller checks ecran instead.
Ouverte ouvrir(BancStock& b, const PieceFournisseur& p)
{
  Ouverte o;
  // The lambda captures nothing and takes its arguments by value on purpose: a coroutine's
  // parameters are copied into its frame, whereas captures would vanish with the temporary lambda
  // at the first suspension.
  o.suivi = suivre([](QWidget* c, PieceFournisseur p) -> QCoro::Task<std::optional<bool>> {
    co_return co_await ouvrirPiece(c, p);
  }(b.contexte(), p));
  // The screen must both exist and have finished loading. Waiting for existence alone would let a
  // test look for fields that are built from the loaded data.
  static_cast<void>(QTest::qWaitFor([&b] { return b.fenetre.findChild<EcranPiece*>() && b.fenetre.findChild<EcranPiece*>()->charge(); },
                  5000));
  o.ecran = b.fenetre.findChild<EcranPiece*>();
  // The content rebuilt after the load: shown (widgets added to a shown layout are shown by a
  // queued call), one editor per line, the old content gone.
  if (o.ecran)
    static_cast<void>(QTest::qWaitFor(
        [&o] {
          // Two calls are needed: the first delivers the queued show events, but deferred
          // deletions may be held back unless they are asked for by type. Without the second,
          // editors already replaced could still be counted.
          QCoreApplication::sendPostedEvents();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          // For a document without lines both sizes are 0 and all_of on an empty list is true, so
          // the wait ends at once.
          const QList<stock::_EditeurLigne*> editeurs = o.ecran->editeurs();
          return editeurs.size() == qsizetype(o.ecran->lignes().size()) &&
                 std::all_of(editeurs.begin(), editeurs.end(),
                             [&o](QWidget* w) { return w->isVisibleTo(o.ecran); });
        },
        5000));
  return o;
}

// Gives an empty string for a missing label and for a hidden one alike. Comparing the result with
// a non-empty text therefore checks presence, visibility and content in one go.
QString texteVisible(QWidget* racine, const QString& nom)
{
  auto* l = trouver<QLabel>(racine, nom);
  return l && l->isVisibleTo(racine) ? l->text() : QString();
}

} // namespace

// Lets an EntreeStock be stored in a column of the data table and fetched back by QFETCH. The
// macro specialises a Qt template, so it must stand outside any namespace and before the first
// use.
Q_DECLARE_METATYPE(EntreeStock)

class TestStockPieces : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test runs this once before everything else, and a failure here stops the whole class from
  // running, so a missing font or a server that won't start is reported once instead of in every
  // test.
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    dureeNomAppareil() = 300;
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  // Runs before each test function and also before each data row. Both rows of
  // receptionEnvoieLeCorps receive document 4401 and expect exactly one POST, which only works if
  // the server starts afresh between them.
  void init() { serveur_->reinitialiser(); }

  void entree_data();
  void entree();
  void ligneSaisie();
  void ligneSaisieBascule();

  void champsEtLignesLus();
  void receptionEnvoieLeCorps_data();
  void receptionEnvoieLeCorps();
  void messageNommantLaLigne3();
  void montantIllisible();
  void ligneAjoutee();
  void sansVoirCouts();
  void piecesReceptionnee();
  void pieceActualisee_data();
  void pieceActualisee();
  void relireEtSupprimer();
  void lireUnePiece();
  void attenteDeLecture();
  void factureDepuisLeStock();
  void listeDesPieces();
  void pieceIntrouvable();
  void captures();

private:
  // One server process of the test class is shared by all the tests; a BancStock borrows it by
  // reference, so it has to outlive every bench.
  std::unique_ptr<ServeurTest> serveur_;
};

// Each row gives an article, a read line and the expected entry. An entry holds either a number of
// rolls or a quantity in the article's own unit, never both, and an empty EntreeStock means that
// the line can't be converted.
void TestStockPieces::entree_data()
{
  QTest::addColumn<QByteArray>("article");
  QTest::addColumn<QByteArray>("ligne");
  QTest::addColumn<EntreeStock>("attendu");
  const QByteArray rouleau = "{\"id\":1,\"forme\":\"rouleau\",\"laize_cm\":137,\"metrage_m\":50}";
  const QByteArray metre = "{\"id\":1,\"forme\":\"metre\",\"laize_cm\":137}";
  const QByteArray plaque = "{\"id\":1,\"forme\":\"plaque\",\"largeur_cm\":122,\"hauteur_cm\":244}";
  QTest::newRow("2 rouleaux du métrage") << rouleau << QByteArray("{\"quantite\":2,\"unite\":\"rouleau\"}")
                                         << EntreeStock{std::nullopt, 2};
  // The rolls read are 30 m long while the article's are 50 m, so counting them as 2 rolls would
  // add 100 m. The entry is given in metres instead: 2 × 30 = 60.
  QTest::newRow("rouleaux d’un autre métrage")
      << rouleau << QByteArray("{\"quantite\":2,\"unite\":\"rouleau\",\"metrage_rouleau_m\":30}") << EntreeStock{60.0, std::nullopt};
  // A part of a roll can't be entered as a roll count, so it becomes a length: 2.5 × 50 = 125 m.
  QTest::newRow("rouleaux non entiers") << rouleau << QByteArray("{\"quantite\":2.5,\"unite\":\"rouleau\"}")
                                        << EntreeStock{125.0, std::nullopt};
  // An area is divided by the width in metres: 10 / 1.37 = 7.299…, rounded to two decimals, gives
  // 7.3 m.
  QTest::newRow("m² au mètre") << metre << QByteArray("{\"quantite\":10,\"unite\":\"metre_carre\"}") << EntreeStock{7.3, std::nullopt};
  // One sheet covers 1.22 × 2.44 = 2.9768 m², so 5.9536 m² makes exactly 2 sheets.
  QTest::newRow("m² en plaques") << plaque << QByteArray("{\"quantite\":5.9536,\"unite\":\"metre_carre\"}")
                                 << EntreeStock{2.0, std::nullopt};
  QTest::newRow("plaques") << plaque << QByteArray("{\"quantite\":3,\"unite\":\"plaque\"}") << EntreeStock{3.0, std::nullopt};
  QTest::newRow("rouleau en plaques") << plaque << QByteArray("{\"quantite\":3,\"unite\":\"rouleau\"}") << EntreeStock{};
  // With only one of the two dimensions the area of a sheet is unknown, and the result is empty
  // rather than a guess.
  QTest::newRow("m² sans dimensions") << QByteArray("{\"id\":1,\"forme\":\"plaque\",\"largeur_cm\":122}")
                                      << QByteArray("{\"quantite\":3,\"unite\":\"metre_carre\"}") << EntreeStock{};
  // For ink the number read is kept whatever the area unit says, and only rounded: 4.004 becomes
  // 4.
  QTest::newRow("encre en m²") << QByteArray("{\"id\":1,\"forme\":\"encre\"}")
                               << QByteArray("{\"quantite\":4.004,\"unite\":\"metre_carre\"}") << EntreeStock{4.0, std::nullopt};
  QTest::newRow("mètres linéaires") << rouleau << QByteArray("{\"quantite\":12.346,\"unite\":\"metre_lineaire\"}")
                                    << EntreeStock{12.35, std::nullopt};
  QTest::newRow("m² sans laize") << QByteArray("{\"id\":1,\"forme\":\"rouleau\",\"metrage_m\":50}")
                                 << QByteArray("{\"quantite\":3,\"unite\":\"metre_carre\"}") << EntreeStock{};
  // An article sold by the metre has no roll length of its own, so the length printed on the line
  // is used: 2 × 25 = 50 m. The row without that length yields nothing.
  QTest::newRow("rouleaux au mètre") << metre << QByteArray("{\"quantite\":2,\"unite\":\"rouleau\",\"metrage_rouleau_m\":25}")
                                     << EntreeStock{50.0, std::nullopt};
  QTest::newRow("rouleaux sans métrage") << metre << QByteArray("{\"quantite\":2,\"unite\":\"rouleau\"}") << EntreeStock{};
  QTest::newRow("unités en rouleau") << rouleau << QByteArray("{\"quantite\":2,\"unite\":\"unite\"}") << EntreeStock{};
  // A zero quantity gives the same empty entry as an absent one, so callers never receive an entry
  // of 0.
  QTest::newRow("quantité nulle") << rouleau << QByteArray("{\"quantite\":0,\"unite\":\"metre_lineaire\"}") << EntreeStock{};
  QTest::newRow("sans quantité") << rouleau << QByteArray("{\"unite\":\"metre_lineaire\"}") << EntreeStock{};
}

void TestStockPieces::entree()
{
  QFETCH(QByteArray, article);
  QFETCH(QByteArray, ligne);
  QFETCH(EntreeStock, attendu);
  // The leading :: is required: the fetched variables are also named article and ligne and hide
  // the two helper functions.
  const EntreeStock e = entreeEnStock(::article(article), ::ligne(ligne));
  QCOMPARE(e.rouleaux, attendu.rouleaux);
  // Presence is compared first, then the numbers as plain doubles, because QCOMPARE tolerates tiny
  // rounding differences between doubles but would compare two optionals exactly.
  QCOMPARE(e.quantite.has_value(), attendu.quantite.has_value());
  if (e.quantite)
    QCOMPARE(*e.quantite, *attendu.quantite);
}

// Follows the editable line without any widget: what the constructor fills in, what choosing an
// article changes, and which texts entree() accepts. Without a usable text or article, entree()
// returns nothing.
void TestStockPieces::ligneSaisie()
{
  const ArticleStock rouleau = article("{\"id\":7,\"forme\":\"rouleau\",\"laize_cm\":137,\"metrage_m\":50,\"unite\":\"m\"}");
  // The server's proposal for its own article; the conversion for another.
  _LigneSaisie propose(ligne("{\"article\":7,\"quantite\":2,\"unite\":\"rouleau\",\"quantite_stock\":80,\"montant_ht\":450.5}"),
                       rouleau);
  // The line already names article 7 with a quantite_stock of 80, so 80 is taken as it stands, in
  // metres. Converting the 2 rolls would have given 100, which shows that the proposal wins over
  // the conversion.
  QVERIFY(propose.aStocker);
  QVERIFY(!propose.parRouleaux);
  QCOMPARE(propose.quantite, QStringLiteral("80"));
  QCOMPARE(propose.montant, QStringLiteral("450,5"));
  QCOMPARE(propose.entree(), std::optional<double>(80));
  // Choosing an article discards the server's proposal even when it is the same article. The 2
  // rolls read match the 50 m length, so the line switches to rolls and entree() gives 2 × 50 =
  // 100 m.
  propose.choisir(rouleau); // chosen by hand: converted
  QVERIFY(propose.parRouleaux);
  QCOMPARE(propose.rouleaux, QStringLiteral("2"));
  QCOMPARE(propose.entree(), std::optional<double>(100));
  // Not to stock, or without article: unticked.
  QVERIFY(!_LigneSaisie(ligne("{\"a_stocker\":false,\"article\":7}"), rouleau).aStocker);
  QVERIFY(!_LigneSaisie(ligne("{\"quantite\":2}"), std::nullopt).aStocker);
  // This is the state of a line added by hand: nothing read and no article, yet ticked and in roll
  // mode. entree() stays empty until an article and a number are given.
  _LigneSaisie main(std::nullopt, std::nullopt);
  QVERIFY(main.aStocker && main.parRouleaux);
  QCOMPARE(main.entree(), std::nullopt);
  // A roll count must be a whole number above zero, so "2,5" is refused here even though the same
  // text would be a valid length.
  for (const char* texte : {"0", "-1", "deux", "2,5"}) {
    main.choisir(rouleau);
    main.rouleaux = QString::fromLatin1(texte);
    QCOMPARE(main.entree(), std::nullopt);
  }
  main.parRouleaux = false;
  main.quantite = QStringLiteral("0");
  QCOMPARE(main.entree(), std::nullopt);
}

// Switching between rolls and metres rewrites the text of the mode being entered, provided that
// the conversion is exact. The other text is kept, and only the one of the current mode counts in
// entree().
void TestStockPieces::ligneSaisieBascule()
{
  const ArticleStock rouleau = article("{\"id\":7,\"forme\":\"rouleau\",\"laize_cm\":137,\"metrage_m\":50,\"unite\":\"m\"}");
  _LigneSaisie l(ligne("{\"quantite\":3,\"unite\":\"rouleau\"}"), std::nullopt);
  l.choisir(rouleau);
  QCOMPARE(l.rouleaux, QStringLiteral("3"));
  // Going to metres multiplies by the roll length: 3 × 50 = 150.
  l.basculer(false);
  QCOMPARE(l.quantite, QStringLiteral("150"));
  QVERIFY(!l.enRouleaux());
  l.quantite = QStringLiteral("125");
  l.basculer(true); // 2.5 rolls: the roll text stays as it was
  QCOMPARE(l.rouleaux, QStringLiteral("3"));
  QVERIFY(l.enRouleaux());
  // The 125 m typed before the switch no longer count: the roll text still says 3, hence 3 × 50 =
  // 150.
  QCOMPARE(l.entree(), std::optional<double>(150));
  l.basculer(false);
  // 100 / 50 is a whole number, so this time the roll text is replaced by 2.
  l.quantite = QStringLiteral("100");
  l.basculer(true);
  QCOMPARE(l.rouleaux, QStringLiteral("2"));
}

// Checks a freshly loaded document as a user with access to costs sees it: the supplier the server
// did not know, the source of each article match, and the count on the button as lines are ticked.
void TestStockPieces::champsEtLignesLus()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  Ouverte o = ouvrir(b, pieceDuServeur(b, 4401));
  QVERIFY(o.ecran);
  EcranPiece* e = o.ecran;
  auto* fournisseur = trouver<ChampChoix>(e, "fournisseurPiece");
  QCOMPARE(fournisseur->liste()->currentText(), QStringLiteral("Nouveau : Nouvel Adhésif SARL"));
  QCOMPARE(fournisseur->aide()->text(), QStringLiteral("Fournisseur non reconnu : choisissez-le dans la liste, sinon il sera créé."));
  // The thousands separator is a no-break space (U+00A0), which looks like an ordinary space in a
  // failure message but does not compare equal to one.
  QCOMPARE(trouver<LigneValeur>(e, "totalLu")->valeur()->text(),
           QStringLiteral("1") + QChar(0x00A0) + QStringLiteral("520,4 DT HT"));
  QVERIFY(trouver(e, "aideFacture")->isVisibleTo(e));
  const auto editeurs = e->editeurs();
  QCOMPARE(editeurs.size(), 6);
  QCOMPARE(editeurs[0]->titre(), QStringLiteral("Bâche laminée 440 g 1,37 × 50 m"));
  QCOMPARE(texteVisible(editeurs[0], "lu"), QStringLiteral("réf. BL440-137 · 2 rlx · 225 DT HT/u · 450 DT HT"));
  QCOMPARE(editeurs[0]->aideArticle(), QStringLiteral("Reconnu par sa référence fournisseur."));
  QVERIFY(editeurs[0]->ligne()->enRouleaux());
  QCOMPARE(editeurs[0]->champQuantite()->texte(), QStringLiteral("2"));
  // The cost per metre comes from the line's total over the length received: 450 / (2 × 50 m) =
  // 4.5.
  QCOMPARE(editeurs[0]->aideMontant(), QStringLiteral("4,5 DT HT/m : met à jour le coût moyen"));
  QCOMPARE(editeurs[1]->champQuantite()->texte(), QStringLiteral("7,3"));
  QCOMPARE(editeurs[1]->aideArticle(), QStringLiteral("Proposé par la lecture : vérifiez."));
  QCOMPARE(texteVisible(editeurs[1], "remarqueLigne"), QStringLiteral("Quantité lue en m²."));
  QCOMPARE(editeurs[2]->aideArticle(), QStringLiteral("Reconnu : déjà reçu sous ce libellé."));
  QCOMPARE(texteVisible(editeurs[4], "horsStock"),
           QStringLiteral("Hors stock (transport, frais…) : cochez pour l’entrer quand même."));
  QCOMPARE(texteVisible(editeurs[5], "horsStock"), QStringLiteral("Non entrée en stock."));
  // Six lines are shown but the last two start unticked, which leaves 4. The label counts ticked
  // lines, so ticking one more below makes it 5, even before that line has an article.
  QCOMPARE(e->boutonEntrer()->text(), QStringLiteral("Entrer en stock (4 lignes)"));
  // Ticking the line without article shows "—" and the "Quantité reçue" field.
  trouver<QCheckBox>(editeurs[5], "coche")->click();
  // The article field exists only once the line is ticked, and it is built by the editor after the
  // click, so the test waits for it.
  QTRY_VERIFY(editeurs[5]->champArticle());
  QCOMPARE(editeurs[5]->champArticle()->liste()->currentText(), QStringLiteral("—"));
  QCOMPARE(editeurs[5]->champQuantite()->decoration().libelle, QStringLiteral("Quantité reçue"));
  QCOMPARE(e->boutonEntrer()->text(), QStringLiteral("Entrer en stock (5 lignes)"));
  // The hint follows the type chosen.
  QTest::mouseClick(trouver<BoutonsChoixBase>(e, "typePiece")->puce(1), Qt::LeftButton);
  QVERIFY(!trouver(e, "aideFacture")->isVisibleTo(e));
  QCOMPARE(e->type(), QStringLiteral("bl"));
  // Choosing a listed supplier removes the help.
  fournisseur->choisir(2);
  QCOMPARE(fournisseur->aide()->text(), QString());
}

// Both rows send a null fournisseur. What tells "create this supplier" from "no supplier" is the
// nouveau_fournisseur key, present in the first body and absent from the second.
void TestStockPieces::receptionEnvoieLeCorps_data()
{
  QTest::addColumn<int>("fournisseur"); // index chosen in the drop-down, -1: as loaded
  QTest::addColumn<QByteArray>("debut");
  QTest::newRow("nouveau fournisseur")
      << -1 << QByteArray("{\"type\":\"facture\",\"fournisseur\":null,\"nouveau_fournisseur\":\"Nouvel Adhésif SARL\",\"numero\":\"F-2026-118\",\"date_piece\":\"2026-12-14\",\"lignes\":[");
  QTest::newRow("aucun fournisseur")
      << 0 << QByteArray("{\"type\":\"facture\",\"fournisseur\":null,\"numero\":\"F-2026-118\",\"date_piece\":\"2026-12-14\",\"lignes\":[");
}

// Receives the document without touching its lines and compares the body byte for byte, so a
// change in key order or in number formatting fails here too.
void TestStockPieces::receptionEnvoieLeCorps()
{
  QFETCH(int, fournisseur);
  QFETCH(QByteArray, debut);
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  Ouverte o = ouvrir(b, pieceDuServeur(b, 4401));
  QVERIFY(o.ecran);
  if (fournisseur >= 0)
    trouver<ChampChoix>(o.ecran, "fournisseurPiece")->choisir(fournisseur);
  QTest::mouseClick(o.ecran->boutonEntrer(), Qt::LeftButton);
  QTRY_VERIFY(o.suivi->has_value());
  QCOMPARE(**o.suivi, true);
  const auto r = requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("stock/pieces/4401/receptionner/"));
  QCOMPARE(r.size(), std::size_t(1));
  // Rolls travel as an integer, other quantities as text with two decimals and amounts as text
  // with three. A line has either nombre_rouleaux or quantite, and the two unticked lines are left
  // out entirely.
  const QByteArray lignes =
      "{\"article\":4001,\"nombre_rouleaux\":2,\"montant_ht\":\"450.000\",\"libelle\":\"Bâche laminée 440 g 1,37 × 50 m\",\"reference\":\"BL440-137\"},"
      "{\"article\":4004,\"quantite\":\"7.30\",\"montant_ht\":\"91.000\",\"libelle\":\"Toile canvas au m²\",\"reference\":\"\"},"
      "{\"article\":4005,\"quantite\":\"2.00\",\"montant_ht\":\"76.000\",\"libelle\":\"Dibond 3 mm\",\"reference\":\"DB3\"},"
      "{\"article\":4006,\"quantite\":\"3.00\",\"montant_ht\":\"285.000\",\"libelle\":\"Encre cyan\",\"reference\":\"\"}]}";
  QCOMPARE(r[0].corps, debut + lignes);
  QCOMPARE(message(&b.fenetre), QStringLiteral("Réception enregistrée : 4 lignes entrée(s) en stock."));
}

// The line number in an error message is the line's position in the document. Here only the third
// line is still ticked, and the message must say 3, not 1.
void TestStockPieces::messageNommantLaLigne3()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  // The document is built from text to get a combination of its own: one line not meant for stock,
  // one complete, and one with an article but no quantity.
  const QByteArray texte =
      "{\"id\":4490,\"type\":\"bl\",\"type_libelle\":\"Bon de livraison\",\"etat\":\"a_verifier\",\"lignes\":["
      "{\"libelle\":\"Un\",\"a_stocker\":false,\"article\":4008,\"quantite\":1,\"unite\":\"unite\"},"
      "{\"libelle\":\"Deux\",\"article\":4008,\"quantite\":1,\"unite\":\"unite\"},"
      "{\"libelle\":\"Trois\",\"article\":4008,\"unite\":\"unite\"}]}";
  Ouverte o = ouvrir(b, PieceFournisseur::json(json::Document::analyser(texte).racine()));
  QVERIFY(o.ecran);
  auto editeurs = o.ecran->editeurs();
  trouver<QCheckBox>(editeurs[1], "coche")->click();
  QCOMPARE(o.ecran->boutonEntrer()->text(), QStringLiteral("Entrer en stock (1 ligne)"));
  QTest::mouseClick(o.ecran->boutonEntrer(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Ligne 3 : indiquez la quantité reçue."));
  // The check happens before anything is sent, so the server has seen no reception at all.
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("/receptionner/")).empty());
  // No ticked line: the button is disabled.
  trouver<QCheckBox>(o.ecran->editeurs()[2], "coche")->click();
  QCOMPARE(o.ecran->boutonEntrer()->text(), QStringLiteral("Entrer en stock"));
  QVERIFY(!o.ecran->boutonEntrer()->isEnabled());
}

// An unreadable amount blocks the reception, whereas an empty one is allowed: the amount is
// optional but must make sense when it is given.
void TestStockPieces::montantIllisible()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  Ouverte o = ouvrir(b, pieceDuServeur(b, 4401));
  QVERIFY(o.ecran);
  auto editeurs = o.ecran->editeurs();
  saisir(editeurs[0]->champMontant(), QStringLiteral("cher"));
  QTest::mouseClick(o.ecran->boutonEntrer(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Ligne 1 : montant illisible, par exemple 450 ou 9,5."));
  // A space between thousands and a decimal comma are accepted. The hint divides by the 100 m
  // received: 1250.5 / 100 = 12.505, shown as 12,51.
  saisir(editeurs[0]->champMontant(), QStringLiteral("1 250,5"));
  QCOMPARE(editeurs[0]->aideMontant(), QStringLiteral("12,51 DT HT/m : met à jour le coût moyen"));
  saisir(editeurs[1]->champMontant(), QString());
  QTest::mouseClick(o.ecran->boutonEntrer(), Qt::LeftButton);
  QTRY_VERIFY(o.suivi->has_value());
  const auto r = requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("/receptionner/"));
  const json::Document d = corps(r[0]);
  QCOMPARE(d["lignes"][0]["montant_ht"].texte(), QStringLiteral("1250.500"));
  // A cleared amount is omitted from the body instead of being sent as 0, which would state a cost
  // of nothing.
  QVERIFY(d["lignes"][1]["montant_ht"].estAbsent());
}

// Starts from a document in which no line was read and adds one by hand, from the first error
// message to the body sent.
void TestStockPieces::ligneAjoutee()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  Ouverte o = ouvrir(b, pieceDuServeur(b, 4402));
  QVERIFY(o.ecran);
  // The reader's remark is an information notice, with the information icon.
  QLabel* remarque = nullptr;
  // Several notices may share the object name texteAvis, so the wanted one is picked by its text.
  for (QLabel* l : o.ecran->findChildren<QLabel*>(QStringLiteral("texteAvis")))
    if (l->text() == QStringLiteral("Document de deux pages."))
      remarque = l;
  QVERIFY(remarque);
  QCOMPARE(
      remarque->parentWidget()->findChild<QLabel*>(QStringLiteral("iconeAvis"))->property("icone").toInt(),
      static_cast<int>(Icone::Information));
  QVERIFY(trouver(o.ecran, "aucuneLigne")->isVisibleTo(o.ecran));
  QVERIFY(!o.ecran->boutonEntrer()->isEnabled());
  QTest::mouseClick(trouver<QPushButton>(o.ecran, "ajouterLigne"), Qt::LeftButton);
  QCOMPARE(o.ecran->editeurs().size(), 1);
  auto* l = o.ecran->editeurs().front();
  QCOMPARE(l->titre(), QStringLiteral("Ligne 1"));
  // A new line is ticked straight away and counted on the button although it has no article yet.
  // The button is therefore enabled, and the missing article is reported on the click.
  QVERIFY(l->ligne()->aStocker);
  QCOMPARE(o.ecran->boutonEntrer()->text(), QStringLiteral("Entrer en stock (1 ligne)"));
  QVERIFY(!trouver(o.ecran, "aucuneLigne")->isVisibleTo(o.ecran));
  QTest::mouseClick(o.ecran->boutonEntrer(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Ligne 1 : choisissez l’article du stock."));
  // A roll chosen: the rolls field, then metres.
  const int index = l->champArticle()->liste()->findText(QStringLiteral("Bâche laminée 440 g 137"));
  l->champArticle()->choisir(index);
  // The choice between rolls and metres makes sense only for an article in rolls, so these buttons
  // appear after the article is chosen.
  QTRY_VERIFY(trouver<BoutonsChoixBase>(l, "modeLigne"));
  QVERIFY(l->ligne()->enRouleaux());
  saisir(l->champQuantite(), QStringLiteral("3"));
  QTest::mouseClick(trouver<BoutonsChoixBase>(l, "modeLigne")->puce(1), Qt::LeftButton);
  QTRY_VERIFY(!l->ligne()->enRouleaux());
  // The 3 rolls typed become 3 × 50 = 150 m. The field is asked for again after the switch because
  // the editor may have rebuilt it.
  QTRY_COMPARE(l->champQuantite()->texte(), QStringLiteral("150"));
  QTest::mouseClick(o.ecran->boutonEntrer(), Qt::LeftButton);
  QTRY_VERIFY(o.suivi->has_value());
  const json::Document d = corps(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("/receptionner/"))[0]);
  QCOMPARE(d["lignes"][0]["quantite"].texte(), QStringLiteral("150.00"));
  // Since the line ended in metres, only quantite is sent. Sending the earlier roll count as well
  // would describe the same goods twice.
  QVERIFY(d["lignes"][0]["nombre_rouleaux"].estAbsent());
  QCOMPARE(d["lignes"][0]["libelle"].texte(), QString());
  QCOMPARE(d["fournisseur"].entier(), qint64(4101));
  QCOMPARE(d["numero"].texte(), QString());
  // An unknown date is sent as an explicit null, unlike an empty amount or an unused roll count,
  // whose keys are left out.
  QVERIFY(d["date_piece"].estNul());
}

// The same document as in champsEtLignesLus, opened by a user without access to costs. Prices must
// be missing from the total, the fields and the summary of each line, and also from the body sent.
void TestStockPieces::sansVoirCouts()
{
  BancStock b(*serveur_, QStringLiteral("stock_sans_couts"));
  Ouverte o = ouvrir(b, pieceDuServeur(b, 4401));
  QVERIFY(o.ecran);
  QVERIFY(!trouver(o.ecran, "totalLu"));
  auto editeurs = o.ecran->editeurs();
  // The field is not built at all rather than hidden, so there is no amount that could slip into
  // the reception below.
  QVERIFY(!editeurs[0]->champMontant());
  QCOMPARE(texteVisible(editeurs[0], "lu"), QStringLiteral("réf. BL440-137 · 2 rlx"));
  // An invoice imported by someone else is not shown; it was imported by another user.
  QVERIFY(!trouver(o.ecran, "photoPiece"));
  QTest::mouseClick(o.ecran->boutonEntrer(), Qt::LeftButton);
  // The first screen has to be finished before the second opens, because ouvrir() looks for an
  // EcranPiece in the same window.
  QTRY_VERIFY(o.suivi->has_value());
  const json::Document d = corps(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("/receptionner/"))[0]);
  for (std::size_t i = 0; i < d["lignes"].taille(); ++i)
    QVERIFY(d["lignes"][i]["montant_ht"].estAbsent());
  // A delivery note's file is shown to everyone.
  Ouverte bl = ouvrir(b, pieceDuServeur(b, 4402));
  QVERIFY(trouver(bl.ecran, "ouvrirPdf"));
}

// A received document is read-only: no menu, no fields, and a bottom bar that exists but stays
// hidden, which is why the first two are checked for absence and the last for visibility.
void TestStockPieces::piecesReceptionnee()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  Ouverte o = ouvrir(b, pieceDuServeur(b, 4403));
  QVERIFY(o.ecran);
  QVERIFY(!trouver(o.ecran, "plusDActions"));
  QVERIFY(!trouver(o.ecran, "champsPiece"));
  QVERIFY(!trouver(o.ecran, "barreBas")->isVisibleTo(o.ecran));
  QStringList quantites;
  for (QLabel* l : o.ecran->findChildren<QLabel*>(QStringLiteral("quantiteRecue")))
    quantites << l->text();
  // Each label is a plus sign followed by the quantity received; a line with no quantity to show
  // ends in a dash.
  QCOMPARE(quantites, (QStringList{"+20 plaques", "+—"}));
  QCOMPARE(trouver<Etiquette>(o.ecran, "etatPiece")->text(), QStringLiteral("✓ réceptionnée"));
  QTest::mouseClick(trouver<QToolButton>(o.ecran, "retour"), Qt::LeftButton);
  QTRY_VERIFY(o.suivi->has_value());
  // Going back gives false, which tells the opener that nothing changed.
  QCOMPARE(**o.suivi, false);
}

// The first two rows reload in two different ways; in the last one recharge is false and the test
// checks that reloading is not offered.
void TestStockPieces::pieceActualisee_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<bool>("f5");
  QTest::addColumn<bool>("recharge");
  QTest::newRow("réceptionnée, bouton") << qint64(4403) << false << true;
  QTest::newRow("réceptionnée, F5") << qint64(4403) << true << true;
  // What the user types on a document to check is never thrown away by a reload.
  QTest::newRow("à vérifier") << qint64(4401) << false << false;
}

// A received document reads itself and the articles again, by its refresh button or F5.
void TestStockPieces::pieceActualisee()
{
  QFETCH(qint64, id);
  QFETCH(bool, f5);
  QFETCH(bool, recharge);
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  Ouverte o = ouvrir(b, pieceDuServeur(b, id));
  QVERIFY(o.ecran);
  const QString chemin = QStringLiteral("stock/pieces/%1/").arg(id);
  // Both counts are taken after the screen has opened, since reading and loading the document
  // already made requests. The test then expects exactly one more of each.
  const auto avant = requetes(*serveur_, QStringLiteral("GET"), chemin).size();
  const auto articles = requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/articles/")).size();
  auto* bouton = trouver<QToolButton>(o.ecran, "actualiser");
  QCOMPARE(bouton != nullptr, recharge);
  if (!recharge) {
    // Neither a button nor F5 reloads it.
    QVERIFY(!o.ecran->findChild<QObject*>(QStringLiteral("rechargement"), Qt::FindDirectChildrenOnly));
    return;
  }
  if (f5) {
    // Key events reach shortcuts only in an active window, so the test activates it and waits
    // before pressing F5.
    QApplication::setActiveWindow(&b.fenetre);
    QVERIFY(QTest::qWaitForWindowActive(&b.fenetre));
    // The key goes to the widget that has the focus, as a real key press would, or to the screen
    // when nothing has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : o.ecran, Qt::Key_F5);
  } else {
    QCOMPARE(bouton->toolTip(), QStringLiteral("Actualiser (F5)"));
    QTest::mouseClick(bouton, Qt::LeftButton);
  }
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), chemin).size(), avant + 1);
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/articles/")).size(),
               articles + 1);
  // The reload rebuilds the content, so the label found before would be stale. The test waits
  // until loading has ended and a new label exists before reading it.
  QTRY_VERIFY(o.ecran->charge() && trouver<Etiquette>(o.ecran, "etatPiece"));
  QCOMPARE(trouver<Etiquette>(o.ecran, "etatPiece")->text(), QStringLiteral("✓ réceptionnée"));
}

void TestStockPieces::relireEtSupprimer()
{
  // Declared before the bench and so destroyed after it: the prepared answers remain in place
  // while the bench's screens are torn down.
  DialoguesTest dialogues;
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  Ouverte o = ouvrir(b, pieceDuServeur(b, 4401));
  QVERIFY(o.ecran);
  // A re-read whose answer reports a reading problem: red message and notice; corrections dropped.
  trouver<ChampChoix>(o.ecran, "fournisseurPiece")->choisir(0);
  // The scripted answer replaces the server's own for this path. It has no lignes key, which is
  // why no editor is left after the re-read.
  serveur_->scripter(json::Ecrit::liste({json::Ecrit::objet(
      {{"chemin", "/api/v1/stock/pieces/4401/relire/"},
       {"json", json::Ecrit::objet({{"id", 4401}, {"type", "facture"}, {"type_libelle", "Facture"}, {"etat", "a_verifier"},
                                    {"fournisseur_lu", "Nouvel Adhésif SARL"}, {"erreur_lecture", "Photo floue."}})}})}));
  // The task is not awaited; it goes on by itself, and the test watches its effects: first the
  // message, then the end of the busy state.
  static_cast<void>(o.ecran->_relire());
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Photo floue."));
  QTRY_VERIFY(!o.ecran->occupe());
  // -1 stands for creating the supplier that was read. The test had chosen entry 0, "none", so
  // finding -1 again proves that the correction was replaced by the new reading.
  QCOMPARE(o.ecran->fournisseurChoisi(), std::optional<qint64>(-1));
  QCOMPARE(o.ecran->editeurs().size(), 0);
  QCOMPARE(o.ecran->findChild<QLabel*>(QStringLiteral("texteAvis"))->text(), QStringLiteral("Photo floue."));
  // A reading problem is a warning.
  QCOMPARE(o.ecran->findChild<QLabel*>(QStringLiteral("iconeAvis"))->property("icone").toInt(),
           static_cast<int>(Icone::Attention));
  // Deleting: refused once, then confirmed.
  dialogues.confirmations = {false, true};
  // The first prepared answer is a refusal. The screen stays open and the call simply returns, so
  // it can be awaited here, whereas the second call closes the screen and is followed through its
  // result.
  attendre(o.ecran->_supprimer());
  QVERIFY(requetes(*serveur_, QStringLiteral("DELETE"), QStringLiteral("stock/pieces/4401/")).empty());
  QCOMPARE(dialogues.questions.front().titre, QStringLiteral("Supprimer cette pièce ?"));
  QCOMPARE(dialogues.questions.front().texte, QStringLiteral("La photo ou le PDF est effacé ; rien n’est entré en stock."));
  static_cast<void>(o.ecran->_supprimer());
  QTRY_VERIFY(o.suivi->has_value());
  // A deletion also gives true, so the result means that the document changed, not that goods were
  // received.
  QCOMPARE(**o.suivi, true);
  QCOMPARE(message(&b.fenetre), QStringLiteral("Pièce supprimée."));
  QCOMPARE(requetes(*serveur_, QStringLiteral("DELETE"), QStringLiteral("stock/pieces/4401/")).size(), std::size_t(1));
}

// While the document is read, Escape and the mouse's back button leave the wait where it is (it is
// the layer's busy state); the read document then opens.
void TestStockPieces::attenteDeLecture()
{
  DialoguesTest dialogues;
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  QApplication::setActiveWindow(&b.fenetre);
  QVERIFY(QTest::qWaitForWindowActive(&b.fenetre));
  // Written out in full because the scripted answer is what the screen will show; BL-901 is looked
  // for at the end to prove that this very document opened.
  const QByteArray piece =
      R"({"id": 8801, "type": "bl", "type_libelle": "Bon de livraison", "etat": "a_verifier",
    "fournisseur": 4101, "fournisseur_nom": "Sign Distribution", "numero": "BL-901", "date_piece": "2026-12-18",
    "nom_fichier": "bl.pdf", "est_image": false, "url": "/api/v1/stock/pieces/8801/fichier/", "lignes": []})";
  // The delay keeps the answer back long enough for the wait to be seen and for the key and the
  // click to be tried against it.
  serveur_->scripter(
      "[{\"chemin\": \"/api/v1/stock/pieces/\", \"statut\": 201, \"delai\": 700, \"json\": " + piece + "}]");
  dialogues.fichiers.push_back(FichierChoisi{QStringLiteral("bl.pdf"), QByteArray("%PDF-1.4")});
  auto suivi = suivre(lirePiece(b.contexte()));
  QTRY_VERIFY(couche<stock::_LectureEnCours>(&b.fenetre));
  Couche* attente = Couche::de(couche<stock::_LectureEnCours>(&b.fenetre));
  QVERIFY(attente->occupee());
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &b.fenetre, Qt::Key_Escape);
  QTest::mouseClick(attente, Qt::BackButton, Qt::NoModifier, QPoint(4, 4));
  // Pending events are handled first, so that a closing triggered by the key or the click would
  // have taken effect before the check that follows.
  traiterEvenements();
  QVERIFY(couche<stock::_LectureEnCours>(&b.fenetre));
  QTRY_VERIFY_WITH_TIMEOUT(b.fenetre.findChild<EcranPiece*>(), 5000);
  // The wait must be gone by the time the document is open, otherwise it would remain underneath
  // and reappear on going back.
  QVERIFY(!couche<stock::_LectureEnCours>(&b.fenetre));
  QCOMPARE(b.fenetre.findChild<EcranPiece*>()->piece().numero, QStringLiteral("BL-901"));
}

// Goes through the outcomes of reading a file in turn: wrong type, nothing chosen, refused upload,
// then success. The first three give no value, while a document opened and left gives false.
void TestStockPieces::lireUnePiece()
{
  DialoguesTest dialogues;
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  dialogues.fichiers.push_back(FichierChoisi{QStringLiteral("scan.gif"), QByteArray("GIF89a")});
  QVERIFY(!attendre(lirePiece(b.contexte())).has_value());
  QCOMPARE(message(&b.fenetre), QStringLiteral("Choisissez un PDF ou une image (JPG, PNG, WEBP)."));
  QCOMPARE(dialogues.titresFichier.front(), QStringLiteral("Facture ou bon de livraison"));
  // The picker is asked for these extensions, yet the test's picker hands back a GIF anyway. The
  // file is thus checked again after the choice, and no POST is made for it.
  QCOMPARE(dialogues.extensionsDemandees.front(), (QStringList{"pdf", "jpg", "jpeg", "png", "webp"}));
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("stock/pieces/")).empty());
  // Nothing chosen.
  QVERIFY(!attendre(lirePiece(b.contexte())).has_value());
  // An upload refused: the wait closes, the error shows, nothing opens.
  dialogues.fichiers.push_back(FichierChoisi{QStringLiteral("bl.PDF"), QByteArray("%PDF-1.4")});
  // The capital extension of bl.PDF passes the type check, so the upload really goes out and meets
  // the 413. The text shown to the user is the detail sent by the server.
  serveur_->scripter(json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/stock/pieces/"},
                                                             {"statut", 413},
                                                             {"json", json::Ecrit::objet({{"detail", "Fichier trop volumineux."}})}})}));
  QVERIFY(!attendre(lirePiece(b.contexte())).has_value());
  QCOMPARE(message(&b.fenetre), QStringLiteral("Fichier trop volumineux."));
  QVERIFY(!couche<stock::_LectureEnCours>(&b.fenetre));
  // Read, opened, left without receiving: false.
  dialogues.fichiers.push_back(FichierChoisi{QStringLiteral("bl.PDF"), QByteArray("%PDF-1.4")});
  auto suivi = suivre(lirePiece(b.contexte()));
  QTRY_VERIFY(b.fenetre.findChild<EcranPiece*>() && b.fenetre.findChild<EcranPiece*>()->charge());
  QVERIFY(!couche<stock::_LectureEnCours>(&b.fenetre));
  EcranPiece* e = b.fenetre.findChild<EcranPiece*>();
  QCOMPARE(e->piece().nom_fichier, QStringLiteral("bl.PDF"));
  // back() takes the latest POST, because an earlier upload in this test used the same path. The
  // file's bytes must appear unchanged in the request body.
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("stock/pieces/")).back().corps.contains("%PDF-1.4"));
  QTest::mouseClick(trouver<QToolButton>(e, "retour"), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  QCOMPARE(**suivi, std::optional<bool>(false));
}

// Follows the invoice button of the stock screen: pick a file, upload it, open the document, go
// back. Even without a reception, the stock screen must end up on its list of documents with the
// new one in it.
void TestStockPieces::factureDepuisLeStock()
{
  DialoguesTest dialogues;
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  auto* s = b.pousser<EcranStock>([](QWidget* p) { return new EcranStock(std::nullopt, false, p); });
  QTRY_VERIFY(s->vueCourante());
  dialogues.fichiers.push_back(FichierChoisi{QStringLiteral("photo.jpg"), QByteArray("\xFF\xD8\xFF")});
  QTest::mouseClick(trouver<QPushButton>(s, "factureBl"), Qt::LeftButton);
  QTRY_VERIFY(b.fenetre.findChild<EcranPiece*>() && b.fenetre.findChild<EcranPiece*>()->charge());
  // The id is kept now because the document screen is about to close, and it is needed afterwards
  // to find the row in the list.
  const qint64 nouvelle = b.fenetre.findChild<EcranPiece*>()->piece().id;
  QTest::mouseClick(trouver<QToolButton>(b.fenetre.findChild<EcranPiece*>(), "retour"), Qt::LeftButton);
  QTRY_COMPARE(s->compteurPieces(), 1);
  QCOMPARE(texteVueStock(*s->vue()), QStringLiteral("VueStock.pieces"));
  auto* liste = qobject_cast<ListePieces*>(s->vueCourante());
  QVERIFY(liste);
  // Rows are named after the document's id. The list loads after the view is shown, hence the
  // wait.
  QTRY_VERIFY(trouver(liste, QStringLiteral("piece_%1").arg(nouvelle)));
}

// Checks the grouping, labels and icons of the list, then receives a document from it to see the
// list refresh itself.
void TestStockPieces::listeDesPieces()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  auto* l = b.pousser<ListePieces>([](QWidget* p) { return new ListePieces({}, p); });
  QTRY_VERIFY(l->chargeur()->etat().donnees.has_value());
  QStringList groupes;
  for (QLabel* g : l->findChildren<QLabel*>(QStringLiteral("groupePieces")))
    groupes << g->text();
  QCOMPARE(groupes, (QStringList{"à vérifier", "réceptionnées"}));
  // Document 4402 has no line read, so its label asks for entry, while 4401 has lines and asks for
  // a check.
  QCOMPARE(trouver<Etiquette>(trouver(l, "piece_4402"), "etatPiece")->text(), QStringLiteral("à saisir"));
  QCOMPARE(trouver<Etiquette>(trouver(l, "piece_4401"), "etatPiece")->text(), QStringLiteral("à vérifier"));
  QCOMPARE(trouver<QLabel>(trouver(l, "piece_4401"), "resumePiece")->text(),
           QStringLiteral("Nouvel Adhésif SARL · 14/12/2026 · 6 lignes · Nadia Magasin"));
  // A photographed document leads with a picture, a PDF with a receipt.
  QCOMPARE(trouver<QLabel>(trouver(l, "piece_4401"), "iconePiece")->property("icone").toInt(),
           static_cast<int>(Icone::Image));
  QCOMPARE(trouver<QLabel>(trouver(l, "piece_4402"), "iconePiece")->property("icone").toInt(),
           static_cast<int>(Icone::Recu));
  PieceFournisseur nue;
  // With nothing filled in, the absent parts disappear together with their separators instead of
  // leaving gaps, and zero takes the singular as French requires.
  QCOMPARE(ListePieces::resume(nue), QStringLiteral("fournisseur non reconnu · 0 ligne"));
  // Received: it moves to its group after the reload.
  QTest::mouseClick(trouver<QAbstractButton>(l, "piece_4401"), Qt::LeftButton);
  QTRY_VERIFY(b.fenetre.findChild<EcranPiece*>() && b.fenetre.findChild<EcranPiece*>()->charge());
  traiterEvenements();
  QTest::mouseClick(b.fenetre.findChild<EcranPiece*>()->boutonEntrer(), Qt::LeftButton);
  // The first read is the initial load and the second follows the reception. Waiting for it
  // ensures that the label below comes from fresh data.
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/pieces/")).size(), std::size_t(2));
  QTRY_COMPARE(trouver<Etiquette>(trouver(l, "piece_4401"), "etatPiece")->text(), QStringLiteral("✓ réceptionnée"));
}

// Opening by id reads the document first. When the server does not know the id, the call ends by
// itself with a message, and no empty screen is left behind.
void TestStockPieces::pieceIntrouvable()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  attendre(ouvrirPieceParId(b.contexte(), 4999));
  QCOMPARE(message(&b.fenetre), QStringLiteral("Introuvable."));
  QVERIFY(!b.fenetre.findChild<EcranPiece*>());
}

// Takes pictures at a wide and a narrow window size. Only the fact that each picture was produced
// is checked; its look is left to whoever views it.
void TestStockPieces::captures()
{
  for (const int largeur : {1280, 900}) {
    BancStock b(*serveur_, QStringLiteral("magasinier"), {largeur, 800});
    Ouverte o = ouvrir(b, pieceDuServeur(b, 4401));
    QVERIFY(o.ecran);
    QVERIFY(attendreRepos(b.client)); // the picture is downloaded
    QVERIFY(!capturer(&b.fenetre, QStringLiteral("piece_%1").arg(largeur)).isEmpty());
    auto* zone = trouver<QScrollArea>(o.ecran, "zonePiece");
    // The lines lie below the fields, so the area is scrolled to the second one, and events are
    // handled so that the new position is painted before the second picture.
    zone->ensureWidgetVisible(o.ecran->editeurs()[1]);
    traiterEvenements();
    QVERIFY(!capturer(&b.fenetre, QStringLiteral("piece_lignes_%1").arg(largeur)).isEmpty());
  }
}

// Supplies main() with the application object that the widgets need. The class is declared in a
// .cpp file, so its generated moc code has to be included here as well.
QTEST_MAIN(TestStockPieces)
#include "test_stock_pieces.moc"
