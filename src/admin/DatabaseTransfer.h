#pragma once

#include "db/ConnectionParams.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace calvenor {
class Job;
}

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

class DumpWriter;

// What one transfer copies, and where to.
struct TransferSettings
{
    db::ConnectionParams source; // its database is the one copied
    db::ConnectionParams target; // its database receives the tables
    QStringList tables;          // bare names of tables and views, in order
    bool structure = true;       // the tables' structure and triggers, and the views
    bool data = true;            // the rows (TRUNCATE first when the structure is not copied)
};

// The outcome of one table.
struct TableTransferResult
{
    bool ok = true;
    QString error;               // the failing statement's message when not ok
    bool connectionLost = false; // the target's connection is gone
    QStringList leftOnTarget;    // copies the target may still hold: it could not be reached
};

// The staging names ("#copy#...") a target database holds, read once and kept for the copies
// of one run.
struct TakenStagingNames
{
    bool read = false;
    QString database;
    QSet<QString> names; // case-folded
};

// Copies tables (or views) from the dump's connection to `target` by running their dump script
// there as it is written. A statement that fails on the target stops the copy and is returned
// as the failure; a failure on the source is thrown. Either way what the copy left on the
// target is undone while the target's session lives (the staging table dropped, an open
// transaction rolled back, locks and the script's session settings released), so the tables of
// the target stay as they were.
// `taken` (when given) keeps the staging names the target holds from one call to the next.
TableTransferResult transferTable(DumpWriter& dump, db::Connection& target,
                                  const QStringList& tables, TakenStagingNames* taken = nullptr);

// The dump settings of a transfer: structure and/or data of one table at a time, with DROP and
// LOCK statements, keys disabled around the rows, multi-row inserts, the script's session
// settings (foreign-key checks off on the target while it loads), and each table replaced only
// once its copy is complete.
void prepareTransferDump(DumpWriter& dump, bool structure, bool data);

// The length of the multi-row INSERTs a transfer sends to `target`: long statements, so that the
// target parses and commits few of them, within what the target takes (its max_allowed_packet).
qint64 transferStatementLength(db::Connection& target);

// Makes `database` exist on the target, with the source database's character set and collation
// when it is created (a collation the target lacks mapped to its nearest one: "from -> to" is
// added to `mapped`). Returns whether it was created.
bool ensureTargetDatabase(db::Connection& source, const QString& sourceDatabase,
                          db::Connection& target, const QString& database,
                          QStringList* mapped = nullptr);

// A transfer in a worker thread with connections of its own: the tables in their order, then
// the views (each after the views it reads), creating the target database when it is missing.
// Log lines (the texts of the "Info" log) and progress come queued to the job's thread;
// finished() once at the end ("" when every table arrived, else the error that ended the run —
// a source failure, a lost target connection, a cancel — or the list of tables that failed).
// Destroyed while it runs, the transfer is cancelled and left to end on its own worker
// (Job::waitForDetached waits for it); nothing is emitted any more.
class DatabaseTransfer : public QObject
{
    Q_OBJECT
public:
    explicit DatabaseTransfer(TransferSettings settings, QObject* parent = nullptr);
    ~DatabaseTransfer() override;

    void start();
    void cancel();
    bool isRunning() const;
    Job* job() const { return m_job.get(); }

signals:
    void logLine(const QString& line);
    void tableDone(const QString& table, bool ok, int done, int total);
    void finished(const QString& error);

private:
    struct Shared;
    static void run(Shared& shared, Job& job);

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<Job> m_job;
};

} // namespace calvenor::admin
