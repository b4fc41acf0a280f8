#include "sqledit/RowFetchJob.h"

#include "db/Connection.h" // before Query.h, which needs it complete
#include "db/Query.h"
#include "db/Row.h"
#include "db/RowStream.h"
#include "platform/Error.h"
#include "platform/Job.h"

#include <QElapsedTimer>

#include <algorithm>
#include <deque>
#include <iterator>
#include <mutex>
#include <vector>

namespace calvenor::sqledit {

namespace {

// Rows per block: small enough that Cancel is seen soon, large enough that the query's thread
// adds few blocks a second.
constexpr int BlockRows = 500;
// The query's thread adds the rows read in slices of at most this many (one insertion each for
// the views), and stops adding after this long in one event: the rest comes later, so the
// window paints and takes input in between however far the reader is ahead. The budget leaves
// room for the layout and painting that the added rows bring in the same turn of the event
// loop. Rows are added at most this often: each addition lays out and repaints the grid, and
// back-to-back additions would leave the window no idle moment.
constexpr int SliceRows = 1000;
constexpr qint64 SliceBudgetMs = 5;
constexpr int DeliveryIntervalMs = 40;

} // namespace

// What the worker shares with the job; the worker of an abandoned read keeps it after the job
// went.
struct RowFetchJob::Shared
{
    using Block = std::vector<db::Row>;
    std::mutex mutex;             // guards all below
    RowFetchJob* owner = nullptr; // null once abandoned: the worker's rows go nowhere
    std::deque<Block> blocks;     // read by the worker, not yet added
    // Added, their rows moved out: the worker frees them. Memory goes back on the thread that
    // took it, so the query's thread neither frees the worker's blocks nor allocates per slice
    // (a free that shrinks the heap stalls it while the worker's allocations fault pages in).
    std::vector<Block> spent;
    bool deliveryPosted = false;
    bool reachedEnd = false;
    bool reading = true;              // the worker still reads the stream
    db::ReaderLease lease;            // abandoned: the reader, for the worker to end
    db::Connection* reader = nullptr; // abandoned: its statement is killed while read
    quint64 cursor = 0;               // the stream's cursor the worker reads with
    bool handedBack = false;          // given up: the rows not added go back to the stream
};

namespace {

// The blocks read and not added, then `rows`, as one run of rows.
std::deque<db::Row> rowsNotAdded(std::deque<std::vector<db::Row>>& blocks, std::deque<db::Row> rows)
{
    std::deque<db::Row> out;
    for (std::vector<db::Row>& block : blocks)
        std::move(block.begin(), block.end(), std::back_inserter(out));
    blocks.clear();
    std::move(rows.begin(), rows.end(), std::back_inserter(out));
    return out;
}

} // namespace

RowFetchJob::RowFetchJob(db::Query& query, QObject* parent) : QObject(parent), m_query(&query)
{
    m_nextDelivery.setSingleShot(true);
    connect(&m_nextDelivery, &QTimer::timeout, this, &RowFetchJob::deliver);
}

RowFetchJob::~RowFetchJob()
{
    stop();
    if (m_shared && m_job) { // an abandoned read's worker has let go of this already
        std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
    }
}

void RowFetchJob::start()
{
    if (!m_query || m_job || m_done)
        return;
    auto shared = std::make_shared<Shared>();
    shared->owner = this;
    m_shared = shared;
    // The worker reads the stream without the query, so the query can let it go meanwhile.
    db::StreamCursor cursor = m_query->detachedCursor();
    shared->cursor = cursor.id();
    m_job = std::make_unique<Job>([shared, cursor = std::move(cursor),
                                   read = qint64(m_query->rowCount()),
                                   left = qint64(m_limit < 0 ? -1 : m_limit)](Job& job) mutable {
        // Given up during a read: the rows not added go back to the stream, in order, before
        // anybody else reads it (under the stream's lock when the read itself sees it).
        auto handBack = [&shared](std::deque<db::Row>& rows) {
            std::lock_guard lock(shared->mutex);
            if (!shared->handedBack)
                return false;
            rows = rowsNotAdded(shared->blocks, std::move(rows));
            return true;
        };
        bool givenBack = false;
        std::deque<db::Row> rows;
        while (!job.isCancelled() && left != 0) {
            rows.clear();
            const int want = left < 0 ? BlockRows : int(std::min<qint64>(left, BlockRows));
            const int n = cursor.read(rows, want, handBack);
            if (n < 0) {
                givenBack = true;
                break;
            }
            read += n;
            if (left > 0)
                left -= n;
            Shared::Block block;
            block.reserve(rows.size());
            std::move(rows.begin(), rows.end(), std::back_inserter(block));
            std::vector<Shared::Block> spent; // freed here, after the lock below is let go
            std::lock_guard lock(shared->mutex);
            spent.swap(shared->spent);
            if (shared->handedBack) {
                shared->blocks.push_back(std::move(block)); // given back below
                break;
            }
            if (!shared->owner)
                break;
            if (n > 0) {
                shared->blocks.push_back(std::move(block));
                if (!shared->deliveryPosted) {
                    shared->deliveryPosted = true;
                    QMetaObject::invokeMethod(shared->owner, &RowFetchJob::deliver,
                                              Qt::QueuedConnection);
                }
            }
            if (job.progressDue())
                emit shared->owner->progress(read);
            if (n < want) {
                shared->reachedEnd = true;
                break;
            }
        }
        db::ReaderLease abandoned;
        std::deque<db::Row> back;
        bool giveBack = false;
        std::vector<Shared::Block> spent;
        {
            std::lock_guard lock(shared->mutex);
            shared->reading = false;
            spent.swap(shared->spent);
            abandoned = std::move(shared->lease);
            if (shared->handedBack && !givenBack) {
                back = rowsNotAdded(shared->blocks, {});
                giveBack = true;
            }
        }
        if (giveBack)
            cursor.giveBack(std::move(back));
        job.setCancelHook(nullptr); // waits for a kill on its way: the reader is still held
        if (abandoned) {
            // Nobody wants the rest: the reader's session goes with it.
            cursor.discard();
            abandoned.release();
        }
    });
    connect(m_job.get(), &Job::finished, this, &RowFetchJob::complete);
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
    if (m_job)
        m_job->cancel();
}

void RowFetchJob::stop()
{
    if (m_done || !m_job || (!m_job->isRunning() && !m_completeWhenDelivered))
        return;
    if (m_job->isRunning()) {
        m_job->cancel();
        m_job->wait();
    }
    finish();
}

void RowFetchJob::abandon()
{
    if (m_done || !m_job || !m_job->isRunning() || !m_query) {
        stop();
        return;
    }
    bool abandoned = false;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->reading && m_query->streamConnection() &&
            m_query->streamConnection()->isReader()) {
            // The reader is the worker's from here on: nothing here may touch it any more.
            if (m_busyConnection) {
                m_busyConnection->setBusy(nullptr);
                m_busyConnection = nullptr;
            }
            db::ReaderLease lease = m_query->letGoOfStream();
            if (lease) {
                m_shared->owner = nullptr;
                m_shared->blocks.clear();
                m_shared->reader = lease.get();
                m_shared->lease = std::move(lease);
                abandoned = true;
            }
        }
    }
    if (!abandoned) {
        handBack();
        return;
    }
    // The statement the worker waits for is killed; a worker that is past it is left alone.
    m_job->cancelWith([shared = m_shared] {
        db::Connection* reader = nullptr;
        {
            std::lock_guard lock(shared->mutex);
            if (shared->reading)
                reader = shared->reader;
        }
        if (reader)
            reader->cancelRunningStatement();
    });
    m_job->setDetachable(true);
    disconnect(m_job.get(), nullptr, this, nullptr);
    m_job.reset(); // cancels and returns at once
    m_done = true;
    m_completeWhenDelivered = false;
}

void RowFetchJob::handBack()
{
    if (m_done || !m_job || !m_query)
        return;
    bool handed = false;
    if (m_job->isRunning()) {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->reading) {
            // From here on the worker's rows are the stream's again, not this job's.
            m_shared->owner = nullptr;
            m_shared->handedBack = true;
            m_query->awaitRowsBack(m_shared->cursor);
            handed = true;
        }
    }
    if (!handed) {
        stop(); // the worker has ended: its rows are added now, without the server
        return;
    }
    if (m_busyConnection) {
        m_busyConnection->setBusy(nullptr);
        m_busyConnection = nullptr;
    }
    m_job->setDetachable(true);
    disconnect(m_job.get(), nullptr, this, nullptr);
    m_job.reset(); // cancels and returns at once
    m_done = true;
    m_completeWhenDelivered = false;
}

bool RowFetchJob::isRunning() const
{
    return m_job && (m_job->isRunning() || m_completeWhenDelivered) && !m_done;
}

void RowFetchJob::deliver()
{
    // A delivery posted before the read was handed back adds nothing: its rows went back to
    // the stream, whose query may be opened again on a worker meanwhile.
    if (m_done)
        return;
    if (m_nextDelivery.isActive())
        return; // the rows come then
    if (m_lastDelivery.isValid() && m_lastDelivery.elapsed() < DeliveryIntervalMs) {
        bool pending = false;
        {
            std::lock_guard lock(m_shared->mutex);
            pending = !m_shared->blocks.empty();
        }
        if (pending) {
            m_nextDelivery.start(int(DeliveryIntervalMs - m_lastDelivery.elapsed()));
            return;
        }
    }
    m_lastDelivery.start();
    if (deliverRows(false) && m_completeWhenDelivered)
        finish();
}

bool RowFetchJob::deliverRows(bool all)
{
    QElapsedTimer elapsed;
    elapsed.start();
    std::vector<Shared::Block> slice;
    slice.reserve(size_t(SliceRows / BlockRows + 1));
    for (;;) {
        {
            std::lock_guard lock(m_shared->mutex);
            // The blocks of the slice added last go to the worker to free; once it has ended
            // nobody allocates meanwhile, and they go here.
            if (m_shared->reading)
                std::move(slice.begin(), slice.end(), std::back_inserter(m_shared->spent));
            slice.clear();
            std::deque<Shared::Block>& blocks = m_shared->blocks;
            if (blocks.empty()) {
                m_shared->deliveryPosted = false;
                return true;
            }
            if (!all && elapsed.elapsed() >= SliceBudgetMs) {
                // The rest with the next delivery; the posted one stays pending till then.
                m_nextDelivery.start(
                    int(std::max<qint64>(0, DeliveryIntervalMs - m_lastDelivery.elapsed())));
                return false;
            }
            // Whole blocks, as many as fit in the slice size (at least one).
            size_t rows = 0;
            while (!blocks.empty() &&
                   (slice.empty() || rows + blocks.front().size() <= size_t(SliceRows))) {
                rows += blocks.front().size();
                slice.push_back(std::move(blocks.front()));
                blocks.pop_front();
            }
        }
        if (m_query)
            m_query->appendRows(slice);
    }
}

void RowFetchJob::complete()
{
    if (m_done)
        return;
    // The worker has ended; the rows it read still come in slices before the end is told.
    m_completeWhenDelivered = true;
    deliver();
}

void RowFetchJob::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_completeWhenDelivered = false;
    m_nextDelivery.stop();
    deliverRows(true);
    if (m_busyConnection) {
        m_busyConnection->setBusy(nullptr);
        m_busyConnection = nullptr;
    }
    QString error;
    bool whole = false;
    bool reachedEnd = false;
    {
        std::lock_guard lock(m_shared->mutex);
        reachedEnd = m_shared->reachedEnd;
    }
    if (reachedEnd && m_query) {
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
