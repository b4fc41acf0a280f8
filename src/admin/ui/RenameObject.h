#pragma once

#include <QString>

class QWidget;

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// "Rename" on a procedure, function, trigger or view of the navigator: asks the new name
// ("Rename <name>", "New Name") and renames the object in its database, the old one going only
// once the new one exists. kind is the node's folder ("Procedures", "Functions", "Triggers",
// "Views"). True when renamed; a failure is shown.
bool renameObjectAsked(session::Session& session, QWidget* parent, const QString& kind,
                       const QString& database, const QString& name);

} // namespace calvenor::admin
