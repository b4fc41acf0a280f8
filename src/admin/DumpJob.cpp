#include "admin/DumpJob.h"

#include "db/Connection.h"
#include "platform/Error.h"
#include "platform/Job.h"

namespace calvenor::admin {

DumpJob::DumpJob(const db::ConnectionParams& params, const DumpWriter& settings,
                 const QString& path, QObject* parent)
    : QObject(parent), m_params(params), m_path(path)
{
    m_dump.assign(settings);
    m_dump.setConnection(nullptr);
}

DumpJob::~DumpJob() = default; // the job cancels a running dump and waits for it

void DumpJob::start()
{
    if (m_job)
        return;
    m_job = std::make_unique<Job>([this](Job& job) { run(job); });
    // The dump polls its own flag between rows and objects.
    m_job->setCancelHook([this] { m_dump.cancel(); });
    connect(m_job.get(), &Job::finished, this, &DumpJob::finished);
    m_job->start();
}

void DumpJob::cancel()
{
    if (m_job)
        m_job->cancel();
    else
        m_dump.cancel();
}

bool DumpJob::isRunning() const
{
    return m_job && m_job->isRunning();
}

void DumpJob::run(Job& job)
{
    int lastNum = -1;
    m_dump.setOnBackupProgress(
        [&](DumpWriter&, const QString& name, int num, int count, int percent) {
            // Each new object and the end of one are shown at once; rows in between are throttled.
            if (!job.progressDue(num != lastNum || percent >= 100))
                return;
            lastNum = num;
            emit progress(name, num, count, percent);
        });
    try {
        db::Connection connection;
        connection.setParams(m_params);
        connection.open();
        m_dump.setConnection(&connection);
        m_dump.backupToFile(m_path);
        m_dump.setConnection(nullptr);
    } catch (const Error&) {
        m_dump.setConnection(nullptr);
        throw;
    }
}

} // namespace calvenor::admin
