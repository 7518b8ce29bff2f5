// The JSON layer: kinds told apart, order kept, strict UTF-8, text forms, ordered writing.
#include "api/json.h"

#include <QTest>

#include <algorithm>
#include <string_view>
#include <vector>

// Runs the JSON layer through Qt Test slots: a slot ending in _data fills a table of rows, and the
// slot without that ending runs once per row, fetching its columns by name. Texts are parsed into
// documents whose values are then compared by kind, by lookup and by text form. Other slots build
// values in memory, write them, parse the result and copy it back, so that reader and writer check
// each other. No slot shares state with another; each makes its own documents.
class TestJson : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void sortes_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::addColumn<int>("type");
    QTest::newRow("entier") << QByteArray("5") << int(json::Type::Entier);
    QTest::newRow("entier négatif") << QByteArray("-12") << int(json::Type::Entier);
    // A fraction or an exponent decides the kind, not the value: 5.0 and 5e2 are whole numbers and
    // are still expected as Decimal.
    QTest::newRow("5.0 est décimal") << QByteArray("5.0") << int(json::Type::Decimal);
    QTest::newRow("exposant est décimal") << QByteArray("5e2") << int(json::Type::Decimal);
    // This is 2^64 - 1, above the int64 maximum of 9223372036854775807, so it must become Decimal
    // instead of wrapping or failing.
    QTest::newRow("au-delà de int64") << QByteArray("18446744073709551615") << int(json::Type::Decimal);
    QTest::newRow("texte") << QByteArray("\"a\"") << int(json::Type::Texte);
    QTest::newRow("vrai") << QByteArray("true") << int(json::Type::Booleen);
    QTest::newRow("null") << QByteArray("null") << int(json::Type::Nul);
    QTest::newRow("liste") << QByteArray("[]") << int(json::Type::Liste);
    QTest::newRow("objet") << QByteArray("{}") << int(json::Type::Objet);
  }
  void sortes()
  {
    QFETCH(QByteArray, texte);
    QFETCH(int, type);
    // The temporary document lives until the end of the full expression, so the root is still
    // backed by it when type() runs.
    QCOMPARE(int(json::Document::analyser(texte).racine().type()), type);
  }

  void refus_data()
  {
    QTest::addColumn<QByteArray>("texte");
    // 0xC3 opens a two-byte sequence whose second byte must lie in 0x80 to 0xBF; 0x28 does not, so
    // the text is not UTF-8.
    QTest::newRow("utf8 invalide") << QByteArray("\"\xc3\x28\"");
    QTest::newRow("tronqué") << QByteArray("{\"a\":");
    // Empty input is a reading error, unlike a default-built document, whose root is merely
    // absent.
    QTest::newRow("vide") << QByteArray("");
    QTest::newRow("virgule finale") << QByteArray("[1,]");
  }
  void refus()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, json::Document::analyser(texte));
  }

  void ordreEtAcces()
  {
    // The keys z, a, m are out of alphabetical order, so a reader that sorted them would fail the
    // entry checks.
    const auto doc = json::Document::analyser(QByteArray(R"({"z":1,"a":[10,"x",null],"m":{"k":true}})"));
    const auto entrees = doc.racine().entrees();
    QCOMPARE(entrees.size(), size_t{3});
    // The length is passed explicitly, so the comparison does not rely on a terminator after the
    // key's bytes.
    QCOMPARE(QByteArray(entrees[0].first.data(), 1), QByteArray("z"));
    QCOMPARE(QByteArray(entrees[1].first.data(), 1), QByteArray("a"));
    QCOMPARE(QByteArray(entrees[2].first.data(), 1), QByteArray("m"));
    QCOMPARE(doc["a"].taille(), size_t{3});
    QCOMPARE(doc["a"][size_t{0}].entier(), 10);
    // Null and absent are separate answers: a written null is null but not absent, while a missing
    // key counts as both. Index 9, past the three elements, gives an absent value instead of an
    // error.
    QVERIFY(doc["a"][size_t{2}].estNul());
    QVERIFY(!doc["a"][size_t{2}].estAbsent());
    QVERIFY(doc["a"][size_t{9}].estAbsent());
    QVERIFY(doc["absent"].estNul());
    QVERIFY(doc["m"]["k"].booleen());
    // Asking the integer 1 for a key gives an absent value, so lookups can be chained without
    // testing each step.
    QVERIFY(doc["z"]["k"].estAbsent());
    QVERIFY(json::Document().racine().estAbsent());
  }

  void formeTexte_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::addColumn<QString>("forme");
    QTest::newRow("texte") << QByteArray("\"é\"") << "é";
    QTest::newRow("entier") << QByteArray("-42") << "-42";
    QTest::newRow("2.0") << QByteArray("2.0") << "2.0";
    QTest::newRow("0.5") << QByteArray("0.5") << "0.5";
    // The form comes from the number, not from its source characters: 12.50 loses its last zero,
    // while 2.0 keeps one digit after the point and so still reads as a decimal.
    QTest::newRow("12.50") << QByteArray("12.50") << "12.5";
    QTest::newRow("0.1") << QByteArray("0.1") << "0.1";
    // The notation changes between 1e20, written out in full with .0, and 1e21; on the small side
    // 0.000001 stays plain and 1e-7 takes an exponent.
    QTest::newRow("1e21") << QByteArray("1e21") << "1e+21";
    QTest::newRow("1e20") << QByteArray("1e20") << "100000000000000000000.0";
    QTest::newRow("1e-7") << QByteArray("1e-7") << "1e-7";
    QTest::newRow("0.000001") << QByteArray("0.000001") << "0.000001";
    QTest::newRow("-1.5") << QByteArray("-1.5") << "-1.5";
    QTest::newRow("vrai") << QByteArray("true") << "true";
    QTest::newRow("null") << QByteArray("null") << "";
    QTest::newRow("liste") << QByteArray("[1, \"a\"]") << "[1,\"a\"]";
  }
  void formeTexte()
  {
    QFETCH(QByteArray, texte);
    QFETCH(QString, forme);
    QCOMPARE(json::Document::analyser(texte).racine().texteForme(), forme);
  }

  void ecriture()
  {
    json::Ecrit o = json::Ecrit::objet({{"z", 1.0}, {"a", 2}, {"t", "l’été \"x\""}});
    o.inserer("liste", json::Ecrit::liste({true, nullptr, 0.5}));
    o.inserer("z", 3.25); // replaced in place
    // z keeps its first place although it was written last, and liste goes to the end. Quotes are
    // escaped, while é and ’ go out as plain UTF-8.
    QCOMPARE(o.enTexte(), QByteArray("{\"z\":3.25,\"a\":2,\"t\":\"l’été \\\"x\\\"\",\"liste\":[true,null,0.5]}"));
    // The .0 is what keeps a whole double a Decimal when the text is read again.
    QCOMPARE(json::Ecrit(1.0).enTexte(), QByteArray("1.0"));
    o.retirer("a");
    QVERIFY(!o.contient("a"));
    const auto relu = json::Document::analyser(o.enTexte());
    QCOMPARE(json::Ecrit::depuis(relu.racine()).enTexte(), o.enTexte());
  }

  // A key given twice: the first value, for lookups, entries, copies and number maps alike.
  void doublons_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::addColumn<QByteArray>("copie");
    // The first a keeps both its value and its place; the later 3 leaves no trace in the copy.
    QTest::newRow("deux fois") << QByteArray(R"({"a":1,"b":2,"a":3})") << QByteArray(R"({"a":1,"b":2})");
    QTest::newRow("trois fois") << QByteArray(R"({"a":"x","a":null,"a":[1]})") << QByteArray(R"({"a":"x"})");
    // The rule holds at each level: the inner k stays true, and the second o, a 0, does not
    // replace the object.
    QTest::newRow("imbriqué") << QByteArray(R"({"o":{"k":true,"k":false},"o":0})")
                              << QByteArray(R"({"o":{"k":true}})");
    QByteArray grand = "{";
    QByteArray attendu = "{";
    for (int i = 0; i < 40; ++i) {
      // Each pair leaves a comma behind it, so the repeated keys can be appended directly after
      // the loop; the expected text puts its comma in front of each pair but the first.
      grand += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
      attendu += (i ? "," : "") + QByteArray("\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    }
    // Repeats one early key and the very last one; a -1 in the copy would mean that a later value
    // had won.
    grand += "\"k3\":-1,\"k39\":-1}";
    attendu += "}";
    QTest::newRow("au-delà de seize clés") << grand << attendu;
  }
  void doublons()
  {
    QFETCH(QByteArray, texte);
    QFETCH(QByteArray, copie);
    const auto doc = json::Document::analyser(texte);
    const auto entrees = doc.racine().entrees();
    for (const auto& [cle, valeur] : entrees)
      QCOMPARE(valeur.enJson(), doc[cle].enJson());
    QCOMPARE(json::Ecrit::depuis(doc.racine()).enTexte(), copie);
    // Parsing the copy, which has no repeats, gives the entry count to expect, so a repeated key
    // must not be listed twice.
    QCOMPARE(entrees.size(), json::Document::analyser(copie).racine().entrees().size());
    // One pass over the entries finds what each lookup finds, for keys asked in order, in reverse
    // order, and missing.
    std::vector<std::string_view> cles;
    for (const auto& [cle, valeur] : entrees)
      cles.push_back(cle);
    cles.push_back("absente");
    // In the second pass the missing key comes first and the rest run against the document's
    // order, so a search that only moves forward would miss them.
    for (int sens = 0; sens < 2; ++sens) {
      if (sens)
        std::reverse(cles.begin(), cles.end());
      // The output needs one slot per key, and fresh values in each pass keep the first pass's
      // answers from hiding a miss.
      std::vector<json::Valeur> valeurs(cles.size());
      doc.racine().champs(cles.data(), cles.size(), valeurs.data());
      for (std::size_t i = 0; i < cles.size(); ++i) {
        QCOMPARE(valeurs[i].estAbsent(), doc[cles[i]].estAbsent());
        QCOMPARE(valeurs[i].enJson(), doc[cles[i]].enJson());
      }
    }
  }

  // Anything but an object has no keys.
  void champsHorsObjet_data()
  {
    QTest::addColumn<QByteArray>("texte");
    // The a lies in an element of the list; the lookup must not go down into it.
    QTest::newRow("liste") << QByteArray("[{\"a\":1}]");
    QTest::newRow("texte") << QByteArray("\"a\"");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("objet vide") << QByteArray("{}");
  }
  void champsHorsObjet()
  {
    QFETCH(QByteArray, texte);
    const auto doc = json::Document::analyser(texte);
    static constexpr std::string_view cles[] = {"a", "b"};
    json::Valeur valeurs[2];
    doc.racine().champs(cles, valeurs);
    QVERIFY(valeurs[0].estAbsent());
    QVERIFY(valeurs[1].estAbsent());
    json::Valeur rien[2];
    json::Valeur().champs(cles, rien);
    QVERIFY(rien[0].estAbsent() && rien[1].estAbsent());
  }

  // Objects of many keys: each key once, in order, replaced in place, found and removed; at the
  // size where lookups start going through the index, and far beyond.
  void grandObjet_data()
  {
    // Each size must be at least 12, because the test uses c7, c10 and c11 by name.
    QTest::addColumn<int>("n");
    QTest::newRow("seize clés") << 16;
    QTest::newRow("dix-sept clés") << 17;
    QTest::newRow("vingt mille clés") << 20000;
  }

  void grandObjet()
  {
    QFETCH(int, n);
    json::Ecrit o = json::Ecrit::objet();
    for (int i = 0; i < n; ++i)
      o.inserer(QStringLiteral("c%1").arg(i), i);
    // Overwriting with another kind must change neither the number of keys nor the place of c7,
    // hence the checks of the count and of index 7.
    o.inserer(QStringLiteral("c7"), QStringLiteral("sept"));
    QCOMPARE(o.cles().size(), std::size_t(n));
    QCOMPARE(o.cles()[7], QStringLiteral("c7"));
    QCOMPARE(o.valeur(QStringLiteral("c7"))->texte(), QStringLiteral("sept"));
    QCOMPARE(o.valeur(QStringLiteral("c%1").arg(n - 1))->entier(), n - 1);
    QVERIFY(!o.contient(QStringLiteral("c%1").arg(n)));
    o.retirer(QStringLiteral("c10"));
    QVERIFY(!o.contient(QStringLiteral("c10")));
    // Removing c10 moves c11 from place 11 to place 10, so a position remembered from before the
    // removal would give the wrong value.
    QCOMPARE(o.valeur(QStringLiteral("c11"))->entier(), 11);
    o.inserer(QStringLiteral("c10"), 10);
    // A key put back after removal counts as new and goes to the end, not to its old place.
    QCOMPARE(o.cles().back(), QStringLiteral("c10"));
    // Every key still finds its own value once the removed one is back.
    for (int i = 0; i < n; ++i) {
      // c7 now holds a text, so it has no integer to compare.
      if (i == 7)
        continue;
      const json::Ecrit* v = o.valeur(QStringLiteral("c%1").arg(i));
      QVERIFY2(v && v->entier() == i, qPrintable(QStringLiteral("c%1").arg(i)));
    }
    // Taken before c0 changes: the copy must keep 0 while the original goes to -1.
    const json::Ecrit copie = o;
    o.inserer(QStringLiteral("c0"), -1);
    QCOMPARE(copie.valeur(QStringLiteral("c0"))->entier(), 0);
    const auto relu = json::Document::analyser(o.enTexte());
    QCOMPARE(relu.racine().taille(), std::size_t(n));
    QCOMPARE(relu["c0"].entier(), -1);
    QCOMPARE(json::Ecrit::depuis(relu.racine()).enTexte(), o.enTexte());
  }

  // Each answer parsed where it lies or copied, one after the other while earlier documents live.
  void documentsSuccessifs()
  {
    QByteArray avecMarge = R"({"a":[1,2,3],"b":"x"})";
    // Gives this text spare room behind its end, while the next one wraps a literal's bytes
    // without copying them; both kinds of storage must parse.
    avecMarge.reserve(avecMarge.size() + 200);
    const QByteArray brut = QByteArray::fromRawData("[4,5]", 5);
    const auto premier = json::Document::analyser(avecMarge);
    const auto second = json::Document::analyser(brut);
    // Read only after the second parse, to show that a later document does not disturb the values
    // of an earlier one.
    QCOMPARE(premier["a"][size_t{2}].entier(), 3);
    QCOMPARE(second.racine()[size_t{1}].entier(), 5);
    QCOMPARE(premier.source(), avecMarge);
    for (int i = 0; i < 3; ++i) {
      const auto d = json::Document::analyser(QByteArray("{\"n\":") + QByteArray::number(i) + "}");
      QCOMPARE(d["n"].entier(), i);
    }
    QCOMPARE(premier["b"].texte(), QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, json::Document::analyser(QByteArray("[1,")));
    // A parse that follows a failed one must work normally.
    QCOMPARE(json::Document::analyser(QByteArray("[7]")).racine()[size_t{0}].entier(), 7);
  }

  void source()
  {
    const QByteArray texte = R"({"jeton":"abc","utilisateur": {"id":1, "b":1.50, "x":[1 , 2]} , "z":0})";
    // The slice is the source as written: 1.50 keeps its zero and the inner blanks stay, but the
    // blanks around the value are left out.
    QCOMPARE(json::texteSource(texte, "utilisateur"), QByteArray(R"({"id":1, "b":1.50, "x":[1 , 2]})"));
    QCOMPARE(json::texteSource(texte, "jeton"), QByteArray("\"abc\""));
    QVERIFY(json::texteSource(texte, "absent").isEmpty());
    QVERIFY(json::texteSource("[1]", "a").isEmpty());
    // A malformed text has no source, even when the key's value reads before the fault.
    QVERIFY(json::texteSource(R"({"u":{"id":1})", "u").isEmpty());
    QVERIFY(json::texteSource(R"({"u":{"id":1},"v":[1,})", "u").isEmpty());
    // Two traps: the first "u" stands inside the text of a, and the brace in "x}" does not close
    // the object. A plain search for characters would fall for both.
    const QByteArray trompeur = "{\"a\":\"{\\\"u\\\":1}\",\"u\":{\"n\":\"x}\"}}";
    QCOMPARE(json::texteSource(trompeur, "u"), QByteArray("{\"n\":\"x}\"}"));
  }
};

// Starts the tests without an application object. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestJson)
#include "test_json.moc"
