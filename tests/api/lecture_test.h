// Helpers of the model tests: read a JSON literal with a factory, pin the local time zone.
#pragma once

#include "api/json.h"
#include "support/fuseau.h"

#include <QByteArray>
#include <QDateTime>
#include <QTest>

// The model read by `fabrique` from the JSON text (the document lives during the read only).
template <class F> auto lireJson(const QByteArray& texte, F&& fabrique)
{
  const json::Document document = json::Document::analyser(texte);
  return fabrique(document.racine());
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
