/*
 * Counts whole milliseconds since day zero as an integer and divides only once, so 1899-12-31
 * 06:00 gives 1.25.
 */
#include "text/DaySerial.h"

#include "text/DateTimeFormat.h"

#include <cmath>
#include <limits>

namespace calvenor::text {

double daySerial(const QDate& date, const QTime& time)
{
    constexpr qint64 msPerDay = 86400000;
    const qint64 total =
        dayZero().daysTo(date) * msPerDay + (time.isValid() ? time.msecsSinceStartOfDay() : 0);
    double v = double(total) / double(msPerDay);
    // In double the product could round up to total and hide that v lies below it.
    if (static_cast<long double>(v) * msPerDay < static_cast<long double>(total))
        v = std::nextafter(v, std::numeric_limits<double>::infinity());
    return v;
}

} // namespace calvenor::text
