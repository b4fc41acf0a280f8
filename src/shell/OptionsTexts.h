#pragma once

#include <QString>

namespace calvenor::shell {

// A text of the options dialog: the entry "options.<id>" of the string table
// ":/session/strings.json"; an unknown id gives the id itself.
QString optionsText(const char* id);
QString optionsText(const QString& id);

} // namespace calvenor::shell
