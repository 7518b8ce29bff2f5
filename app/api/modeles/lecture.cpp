/*
 * Reads JSON values into Qt and standard types: decimals, dates, lists, maps and checked fields.
 * The lire functions look a key up and hand the value to their champ twin, which returns it, gives
 * a default or throws through echec() with the key in the message. Texts and dates repeated within
 * one read are shared through a per-thread memory that works only while a PorteeLecture is alive;
 * outside it the same calls give the same results without sharing. Scopes may nest, and the
 * outermost one empties the memory as it ends.
 */
#include "api/modeles/lecture.h"

#include "plateforme/fuseau.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace modeles {

namespace {

bool _chiffre(char c)
{
  return c >= '0' && c <= '9';
}

bool _blancAscii(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A decimal in the usual notation, the whole text: [sign] digits [. digits] | . digits, then an
// optional exponent. The point is the only decimal separator.
std::optional<double> _decimalAscii(std::string_view s)
{
  // The shape is checked by hand first, so that from_chars sees only text already known to be a
  // number and words such as "inf" or "nan" are refused.
  const std::size_t n = s.size();
  std::size_t i = 0;
  bool negatif = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negatif = s[i] == '-';
    ++i;
  }
  // The sign is left out of what from_chars gets, because it does not accept a leading plus; the
  // sign is put back on return.
  const std::size_t debut = i;
  std::size_t entiers = 0, fraction = 0;
  while (i < n && _chiffre(s[i])) {
    ++i;
    ++entiers;
  }
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && _chiffre(s[i])) {
      ++i;
      ++fraction;
    }
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
  if (entiers == 0 && fraction == 0)
    return std::nullopt;
  const std::size_t finMantisse = i;
  long exposant = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegatif = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
      expNegatif = s[i] == '-';
      ++i;
    }
    std::size_t chiffresExp = 0;
    while (i < n && _chiffre(s[i])) {
      // Stops growing once it reaches 100000, so a very long exponent cannot overflow; the value
      // stays at or below 999999 while the remaining digits are still consumed.
      if (exposant < 100000)
        exposant = exposant * 10 + (s[i] - '0');
      ++i;
      ++chiffresExp;
    }
    // An exponent mark needs digits after it: "1e" and "1e+" are refused.
    if (chiffresExp == 0)
      return std::nullopt;
    if (expNegatif)
      exposant = -exposant;
  }
  // Leftover characters refuse the whole text, so "12 cm" and "1,5" are not read as 12 and 1.
  if (i != n)
    return std::nullopt;

  const std::string_view corps = s.substr(debut);
  double d = 0;
  const auto [fin, ec] = std::from_chars(corps.data(), corps.data() + corps.size(), d);
  // from_chars reports both overflow and underflow with this one code and leaves d unchanged, so
  // the direction has to be worked out from the text.
  if (ec == std::errc::result_out_of_range) {
    // Too large is no number; too small is zero. The magnitude is that of the first significant
    // digit.
    long magnitude = exposant;
    std::size_t j = debut;
    std::size_t significatifs = 0;
    bool trouve = false;
    // Counts whole-part digits from the first one that is not zero. For "1e400" that is 1, so the
    // magnitude becomes 401 and the text is refused.
    for (; j < finMantisse && s[j] != '.'; ++j) {
      if (s[j] != '0' || trouve) {
        trouve = true;
        ++significatifs;
      }
    }
    if (trouve) {
      magnitude += static_cast<long>(significatifs);
    } else {
      // The whole part is zero, so the zeros just after the point lower the magnitude:
      // "0.001e-400" has two of them, giving -402, which reads as zero.
      long zeros = 0;
      for (++j; j < finMantisse && s[j] == '0'; ++j)
        ++zeros;
      magnitude -= zeros;
    }
    if (magnitude > 0)
      return std::nullopt;
    return negatif ? -0.0 : 0.0;
  }
  if (ec != std::errc() || fin != corps.data() + corps.size() || !std::isfinite(d))
    return std::nullopt;
  return negatif ? -d : d;
}

std::optional<double> _decimalUtf8(std::string_view s)
{
  while (!s.empty() && _blancAscii(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && _blancAscii(s.back()))
    s.remove_suffix(1);
  // Only the two ends are tested, which spares ordinary ASCII numbers the round trip through
  // QString. A non-ASCII character in the middle is refused later by _decimalAscii.
  if (!s.empty() &&
      (static_cast<unsigned char>(s.front()) >= 0x80 || static_cast<unsigned char>(s.back()) >= 0x80)) {
    // Other blanks (no-break space and the like) around the number.
    const QString t = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).trimmed();
    // Must stay a named variable: the view passed on the next line points into its bytes.
    const QByteArray octets = t.toUtf8();
    return _decimalAscii(std::string_view(octets.constData(), static_cast<std::size_t>(octets.size())));
  }
  return _decimalAscii(s);
}

} // namespace

// Accepts numbers and numeric texts alike, so callers need not care which of the two the JSON
// holds. A text that is not a decimal gives nothing rather than an error.
std::optional<double> dec(const json::Valeur& v)
{
  switch (v.type()) {
  case json::Type::Entier:
  case json::Type::Decimal:
    return v.nombre();
  case json::Type::Texte:
    return _decimalUtf8(v.utf8());
  default:
    return std::nullopt; // absent, null, booleans, lists and objects
  }
}

namespace {

// What a read of a list keeps while it lasts: texts and dates seen before, given again as shared
// copies. Emptied when the outermost read ends, so nothing outlives it and a change of zone
// between two reads is followed.
struct _Memoire {
  // Longer texts bypass the memory. The limit also lets a length fit in the one-byte n.
  static constexpr std::size_t longueurMax = 47;
  struct Texte {
    char octets[longueurMax];
    std::uint8_t n = 0;
    bool occupe = false;
    QString valeur;
  };
  struct Date {
    char octets[longueurMax];
    std::uint8_t n = 0;
    bool occupe = false;
    // Part of the lookup key, since the same text gives a different QDateTime for each setting.
    bool versLocal = false;
    // An empty value in an occupied place is a remembered failure, so a bad date repeated in a
    // list is parsed once while its place is kept.
    std::optional<QDateTime> valeur;
  };
  // Used as 256 pairs, so the size must stay twice that of recentsTextes, and even; dates and
  // recentes follow the same rule.
  Texte textes[512];
  std::uint8_t recentsTextes[256] = {}; // of each pair of texts, the one met last
  Date dates[256];
  std::uint8_t recentes[128] = {}; // of each pair of dates, the one met last
  // Number of PorteeLecture objects alive on this thread; the memory is emptied when it falls back
  // to 0.
  int profondeur = 0;
  // Set by each store, so that vider() can skip the sweep over all places when nothing was kept.
  bool utilisee = false;

  // The length and up to eight bytes at each end, mixed.
  static std::size_t empreinte(std::string_view s)
  {
    if (s.empty())
      return 0;
    std::uint64_t debut = 0, fin = 0;
    // Below eight bytes both ends are the same bytes; at ten they overlap. Beyond sixteen the
    // middle is not mixed in, so texts of equal length that differ only there share a hash, and
    // meme() must compare the full bytes.
    const std::size_t n = s.size() < 8 ? s.size() : 8;
    std::memcpy(&debut, s.data(), n);
    std::memcpy(&fin, s.data() + s.size() - n, n);
    std::uint64_t h = debut * 0x9E3779B97F4A7C15ull;
    h ^= ((fin << 31) | (fin >> 33)) * 0xC2B2AE3D27D4EB4Full;
    h ^= s.size();
    h ^= h >> 33; // the 64-bit finaliser of MurmurHash3
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
  }
  template <class E> static bool meme(const E& e, std::string_view s)
  {
    // The length is compared first, so memcmp stays within the stored bytes.
    return e.occupe && e.n == s.size() && std::memcmp(e.octets, s.data(), s.size()) == 0;
  }
  template <class E> static void noter(E& e, std::string_view s)
  {
    // Copies without a check: the caller must have ruled out texts longer than longueurMax.
    std::memcpy(e.octets, s.data(), s.size());
    e.n = static_cast<std::uint8_t>(s.size());
    e.occupe = true;
  }
  void vider()
  {
    if (!utilisee)
      return;
    // Assigning an empty QString drops the share held here; copies already handed out keep their
    // text. The recent marks are not reset, which only affects which place is taken next.
    for (Texte& e : textes)
      if (e.occupe) {
        e.occupe = false;
        e.valeur = QString();
      }
    for (Date& e : dates)
      if (e.occupe) {
        e.occupe = false;
        e.valeur.reset();
      }
    utilisee = false;
  }
};

// The memory of this thread, made at its first read.
_Memoire* _memoire()
{
  // Kept for the life of the thread and reused from one read to the next; only its contents go
  // when a read ends.
  thread_local std::unique_ptr<_Memoire> m;
  if (!m)
    m = std::make_unique<_Memoire>();
  return m.get();
}

// The memory while a read lasts, or null (a plain pointer: no guard at each access).
thread_local _Memoire* _active = nullptr;

_Memoire* _memoireActive()
{
  return _active;
}

std::optional<QDateTime> _analyserDate(std::string_view s, bool versLocal);

} // namespace

// Only the outermost scope switches the memory on; inner ones just raise the depth and share what
// is already stored. Since the memory belongs to the thread, a scope must end on the thread where
// it began.
PorteeLecture::PorteeLecture()
{
  if (!_active)
    _active = _memoire();
  ++_active->profondeur;
}

PorteeLecture::~PorteeLecture()
{
  if (--_active->profondeur == 0) {
    // Emptied before the pointer is cleared, after which reads on this thread work without a
    // memory until the next scope.
    _active->vider();
    _active = nullptr;
  }
}

QString texteCommun(const json::Valeur& v)
{
  // A value that is not a text goes through its text form and is not remembered.
  if (!v.estTexte())
    return v.texteForme();
  const std::string_view s = v.utf8();
  _Memoire* m = _memoireActive();
  if (!m || s.size() > _Memoire::longueurMax)
    return v.texte();
  // Clearing the low bit gives the first place of a pair: a remainder of 301 becomes 300, so
  // places 300 and 301 are searched and their recent mark is number 150.
  const std::size_t i = (_Memoire::empreinte(s) % std::size(m->textes)) & ~std::size_t(1);
  for (std::size_t k = i; k < i + 2; ++k)
    if (_Memoire::meme(m->textes[k], s)) {
      m->recentsTextes[i / 2] = static_cast<std::uint8_t>(k - i);
      return m->textes[k].valeur;
    }
  // On a miss the place not met last is replaced: with a mark of 0 the second place is taken, and
  // the mark then becomes 1. A frequent text thus survives a single newcomer in its pair.
  const std::size_t k = i + (1 - m->recentsTextes[i / 2]);
  m->recentsTextes[i / 2] = static_cast<std::uint8_t>(k - i);
  _Memoire::Texte& e = m->textes[k];
  _Memoire::noter(e, s);
  e.valeur = v.texte();
  // Without this the closing scope would skip the sweep and the text would outlive the read.
  m->utilisee = true;
  return e.valeur;
}

std::optional<QDateTime> analyserDate(std::string_view s, bool versLocal)
{
  // Results are the same with or without the memory; it only saves parsing a text again, as for a
  // date shared by many rows.
  _Memoire* m = _memoireActive();
  if (!m || s.size() > _Memoire::longueurMax)
    return _analyserDate(s, versLocal);
  // Two places for each text: the one it was found in, else the older of the two is taken.
  const std::size_t i = ((_Memoire::empreinte(s) + versLocal) % std::size(m->dates)) & ~std::size_t(1);
  for (std::size_t k = i; k < i + 2; ++k) {
    _Memoire::Date& d = m->dates[k];
    if (_Memoire::meme(d, s) && d.versLocal == versLocal) {
      m->recentes[i / 2] = static_cast<std::uint8_t>(k - i);
      return d.valeur;
    }
  }
  const std::size_t k = i + (1 - m->recentes[i / 2]);
  m->recentes[i / 2] = static_cast<std::uint8_t>(k - i);
  _Memoire::Date& e = m->dates[k];
  e.valeur = _analyserDate(s, versLocal);
  _Memoire::noter(e, s);
  e.versLocal = versLocal;
  m->utilisee = true;
  return e.valeur;
}

namespace {

std::optional<QDateTime> _analyserDate(std::string_view s, bool versLocal)
{
  // Comes before the local conversions below. A date found in the memory does not pass here, which
  // is one reason the memory must not outlast a read.
  plateforme::suivreFuseauLocal();
  const std::size_t n = s.size();
  std::size_t i = 0;
  // Reads exactly combien digits. On failure neither the position nor the value changes, which the
  // optional parts below rely on.
  const auto chiffres = [&](std::size_t& j, int combien, int& valeur) {
    if (j + static_cast<std::size_t>(combien) > n)
      return false;
    int v = 0;
    for (int k = 0; k < combien; ++k) {
      const char c = s[j + static_cast<std::size_t>(k)];
      if (!_chiffre(c))
        return false;
      v = v * 10 + (c - '0');
    }
    j += static_cast<std::size_t>(combien);
    valeur = v;
    return true;
  };
  // Two digits, after an optional colon.
  const auto suite = [&](int& valeur) {
    // Works on a copy of the position, so a failed try does not swallow the colon: in "14:3" the
    // colon stays unread and the final length check refuses the text.
    std::size_t j = i;
    if (j < n && s[j] == ':')
      ++j;
    if (!chiffres(j, 2, valeur))
      return false;
    i = j;
    return true;
  };

  int an = 0, mois = 0, jour = 0;
  if (!chiffres(i, 4, an))
    return std::nullopt;
  // Each dash is optional on its own, so "2024-03-05" and "20240305" give the same day.
  if (i < n && s[i] == '-')
    ++i;
  if (!chiffres(i, 2, mois))
    return std::nullopt;
  if (i < n && s[i] == '-')
    ++i;
  if (!chiffres(i, 2, jour))
    return std::nullopt;
  const QDate d(an, mois, jour);
  // Refuses days the calendar lacks, such as 2023-02-30.
  if (!d.isValid())
    return std::nullopt;
  if (i == n)
    return d.startOfDay(); // local midnight, or the first instant of a day that has none

  if (s[i] != 'T' && s[i] != ' ')
    return std::nullopt;
  ++i;
  int heure = 0, minute = 0, seconde = 0, milli = 0;
  if (!chiffres(i, 2, heure))
    return std::nullopt;
  // The hour alone is enough: "T14" is 14:00:00. The chain stops at the first missing part, so a
  // fraction is read only after seconds.
  if (suite(minute) && suite(seconde) && i < n && (s[i] == '.' || s[i] == ',')) {
    ++i;
    const std::size_t debut = i;
    while (i < n && _chiffre(s[i])) {
      // Digits past the third are consumed but dropped, without rounding: ".1239" gives 123 ms.
      if (i - debut < 3)
        milli = milli * 10 + (s[i] - '0');
      ++i;
    }
    if (i == debut)
      return std::nullopt;
    // Pads short fractions to milliseconds: ".5" reads as 5, then is multiplied by ten twice to
    // give 500.
    for (std::size_t k = i - debut; k < 3; ++k)
      milli *= 10;
  }
  bool zone = false;
  int decalage = 0;
  if (i < n && s[i] == 'Z') {
    zone = true;
    ++i;
  } else if (i < n && (s[i] == '+' || s[i] == '-')) {
    const int signe = s[i] == '-' ? -1 : 1;
    ++i;
    int hh = 0, mm = 0;
    if (!chiffres(i, 2, hh))
      return std::nullopt;
    // The result is ignored because offset minutes are optional: "+01" leaves mm at 0, while
    // "+01:30" and "+0130" both give 5400 seconds.
    suite(mm);
    zone = true;
    decalage = signe * (hh * 3600 + mm * 60);
  }
  if (i != n)
    return std::nullopt;
  // Also refuses hours and seconds out of range, such as 24:00 or a 60th second.
  const QTime t(heure, minute, seconde, milli);
  if (!t.isValid())
    return std::nullopt;

  if (zone) {
    if (versLocal) {
      // The instant, then local time: what toLocalTime() does with it, without the UTC value.
      constexpr qint64 jourUnix = 2440588; // the Julian day of 1970-01-01
      // For 1970-01-02T00:30+01:00: one day is 86400000, plus 1800000 for the time, minus 3600000
      // for the offset, giving 84600000, or 23:30 UTC on 1 January.
      const qint64 ms =
          (d.toJulianDay() - jourUnix) * 86400000 + t.msecsSinceStartOfDay() - qint64(decalage) * 1000;
      return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    }
    const QDateTime instant = QDateTime(d, t, Qt::UTC).addSecs(-decalage);
    // Without versLocal the wall time and offset of the text are kept; an offset of zero gives a
    // plain UTC value, whether written "Z" or "+00:00".
    return decalage == 0 ? instant : QDateTime(d, t, Qt::OffsetFromUTC, decalage);
  }
  // A text without a zone is taken as local time, whatever versLocal says.
  const QDateTime local(d, t, Qt::LocalTime);
  if (local.isValid())
    return local;
  // A wall time that the local zone skips: the same time with the offset in force before the
  // change, which lands after the gap, as the clocks moved.
  const QDateTime veille(d.addDays(-1), t, Qt::LocalTime);
  if (veille.isValid()) {
    // With clocks going from +1 to +2 at 02:00, a skipped 02:30 takes the previous day's +1,
    // becomes 01:30 UTC and comes back as 03:30 local.
    const QDateTime apres = QDateTime(d, t, Qt::UTC).addSecs(-veille.offsetFromUtc()).toLocalTime();
    if (apres.isValid())
      return apres;
  }
  // Last resort when neither attempt gives a valid time: the day is kept and its time lost.
  return d.startOfDay();
}

} // namespace

std::optional<QDateTime> lireDate(const json::Valeur& v)
{
  switch (v.type()) {
  case json::Type::Absent:
  case json::Type::Nul:
    return std::nullopt;
  case json::Type::Texte:
    return analyserDate(v.utf8());
  default: {
    // Other kinds are tried through their text form. The bytes need a name because analyserDate
    // receives only a view of them.
    const QByteArray texte = v.texteForme().toUtf8();
    return analyserDate(std::string_view(texte.constData(), static_cast<std::size_t>(texte.size())));
  }
  }
}

// Lenient: a value that is not a list gives an empty list. Order and duplicates are kept, and
// repeated short texts share one copy while a PorteeLecture is alive.
QStringList chaines(const json::Valeur& v)
{
  QStringList r;
  if (!v.estListe())
    return r;
  const auto items = v.elements();
  r.reserve(static_cast<qsizetype>(items.size()));
  for (const json::Valeur& item : items)
    r.push_back(texteCommun(item));
  return r;
}

// As chaines(), but duplicates collapse and order is lost.
QSet<QString> ensemble(const json::Valeur& v)
{
  QSet<QString> r;
  if (!v.estListe())
    return r;
  for (const json::Valeur& item : v.elements())
    r.insert(item.texteForme());
  return r;
}

CarteNombres nombres(const json::Valeur& v)
{
  CarteNombres r;
  if (!v.estObjet())
    return r;
  for (const auto& [cle, valeur] : v.entrees()) {
    const std::optional<double> d = dec(valeur);
    // Tests presence, not value: an entry of 0 is kept, while one that is null or unreadable is
    // left out instead of becoming 0.
    if (d)
      r.entrees.push_back({QString::fromUtf8(cle.data(), static_cast<qsizetype>(cle.size())), *d});
  }
  return r;
}

// An object always gives a pause, even when its start date cannot be read; only a value of another
// kind gives none.
std::optional<Pause> lirePause(const json::Valeur& v)
{
  if (!v.estObjet())
    return std::nullopt;
  return Pause{lireDate(v["debut"]), texteCommun(v["etape"])};
}

std::optional<Position> lirePosition(const json::Valeur& objet)
{
  const std::optional<double> latitude = dec(objet["latitude"]);
  const std::optional<double> longitude = dec(objet["longitude"]);
  // Both coordinates are needed: half a position counts as none.
  if (!latitude || !longitude)
    return std::nullopt;
  return Position{*latitude, *longitude};
}

QString joindre(std::initializer_list<QStringView> parties)
{
  QString r;
  for (const QStringView p : parties) {
    if (p.isEmpty())
      continue;
    // The space goes in only before a later non-empty part, so "a", "", "b" gives "a b" with no
    // double or trailing space.
    if (!r.isEmpty())
      r += QLatin1Char(' ');
    r += p;
  }
  return r;
}

QStringList lignes(const QString& texte)
{
  QStringList r;
  for (const QStringView ligne : QStringView(texte).split(QLatin1Char('\n'))) {
    // Trimming also removes the carriage return of Windows line ends, and lines holding only
    // blanks disappear. The pieces are views into texte, hence the copy made when one is kept.
    const QStringView t = ligne.trimmed();
    if (!t.isEmpty())
      r.push_back(t.toString());
  }
  return r;
}

namespace lire {

// Always throws. The callers count on that: after it they go straight on to read or return the
// value. For the key "id" the message names « id » and then what was expected.
void echec(std::string_view cle, const char* attendu)
{
  throw json::ErreurLecture("Réponse inattendue du serveur : « " + std::string(cle) + " » " + attendu + ".");
}

namespace champ {

qint64 entierRequis(const json::Valeur& v, std::string_view cle)
{
  if (!v.estEntier())
    echec(cle, "doit être un entier");
  return v.entier();
}

qint64 entier(const json::Valeur& v, std::string_view cle, qint64 defaut)
{
  // Three outcomes: an integer is returned, null gives the default, and another kind throws. A
  // text such as "3" is therefore refused, unlike in decimal().
  if (v.estEntier())
    return v.entier();
  if (!v.estNul())
    echec(cle, "doit être un entier");
  return defaut;
}

std::optional<qint64> entierOptionnel(const json::Valeur& v, std::string_view cle)
{
  if (v.estEntier())
    return v.entier();
  if (!v.estNul())
    echec(cle, "doit être un entier");
  return std::nullopt;
}

// The tolerant form: a wrong kind gives nothing instead of an error. The unused key keeps the
// signature in line with its neighbours.
std::optional<qint64> entierSiEntier(const json::Valeur& v, std::string_view)
{
  if (v.estEntier())
    return v.entier();
  return std::nullopt;
}

QString texte(const json::Valeur& v, std::string_view cle, const char* defaut)
{
  if (v.estTexte())
    return v.texte();
  if (!v.estNul())
    echec(cle, "doit être un texte");
  return QString::fromUtf8(defaut);
}

// Does not throw on a wrong kind as texte() does: other values are turned into their text form,
// and only null takes the default.
QString texteDe(const json::Valeur& v, std::string_view, const char* defaut)
{
  if (v.estNul())
    return QString::fromUtf8(defaut);
  return v.texteForme();
}

std::optional<QString> texteOptionnel(const json::Valeur& v, std::string_view cle)
{
  if (v.estTexte())
    return v.texte();
  if (!v.estNul())
    echec(cle, "doit être un texte");
  return std::nullopt;
}

bool drapeau(const json::Valeur& v, std::string_view)
{
  // Only a real JSON true counts; the number 1 or the text "true" gives false without an error.
  return v.estBooleen() && v.booleen();
}

bool drapeauSaufFaux(const json::Valeur& v, std::string_view)
{
  // The mirror of drapeau(): only a real JSON false gives false, so null and other kinds read as
  // true.
  return !(v.estBooleen() && !v.booleen());
}

double decimal(const json::Valeur& v, std::string_view, double defaut)
{
  // The default covers unreadable values as well as null ones.
  return dec(v).value_or(defaut);
}

std::optional<double> decimalOptionnel(const json::Valeur& v, std::string_view)
{
  return dec(v);
}

std::optional<QDateTime> date(const json::Valeur& v, std::string_view)
{
  return lireDate(v);
}

json::Valeur objetRequis(const json::Valeur& v, std::string_view cle)
{
  if (!v.estObjet())
    echec(cle, "doit être un objet");
  return v;
}

json::Valeur objetOuRien(const json::Valeur& v, std::string_view cle)
{
  if (v.estObjet())
    return v;
  // Null becomes an empty value, so an optional nested object can be passed straight on to another
  // reader; a wrong kind still throws.
  if (!v.estNul())
    echec(cle, "doit être un objet");
  return {};
}

QList<qint64> entiers(const json::Valeur& v, std::string_view cle)
{
  QList<qint64> r;
  if (v.estNul())
    return r;
  if (!v.estListe())
    echec(cle, "doit être une liste d’entiers");
  for (const json::Valeur& item : v.elements()) {
    // One bad item fails the whole list, so the caller does not receive a silently shortened one.
    if (!item.estEntier())
      echec(cle, "doit être une liste d’entiers");
    r.push_back(item.entier());
  }
  return r;
}

QString texteCommun(const json::Valeur& v, std::string_view cle, const char* defaut)
{
  // Same checks as texte(), but the text comes from the shared memory. The modeles:: prefix is
  // needed because this function hides the outer one of the same name.
  if (v.estTexte())
    return modeles::texteCommun(v);
  if (!v.estNul())
    echec(cle, "doit être un texte");
  return QString::fromUtf8(defaut);
}

} // namespace champ

// From here on, the forms that take an object: each passes the key twice, once to find the value
// and once to name it in an error, and leaves the rules to its champ twin.
qint64 entierRequis(const json::Valeur& o, std::string_view cle)
{
  return champ::entierRequis(o[cle], cle);
}

qint64 entier(const json::Valeur& o, std::string_view cle, qint64 defaut)
{
  return champ::entier(o[cle], cle, defaut);
}

std::optional<qint64> entierOptionnel(const json::Valeur& o, std::string_view cle)
{
  return champ::entierOptionnel(o[cle], cle);
}

std::optional<qint64> entierSiEntier(const json::Valeur& o, std::string_view cle)
{
  return champ::entierSiEntier(o[cle], cle);
}

QString texte(const json::Valeur& o, std::string_view cle, const char* defaut)
{
  return champ::texte(o[cle], cle, defaut);
}

QString texteDe(const json::Valeur& o, std::string_view cle, const char* defaut)
{
  return champ::texteDe(o[cle], cle, defaut);
}

std::optional<QString> texteOptionnel(const json::Valeur& o, std::string_view cle)
{
  return champ::texteOptionnel(o[cle], cle);
}

bool drapeau(const json::Valeur& o, std::string_view cle)
{
  return champ::drapeau(o[cle], cle);
}

bool drapeauSaufFaux(const json::Valeur& o, std::string_view cle)
{
  return champ::drapeauSaufFaux(o[cle], cle);
}

double decimal(const json::Valeur& o, std::string_view cle, double defaut)
{
  return champ::decimal(o[cle], cle, defaut);
}

std::optional<double> decimalOptionnel(const json::Valeur& o, std::string_view cle)
{
  return champ::decimalOptionnel(o[cle], cle);
}

std::optional<QDateTime> date(const json::Valeur& o, std::string_view cle)
{
  return champ::date(o[cle], cle);
}

json::Valeur objetRequis(const json::Valeur& o, std::string_view cle)
{
  return champ::objetRequis(o[cle], cle);
}

json::Valeur objetOuRien(const json::Valeur& o, std::string_view cle)
{
  return champ::objetOuRien(o[cle], cle);
}

QList<qint64> entiers(const json::Valeur& o, std::string_view cle)
{
  return champ::entiers(o[cle], cle);
}

} // namespace lire

} // namespace modeles
