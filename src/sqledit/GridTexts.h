#pragma once

#include <QString>

namespace calvenor::sqledit {

// A text of the grid's row clipboard, row import, BLOB viewer and master-detail browser from the
// subsystem's string table ("grid." keys); `fallback` when the table lacks it.
QString gridText(const char* key, const char* fallback);

} // namespace calvenor::sqledit
