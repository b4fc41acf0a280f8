#include "db/BulkStatement.h"

#include "db/Connection.h"
#include "db/SqlMonitor.h"
#include "db/SqlText.h"

#include <mysql.h>

#include <cstring>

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
    for (size_t p = 0; p < size_t(params); ++p) {
        data[p].resize(0);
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
    if (m_thread.joinable() && m_connection)
        m_connection->waitIdle(); // the connection's wait is this statement's
    wait();
    if (m_stmt) {
        mysql_stmt_close(m_stmt);
        m_stmt = nullptr;
    }
}

void BulkStatement::prepare(const QString& sql)
{
    close();
    if (!m_connection)
        throw DbError(2006, QStringLiteral("Not connected to a MySQL server"));
    m_connection->waitIdle();
    if (!m_connection->handle())
        m_connection->raise(DbError(2006, QStringLiteral("Not connected to a MySQL server")));
    m_stmt = mysql_stmt_init(m_connection->handle());
    if (!m_stmt)
        m_connection->raise(DbError(2008, QStringLiteral("MySQL client ran out of memory")));
    m_connection->mainConnection()->monitor()->notify(
        maskPasswords(sql, m_connection->literalReading()));
    const QByteArray bytes = m_connection->encode(sql);
    if (mysql_stmt_prepare(m_stmt, bytes.constData(), static_cast<unsigned long>(bytes.size()))) {
        const DbError error = stmtError(m_stmt);
        mysql_stmt_close(m_stmt);
        m_stmt = nullptr;
        m_connection->raise(error);
    }
    m_paramCount = int(mysql_stmt_param_count(m_stmt));
    m_rows.reset(m_paramCount);
    m_sent.reset(m_paramCount);
}

void BulkStatement::add(Kind kind, QByteArrayView bytes)
{
    const size_t p = size_t(m_rows.pending);
    m_rows.offsets[p].push_back(m_rows.data[p].size());
    m_rows.data[p].append(bytes.data(), bytes.size());
    m_rows.lengths[p].push_back(static_cast<unsigned long>(bytes.size()));
    m_rows.indicators[p].push_back(char(kind));
    if (++m_rows.pending == m_paramCount) {
        m_rows.pending = 0;
        ++m_rows.count;
    }
}

void BulkStatement::addText(QByteArrayView bytes)
{
    add(Kind::Text, bytes);
}

void BulkStatement::send()
{
    wait();
    m_connection->waitIdle();
    std::swap(m_sent, m_rows);
    m_rows.reset(m_paramCount);
    m_error.reset();
    m_affected = 0;
    unsigned int size = unsigned(m_sent.count);
    std::vector<MYSQL_BIND> binds(static_cast<size_t>(m_paramCount));
    m_pointers.assign(size_t(m_paramCount), {});
    for (size_t p = 0; p < size_t(m_paramCount); ++p) {
        std::vector<char*>& pointers = m_pointers[p];
        pointers.resize(size_t(size));
        char* base = m_sent.data[p].data();
        for (size_t r = 0; r < size; ++r)
            pointers[r] = base + m_sent.offsets[p][r];
        std::memset(&binds[p], 0, sizeof(MYSQL_BIND));
        binds[p].buffer_type = MYSQL_TYPE_STRING;
        binds[p].buffer = pointers.data();
        binds[p].length = m_sent.lengths[p].data();
        binds[p].u.indicator = m_sent.indicators[p].data();
    }
    if (mysql_stmt_attr_set(m_stmt, STMT_ATTR_ARRAY_SIZE, &size) ||
        mysql_stmt_bind_param(m_stmt, binds.data())) {
        m_connection->raise(stmtError(m_stmt));
    }
}

quint64 BulkStatement::execute()
{
    beginExecute();
    return endExecute();
}

void BulkStatement::beginExecute()
{
    if (!m_stmt || !m_connection)
        m_connection->raise(DbError(2030, QStringLiteral("Statement not prepared")));
    send();
    if (m_sent.count == 0)
        return;
    MYSQL_STMT* stmt = m_stmt;
    m_thread = std::thread([this, stmt] {
        mysql_thread_init();
        if (mysql_stmt_execute(stmt))
            m_error = stmtError(stmt);
        else
            m_affected = mysql_stmt_affected_rows(stmt);
        mysql_thread_end();
    });
    m_connection->setBusy([this] { wait(); });
}

void BulkStatement::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

quint64 BulkStatement::endExecute()
{
    if (m_thread.joinable() && m_connection)
        m_connection->waitIdle();
    wait();
    if (m_error) {
        const DbError error = *m_error;
        m_error.reset();
        m_connection->raise(error);
    }
    return m_affected;
}

BulkStatement::Kind BulkStatement::sentValue(int row, int param, QByteArrayView* bytes) const
{
    const size_t p = size_t(param), r = size_t(row);
    if (bytes) {
        *bytes = QByteArrayView(m_sent.data[p].constData() + m_sent.offsets[p][r],
                                qsizetype(m_sent.lengths[p][r]));
    }
    return Kind(m_sent.indicators[p][r]);
}

} // namespace calvenor::db
