#include "admin/DumpJob.h"

#include "db/Connection.h"
#include "platform/Error.h"

#include <QElapsedTimer>
#include <QThread>

namespace calvenor::admin {

DumpJob::DumpJob(const db::ConnectionParams& params, const DumpWriter& settings,
                 const QString& path, QObject* parent)
    : QObject(parent), m_params(params), m_path(path)
{
    m_dump.Assign(settings);
    m_dump.SetConnection(nullptr);
}

DumpJob::~DumpJob()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
        delete m_thread;
    }
}

void DumpJob::start()
{
    if (m_thread)
        return;
    m_thread = QThread::create([this] { run(); });
    m_thread->start();
}

void DumpJob::cancel()
{
    m_dump.cancel();
}

bool DumpJob::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void DumpJob::run()
{
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    int lastNum = -1;
    m_dump.SetOnBackupProgress([&](DumpWriter&, const QString& name, int num, int count,
                                   int percent) {
        if (num == lastNum && percent < 100 && sinceProgress.elapsed() < 100)
            return;
        lastNum = num;
        sinceProgress.restart();
        emit progress(name, num, count, percent);
    });
    QString error;
    try {
        db::Connection connection;
        connection.setParams(m_params);
        connection.open();
        m_dump.SetConnection(&connection);
        m_dump.BackupToFile(m_path);
        m_dump.SetConnection(nullptr);
    } catch (const Error& e) {
        m_dump.SetConnection(nullptr);
        error = e.message();
    }
    emit finished(error);
}

} // namespace calvenor::admin
