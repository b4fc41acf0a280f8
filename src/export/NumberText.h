#pragma once

#include <QStringView>

namespace calvenor::exporter {

// True for a decimal number ([+-]digits[.digits][e[+-]digits]) that no double holds: the
// nearest double reads back as another number (more significant digits than a double keeps,
// or beyond its range). False for anything else, numbers a double holds among them.
bool doubleLosesDigits(QStringView text);

} // namespace calvenor::exporter
