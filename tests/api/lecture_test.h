// Helpers of the model tests: read a JSON literal with a factory, pin the local time zone.
#pragma once

#include "api/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QTest>

#include <ctime>

// The model read by `fabrique` from the JSON text (the document lives during the read only).
template <class F> auto lireJson(const QByteArray& texte, F&& fabrique)
{
  const json::Document document = json::Document::analyser(texte);
  return fabrique(document.racine());
}

// Sets the local time zone of the process, for tests of local-time rules. Where the C library
// does not take zone names from TZ, the zone stays the system's: tests compare instants, and the
// tests of a given zone's days check that the zone took first.
inline void fixerFuseau(const char* fuseau)
{
  qputenv("TZ", fuseau);
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
}

// True when the local zone skips midnight of 4 November 2018 (São Paulo's summer time start), so
// that the tests of such a day can run.
inline bool minuitSaute()
{
  return !QDateTime(QDate(2018, 11, 4), QTime(0, 0)).isValid();
}

inline QDateTime local(int a, int m, int j, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
  return QDateTime(QDate(a, m, j), QTime(h, mi, s, ms), Qt::LocalTime);
}

inline QDateTime utc(int a, int m, int j, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
  return QDateTime(QDate(a, m, j), QTime(h, mi, s, ms), Qt::UTC);
}
