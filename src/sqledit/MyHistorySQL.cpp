/*
 * Keeps a history of SQL statements in a table file. addStatement loads the file into the table,
 * trims it, appends the statement and saves, so a table must be set first. An Error from any of
 * these steps ends in m_lastError and a false result instead of reaching the caller.
 */
#include "sqledit/MyHistorySQL.h"

#include "platform/Error.h"
#include "resources/sqledit/SqlEditStrings.h"
#include "sqledit/TableFile.h"

#include <QDateTime>

namespace calvenor::sqledit {

namespace {
const QString SqlField = QStringLiteral("sql");
const QString OwnerField = QStringLiteral("owner");
const QString DateField = QStringLiteral("date");
} // namespace

QList<db::MemTable::FieldDef> THsitory::fieldDefs()
{
    // The order matters: appendStatement passes its values by position.
    return {{SqlField, db::MemTable::Type::Memo, 0},
            {OwnerField, db::MemTable::Type::String, OwnerLength},
            {DateField, db::MemTable::Type::String, DateLength}};
}

QString THsitory::fileNameOf(const QString& directory)
{
    return tableFilePath(directory, QStringLiteral("history.vtd"));
}

THsitory::THsitory(QObject* parent) : QObject(parent)
{
}

void THsitory::setDirectory(const QString& directory)
{
    m_directory = directory;
}

void THsitory::setTable(db::MemTable* table)
{
    m_table = table;
}

db::MemTable& THsitory::checkedTable() const
{
    if (!m_table)
        throw Error(QStringLiteral("The SQL history has no table"));
    return *m_table;
}

bool THsitory::addStatement(const QString& sql, const QString& owner)
{
    // A switched-off history counts as success, not as failure.
    if (!m_enabled)
        return true;
    try {
        loadHistory();
        trimHistory();
        appendStatement(sql, owner);
        saveHistory();
    } catch (const Error& e) {
        m_lastError = text(TextId::HistoryNotSaved).arg(e.message());
        // The signal is sent for the first failure of a series; m_failing holds back the rest
        // until a save succeeds.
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

void THsitory::loadHistory()
{
    loadTableFile(checkedTable(), fileName());
}

void THsitory::saveHistory()
{
    checkedTable().save(fileName());
}

void THsitory::trimHistory()
{
    keepNewestRows(checkedTable(), MaxRows);
}

bool THsitory::deleteDuplicate(const QString& text)
{
    return deleteFirstRow(checkedTable(), SqlField, text);
}

void THsitory::appendStatement(const QString& sql, const QString& owner)
{
    const QString statement = sql.trimmed();
    // Compares the trimmed text, the form in which statements are stored, so a repeated statement
    // moves to the end with a new date.
    deleteDuplicate(statement);
    checkedTable().append({statement, owner, dateText(QDateTime::currentDateTime(), m_locale)});
}

QString THsitory::dateText(const QDateTime& when, const QLocale& locale)
{
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // A QTime has no time zone to print, so "HH:mm:ss t" is cut to "HH:mm:ss"; the trim below
    // removes the blank left over.
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormat.trimmed());
}

} // namespace calvenor::sqledit
