// The shared readers and the reading forms of one key.
#include "api/client.h"
#include "api/lecture_test.h"
#include "api/modeles.h"

#include <QTest>

using namespace modeles;

namespace {

// Checks how JSON values become typed ones: integers, texts, flags, decimals, dates, lists,
// positions and people. Readers of a single key run from one table, each result being turned into
// text so that values, missing results and reading errors can share a column; the two markers here
// stand for the error and for no value. The remaining slots mostly pass a small JSON text and a
// reader to lireJson and compare what comes back. The date slots depend on the local zone that
// initTestCase sets before the others run.
const QString echec = QStringLiteral("échec");
const QString absent = QStringLiteral("∅");

// The overloads give a missing optional its own mark, so a present but empty text stays distinct
// from no text at all.
QString _forme(const std::optional<qint64>& v)
{
  return v ? QString::number(*v) : absent;
}
QString _forme(const std::optional<QString>& v)
{
  return v ? *v : absent;
}
QString _forme(const std::optional<double>& v)
{
  // Decimals keep a fraction in their text, 4 becoming "4.0", so a row also shows that a decimal
  // and not an integer was returned.
  return v ? json::texteDecimal(*v) : absent;
}
QString _forme(bool v)
{
  return v ? QStringLiteral("vrai") : QStringLiteral("faux");
}

// The result of one reading form on the key "k" of an object, as text.
QString _lire(const QString& forme, const json::Valeur& o)
{
  if (forme == u"entierRequis")
    return QString::number(lire::entierRequis(o, "k"));
  // The fallback 7 appears in no input for this form, so seeing it proves the default was used;
  // the row with 0 shows that zero is not taken for missing.
  if (forme == u"entier")
    return QString::number(lire::entier(o, "k", 7));
  if (forme == u"entierOptionnel")
    return _forme(lire::entierOptionnel(o, "k"));
  if (forme == u"entierSiEntier")
    return _forme(lire::entierSiEntier(o, "k"));
  if (forme == u"texte")
    return lire::texte(o, "k", "défaut");
  if (forme == u"texteDe")
    return lire::texteDe(o, "k", "défaut");
  if (forme == u"texteOptionnel")
    return _forme(lire::texteOptionnel(o, "k"));
  if (forme == u"drapeau")
    return _forme(lire::drapeau(o, "k"));
  if (forme == u"drapeauSaufFaux")
    return _forme(lire::drapeauSaufFaux(o, "k"));
  if (forme == u"decimal")
    return json::texteDecimal(lire::decimal(o, "k", 1.5));
  if (forme == u"decimalOptionnel")
    return _forme(lire::decimalOptionnel(o, "k"));
  if (forme == u"objetRequis")
    return lire::objetRequis(o, "k").texteForme();
  if (forme == u"objetOuRien") {
    // A JSON null is expected to give the same mark as a missing key, while an empty object keeps
    // its form "{}".
    const json::Valeur v = lire::objetOuRien(o, "k");
    return v.estAbsent() ? absent : v.texteForme();
  }
  if (forme == u"entiers") {
    QStringList r;
    for (qint64 i : lire::entiers(o, "k"))
      r << QString::number(i);
    // An empty list joins to an empty text, which is what the rows for a missing key and for null
    // expect.
    return r.join(QLatin1Char(','));
  }
  // Ends the program, so a misspelt form name in the table cannot pass for an ordinary failed row.
  // It does not return, hence no value after it.
  qFatal("forme inconnue");
}

} // namespace

class TestLecture : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test calls this before the other slots and their data functions, so the local dates built
  // in the tables already use this zone. It is chosen for a day on which its clocks skip midnight,
  // used further down.
  void initTestCase() { fixerFuseau("America/Sao_Paulo"); }

  // Every reading form against absent, null, the expected kind and other kinds. `valeur` is the
  // JSON of "k", or empty for a missing key.
  void formes_data()
  {
    QTest::addColumn<QString>("forme");
    QTest::addColumn<QByteArray>("valeur");
    QTest::addColumn<QString>("attendu");
    // The value goes in as raw bytes, so its UTF-8 reaches the parser unchanged; fromLatin1 is
    // enough for the form names, which are ASCII. The value pointer must not be null, since its
    // first character is read to label the row.
    const auto ligne = [](const char* forme, const char* valeur, const QString& attendu) {
      QTest::addRow("%s %s", forme, *valeur ? valeur : "(absent)")
          << QString::fromLatin1(forme) << QByteArray(valeur) << attendu;
    };
    ligne("entierRequis", "", echec);
    ligne("entierRequis", "null", echec);
    ligne("entierRequis", "42", "42");
    ligne("entierRequis", "-3", "-3");
    // The written kind counts, not the value: 3.0 equals 3 but is refused as an integer.
    ligne("entierRequis", "3.0", echec);
    ligne("entierRequis", "\"3\"", echec);
    // Too large for int64, this number is parsed as a decimal and so is refused instead of
    // wrapping to a negative value.
    ligne("entierRequis", "18446744073709551615", echec);
    ligne("entier", "", "7");
    ligne("entier", "null", "7");
    ligne("entier", "0", "0");
    // The default covers a missing key and null only; a value of another kind is still an error.
    ligne("entier", "2.0", echec);
    ligne("entier", "true", echec);
    ligne("entierOptionnel", "", absent);
    ligne("entierOptionnel", "null", absent);
    ligne("entierOptionnel", "12", "12");
    ligne("entierOptionnel", "\"12\"", echec);
    ligne("entierSiEntier", "3", "3");
    // Unlike entierOptionnel, this form answers a value of another kind with no value instead of
    // an error.
    ligne("entierSiEntier", "\"3\"", absent);
    ligne("entierSiEntier", "{\"id\":3}", absent);
    ligne("entierSiEntier", "3.5", absent);
    ligne("texte", "", "défaut");
    ligne("texte", "null", "défaut");
    // An empty text is a value of its own and does not bring in the default.
    ligne("texte", "\"\"", "");
    ligne("texte", "\"l’été\"", "l’été");
    ligne("texte", "5", echec);
    ligne("texte", "[]", echec);
    ligne("texteDe", "", "défaut");
    ligne("texteDe", "null", "défaut");
    ligne("texteDe", "\"a\"", "a");
    // Where texte refuses numbers and lists, texteDe takes their text form; it falls back to the
    // default for a missing key or null.
    ligne("texteDe", "42", "42");
    ligne("texteDe", "-7", "-7");
    ligne("texteDe", "2.0", "2.0");
    ligne("texteDe", "0.5", "0.5");
    ligne("texteDe", "false", "false");
    ligne("texteDe", "[1,\"a\"]", "[1,\"a\"]");
    ligne("texteOptionnel", "", absent);
    ligne("texteOptionnel", "\"x\"", "x");
    ligne("texteOptionnel", "1", echec);
    ligne("drapeau", "", "faux");
    ligne("drapeau", "true", "vrai");
    ligne("drapeau", "false", "faux");
    // Only a JSON true sets the flag; the text "true" and the number 1 do not, and neither is an
    // error.
    ligne("drapeau", "\"true\"", "faux");
    ligne("drapeau", "1", "faux");
    ligne("drapeauSaufFaux", "", "vrai");
    ligne("drapeauSaufFaux", "null", "vrai");
    // The mirror case: only a JSON false clears this flag, so the text "false" and the number 0
    // leave it set.
    ligne("drapeauSaufFaux", "\"false\"", "vrai");
    ligne("drapeauSaufFaux", "0", "vrai");
    ligne("drapeauSaufFaux", "false", "faux");
    ligne("decimal", "", "1.5");
    // A text that is not a number gives the default here, where the integer forms would raise an
    // error.
    ligne("decimal", "\"abc\"", "1.5");
    ligne("decimal", "4", "4.0");
    ligne("decimalOptionnel", "\"12.500\"", "12.5");
    ligne("decimalOptionnel", "{}", absent);
    ligne("objetRequis", "", echec);
    ligne("objetRequis", "null", echec);
    ligne("objetRequis", "[]", echec);
    ligne("objetRequis", "{\"a\":1}", "{\"a\":1}");
    ligne("objetOuRien", "", absent);
    ligne("objetOuRien", "null", absent);
    ligne("objetOuRien", "{}", "{}");
    // Missing and null are accepted as no object, but a text or a list in its place is an error.
    ligne("objetOuRien", "\"x\"", echec);
    ligne("objetOuRien", "[]", echec);
    ligne("entiers", "", "");
    ligne("entiers", "null", "");
    ligne("entiers", "[3,1,2]", "3,1,2");
    // One element that is not an integer refuses the whole list, null and 2.0 included; nothing is
    // skipped or converted.
    ligne("entiers", "[1,\"2\"]", echec);
    ligne("entiers", "[1,2.0]", echec);
    ligne("entiers", "[1,null]", echec);
    ligne("entiers", "{}", echec);
    ligne("entiers", "5", echec);
  }
  void formes()
  {
    QFETCH(QString, forme);
    QFETCH(QByteArray, valeur);
    QFETCH(QString, attendu);
    // For a missing key the root stays an object holding some other key, so the row tests the
    // absence of "k" and not a root of the wrong kind.
    const QByteArray objet = valeur.isEmpty() ? QByteArray("{\"autre\":1}") : "{\"k\":" + valeur + "}";
    const json::Document document = json::Document::analyser(objet);
    QString obtenu;
    try {
      obtenu = _lire(forme, document.racine());
    } catch (const json::ErreurLecture&) {
      // Only the reading error becomes the failure mark; an exception of another type leaves the
      // slot and fails the test.
      obtenu = echec;
    }
    QCOMPARE(obtenu, attendu);
  }

  void decimaux_data()
  {
    QTest::addColumn<QByteArray>("valeur");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("entier") << QByteArray("7") << "7.0";
    QTest::newRow("décimal") << QByteArray("-0.25") << "-0.25";
    QTest::newRow("texte") << QByteArray("\"12.500\"") << "12.5";
    // The doubled backslash leaves the escape \t in the JSON, so the reader meets a real tab once
    // the text is decoded.
    QTest::newRow("blancs autour") << QByteArray("\"  2.5\\t\"") << "2.5";
    QTest::newRow("espace insécable autour") << QByteArray("\"\u00a03.5\u00a0\"") << "3.5";
    QTest::newRow("signe plus") << QByteArray("\"+4\"") << "4.0";
    QTest::newRow("point puis chiffres") << QByteArray("\".5\"") << "0.5";
    QTest::newRow("chiffres puis point") << QByteArray("\"5.\"") << "5.0";
    QTest::newRow("exposant") << QByteArray("\"1.5E3\"") << "1500.0";
    QTest::newRow("exposant négatif") << QByteArray("\"25e-1\"") << "2.5";
    // Too small for a double, whose least positive value is about 4.9e-324, so the result is 0. In
    // the next row 1e400 exceeds the maximum of about 1.8e308 and gives no value instead of
    // infinity.
    QTest::newRow("très petit") << QByteArray("\"1e-400\"") << "0.0";
    QTest::newRow("trop grand") << QByteArray("\"1e400\"") << absent;
    // A comma, an inner blank or a unit rejects the whole text; the reader does not return the
    // digits that come before it.
    QTest::newRow("virgule") << QByteArray("\"12,5\"") << absent;
    QTest::newRow("séparateur de milliers") << QByteArray("\"1 250.5\"") << absent;
    QTest::newRow("unité") << QByteArray("\"12 m\"") << absent;
    QTest::newRow("vide") << QByteArray("\"\"") << absent;
    QTest::newRow("point seul") << QByteArray("\".\"") << absent;
    QTest::newRow("exposant sans chiffres") << QByteArray("\"1e\"") << absent;
    QTest::newRow("infini") << QByteArray("\"Infinity\"") << absent;
    QTest::newRow("NaN") << QByteArray("\"NaN\"") << absent;
    QTest::newRow("hexadécimal") << QByteArray("\"0x10\"") << absent;
    QTest::newRow("vrai") << QByteArray("true") << absent;
    QTest::newRow("null") << QByteArray("null") << absent;
    QTest::newRow("liste") << QByteArray("[1]") << absent;
  }
  void decimaux()
  {
    QFETCH(QByteArray, valeur);
    QFETCH(QString, attendu);
    // Comparing texts puts the missing case in the same column and avoids QCOMPARE's approximate
    // comparison of doubles.
    QCOMPARE(_forme(lireJson(valeur, [](const json::Valeur& v) { return dec(v); })), attendu);
  }
  void decimauxAbsent() { QVERIFY(!dec(json::Valeur())); }

  void dates_data()
  {
    QTest::addColumn<QByteArray>("valeur");
    QTest::addColumn<QDateTime>("attendu"); // invalid: absent
    QTest::newRow("date seule") << QByteArray("\"2024-03-05\"") << local(2024, 3, 5);
    QTest::newRow("date compacte") << QByteArray("\"20240305\"") << local(2024, 3, 5);
    // An integer is read by its eight digits as year, month and day, not as a count of seconds.
    QTest::newRow("date en nombre") << QByteArray("20240305") << local(2024, 3, 5);
    QTest::newRow("heure locale") << QByteArray("\"2024-03-05T08:30:00\"") << local(2024, 3, 5, 8, 30);
    QTest::newRow("blanc au lieu de T") << QByteArray("\"2024-03-05 08:30\"") << local(2024, 3, 5, 8, 30);
    QTest::newRow("heure seule") << QByteArray("\"2024-03-05T08\"") << local(2024, 3, 5, 8);
    QTest::newRow("sans deux-points") << QByteArray("\"2024-03-05T083015\"") << local(2024, 3, 5, 8, 30, 15);
    QTest::newRow("Z") << QByteArray("\"2024-03-05T08:30:00Z\"") << utc(2024, 3, 5, 8, 30);
    // The offset is subtracted to reach UTC: 08:30 at +01:00 is 07:30. In the two rows below, -02
    // gives 10:30 and +0130 gives 07:00.
    QTest::newRow("décalage") << QByteArray("\"2024-03-05T08:30:00+01:00\"") << utc(2024, 3, 5, 7, 30);
    QTest::newRow("décalage en heures") << QByteArray("\"2024-03-05T08:30-02\"") << utc(2024, 3, 5, 10, 30);
    QTest::newRow("décalage compact") << QByteArray("\"2024-03-05T08:30+0130\"") << utc(2024, 3, 5, 7, 0);
    // Digits past the milliseconds are cut, not rounded: .1256 gives 125, where rounding would
    // give 126.
    QTest::newRow("fraction point") << QByteArray("\"2024-03-05T08:30:00.1256Z\"")
                                    << utc(2024, 3, 5, 8, 30, 0, 125);
    QTest::newRow("fraction virgule")
        << QByteArray("\"2024-03-05T08:30:00,5\"") << local(2024, 3, 5, 8, 30, 0, 500);
    // In the test's zone, three hours behind UTC on that date, this instant falls at 22:00 on 4
    // March, so the local day differs from the written one.
    QTest::newRow("Z tôt le matin") << QByteArray("\"2024-03-05T01:00:00Z\"") << utc(2024, 3, 5, 1);
    // Day-first dates are refused, not guessed: 05/03 could be read as March or as May.
    QTest::newRow("jour en premier") << QByteArray("\"05/03/2024\"") << QDateTime();
    QTest::newRow("tirets jour en premier") << QByteArray("\"05-03-2024\"") << QDateTime();
    QTest::newRow("vide") << QByteArray("\"\"") << QDateTime();
    QTest::newRow("mois 13") << QByteArray("\"2024-13-01\"") << QDateTime();
    QTest::newRow("30 février") << QByteArray("\"2024-02-30\"") << QDateTime();
    QTest::newRow("25 heures") << QByteArray("\"2024-03-05T25:00\"") << QDateTime();
    QTest::newRow("minute à un chiffre") << QByteArray("\"2024-03-05T08:3\"") << QDateTime();
    QTest::newRow("deux-points final") << QByteArray("\"2024-03-05T08:\"") << QDateTime();
    QTest::newRow("fraction sans secondes") << QByteArray("\"2024-03-05T08:30.5\"") << QDateTime();
    QTest::newRow("zone sans heure") << QByteArray("\"2024-03-05Z\"") << QDateTime();
    QTest::newRow("texte après") << QByteArray("\"2024-03-05T08:30:00Z!\"") << QDateTime();
    QTest::newRow("blanc autour") << QByteArray("\" 2024-03-05\"") << QDateTime();
    // A number is accepted as a date only when it is an integer, as in the row with 20240305.
    QTest::newRow("décimal") << QByteArray("2024.5") << QDateTime();
    QTest::newRow("vrai") << QByteArray("true") << QDateTime();
    QTest::newRow("null") << QByteArray("null") << QDateTime();
  }
  void dates()
  {
    QFETCH(QByteArray, valeur);
    QFETCH(QDateTime, attendu);
    const std::optional<QDateTime> d = lireJson(valeur, [](const json::Valeur& v) { return lireDate(v); });
    // The validity of the expected date tells whether a result is due, so refused texts need no
    // column of their own.
    QCOMPARE(d.has_value(), attendu.isValid());
    if (d) {
      QVERIFY(d->isValid());
      QCOMPARE(d->timeSpec(), Qt::LocalTime);
      QCOMPARE(*d, attendu); // the same instant
      // Comparing two QDateTime values compares instants only, so the clock time is checked
      // separately. Rows with a zone are left out: their expected value is in UTC and its clock
      // time differs from the local one.
      if (attendu.timeSpec() == Qt::LocalTime)
        QCOMPARE(d->time(), attendu.time()); // a value without a zone keeps its wall time
    }
  }

  // A day whose midnight the local zone skips: the date gives the first instant of that day,
  // valid and on that day, never an invalid value or the day before.
  void lireDate_minuitSaute_data()
  {
    QTest::addColumn<QByteArray>("valeur");
    QTest::addColumn<QDate>("jour");
    QTest::addColumn<QTime>("heure");
    // On that day the clocks went from 00:00 straight to 01:00, the offset changing from -3 to -2
    // hours, so the day begins at 01:00.
    QTest::newRow("date seule") << QByteArray("\"2018-11-04\"") << QDate(2018, 11, 4) << QTime(1, 0);
    QTest::newRow("minuit écrit") << QByteArray("\"2018-11-04T00:00:00\"") << QDate(2018, 11, 4)
                                  << QTime(1, 0);
    // 00:30 does not exist on that day; it is moved on by the length of the gap, one hour, to
    // 01:30.
    QTest::newRow("dans le saut") << QByteArray("\"2018-11-04T00:30\"") << QDate(2018, 11, 4) << QTime(1, 30);
    QTest::newRow("après le saut") << QByteArray("\"2018-11-04T01:00\"") << QDate(2018, 11, 4) << QTime(1, 0);
    // 03:00 UTC less three hours would be the skipped midnight; with the new offset of two hours
    // it is 01:00.
    QTest::newRow("instant du saut") << QByteArray("\"2018-11-04T03:00:00Z\"") << QDate(2018, 11, 4)
                                     << QTime(1, 0);
    QTest::newRow("veille") << QByteArray("\"2018-11-03\"") << QDate(2018, 11, 3) << QTime(0, 0);
  }
  void lireDate_minuitSaute()
  {
    // These expectations hold only if the system's zone data has this change, so the test is
    // skipped, not failed, without it.
    if (!minuitSaute())
      QSKIP("the zone database of this system does not know São Paulo's 2018 summer time");
    QFETCH(QByteArray, valeur);
    QFETCH(QDate, jour);
    QFETCH(QTime, heure);
    const std::optional<QDateTime> d = lireJson(valeur, [](const json::Valeur& v) { return lireDate(v); });
    QVERIFY(d && d->isValid());
    QCOMPARE(d->date(), jour);
    QCOMPARE(d->time(), heure);
  }
  void lireDate_minuitSaute_memeInstant()
  {
    if (!minuitSaute())
      QSKIP("the zone database of this system does not know São Paulo's 2018 summer time");
    // The bare date and the start of the day are the same instant, so the leave rules that
    // compare them hold on that day too.
    const auto d = lireJson("\"2018-11-04\"", [](const json::Valeur& v) { return lireDate(v); });
    QCOMPARE(*d, QDate(2018, 11, 4).startOfDay());
    // From 01:00 on the 4th back to 00:00 on the 3rd the clock shows 25 hours, but one was
    // skipped, so 24 really passed. The result is negative because the target is the earlier
    // instant.
    QCOMPARE(d->secsTo(local(2018, 11, 3)), -24 * 3600); // the clocks jumped at midnight
  }

  void analyserDate_sansConversion()
  {
    // With false the written zone is kept instead of being converted to local time: the value
    // stays in UTC and still shows 10:00.
    const auto z = analyserDate("2026-05-01T10:00:00Z", false);
    QVERIFY(z);
    QCOMPARE(z->timeSpec(), Qt::UTC);
    QCOMPARE(z->time(), QTime(10, 0));
    const auto decale = analyserDate("2026-05-01T10:00:00+02:00", false);
    // +02:00 is 7200 seconds, and the clock time stays 10:00 instead of becoming 08:00 UTC.
    QCOMPARE(decale->offsetFromUtc(), 7200);
    QCOMPARE(decale->time(), QTime(10, 0));
    QCOMPARE(*analyserDate("2026-05-01", false), local(2026, 5, 1));
  }

  void listes()
  {
    // Elements that are not objects are skipped, and the inner list is not flattened: its id 9
    // does not appear, and the ids 1 and 2 keep their order.
    const auto personnes = lireJson(R"([{"id":1,"nom":"A"},5,null,"x",[{"id":9}],{"id":2}])",
                                    [](const json::Valeur& v) { return liste(v, Personne::json); });
    QCOMPARE(personnes.size(), 2);
    QCOMPARE(personnes[0].id, 1);
    QCOMPARE(personnes[0].nom, QStringLiteral("A"));
    QCOMPARE(personnes[1].id, 2);
    const auto enveloppe =
        lireJson(R"({"results":[{"id":1}]})", [](const json::Valeur& v) { return liste(v, Personne::json); });
    // An object is not searched for a list inside it, so this wrapper gives an empty result even
    // though "results" holds one person.
    QVERIFY(enveloppe.isEmpty());
  }
  void listes_echecSurUnElement()
  {
    // The second item's id is a text: the whole answer is refused, with the reading error.
    const QByteArray texte = R"([{"id":1},{"id":"2"},{"id":3}])";
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture,
                             lireJson(texte, [](const json::Valeur& v) { return liste(v, Personne::json); }));
    // The check above also accepts types derived from the expected one. Handlers are tried in
    // order, so with ErreurApi first, an error that was also an ErreurApi would set the flag.
    bool erreurApi = false;
    try {
      lireJson(texte, [](const json::Valeur& v) { return liste(v, Personne::json); });
    } catch (const ErreurApi&) {
      erreurApi = true;
    } catch (const json::ErreurLecture&) {
    }
    QVERIFY(!erreurApi);
  }

  void textes()
  {
    const auto textes =
        lireJson(R"([1,"a",2.5,null,true,{"b":1}])", [](const json::Valeur& v) { return chaines(v); });
    // Each element gives one text, null becoming an empty one instead of being dropped, so six
    // elements give six texts at the same positions.
    QCOMPARE(textes, (QStringList{"1", "a", "2.5", "", "true", "{\"b\":1}"}));
    QVERIFY(lireJson("\"a\"", [](const json::Valeur& v) { return chaines(v); }).isEmpty());
    QVERIFY(chaines(json::Valeur()).isEmpty());
  }

  void cartes()
  {
    const auto carte =
        lireJson(R"({"impression":"1.5","pose":2,"x":"abc","y":null,"z":true,"w":[1],"a":" 3 "})",
                 [](const json::Valeur& v) { return nombres(v); });
    // Of the seven keys only three have a number or a text that reads as one, blanks around it
    // allowed. The text "abc", null, true and the list are left out without an error.
    QCOMPARE(carte.size(), 3);
    QCOMPARE(carte.entrees[0].first, QStringLiteral("impression"));
    QCOMPARE(carte.entrees[0].second, 1.5);
    QCOMPARE(carte.entrees[1].first, QStringLiteral("pose"));
    QCOMPARE(carte.entrees[1].second, 2.0);
    // The kept entries follow the order of the source, so a comes last although it would sort
    // first.
    QCOMPARE(carte.entrees[2].first, QStringLiteral("a"));
    QCOMPARE(carte.valeur(u"pose"), std::optional<double>(2.0));
    QVERIFY(!carte.valeur(u"x"));
    QVERIFY(lireJson("[1]", [](const json::Valeur& v) { return nombres(v); }).isEmpty());
  }

  void pauses()
  {
    const auto pause = lireJson(R"({"etape":null})", [](const json::Valeur& v) { return lirePause(v); });
    // An object without usable fields is still a pause, with no start and an empty step; only a
    // value that is not an object, or an absent one, gives none.
    QVERIFY(pause);
    QVERIFY(!pause->debut);
    QVERIFY(pause->etape.isEmpty());
    const auto enCours = lireJson(R"({"debut":"2024-03-05T08:30:00Z","etape":5})",
                                  [](const json::Valeur& v) { return lirePause(v); });
    QCOMPARE(*enCours->debut, utc(2024, 3, 5, 8, 30));
    // The step is taken in text form, so the number 5 is accepted and becomes "5".
    QCOMPARE(enCours->etape, QStringLiteral("5"));
    QVERIFY(!lireJson("\"pause\"", [](const json::Valeur& v) { return lirePause(v); }));
    QVERIFY(!lirePause(json::Valeur()));
  }

  void positions_data()
  {
    QTest::addColumn<QByteArray>("objet");
    QTest::addColumn<bool>("present");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::newRow("nombres") << QByteArray(R"({"latitude":36.8,"longitude":10})") << true << 36.8 << 10.0;
    QTest::newRow("textes") << QByteArray(R"({"latitude":"36.8","longitude":"-10.5"})") << true << 36.8
                            << -10.5;
    // Both coordinates are needed, and one alone gives no position. The zeros in such rows only
    // fill the columns and are never compared.
    QTest::newRow("longitude absente") << QByteArray(R"({"latitude":36.8})") << false << 0.0 << 0.0;
    QTest::newRow("latitude non numérique")
        << QByteArray(R"({"latitude":"nord","longitude":10})") << false << 0.0 << 0.0;
    // The two keys are looked up on the given object itself, not in a nested "position".
    QTest::newRow("objet imbriqué ignoré")
        << QByteArray(R"({"position":{"latitude":1,"longitude":2}})") << false << 0.0 << 0.0;
  }
  void positions()
  {
    QFETCH(QByteArray, objet);
    QFETCH(bool, present);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    const auto p = lireJson(objet, [](const json::Valeur& v) { return lirePosition(v); });
    QCOMPARE(p.has_value(), present);
    if (p) {
      QCOMPARE(p->latitude, latitude);
      QCOMPARE(p->longitude, longitude);
    }
  }

  void personne()
  {
    const auto p =
        lireJson(R"({"id":4,"nom":"Sami B.","initiales":"SB","role":"poseur","x":1})", Personne::json);
    QCOMPARE(p.id, 4);
    QCOMPARE(p.nom, QStringLiteral("Sami B."));
    QCOMPARE(p.initiales, QStringLiteral("SB"));
    QCOMPARE(p.role, QStringLiteral("poseur"));
    // Brace initialisation fixes the order of the fields: moving one in the type would put these
    // values in the wrong places.
    const Personne directe{5, QStringLiteral("N"), QStringLiteral("I"), QStringLiteral("r")};
    QCOMPARE(directe.id, 5);
    // A value that is not an object gives none, but an object with a field of the wrong kind still
    // raises the reading error, as the nom of 3 shows.
    QVERIFY(!lireJson("5", Personne::ou));
    QVERIFY(lireJson(R"({"id":1})", Personne::ou));
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(R"({"id":1,"nom":3})", Personne::ou));
  }

  void outils()
  {
    // Empty parts are left out together with their separator, so no blank is doubled or left at
    // the start.
    QCOMPARE(joindre({u"", u"a", u"", u"b c"}), QStringLiteral("a b c"));
    // Each line is trimmed, which also removes the \r of a Windows line end, and lines left empty
    // are dropped, such as the one holding only a tab.
    QCOMPARE(lignes(QStringLiteral("  un \n\n deux\r\n\t\ntrois")), (QStringList{"un", "deux", "trois"}));
  }
};

// The tests run without an application object, so the readers are exercised with no event loop.
QTEST_APPLESS_MAIN(TestLecture)
#include "test_lecture.moc"
