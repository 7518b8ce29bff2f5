/*
 * One optional day, shared by every caller, replaces the system's date in both readings; the time
 * of day stays the system's.
 */
#include "outils/horloge.h"

namespace horloge {

namespace {
std::optional<QDate>& _fixe()
{
  static std::optional<QDate> jour;
  return jour;
}
} // namespace

QDate aujourdhui()
{
  return _fixe().value_or(QDate::currentDate());
}

QDateTime maintenant()
{
  const QDateTime m = QDateTime::currentDateTime();
  return _fixe() ? QDateTime(*_fixe(), m.time()) : m;
}

void fixerAujourdhui(std::optional<QDate> jour)
{
  _fixe() = jour;
}

} // namespace horloge
