#include "admin/ui/RenameObject.h"

#include "admin/AdminTexts.h"
#include "admin/RoutineCompiler.h"
#include "platform/Error.h"
#include "session/Session.h"
#include "widgets/WaitCursor.h"

#include <QInputDialog>

namespace calvenor::admin {

bool renameObjectAsked(session::Session& session, QWidget* parent, const QString& kind,
                       const QString& database, const QString& name)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("formRenameObject"));
    dialog.setWindowTitle(adminText("routines.renameCaption").arg(name));
    dialog.setLabelText(adminText("routines.newName"));
    dialog.setTextValue(name);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString newName = dialog.textValue();
    if (newName.isEmpty() || newName == name)
        return false;
    try {
        widgets::WaitCursor wait;
        renameObject(session.connection(), kind,
                     database.isEmpty() ? session.currentDatabase() : database, name, newName);
    } catch (const Error& e) {
        session.showError(e);
        return false;
    }
    return true;
}

} // namespace calvenor::admin
