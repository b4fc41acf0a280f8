#pragma once

#include <QString>

namespace calvenor::admin {

// Whole kilobytes of a size in bytes as storage windows count them: the remainder dropped, an
// empty or unreadable value (a view) counting as 0.
qint64 wholeKilobytes(const QString& bytes);

// "<n> KB".
QString kilobyteText(qint64 kb);

// A bar's share of the total in percent, with one decimal ("12.5 %"); 0 % of a zero total.
QString percentText(qint64 part, qint64 total);

} // namespace calvenor::admin
