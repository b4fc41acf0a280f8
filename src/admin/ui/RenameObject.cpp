#include "admin/ui/RenameObject.h"

#include "admin/AdminTexts.h"
#include "admin/RoutineCompiler.h"
#include "admin/RoutineRename.h"
#include "admin/ui/BackgroundRead.h"
#include "db/SqlText.h"
#include "session/Session.h"
#include "session/SessionQueries.h"

#include <QInputDialog>

#include <optional>

namespace calvenor::admin {

namespace {

// What the rename question adds about a routine's grants the account cannot carry over.
QString grantsNote(const RoutineGrants& grants, const QString& name)
{
    if (!grants.readable)
        return adminText("routines.renameGrantsUnreadable").arg(name);
    if (!grants.notGrantable.isEmpty())
        return adminText("routines.renameGrantsNotGrantable")
            .arg(grants.notGrantable.join(QStringLiteral(", ")), name);
    return {};
}

// `grants`: a routine's grants as read for the question, which the rename gives again.
void askAndRename(session::Session& session, QWidget* parent, const QString& kind,
                  const QString& owner, const QString& name, std::optional<RoutineGrants> grants,
                  std::function<void()> renamed)
{
    const QString note = grants ? grantsNote(*grants, name) : QString();
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("formRenameObject"));
    dialog.setWindowTitle(adminText("routines.renameCaption").arg(name));
    QString label = adminText("routines.newName");
    if (!note.isEmpty())
        label = note + QStringLiteral("\n\n") + label;
    dialog.setLabelText(label);
    dialog.setTextValue(name);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString newName = dialog.textValue();
    if (newName.isEmpty() || newName == name)
        return;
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
    const bool warned = !note.isEmpty();
    readInBackground<bool>(
        session.connection(), context,
        [kind, owner, name, newName, warned, grants](db::Connection& reader, Job&) {
            renameObject(reader, kind, owner, name, newName, warned, grants ? &*grants : nullptr);
            return true;
        },
        [renamed = std::move(renamed)](bool) {
            if (renamed)
                renamed();
        },
        [shown](const QString& error) { shown->showError(error); });
}

} // namespace

void renameObjectAsked(session::Session& session, QWidget* parent, const QString& kind,
                       const QString& database, const QString& name, std::function<void()> renamed)
{
    const QString owner = database.isEmpty() ? session.currentDatabase() : database;
    if (kind != QLatin1String("Procedures") && kind != QLatin1String("Functions")) {
        askAndRename(session, parent, kind, owner, name, std::nullopt, std::move(renamed));
        return;
    }
    // A routine's grants go with it: the question tells first what of them cannot follow.
    QObject* context = parent ? static_cast<QObject*>(parent) : &session;
    session::Session* asking = &session;
    readInBackground<RoutineGrants>(
        session.connection(), context,
        [kind, owner, name](db::Connection& reader, Job&) {
            return readRoutineGrants(reader, kind, owner, name);
        },
        // A parent closed meanwhile stops the read: no question comes.
        [=, renamed = std::move(renamed)](RoutineGrants grants) mutable {
            askAndRename(*asking, parent, kind, owner, name, std::move(grants), std::move(renamed));
        },
        [asking](const QString& error) { asking->showError(error); });
}

} // namespace calvenor::admin
