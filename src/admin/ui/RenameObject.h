#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// "Rename" on a procedure, function, trigger or view of the navigator: asks the new name
// ("Rename <name>", "New Name") and renames the object in its database, the old one going only
// once the new one exists. kind is the node's folder ("Procedures", "Functions", "Triggers",
// "Views"). The rename runs beside the user's session, off the GUI thread; `renamed` comes on
// the GUI thread once the server renamed the object. A failure is shown; a parent closed first
// stops the rename and nothing is called. A routine's grants are read before the question, which
// says so when the account may not read them or give them all: the rename then goes without them.
void renameObjectAsked(session::Session& session, QWidget* parent, const QString& kind,
                       const QString& database, const QString& name, std::function<void()> renamed);

} // namespace calvenor::admin
