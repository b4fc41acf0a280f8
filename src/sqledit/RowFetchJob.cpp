#include "sqledit/RowFetchJob.h"

#include "db/Connection.h" // before Query.h, which needs it complete
#include "db/Query.h"
#include "db/Row.h"
#include "platform/Error.h"
#include "platform/Job.h"

namespace calvenor::sqledit {

namespace {

// Rows per block: small enough that Cancel is seen soon, large enough that the query's thread
// adds few blocks a second.
constexpr int BlockRows = 500;

} // namespace

RowFetchJob::RowFetchJob(db::Query& query, QObject* parent) : QObject(parent), m_query(&query)
{
    const qint64 already = query.rowCount();
    m_job = std::make_unique<Job>([this, &query, already](Job& job) {
        qint64 read = already;
        while (!job.isCancelled()) {
            std::deque<db::Row> rows;
            const int n = query.readDetached(rows, BlockRows);
            read += n;
            if (n > 0) {
                std::lock_guard lock(m_mutex);
                m_blocks.push_back(std::move(rows));
                if (!m_deliveryPosted) {
                    m_deliveryPosted = true;
                    QMetaObject::invokeMethod(this, &RowFetchJob::deliver, Qt::QueuedConnection);
                }
            }
            if (job.progressDue())
                emit progress(read);
            if (n < BlockRows) {
                m_reachedEnd = true;
                break;
            }
        }
    });
    connect(m_job.get(), &Job::finished, this, &RowFetchJob::complete);
}

RowFetchJob::~RowFetchJob()
{
    stop();
}

void RowFetchJob::start()
{
    if (!m_query || m_job->isRunning() || m_done)
        return;
    db::Connection* connection = m_query->connection();
    if (connection && connection->streamOwner() == m_query) {
        // The stream is on the connection that windows send on: a statement sent meanwhile
        // waits for the read to stop before the connection drains the stream.
        connection->setBusy([this] { stop(); });
        m_busySet = true;
    }
    m_job->start();
}

void RowFetchJob::cancel()
{
    m_job->cancel();
}

void RowFetchJob::stop()
{
    if (m_done || !m_job->isRunning())
        return;
    m_job->cancel();
    m_job->wait();
    complete();
}

bool RowFetchJob::isRunning() const
{
    return m_job->isRunning() && !m_done;
}

void RowFetchJob::deliver()
{
    std::deque<std::deque<db::Row>> blocks;
    {
        std::lock_guard lock(m_mutex);
        blocks.swap(m_blocks);
        m_deliveryPosted = false;
    }
    for (std::deque<db::Row>& rows : blocks) {
        if (m_query)
            m_query->appendRows(std::move(rows));
    }
}

void RowFetchJob::complete()
{
    if (m_done)
        return;
    m_done = true;
    deliver();
    if (m_busySet && m_query && m_query->connection()) {
        m_busySet = false;
        m_query->connection()->setBusy(nullptr);
    }
    QString error;
    bool whole = false;
    if (m_reachedEnd && m_query) {
        // The end of the stream (or its error) is taken on the query's own thread.
        try {
            m_query->fetchMore();
            whole = m_query->isFetchComplete();
        } catch (const Error& e) {
            error = e.message();
        }
    }
    emit finished(error, whole);
}

} // namespace calvenor::sqledit
