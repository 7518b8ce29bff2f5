/*
 * Turns numbers, dates and durations into French text, and typed text back into numbers. Displayed
 * decimals pass through _decimal, which rounds, groups and signs them, and dates through _motif
 * with a fixed French locale. The number formats answer a dash for a value that is not finite,
 * while saisie answers an empty text suited to an input field. relatif and rendezVous each have a
 * form that takes the current time, so that their result depends on the arguments alone.
 */
#include "outils/format.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// Fixed rather than taken from the system, so day names stay French on any machine; built once, at
// the first call.
const QLocale& _francais()
{
  static const QLocale locale(QLocale::French, QLocale::France);
  return locale;
}

// Groups the digits of a non-negative integer text by three from the right.
QString _grouper(const QString& chiffres)
{
  QString resultat;
  resultat.reserve(chiffres.size() + chiffres.size() / 3);
  const qsizetype n = chiffres.size();
  for (qsizetype i = 0; i < n; ++i) {
    // A separator goes wherever a multiple of three digits remains: for "1234567", before
    // positions 1 and 4, giving 1 234 567.
    if (i > 0 && (n - i) % 3 == 0)
      resultat += Format::espaceGroupe;
    resultat += chiffres.at(i);
  }
  return resultat;
}

// A finite value with at most `decimales` decimals (halves away from zero, on the stored value),
// trailing zero decimals dropped, grouped, with a decimal comma.
QString _decimal(double valeur, int decimales)
{
  // The sign is set aside so that grouping sees digits only. With two decimals, -1234.5 becomes
  // "1234.50", then "1234" and "5", and the sign returns at the end; -0.001 becomes "0.00" and
  // shows as "0".
  QString texte = QString::number(std::fabs(valeur), 'f', decimales);
  QString entier = texte;
  QString fraction;
  if (const qsizetype point = texte.indexOf(QLatin1Char('.')); point >= 0) {
    entier = texte.left(point);
    fraction = texte.mid(point + 1);
    while (fraction.endsWith(QLatin1Char('0')))
      fraction.chop(1);
  }
  QString resultat = _grouper(entier);
  if (!fraction.isEmpty())
    resultat += QLatin1Char(',') + fraction;
  // A value that rounds to zero shows no sign.
  const bool zero = entier == QLatin1String("0") && fraction.isEmpty();
  if (valeur < 0 && !zero)
    resultat.prepend(QLatin1Char('-'));
  return resultat;
}

// Works on code points, so a letter outside the basic plane is not seen as two surrogates.
bool _queDesLettres(const QString& texte)
{
  const QList<uint> points = texte.toUcs4();
  if (points.isEmpty())
    return false;
  for (const uint c : points)
    if (!QChar::isLetter(c))
      return false;
  return true;
}

QString _motif(const QDateTime& moment, const QString& motif)
{
  return _francais().toString(moment, motif);
}

} // namespace

QString Format::nombre(std::optional<double> valeur)
{
  if (!valeur || !std::isfinite(*valeur))
    return tiret;
  return _decimal(*valeur, 2);
}

QString Format::montant(std::optional<double> valeur)
{
  if (!valeur || !std::isfinite(*valeur))
    return tiret;
  return nombre(valeur) + QStringLiteral(" DT HT");
}

QString Format::quantite(std::optional<double> valeur, const QString& unite)
{
  if (!valeur || !std::isfinite(*valeur))
    return tiret;
  return nombre(valeur) + QLatin1Char(' ') + unitePour(unite, *valeur);
}

QString Format::unitePour(const QString& unite, double quantite)
{
  // French keeps the singular below 2, so 1.5 does not take the plural. Written as a negation, the
  // test also sends NaN to the singular.
  if (!(std::fabs(quantite) >= 2))
    return unite;
  // One or two characters are taken for a symbol, such as "m²" or "kg", which never takes a plural
  // mark.
  if (unite.toUcs4().size() <= 2)
    return unite;
  if (!_queDesLettres(unite))
    return unite;
  if (unite.endsWith(QLatin1Char('s')) || unite.endsWith(QLatin1Char('x')) ||
      unite.endsWith(QLatin1Char('z')))
    return unite;
  // "rouleau" gives "rouleaux", whereas "plaque" falls through to the plain "s".
  if (unite.endsWith(QLatin1String("eau")))
    return unite + QLatin1Char('x');
  return unite + QLatin1Char('s');
}

QString Format::pluriel(std::int64_t n, const QString& mot, const QString& formePlurielle)
{
  QString texte = QString::number(n) + QLatin1Char(' ');
  // Zero stays singular, as French requires.
  if (n > 1)
    return texte + (formePlurielle.isEmpty() ? mot + QLatin1Char('s') : formePlurielle);
  return texte + mot;
}

QString Format::bobines(double valeur)
{
  if (!std::isfinite(valeur))
    return tiret;
  // Rounded before the plural is chosen, so the word agrees with the number shown: 1.96 gives "2
  // bobines" and 1.94 gives "1,9 bobine".
  const double arrondi = std::round(valeur * 10) / 10;
  return _decimal(arrondi, 1) + (arrondi >= 2 ? QStringLiteral(" bobines") : QStringLiteral(" bobine"));
}

QString Format::dimensions(std::optional<double> largeur, std::optional<double> hauteur)
{
  if (!largeur || !hauteur)
    return QStringLiteral("dimensions à préciser");
  return nombre(largeur) + QStringLiteral(" × ") + nombre(hauteur) + QStringLiteral(" cm");
}

QString Format::saisie(std::optional<double> valeur)
{
  if (!valeur || !std::isfinite(*valeur))
    return {};
  // No grouping here: the text is meant to be edited and can be read back by lire.
  QString texte = QString::number(*valeur, 'f', 3);
  // The three fixed decimals guarantee a point, which protects the zeros of the integer part:
  // "12.500" becomes "12.5" and "100.000" becomes "100".
  static const QRegularExpression zeros(QStringLiteral("\\.?0+$"));
  const QRegularExpressionMatch m = zeros.match(texte);
  if (m.hasMatch())
    texte.remove(m.capturedStart(), m.capturedLength());
  texte.replace(QLatin1Char('.'), QLatin1Char(','));
  // A tiny negative value such as -0.0004 is written "-0.000" and would be left as "-0".
  if (texte == QLatin1String("-0"))
    texte = QStringLiteral("0");
  return texte;
}

QString Format::sansBlancs(const QString& texte)
{
  QString propre;
  propre.reserve(texte.size());
  // isSpace also covers no-break spaces, so a number pasted with its grouping can be read.
  for (const QChar c : texte)
    if (!c.isSpace())
      propre += c;
  return propre;
}

namespace {

// A double holds 15 significant decimal digits exactly: more would be sent as another number.
constexpr int chiffresExacts = 15;

// From the first non-zero digit to the last, the zeros that end a fractional part left out.
int chiffresSignificatifs(const QString& nombre)
{
  // "0.00120" counts 2: the last zero is dropped, the digits are "00012", and the three leading
  // zeros are skipped. The zeros ending an integer do count, so "1200" has 4.
  QString chiffres;
  const qsizetype point = nombre.indexOf(u'.');
  QString entier = point < 0 ? nombre : nombre.left(point);
  QString fraction = point < 0 ? QString() : nombre.mid(point + 1);
  while (fraction.endsWith(u'0'))
    fraction.chop(1);
  for (const QChar c : entier + fraction)
    if (c.isDigit())
      chiffres += c;
  qsizetype debut = 0;
  while (debut < chiffres.size() && chiffres[debut] == u'0')
    ++debut;
  return int(chiffres.size() - debut);
}

} // namespace

std::optional<double> Format::lire(const QString& texte)
{
  QString propre = sansBlancs(texte);
  // The comma becomes a point before the form is checked: "1 234,50" reads as 1234.5, while
  // "1,234.5" ends up with two points and is refused.
  propre.replace(QLatin1Char(','), QLatin1Char('.'));
  // No exponent: a typed number is written out in full.
  static const QRegularExpression forme(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
  if (!forme.match(propre).hasMatch())
    return std::nullopt;
  if (chiffresSignificatifs(propre) > chiffresExacts)
    return std::nullopt;
  bool ok = false;
  const double valeur = propre.toDouble(&ok);
  if (!ok || !std::isfinite(valeur))
    return std::nullopt;
  return valeur;
}

std::optional<std::int64_t> Format::lireEntier(const QString& texte)
{
  bool ok = false;
  // toLongLong refuses an empty text, a decimal part and a number out of range; all give no value.
  const qlonglong n = sansBlancs(texte).toLongLong(&ok);
  return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

QString Format::heure(const QDateTime& moment)
{
  return _motif(moment, QStringLiteral("HH:mm"));
}

QString Format::dateCourte(const QDateTime& moment)
{
  return _motif(moment, QStringLiteral("dd/MM/yyyy"));
}

QString Format::jour(const QDateTime& moment)
{
  return _motif(moment, QStringLiteral("dddd dd/MM")).toLower();
}

QString Format::horodatage(const QDateTime& moment)
{
  return _motif(moment, QStringLiteral("dd/MM HH:mm"));
}

QString Format::relatif(const QDateTime& moment)
{
  return relatif(moment, QDateTime::currentDateTime());
}

QString Format::relatif(const QDateTime& moment, const QDateTime& maintenant)
{
  // A moment in the future gives a negative count and so also reads "à l'instant".
  const std::int64_t m = moment.secsTo(maintenant) / 60;
  if (m < 1)
    return QStringLiteral("à l'instant");
  if (m < 60)
    return QStringLiteral("il y a %1 min").arg(m);
  // From one hour on, calendar days count rather than spans of 24 hours: 23:00 seen at 01:00 the
  // next day is "hier, 23:00".
  const std::int64_t k = moment.date().daysTo(maintenant.date());
  if (k == 0)
    return heure(moment);
  if (k == 1)
    return QStringLiteral("hier, ") + heure(moment);
  // Stops at 6 days, since at 7 the weekday would be the same as today's.
  if (k >= 2 && k <= 6)
    return _motif(moment, QStringLiteral("dddd")).toLower();
  return _motif(moment, QStringLiteral("dd/MM"));
}

QString Format::rendezVous(const QDateTime& moment)
{
  return rendezVous(moment, QDateTime::currentDateTime());
}

QString Format::rendezVous(const QDateTime& moment, const QDateTime& maintenant)
{
  const QTime t = moment.time();
  // Midnight stands for a date without a time, so 00:00 is never shown.
  const QString temps = t.hour() != 0 || t.minute() != 0 ? heure(moment) : QString();
  const auto suivi = [&temps](const QString& mot) {
    return temps.isEmpty() ? mot : mot + QLatin1Char(' ') + temps;
  };
  // Counted from now to the moment, the reverse of relatif: a positive number lies ahead.
  const std::int64_t k = maintenant.date().daysTo(moment.date());
  if (k == 0)
    return suivi(QStringLiteral("aujourd'hui"));
  if (k == 1)
    return suivi(QStringLiteral("demain"));
  if (k == -1)
    return suivi(QStringLiteral("hier"));
  return temps.isEmpty() ? jour(moment) : jour(moment) + QStringLiteral(" à ") + temps;
}

QString Format::minutes(std::int64_t minutes)
{
  if (minutes < 0)
    return QLatin1Char('-') + Format::minutes(-minutes);
  const std::int64_t h = minutes / 60;
  const std::int64_t r = minutes % 60;
  if (h == 0)
    return QStringLiteral("%1 min").arg(r);
  if (r == 0)
    return QStringLiteral("%1 h").arg(h);
  // The remainder is padded to two digits: 125 gives "2 h 05".
  return QStringLiteral("%1 h %2").arg(h).arg(r, 2, 10, QLatin1Char('0'));
}

QString Format::duree(std::int64_t secondes)
{
  if (secondes < 0)
    return QLatin1Char('-') + duree(-secondes);
  // Minutes are not carried into hours: 75 gives "1:15" and 3725 gives "62:05".
  return QStringLiteral("%1:%2").arg(secondes / 60).arg(secondes % 60, 2, 10, QLatin1Char('0'));
}
