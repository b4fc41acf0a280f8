#include "admin/DatabaseTransfer.h"

#include "admin/AdminTexts.h"
#include "admin/DumpWriter.h"
#include "admin/ScriptSink.h"
#include "admin/DumpCatalog.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Job.h"

namespace calvenor::admin {

namespace {

// Undoes what a stopped copy left in the target's session and database.
void discardPartialCopy(db::Connection& target, const QStringList& tables)
{
    if (target.hasPendingExecute()) {
        try {
            target.endExecute();
        } catch (const db::DbError&) {
            // the statement the copy stopped at
        }
    }
    try {
        // A copy stopped half way holds its transaction, its lock and the script's settings.
        target.execute(QStringLiteral("ROLLBACK"));
        target.execute(QStringLiteral("UNLOCK TABLES"));
        target.execute(
            QStringLiteral("SET autocommit = 1, FOREIGN_KEY_CHECKS = 1, UNIQUE_CHECKS = 1"));
        for (const QString& table : tables) {
            target.execute(QStringLiteral("DROP TABLE IF EXISTS ") +
                           db::quoteIdentifier(DumpWriter::stagingName(table)));
        }
    } catch (const db::DbError&) {
        // the session is gone: the server dropped the transaction and the locks with it
    }
}

// After the target's session was lost: drops the staging tables from a session of its own
// (the server rolled back the rest with the lost session).
void dropStagingTables(const db::Connection& lost, const QStringList& tables)
{
    try {
        db::ConnectionParams params = lost.params();
        params.database = lost.database();
        db::Connection fresh;
        fresh.setParams(params);
        fresh.open();
        for (const QString& table : tables) {
            fresh.execute(QStringLiteral("DROP TABLE IF EXISTS ") +
                          db::quoteIdentifier(DumpWriter::stagingName(table)));
        }
    } catch (const Error&) {
        // the server cannot be reached: the copy keeps its staging name
    }
}

} // namespace

void prepareTransferDump(DumpWriter& dump, bool structure, bool data)
{
    TMyDumpObjects objects;
    if (structure)
        objects |= DumpObject::Tables;
    if (data)
        objects |= DumpObject::Data;
    dump.setObjects(objects);
    DumpOptions options;
    options.AddDrop = true;
    options.AddLock = true;
    options.DisableKeys = true;
    options.UseExtSyntax = true;
    options.UseDelayedIns = false;
    options.GenerateHeader = false;
    options.ClientScript = true;
    dump.setOptions(options);
    dump.setLineBreak("\n");
    dump.setReplaceWhenComplete(true);
}

TableTransferResult transferTable(DumpWriter& dump, db::Connection& target,
                                  const QStringList& tables)
{
    QList<QStringList> names;
    for (const QString& table : tables)
        names.append(QStringList{table});
    dump.setTableNameList(names);
    ScriptSink sink(target);
    try {
        dump.backup(sink);
        sink.finish();
    } catch (const Error&) {
        if (!sink.error()) {
            // the source failed, or the run was cancelled
            if (target.isConnected())
                discardPartialCopy(target, tables);
            else
                dropStagingTables(target, tables);
            throw;
        }
    }
    if (!sink.error())
        return {};
    TableTransferResult result{false, sink.error()->message(), false};
    result.connectionLost = !target.isConnected() || sink.error()->isConnectionLost();
    if (result.connectionLost)
        dropStagingTables(target, tables);
    else
        discardPartialCopy(target, tables);
    return result;
}

qint64 transferStatementLength(db::Connection& target)
{
    // Past a megabyte a longer statement saves nothing more and only holds more in memory.
    constexpr qint64 Longest = 1024 * 1024;
    constexpr qint64 Room = 16 * 1024; // for the statement's head and a row beyond the length
    db::Query q(&target);
    q.setMacroCheck(false);
    q.setFetchAll(true);
    q.setSql(QStringLiteral("SELECT @@max_allowed_packet"));
    q.open();
    const qint64 packet = q.rowCount() ? q.text(0, 0).toLongLong() : 0;
    return qBound<qint64>(16384, packet - Room, Longest);
}

bool ensureTargetDatabase(db::Connection& source, const QString& sourceDatabase,
                          db::Connection& target, const QString& database)
{
    if (database.isEmpty())
        return false;
    // Character set and collation of a database, no row when there is none.
    auto charsetOf = [](db::Connection& c, const QString& name) {
        db::Query q(&c);
        q.setMacroCheck(false);
        q.setFetchAll(true);
        q.setSql(QString::fromLatin1(catalog::DatabaseCharset).arg(c.quoteString(name)));
        q.open();
        return q.rowCount() == 0 ? QStringList() : QStringList{q.text(0, 0), q.text(0, 1)};
    };
    if (!charsetOf(target, database).isEmpty())
        return false;
    const QStringList charset = charsetOf(source, sourceDatabase);
    if (charset.isEmpty()) {
        target.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS ") +
                       db::quoteIdentifier(database));
    } else {
        target.execute(QString::fromLatin1(catalog::CreateDatabaseLike)
                           .arg(db::quoteIdentifier(database), target.quoteString(charset[0]),
                                target.quoteString(charset[1])));
    }
    return true;
}

DatabaseTransfer::DatabaseTransfer(TransferSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_dump(std::make_unique<DumpWriter>())
{
}

DatabaseTransfer::~DatabaseTransfer()
{
    m_job.reset(); // cancels a running transfer and waits for it
}

void DatabaseTransfer::start()
{
    if (m_job)
        return;
    m_job = std::make_unique<Job>([this](Job& job) { run(job); });
    connect(m_job.get(), &Job::finished, this, &DatabaseTransfer::finished);
    m_job->start();
}

void DatabaseTransfer::cancel()
{
    if (m_job)
        m_job->cancel();
}

bool DatabaseTransfer::isRunning() const
{
    return m_job && m_job->isRunning();
}

void DatabaseTransfer::run(Job& job)
{
    const QString dots = QStringLiteral(" ....... ");
    db::Connection source;
    source.setParams(m_settings.source);
    source.open();
    db::ConnectionParams targetParams = m_settings.target;
    targetParams.charset = m_settings.source.charset; // the script's bytes, as they are
    targetParams.database.clear();                    // it may have to be created first
    db::Connection target;
    target.setParams(targetParams);
    target.open();
    const QString targetDatabase = m_settings.target.database;
    if (ensureTargetDatabase(source, source.database(), target, targetDatabase))
        emit logLine(adminText("transfer.logCreatedDatabase") + dots + targetDatabase);
    target.setDatabase(targetDatabase);
    emit logLine(adminText("transfer.logConnected") + dots + targetDatabase);
    job.setCancelHook([&] {
        m_dump->cancel();
        target.cancelRunningStatement();
    });
    struct Unhook
    {
        Job& job;
        ~Unhook() { job.setCancelHook({}); }
    } unhook{job};

    // Tables first, in their order; the views after them, in one run that orders them by the
    // views they read from. Without the structure views hold nothing to copy.
    QStringList tables;
    QStringList views;
    {
        db::Query kinds(&source);
        kinds.setMacroCheck(false);
        kinds.setFetchAll(true);
        kinds.setSql(
            QString::fromLatin1(catalog::TablesOf).arg(source.quoteString(source.database())));
        kinds.open();
        QStringList viewNames;
        for (int r = 0; r < kinds.rowCount(); ++r) {
            if (kinds.text(r, 1) == QLatin1String("VIEW"))
                viewNames.append(kinds.text(r, 0));
        }
        for (const QString& name : m_settings.tables) {
            if (!viewNames.contains(name))
                tables.append(name);
            else if (m_settings.structure)
                views.append(name);
        }
    }
    QList<QStringList> steps;
    for (const QString& table : tables)
        steps.append(QStringList{table});
    if (!views.isEmpty())
        steps.append(views);

    emit logLine(adminText("transfer.logStart") + dots + source.database());
    prepareTransferDump(*m_dump, m_settings.structure, m_settings.data);
    m_dump->setStatementLength(transferStatementLength(target));
    m_dump->setConnection(&source);
    const int total = int(tables.size() + views.size());
    int done = 0;
    QStringList failed;
    try {
        for (const QStringList& step : steps) {
            if (job.isCancelled())
                throw Error(adminText("transfer.cancelled"));
            const QString names = step.join(QStringLiteral(", "));
            TableTransferResult result;
            try {
                result = transferTable(*m_dump, target, step);
            } catch (const Error& e) {
                emit logLine(adminText("transfer.logFailed") + dots + names + QStringLiteral(": ") +
                             e.message());
                throw;
            }
            emit logLine(adminText("transfer.logExport") + dots + names);
            if (result.ok) {
                for (const QString& name : step) {
                    ++done;
                    emit logLine(adminText("transfer.logTransferred") + dots + name);
                    emit tableDone(name, true, done, total);
                }
                continue;
            }
            emit logLine(adminText("transfer.logFailed") + dots + names + QStringLiteral(": ") +
                         result.error);
            failed.append(step);
            for (const QString& name : step)
                emit tableDone(name, false, done, total);
            if (result.connectionLost)
                throw Error(result.error);
        }
    } catch (const Error&) {
        m_dump->setConnection(nullptr);
        target.close();
        emit logLine(adminText("transfer.logDisconnected") + dots + targetDatabase);
        throw;
    }
    m_dump->setConnection(nullptr);
    emit logLine(adminText("transfer.logFinish") + dots + source.database());
    target.close();
    emit logLine(adminText("transfer.logDisconnected") + dots + targetDatabase);
    if (!failed.isEmpty())
        throw Error(adminText("transfer.failed").arg(failed.join(QStringLiteral(", "))));
}

} // namespace calvenor::admin
