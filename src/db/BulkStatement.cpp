/*
 * Values are gathered column by column into a Rows, which then moves as a whole: from m_rows into
 * a Run in m_runs, to m_sent once its outcome is taken, and on to m_spare for reuse. beginExecute
 * binds and queues a run, the thread in sendRuns executes the runs in order, and endExecute takes
 * the oldest one and throws its error if it failed. The caller's thread alone adds and removes
 * runs, so it may test m_runs.empty() without the lock; m_nextToSend, m_halted, m_ending and a
 * queued run's done flag are shared under m_mutex. A failed run halts the queue until it has been
 * taken.
 */
#include "db/BulkStatement.h"

#include "db/Connection.h"
#include "db/SqlMonitor.h"
#include "db/SqlText.h"

#include <mysql.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace calvenor::db {

namespace {

// A plain integer: an optional minus and 1 to 18 digits, within the range of every integer
// the server keeps, which it takes as it takes the text.
bool readInteger(std::string_view text, long long& value)
{
    // An empty text and a lone "-" both give 0 digits here and are refused.
    const size_t digits = text.size() - (text.starts_with('-') ? 1 : 0);
    if (digits < 1 || digits > 18)
        return false;
    // 18 digits stay below the limit of long long (about 9.22e18), so the length check already
    // rules out overflow. The end must be the text's end: "5.0" stops at the point and "+5" does
    // not parse, so both stay texts, while "007" reads as 7.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// YYYY-MM-DD naming a day of the Gregorian calendar from year 1 (the server's own calendar);
// no zero parts, nothing the server would judge by its SQL mode.
bool readDate(std::string_view text, MYSQL_TIME& date)
{
    // The length comes first, since the fixed positions below are read without further checks.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    auto number = [&](size_t from, size_t count) {
        unsigned n = 0;
        for (size_t i = from; i < from + count; ++i)
            n = n * 10 + unsigned(text[i] - '0');
        return n;
    };
    const unsigned year = number(0, 4), month = number(5, 2), day = number(8, 2);
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2024 and 2000 are leap years, 1900 is not: it divides by 100 but not by 400.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month's range is tested before days[month - 1] is read. 2024-02-29 passes with 28 + 1
    // days, 2023-02-29 fails.
    if (year < 1 || month < 1 || month > 12 || day < 1 ||
        day > days[month - 1] + (month == 2 && leap ? 1 : 0))
        return false;
    std::memset(&date, 0, sizeof date);
    date.year = year;
    date.month = month;
    date.day = day;
    date.time_type = MYSQL_TIMESTAMP_DATE;
    return true;
}

} // namespace

// One per row.
struct BulkStatement::Bound
{
    std::vector<char*> texts; // where each text starts
    std::vector<long long> integers;
    std::vector<MYSQL_TIME> dates;
    std::vector<MYSQL_TIME*> dateAt; // column-wise, the client library reads dates through these
};

void BulkStatement::Rows::reset(int params)
{
    // The buffers keep their room: the next rows are about as large.
    data.resize(size_t(params));
    // Rows may arrive here moved from or sized for another statement, so every per-parameter
    // vector is resized before it is cleared.
    offsets.resize(size_t(params));
    lengths.resize(size_t(params));
    indicators.resize(size_t(params));
    marked.assign(size_t(params), 0);
    for (size_t p = 0; p < size_t(params); ++p) {
        data[p].clear();
        offsets[p].clear();
        lengths[p].clear();
        indicators[p].clear();
    }
    count = 0;
    pending = 0;
    bytes = 0;
}

BulkStatement::BulkStatement(Connection* connection) : m_connection(connection) {}

BulkStatement::~BulkStatement()
{
    close();
}

void BulkStatement::close()
{
    // Rows handed off still go out (unless a failed run holds them back): the connection's wait
    // is this statement's.
    if (!m_runs.empty()) {
        // The connection may already be gone, so the runs are also waited for directly; waitSent
        // returns at once when nothing is left to send.
        if (m_connection)
            m_connection->waitIdle();
        waitSent();
    }
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_one();
        // From here on no other thread uses the runs or the handles, so the rest needs no lock.
        m_thread.join();
    }
    for (std::unique_ptr<Run>& run : m_runs)
        recycle(std::move(run->rows));
    m_runs.clear();
    m_nextToSend = 0;
    // A flag left set would stop the thread that a later run starts.
    m_halted = false;
    m_ending = false;
    m_nextHandle = 0;
    for (Handle& handle : m_handles) {
        if (!handle.stmt)
            continue;
        // A packet built for a run that never went out (the runs behind a failed one, dropped).
        std::free(std::exchange(handle.stmt->request_buffer, nullptr));
        handle.stmt->request_length = 0;
        mysql_stmt_close(handle.stmt);
        handle.stmt = nullptr;
    }
}

void BulkStatement::recycle(Rows&& rows)
{
    // At most two spare buffers are kept; further ones are freed with their owner.
    if (m_spare.size() < 2)
        m_spare.push_back(std::move(rows));
}

void BulkStatement::prepare(const QString& sql)
{
    close();
    if (!m_connection)
        throw DbError(2006, QStringLiteral("Not connected to a MySQL server"));
    m_connection->waitIdle();
    if (!m_connection->handle())
        m_connection->raise(DbError(2006, QStringLiteral("Not connected to a MySQL server")));
    m_connection->mainConnection()->monitor()->notify(
        maskPasswords(sql, m_connection->literalReading()));
    const QByteArray bytes = m_connection->encode(sql);
    // The monitor above is told once, though the server prepares the text twice.
    for (Handle& handle : m_handles) {
        handle.stmt = mysql_stmt_init(m_connection->handle());
        if (!handle.stmt) {
            close();
            m_connection->raise(DbError(2008, QStringLiteral("MySQL client ran out of memory")));
        }
        if (mysql_stmt_prepare(handle.stmt, bytes.constData(),
                               static_cast<unsigned long>(bytes.size()))) {
            // The error is read before close() frees the handle it comes from.
            const DbError error = m_connection->statementError(handle.stmt);
            close();
            m_connection->raise(error);
        }
    }
    m_paramCount = int(mysql_stmt_param_count(m_handles[0].stmt));
    m_forms.assign(size_t(m_paramCount), Form::Text);
    m_rows.reset(m_paramCount);
    m_sent.reset(m_paramCount);
}

void BulkStatement::add(Kind kind, QByteArrayView bytes)
{
    const size_t p = size_t(m_rows.pending);
    std::vector<char>& data = m_rows.data[p];
    // An offset is kept rather than an address, because the data may move as it grows; bind turns
    // offsets into addresses once the rows are complete.
    m_rows.offsets[p].push_back(qsizetype(data.size()));
    data.insert(data.end(), bytes.data(), bytes.data() + bytes.size());
    m_rows.lengths[p].push_back(static_cast<unsigned long>(bytes.size()));
    m_rows.indicators[p].push_back(char(kind));
    m_rows.bytes += bytes.size() + qsizetype(sizeof(qsizetype) + sizeof(unsigned long) + 1);
    if (kind != Kind::Text)
        m_rows.marked[p] = 1;
    // With three parameters pending goes 0, 1, 2 and back to 0, and only then does count rise, so
    // count never includes an unfinished row.
    if (++m_rows.pending == m_paramCount) {
        m_rows.pending = 0;
        ++m_rows.count;
    }
}

void BulkStatement::addText(QByteArrayView bytes)
{
    add(Kind::Text, bytes);
}

bool BulkStatement::bind(Handle& handle, const Rows& rows)
{
    unsigned int size = unsigned(rows.count);
    std::vector<MYSQL_BIND> binds(static_cast<size_t>(m_paramCount));
    // The addresses bound below are read when the packet is built, possibly on the other thread,
    // so they live in the handle and not in this function.
    handle.params.resize(size_t(m_paramCount));
    for (size_t p = 0; p < size_t(m_paramCount); ++p) {
        MYSQL_BIND& bind = binds[p];
        std::memset(&bind, 0, sizeof(MYSQL_BIND));
        // Binding reads the buffers only: the casts drop a const the client library's type lacks.
        bind.u.indicator = rows.marked[p] ? const_cast<char*>(rows.indicators[p].data()) : nullptr;
        Bound& bound = handle.params[p];
        // On failure bindBinary has not touched bind, so the text form can be filled in as if it
        // had not been tried. The form itself stays set, and the next run tries again.
        if (m_forms[p] != Form::Text && bindBinary(bound, rows, p, bind))
            continue;
        // A column of only empty or NULL values has no data, and data() of an empty vector may be
        // null; this gives every row a real address.
        static char none = 0;
        char* base = rows.data[p].empty() ? &none : const_cast<char*>(rows.data[p].data());
        bound.texts.resize(size_t(size));
        for (size_t r = 0; r < size; ++r)
            bound.texts[r] = base + rows.offsets[p][r];
        bind.buffer_type = MYSQL_TYPE_STRING;
        bind.buffer = bound.texts.data();
        bind.length = const_cast<unsigned long*>(rows.lengths[p].data());
    }
    return !mysql_stmt_attr_set(handle.stmt, STMT_ATTR_ARRAY_SIZE, &size) &&
           !mysql_stmt_bind_param(handle.stmt, binds.data());
}

bool BulkStatement::bindBinary(Bound& bound, const Rows& rows, size_t param, MYSQL_BIND& bind) const
{
    const size_t size = size_t(rows.count);
    // NULL and DEFAULT go by their indicators: their slots are never read.
    auto holdsText = [&](size_t r) {
        return !rows.marked[param] || rows.indicators[param][r] == char(Kind::Text);
    };
    auto text = [&](size_t r) {
        return std::string_view(rows.data[param].data() + rows.offsets[param][r],
                                rows.lengths[param][r]);
    };
    if (m_forms[param] == Form::Integer) {
        bound.integers.assign(size, 0);
        for (size_t r = 0; r < size; ++r) {
            if (holdsText(r) && !readInteger(text(r), bound.integers[r]))
                return false;
        }
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = bound.integers.data();
        return true;
    }
    bound.dates.resize(size);
    // Both vectors have their final size before any address is taken, so the addresses in dateAt
    // stay good.
    bound.dateAt.resize(size);
    for (size_t r = 0; r < size; ++r) {
        bound.dateAt[r] = &bound.dates[r];
        if (holdsText(r) && !readDate(text(r), bound.dates[r]))
            return false;
    }
    bind.buffer_type = MYSQL_TYPE_DATE;
    bind.buffer = bound.dateAt.data();
    return true;
}

bool BulkStatement::build(Run& run)
{
    // Built as an "internal" request, the packet waits in the handle and the handle's next
    // execute sends it as it is.
    Handle& handle = m_handles[run.handle];
    // A false result is not an error yet: the run stays unbuilt, and runOne binds it again and
    // reports what fails then.
    if (!bind(handle, run.rows))
        return false;
    size_t length = 0;
    return handle.stmt->mysql->methods->db_execute_generate_request(handle.stmt, &length, 1);
}

void BulkStatement::runOne(Run& run)
{
    // The outcome is written without the lock; the caller reads it only after seeing done, which
    // is set under the lock afterwards.
    MYSQL_STMT* stmt = m_handles[run.handle].stmt;
    if ((!run.built && !bind(m_handles[run.handle], run.rows)) || mysql_stmt_execute(stmt))
        run.error = m_connection->statementError(stmt);
    else
        run.affected = mysql_stmt_affected_rows(stmt);
}

void BulkStatement::sendRuns()
{
    mysql_thread_init();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock,
                    [this] { return m_ending || (!m_halted && m_nextToSend < m_runs.size()); });
        if (m_ending)
            break;
        // The reference outlives the unlock: the run sits on the heap, and endExecute removes a
        // run only when it is done. Without the lock held, the caller can queue and build the next
        // run during the round trip.
        Run& run = *m_runs[m_nextToSend];
        lock.unlock();
        runOne(run);
        lock.lock();
        run.done = true;
        ++m_nextToSend;
        // The runs after a failed one wait until its rows have been dealt with.
        if (run.error)
            m_halted = true;
        m_finished.notify_all();
    }
    lock.unlock();
    mysql_thread_end();
}

void BulkStatement::waitSent()
{
    std::unique_lock lock(m_mutex);
    // m_nextToSend rises only after a run's answer, so reaching the size means all are answered.
    // Halted runs count as waited for, else this would block until the caller took the failed one.
    m_finished.wait(lock, [this] { return m_halted || m_nextToSend == m_runs.size(); });
}

void BulkStatement::resume()
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        // The failed run has been taken: what waited behind it goes out.
        if (m_halted && m_nextToSend == 0) {
            // If the second of three runs fails, m_nextToSend is 2; taking the first makes it 1
            // and taking the failed one 0, so only then is the third let go.
            m_halted = false;
            wake = true;
        }
    }
    if (wake)
        m_wake.notify_one();
}

void BulkStatement::markBusy()
{
    if (!m_runs.empty())
        m_connection->setBusy([this] { waitSent(); });
}

quint64 BulkStatement::execute()
{
    // If an earlier run's error is thrown here, the rows added since stay in m_rows, not sent.
    while (!m_runs.empty())
        endExecute();
    beginExecute();
    return endExecute();
}

void BulkStatement::beginExecute()
{
    if (!m_handles[0].stmt || !m_connection)
        m_connection->raise(DbError(2030, QStringLiteral("Statement not prepared")));
    resume();
    if (m_rows.count == 0) {
        markBusy();
        return;
    }
    // The bound addresses point into these rows, so the run is made on the heap and only its
    // pointer moves through the queue.
    auto run = std::make_unique<Run>();
    run->rows = std::move(m_rows);
    if (!m_spare.empty()) {
        m_rows = std::move(m_spare.back());
        m_spare.pop_back();
    } else {
        m_rows = Rows();
    }
    m_rows.reset(m_paramCount);
    // Handles alternate 0, 1, 0. With run A still out on handle 0 and B built on 1, a third run C
    // gets handle 0 again and is not built, as that would overwrite what A is using.
    run->handle = std::exchange(m_nextHandle, m_nextHandle ^ 1);
    bool handleFree = false;
    {
        std::lock_guard lock(m_mutex);
        handleFree = std::none_of(m_runs.begin(), m_runs.end(), [&](const auto& earlier) {
            return earlier->handle == run->handle && !earlier->done;
        });
    }
    // Otherwise the sending thread builds it when it sends it.
    if (handleFree)
        run->built = build(*run);
    {
        std::lock_guard lock(m_mutex);
        // The run is queued only after the build, so the sending thread never sees it half built.
        m_runs.push_back(std::move(run));
    }
    if (!m_thread.joinable())
        m_thread = std::thread([this] { sendRuns(); });
    else
        m_wake.notify_one();
    markBusy();
}

quint64 BulkStatement::endExecute()
{
    resume();
    if (m_runs.empty())
        return 0;
    std::unique_ptr<Run> run;
    {
        std::unique_lock lock(m_mutex);
        // This wait ends: after resume(), either the oldest run is already done or the queue is
        // not halted and will reach it.
        m_finished.wait(lock, [this] { return m_runs.front()->done; });
        run = std::move(m_runs.front());
        m_runs.pop_front();
        // The index moves down with the queue; the run taken was done, so it was at least 1.
        --m_nextToSend;
    }
    recycle(std::move(m_sent));
    // Kept before the error is raised, so that the caller can read the failed rows through
    // sentValue.
    m_sent = std::move(run->rows);
    if (m_connection)
        markBusy();
    if (run->error)
        m_connection->raise(*run->error);
    return run->affected;
}

BulkStatement::Kind BulkStatement::sentValue(int row, int param, QByteArrayView* bytes) const
{
    const size_t p = size_t(param), r = size_t(row);
    // The view points into m_sent and lasts until the next endExecute or prepare; for NULL and
    // DEFAULT it is empty.
    if (bytes) {
        *bytes = QByteArrayView(m_sent.data[p].data() + m_sent.offsets[p][r],
                                qsizetype(m_sent.lengths[p][r]));
    }
    return Kind(m_sent.indicators[p][r]);
}

} // namespace calvenor::db
