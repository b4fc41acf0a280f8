// Describe Object: the table named under the editor's caret in a dockable window.

#include "shell/ChooseObjectDatabaseDialog.h"
#include "shell/ExtraTexts.h"
#include "shell/MainWindow.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "session/Session.h"
#include "session/SessionQueries.h"
#include "sqledit/TableSql.h"
#include "sqledit/ui/TableWindow.h"

#include <QDockWidget>
#include <QTabWidget>
#include <Qsci/qsciscintilla.h>

namespace calvenor::shell {

namespace {

// A LIKE pattern that matches the name and nothing else.
QString exactLikePattern(const QString& name)
{
    QString pattern;
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

} // namespace

bool MainWindow::isKnownTable(const QString& name) const
{
    return m_session->tableNames().contains(name, Qt::CaseInsensitive);
}

QString MainWindow::findDatabaseOfTable(const QString& name)
{
    QStringList found;
    std::unique_ptr<db::Query> databases =
        session::openQuery(*m_session, extraText("main.describe.ShowDatabases"));
    if (!databases || !databases->isActive())
        return {};
    const QString like = m_session->connection().quoteString(exactLikePattern(name));
    for (databases->first(); !databases->eof(); databases->next()) {
        const QString database = databases->text(0);
        std::unique_ptr<db::Query> tables = session::openQuery(
            *m_session,
            extraText("main.describe.ShowTables").arg(db::quoteIdentifier(database), like));
        if (tables && tables->isActive() && !tables->eof())
            found.append(database);
    }
    if (found.size() == 1)
        return found.first();
    if (found.size() > 1) {
        ChooseObjectDatabaseDialog dialog(this);
        dialog.setDatabases(found);
        if (dialog.exec() == QDialog::Accepted)
            return dialog.databaseName();
    }
    return {};
}

QDockWidget* MainWindow::showTableProperties(const QString& table, const QString& database)
{
    auto* dock = new QDockWidget(this);
    dock->setObjectName(QStringLiteral("DockableForm"));
    dock->setAttribute(Qt::WA_DeleteOnClose);
    dock->setWindowTitle(extraText("main.describe.Caption") + database + QLatin1Char('.') + table);
    auto* frame = new sqledit::TableWindow(*m_session, this, tableWindowContext().tableScript);
    frame->setObjectName(QStringLiteral("frameTableProperties"));
    frame->setTable(sqledit::TableSql(database, table, QString()));
    dock->setWidget(frame);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->setFloating(true);
    frame->openData();
    enableEditorActions();
    // The columns are what the user asked to see.
    if (auto* pages = frame->findChild<QTabWidget*>())
        pages->setCurrentIndex(1);
    dock->show();
    return dock;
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
    if (isKnownTable(word)) {
        showTableProperties(word, m_session->currentDatabase());
        return;
    }
    const QString database = findDatabaseOfTable(word);
    if (!database.isEmpty())
        showTableProperties(word, database);
}

} // namespace calvenor::shell
