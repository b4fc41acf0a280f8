#include "sqledit/RowFetchJob.h"

#include "db/Connection.h" // before Query.h, which needs it complete
#include "db/Query.h"
#include "db/Row.h"
#include "platform/Error.h"
#include "platform/Job.h"

#include <QElapsedTimer>

#include <algorithm>

namespace calvenor::sqledit {

namespace {

// Rows per block: small enough that Cancel is seen soon, large enough that the query's thread
// adds few blocks a second.
constexpr int BlockRows = 500;
// The query's thread adds the rows read in slices of at most this many (one insertion each for
// the views), and stops adding after this long in one event: the rest comes in the next one, so
// the window paints and takes input in between however far the reader is ahead.
constexpr int SliceRows = 1000;
constexpr qint64 SliceBudgetMs = 15;

} // namespace

RowFetchJob::RowFetchJob(db::Query& query, QObject* parent) : QObject(parent), m_query(&query)
{
    const qint64 already = query.rowCount();
    m_job = std::make_unique<Job>([this, &query, already](Job& job) {
        qint64 read = already;
        qint64 left = m_limit < 0 ? -1 : m_limit;
        while (!job.isCancelled() && left != 0) {
            std::deque<db::Row> rows;
            const int want = left < 0 ? BlockRows : int(std::min<qint64>(left, BlockRows));
            const int n = query.readDetached(rows, want);
            read += n;
            if (left > 0)
                left -= n;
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
            if (n < want) {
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
    db::Connection* connection = m_query->streamConnection();
    if (connection && connection->streamOwner() == m_query) {
        // A statement sent on the stream's connection meanwhile, or a read of the query on its
        // own thread, waits for the read to stop first.
        connection->setBusy([this] { stop(); });
        m_busyConnection = connection;
    }
    m_job->start();
}

void RowFetchJob::cancel()
{
    m_job->cancel();
}

void RowFetchJob::stop()
{
    if (m_done || (!m_job->isRunning() && !m_completeWhenDelivered))
        return;
    if (m_job->isRunning()) {
        m_job->cancel();
        m_job->wait();
    }
    finish();
}

bool RowFetchJob::isRunning() const
{
    return (m_job->isRunning() || m_completeWhenDelivered) && !m_done;
}

void RowFetchJob::deliver()
{
    if (deliverRows(false) && m_completeWhenDelivered && !m_done)
        finish();
}

bool RowFetchJob::deliverRows(bool all)
{
    QElapsedTimer spent;
    spent.start();
    for (;;) {
        std::deque<db::Row> slice;
        {
            std::lock_guard lock(m_mutex);
            if (m_blocks.empty()) {
                m_deliveryPosted = false;
                return true;
            }
            if (!all && spent.elapsed() >= SliceBudgetMs) {
                // The rest in a later event; the posted delivery stays pending.
                QMetaObject::invokeMethod(this, &RowFetchJob::deliver, Qt::QueuedConnection);
                return false;
            }
            // Whole blocks up to the slice size, then part of the next.
            while (!m_blocks.empty() && slice.size() < size_t(SliceRows)) {
                std::deque<db::Row>& block = m_blocks.front();
                while (!block.empty() && slice.size() < size_t(SliceRows)) {
                    slice.push_back(std::move(block.front()));
                    block.pop_front();
                }
                if (block.empty())
                    m_blocks.pop_front();
            }
        }
        if (m_query)
            m_query->appendRows(std::move(slice));
    }
}

void RowFetchJob::complete()
{
    if (m_done)
        return;
    // The worker has ended; the rows it read still come in slices before the end is told.
    if (!deliverRows(false)) {
        m_completeWhenDelivered = true;
        return;
    }
    finish();
}

void RowFetchJob::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_completeWhenDelivered = false;
    deliverRows(true);
    if (m_busyConnection) {
        m_busyConnection->setBusy(nullptr);
        m_busyConnection = nullptr;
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
            m_errorReported = e.isReported();
        }
    }
    emit finished(error, whole);
}

} // namespace calvenor::sqledit
