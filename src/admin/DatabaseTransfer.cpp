#include "admin/DatabaseTransfer.h"

#include "admin/AdminTexts.h"
#include "admin/DumpWriter.h"
#include "admin/ScriptSink.h"
#include "admin/DumpCatalog.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Job.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <mutex>

namespace calvenor::admin {

namespace {

// Undoes what a stopped copy left in the target's session and database.
void discardPartialCopy(db::Connection& target, const QStringList& staging)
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
        for (const QString& name : staging)
            target.execute(QStringLiteral("DROP TABLE IF EXISTS ") + db::quoteIdentifier(name));
    } catch (const db::DbError&) {
        // the session is gone: the server dropped the transaction and the locks with it
    }
}

// After the target's session was lost: drops the staging tables from a session of its own
// (the server rolled back the rest with the lost session). Returns the names it could not
// drop: the server cannot be reached, and a copy may be left there under that name.
QStringList dropStagingTables(const db::Connection& lost, const QStringList& staging)
{
    if (staging.isEmpty())
        return {};
    try {
        db::ConnectionParams params = lost.params();
        params.database = lost.database();
        db::Connection fresh;
        fresh.setParams(params);
        fresh.open();
        for (const QString& name : staging)
            fresh.execute(QStringLiteral("DROP TABLE IF EXISTS ") + db::quoteIdentifier(name));
    } catch (const Error&) {
        return staging;
    }
    return {};
}

// What a run tells of the copies it may have left on a target it could no longer reach.
QString leftOnTargetText(const db::Connection& target, const QStringList& staging)
{
    QStringList names;
    for (const QString& name : staging)
        names.append(db::quoteIdentifier(name));
    return adminText("transfer.leftOnTarget")
        .arg(db::quoteIdentifier(target.database()), names.join(QStringLiteral(", ")));
}

// Names for the copies of `tables` that no table of the target's current database holds:
// "#copy#<n>#<table>" with the lowest n that is free, within the 64 characters of a name. The
// copies are made under these names and dropped when they do not complete: never a table the
// run did not make. The names taken are read once per database; a name is free when it differs
// from each of them in more than letter case (however the server compares table names).
QHash<QString, QString> freeStagingNames(db::Connection& target, const QStringList& tables,
                                         TakenStagingNames& taken)
{
    const QString database = target.database();
    if (!taken.read || taken.database != database) {
        db::Query q(&target);
        q.setMacroCheck(false);
        q.setFetchAll(true);
        q.setSql(
            QString::fromLatin1(catalog::StagingNamesOf)
                .arg(target.quoteString(database), target.quoteString(QStringLiteral("#copy#%"))));
        q.open();
        taken.names.clear();
        for (int r = 0; r < q.rowCount(); ++r)
            taken.names.insert(q.text(r, 0).toCaseFolded());
        taken.database = database;
        taken.read = true;
    }
    QHash<QString, QString> names;
    for (const QString& table : tables) {
        for (int n = 1;; ++n) {
            const QString name = (QStringLiteral("#copy#%1#").arg(n) + table).left(64);
            const QString folded = name.toCaseFolded();
            if (taken.names.contains(folded))
                continue;
            // Taken from here on: a copy that could not be dropped may still hold it.
            taken.names.insert(folded);
            names.insert(table, name);
            break;
        }
    }
    return names;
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
                                  const QStringList& tables, TakenStagingNames* taken)
{
    TakenStagingNames ownTaken;
    QList<QStringList> names;
    for (const QString& table : tables)
        names.append(QStringList{table});
    dump.setTableNameList(names);
    const bool staged = dump.replaceWhenComplete() && dump.objects().testFlag(DumpObject::Tables);
    const QHash<QString, QString> stagingNames =
        staged ? freeStagingNames(target, tables, taken ? *taken : ownTaken)
               : QHash<QString, QString>();
    dump.setStagingNames(stagingNames);
    const QStringList staging = stagingNames.values();
    ScriptSink sink(target);
    try {
        dump.backup(sink);
        sink.finish();
    } catch (const Error& e) {
        if (!sink.error()) {
            // the source failed, or the run was cancelled
            if (target.isConnected()) {
                discardPartialCopy(target, staging);
                throw;
            }
            const QStringList left = dropStagingTables(target, staging);
            if (left.isEmpty())
                throw;
            throw Error(e.message() + QLatin1Char('\n') + leftOnTargetText(target, left));
        }
    }
    if (!sink.error())
        return {};
    TableTransferResult result{false, sink.error()->message(), false, {}};
    result.connectionLost = !target.isConnected() || sink.error()->isConnectionLost();
    if (result.connectionLost)
        result.leftOnTarget = dropStagingTables(target, staging);
    else
        discardPartialCopy(target, staging);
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
                          db::Connection& target, const QString& database, QStringList* mapped)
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
        const QString collation = target.dialect().collationFor(charset[1]);
        if (collation != charset[1] && mapped)
            mapped->append(charset[1] + QStringLiteral(" -> ") + collation);
        target.execute(QString::fromLatin1(catalog::CreateDatabaseLike)
                           .arg(db::quoteIdentifier(database), target.quoteString(charset[0]),
                                target.quoteString(collation)));
    }
    return true;
}

// What the worker uses, shared with it so that a transfer let go keeps it to the end; log lines
// and progress reach the owner while it exists.
struct DatabaseTransfer::Shared
{
    TransferSettings settings;
    DumpWriter dump;
    std::mutex ownerMutex; // guards owner
    DatabaseTransfer* owner = nullptr;

    void logLine(const QString& line)
    {
        std::lock_guard lock(ownerMutex);
        if (owner)
            emit owner->logLine(line);
    }

    void tableDone(const QString& table, bool ok, int done, int total)
    {
        std::lock_guard lock(ownerMutex);
        if (owner)
            emit owner->tableDone(table, ok, done, total);
    }
};

DatabaseTransfer::DatabaseTransfer(TransferSettings settings, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->settings = std::move(settings);
    m_shared->owner = this;
}

DatabaseTransfer::~DatabaseTransfer()
{
    {
        std::lock_guard lock(m_shared->ownerMutex);
        m_shared->owner = nullptr;
    }
    // A running transfer is cancelled (its statements killed on a helper thread) and ends on
    // its own; what it copied half way is undone there.
    if (m_job)
        m_job->setDetachable(true);
}

void DatabaseTransfer::start()
{
    if (m_job)
        return;
    m_job = std::make_unique<Job>([shared = m_shared](Job& job) { run(*shared, job); });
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

void DatabaseTransfer::run(Shared& shared, Job& job)
{
    const QString dots = QStringLiteral(" ....... ");
    db::Connection source;
    source.setParams(shared.settings.source);
    source.open();
    db::ConnectionParams targetParams = shared.settings.target;
    targetParams.charset = shared.settings.source.charset; // the script's bytes, as they are
    targetParams.database.clear();                         // it may have to be created first
    db::Connection target;
    target.setParams(targetParams);
    target.open();
    const QString targetDatabase = shared.settings.target.database;
    QStringList mapped;
    const bool created =
        ensureTargetDatabase(source, source.database(), target, targetDatabase, &mapped);
    // Each mapping is told once, not once for every table that uses it.
    struct Told
    {
        std::mutex mutex;
        QSet<QString> notes;
    };
    auto told = std::make_shared<Told>();
    auto logMapped = [&shared, dots, told](const QString& note) {
        {
            std::lock_guard lock(told->mutex);
            if (told->notes.contains(note))
                return;
            told->notes.insert(note);
        }
        shared.logLine(adminText("transfer.logCollation") + dots + note);
    };
    for (const QString& note : mapped)
        logMapped(note);
    if (created)
        shared.logLine(adminText("transfer.logCreatedDatabase") + dots + targetDatabase);
    target.setDatabase(targetDatabase);
    shared.logLine(adminText("transfer.logConnected") + dots + targetDatabase);
    job.setCancelHook([&] {
        shared.dump.cancel();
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
        for (const QString& name : shared.settings.tables) {
            if (!viewNames.contains(name))
                tables.append(name);
            else if (shared.settings.structure)
                views.append(name);
        }
    }
    QList<QStringList> steps;
    for (const QString& table : tables)
        steps.append(QStringList{table});
    if (!views.isEmpty())
        steps.append(views);

    shared.logLine(adminText("transfer.logStart") + dots + source.database());
    prepareTransferDump(shared.dump, shared.settings.structure, shared.settings.data);
    shared.dump.setStatementLength(transferStatementLength(target));
    shared.dump.setConnection(&source);
    shared.dump.setTargetServer(target.dialect());
    shared.dump.setOnNote(logMapped);
    const int total = int(tables.size() + views.size());
    int done = 0;
    QStringList failed;
    TakenStagingNames taken;
    try {
        for (const QStringList& step : steps) {
            if (job.isCancelled())
                throw Error(adminText("transfer.cancelled"));
            const QString names = step.join(QStringLiteral(", "));
            TableTransferResult result;
            try {
                result = transferTable(shared.dump, target, step, &taken);
            } catch (const Error& e) {
                shared.logLine(adminText("transfer.logFailed") + dots + names +
                               QStringLiteral(": ") + e.message());
                throw;
            }
            shared.logLine(adminText("transfer.logExport") + dots + names);
            if (result.ok) {
                for (const QString& name : step) {
                    ++done;
                    shared.logLine(adminText("transfer.logTransferred") + dots + name);
                    shared.tableDone(name, true, done, total);
                }
                continue;
            }
            shared.logLine(adminText("transfer.logFailed") + dots + names + QStringLiteral(": ") +
                           result.error);
            failed.append(step);
            for (const QString& name : step)
                shared.tableDone(name, false, done, total);
            if (result.connectionLost && !result.leftOnTarget.isEmpty())
                throw Error(result.error + QLatin1Char('\n') +
                            leftOnTargetText(target, result.leftOnTarget));
            if (result.connectionLost)
                throw Error(result.error);
        }
    } catch (const Error&) {
        shared.dump.setConnection(nullptr);
        target.close();
        shared.logLine(adminText("transfer.logDisconnected") + dots + targetDatabase);
        throw;
    }
    shared.dump.setConnection(nullptr);
    shared.logLine(adminText("transfer.logFinish") + dots + source.database());
    target.close();
    shared.logLine(adminText("transfer.logDisconnected") + dots + targetDatabase);
    if (!failed.isEmpty())
        throw Error(adminText("transfer.failed").arg(failed.join(QStringLiteral(", "))));
}

} // namespace calvenor::admin
