// The date reader against the reader it replaced (kept below as the reference): the same value,
// zone and wall time for every form, valid or not, in several zones, read alone or many times
// within one list.
#include "api/lecture_test.h"
#include "api/modeles.h"

#include <QTest>

#include <optional>
#include <string_view>

using namespace modeles;

namespace {

bool chiffre(char c)
{
  return c >= '0' && c <= '9';
}

// The previous reader, which built every value through QDateTime's own conversions.
std::optional<QDateTime> reference(std::string_view s, bool versLocal)
{
  const std::size_t n = s.size();
  std::size_t i = 0;
  const auto chiffres = [&](std::size_t& j, int combien, int& valeur) {
    if (j + static_cast<std::size_t>(combien) > n)
      return false;
    int v = 0;
    for (int k = 0; k < combien; ++k) {
      const char c = s[j + static_cast<std::size_t>(k)];
      if (!chiffre(c))
        return false;
      v = v * 10 + (c - '0');
    }
    j += static_cast<std::size_t>(combien);
    valeur = v;
    return true;
  };
  // Two digits, after an optional colon.
  const auto suite = [&](int& valeur) {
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
  if (i < n && s[i] == '-')
    ++i;
  if (!chiffres(i, 2, mois))
    return std::nullopt;
  if (i < n && s[i] == '-')
    ++i;
  if (!chiffres(i, 2, jour))
    return std::nullopt;
  const QDate d(an, mois, jour);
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
  if (suite(minute) && suite(seconde) && i < n && (s[i] == '.' || s[i] == ',')) {
    ++i;
    const std::size_t debut = i;
    while (i < n && chiffre(s[i])) {
      if (i - debut < 3)
        milli = milli * 10 + (s[i] - '0');
      ++i;
    }
    if (i == debut)
      return std::nullopt;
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
    suite(mm);
    zone = true;
    decalage = signe * (hh * 3600 + mm * 60);
  }
  if (i != n)
    return std::nullopt;
  const QTime t(heure, minute, seconde, milli);
  if (!t.isValid())
    return std::nullopt;

  if (zone) {
    const QDateTime instant = QDateTime(d, t, Qt::UTC).addSecs(-decalage);
    if (versLocal)
      return instant.toLocalTime();
    return decalage == 0 ? instant : QDateTime(d, t, Qt::OffsetFromUTC, decalage);
  }
  const QDateTime local(d, t, Qt::LocalTime);
  if (local.isValid())
    return local;
  // A wall time that the local zone skips: the same time with the offset in force before the
  // change, which lands after the gap, as the clocks moved.
  const QDateTime veille(d.addDays(-1), t, Qt::LocalTime);
  if (veille.isValid()) {
    const QDateTime apres = QDateTime(d, t, Qt::UTC).addSecs(-veille.offsetFromUtc()).toLocalTime();
    if (apres.isValid())
      return apres;
  }
  return d.startOfDay();
}

// Everything a caller can see of a result.
QString forme(const std::optional<QDateTime>& d)
{
  if (!d)
    return QStringLiteral("∅");
  if (!d->isValid())
    return QStringLiteral("invalide");
  return QStringLiteral("%1|%2|%3|%4|%5")
      .arg(d->toMSecsSinceEpoch())
      .arg(int(d->timeSpec()))
      .arg(d->offsetFromUtc())
      .arg(d->date().toString(Qt::ISODate), d->time().toString(Qt::ISODateWithMs));
}

const char* const zones[] = {"Europe/Paris", "America/Sao_Paulo", "Asia/Kolkata", "UTC", "Pacific/Chatham"};

} // namespace

class TestDates : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void cleanup() { fixerFuseau("Europe/Paris"); }

  void commeAvant_data()
  {
    QTest::addColumn<QByteArray>("texte");
    const char* const textes[] = {
        // what the server sends
        "2026-07-01T08:30:00Z", "2026-07-01", "2027-02-10T00:00:00+01:00", "2026-06-01T10:00:00+01:00",
        "2026-06-20T14:00:00.123456Z", "2026-06-20T14:00:00.5+05:30", "2026-06-20T14:00:00,25-03:00",
        // other accepted forms
        "20260701", "20260701T083000Z", "2026-07-01T08:30", "2026-07-01T08", "2026-07-01 08:30:00",
        "2026-07-01T08:30:00+0530", "2026-07-01T08:30:00-12", "2026-07-01T08:30:00+14:00",
        "2026-07-01T23:59:59.999-09:30", "2026-07-01T00:00:00-00:00",
        // days and instants at the edges
        "2024-02-29", "2024-02-29T12:00:00Z", "0001-01-01", "0001-01-01T00:00:00+01:00", "9999-12-31",
        "9999-12-31T23:59:59Z", "9999-12-31T23:00:00-05:00", "1970-01-01T00:00:00Z",
        "1969-12-31T23:59:59.999Z", "2026-03-29T02:30:00", "2026-03-29", "2026-10-25T02:30:00", "2018-11-04",
        "2018-11-04T00:30", "2018-11-04T03:00:00Z", "2026-07-01T24:00:00Z",
        // refused
        "", "2026", "2026-07", "2026-13-01", "2026-02-30", "2023-02-29", "0000-01-01T00:00:00Z",
        "2026-07-01T25:00", "2026-07-01T08:60", "2026-07-01T08:30:61Z", "2026-07-01T08:3",
        "2026-07-01T08:", "2026-07-01T08:30.5", "2026-07-01Z", "2026-07-01T08:30:00Z!", " 2026-07-01",
        "2026-07-01T08:30:00+5", "2026-07-01T08:30:00.", "2026-07-01T08:30:00+", "2026-07-01X08:30",
        "aujourd’hui", "2026-07-01T08:30:00 Z", "2026/07/01"};
    for (const char* t : textes)
      QTest::newRow(*t ? t : "vide") << QByteArray(t);
  }
  void commeAvant()
  {
    QFETCH(QByteArray, texte);
    const std::string_view s(texte.constData(), std::size_t(texte.size()));
    for (const char* zone : zones) {
      fixerFuseau(zone);
      for (const bool versLocal : {true, false}) {
        const QString attendu = forme(reference(s, versLocal));
        QCOMPARE(forme(analyserDate(s, versLocal)), attendu);
        // Within a list read the second meeting gives the value kept from the first.
        const PorteeLecture portee;
        QCOMPARE(forme(analyserDate(s, versLocal)), attendu);
        QCOMPARE(forme(analyserDate(s, versLocal)), attendu);
        QCOMPARE(forme(analyserDate(s, !versLocal)), forme(reference(s, !versLocal)));
      }
    }
  }

  // Dates met many times in one list, then the same list after a change of zone: the second read
  // follows the new zone.
  void liste_changementDeZone()
  {
    QByteArray texte = "[";
    for (int i = 0; i < 300; ++i)
      texte += QByteArray(i ? "," : "") + "{\"debut\":\"2026-07-0" + QByteArray::number(1 + i % 3) +
               (i % 2 ? "T08:30:00Z" : "") + "\",\"etape\":\"impression\"}";
    texte += "]";
    const auto lirePauses = [&] {
      return lireJson(texte, [](const json::Valeur& v) {
        return liste(v, [](const json::Valeur& p) { return *lirePause(p); });
      });
    };
    for (const char* zone : {"Europe/Paris", "Asia/Kolkata", "America/Sao_Paulo"}) {
      fixerFuseau(zone);
      const QList<Pause> pauses = lirePauses();
      QCOMPARE(pauses.size(), 300);
      for (int i = 0; i < pauses.size(); ++i) {
        const QByteArray d = "2026-07-0" + QByteArray::number(1 + i % 3) + (i % 2 ? "T08:30:00Z" : "");
        QCOMPARE(forme(pauses[i].debut),
                 forme(reference(std::string_view(d.constData(), std::size_t(d.size())), true)));
        QCOMPARE(pauses[i].etape, QStringLiteral("impression"));
      }
    }
  }
};

QTEST_APPLESS_MAIN(TestDates)
#include "test_dates.moc"
