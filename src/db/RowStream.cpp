#include "db/RowStream.h"

#include "db/Connection.h"
#include "db/TextCodec.h"

#include <mysql.h>

#include <climits>

namespace calvenor::db {

namespace {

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
        field.codec = codec->isUtf8() ? nullptr : codec;
        field.serverType = ServerType(f[i].type);
        field.binary = f[i].charsetnr == 63 && isStringType(field.serverType);
        unsigned long length = f[i].length;
        if (isStringType(field.serverType) && !field.binary) {
            const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(f[i].charsetnr);
            if (cs && cs->char_maxlen > 1)
                length /= cs->char_maxlen;
        }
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

bool RowStream::open(Connection* connection, const QString& sql, Query* owner,
                     const ValueOptions& options)
{
    m_options = options;
    connection->send(sql);
    MYSQL* m = connection->handle();
    MYSQL_RES* result = mysql_use_result(m);
    if (!result) {
        if (mysql_field_count(m) != 0)
            connection->raiseLastError();
        m_rowsAffected = mysql_affected_rows(m);
        connection->rememberOutcome();
        m_lastInsertId = connection->lastInsertId();
        m_connection = connection;
        readRemainingResultSets();
        m_connection = nullptr;
        return false;
    }
    m_result = result;
    m_connection = connection;
    connection->setStreamOwner(owner);
    m_fields = fieldsOf(result, m_options, connection->codec());
    return true;
}

void RowStream::execute(Connection* connection, const QString& sql)
{
    m_rowsAffected = connection->execute(sql);
    m_lastInsertId = connection->lastInsertId();
}

RowStream::Step RowStream::next(RowCells& row)
{
    MYSQL_ROW cells = mysql_fetch_row(m_result);
    if (cells) {
        row = RowCells{cells, mysql_fetch_lengths(m_result), int(m_fields.size())};
        return Step::Row;
    }
    Connection* conn = m_connection;
    MYSQL* m = conn->handle();
    if (mysql_errno(m)) {
        m_error.emplace(conn->lastError());
        m_errorConnection = conn;
        releaseResult();
        conn->setStreamOwner(nullptr);
        m_connection = nullptr;
        return Step::Failed;
    }
    mysql_free_result(m_result);
    m_result = nullptr;
    conn->setStreamOwner(nullptr);
    readRemainingResultSets();
    m_connection = nullptr;
    return Step::End;
}

void RowStream::raiseError()
{
    Connection* conn = m_errorConnection;
    const DbError error = *m_error;
    m_error.reset();
    m_errorConnection = nullptr;
    conn->raise(error);
}

void RowStream::readRemainingResultSets()
{
    Connection* conn = m_connection;
    MYSQL* m = conn->handle();
    while (mysql_more_results(m)) {
        const int status = mysql_next_result(m);
        if (status > 0)
            conn->raiseLastError();
        if (status < 0)
            break;
        MYSQL_RES* r = mysql_store_result(m);
        if (!r) {
            if (mysql_field_count(m) != 0)
                conn->raiseLastError();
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
    m_result->handle = nullptr;
    mysql_free_result(m_result);
    m_result = nullptr;
}

void RowStream::close()
{
    if (m_result && m_connection) {
        Connection* conn = m_connection;
        if (conn->isReader()) {
            releaseResult();
            conn->setStreamOwner(nullptr);
            conn->dropSession();
        } else {
            mysql_free_result(m_result); // reads and drops the unread rows
            m_result = nullptr;
            conn->setStreamOwner(nullptr);
            MYSQL* m = conn->handle();
            while (m && mysql_more_results(m) && mysql_next_result(m) == 0) {
                if (MYSQL_RES* r = mysql_use_result(m))
                    mysql_free_result(r);
            }
        }
    }
    m_result = nullptr;
    m_connection = nullptr;
    m_moreResults.clear();
}

void RowStream::abandon()
{
    if (m_result)
        releaseResult();
    m_connection = nullptr;
}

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

StreamCursor RowStream::cursor() const
{
    StreamCursor out;
    if (m_result) {
        out.m_result = m_result;
        out.m_connection = m_connection;
        out.m_fieldCount = int(m_fields.size());
    }
    return out;
}

bool RowStream::letGo()
{
    if (!m_result || !m_connection || !m_connection->isReader())
        return false;
    m_connection->setStreamOwner(nullptr);
    m_result = nullptr;
    m_connection = nullptr;
    m_moreResults.clear();
    return true;
}

int StreamCursor::read(std::deque<Row>& rows, int max)
{
    if (!m_result)
        return 0;
    int count = 0;
    while (count < max) {
        MYSQL_ROW row = mysql_fetch_row(m_result);
        if (!row)
            break;
        rows.emplace_back(row, mysql_fetch_lengths(m_result), m_fieldCount);
        ++count;
    }
    return count;
}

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

} // namespace calvenor::db
