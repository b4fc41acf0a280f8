#pragma once

#include "db/BinaryRows.h"
#include "db/DbError.h"
#include "db/Field.h"
#include "db/Row.h"
#include "db/Values.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct st_mysql_res;

namespace calvenor::db {

class Connection;
class Query;
class RowStream;

// What a stream shares with the cursors of its open result (see StreamCursor).
struct DetachedState
{
    // One reader at a time: a cursor's read, a worker's read of the rest.
    std::mutex reading;
    // Guards `stream`, `letGo` and `owing`.
    std::mutex owning;
    // The stream, while it owns the result.
    RowStream* stream = nullptr;
    // The stream let the result go: the cursor's holder reads and ends it alone.
    bool letGo = false;
    // Cursors whose holders were given up while they read (RowStream::awaitRowsBack): their
    // rows go back to the stream before anybody else reads it.
    std::vector<quint64> owing;
    // Told (under `reading`) when rows came back.
    std::condition_variable rowsBack;
};

// The open result of a stream as a reader on another thread holds it (a grid's rows read in the
// background). While the stream owns the result, a read takes turns with the stream's other
// readers, serves the rows read ahead first, and takes the end it meets on that thread (the
// result sets after it are read, or their error kept for the stream's next()). The stream may
// let the result go (RowStream::letGo) while a read is on its way: the read goes on without the
// stream, and the holder ends the result on its own.
//
// The stream's thread may also give up a read on its way without waiting for it
// (RowStream::awaitRowsBack): the holder then hands every row it read and did not deliver back
// to the stream (giveBack, or the `handBack` of read()), in order, before any other reader reads
// on; the stream's own thread waits for that only when it reads, closes or drops the stream.
class StreamCursor
{
public:
    // Asked under the stream's lock, after a read, with the rows it read: true when the holder
    // was given up (it then puts the rows it read before and did not deliver in front of
    // `rows`, and all go back to the stream); false: read() returns the rows as usual.
    using HandBack = std::function<bool(std::deque<Row>& rows)>;

    StreamCursor() = default;
    explicit operator bool() const { return m_state != nullptr; }
    // Reads up to `max` rows into `rows` and returns how many came; fewer than `max` means no
    // more rows now (the end, or an error that the stream's next() reports while it owns it).
    // With `handBack`, the rows are handed to it instead (see HandBack); -1 when they went back.
    int read(std::deque<Row>& rows, int max, const HandBack& handBack = {});
    // For a result its stream let go of: frees it without reading the rest and closes the
    // session of its connection (a reader, lent to the calling thread), whose next use opens
    // another.
    void discard();
    // Hands `rows` (read, not delivered) back to the stream after its thread gave this cursor's
    // holder up; they come first when the stream reads on. Dropped when the stream let the
    // result go.
    void giveBack(std::deque<Row>&& rows);
    // Names this cursor to RowStream::awaitRowsBack.
    quint64 id() const { return m_id; }

private:
    friend class RowStream;
    // Under `reading`: hands `rows` back to the stream and ends what it owes.
    void giveBackLocked(std::deque<Row>&& rows);
    // Under `reading`: waits while another cursor owes the stream rows; true when this one does.
    bool waitForOthersRowsBack(std::unique_lock<std::mutex>& reading);

    std::shared_ptr<DetachedState> m_state;
    st_mysql_res* m_result = nullptr;
    Connection* m_connection = nullptr;
    int m_fieldCount = 0;
    quint64 m_id = 0;
};

// Reads the result sets of one statement over Connector/C.
//
// The first result set streams (mysql_use_result): rows come one at a time as asked, and the
// rest stays on the server until read, so its connection can send nothing else meanwhile. The
// owner given to open() is registered with the connection, which has it drain or abandon the
// stream before it sends again or closes. Result sets after the first (a CALL) are read whole
// once the first one ends, and kept until taken.
//
// A worker thread may read on while the owner's thread waits (readDetached, readRestDetached):
// the end of the rows it meets is taken there too (the result sets after it are read, or the
// error kept), and the owner's next call of next() reports it. The owner's thread waits for
// such a reader with waitForDetachedReads() before it reads, closes or drops the stream.
class RowStream
{
public:
    struct ResultSet
    {
        FieldList fields;
        std::deque<Row> rows;
    };
    enum class Step
    {
        Row,
        End,
        Failed
    };

    RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;
    // Does not read or drop an open result: its owner closes it first.
    ~RowStream();

    // Sends `sql` on `connection` and opens its first result set for streaming. False when the
    // statement returned no rows: its affected rows and insert id are kept, and the result sets
    // that follow it are read. Throws DbError.
    // With `binaryRows`, a SELECT whose every column allows it streams in the binary protocol
    // (BinaryRows), handed out as the same texts; such a stream is read by next() alone (no
    // cursor, no detached reads).
    bool open(Connection* connection, const QString& sql, Query* owner, const ValueOptions& options,
              bool binaryRows = false);
    // Runs a statement and discards any rows; keeps its affected rows and insert id.
    void execute(Connection* connection, const QString& sql);
    // True while the streamed result set has rows left to read, or its end still to report.
    bool isStreaming() const
    {
        return m_result != nullptr || m_binary || !m_readAhead.empty() || m_endMet.has_value();
    }
    // Fields of the streamed result set (set by open).
    const FieldList& fields() const { return m_fields; }
    // The connection the streamed result set comes on, until its end is reported; null when none
    // streams.
    Connection* connection() const
    {
        return m_result || m_binary || m_endMet ? m_connection : nullptr;
    }

    // Reads the next row of the streamed result set. Row: `row` holds it until the next call.
    // End: the result set is used up and the ones after it are read (throws DbError when that
    // fails). Failed: the stream is released; raiseError() throws what went wrong.
    Step next(RowCells& row);
    // Reads up to `max` rows into `rows` (on a worker thread, while the owner waits) and returns
    // how many came; fewer than `max` means no more rows now: the end or an error stays for the
    // next call of next(), which reports it.
    int readDetached(std::deque<Row>& rows, int max);
    // Before a worker reads the rest with readRestDetached, or a cursor's holder gives its rows
    // back (StreamCursor::giveBack) (owner's thread): from now on the owner's
    // waitForDetachedReads() waits for it. Claims add up; each ends once.
    void claimForRestRead();
    // On a worker thread, once claimed: reads every row left into memory, where next() and
    // readDetached() take them, and meets the end, so the connection is free to send. Ends the
    // claim, also when nothing is read (`skip`: the work was cancelled before it began).
    void readRestDetached(bool skip = false);
    // Owner's thread: returns once no worker reads the stream or is about to, and every cursor
    // given up has handed its rows back.
    void waitForDetachedReads() const;
    // Owner's thread, without waiting: the holder of cursor `id` (of this stream's current
    // result) was given up during its read and hands its rows back (StreamCursor::giveBack).
    void awaitRowsBack(quint64 id);
    // The streamed result set for a reader on another thread; empty when none streams.
    StreamCursor cursor() const;
    // Forgets the streamed result set of a reader connection without reading or freeing it: the
    // holder of its cursor() ends it (StreamCursor::discard), and nothing of it is reported.
    // False (and nothing changes) when none streams or its connection is not a reader.
    bool letGo();
    [[noreturn]] void raiseError();

    // Ends the statement. An unread rest of rows on a reader connection is dropped with the
    // reader's session (far cheaper than reading a big table to its end); on another connection
    // it is read and thrown away, with every result set after it. Kept result sets go too.
    void close();
    // Lets go of an open result without reading it (its connection is closing).
    void abandon();

    bool hasResultSet() const { return !m_moreResults.empty(); }
    // The next kept result set; hasResultSet() must be true.
    ResultSet takeResultSet();

    // Of the last statement run or result set read that returned no rows.
    quint64 rowsAffected() const { return m_rowsAffected; }
    // Of the last statement that open() or execute() ran without rows.
    quint64 lastInsertId() const { return m_lastInsertId; }

private:
    friend class StreamCursor;
    bool openBinary(Connection* connection, const QString& sql, Query* owner);
    Step nextBinary(RowCells& row);
    // `deferred`: an error is kept there instead of thrown (a worker met the end).
    void readRemainingResultSets(std::optional<DbError>* deferred = nullptr);
    void releaseResult();
    // The rows ran out on a worker: the end is taken there and kept for next().
    void meetEndDetached();
    Step reportEnd();
    bool keptFailureOf(Connection* conn);
    void clearOwner(Connection* conn);
    void forgetDetached();

    Connection* m_connection = nullptr;
    Query* m_owner = nullptr;
    st_mysql_res* m_result = nullptr;
    std::unique_ptr<BinaryRows> m_binary; // in place of m_result
    // Rows a worker read ahead (readRestDetached), and the end it met there, not yet reported; a
    // result set after the first that failed then.
    std::deque<Row> m_readAhead;
    Row m_current;
    std::vector<const char*> m_currentCells;
    std::vector<unsigned long> m_currentLengths;
    std::optional<Step> m_endMet;
    std::optional<DbError> m_endError;
    // Shared with the cursors; replaced when the result is let go.
    std::shared_ptr<DetachedState> m_detached;
    mutable std::condition_variable m_claimEnded;
    int m_claims = 0;
    FieldList m_fields;
    ValueOptions m_options;
    std::deque<ResultSet> m_moreResults;
    std::optional<DbError> m_error;
    Connection* m_errorConnection = nullptr;
    quint64 m_rowsAffected = 0;
    quint64 m_lastInsertId = 0;
};

} // namespace calvenor::db
