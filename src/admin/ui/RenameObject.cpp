#include "admin/ui/RenameObject.h"

#include "admin/AdminTexts.h"
#include "admin/RoutineCompiler.h"
#include "admin/ui/BackgroundRead.h"
#include "db/SqlText.h"
#include "session/Session.h"
#include "session/SessionQueries.h"

#include <QInputDialog>

namespace calvenor::admin {

void renameObjectAsked(session::Session& session, QWidget* parent, const QString& kind,
                       const QString& database, const QString& name, std::function<void()> renamed)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("formRenameObject"));
    dialog.setWindowTitle(adminText("routines.renameCaption").arg(name));
    dialog.setLabelText(adminText("routines.newName"));
    dialog.setTextValue(name);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString newName = dialog.textValue();
    if (newName.isEmpty() || newName == name)
        return;
    const QString owner = database.isEmpty() ? session.currentDatabase() : database;
    QObject* context = parent ? static_cast<QObject*>(parent) : &session;
    // A view is renamed as a table, which a result the user's session still reads may hold: the
    // way a navigator drop goes.
    if (kind == QLatin1String("Views")) {
        session::executeBesideSession(session, context,
                                      QStringLiteral("RENAME TABLE ") +
                                          db::quoteQualified(owner, name) + QStringLiteral(" TO ") +
                                          db::quoteQualified(owner, newName),
                                      [renamed = std::move(renamed)](bool ran) {
                                          if (ran && renamed)
                                              renamed();
                                      });
        return;
    }
    session::Session* shown = &session;
    readInBackground<bool>(
        session.connection(), context,
        [kind, owner, name, newName](db::Connection& reader, Job&) {
            renameObject(reader, kind, owner, name, newName);
            return true;
        },
        [renamed = std::move(renamed)](bool) {
            if (renamed)
                renamed();
        },
        [shown](const QString& error) { shown->showError(error); });
}

} // namespace calvenor::admin
