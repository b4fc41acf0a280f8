#pragma once

#include <QString>

namespace calvenor::admin {

// A text of this subsystem's string table (":/admin/strings.txt", lines "id=text"), by id.
// An unknown id gives the id itself, so a missing text shows up rather than vanishing.
QString adminText(const char* id);

} // namespace calvenor::admin
