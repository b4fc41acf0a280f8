/*
 * Builds one SELECT ... INTO OUTFILE or LOAD DATA statement per table and runs them in turn on a
 * single connection. Backup and restore take the same course: get an open connection, clear the
 * cancel flag, settle the table list, then for each table test the flag, report progress and
 * execute. Both statements take the file path and the separators from the same helpers, so a file
 * loads as it was written as long as those settings stay unchanged in between. A failure leaves
 * the loop as an exception, so later tables are not touched.
 */
#include "admin/ServerBackup.h"

#include "admin/AdminTexts.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"

namespace calvenor::admin {

QString decodeLiteralText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The length test keeps a back-slash at the very end as plain text and the read of the
        // next character within bounds.
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        // Taking the second character here uses up the pair, so it cannot start another escape:
        // back-slash, back-slash, t gives a back-slash and a t, not a tab.
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '0':
            out += QChar(0);
            break;
        case 'Z':
            out += QChar(26);
            break;
        case 'b':
            out += QLatin1Char('\b');
            break;
        case '\\':
        case '\'':
        case '"':
            out += next;
            break;
        default:
            out += c;
            out += next;
        }
    }
    return out;
}

ServerBackup::ServerBackup(db::Connection* connection) : m_connection(connection) {}

// Opens a closed connection on demand; both runs call it first, because the helpers after it use
// the connection without a null check.
db::Connection& ServerBackup::checkedConnection() const
{
    if (!m_connection)
        throw db::DbError(0, adminText("dump.noConnection"));
    if (!m_connection->isConnected())
        m_connection->open();
    return *m_connection;
}

namespace {

// Every data file is written and read as bytes: each column's text goes out in its own character
// set and comes back into the same column unconverted (binary columns included). Left out, the
// load would read the file in the database's character set.
const QString DataFileCharacterSet = QStringLiteral("binary");

} // namespace

QString ServerBackup::dataFilePath(const QString& table) const
{
    QString name = table;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QChar(0), QLatin1Char('_'));
    QString folder = path;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name;
}

// Separators are decoded before they are quoted: the two characters "\t" become one tab, which the
// connection then escapes. Quoted undecoded, the back-slash itself would be escaped and the
// separator would be a back-slash and a t.
QString ServerBackup::fieldClauses(bool withEscape) const
{
    const db::Connection& c = *m_connection;
    QString out = QStringLiteral("FIELDS TERMINATED BY %1 OPTIONALLY ENCLOSED BY %2")
                      .arg(c.quoteString(decodeLiteralText(fieldsTerminatedBy)),
                           c.quoteString(decodeLiteralText(enclosedBy)));
    if (withEscape)
        out += QStringLiteral(" ESCAPED BY %1").arg(c.quoteString(decodeLiteralText(escapedBy)));
    out += QStringLiteral("\r\nLINES TERMINATED BY %1")
               .arg(c.quoteString(decodeLiteralText(linesTerminatedBy)));
    return out;
}

QString ServerBackup::backupStatement(const QString& table) const
{
    const db::Connection& c = *m_connection;
    QStringList columns;
    for (const QString& f : fields)
        columns.append(db::quoteIdentifier(f));
    // The file is written with the same escape character the import reads it with.
    // The file's character set is named both ways (see DataFileCharacterSet).
    return QStringLiteral("SELECT %1 INTO OUTFILE %2 CHARACTER SET %3\r\n%4\r\nFROM %5")
        .arg(columns.isEmpty() ? QStringLiteral("*") : columns.join(QStringLiteral(", ")),
             c.quoteString(dataFilePath(table)), DataFileCharacterSet, fieldClauses(true),
             db::quoteIdentifier(table));
}

// The pieces are appended in the order the LOAD DATA grammar demands. RestoreDuplicates::Error and
// BackupPriority::Default add no word. The IGNORE before INTO TABLE concerns duplicate keys, the
// later IGNORE n LINES skips the head of the file.
QString ServerBackup::restoreStatement(const QString& table) const
{
    const db::Connection& c = *m_connection;
    QString sql = QStringLiteral("LOAD DATA ");
    if (priority == BackupPriority::LowPriority)
        sql += QStringLiteral("LOW_PRIORITY ");
    else if (priority == BackupPriority::Concurrent)
        sql += QStringLiteral("CONCURRENT ");
    if (local)
        sql += QStringLiteral("LOCAL ");
    sql += QStringLiteral("INFILE %1\r\n").arg(c.quoteString(dataFilePath(table)));
    if (duplicates == RestoreDuplicates::Ignore)
        sql += QStringLiteral("IGNORE ");
    else if (duplicates == RestoreDuplicates::Replace)
        sql += QStringLiteral("REPLACE ");
    sql += QStringLiteral("INTO TABLE %1 CHARACTER SET %2\r\n")
               .arg(db::quoteIdentifier(table), DataFileCharacterSet);
    sql += fieldClauses(true);
    if (ignoreLines > 0)
        sql += QStringLiteral("\r\nIGNORE %1 LINES").arg(ignoreLines);
    if (!fields.isEmpty()) {
        QStringList columns;
        for (const QString& f : fields)
            columns.append(db::quoteIdentifier(f));
        sql += QStringLiteral("\r\n(%1)").arg(columns.join(QStringLiteral(", ")));
    }
    return sql;
}

QStringList ServerBackup::tables() const
{
    if (!tableNames.isEmpty())
        return tableNames;
    db::Query q(m_connection);
    q.setMacroCheck(false);
    q.setFetchAll(true);
    q.setSql(QStringLiteral("SHOW FULL TABLES WHERE Table_type <> 'VIEW'"));
    q.open();
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r)
        out.append(q.text(r, 0));
    return out;
}

// Relaxed order is enough, as the flag guards no other data.
void ServerBackup::checkCancel() const
{
    if (m_cancelled.load(std::memory_order_relaxed))
        throw Error(adminText("textdata.cancelled"));
}

void ServerBackup::backup()
{
    db::Connection& c = checkedConnection();
    // Cleared per run, so a cancel of an earlier run does not stop this one.
    m_cancelled = false;
    const QStringList list = tables();
    for (int i = 0; i < list.size(); ++i) {
        checkCancel();
        if (onProgress)
            onProgress(list[i], i, int(list.size()));
        // The server writes the file on its own host and refuses one that already exists, so a
        // second backup into the same folder fails at the first table whose file is still there.
        c.execute(backupStatement(list[i]));
    }
}

void ServerBackup::restore()
{
    db::Connection& c = checkedConnection();
    m_cancelled = false;
    const QStringList list = tables();
    for (int i = 0; i < list.size(); ++i) {
        checkCancel();
        if (onProgress)
            onProgress(list[i], i, int(list.size()));
        const QString sql = restoreStatement(list[i]);
        if (local)
            c.executeLocalLoad(sql, dataFilePath(list[i]));
        else
            c.execute(sql);
        // The info text belongs to the latest statement, so it is read before the next load.
        if (onTableMsg)
            onTableMsg(db::quoteIdentifier(list[i]), c.lastInfo());
    }
}

void ServerBackup::cancel()
{
    // The flag is set before the statement is stopped, so a loop that gets past that statement
    // still ends at its next check.
    m_cancelled = true;
    if (m_connection)
        m_connection->cancelRunningStatement();
}

} // namespace calvenor::admin
