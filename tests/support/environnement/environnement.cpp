// Linked into every test program: before main, the process takes the zone, the locale and the day
// its tests expect, so that a program gives the same result run alone, from CTest or under Wine,
// in any zone and across midnight.
#include "outils/horloge.h"
#include "support/fuseau.h"

#include <QByteArray>
#include <QDate>

namespace {

const bool _pret = [] {
#ifdef _WIN32
  fixerFuseau("CET-1CEST"); // the C runtime takes no zone names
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
