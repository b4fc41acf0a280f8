// Describe Object: the table named under the editor's caret in a dockable window.

#include "shell/ChooseObjectDatabaseDialog.h"
#include "shell/DescriptionDocks.h"
#include "shell/ExtraTexts.h"
#include "shell/MainWindow.h"

#include "admin/AdminTexts.h"
#include "admin/ResultRows.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlText.h"
#include "platform/Job.h"
#include "admin/ui/BackgroundRead.h"
#include "session/Session.h"
#include "sqledit/TableSql.h"
#include "sqledit/ui/TableWindow.h"

#include <QDockWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <Qsci/qsciscintilla.h>

namespace calvenor::shell {

namespace {

// A LIKE pattern that matches the name and nothing else.
QString exactLikePattern(const QString& name)
{
    QString pattern;
    for (const QChar c : name) {
        // The backslash is escaped too, so that one inside the name cannot act on the character
        // after it. For example, my_tab becomes my\_tab, which no longer matches myXtab. The
        // result is plain text that still has to be quoted for the statement.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

} // namespace

bool MainWindow::isKnownTable(const QString& name) const
{
    // Only the session's own list is consulted, without a query. Letter case is ignored, so Orders
    // is found when orders is listed.
    return m_session->tableNames().contains(name, Qt::CaseInsensitive);
}

// The search runs in the background, so this returns before the answer is known. The callback gets
// the database name, or an empty string when nothing was found or the choice was cancelled. After
// an error it is not called.
void MainWindow::findDatabaseOfTable(const QString& name, std::function<void(const QString&)> then)
{
    // Both statement texts are read here and copied into the worker's lambda, which therefore uses
    // no member of the window.
    const QString showDatabases = extraText("main.describe.ShowDatabases");
    const QString showTables = extraText("main.describe.ShowTables");
    statusBar()->showMessage(admin::adminText("window.loading"));
    auto finish = [this, then](const QStringList& found) {
        statusBar()->clearMessage();
        if (found.size() == 1) {
            then(found.first());
        } else if (found.size() > 1) {
            ChooseObjectDatabaseDialog dialog(this);
            dialog.setDatabases(found);
            then(dialog.exec() == QDialog::Accepted ? dialog.databaseName() : QString());
        } else {
            then({});
        }
    };
    admin::readInBackground<QStringList>(
        m_session->connection(), this,
        [name, showDatabases, showTables](db::Connection& reader, Job& job) {
            QStringList found;
            const QString like = reader.quoteString(exactLikePattern(name));
            const admin::ResultRows databases = admin::readRows(reader, showDatabases);
            for (const QStringList& row : databases.rows) {
                // Cancelling is checked between databases, so a query already running is finished
                // first.
                if (job.isCancelled())
                    break;
                const QString database = row.value(0);
                // The try block sits inside the loop so that one failing database is skipped and
                // the rest are still searched. A failure of the database list itself is not caught
                // here.
                try {
                    if (admin::readRows(reader, showTables.arg(db::quoteIdentifier(database), like))
                            .rowCount() > 0)
                        found.append(database);
                } catch (const db::DbError&) {
                    // A database the account may not list holds nothing for it.
                }
            }
            return found;
        },
        finish,
        [this](const QString& error) {
            statusBar()->clearMessage();
            m_session->showError(error);
        });
}

QDockWidget* MainWindow::showTableProperties(const QString& table, const QString& database)
{
    auto* frame = new sqledit::TableWindow(*m_session, this, tableWindowContext().tableScript);
    frame->setObjectName(QStringLiteral("frameTableProperties"));
    // The table and the description mode are set before openData is called.
    frame->setTable(sqledit::TableSql(database, table, QString()));
    frame->setDescriptionMode();
    auto* view = new DescriptionView(
        this, extraText("main.describe.Caption") + database + QLatin1Char('.') + table, frame);
    frame->openData();
    enableEditorActions();
    // The columns are what the user asked to see.
    if (auto* pages = frame->findChild<QTabWidget*>())
        pages->setCurrentIndex(1);
    return view;
}

void MainWindow::describeObject()
{
    QsciScintilla* editor = activeEditor();
    if (!editor || !m_session->isConnected())
        return;
    int line = 0;
    int index = 0;
    editor->getCursorPosition(&line, &index);
    const QString word = editor->wordAtLineIndex(line, index);
    if (word.isEmpty())
        return;
    // A name in the session's list is taken from the current database at once, even if other
    // databases have a table of that name.
    if (isKnownTable(word)) {
        showTableProperties(word, m_session->currentDatabase());
        return;
    }
    // The word is captured by value because the callback can run after this method has returned.
    findDatabaseOfTable(word, [this, word](const QString& database) {
        if (!database.isEmpty())
            showTableProperties(word, database);
    });
}

} // namespace calvenor::shell
