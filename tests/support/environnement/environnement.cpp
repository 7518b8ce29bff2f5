// Linked into every test program: before main, the process takes the zone, the locale and the day
// its tests expect, so that a program gives the same result run alone, from CTest or under Wine,
// in any zone and across midnight.
#include "outils/horloge.h"
#include "support/fuseau.h"

#include <QByteArray>
#include <QDate>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// The system's zone has Paris's rules: UTC+1, summer time from the last Sunday of March to the last
// of October (lancer_qt.py gives Wine that zone).
bool _zoneDeParis()
{
  TIME_ZONE_INFORMATION z{};
  if (GetTimeZoneInformation(&z) == TIME_ZONE_ID_INVALID)
    return false;
  return z.Bias == -60 && z.DaylightBias == -60 && z.DaylightDate.wMonth == 3 && z.DaylightDate.wDay == 5 &&
         z.StandardDate.wMonth == 10 && z.StandardDate.wDay == 5;
}
#endif

const bool _pret = [] {
#ifdef _WIN32
  // The C runtime takes no zone names, and the summer time of a TZ of its own follows the United
  // States' rules: the system's zone when it is Paris's, else a TZ right in winter and in summer.
  if (_zoneDeParis()) {
    qunsetenv("TZ");
    _tzset();
  } else {
    fixerFuseau("CET-1CEST");
  }
#else
  fixerFuseau("Europe/Paris");
#endif
  qputenv("LC_ALL", "C.UTF-8");
  qunsetenv("LANGUAGE");
  // One day for the whole run, read by the screens, by the tests and by the local server.
  const QDate jour = QDate::currentDate();
  horloge::fixerAujourdhui(jour);
  qputenv("TENZAL_AUJOURDHUI", jour.toString(Qt::ISODate).toLatin1());
  return true;
}();

} // namespace
