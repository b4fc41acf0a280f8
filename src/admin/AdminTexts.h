#pragma once

#include <QString>

namespace calvenor::admin {

// A text of this subsystem's string table (":/admin/strings.json"), by id; %1, %2 are filled
// in by the caller.
// An unknown id gives the id itself, so a missing text shows up rather than vanishing.
QString adminText(const char* id);

} // namespace calvenor::admin
