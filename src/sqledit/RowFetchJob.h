#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

namespace calvenor {
class Job;
}

namespace calvenor::db {
class Connection;
class Query;
class Row;
} // namespace calvenor::db

namespace calvenor::sqledit {

// Reads the rest of a data set's streamed result on a worker thread, for a grid's "Last",
// "Select all" and "Copy all", or only the next rows (setRowLimit) as a view scrolls past the
// rows read: the worker takes the rows off the stream in blocks and the query's thread adds
// them to the query as they come (views follow rowsFetched), a few moments' worth at a time
// and a few milliseconds at most each time, so the window keeps painting and taking input
// however many rows there are, and the query and its model are only ever touched by their
// own thread.
//
// While it runs, the owner neither closes the query nor reads more rows of it. A statement sent
// on the stream's connection meanwhile, or a read, close or drain of the query on its own
// thread, first stops the read (it cancels and waits; the rows read are kept) and then goes on
// as usual. Cancel stops between blocks; the rows read so far stay and the result stays open
// for more. Destroying a running read stops it the same way. Lives on the query's thread.
//
// A result streamed on a reader that nobody wants any more (the data set is closed or opened
// again) need not be waited for: abandon() leaves the worker to end on its own. Nor need a read
// whose rows someone else takes on (handBack).
class RowFetchJob : public QObject
{
    Q_OBJECT
public:
    explicit RowFetchJob(db::Query& query, QObject* parent = nullptr);
    ~RowFetchJob() override;

    // Reads at most `rows` rows (before start); the whole rest when not set.
    void setRowLimit(int rows) { m_limit = rows; }
    void start();
    void cancel();
    // Cancels, waits for the worker and adds what it read; finished() is emitted now when it was
    // not yet. Safe to call at any time.
    void stop();
    // For a result on a reader connection that is not wanted any more: returns at once instead
    // of waiting for the block on its way. The query lets go of its stream (its rows end where
    // they are; the rows read and not yet added are dropped), nothing is emitted any more, and
    // the worker ends on its own: its statement is killed, the reader's session goes and the
    // reader goes back to the pool. On a stream of another connection (the user's session) it
    // hands the rows back as handBack() does.
    void abandon();
    // Returns at once instead of waiting for the block on its way: the rows read and not yet
    // added go back to the query's stream, where its next read (on any thread) takes them
    // first; nothing is emitted any more. The query's own thread waits for them only when it
    // reads, closes or drops the stream itself; a worker that closes or reads it (an editor's
    // next run, the session's read of the rest) waits there instead.
    void handBack();
    bool isRunning() const;
    Job* job() const { return m_job.get(); }
    // The error of finished() was shown already (by the connection's error handler).
    bool errorReported() const { return m_errorReported; }

signals:
    // Rows of the query read so far (throttled).
    void progress(qint64 rows);
    // `complete`: the result was read to its end (not when the row limit was reached first).
    // `error`: why reading failed (empty otherwise, and after a cancel).
    void finished(const QString& error, bool complete);

private:
    struct Shared;
    void deliver();
    // Adds rows read so far to the query, in slices; unless `all`, only for a moment, leaving
    // the rest to the next delivery. True when none are left.
    bool deliverRows(bool all);
    void complete();
    void finish();

    QPointer<db::Query> m_query;
    QPointer<db::Connection> m_busyConnection; // the stream's connection, while busy with it
    std::unique_ptr<Job> m_job;
    std::shared_ptr<Shared> m_shared; // with the worker, which may outlive this
    int m_limit = -1;
    bool m_errorReported = false;
    bool m_done = false;
    bool m_completeWhenDelivered = false; // the worker ended; rows still being added
    QElapsedTimer m_lastDelivery;
    QTimer m_nextDelivery; // the next delivery, when one came too soon after the last
};

} // namespace calvenor::sqledit
