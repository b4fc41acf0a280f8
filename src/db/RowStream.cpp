/*
 * Runs a statement and hands out its rows one at a time, straight from the connection or from rows
 * a worker has read ahead. open() starts the result, next() gives rows until End or Failed, and
 * result sets after the first are buffered for takeResultSet(). Workers read through a
 * StreamCursor or readRestDetached(), and what they meet at the end is recorded for the owner's
 * thread to report. The state shared with cursors has two locks: `reading` covers a whole read,
 * `owning` covers short looks at the stream, and where both are held `reading` is taken first.
 */
#include "db/RowStream.h"

#include "db/ServerDialect.h"

#include "db/Connection.h"
#include "db/TextCodec.h"

#include <mysql.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>

namespace calvenor::db {

namespace {

// The types whose length the server gives in bytes of text. MySQL reports TEXT columns with the
// blob types as well, so the character set has to tell the two apart.
bool isStringType(ServerType t)
{
    switch (t) {
    case ServerType::VarChar:
    case ServerType::VarString:
    case ServerType::String:
    case ServerType::Enum:
    case ServerType::Set:
    case ServerType::TinyBlob:
    case ServerType::MediumBlob:
    case ServerType::LongBlob:
    case ServerType::Blob:
        return true;
    default:
        return false;
    }
}

// Describes the columns of a result. Names are decoded with the connection's codec, whatever codec
// the cells of the column get.
FieldList fieldsOf(MYSQL_RES* result, const ValueOptions& options, const TextCodec* codec)
{
    auto text = [codec](const char* s, unsigned length) {
        return codec->decode(QByteArrayView(s, qsizetype(length)));
    };
    FieldList out;
    const unsigned n = mysql_num_fields(result);
    const MYSQL_FIELD* f = mysql_fetch_fields(result);
    out.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        Field field;
        field.name = text(f[i].name, f[i].name_length);
        field.originalName = text(f[i].org_name, f[i].org_name_length);
        field.table = text(f[i].table, f[i].table_length);
        field.originalTable = text(f[i].org_table, f[i].org_table_length);
        field.database = text(f[i].db, f[i].db_length);
        field.serverType = ServerType(f[i].type);
        // MySQL sends JSON in UTF-8 (marked binary) whatever the session's character set.
        field.codec = codec->isUtf8() || field.serverType == ServerType::Json ? nullptr : codec;
        // Character set 63 is MySQL's binary one. Numbers and dates carry it too, hence the check
        // of the type.
        field.binary = f[i].charsetnr == 63 && isStringType(field.serverType);
        // Text lengths come in bytes and are turned into characters: 200 bytes at 4 bytes a
        // character give 50. Binary columns keep the byte count, and a LONGBLOB's 4294967295 is
        // cut to INT_MAX.
        unsigned long length = f[i].length;
        if (isStringType(field.serverType) && !field.binary)
            length /= ServerDialect::maxCharBytes(f[i].charsetnr);
        field.length = int(qMin<unsigned long>(length, INT_MAX));
        field.decimals = int(f[i].decimals);
        const unsigned flags = f[i].flags;
        field.notNull = flags & NOT_NULL_FLAG;
        field.primaryKey = flags & PRI_KEY_FLAG;
        field.uniqueKey = flags & UNIQUE_KEY_FLAG;
        field.multipleKey = flags & MULTIPLE_KEY_FLAG;
        field.autoIncrement = flags & AUTO_INCREMENT_FLAG;
        field.isUnsigned = flags & UNSIGNED_FLAG;
        field.zeroFill = flags & ZEROFILL_FLAG;
        field.type =
            fieldTypeFor(field.serverType, field.binary, field.length, options.tinyIntAsBoolean);
        out.append(field);
    }
    return out;
}

} // namespace

// Returns true when there are rows to read with next(), false when the statement gave none and is
// finished. Binary rows are tried first if asked for; when openBinary() declines, the same
// statement is sent as text.
bool RowStream::open(Connection* connection, const QString& sql, Query* owner,
                     const ValueOptions& options, bool binaryRows)
{
    m_options = options;
    if (binaryRows && openBinary(connection, sql, owner))
        return true;
    connection->send(sql);
    MYSQL* m = connection->handle();
    // Rows are not buffered here: they stay on the connection until fetched, so it can take no
    // other statement before the result is read or let go.
    MYSQL_RES* result = mysql_use_result(m);
    if (!result) {
        // No result is an error only if the statement should have had columns; otherwise it was
        // one without rows, such as an UPDATE.
        if (mysql_field_count(m) != 0)
            connection->raiseLastError();
        m_rowsAffected = mysql_affected_rows(m);
        connection->rememberOutcome();
        m_lastInsertId = connection->lastInsertId();
        // Set just for the call below, which reads the connection from the member. That call also
        // replaces m_rowsAffected if a later statement without rows follows, while the insert id
        // stays as taken here.
        m_connection = connection;
        readRemainingResultSets();
        m_connection = nullptr;
        return false;
    }
    m_result = result;
    m_connection = connection;
    m_owner = owner;
    connection->setStreamOwner(owner);
    m_fields = fieldsOf(result, m_options, connection->codec());
    return true;
}

// Returns false as long as nothing has been executed, so that open() can still run the statement
// as text without running it twice. Once execute() has been tried, a failure is raised instead.
bool RowStream::openBinary(Connection* connection, const QString& sql, Query* owner)
{
    MYSQL_STMT* stmt = connection->prepareUnsent(sql);
    if (!stmt)
        return false;
    std::unique_ptr<BinaryRows> rows = BinaryRows::take(stmt);
    if (!rows) {
        // Without a BinaryRows to own it, the statement is still this method's to close.
        mysql_stmt_close(stmt);
        return false;
    }
    connection->notifyMonitor(sql);
    if (!rows->execute()) {
        // Copied out before the reset, since the error is read from the statement that goes away
        // with the rows.
        const DbError error = connection->statementError(rows->statement());
        rows.reset();
        connection->raise(error);
    }
    m_binary = std::move(rows);
    m_connection = connection;
    m_owner = owner;
    connection->setStreamOwner(owner);
    m_fields = fieldsOf(m_binary->metadata(), m_options, connection->codec());
    return true;
}

// Fetches the next binary row. At the end or on failure the stream lets go of rows, owner and
// connection, so a later close() has nothing to do on the connection.
RowStream::Step RowStream::nextBinary(RowCells& row)
{
    const BinaryRows::Fetch fetched = m_binary->fetch(row);
    if (fetched == BinaryRows::Fetch::Row)
        return Step::Row;
    Connection* conn = m_connection;
    if (fetched == BinaryRows::Fetch::Failed) {
        // Read before m_binary is reset, as the statement holds the error; raiseError() throws it
        // later.
        m_error.emplace(conn->statementError(m_binary->statement()));
        m_errorConnection = conn;
    }
    m_binary.reset();
    clearOwner(conn);
    m_connection = nullptr;
    return fetched == BinaryRows::Fetch::Failed ? Step::Failed : Step::End;
}

RowStream::RowStream() : m_detached(std::make_shared<DetachedState>())
{
    m_detached->stream = this;
}

RowStream::~RowStream()
{
    // Cursors share the detached state and may outlive the stream. Clearing the pointer under
    // `owning` makes their next look find no stream.
    std::lock_guard owning(m_detached->owning);
    m_detached->stream = nullptr;
}

void RowStream::execute(Connection* connection, const QString& sql)
{
    m_rowsAffected = connection->execute(sql);
    m_lastInsertId = connection->lastInsertId();
}

// Takes rows read ahead first, then an end a worker recorded, and then the live result, which
// keeps the server's order. After Failed the error waits for raiseError(). The cells handed out
// are valid until the next call.
RowStream::Step RowStream::next(RowCells& row)
{
    if (!m_readAhead.empty()) {
        // Moved into a member because the cell pointers handed out point into its bytes.
        m_current = std::move(m_readAhead.front());
        m_readAhead.pop_front();
        const int n = int(m_fields.size());
        m_currentCells.resize(size_t(n));
        m_currentLengths.resize(size_t(n));
        for (int c = 0; c < n; ++c) {
            const QByteArrayView v = m_current.cell(c);
            m_currentCells[size_t(c)] = m_current.isNull(c) ? nullptr : (v.data() ? v.data() : "");
            m_currentLengths[size_t(c)] = static_cast<unsigned long>(v.size());
        }
        row = RowCells{m_currentCells.data(), m_currentLengths.data(), n};
        return Step::Row;
    }
    // Has to come before the live result is touched: a worker that met the end has already freed
    // m_result.
    if (m_endMet)
        return reportEnd();
    if (m_binary)
        return nextBinary(row);
    MYSQL_ROW cells = mysql_fetch_row(m_result);
    if (cells) {
        row = RowCells{cells, mysql_fetch_lengths(m_result), int(m_fields.size())};
        return Step::Row;
    }
    Connection* conn = m_connection;
    // A null row means either the end or a failed read, and the connection's error number tells
    // which.
    if (keptFailureOf(conn)) {
        clearOwner(conn);
        m_connection = nullptr;
        return Step::Failed;
    }
    mysql_free_result(m_result);
    m_result = nullptr;
    clearOwner(conn);
    // m_connection is cleared only after this, since the call works on it. An error in a later
    // result set is raised from here.
    readRemainingResultSets();
    m_connection = nullptr;
    return Step::End;
}

// The end a worker met (see meetEndDetached), told on the owner's thread: the result sets after
// the first were read already; an error of one of them is raised as next() raises it otherwise.
RowStream::Step RowStream::reportEnd()
{
    // Everything is cleared before an error is raised, so the end is reported once even when this
    // throws.
    const Step step = *m_endMet;
    m_endMet.reset();
    Connection* conn = m_connection;
    m_connection = nullptr;
    clearOwner(conn);
    if (m_endError) {
        const DbError error = *m_endError;
        m_endError.reset();
        conn->raise(error);
    }
    return step;
}

bool RowStream::keptFailureOf(Connection* conn)
{
    // A failed read of the rows: its error is kept for the owner, the result let go.
    if (!mysql_errno(conn->handle()))
        return false;
    m_error.emplace(conn->lastError());
    // Kept apart from m_connection, which is cleared before the owner gets to call raiseError().
    m_errorConnection = conn;
    releaseResult();
    return true;
}

void RowStream::clearOwner(Connection* conn)
{
    // A later statement's stream on the connection is not this one's to end.
    if (conn && (conn->streamOwner() == m_owner || !m_owner))
        conn->setStreamOwner(nullptr);
    m_owner = nullptr;
}

// Runs on the thread that met the end, so it throws nothing and leaves m_connection and the owner
// set for reportEnd(). A failure in a later result set still counts as End here, with the error in
// m_endError.
void RowStream::meetEndDetached()
{
    Connection* conn = m_connection;
    if (keptFailureOf(conn)) {
        m_endMet = Step::Failed;
        return;
    }
    mysql_free_result(m_result);
    m_result = nullptr;
    m_endMet = Step::End;
    readRemainingResultSets(&m_endError);
}

// Needs a kept error, so it is for use after next() returned Failed. The error is copied and
// cleared first, as raising leaves the method.
void RowStream::raiseError()
{
    Connection* conn = m_errorConnection;
    const DbError error = *m_error;
    m_error.reset();
    m_errorConnection = nullptr;
    conn->raise(error);
}

// Reads what follows the first result set completely into memory, leaving the connection free.
// Errors are thrown, or stored in `deferred` when given, which a worker needs; either way reading
// stops there and the sets read before stay in m_moreResults.
void RowStream::readRemainingResultSets(std::optional<DbError>* deferred)
{
    Connection* conn = m_connection;
    MYSQL* m = conn->handle();
    auto fail = [conn, deferred] {
        if (!deferred)
            conn->raiseLastError();
        deferred->emplace(conn->lastError());
    };
    while (mysql_more_results(m)) {
        // 0 means another result is there, -1 that none is left, and a positive value is an error.
        const int status = mysql_next_result(m);
        if (status > 0) {
            fail();
            return;
        }
        if (status < 0)
            break;
        MYSQL_RES* r = mysql_store_result(m);
        if (!r) {
            if (mysql_field_count(m) != 0) {
                fail();
                return;
            }
            // The last statement without rows wins: counts of 3 and then 5 leave 5.
            m_rowsAffected = mysql_affected_rows(m);
            continue;
        }
        ResultSet set;
        set.fields = fieldsOf(r, m_options, conn->codec());
        const int n = int(set.fields.size());
        while (MYSQL_ROW row = mysql_fetch_row(r))
            set.rows.emplace_back(row, mysql_fetch_lengths(r), n);
        mysql_free_result(r);
        m_moreResults.push_back(std::move(set));
    }
}

// Frees the result without reading what is left of it.
void RowStream::releaseResult()
{
    // mysql_free_result() reads the unread rows of an unbuffered result through this handle;
    // without it, it just frees the memory. The rows stay unread on the connection, which is why
    // close() drops a reader's session afterwards.
    m_result->handle = nullptr;
    mysql_free_result(m_result);
    m_result = nullptr;
}

// Ends the stream early. A reader's session is dropped, which spares reading the remaining rows;
// any other connection keeps its session, so the rest must be read off before it can take a new
// statement.
void RowStream::close()
{
    if (m_binary && m_connection) {
        Connection* conn = m_connection;
        clearOwner(conn);
        if (conn->isReader()) {
            // Must come before the reset, which would otherwise read all the unread rows.
            m_binary->release();
            m_binary.reset();
            conn->dropSession();
        }
        m_binary.reset(); // reads and drops the unread rows
    } else if (m_result && m_connection) {
        Connection* conn = m_connection;
        if (conn->isReader()) {
            releaseResult();
            clearOwner(conn);
            conn->dropSession();
        } else {
            mysql_free_result(m_result); // reads and drops the unread rows
            m_result = nullptr;
            clearOwner(conn);
            MYSQL* m = conn->handle();
            // Later result sets are read and dropped too. The loop ends at the last one or at an
            // error, and a statement without rows gives no result to free.
            while (m && mysql_more_results(m) && mysql_next_result(m) == 0) {
                if (MYSQL_RES* r = mysql_use_result(m))
                    mysql_free_result(r);
            }
        }
    } else if (m_endMet && m_connection) {
        clearOwner(m_connection); // the connection has nothing left of it
    }
    forgetDetached();
    m_result = nullptr;
    m_connection = nullptr;
    m_owner = nullptr;
    m_moreResults.clear();
}

// Lets go of the rows without reading from the connection or calling it: unlike close(), it
// neither drops the session nor clears the connection's stream owner.
void RowStream::abandon()
{
    if (m_binary)
        m_binary->release();
    m_binary.reset();
    if (m_result)
        releaseResult();
    forgetDetached();
    m_connection = nullptr;
    m_owner = nullptr;
}

void RowStream::forgetDetached()
{
    m_readAhead.clear();
    // Failed here means the owner has not been told yet, so the error goes with the end. An error
    // next() has already reported stays for raiseError().
    if (m_endMet == Step::Failed) {
        m_error.reset();
        m_errorConnection = nullptr;
    }
    m_endMet.reset();
    m_endError.reset();
}

// m_moreResults must not be empty.
RowStream::ResultSet RowStream::takeResultSet()
{
    ResultSet set = std::move(m_moreResults.front());
    m_moreResults.pop_front();
    return set;
}

int RowStream::readDetached(std::deque<Row>& rows, int max)
{
    return cursor().read(rows, max);
}

// Gives a cursor for reading rows on another thread. For a closed stream or binary rows it is an
// empty one, whose read() returns 0.
StreamCursor RowStream::cursor() const
{
    // A worker may be reading the rest meanwhile: what it changes (the result, the rows read
    // ahead, the end) is looked at under the cursor's locks when it reads. Only a reader's result
    // can be let go to the cursor, and no worker ends that one.
    StreamCursor out;
    if (m_connection && !m_binary) {
        out.m_state = m_detached;
        out.m_connection = m_connection;
        out.m_fieldCount = int(m_fields.size());
        if (m_connection->isReader())
            out.m_result = m_result;
        // Ids are shared by all streams and start at 1, so each cursor made here can be told apart
        // in the list of those owing rows.
        static std::atomic<quint64> cursors{0};
        out.m_id = ++cursors;
    }
    return out;
}

// Leaves a reader's unread result to the cursors that hold it, so that the stream can be used
// again at once. Returns false, changing nothing, when there is no such result.
bool RowStream::letGo()
{
    if (!m_result || !m_connection || !m_connection->isReader())
        return false;
    {
        // A cursor's read on its way goes on alone; the result is its holder's from here on.
        std::lock_guard owning(m_detached->owning);
        m_detached->stream = nullptr;
        m_detached->letGo = true;
    }
    // A fresh state, so that cursors of the old result cannot reach what the stream reads next.
    m_detached = std::make_shared<DetachedState>();
    m_detached->stream = this;
    clearOwner(m_connection);
    forgetDetached();
    // Forgotten, not freed: StreamCursor::discard() frees it.
    m_result = nullptr;
    m_connection = nullptr;
    m_moreResults.clear();
    return true;
}

// Appends up to `max` rows and returns how many, 0 when there is nothing more to read. -1 means
// the cursor was given up: `rows` is untouched and what was read has gone back to the stream.
int StreamCursor::read(std::deque<Row>& rows, int max, const HandBack& handBack)
{
    if (!m_state)
        return 0;
    std::unique_lock reading(m_state->reading);
    std::deque<Row> read;
    if (waitForOthersRowsBack(reading) && handBack) {
        handBack(read); // given up before it read: what it read before goes back
        giveBackLocked(std::move(read));
        return -1;
    }
    RowStream* stream = nullptr;
    st_mysql_res* result = nullptr;
    int count = 0;
    {
        // With a stream, its read-ahead rows come first: for max 100 and 30 rows ahead, 30 are
        // taken and up to 70 fetched. After letGo() the cursor's own result is used. If the stream
        // was destroyed, there is no result and the read gives 0.
        std::lock_guard owning(m_state->owning);
        stream = m_state->stream;
        if (stream) {
            while (count < max && !stream->m_readAhead.empty()) {
                read.push_back(std::move(stream->m_readAhead.front()));
                stream->m_readAhead.pop_front();
                ++count;
            }
            result = stream->m_result;
        } else if (m_state->letGo) {
            result = m_result;
        }
    }
    // Fetching can block on the network, so `owning` is free meanwhile and letGo() need not wait.
    // `reading` stays held, which keeps two threads from fetching from one result.
    while (result && count < max) {
        MYSQL_ROW row = mysql_fetch_row(result);
        if (!row) {
            // The end is taken here; not that of a reader's result, which its stream may let go
            // meanwhile (it has nothing after it to read).
            if (stream && !m_connection->isReader())
                stream->meetEndDetached();
            break;
        }
        read.emplace_back(row, mysql_fetch_lengths(result), m_fieldCount);
        ++count;
    }
    // Asked again after the fetch, because the cursor may have been given up while it was reading.
    if (handBack && handBack(read)) {
        giveBackLocked(std::move(read));
        return -1;
    }
    for (Row& row : read)
        rows.push_back(std::move(row));
    return count;
}

// For use after letGo(): until then the stream holds the same result and frees it itself. The
// session goes too, as the unread rows are still on it.
void StreamCursor::discard()
{
    if (!m_result)
        return;
    m_result->handle = nullptr; // the rest is not read
    mysql_free_result(m_result);
    m_result = nullptr;
    if (m_connection)
        m_connection->dropSession();
    m_connection = nullptr;
}

void StreamCursor::giveBack(std::deque<Row>&& rows)
{
    if (!m_state)
        return;
    // read() calls giveBackLocked() instead, since it already holds this lock and a std::mutex
    // cannot be taken twice by one thread.
    std::lock_guard reading(m_state->reading);
    giveBackLocked(std::move(rows));
}

// The caller holds `reading`. Without a stream the rows are dropped, but the debt is still cleared
// so that nobody waits for it.
void StreamCursor::giveBackLocked(std::deque<Row>&& rows)
{
    RowStream* stream = nullptr;
    {
        std::lock_guard owning(m_state->owning);
        stream = m_state->stream;
        if (stream) {
            // Put in front, because they were taken from before what is there: 4, 5 given back to
            // 6, 7 make 4, 5, 6, 7.
            stream->m_readAhead.insert(stream->m_readAhead.begin(),
                                       std::make_move_iterator(rows.begin()),
                                       std::make_move_iterator(rows.end()));
        }
        std::erase(m_state->owing, m_id);
    }
    rows.clear();
    // Under `reading`, which the stream's thread takes before it destroys the stream.
    m_state->rowsBack.notify_all();
    // waitForDetachedReads() also waits for the debts to be gone, so it has to look again.
    if (stream)
        stream->m_claimEnded.notify_all();
}

// Holds a cursor back while another owes rows, as reading on would get ahead of them. Returns true
// at once if this cursor is the one owing: with 7 in the list, cursor 7 goes on to give back and
// cursor 8 waits.
bool StreamCursor::waitForOthersRowsBack(std::unique_lock<std::mutex>& reading)
{
    bool mine = false;
    auto othersOwe = [&] {
        std::lock_guard owning(m_state->owning);
        const std::vector<quint64>& owing = m_state->owing;
        mine = std::find(owing.begin(), owing.end(), m_id) != owing.end();
        return !owing.empty() && !mine;
    };
    // Rows are owed only for a moment (a worker between two steps); the stream's thread adds a
    // debt without the reading lock, so the wait looks again now and then.
    while (othersOwe())
        m_state->rowsBack.wait_for(reading, std::chrono::milliseconds(20));
    return mine;
}

// Notes that the cursor with this id has rows to hand back; giveBackLocked() clears the debt.
void RowStream::awaitRowsBack(quint64 id)
{
    std::lock_guard owning(m_detached->owning);
    m_detached->owing.push_back(id);
}

void RowStream::claimForRestRead()
{
    // Not under `reading`: a cursor's read on its way is not waited for here.
    std::lock_guard owning(m_detached->owning);
    // Counted before the worker starts, so that waitForDetachedReads() cannot miss it. Each claim
    // needs one readRestDetached() to end it.
    ++m_claims;
}

// Reads the rest of the result into m_readAhead and records its end for next(). With `skip`
// nothing is read, but the claim is still ended.
void RowStream::readRestDetached(bool skip)
{
    std::unique_lock lock(m_detached->reading);
    // After the rows a cursor given up still hands back.
    const std::shared_ptr<DetachedState> state = m_detached;
    for (;;) {
        {
            std::lock_guard owning(state->owning);
            if (state->owing.empty())
                break;
        }
        state->rowsBack.wait_for(lock, std::chrono::milliseconds(20));
    }
    // Null when a cursor's read has already met the end.
    if (m_result && !skip) {
        const int n = int(m_fields.size());
        while (MYSQL_ROW row = mysql_fetch_row(m_result))
            m_readAhead.emplace_back(row, mysql_fetch_lengths(m_result), n);
        meetEndDetached();
    }
    {
        std::lock_guard owning(m_detached->owning);
        --m_claims;
    }
    m_claimEnded.notify_all(); // under the lock: the owner may destroy the stream once it wakes
}

// Blocks until no claim is open and no cursor owes rows. Taking `reading` first also waits for a
// cursor's read in progress.
void RowStream::waitForDetachedReads() const
{
    std::unique_lock lock(m_detached->reading);
    const std::shared_ptr<DetachedState> state = m_detached;
    m_claimEnded.wait(lock, [this, &state] {
        std::lock_guard owning(state->owning);
        return m_claims == 0 && state->owing.empty();
    });
}

} // namespace calvenor::db
