/*
 * Records executed SQL in a table that is reloaded from its file, trimmed, extended and written
 * back on each recording. addStatement runs these steps in order and turns an Error from any of
 * them into a false result and, at the first failure, a signal. The steps that touch rows need
 * setTable to have been called.
 */
#include "session/SqlHistory.h"

#include "db/SqlText.h"
#include "platform/Error.h"
#include "platform/TextTable.h"
#include "session/TableFile.h"

#include <QDateTime>

namespace calvenor::session {

namespace {
const QString SqlField = QStringLiteral("sql");
const QString OwnerField = QStringLiteral("owner");
const QString DateField = QStringLiteral("date");
} // namespace

QList<db::MemTable::FieldDef> SqlHistory::fieldDefs()
{
    // appendStatement passes its values by position, so this order and the one there must change
    // together.
    return {{SqlField, db::MemTable::Type::Memo, 0},
            {OwnerField, db::MemTable::Type::String, OwnerLength},
            {DateField, db::MemTable::Type::String, DateLength}};
}

QString SqlHistory::fileNameOf(const QString& directory)
{
    return tableFilePath(directory, QStringLiteral("history.vtd"));
}

SqlHistory::SqlHistory(QObject* parent) : QObject(parent) {}

void SqlHistory::setDirectory(const QString& directory)
{
    m_directory = directory;
}

void SqlHistory::setTable(db::MemTable* table)
{
    m_table = table;
}

db::MemTable& SqlHistory::checkedTable() const
{
    // The guarded pointer is null when no table was set and also once the table was destroyed.
    if (!m_table)
        throw Error(QStringLiteral("The SQL history has no table"));
    return *m_table;
}

bool SqlHistory::addStatement(const QString& sql, const QString& owner)
{
    if (!m_enabled)
        return true;
    try {
        loadHistory();
        // Trimming precedes the append: 101 loaded rows are cut to 100, and the new one makes 101
        // again.
        trimHistory();
        appendStatement(sql, owner);
        saveHistory();
    } catch (const Error& e) {
        // The text lives in the SQL editor's string table, whose feature the history is.
        m_lastError = TextTable::forSubsystem(QStringLiteral("sqledit"))
                          .text(u"HistoryNotSaved")
                          .arg(e.message());
        // Three failures in a row emit one signal, though the last error is renewed each time; a
        // success rearms it.
        if (!m_failing) {
            m_failing = true;
            emit historyFailed(m_lastError);
        }
        return false;
    }
    m_lastError.clear();
    m_failing = false;
    return true;
}

void SqlHistory::loadHistory()
{
    loadTableFile(checkedTable(), fileName());
}

void SqlHistory::saveHistory()
{
    checkedTable().save(fileName());
}

void SqlHistory::trimHistory()
{
    keepNewestRows(checkedTable(), MaxRows);
}

bool SqlHistory::deleteDuplicate(const QString& text)
{
    return deleteFirstRow(checkedTable(), SqlField, text);
}

void SqlHistory::appendStatement(const QString& sql, const QString& owner)
{
    // Passwords stay out of the file, masked as the output pane shows them.
    const QString statement = db::maskPasswords(sql.trimmed());
    // The rows hold masked text, so the search for an older copy must use the masked statement
    // too.
    deleteDuplicate(statement);
    checkedTable().append({statement, owner, dateText(QDateTime::currentDateTime(), m_locale)});
}

QString SqlHistory::dateText(const QDateTime& when, const QLocale& locale)
{
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // In Qt time formats "t" stands for the time zone: "HH:mm:ss t" loses the letter here, and
    // trimmed() below removes the space left over.
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormat.trimmed());
}

} // namespace calvenor::session
