#include "db/BulkStatement.h"

#include "db/Connection.h"
#include "db/SqlMonitor.h"
#include "db/SqlText.h"

#include <mysql.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace calvenor::db {

namespace {

DbError stmtError(MYSQL_STMT* stmt)
{
    return DbError(mysql_stmt_errno(stmt), QString::fromUtf8(mysql_stmt_error(stmt)),
                   QString::fromLatin1(mysql_stmt_sqlstate(stmt)));
}

} // namespace

void BulkStatement::Rows::reset(int params)
{
    // The buffers keep their room: the next rows are about as large.
    data.resize(size_t(params));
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
        m_thread.join();
    }
    for (std::unique_ptr<Run>& run : m_runs)
        recycle(std::move(run->rows));
    m_runs.clear();
    m_nextToSend = 0;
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
    for (Handle& handle : m_handles) {
        handle.stmt = mysql_stmt_init(m_connection->handle());
        if (!handle.stmt) {
            close();
            m_connection->raise(DbError(2008, QStringLiteral("MySQL client ran out of memory")));
        }
        if (mysql_stmt_prepare(handle.stmt, bytes.constData(),
                               static_cast<unsigned long>(bytes.size()))) {
            const DbError error = stmtError(handle.stmt);
            close();
            m_connection->raise(error);
        }
    }
    m_paramCount = int(mysql_stmt_param_count(m_handles[0].stmt));
    m_rows.reset(m_paramCount);
    m_sent.reset(m_paramCount);
}

void BulkStatement::add(Kind kind, QByteArrayView bytes)
{
    const size_t p = size_t(m_rows.pending);
    std::vector<char>& data = m_rows.data[p];
    m_rows.offsets[p].push_back(qsizetype(data.size()));
    data.insert(data.end(), bytes.data(), bytes.data() + bytes.size());
    m_rows.lengths[p].push_back(static_cast<unsigned long>(bytes.size()));
    m_rows.indicators[p].push_back(char(kind));
    if (kind != Kind::Text)
        m_rows.marked[p] = 1;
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
    handle.pointers.resize(size_t(m_paramCount));
    for (size_t p = 0; p < size_t(m_paramCount); ++p) {
        std::vector<char*>& values = handle.pointers[p];
        values.resize(size_t(size));
        // Binding reads the buffers only: the cast drops a const the client library's type lacks.
        static char none = 0;
        char* base = rows.data[p].empty() ? &none : const_cast<char*>(rows.data[p].data());
        for (size_t r = 0; r < size; ++r)
            values[r] = base + rows.offsets[p][r];
        std::memset(&binds[p], 0, sizeof(MYSQL_BIND));
        binds[p].buffer_type = MYSQL_TYPE_STRING;
        binds[p].buffer = values.data();
        binds[p].length = const_cast<unsigned long*>(rows.lengths[p].data());
        binds[p].u.indicator =
            rows.marked[p] ? const_cast<char*>(rows.indicators[p].data()) : nullptr;
    }
    return !mysql_stmt_attr_set(handle.stmt, STMT_ATTR_ARRAY_SIZE, &size) &&
           !mysql_stmt_bind_param(handle.stmt, binds.data());
}

bool BulkStatement::build(Run& run)
{
    // Built as an "internal" request, the packet waits in the handle and the handle's next
    // execute sends it as it is.
    Handle& handle = m_handles[run.handle];
    if (!bind(handle, run.rows))
        return false;
    size_t length = 0;
    return handle.stmt->mysql->methods->db_execute_generate_request(handle.stmt, &length, 1);
}

void BulkStatement::runOne(Run& run)
{
    MYSQL_STMT* stmt = m_handles[run.handle].stmt;
    if ((!run.built && !bind(m_handles[run.handle], run.rows)) || mysql_stmt_execute(stmt))
        run.error = stmtError(stmt);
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
    m_finished.wait(lock, [this] { return m_halted || m_nextToSend == m_runs.size(); });
}

void BulkStatement::resume()
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        // The failed run has been taken: what waited behind it goes out.
        if (m_halted && m_nextToSend == 0) {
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
    auto run = std::make_unique<Run>();
    run->rows = std::move(m_rows);
    if (!m_spare.empty()) {
        m_rows = std::move(m_spare.back());
        m_spare.pop_back();
    } else {
        m_rows = Rows();
    }
    m_rows.reset(m_paramCount);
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
        m_finished.wait(lock, [this] { return m_runs.front()->done; });
        run = std::move(m_runs.front());
        m_runs.pop_front();
        --m_nextToSend;
    }
    recycle(std::move(m_sent));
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
    if (bytes) {
        *bytes = QByteArrayView(m_sent.data[p].data() + m_sent.offsets[p][r],
                                qsizetype(m_sent.lengths[p][r]));
    }
    return Kind(m_sent.indicators[p][r]);
}

} // namespace calvenor::db
