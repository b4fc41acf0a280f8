#pragma once

#include "admin/DumpWriter.h"
#include "db/ConnectionParams.h"

#include <QObject>
#include <QString>

#include <memory>

namespace calvenor {
class Job;
}

namespace calvenor::admin {

// A dump into a file in a worker thread with a connection of its own, so the window that
// started it stays responsive. The job copies the dump's settings when it is made; the file
// appears under its name only when the whole dump succeeded.
//
// Signals come queued to the job's own thread; progress at most about ten times a second and
// at each new object. Destroying the job cancels a running dump and waits for it.
class DumpJob : public QObject
{
    Q_OBJECT
public:
    // `params`: the account (its database is the one connected to); `settings`: objects,
    // options, names and Database of the dump to run (its connection is not used).
    DumpJob(const db::ConnectionParams& params, const DumpWriter& settings, const QString& path,
            QObject* parent = nullptr);
    ~DumpJob() override;

    void start();
    // Stops the dump soon; finished() then reports the cancel.
    void cancel();
    bool isRunning() const;

signals:
    void progress(const QString& tableName, int tableNum, int tableCount, int percent);
    // `error` is empty when the file was written.
    void finished(const QString& error);

private:
    void run(Job& job);

    db::ConnectionParams m_params;
    QString m_path;
    DumpWriter m_dump;
    std::unique_ptr<Job> m_job;
};

} // namespace calvenor::admin
