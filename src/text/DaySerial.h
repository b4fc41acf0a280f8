#pragma once

#include <QDate>
#include <QTime>

namespace calvenor::text {

// The spreadsheet serial of a date and time of day (an invalid time counts as midnight): days
// since day zero and the fraction of the day, as the double at or just above the exact value,
// so that a reader that cuts the fraction to whole seconds finds the same second (the nearest
// double may lie just below it: 1970-01-01 00:00:01 would read back as midnight).
double daySerial(const QDate& date, const QTime& time);

} // namespace calvenor::text
