// Stock articles, material types and formats, the stock journal, supplier documents and
// suppliers.
#include "api/lecture_test.h"
#include "api/modeles.h"

#include <QTest>

using namespace modeles;

// Reads JSON samples into the stock models and checks three things: the values kept, the defaults
// for missing keys, and the inputs that must throw json::ErreurLecture. Strictness differs from
// field to field, so a wrong type may be converted, read as absent or refused, and the rows record
// which. Slots ending in _data supply rows to the slot with the same base name. Tests of derived
// values such as rouleau() or titre() may fill a model directly instead of going through JSON.
class TestModelesStock : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs once before the tests, so that bare dates such as date_piece are compared in a fixed zone
  // and not in that of the machine running them.
  void initTestCase() { fixerFuseau("Africa/Tunis"); }

  void article()
  {
    // Amounts arrive either as numbers or as text, as with "125" and 171.25, and both must give a
    // double. The figures agree with one another: 125 m at 1.37 m wide is 171.25 m², and 125 times
    // 3.25 is 406.25.
    const ArticleStock a = lireJson(R"({
      "id": 40, "type_nom": "Vinyle", "designation": "Vinyle blanc 137", "unite": "m", "stock": "125",
      "seuil_alerte": 20, "etat": "ok", "autonomie_jours": "12.5", "type": 3, "forme": "rouleau", "imprimable": true,
      "laize_cm": 137, "metrage_m": "50", "largeur_cm": null, "hauteur_cm": null, "epaisseur_mm": null,
      "reference": "V-137", "fournisseur": 8, "stock_m2": 171.25, "cout_unitaire": "3.250", "valeur_stock": 406.25,
      "consommation_30j": 48.5, "machine": null, "machine_nom": null})",
                                    ArticleStock::json);
    QCOMPARE(a.id, 40);
    QCOMPARE(a.type_nom, QStringLiteral("Vinyle"));
    QCOMPARE(a.designation, QStringLiteral("Vinyle blanc 137"));
    QCOMPARE(a.unite, QStringLiteral("m"));
    QCOMPARE(a.stock, 125.0);
    QCOMPARE(a.seuil_alerte, 20.0);
    QCOMPARE(a.etat, QStringLiteral("ok"));
    QCOMPARE(*a.autonomie_jours, 12.5);
    QCOMPARE(a.type, std::optional<qint64>(3));
    QVERIFY(a.imprimable);
    QCOMPARE(*a.laize_cm, 137.0);
    QCOMPARE(*a.metrage_m, 50.0);
    QVERIFY(!a.largeur_cm);
    QCOMPARE(a.reference, QStringLiteral("V-137"));
    QCOMPARE(a.fournisseur, std::optional<qint64>(8));
    QCOMPARE(*a.stock_m2, 171.25);
    QCOMPARE(*a.cout_unitaire, 3.25);
    QCOMPARE(*a.valeur_stock, 406.25);
    QCOMPARE(a.consommation_30j, 48.5);
    // The JSON has no actif key; a missing value means active.
    QVERIFY(a.actif);
    QVERIFY(!a.machine);
    // A null name stays an absent optional and does not turn into an empty text.
    QVERIFY(!a.machine_nom);
    QVERIFY(a.rouleau());
    QVERIFY(a.aLaize());
    // The number of rolls is the stock divided by the length of one roll: 125 / 50 = 2.5.
    QCOMPARE(*a.bobines(), 2.5);
  }

  void articleParDefaut()
  {
    // With just an id the read succeeds. The form stays empty rather than being guessed, so the
    // article has no width-based behaviour, and the quantities start at 0.
    const ArticleStock a = lireJson(R"({"id": 1})", ArticleStock::json);
    QCOMPARE(a.etat, QStringLiteral("ok"));
    QVERIFY(a.forme.isEmpty());
    QVERIFY(a.actif);
    QVERIFY(!a.imprimable);
    QCOMPARE(a.stock, 0.0);
    QCOMPARE(a.consommation_30j, 0.0);
    QVERIFY(!a.aLaize());
  }

  void liens_data()
  {
    // Raw JSON, pasted unquoted into the sample, so that a row can choose the type as well as the
    // value.
    QTest::addColumn<QByteArray>("valeur");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("objet") << QByteArray(R"({"id": 3})") << "∅";
    QTest::newRow("entier") << QByteArray("3") << "3";
    // For these three links a wrong type reads as absent and does not throw. Even 3.0 is not taken
    // as the integer 3.
    QTest::newRow("texte") << QByteArray(R"("3")") << "∅";
    QTest::newRow("décimal") << QByteArray("3.0") << "∅";
  }
  void liens()
  {
    QFETCH(QByteArray, valeur);
    QFETCH(QString, attendu);
    const ArticleStock a = lireJson("{\"id\": 1, \"type\": " + valeur + ", \"fournisseur\": " + valeur +
                                        ", \"machine\": " + valeur + "}",
                                    ArticleStock::json);
    // The same value went into the three fields, so one expected text covers them and shows that
    // they follow one rule.
    for (const auto& lien : {a.type, a.fournisseur, a.machine})
      QCOMPARE(lien ? QString::number(*lien) : QStringLiteral("∅"), attendu);
  }

  void actif_data()
  {
    QTest::addColumn<QByteArray>("valeur");
    QTest::addColumn<bool>("actif");
    QTest::newRow("null") << QByteArray("null") << true;
    QTest::newRow("faux") << QByteArray("false") << false;
    // The literal false is what deactivates an article. The text "false", the number 0 and null
    // leave it active, so a loosely typed value cannot hide it.
    QTest::newRow("texte faux") << QByteArray(R"("false")") << true;
    QTest::newRow("zéro") << QByteArray("0") << true;
  }
  void actif()
  {
    QFETCH(QByteArray, valeur);
    QFETCH(bool, actif);
    QCOMPARE(lireJson("{\"id\": 1, \"actif\": " + valeur + "}", ArticleStock::json).actif, actif);
  }

  void formes_data()
  {
    QTest::addColumn<QString>("forme");
    QTest::addColumn<bool>("rouleau");
    QTest::addColumn<bool>("auMetre");
    QTest::addColumn<bool>("aLaize");
    QTest::addColumn<bool>("encre");
    // aLaize is true for the forms sold by length, "rouleau" and "metre", and false for the
    // others, including an empty form.
    QTest::newRow("rouleau") << "rouleau" << true << false << true << false;
    QTest::newRow("metre") << "metre" << false << true << true << false;
    QTest::newRow("plaque") << "plaque" << false << false << false << false;
    QTest::newRow("encre") << "encre" << false << false << false << true;
    QTest::newRow("unite") << "unite" << false << false << false << false;
    QTest::newRow("vide") << "" << false << false << false << false;
  }
  void formes()
  {
    QFETCH(QString, forme);
    QFETCH(bool, rouleau);
    QFETCH(bool, auMetre);
    QFETCH(bool, aLaize);
    QFETCH(bool, encre);
    // A default article with its form set is enough, since these predicates depend on the form.
    ArticleStock a;
    a.forme = forme;
    QCOMPARE(a.rouleau(), rouleau);
    QCOMPARE(a.auMetre(), auMetre);
    QCOMPARE(a.aLaize(), aLaize);
    QCOMPARE(a.encre(), encre);
  }

  void bobines_data()
  {
    QTest::addColumn<QString>("forme");
    QTest::addColumn<double>("stock");
    // Kept as raw JSON so that a row can pass null as well as a number.
    QTest::addColumn<QByteArray>("metrage");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("2,5 rouleaux") << "rouleau" << 125.0 << QByteArray("50") << "2.5";
    // A negative stock gives 0 rolls, not -0.2.
    QTest::newRow("stock négatif") << "rouleau" << -10.0 << QByteArray("50") << "0.0";
    // A roll length of zero or less cannot be divided by, so there is no result. That differs from
    // 0 rolls, which is a real answer.
    QTest::newRow("métrage nul") << "rouleau" << 125.0 << QByteArray("0") << "∅";
    QTest::newRow("métrage négatif") << "rouleau" << 125.0 << QByteArray("-5") << "∅";
    QTest::newRow("sans métrage") << "rouleau" << 125.0 << QByteArray("null") << "∅";
    // The form is tested too: a plate has no rolls even when a length is given.
    QTest::newRow("plaque") << "plaque" << 125.0 << QByteArray("50") << "∅";
  }
  void bobines()
  {
    QFETCH(QString, forme);
    QFETCH(double, stock);
    QFETCH(QByteArray, metrage);
    QFETCH(QString, attendu);
    const ArticleStock a = lireJson("{\"id\": 1, \"forme\": \"" + forme.toUtf8() + "\", \"stock\": " +
                                        QByteArray::number(stock) + ", \"metrage_m\": " + metrage + "}",
                                    ArticleStock::json);
    const auto b = a.bobines();
    // texteDecimal keeps one decimal on whole values, hence "0.0" in the table and not "0".
    QCOMPARE(b ? json::texteDecimal(*b) : QStringLiteral("∅"), attendu);
  }

  void articleEchecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("sans id") << QByteArray(R"({"designation": "x"})");
    // Texts of an article are strict: a number is an error here, whereas the texts of a store turn
    // a number into its digits.
    QTest::newRow("désignation en nombre") << QByteArray(R"({"id": 1, "designation": 3})");
    QTest::newRow("forme en booléen") << QByteArray(R"({"id": 1, "forme": true})");
    QTest::newRow("nom de machine en nombre") << QByteArray(R"({"id": 1, "machine_nom": 4})");
  }
  void articleEchecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, ArticleStock::json));
  }

  void typeMatiere()
  {
    // The first format has a null id, as for one without an identifier yet, and an extra stock key
    // whose text value does not disturb the read.
    const TypeMatiere t = lireJson(R"({"id": 3, "nom": "Vinyle", "imprimable": true, "machine": "4",
                                       "formats": [{"id": null, "laize_cm": 137, "metrage_m": "50",
                                                    "seuil_alerte": "2", "designation": "137 × 50", "stock": "x"},
                                                   {"id": 9, "largeur_cm": 300, "hauteur_cm": 200, "epaisseur_mm": 3}]})",
                                   TypeMatiere::json);
    // A missing form defaults to "rouleau" here, unlike ArticleStock, where it stays empty.
    QCOMPARE(t.forme, QStringLiteral("rouleau"));
    QCOMPARE(t.unite, QStringLiteral("u"));
    QVERIFY(t.imprimable);
    // The machine is given as the text "4", which reads as absent, the same rule as for the links
    // of an article.
    QVERIFY(!t.machine);
    QVERIFY(!t.machine_nom);
    QCOMPARE(t.formats.size(), 2);
    QVERIFY(!t.formats[0].id);
    QCOMPARE(*t.formats[0].laize_cm, 137.0);
    QCOMPARE(t.formats[0].seuil_alerte, 2.0);
    QCOMPARE(t.formats[1].id, std::optional<qint64>(9));
    QCOMPARE(*t.formats[1].epaisseur_mm, 3.0);
    // The second format has no alert threshold and gets 0, while a missing size stays an absent
    // optional.
    QCOMPARE(t.formats[1].seuil_alerte, 0.0);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture,
                             lireJson(R"({"id": 3, "formats": [{"designation": 1}]})", TypeMatiere::json));
    // A format may have no id, but an id that is present must be an integer: null passes and "1"
    // throws.
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture,
                             lireJson(R"({"id": 3, "formats": [{"id": "1"}]})", TypeMatiere::json));
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(R"({"nom": "x"})", TypeMatiere::json));
  }

  void mouvement()
  {
    // A movement that takes stock out carries a negative quantity, here -12.5. The sign comes from
    // the data, and stock_apres is read beside it.
    const MouvementStock m = lireJson(R"({"id": 500, "date": "2026-06-01T08:00:00Z",
      "article": {"id": 40, "designation": "Vinyle", "unite": "m", "stock": 80}, "type": "sortie",
      "type_libelle": "Sortie", "quantite": "-12.5", "stock_apres": 80, "utilisateur": {"id": 9, "nom": "Ali"},
      "travail": {"id": 812, "titre": 5}, "fournisseur": null, "document": "", "note": "Impression",
      "cout_unitaire": "3.25", "piece": "7"})",
                                      MouvementStock::json);
    QCOMPARE(*m.date, utc(2026, 6, 1, 8));
    QCOMPARE(m.article.id, 40);
    QCOMPARE(m.type, QStringLiteral("sortie"));
    QCOMPARE(m.type_libelle, QStringLiteral("Sortie"));
    QCOMPARE(m.quantite, -12.5);
    QCOMPARE(m.stock_apres, 80.0);
    QCOMPARE(m.utilisateur->nom, QStringLiteral("Ali"));
    QCOMPARE(m.travail->id, 812);
    // The job keeps its id even though its reference is missing, which leaves that text empty. Its
    // title is lenient and turns 5 into "5".
    QVERIFY(m.travail->reference.isEmpty());
    QCOMPARE(m.travail->titre, QStringLiteral("5"));
    QVERIFY(!m.fournisseur);
    QCOMPARE(m.note, QStringLiteral("Impression"));
    QCOMPARE(*m.cout_unitaire, 3.25);
    // The text "7" is not accepted as an integer link, so piece is absent.
    QVERIFY(!m.piece);
    // A bare number in place of the job object means no job and raises no error. An object without
    // an id does throw, as the table below shows.
    QVERIFY(!lireJson(R"({"id": 1, "article": {"id": 2}, "travail": 12})", MouvementStock::json).travail);
  }

  void mouvementEchecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("sans id") << QByteArray(R"({"article": {"id": 2}})");
    QTest::newRow("sans article") << QByteArray(R"({"id": 1})");
    // The article is mandatory and must be an object; its number alone is not enough.
    QTest::newRow("article en entier") << QByteArray(R"({"id": 1, "article": 2})");
    QTest::newRow("travail sans id") << QByteArray(
        R"({"id": 1, "article": {"id": 2}, "travail": {"titre": "x"}})");
    // A number is refused here, although the fournisseur of ArticleStock takes an integer.
    QTest::newRow("fournisseur en nombre")
        << QByteArray(R"({"id": 1, "article": {"id": 2}, "fournisseur": 3})");
  }
  void mouvementEchecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, MouvementStock::json));
  }

  void piece()
  {
    // The sample leaves out type, etat and est_image to bring out their defaults, and gives the
    // supplier as an object, which this model reads as absent. The first line is coherent: 2 rolls
    // of 50 m make 100 m, and 2 at 160 make 320.
    const PieceFournisseur p = lireJson(R"({"id": 14, "type_libelle": "Facture", "etat_libelle": "À vérifier",
      "fournisseur": {"id": 8}, "fournisseur_nom": null, "fournisseur_lu": "SIGNAL SARL", "numero": "F-2026-77",
      "date_piece": "2026-05-30", "montant_ht": "1250.000", "remarque": "", "erreur_lecture": "",
      "doublon": "Déjà importée le 2 juin", "nom_fichier": "f77.pdf", "url": "/media/pieces/14.pdf",
      "importe_par": {"id": 2, "nom": "Karim"}, "importe_le": "2026-06-02T09:00:00Z",
      "lignes": [{"libelle": "Vinyle 137", "reference": "V-137", "quantite": "2", "unite": "rouleau",
                  "unite_lue": "RLX", "metrage_rouleau_m": 50, "prix_unitaire_ht": "160", "montant_ht": 320,
                  "a_stocker": null, "article": 40, "designation": "Vinyle blanc 137", "unite_stock": "m",
                  "origine": "reference", "nombre_rouleaux": 2, "quantite_stock": "100", "remarque": "",
                  "mouvement": "x"},
                 {"libelle": "Transport", "a_stocker": false, "article": "40"}]})",
                                        PieceFournisseur::json);
    QCOMPARE(p.type, QStringLiteral("facture"));
    QCOMPARE(p.etat, QStringLiteral("a_verifier"));
    // Follows from the default state "a_verifier", since the JSON gives just the label of the
    // state.
    QVERIFY(p.aVerifier());
    // The title joins the type label and the number, not the internal type "facture".
    QCOMPARE(p.titre(), QStringLiteral("Facture n° F-2026-77"));
    QVERIFY(!p.fournisseur);
    QVERIFY(!p.fournisseur_nom);
    QCOMPARE(p.fournisseur_lu, QStringLiteral("SIGNAL SARL"));
    QCOMPARE(*p.date_piece, local(2026, 5, 30));
    QCOMPARE(*p.montant_ht, 1250.0);
    QCOMPARE(p.doublon, std::optional<QString>(QStringLiteral("Déjà importée le 2 juin")));
    // No est_image key is given and the result is true, so the .pdf name plays no part in it.
    QVERIFY(p.est_image);
    QCOMPARE(p.importe_par->id, 2);
    // A missing person is an absent optional, whereas an empty object for importe_par is an error
    // (see pieceEchecs_data()).
    QVERIFY(!p.receptionne_par);
    QCOMPARE(p.lignes.size(), 2);
    // A reference into p.lignes, valid as long as p lives and its list is not changed.
    const LignePiece& l = p.lignes[0];
    QCOMPARE(l.libelle, QStringLiteral("Vinyle 137"));
    QCOMPARE(l.reference, QStringLiteral("V-137"));
    QCOMPARE(*l.quantite, 2.0);
    QCOMPARE(l.unite, QStringLiteral("rouleau"));
    QCOMPARE(l.unite_lue, QStringLiteral("RLX"));
    QCOMPARE(*l.metrage_rouleau_m, 50.0);
    QCOMPARE(*l.prix_unitaire_ht, 160.0);
    QCOMPARE(*l.montant_ht, 320.0);
    // null means the line is to be stocked; the second line needs an explicit false to be left
    // out.
    QVERIFY(l.a_stocker);
    QCOMPARE(l.article, std::optional<qint64>(40));
    QCOMPARE(l.designation, QStringLiteral("Vinyle blanc 137"));
    QCOMPARE(l.unite_stock, QStringLiteral("m"));
    QCOMPARE(l.origine, QStringLiteral("reference"));
    QCOMPARE(l.nombre_rouleaux, std::optional<qint64>(2));
    QCOMPARE(*l.quantite_stock, 100.0);
    QCOMPARE(p.lignes[1].unite, QStringLiteral("inconnue"));
    QVERIFY(!p.lignes[1].a_stocker);
    // The article is given as the text "40" and so is not linked, unlike the number 40 on the
    // first line.
    QVERIFY(!p.lignes[1].article);
  }

  void pieceTitre_data()
  {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("titre");
    QTest::newRow("avec numéro") << "BL-9"
                                 << "Bon de livraison n° BL-9";
    // Without a number the "n°" goes too, so the title does not end in a dangling mark.
    QTest::newRow("sans numéro") << ""
                                 << "Bon de livraison";
  }
  void pieceTitre()
  {
    QFETCH(QString, numero);
    QFETCH(QString, titre);
    PieceFournisseur p;
    p.type_libelle = QStringLiteral("Bon de livraison");
    p.numero = numero;
    QCOMPARE(p.titre(), titre);
  }

  void pieceEchecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("sans id") << QByteArray(R"({"numero": "x"})");
    // Both the state and its label must be text, so a number in either one fails the read.
    QTest::newRow("état en nombre") << QByteArray(R"({"id": 1, "etat": 1})");
    QTest::newRow("libellé d’état en nombre") << QByteArray(R"({"id": 1, "etat_libelle": 1})");
    QTest::newRow("doublon en booléen") << QByteArray(R"({"id": 1, "doublon": true})");
    // Lines are not skipped when they are malformed: one wrong unit fails the whole document.
    QTest::newRow("ligne à unité nombre") << QByteArray(R"({"id": 1, "lignes": [{"unite": 2}]})");
    QTest::newRow("importateur sans id") << QByteArray(R"({"id": 1, "importe_par": {}})");
  }
  void pieceEchecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, PieceFournisseur::json));
  }

  void fournisseur()
  {
    const Fournisseur f = lireJson(R"({"id": 8, "nom": "Signal", "contact": "M. B", "telephone": "71",
                                       "email": "s@example.tn", "notes": "Livre le jeudi"})",
                                   Fournisseur::json);
    QCOMPARE(f.id, 8);
    QCOMPARE(f.nom, QStringLiteral("Signal"));
    QCOMPARE(f.contact, QStringLiteral("M. B"));
    QCOMPARE(f.telephone, QStringLiteral("71"));
    QCOMPARE(f.email, QStringLiteral("s@example.tn"));
    QCOMPARE(f.notes, QStringLiteral("Livre le jeudi"));
    // Supplier texts are strict as well, so a number in notes throws instead of becoming "1".
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(R"({"id": 8, "notes": 1})", Fournisseur::json));
  }
};

// Provides main() without creating an application object, as these models need no event loop. The
// moc output follows because the test class is declared in this source file.
QTEST_APPLESS_MAIN(TestModelesStock)
#include "test_modeles_stock.moc"
