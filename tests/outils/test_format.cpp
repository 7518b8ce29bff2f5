// French formatting and reading of numbers, dates and durations.
#include "outils/format.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

using std::nullopt;
using std::optional;

namespace {

// The worked examples write the group separator as a plain space: it is U+00A0 in the output.
QString nbsp(QString texte)
{
  // The parameter is a copy, so replace() may edit it in place. It swaps every plain space, so a
  // text that also has a space before its unit gets that part appended outside the call, as in
  // nbsp("1 234") + " DT HT".
  return texte.replace(QLatin1Char(' '), QChar(0x00A0));
}

// The result is in local time, so it follows the TZ that main() sets before the tests run.
QDateTime le(int annee, int mois, int jour, int h, int m, int s = 0)
{
  return QDateTime(QDate(annee, mois, jour), QTime(h, m, s));
}

} // namespace

// Qt Test finds the private slots by name. A slot ending in _data fills a table, and the slot of
// the same name without the suffix then runs once per row, so both halves of a pair must be
// renamed together. A failed QCOMPARE or QVERIFY returns from the slot and ends that row only.
class TestFormat : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void nombre_data();
  void nombre();
  void montant();
  void quantite_data();
  void quantite();
  void pluriel_data();
  void pluriel();
  void bobines_data();
  void bobines();
  void dimensions();
  void saisie_data();
  void saisie();
  void lire_data();
  void lire();
  void lireEntier_data();
  void lireEntier();
  void affichageRelu();
  void dates();
  void relatif_data();
  void relatif();
  void rendezVous_data();
  void rendezVous();
  void durees_data();
  void durees();
};

void TestFormat::nombre_data()
{
  // The value streamed into a column must have exactly the column's type, hence the explicit
  // optional<double>(…) in the rows. A plain string literal is accepted for a QString column and
  // is read as UTF-8.
  QTest::addColumn<optional<double>>("valeur");
  QTest::addColumn<QString>("attendu");
  QTest::newRow("1234") << optional<double>(1234) << nbsp("1 234");
  QTest::newRow("million") << optional<double>(1000000) << nbsp("1 000 000");
  // 0.125 has an exact binary form, so this is a true tie at two decimals: rounding half to even
  // would give 0,12. The next row holds the same rule on the negative side.
  QTest::newRow("0.125 half away from zero") << optional<double>(0.125) << "0,13";
  QTest::newRow("-0.125 half away from zero") << optional<double>(-0.125) << "-0,13";
  // Rounding comes before grouping: 999.999 becomes 1000.00, which then needs a separator that the
  // integer part 999 did not.
  QTest::newRow("999.999 carries") << optional<double>(999.999) << nbsp("1 000");
  QTest::newRow("12.0") << optional<double>(12.0) << "12";
  QTest::newRow("-1500") << optional<double>(-1500) << nbsp("-1 500");
  QTest::newRow("12.50 drops its zero") << optional<double>(12.5) << "12,5";
  QTest::newRow("0.5 keeps its integer digit") << optional<double>(0.5) << "0,5";
  // 7.004 rounds to 7.00, and the comma has to go together with the two zeros.
  QTest::newRow("fraction rounding to zero") << optional<double>(7.004) << "7";
  // The double nearest to 1.005 lies slightly under it, so rounding the stored value gives 1.00
  // and the text "1". Rounding the decimal digits as typed would give 1,01.
  QTest::newRow("stored value of 1.005 is below the half") << optional<double>(1.005) << "1";
  QTest::newRow("123456.78") << optional<double>(123456.78) << nbsp("123 456,78");
  QTest::newRow("zero") << optional<double>(0) << "0";
  // The sign is settled after rounding: both -0.0 and -0.001 end as zero and must not read "-0".
  QTest::newRow("negative zero") << optional<double>(-0.0) << "0";
  QTest::newRow("tiny negative") << optional<double>(-0.001) << "0";
  // A missing value, NaN and infinity share the same dash, so no caller gets "nan" or "inf" as
  // text.
  QTest::newRow("none") << optional<double>() << "—";
  QTest::newRow("nan") << optional<double>(std::nan("")) << "—";
  QTest::newRow("infinity") << optional<double>(std::numeric_limits<double>::infinity()) << "—";
}

void TestFormat::nombre()
{
  QFETCH(optional<double>, valeur);
  QFETCH(QString, attendu);
  const QString texte = Format::nombre(valeur);
  QCOMPARE(texte, attendu);
  // These two checks hold for each row whatever its expected text. They catch a row written
  // without nbsp() whose plain space happens to match the output, and the narrow space found in
  // French locale data.
  QVERIFY(!texte.contains(QChar(0x202F)));
  QVERIFY(!texte.contains(QLatin1Char(' ')));
}

void TestFormat::montant()
{
  QCOMPARE(Format::montant(1234), nbsp("1 234") + " DT HT");
  QCOMPARE(Format::montant(12.5), QStringLiteral("12,5 DT HT"));
  // The dash stands alone: a missing or infinite amount carries no currency.
  QCOMPARE(Format::montant(nullopt), QStringLiteral("—"));
  QCOMPARE(Format::montant(std::numeric_limits<double>::infinity()), QStringLiteral("—"));
  // The space before the currency is a plain one; only the grouping is U+00A0.
  QCOMPARE(Format::montant(1500000.25), QStringLiteral("1\u00A0500\u00A0000,25 DT HT"));
}

void TestFormat::quantite_data()
{
  QTest::addColumn<optional<double>>("valeur");
  QTest::addColumn<QString>("unite");
  QTest::addColumn<QString>("attendu");
  // The word agrees with the number: "rouleau" takes x here, while "pièce", "plaque" and "feuille"
  // below take s.
  QTest::newRow("3 rouleau takes x") << optional<double>(3) << "rouleau"
                                     << "3 rouleaux";
  // The plural starts at 2, so 1.5 and, further down, 1.99 keep the singular. The test is on the
  // size without the sign, since -3 gives "plaques".
  QTest::newRow("1.5 stays singular") << optional<double>(1.5) << "plaque"
                                      << "1,5 plaque";
  QTest::newRow("2 pièce") << optional<double>(2) << "pièce"
                           << "2 pièces";
  // Units that are not plain words stay as they are: a symbol such as m², words of one or two
  // letters, and texts with a space, a digit or a point.
  QTest::newRow("m² unchanged") << optional<double>(12.75) << "m²"
                                << "12,75 m²";
  // Words that already end in s, x or z have the same form in the plural, so nothing is added.
  QTest::newRow("ends in s") << optional<double>(4) << "litres"
                             << "4 litres";
  QTest::newRow("ends in x") << optional<double>(4) << "prix"
                             << "4 prix";
  QTest::newRow("ends in z") << optional<double>(4) << "gaz"
                             << "4 gaz";
  QTest::newRow("two letters") << optional<double>(5) << "kg"
                               << "5 kg";
  QTest::newRow("one letter") << optional<double>(5) << "m"
                              << "5 m";
  QTest::newRow("with a space") << optional<double>(5) << "boîte de"
                                << "5 boîte de";
  QTest::newRow("with a digit") << optional<double>(5) << "lot3"
                                << "5 lot3";
  QTest::newRow("with a point") << optional<double>(5) << "pce."
                                << "5 pce.";
  QTest::newRow("capital takes s") << optional<double>(5) << "Plaque"
                                   << "5 Plaques";
  QTest::newRow("1.99 singular") << optional<double>(1.99) << "plaque"
                                 << "1,99 plaque";
  QTest::newRow("-3 plural") << optional<double>(-3) << "plaque"
                             << "-3 plaques";
  // Only the number is grouped with U+00A0; the space before the unit is a plain one, hence the
  // part added outside nbsp().
  QTest::newRow("grouped") << optional<double>(2500) << "feuille" << nbsp("2 500") + " feuilles";
  QTest::newRow("none") << optional<double>() << "plaque"
                        << "—";
}

void TestFormat::quantite()
{
  QFETCH(optional<double>, valeur);
  QFETCH(QString, unite);
  QFETCH(QString, attendu);
  QCOMPARE(Format::quantite(valeur, unite), attendu);
}

void TestFormat::pluriel_data()
{
  QTest::addColumn<qint64>("n");
  QTest::addColumn<QString>("mot");
  // An empty forme asks for the regular plural, built by adding s to mot; a filled one replaces
  // the word as a whole, as "travaux" does for "travail".
  QTest::addColumn<QString>("forme");
  QTest::addColumn<QString>("attendu");
  QTest::newRow("1") << qint64(1) << "élément"
                     << ""
                     << "1 élément";
  QTest::newRow("3") << qint64(3) << "élément"
                     << ""
                     << "3 éléments";
  QTest::newRow("own plural") << qint64(2) << "travail"
                              << "travaux"
                              << "2 travaux";
  // Counts are written without a separator here, unlike quantite(), which groups 2500.
  QTest::newRow("no grouping") << qint64(1500) << "article"
                               << ""
                               << "1500 articles";
  QTest::newRow("0 singular") << qint64(0) << "article"
                              << ""
                              << "0 article";
  // The comparison keeps the sign here: -4 is below 2 and stays singular, whereas quantite() makes
  // -3 plural. The two must not be merged without settling this.
  QTest::newRow("negative singular") << qint64(-4) << "article"
                                     << ""
                                     << "-4 article";
}

void TestFormat::pluriel()
{
  QFETCH(qint64, n);
  QFETCH(QString, mot);
  QFETCH(QString, forme);
  QFETCH(QString, attendu);
  QCOMPARE(Format::pluriel(n, mot, forme), attendu);
}

void TestFormat::bobines_data()
{
  QTest::addColumn<double>("valeur");
  QTest::addColumn<QString>("attendu");
  QTest::newRow("1.94") << 1.94 << "1,9 bobine";
  // Agreement follows the rounded number. 1.96 at one decimal becomes 2,0, shown as "2", so the
  // word is plural, while 1.94 shows as 1,9 and stays singular.
  QTest::newRow("1.96 reads as 2") << 1.96 << "2 bobines";
  QTest::newRow("12.25") << 12.25 << "12,3 bobines";
  // The double nearest to 1.95 is slightly below it, and yet 2 is expected. This rounding
  // therefore does not go by the exact stored value as nombre() does for 1.005, and the two cannot
  // simply share one routine.
  QTest::newRow("1.95 rounds up to 2") << 1.95 << "2 bobines";
  QTest::newRow("1") << 1.0 << "1 bobine";
  QTest::newRow("0") << 0.0 << "0 bobine";
  QTest::newRow("grouped") << 1234.56 << nbsp("1 234,6") + " bobines";
}

void TestFormat::bobines()
{
  QFETCH(double, valeur);
  QFETCH(QString, attendu);
  QCOMPARE(Format::bobines(valeur), attendu);
}

void TestFormat::dimensions()
{
  QCOMPARE(Format::dimensions(120, 80.5), QStringLiteral("120 × 80,5 cm"));
  // One missing side is enough to replace the whole text; the known side is not shown alone.
  QCOMPARE(Format::dimensions(nullopt, 50), QStringLiteral("dimensions à préciser"));
  QCOMPARE(Format::dimensions(50, nullopt), QStringLiteral("dimensions à préciser"));
  QCOMPARE(Format::dimensions(1200, 300), nbsp("1 200") + QStringLiteral(" × 300 cm"));
}

void TestFormat::saisie_data()
{
  QTest::addColumn<optional<double>>("valeur");
  QTest::addColumn<QString>("attendu");
  QTest::newRow("2.5") << optional<double>(2.5) << "2,5";
  QTest::newRow("3.0") << optional<double>(3.0) << "3";
  // An input keeps up to three decimals, against two for nombre(): 12.3456 becomes 12,346.
  QTest::newRow("12.3456") << optional<double>(12.3456) << "12,346";
  // Dropping trailing zeros must stop at the comma: stripped without that limit, 10 and 100 would
  // both end as "1".
  QTest::newRow("10") << optional<double>(10) << "10";
  QTest::newRow("100") << optional<double>(100) << "100";
  QTest::newRow("0") << optional<double>(0) << "0";
  QTest::newRow("0.0005 half away from zero") << optional<double>(0.0005) << "0,001";
  QTest::newRow("-2.25") << optional<double>(-2.25) << "-2,25";
  // No separator is written, unlike in nombre(), but the decimal mark is still a comma.
  QTest::newRow("no grouping") << optional<double>(12345.5) << "12345,5";
  // Without a usable number the text is empty, not the dash of nombre(), which lire() could not
  // read as a number.
  QTest::newRow("none") << optional<double>() << "";
  QTest::newRow("infinity") << optional<double>(std::numeric_limits<double>::infinity()) << "";
}

void TestFormat::saisie()
{
  QFETCH(optional<double>, valeur);
  QFETCH(QString, attendu);
  QCOMPARE(Format::saisie(valeur), attendu);
}

void TestFormat::lire_data()
{
  QTest::addColumn<QString>("texte");
  QTest::addColumn<optional<double>>("attendu");
  // Three kinds of space are accepted between digits: the plain one, the U+00A0 that nombre()
  // writes and the U+202F of French locale data.
  QTest::newRow("plain spaces") << "1 234" << optional<double>(1234);
  QTest::newRow("no-break space") << "1\u00A0234" << optional<double>(1234);
  QTest::newRow("narrow no-break space") << "1\u202F234" << optional<double>(1234);
  QTest::newRow("tab and line break") << "\t12\n" << optional<double>(12);
  QTest::newRow("decimal comma") << "2,5" << optional<double>(2.5);
  QTest::newRow("decimal point") << "2.5" << optional<double>(2.5);
  QTest::newRow("negative") << "-2,5" << optional<double>(-2.5);
  QTest::newRow("plus sign") << "+3" << optional<double>(3);
  QTest::newRow("leading point") << ",5" << optional<double>(0.5);
  QTest::newRow("trailing point") << "5," << optional<double>(5);
  // Exponents are refused even when the value would be finite, so 1e5 is not read as 100000.
  QTest::newRow("exponent") << "1,5e3" << optional<double>();
  QTest::newRow("exponent alone") << "1e5" << optional<double>();
  QTest::newRow("30 digits") << "123456789012345678901234567890" << optional<double>();
  // The limit is 15 significant digits, the number of decimal digits a double is sure to keep.
  // Here 13 before the comma and 3 after make 16; the next row has 12 and 3, which pass.
  QTest::newRow("16 digits") << "1234567890123,456" << optional<double>();
  QTest::newRow("15 digits") << "123456789012,345" << optional<double>(123456789012.345);
  // Zeros that end the decimals do not count: 15 digits remain out of the 18 typed.
  QTest::newRow("15 digits and zeros after the comma")
      << "999 999 999 999 999,000" << optional<double>(999999999999999.0);
  // Zeros that end an integer do count, so this 1 followed by 15 zeros is refused although a
  // double could hold it exactly.
  QTest::newRow("16 digits with a zero") << "1000000000000000" << optional<double>();
  // Zeros in front do not count either: only the digits 1 and 2 are significant here.
  QTest::newRow("leading zeros") << "0,000000000000000000012" << optional<double>(0.000000000000000000012);
  QTest::newRow("grouped with decimals") << "1 234,56" << optional<double>(1234.56);
  // The text is made at run time, so lire() must accept whichever group separator the Qt in use
  // writes for French.
  QTest::newRow("as Qt's French locale writes it")
      << QLocale(QLocale::French, QLocale::France).toString(1250.5, 'f', 1) << optional<double>(1250.5);
  QTest::newRow("letters") << "abc" << optional<double>();
  QTest::newRow("empty") << "" << optional<double>();
  QTest::newRow("spaces only") << " \u00A0 " << optional<double>();
  QTest::newRow("two decimal marks") << "12,5,3" << optional<double>();
  // A point is read as a decimal mark only, not as a thousands separator, so a point followed by a
  // comma makes two marks and is refused.
  QTest::newRow("comma and point") << "1.234,5" << optional<double>();
  QTest::newRow("sign alone") << "-" << optional<double>();
  QTest::newRow("unit after") << "12 cm" << optional<double>();
  // General number parsers often accept this word, "inf" and "nan"; here they must give no value.
  QTest::newRow("infinity") << "Infinity" << optional<double>();
  QTest::newRow("inf") << "inf" << optional<double>();
  QTest::newRow("nan") << "NaN" << optional<double>();
  QTest::newRow("overflow") << "1e999" << optional<double>();
  QTest::newRow("hexadecimal") << "0x10" << optional<double>();
  // Unicode classes these characters as digits, yet only 0 to 9 are read.
  QTest::newRow("arabic-indic digits") << "\u0661\u0662" << optional<double>();
}

void TestFormat::lire()
{
  QFETCH(QString, texte);
  QFETCH(optional<double>, attendu);
  // Two optionals are compared with ==, so the doubles must match exactly, without the tolerance
  // QCOMPARE has for plain doubles.
  QCOMPARE(Format::lire(texte), attendu);
}

void TestFormat::lireEntier_data()
{
  QTest::addColumn<QString>("texte");
  QTest::addColumn<optional<std::int64_t>>("attendu");
  QTest::newRow("plain") << "12" << optional<std::int64_t>(12);
  QTest::newRow("spaces around") << "  7 " << optional<std::int64_t>(7);
  QTest::newRow("plain space") << "1 250" << optional<std::int64_t>(1250);
  QTest::newRow("no-break space") << "1\u00A0250" << optional<std::int64_t>(1250);
  QTest::newRow("narrow no-break space") << "1\u202F250\u202F000" << optional<std::int64_t>(1250000);
  QTest::newRow("as Qt's French locale writes it")
      << QLocale(QLocale::French, QLocale::France).toString(1234567) << optional<std::int64_t>(1234567);
  // This row feeds the output of nombre() back in, which ties the reader to the separator actually
  // displayed.
  QTest::newRow("as shown") << Format::nombre(2500.0) << optional<std::int64_t>(2500);
  QTest::newRow("negative") << "-3" << optional<std::int64_t>(-3);
  // A decimal is refused and not cut to 2.
  QTest::newRow("decimal") << "2,5" << optional<std::int64_t>();
  QTest::newRow("letters") << "12a" << optional<std::int64_t>();
  QTest::newRow("empty") << "" << optional<std::int64_t>();
  QTest::newRow("spaces only") << "\u00A0 \u202F" << optional<std::int64_t>();
  // Twenty digits exceed the 64-bit maximum of 9223372036854775807; the result is empty, not
  // wrapped or clamped.
  QTest::newRow("beyond 64 bits") << "99999999999999999999" << optional<std::int64_t>();
}

void TestFormat::lireEntier()
{
  QFETCH(QString, texte);
  QFETCH(optional<std::int64_t>, attendu);
  QCOMPARE(Format::lireEntier(texte), attendu);
}

// Every number as shown, and every pre-filled input, reads back.
void TestFormat::affichageRelu()
{
  // Each of these values has at most two decimals, so neither the two of nombre() nor the three of
  // saisie() lose anything and the equality can be exact.
  for (const double v : {0.0, 1234.0, -1500.0, 1000000.0, 12.75, 0.13, -98765.43}) {
    QCOMPARE(Format::lire(Format::nombre(v)), optional<double>(v));
    QCOMPARE(Format::lire(Format::saisie(v)), optional<double>(v));
  }
  // With more than three decimals the input reads back as what was displayed, 12.346, and not as
  // the original 12.3456.
  QCOMPARE(Format::lire(Format::saisie(12.3456)), optional<double>(12.346));
}

void TestFormat::dates()
{
  // A Thursday with a one-digit day, month, hour and minute, so each format also shows its zero
  // padding.
  const QDateTime jeudi = le(2026, 3, 5, 9, 5);
  QCOMPARE(Format::heure(jeudi), QStringLiteral("09:05"));
  QCOMPARE(Format::dateCourte(jeudi), QStringLiteral("05/03/2026"));
  QCOMPARE(Format::horodatage(jeudi), QStringLiteral("05/03 09:05"));
  QCOMPARE(Format::jour(jeudi), QStringLiteral("jeudi 05/03"));
  QCOMPARE(Format::heure(le(2026, 3, 5, 23, 59)), QStringLiteral("23:59"));
  const QStringList semaine{"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
  // 2 March 2026 is a Monday, so i = 0 gives "lundi 02/03" and i = 6 gives "dimanche 08/03". The 0
  // written in the pattern is right because the days stay between 2 and 8.
  for (int i = 0; i < 7; ++i)
    QCOMPARE(Format::jour(le(2026, 3, 2 + i, 12, 0)), semaine[i] + QStringLiteral(" 0%1/03").arg(2 + i));
}

void TestFormat::relatif_data()
{
  QTest::addColumn<QDateTime>("moment");
  QTest::addColumn<QDateTime>("maintenant");
  QTest::addColumn<QString>("attendu");
  const QDateTime dix = le(2026, 3, 5, 10, 0);
  QTest::newRow("30 s ago") << le(2026, 3, 5, 9, 59, 30) << dix << "à l'instant";
  // A moment ahead of now counts as just past, even 23 hours ahead.
  QTest::newRow("in the future") << le(2026, 3, 6, 9, 0) << dix << "à l'instant";
  QTest::newRow("59 s ago") << le(2026, 3, 5, 9, 59, 1) << dix << "à l'instant";
  QTest::newRow("1 min ago") << le(2026, 3, 5, 9, 59) << dix << "il y a 1 min";
  QTest::newRow("45 min ago") << le(2026, 3, 5, 9, 15) << dix << "il y a 45 min";
  // Minutes are cut, not rounded: 59 min 59 s still reads 59. At 60 minutes the next row switches
  // to the clock time.
  QTest::newRow("59 min 59 s ago") << le(2026, 3, 5, 9, 0, 1) << dix << "il y a 59 min";
  QTest::newRow("60 min ago same day") << le(2026, 3, 5, 9, 0) << dix << "09:00";
  QTest::newRow("same day") << le(2026, 3, 5, 8, 30) << dix << "08:30";
  QTest::newRow("yesterday") << le(2026, 3, 4, 18, 0) << dix << "hier, 18:00";
  // The minutes are tested before the calendar day; in the other order 23:50 seen at 00:30 would
  // read "hier, 23:50".
  QTest::newRow("minutes before days") << le(2026, 3, 4, 23, 50) << le(2026, 3, 5, 0, 30) << "il y a 40 min";
  QTest::newRow("three days") << le(2026, 3, 2, 9, 0) << dix << "lundi";
  QTest::newRow("six days") << le(2026, 2, 27, 9, 0) << dix << "vendredi";
  // Weekday names stop at six days. Seven days back is again a Thursday, like today, so its name
  // would be ambiguous and the date is shown.
  QTest::newRow("seven days") << le(2026, 2, 26, 9, 0) << dix << "26/02";
  QTest::newRow("ten days") << le(2026, 2, 23, 9, 0) << dix << "23/02";
}

void TestFormat::relatif()
{
  QFETCH(QDateTime, moment);
  QFETCH(QDateTime, maintenant);
  QFETCH(QString, attendu);
  QCOMPARE(Format::relatif(moment, maintenant), attendu);
}

void TestFormat::rendezVous_data()
{
  QTest::addColumn<QDateTime>("moment");
  QTest::addColumn<QString>("attendu");
  QTest::newRow("today with time") << le(2026, 3, 5, 14, 30) << "aujourd'hui 14:30";
  // Midnight means that no time was set, so the day stands alone.
  QTest::newRow("today at midnight") << le(2026, 3, 5, 0, 0) << "aujourd'hui";
  QTest::newRow("tomorrow midnight") << le(2026, 3, 6, 0, 0) << "demain";
  QTest::newRow("tomorrow") << le(2026, 3, 6, 7, 45) << "demain 07:45";
  QTest::newRow("yesterday") << le(2026, 3, 4, 8, 0) << "hier 08:00";
  // Only hour and minute decide whether there is a time: 00:00:30 still counts as midnight, while
  // 00:05 further down is shown.
  QTest::newRow("seconds not looked at") << le(2026, 3, 4, 0, 0, 30) << "hier";
  QTest::newRow("in five days") << le(2026, 3, 10, 9, 0) << "mardi 10/03 à 09:00";
  QTest::newRow("in five days, no time") << le(2026, 3, 10, 0, 0) << "mardi 10/03";
  QTest::newRow("two days away") << le(2026, 3, 7, 0, 5) << "samedi 07/03 à 00:05";
  QTest::newRow("two days ago") << le(2026, 3, 3, 16, 0) << "mardi 03/03 à 16:00";
  QTest::newRow("next year, no year shown") << le(2027, 1, 4, 10, 0) << "lundi 04/01 à 10:00";
}

void TestFormat::rendezVous()
{
  QFETCH(QDateTime, moment);
  QFETCH(QString, attendu);
  // Now is passed in, here Thursday 5 March at 10:00, so the result does not depend on the day the
  // test runs.
  QCOMPARE(Format::rendezVous(moment, le(2026, 3, 5, 10, 0)), attendu);
}

void TestFormat::durees_data()
{
  // One table serves two functions: true sends the row to minutes(), false to duree(), which takes
  // seconds.
  QTest::addColumn<bool>("enMinutes");
  QTest::addColumn<qint64>("valeur");
  QTest::addColumn<QString>("attendu");
  QTest::newRow("45 min") << true << qint64(45) << "45 min";
  QTest::newRow("120 min") << true << qint64(120) << "2 h";
  QTest::newRow("135 min") << true << qint64(135) << "2 h 15";
  // 605 is 10 × 60 + 5, and the 5 is padded to 05. An exact hour drops this part, as 120 gives "2
  // h".
  QTest::newRow("605 min") << true << qint64(605) << "10 h 05";
  QTest::newRow("60 min") << true << qint64(60) << "1 h";
  QTest::newRow("61 min") << true << qint64(61) << "1 h 01";
  QTest::newRow("0 min") << true << qint64(0) << "0 min";
  QTest::newRow("75 s") << false << qint64(75) << "1:15";
  QTest::newRow("5 s") << false << qint64(5) << "0:05";
  QTest::newRow("600 s") << false << qint64(600) << "10:00";
  // Minutes do not carry into hours: 3725 is 62 × 60 + 5, hence 62:05.
  QTest::newRow("3725 s") << false << qint64(3725) << "62:05";
}

void TestFormat::durees()
{
  QFETCH(bool, enMinutes);
  QFETCH(qint64, valeur);
  QFETCH(QString, attendu);
  QCOMPARE(enMinutes ? Format::minutes(valeur) : Format::duree(valeur), attendu);
}

int main(int argc, char** argv)
{
  // Fixed time zone; and a default locale that is not French, so that Format must name its own.
  qputenv("TZ", "Europe/Paris");
  // The environment must be set before the application object exists, because its constructor
  // takes over the locale from it.
  qputenv("LC_ALL", "C.UTF-8");
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QCoreApplication application(argc, argv);
  TestFormat test;
  // qExec() returns the number of failed tests, so the exit code is 0 only when all pass.
  return QTest::qExec(&test, argc, argv);
}

#include "test_format.moc"
