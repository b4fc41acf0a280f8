#pragma once

#include "db/ConnectionParams.h"

#include <QObject>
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
    QStringList tables;          // bare names, in order
    bool structure = true;       // DROP TABLE IF EXISTS and CREATE TABLE
    bool data = true;            // the rows (TRUNCATE first when the structure is not copied)
};

// The outcome of one table.
struct TableTransferResult
{
    bool ok = true;
    QString error; // the failing statement's message when not ok
};

// Copies one table from the dump's connection to `target` by running its dump script there
// as it is written. A statement that fails on the target stops this table (the target's locks
// are released) and is returned as the failure; a failure on the source is thrown.
TableTransferResult transferTable(DumpWriter& dump, db::Connection& target, const QString& table);

// The dump settings of a transfer: structure and/or data of one table at a time, with DROP and
// LOCK statements, keys disabled around the rows, multi-row inserts, and the script's session
// settings (foreign-key checks off on the target while it loads).
void prepareTransferDump(DumpWriter& dump, bool structure, bool data);

// A transfer in a worker thread with connections of its own. Log lines (the texts of the
// "Info" log) and progress come queued to the job's thread; finished() once at the end (""
// when it ran through, else the error that ended it: a source failure, a cancel).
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
    void run(Job& job);

    TransferSettings m_settings;
    std::unique_ptr<Job> m_job;
    std::unique_ptr<DumpWriter> m_dump;
};

} // namespace calvenor::admin
