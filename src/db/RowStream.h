#pragma once

#include "db/DbError.h"
#include "db/Field.h"
#include "db/Row.h"
#include "db/Values.h"

#include <deque>
#include <optional>

struct st_mysql_res;

namespace calvenor::db {

class Connection;
class Query;

// The open result of a stream as a reader on another thread holds it (a grid's rows read in the
// background): it reads rows without touching the RowStream, so the stream's owner may let the
// result go (RowStream::letGo) while a read is on its way, and the reader ends it on its own.
class StreamCursor
{
public:
    StreamCursor() = default;
    explicit operator bool() const { return m_result != nullptr; }
    // Reads up to `max` rows into `rows` and returns how many came; fewer than `max` means no
    // more rows now (the end, or an error that the stream's next() reports while it owns it).
    int read(std::deque<Row>& rows, int max);
    // For a result its stream let go of: frees it without reading the rest and closes the
    // session of its connection (a reader, lent to the calling thread), whose next use opens
    // another.
    void discard();

private:
    friend class RowStream;
    st_mysql_res* m_result = nullptr;
    Connection* m_connection = nullptr;
    int m_fieldCount = 0;
};

// Reads the result sets of one statement over Connector/C.
//
// The first result set streams (mysql_use_result): rows come one at a time as asked, and the
// rest stays on the server until read, so its connection can send nothing else meanwhile. The
// owner given to open() is registered with the connection, which has it drain or abandon the
// stream before it sends again or closes. Result sets after the first (a CALL) are read whole
// once the first one ends, and kept until taken.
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

    RowStream() = default;
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;
    // Does not read or drop an open result: its owner closes it first.
    ~RowStream() = default;

    // Sends `sql` on `connection` and opens its first result set for streaming. False when the
    // statement returned no rows: its affected rows and insert id are kept, and the result sets
    // that follow it are read. Throws DbError.
    bool open(Connection* connection, const QString& sql, Query* owner,
              const ValueOptions& options);
    // Runs a statement and discards any rows; keeps its affected rows and insert id.
    void execute(Connection* connection, const QString& sql);
    // True while the streamed result set has rows left to read.
    bool isStreaming() const { return m_result != nullptr; }
    // Fields of the streamed result set (set by open).
    const FieldList& fields() const { return m_fields; }
    // The connection the streamed result set comes on; null when none streams.
    Connection* connection() const { return m_result ? m_connection : nullptr; }

    // Reads the next row of the streamed result set. Row: `row` holds it until the next call.
    // End: the result set is used up and the ones after it are read (throws DbError when that
    // fails). Failed: the stream is released; raiseError() throws what went wrong.
    Step next(RowCells& row);
    // Reads up to `max` rows into `rows` (on a worker thread, while the owner waits) and returns
    // how many came; fewer than `max` means no more rows now: the end or an error stays for the
    // next call of next(), which reports it.
    int readDetached(std::deque<Row>& rows, int max);
    // The streamed result set for a reader on another thread; empty when none streams.
    StreamCursor cursor() const;
    // Forgets the streamed result set of a reader connection without reading or freeing it: the
    // holder of its cursor() ends it (StreamCursor::discard). False (and nothing changes) when
    // none streams or its connection is not a reader.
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
    void readRemainingResultSets();
    void releaseResult();

    Connection* m_connection = nullptr;
    st_mysql_res* m_result = nullptr;
    FieldList m_fields;
    ValueOptions m_options;
    std::deque<ResultSet> m_moreResults;
    std::optional<DbError> m_error;
    Connection* m_errorConnection = nullptr;
    quint64 m_rowsAffected = 0;
    quint64 m_lastInsertId = 0;
};

} // namespace calvenor::db
