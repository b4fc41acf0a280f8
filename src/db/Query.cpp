/*
 * Runs one statement at a time and presents its result as rows with a movable, editable current
 * row. run() sends the text through m_stream, readRows() moves rows from there into m_rows in
 * blocks, and the navigation methods ask for another block when they reach the end of what was
 * read. Edits collect in a pending row of m_rows; beginPost() or beginRemove() copies what is
 * needed into a RowWrite, its run() talks to the server through a copy of m_writer, and endWrite()
 * brings the answer back. Code that touches the stream on the query's own thread first waits for a
 * worker that may still hold it.
 */
#include "db/Query.h"

#include "db/Connection.h"

#include <algorithm>
#include <climits>

namespace calvenor::db {

namespace {

// Words of the outer query that merge rows, and the aggregate functions (when followed by "(").
bool mergesRows(QStringView word)
{
    static const char* const words[] = {"DISTINCT", "DISTINCTROW", "GROUP",  "HAVING",
                                        "UNION",    "INTERSECT",   "EXCEPT", "MINUS"};
    for (const char* w : words) {
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isAggregate(QStringView word)
{
    static const char* const names[] = {
        "COUNT",       "SUM",      "AVG",     "MIN",      "MAX",           "GROUP_CONCAT",
        "BIT_AND",     "BIT_OR",   "BIT_XOR", "STD",      "STDDEV",        "STDDEV_POP",
        "STDDEV_SAMP", "VARIANCE", "VAR_POP", "VAR_SAMP", "JSON_ARRAYAGG", "JSON_OBJECTAGG",
        "JSON_AGG",    "LISTAGG"};
    for (const char* n : names) {
        if (word.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Underscore and dollar belong to a word, so `group_id` is scanned as one word and is not mistaken
// for GROUP.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Rows a forward read streams before it takes them in batches.
constexpr qint64 BatchedReadsAfter = 1000;

} // namespace

// One pass over the text without a real parse: the first word must be SELECT, then each
// unqualified word outside parentheses is checked. `SELECT a, (SELECT MAX(b) FROM u) FROM t` gives
// true because MAX sits at depth 1; `SELECT MAX(b) FROM t` gives false. A false answer makes
// canModify() refuse edits.
bool Query::selectsTableRows(QStringView sql)
{
    const qsizetype n = sql.size();
    int depth = 0;
    bool first = true;
    qsizetype i = 0;
    // Moves i from the opening quote to just past the closing one, so words inside strings and
    // quoted names are not taken for keywords. An unclosed quote runs to the end of the text.
    auto skipQuoted = [&](QChar quote) {
        ++i;
        while (i < n) {
            const QChar c = sql[i];
            // A backslash escapes the next character in strings but is an ordinary character in a
            // back-quoted name. The step of two may pass n, which is why the loops test i < n and
            // not i != n.
            if (c == u'\\' && quote != u'`') {
                i += 2;
                continue;
            }
            ++i;
            if (c == quote) {
                if (i < n && sql[i] == quote) {
                    ++i; // a doubled quote stays inside
                    continue;
                }
                return;
            }
        }
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'#' ||
                   (c == u'-' && i + 2 < n && sql[i + 1] == u'-' && sql[i + 2].isSpace())) {
            // Two dashes begin a comment only when white space follows, so `5--3` stays an
            // expression.
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            if (first)
                return false;
            skipQuoted(c);
        } else if (c == u'(') {
            if (first)
                return false; // a parenthesised query: a set operation or a table value
            ++depth;
            ++i;
        } else if (c == u')') {
            // Held at zero so that a stray closing parenthesis cannot make later outer words look
            // nested.
            depth = std::max(depth - 1, 0);
            ++i;
        } else if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            const QStringView word = sql.mid(start, i - start);
            if (first) {
                if (word.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0)
                    return false;
                first = false;
                continue;
            }
            // In `t.count` the word after the dot is a column, whatever it spells.
            if (depth > 0 || (start > 0 && sql[start - 1] == u'.'))
                continue; // inside a subquery, or a qualified name
            if (mergesRows(word))
                return false;
            // White space may stand between the name and its parenthesis: `MAX (b)` counts as a
            // call, while a plain column named `count` does not.
            qsizetype next = i;
            while (next < n && sql[next].isSpace())
                ++next;
            if (next < n && sql[next] == u'(' && isAggregate(word))
                return false;
        } else {
            if (first)
                return false;
            ++i;
        }
    }
    // Still true when the text held nothing but white space and comments, which is no SELECT.
    return !first;
}

Query::Query(Connection* connection, QObject* parent) : RowSource(parent), m_connection(connection)
{
}

Query::~Query()
{
    // Signals are blocked before close(), so closed() does not reach receivers while the object is
    // being destroyed.
    blockSignals(true);
    close();
}

void Query::setConnection(Connection* connection)
{
    // The open stream belongs to the old connection, so it has to end before the pointer changes.
    close();
    m_connection = connection;
}

// --- running ------------------------------------------------------------------------------

void Query::open()
{
    run(true);
}

void Query::openOn(Connection& reader)
{
    // run() picks this reader up from the member. It is reset on both ways out, since a later
    // open() would otherwise stream on a connection that was lent for this call alone.
    m_openOn = &reader;
    try {
        run(true);
    } catch (...) {
        m_openOn = nullptr;
        throw;
    }
    m_openOn = nullptr;
}

void Query::execute()
{
    run(false);
}

void Query::run(bool wantRows)
{
    // The previous result goes first, even when the checks below throw, so a failed run never
    // leaves old rows behind as if they belonged to the new statement.
    close();
    // The table found for the previous statement's edits says nothing about this one.
    m_writer.forgetFoundTable();
    if (!m_connection)
        throw Error(QStringLiteral("The query has no connection"));
    const QString text = finalSql();

    if (!wantRows) {
        m_stream.execute(m_connection, text);
        m_lastInsertId = m_stream.lastInsertId();
        return;
    }

    // A reader lent through openOn() wins over m_streamOnReader, and readerConnection() is then
    // not called at all. Without either, the rows stream on the query's own connection.
    Connection* conn = m_openOn           ? m_openOn
                       : m_streamOnReader ? m_connection->readerConnection()
                                          : m_connection.data();
    // The binary protocol is asked for only when both options are set; setBinaryRows() alone
    // changes nothing. A false result means that the statement returned no rows.
    if (!m_stream.open(conn, text, this, m_valueOptions, m_unidirectional && m_binaryRows)) {
        m_lastInsertId = m_stream.lastInsertId();
        // A CALL whose first statement returned no rows: its first result set is the data.
        if (m_stream.hasResultSet())
            nextResultSet();
        return;
    }

    // The buffer starts with the new fields, no rows and an open end. The key is forgotten with
    // it, because its column numbers belong to the fields of the previous result.
    m_rows.reset(m_stream.fields(), {}, false);
    m_writer.forgetKey();
    // Both tests are needed: the text rules out merged rows, the fields rule out computed columns.
    // `SELECT id, a + 1 FROM t` passes the first and fails the second, as the sum has no original
    // column name.
    m_tableRows = selectsTableRows(text) &&
                  std::all_of(fields().begin(), fields().end(),
                              [](const Field& f) { return !f.originalName.isEmpty(); });
    setState(State::Browse);
    // The first block is read before opened() is sent, so receivers already find rows and a
    // current row.
    readRows(m_fetchAll ? INT_MAX : m_fetchRows);
    m_rows.toFirst();
    emit opened();
}

void Query::close()
{
    waitForDetachedRead();
    m_stream.close();
    // Noted before clear() ends the active state. closed() is thus sent once for an open result
    // and not when run() closes a query that was not open.
    const bool wasActive = isActive();
    m_rows.clear();
    m_writer.forgetKey();
    m_tableRows = false;
    if (wasActive)
        emit closed();
}

// There are two kinds of holder to wait for: one that made the connection busy, which matters only
// while this query owns the stream there, and a worker reading through the stream itself.
void Query::waitForDetachedRead()
{
    Connection* stream = m_stream.connection();
    if (stream && stream->streamOwner() == this)
        stream->waitIdle();
    m_stream.waitForDetachedReads();
}

// Stops at `max` without looking for the end. With a block of 50 and a result of exactly 50 rows,
// the first call returns 50 and isFetchComplete() stays false; the next call returns 0 and sets
// it.
int Query::readRows(int max)
{
    waitForDetachedRead();
    if (!m_stream.isStreaming())
        return 0;
    const int first = rowCount();
    int count = 0;
    RowCells cells;
    while (count < max) {
        RowStream::Step step = RowStream::Step::End;
        try {
            step = m_stream.next(cells);
        } catch (const Error&) {
            // A result set after this one failed: the rows end here, as for a failed read.
            m_rows.setComplete(true);
            // Rows read before the error are announced first: they are already in the buffer, and
            // views must learn of them before the exception leaves.
            if (count)
                emit rowsFetched(first, count);
            emit fetchCompleted();
            throw;
        }
        if (step != RowStream::Step::Row) {
            endOfRows(step, first, count);
            break;
        }
        m_rows.append(cells);
        ++count;
    }
    if (count)
        emit rowsFetched(first, count);
    return count;
}

// The stream has ended or failed after `count` rows from `first` were read in this call. A
// failure reports those rows and the end, then throws.
void Query::endOfRows(RowStream::Step step, int first, int count)
{
    // Set ahead of the signals, so a receiver that asks isFetchComplete() gets true.
    m_rows.setComplete(true);
    if (step == RowStream::Step::Failed) {
        if (count)
            emit rowsFetched(first, count);
        emit fetchCompleted();
        m_stream.raiseError();
    }
    emit fetchCompleted();
}

int Query::fetchMore(int rows)
{
    if (isFetchComplete())
        return 0;
    // A negative number stands for the block size of setFetchRows().
    return readRows(rows < 0 ? m_fetchRows : rows);
}

qint64 Query::readForward(const std::function<bool(const RowCells&)>& visit)
{
    if (!isActive())
        return 0;
    qint64 handed = 0;
    bool more = true;
    const int n = fieldCount();
    std::vector<const char*> cells(size_t(n), nullptr);
    std::vector<unsigned long> lengths(size_t(n), 0);
    // Rows already in the buffer are handed over first, from the current one on. A forward-only
    // query may have dropped earlier rows, hence the lower bound firstKept().
    const int from = qMax(m_rows.current(), m_rows.firstKept());
    for (int row = from; more && row < rowCount(); ++row) {
        const Row& r = m_rows.storedRow(row);
        for (int c = 0; c < n; ++c) {
            const QByteArrayView v = r.cell(c);
            // A null pointer means NULL to the visitor, so an empty value whose data pointer is
            // null is given as "" to keep the two apart.
            cells[size_t(c)] = r.isNull(c) ? nullptr : (v.data() ? v.data() : "");
            lengths[size_t(c)] = static_cast<unsigned long>(v.size());
        }
        ++handed;
        more = visit(RowCells{cells.data(), lengths.data(), n});
    }
    // The buffered rows go, including those not handed over when the visitor stopped early.
    m_rows.dropKept();
    RowCells streamed;
    waitForDetachedRead();
    // A long read takes the rows in batches once past its first ones (see
    // Connection::setBatchedReads): the server's thread, the slower side, keeps its CPU. A short
    // one never waits a nap, and the connection's reads are as they were when this one ends
    // (before the end of the rows lets a reader go).
    struct BatchedReads
    {
        Connection* connection = nullptr;
        void end()
        {
            if (connection)
                connection->setBatchedReads(false);
            connection = nullptr;
        }
        // Covers the exits that do not reach the end of the rows: a visitor that returns false,
        // and an exception from the stream or from the visitor.
        ~BatchedReads() { end(); }
    } batched;
    qint64 streamedRows = 0;
    while (more && m_stream.isStreaming()) {
        const RowStream::Step step = m_stream.next(streamed);
        if (step != RowStream::Step::Row) {
            batched.end();
            // Nothing from the stream was kept, so the count is 0: the end is announced without
            // rowsFetched, and a failure still throws.
            endOfRows(step, rowCount(), 0);
            break;
        }
        // The row is counted but not stored, so rowCount() grows while memory does not.
        m_rows.countPassed();
        ++handed;
        // Counts streamed rows only. With 50 rows buffered by open(), batching starts at the
        // 1050th row handed over when the read began at row 0.
        if (++streamedRows == BatchedReadsAfter && m_stream.connection()) {
            batched.connection = m_stream.connection();
            batched.connection->setBatchedReads(true);
        }
        more = visit(streamed);
    }
    m_rows.setCurrentIndex(rowCount());
    m_rows.setEof(true);
    return handed;
}

// Touches m_stream and leaves the buffer and signals alone, which is what lets a worker call it
// while views show the rows already read.
int Query::readDetached(std::deque<Row>& rows, int max)
{
    return m_stream.readDetached(rows, max);
}

void Query::appendRows(std::span<std::vector<Row>> blocks)
{
    // The query may have been closed before the worker's rows arrived; they are then dropped.
    if (!isActive())
        return;
    const int first = rowCount();
    for (std::vector<Row>& block : blocks)
        for (Row& row : block)
            m_rows.append(std::move(row));
    const int count = rowCount() - first;
    if (count)
        emit rowsFetched(first, count);
}

ReaderLease Query::letGoOfStream()
{
    Connection* reader = m_stream.connection();
    if (!reader || !reader->isReader())
        return {};
    // The lease is obtained before the stream is let go, so a refusal leaves the query as it was.
    ReaderLease lease = reader->lendKeptReader();
    if (!lease)
        return {};
    m_stream.letGo();
    if (!isFetchComplete()) {
        m_rows.setComplete(true);
        emit fetchCompleted();
    }
    return lease;
}

void Query::fetchAllRows()
{
    while (!isFetchComplete() && m_stream.isStreaming())
        readRows(INT_MAX);
}

void Query::drainStream()
{
    fetchAllRows();
}

void Query::beginRestRead()
{
    m_stream.claimForRestRead();
}

void Query::readRestDetached(bool skip)
{
    m_stream.readRestDetached(skip);
}

// Unlike close(), this keeps the rows read so far and the Browse state. They are marked complete
// because no more can come.
void Query::abandonStream()
{
    m_stream.waitForDetachedReads();
    m_stream.abandon();
    if (!isFetchComplete()) {
        m_rows.setComplete(true);
        emit fetchCompleted();
    }
}

bool Query::nextResultSet()
{
    // The next result set lies behind the current one on the same connection, so the current rows
    // are read to their end first.
    fetchAllRows();
    if (!m_stream.hasResultSet())
        return false;
    RowStream::ResultSet set = m_stream.takeResultSet();
    // This set arrives with its rows already read, so it is marked complete and no paging follows.
    m_rows.reset(std::move(set.fields), std::move(set.rows), true);
    m_writer.forgetKey();
    m_tableRows = false; // the statement that made the rows is not known
    setState(State::Browse);
    m_rows.toFirst();
    emit opened();
    return true;
}

int Query::fieldIndexOf(QStringView name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return i;
}

// --- rows ---------------------------------------------------------------------------------

bool Query::isNull(int row, int col) const
{
    const Row* r = m_rows.rowAt(row);
    return !r || col < 0 || col >= r->size() || r->isNull(col);
}

QVariant Query::value(int row, int col) const
{
    if (isNull(row, col))
        return {};
    return cellToVariant(field(col), m_rows.rowAt(row)->cell(col), m_valueOptions);
}

QString Query::text(int row, int col) const
{
    if (isNull(row, col))
        return {};
    return cellToText(field(col), m_rows.rowAt(row)->cell(col));
}

QByteArrayView Query::cell(int row, int col) const
{
    if (isNull(row, col))
        return {};
    return m_rows.rowAt(row)->cell(col);
}

// --- current row --------------------------------------------------------------------------

void Query::moveCurrent(int row)
{
    m_rows.setCurrent(row);
    if (m_unidirectional)
        m_rows.dropBefore(row);
    if (!m_disableCount)
        emit currentRowChanged(row);
}

void Query::first()
{
    if (!isActive())
        return;
    if (m_unidirectional && m_rows.firstKept() > 0)
        throw Error(QStringLiteral("A forward-only data set cannot move back to its first row"));
    if (rowCount() == 0 && !isFetchComplete())
        fetchMore();
    if (rowCount() > 0)
        moveCurrent(0);
    // An empty result ends up at both ends at once: bof and eof are true.
    m_rows.setBof(true);
    m_rows.setEof(rowCount() == 0);
}

void Query::next()
{
    if (!isActive())
        return;
    // With rows 0 to 49 read and 49 current, 50 < 50 fails and another block is fetched. If none
    // comes, the current row stays 49 and only eof is set.
    if (recNo() + 1 < rowCount() || fetchMore() > 0)
        moveCurrent(recNo() + 1);
    else
        m_rows.setEof(true);
}

void Query::prior()
{
    if (!isActive())
        return;
    // The lower limit is the first row still kept, which is above 0 once a forward-only query has
    // moved on.
    if (recNo() > m_rows.firstKept())
        moveCurrent(recNo() - 1);
    else
        m_rows.setBof(true);
}

void Query::last()
{
    if (!isActive())
        return;
    fetchAllRows();
    if (rowCount() > 0)
        moveCurrent(rowCount() - 1);
    m_rows.setEof(true);
}

bool Query::moveTo(int row)
{
    if (!isActive() || row < m_rows.firstKept())
        return false;
    // Reads whole blocks until the row is there. For row 120 with 50 rows read and blocks of 50,
    // two fetches bring the count to 150. If the result ends sooner, the current row does not
    // move.
    while (row >= rowCount() && !isFetchComplete() && m_stream.isStreaming())
        fetchMore();
    if (row >= rowCount())
        return false;
    moveCurrent(row);
    return true;
}

bool Query::isNull(int col) const
{
    return isNull(recNo(), col);
}

QVariant Query::value(int col) const
{
    return value(recNo(), col);
}

QVariant Query::value(QStringView name) const
{
    return value(recNo(), fieldIndexOf(name));
}

QString Query::text(int col) const
{
    return text(recNo(), col);
}

QString Query::text(QStringView name) const
{
    return text(recNo(), fieldIndexOf(name));
}

void Query::disableControls()
{
    ++m_disableCount;
}

void Query::enableControls()
{
    // Calls nest: views follow again after the last matching call, and a surplus call does
    // nothing.
    if (m_disableCount > 0 && --m_disableCount == 0) {
        emit controlsEnabled();
        emit currentRowChanged(recNo());
    }
}

// Compares values as text, starting at the first kept row whatever the current one is, and fetches
// blocks while nothing matches. Unknown field names throw before a row is looked at. Without a
// match the current row stays, but the rows fetched remain.
bool Query::locate(const QStringList& fieldNames, const QVariantList& values, bool caseInsensitive,
                   bool partialKey)
{
    QList<int> cols;
    for (const QString& name : fieldNames)
        cols.append(fieldIndexOf(name));
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = m_rows.firstKept();; ++row) {
        if (row >= rowCount() && (isFetchComplete() || fetchMore() == 0))
            return false;
        bool match = true;
        for (int k = 0; k < cols.size() && match; ++k) {
            // A field without a value of its own is searched as NULL. NULL matches only NULL, also
            // with partialKey, so an empty string does not find it.
            const QVariant want = k < values.size() ? values[k] : QVariant();
            if (want.isNull() || isNull(row, cols[k])) {
                match = want.isNull() && isNull(row, cols[k]);
                continue;
            }
            const QString have = text(row, cols[k]);
            const QString wanted = want.toString();
            match = partialKey ? have.startsWith(wanted, cs) : have.compare(wanted, cs) == 0;
        }
        if (match) {
            moveCurrent(row);
            return true;
        }
    }
}

// --- editing ------------------------------------------------------------------------------

void Query::setState(State state)
{
    if (m_rows.setState(state))
        emit stateChanged(state);
}

Connection* Query::writeConnection() const
{
    if (!m_connection)
        throw Error(QStringLiteral("The query has no connection"));
    // Rows may stream on a reader connection; writes go to the main one.
    return m_connection->mainConnection();
}

bool Query::canModify() const
{
    if (m_readOnly || m_unidirectional || !isActive() || !m_tableRows)
        return false;
    return m_writer.hasTable(fields());
}

bool Query::isModified() const
{
    if (!m_rows.isEditing())
        return false;
    const QList<bool>& changed = m_rows.changedColumns();
    return std::find(changed.begin(), changed.end(), true) != changed.end();
}

QString Query::writeDatabase() const
{
    return canModify() ? m_writer.target(fields()).first : QString();
}

QString Query::writeTable() const
{
    return canModify() ? m_writer.target(fields()).second : QString();
}

QList<int> Query::primaryKeyFields()
{
    ensureKey();
    return m_writer.keyColumns();
}

// Asks the server at most once per result once a key search has succeeded: the answer stays in
// m_writer until run(), close() or nextResultSet() forgets it.
void Query::ensureKey()
{
    if (m_writer.isKeyKnown())
        return;
    if (!canModify())
        throw Error(QStringLiteral("This data set cannot be modified"));
    m_writer.findKey(fields(), *writeConnection());
}

void Query::edit()
{
    if (m_rows.isEditing())
        return;
    if (!canModify())
        throw Error(QStringLiteral("This data set cannot be modified"));
    if (recNo() < 0)
        throw Error(QStringLiteral("There is no row to edit"));
    // Editing works on a copy of the row. The stored row keeps the values read, which the UPDATE
    // needs to find the row on the server.
    m_rows.beginEdit(recNo(), *m_rows.rowAt(recNo()));
    setState(State::Edit);
}

void Query::insert()
{
    if (!canModify())
        throw Error(QStringLiteral("This data set cannot be modified"));
    // An unfinished edit is written first. If that throws, no new row is added and the old edit
    // stays open.
    if (m_rows.isEditing())
        post();
    const int at = recNo() < 0 ? rowCount() : recNo();
    // The two insertion signals enclose the change of the buffer, so a view can prepare for it.
    // The row placed in the buffer is an empty placeholder; the typed values live in the pending
    // row until endWrite() stores them.
    emit rowAboutToBeInserted(at);
    m_rows.insertRow(at, Row(fieldCount()));
    m_rows.beginEdit(at, Row(fieldCount()));
    setState(State::Insert);
    emit rowInserted(at);
    moveCurrent(at);
}

void Query::append()
{
    if (!canModify())
        throw Error(QStringLiteral("This data set cannot be modified"));
    if (m_rows.isEditing())
        post();
    fetchAllRows();
    // Without a current row, insert() takes rowCount() as the position. The rows must all be read
    // by then, or the new row would land before rows still to come.
    m_rows.setCurrentIndex(-1);
    insert();
}

void Query::setValue(int col, const QVariant& value)
{
    // Typing into a row at rest begins an edit, so the refusals of edit() apply. On a closed query
    // this step is skipped and the next check throws.
    if (state() == State::Browse)
        edit();
    if (!m_rows.isEditing())
        throw Error(QStringLiteral("The data set is not in edit or insert mode"));
    if (value.isNull() || !value.isValid())
        m_rows.setPendingNull(col);
    else
        m_rows.setPendingCell(col, variantToCell(field(col), value));
    emit rowChanged(m_rows.editIndex());
}

void Query::setValue(QStringView name, const QVariant& value)
{
    setValue(fieldIndexOf(name), value);
}

// When run() throws, endWrite() is not reached, so the pending row and the Edit or Insert state
// survive for another try.
void Query::post()
{
    const std::shared_ptr<RowWrite> write = beginPost();
    if (!write)
        return;
    write->run(*writeConnection());
    endWrite(*write);
}

std::shared_ptr<RowWrite> Query::beginPost()
{
    if (!m_rows.isEditing())
        return nullptr;
    if (!canModify())
        throw Error(QStringLiteral("This data set cannot be modified"));
    writeConnection(); // throws when there is none
    const int row = m_rows.editIndex();
    const QList<bool>& changed = m_rows.changedColumns();
    // An edit that changed nothing ends here without a statement. An insert goes on even when no
    // column was set, as a row made of defaults is still a new row.
    if (state() != State::Insert &&
        std::find(changed.begin(), changed.end(), true) == changed.end()) {
        m_rows.keepPending();
        setState(State::Browse);
        emit rowChanged(row);
        return nullptr;
    }
    // The fields, rows and writer are copied, so run() can work on another thread without reading
    // the query. An update carries both rows: the stored one to find the row, the pending one for
    // the new values.
    auto write = std::make_shared<RowWrite>();
    write->m_kind = state() == State::Insert ? RowWrite::Kind::Insert : RowWrite::Kind::Update;
    write->m_row = row;
    write->m_fields = fields();
    write->m_writer = m_writer;
    if (write->m_kind == RowWrite::Kind::Update)
        write->m_stored = m_rows.storedRow(row);
    write->m_pending = m_rows.pendingRow();
    write->m_changed = changed;
    return write;
}

std::shared_ptr<RowWrite> Query::beginRemove()
{
    // A new row does not exist on the server yet, so removing it is the same as cancelling it. An
    // edited row first loses its pending values and is then deleted by the values read.
    if (state() == State::Insert) {
        cancel();
        return nullptr;
    }
    if (state() == State::Edit)
        cancel();
    if (recNo() < 0)
        throw Error(QStringLiteral("There is no row to delete"));
    if (!canModify())
        throw Error(QStringLiteral("This data set cannot be modified"));
    writeConnection();
    auto write = std::make_shared<RowWrite>();
    write->m_kind = RowWrite::Kind::Delete;
    write->m_row = recNo();
    write->m_fields = fields();
    write->m_writer = m_writer;
    write->m_stored = m_rows.storedRow(recNo());
    return write;
}

// Writes through its own copy of the writer, so a key found here reaches the query only when
// endWrite() copies the writer back.
void RowWrite::run(Connection& connection)
{
    if (!m_writer.isKeyKnown())
        m_writer.findKey(m_fields, connection);
    if (m_kind == Kind::Delete) {
        m_writer.deleteRow(connection, m_fields, m_stored);
        return;
    }
    QList<bool> match;
    if (m_kind == Kind::Insert) {
        m_insertId = m_writer.insertRow(connection, m_fields, m_pending, m_changed);
        // The generated key goes into the pending row so that the reread can find it. If the id
        // column was left NULL and the server reports 17, the cell becomes "17"; a value typed by
        // the user is kept.
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].autoIncrement && m_pending.isNull(i) && m_insertId)
                m_pending.setCell(i, QByteArray::number(m_insertId));
        }
        // Without a key the new row is found by the values given (the others are defaults).
        match = m_changed;
    } else {
        m_writer.updateRow(connection, m_fields, m_stored, m_pending, m_changed);
        // After an update the pending row holds a value for each column, so all of them may serve
        // to find the row.
        match = QList<bool>(m_fields.size(), true);
    }
    // The row shows what the server stored (its conversions, defaults, triggers).
    const QString sql = m_writer.rereadSql(m_fields, m_pending, match, connection);
    if (sql.isEmpty())
        return;
    try {
        Query again(&connection);
        // The text already contains literal values; one that includes something like `&name` must
        // not be taken for a macro.
        again.setMacroCheck(false);
        again.setFetchAll(true);
        again.setSql(sql);
        again.open();
        // No row, or more than one, leaves it unclear which is the written one, so the values sent
        // are kept.
        if (again.rowCount() == 1 && again.fieldCount() == m_fields.size())
            m_pending = again.m_rows.storedRow(0);
    } catch (const Error&) {
        // The row was written; it shows the values sent when it cannot be read back.
    }
}

bool Query::endWrite(const RowWrite& write)
{
    const int row = write.row();
    if (write.kind() == RowWrite::Kind::Delete) {
        // Refuses an answer that no longer fits the rows: an edit has begun, the row number is out
        // of range, or the result has a different number of fields.
        if (m_rows.isEditing() || row < 0 || row >= rowCount() ||
            write.m_fields.size() != fieldCount())
            return false;
        m_writer = write.m_writer;
        emit rowAboutToBeRemoved(row);
        m_rows.removeRow(row);
        emit rowRemoved(row);
        // Rows behind the deleted one move up by one: with row 3 removed, a current row 7 becomes
        // 6.
        if (recNo() > row)
            m_rows.setCurrentIndex(recNo() - 1);
        // When the last of five rows was current and is deleted, index 4 no longer exists and the
        // current row becomes 3. In an emptied result it becomes -1, and the flags below are set.
        if (recNo() >= rowCount() && isFetchComplete())
            m_rows.setCurrentIndex(rowCount() - 1);
        if (recNo() >= 0 && recNo() < rowCount()) {
            moveCurrent(recNo());
        } else {
            m_rows.setEof(rowCount() == 0);
            m_rows.setBof(rowCount() == 0);
        }
        return true;
    }
    const State expected = write.kind() == RowWrite::Kind::Insert ? State::Insert : State::Edit;
    // The pending row must be the one the write was made from; otherwise its values would
    // overwrite another edit.
    if (state() != expected || m_rows.editIndex() != row)
        return false;
    m_writer = write.m_writer;
    if (write.kind() == RowWrite::Kind::Insert)
        m_lastInsertId = write.m_insertId;
    // The pending row takes the values read back before it is stored, so the signals that follow
    // already show the server's version.
    m_rows.setPendingRow(write.m_pending);
    m_rows.keepPending();
    setState(State::Browse);
    emit rowChanged(row);
    return true;
}

void Query::cancel()
{
    if (state() == State::Insert) {
        const int row = m_rows.editIndex();
        emit rowAboutToBeRemoved(row);
        // The placeholder made by insert() is taken out together with the pending values. If it
        // was appended as row 5 behind five others, the current row falls back to 4.
        m_rows.removeRow(row);
        m_rows.dropPending();
        setState(State::Browse);
        emit rowRemoved(row);
        if (recNo() >= rowCount())
            m_rows.setCurrentIndex(rowCount() - 1);
        if (recNo() >= 0)
            moveCurrent(recNo());
        return;
    }
    if (state() == State::Edit) {
        const int row = m_rows.editIndex();
        m_rows.dropPending();
        setState(State::Browse);
        emit rowChanged(row);
    }
}

void Query::remove()
{
    const std::shared_ptr<RowWrite> write = beginRemove();
    if (!write)
        return;
    write->run(*writeConnection());
    endWrite(*write);
}

// Fetches all rows at open(), since the loop goes by rowCount(), which counts only rows already
// read.
QStringList queryFirstColumn(Connection& connection, const QString& sql)
{
    Query q(&connection);
    q.setMacroCheck(false);
    q.setFetchAll(true);
    q.setSql(sql);
    q.open();
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r)
        out.append(q.isNull(r, 0) ? QString() : q.text(r, 0));
    return out;
}

} // namespace calvenor::db
