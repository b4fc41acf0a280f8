/*
 * Gives a dump its output and its run state, and leaves the SQL itself to DumpRun. Each backup()
 * wraps its sink, the m_sql list or a device, in a DumpOutput and hands it to run(), and
 * backupToFile() goes through the device form with a temporary file. run() and cancel() share
 * m_running and m_cancelled: cancel() may come from another thread, so m_running changes only
 * under m_cancelMutex. The two static helpers set up a fresh DumpWriter for one object and return
 * its text.
 */
#include "admin/DumpWriter.h"

#include "admin/AdminTexts.h"
#include "admin/DumpNames.h"
#include "admin/DumpOutput.h"
#include "admin/DumpRun.h"
#include "db/Connection.h"
#include "db/SqlText.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace calvenor::admin {

// --- DumpWriter ------------------------------------------------------------------------------

DumpWriter::DumpWriter(db::Connection* connection) : m_connection(connection) {}

DumpWriter::~DumpWriter() = default;

db::Connection* DumpWriter::Connection() const
{
    return m_connection;
}

void DumpWriter::setConnection(db::Connection* connection)
{
    m_connection = connection;
}

// Compares joined texts, not lists: with "\n" as line break, {"a", "b"} counts as equal to
// {"a\nb"} and the present list stays as it is.
void DumpWriter::setSQL(const QStringList& lines)
{
    if (lines.join(QString::fromLatin1(m_lineBreak)) != Text())
        m_sql = lines;
}

QString DumpWriter::Text() const
{
    return m_sql.join(QString::fromLatin1(m_lineBreak));
}

QString DumpWriter::tableNames() const
{
    return quoteNameList(m_tableNames);
}

void DumpWriter::setTableNames(const QString& names)
{
    m_tableNames = parseNameList(names);
}

QString DumpWriter::storedProcNames() const
{
    return quoteNameList(m_procNames);
}

void DumpWriter::setStoredProcNames(const QString& names)
{
    m_procNames = parseNameList(names);
}

// The progress and note callbacks are not copied, nor is the state of a running dump.
void DumpWriter::assign(const DumpWriter& other)
{
    m_connection = other.m_connection;
    setSQL(other.m_sql);
    m_debug = other.m_debug;
    m_objects = other.m_objects;
    m_options = other.m_options;
    m_tableNames = other.m_tableNames;
    m_procNames = other.m_procNames;
    m_database = other.m_database;
    m_lineBreak = other.m_lineBreak;
    m_replaceWhenComplete = other.m_replaceWhenComplete;
    m_stagingNames = other.m_stagingNames;
    m_target = other.m_target;
    m_statementLength = other.m_statementLength;
}

// The prefix takes 6 of the 64 characters, so a table name of 60 loses its last 2.
QString DumpWriter::stagingName(const QString& table) const
{
    if (const auto it = m_stagingNames.constFind(table); it != m_stagingNames.cend())
        return *it;
    // At most 64 characters, the longest name a table may have.
    return (QStringLiteral("#copy#") + table).left(64);
}

void DumpWriter::run(DumpOutput& out)
{
    db::Connection* connection = m_connection;
    if (!connection)
        throw Error(adminText("dump.noConnection"));
    if (!connection->isConnected())
        connection->open();
    {
        // From here until finish(), cancel() can reach the connection; it is already open by then.
        std::lock_guard lock(m_cancelMutex);
        m_running = connection;
    }
    auto finish = [&] {
        std::lock_guard lock(m_cancelMutex);
        m_running = nullptr;
        m_cancelled = false;
    };
    try {
        // The flush stays inside the try, so an error while writing out the last bytes also goes
        // through finish().
        DumpRun(*this, *connection, out).execute();
        out.flush();
    } catch (const db::DbError&) {
        // Has to be read before finish(), which clears the flag. A cancelled statement comes back
        // as an ordinary server error, and this flag alone tells the two apart.
        const bool cancelled = isCancelled();
        finish();
        if (cancelled)
            throw Error(adminText("dump.cancelled"));
        throw;
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void DumpWriter::backup()
{
    m_sql.clear();
    DumpOutput out(&m_sql, nullptr, m_lineBreak);
    run(out);
}

// With no list given to the output, SQL() and Text() still hold the script of an earlier backup().
void DumpWriter::backup(QIODevice& device)
{
    DumpOutput out(nullptr, &device, m_lineBreak);
    run(out);
}

void DumpWriter::backupToFile(const QString& path)
{
    // The temporary file sits in the target's own folder, so the rename stays within one file
    // system. A throw before the rename leaves auto-remove on, which deletes the half-written file
    // and leaves an existing `path` untouched.
    const QFileInfo info(path);
    // A script holds data and may hold password hashes: it stays readable by its owner alone,
    // as the temporary file is created.
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw Error(adminText("dump.cannotWrite").arg(path, file.errorString()));
    file.setObjectName(path);
    backup(file);
    // Qt still buffers the last bytes, so a full disk may show up only here; it must be found
    // before the old file is replaced.
    if (!file.flush())
        throw Error(adminText("dump.cannotWrite").arg(path, file.errorString()));
    const QByteArray from = QFile::encodeName(file.fileName());
    const QByteArray to = QFile::encodeName(info.absoluteFilePath());
    // std::rename replaces an existing target on POSIX systems, where QFile::rename would refuse.
    if (std::rename(from.constData(), to.constData()) != 0)
        throw Error(
            adminText("dump.cannotWrite").arg(path, QString::fromLocal8Bit(strerror(errno))));
    file.setAutoRemove(false);
}

void DumpWriter::cancel()
{
    // Held across the call below, so finish() cannot end the run while the connection is being
    // told to stop. The flag is set first, so that run() finds it when the statement fails.
    std::lock_guard lock(m_cancelMutex);
    m_cancelled = true;
    if (m_running)
        m_running->cancelRunningStatement();
}

QString DumpWriter::quoteName(const QString& name)
{
    if (name.isEmpty())
        return {};
    return db::quoteQualified(splitQualifiedName(name));
}

QString DumpWriter::procedureDDL(db::Connection& connection, const QString& database,
                                 const QString& name)
{
    DumpWriter dump(&connection);
    dump.setObjects(DumpObject::StoredProcs);
    dump.options().GenerateHeader = false;
    dump.options().AddDrop = false;
    dump.options().ClientScript = false;
    // Set as parts, not parsed from text, so a routine called "a.b" stays one name.
    dump.m_procNames = {database.isEmpty() ? QStringList{name} : QStringList{database, name}};
    dump.backup();
    return dump.Text();
}

QString DumpWriter::tableScript(db::Connection& connection, const QString& database,
                                const QString& table)
{
    DumpWriter dump(&connection);
    dump.setObjects(DumpObject::Tables);
    dump.options().GenerateHeader = false;
    dump.options().ClientScript = false;
    // The script names the table alone, both in DROP and CREATE: it is run where the user
    // chooses, and must not touch the source database there.
    dump.m_database = database;
    // A single part, so the table is looked up through m_database. Data is not among the objects,
    // so no rows are written.
    dump.m_tableNames = {QStringList{table}};
    dump.backup();
    return dump.Text();
}

} // namespace calvenor::admin
