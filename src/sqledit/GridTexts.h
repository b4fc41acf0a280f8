#pragma once

#include <QString>
#include <QStringList>

namespace calvenor::sqledit {

// A text of the grid's row clipboard, row import, BLOB viewer and master-detail browser from the
// subsystem's string table ("grid." keys); `fallback` when the table lacks it.
QString gridText(const char* key, const char* fallback);
// Every "grid." key the program asks for.
QStringList gridTextKeys();

} // namespace calvenor::sqledit
