// Pins the process's local time zone.
#pragma once

#include <QByteArray>

#include <ctime>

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
