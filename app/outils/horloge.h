// Today and now as the application reads them: the system's clock, or a day fixed by a test, so
// that the screens and their checks agree on the day even across midnight.
#pragma once

#include <QDate>
#include <QDateTime>

#include <optional>

namespace horloge {

QDate aujourdhui();
// The local time now; on the fixed day when one is fixed.
QDateTime maintenant();
// Fixes the day that `aujourdhui` answers, or gives the system's back with nullopt.
void fixerAujourdhui(std::optional<QDate> jour);

} // namespace horloge
