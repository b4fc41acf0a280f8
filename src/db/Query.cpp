#include "db/Query.h"

#include "db/Connection.h"
#include "db/SqlText.h"

#include <QRegularExpression>

#include <mysql.h>

#include <algorithm>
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

FieldList fieldsOf(MYSQL_RES* result, const ValueOptions& options)
{
    FieldList out;
    const unsigned n = mysql_num_fields(result);
    const MYSQL_FIELD* f = mysql_fetch_fields(result);
    out.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        Field field;
        field.name = QString::fromUtf8(f[i].name, f[i].name_length);
        field.originalName = QString::fromUtf8(f[i].org_name, f[i].org_name_length);
        field.table = QString::fromUtf8(f[i].table, f[i].table_length);
        field.originalTable = QString::fromUtf8(f[i].org_table, f[i].org_table_length);
        field.database = QString::fromUtf8(f[i].db, f[i].db_length);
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
        field.type = fieldTypeFor(field.serverType, field.binary, field.length,
                                  options.tinyIntAsBoolean);
        out.append(field);
    }
    return out;
}

bool looksNumeric(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
            return false;
    }
    return true;
}

const QString NotFoundText = QStringLiteral(
    "The row was not found on the server: it may have been changed or deleted by another user.");

} // namespace

Query::Query(Connection* connection, QObject* parent) : QObject(parent), m_connection(connection)
{
}

Query::~Query()
{
    blockSignals(true);
    close();
}

void Query::setConnection(Connection* connection)
{
    close();
    m_connection = connection;
}

// --- text ---------------------------------------------------------------------------------

void Query::setSql(const QString& sql)
{
    m_sql = sql;
    auto collect = [](const QList<SqlMarker>& found, QList<Marker>& list) {
        QList<Marker> next;
        for (const SqlMarker& m : found) {
            auto same = [&](const Marker& x) {
                return x.name.compare(m.name, Qt::CaseInsensitive) == 0;
            };
            if (std::any_of(next.begin(), next.end(), same))
                continue;
            auto old = std::find_if(list.begin(), list.end(), same);
            next.append(Marker{m.name, old != list.end() ? old->value : QVariant()});
        }
        list = next;
    };
    if (m_macroCheck)
        collect(findMacros(sql), m_macros);
    else
        m_macros.clear();
    if (m_paramCheck)
        collect(findParameters(sql), m_params);
    else
        m_params.clear();
}

void Query::setMacroCheck(bool on)
{
    m_macroCheck = on;
    setSql(m_sql);
}

void Query::setParamCheck(bool on)
{
    m_paramCheck = on;
    setSql(m_sql);
}

QStringList Query::macroNames() const
{
    QStringList out;
    for (const Marker& m : m_macros)
        out.append(m.name);
    return out;
}

bool Query::hasMacro(const QString& name) const
{
    return macroNames().contains(name, Qt::CaseInsensitive);
}

void Query::setMacro(const QString& name, const QString& value)
{
    for (Marker& m : m_macros) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            m.value = value;
    }
}

QString Query::macroValue(const QString& name) const
{
    for (const Marker& m : m_macros) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return m.value.toString();
    }
    return {};
}

QStringList Query::paramNames() const
{
    QStringList out;
    for (const Marker& m : m_params)
        out.append(m.name);
    return out;
}

void Query::setParam(const QString& name, const QVariant& value)
{
    for (Marker& m : m_params) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            m.value = value;
    }
}

QVariant Query::param(const QString& name) const
{
    for (const Marker& m : m_params) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return m.value;
    }
    return {};
}

QString Query::finalSql() const
{
    if (m_macros.isEmpty() && m_params.isEmpty())
        return m_sql;
    struct Hit
    {
        SqlMarker marker;
        bool macro;
    };
    QList<Hit> hits;
    if (m_macroCheck) {
        for (const SqlMarker& m : findMacros(m_sql))
            hits.append({m, true});
    }
    if (m_paramCheck) {
        for (const SqlMarker& m : findParameters(m_sql))
            hits.append({m, false});
    }
    std::sort(hits.begin(), hits.end(),
              [](const Hit& a, const Hit& b) { return a.marker.start < b.marker.start; });

    QString out;
    qsizetype pos = 0;
    for (const Hit& h : hits) {
        if (h.marker.start < pos)
            continue; // a ':' inside a macro name run, already replaced
        out += QStringView(m_sql).mid(pos, h.marker.start - pos);
        if (h.macro) {
            out += macroValue(h.marker.name);
        } else {
            const QVariant v = param(h.marker.name);
            out += m_connection ? m_connection->literal(v)
                                : (v.isNull() ? QStringLiteral("NULL") : quoteString(v.toString()));
        }
        pos = h.marker.start + h.marker.length;
    }
    out += QStringView(m_sql).mid(pos);
    return out;
}

void Query::setUpdatingTable(const QString& database, const QString& table)
{
    m_updateDatabase = database;
    m_updateTable = table;
    m_updateTableGiven = !table.isEmpty();
    m_keyKnown = false;
}

// --- running ------------------------------------------------------------------------------

void Query::open()
{
    run(true);
}

void Query::execute()
{
    run(false);
}

void Query::run(bool wantRows)
{
    close();
    if (!m_updateTableGiven) {
        // The table found for the previous statement's edits says nothing about this one.
        m_updateDatabase.clear();
        m_updateTable.clear();
    }
    if (!m_connection)
        throw Error(QStringLiteral("The query has no connection"));
    const QString text = finalSql();

    if (!wantRows) {
        m_rowsAffected = m_connection->execute(text);
        m_lastInsertId = m_connection->lastInsertId();
        return;
    }

    Connection* conn = m_streamOnReader ? m_connection->readerConnection() : m_connection.data();
    conn->send(text);
    MYSQL* m = conn->handle();
    MYSQL_RES* result = mysql_use_result(m);
    if (!result) {
        if (mysql_field_count(m) != 0)
            conn->raiseLastError();
        m_rowsAffected = mysql_affected_rows(m);
        conn->rememberOutcome();
        m_lastInsertId = conn->lastInsertId();
        m_streamConnection = conn;
        readRemainingResultSets();
        m_streamConnection = nullptr;
        if (m_moreResults.empty())
            return;
        // A CALL whose first statement returned no rows: its first result set is the data.
        nextResultSet();
        return;
    }

    m_result = result;
    m_streamConnection = conn;
    conn->setStreamOwner(this);
    m_fields = fieldsOf(result, m_valueOptions);
    m_fetchComplete = false;
    m_rowBase = 0;
    m_keyKnown = false;
    m_changed = QList<bool>(m_fields.size(), false);
    setState(State::Browse);
    readRows(m_fetchAll ? INT_MAX : m_fetchRows);
    m_current = rowCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = rowCount() == 0;
    emit opened();
}

void Query::close()
{
    if (m_result && m_streamConnection) {
        Connection* conn = m_streamConnection;
        if (conn->isReader()) {
            // Dropping the reader's session is far cheaper than reading the rest of a big table.
            m_result->handle = nullptr;
            mysql_free_result(m_result);
            m_result = nullptr;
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
    m_streamConnection = nullptr;
    const bool wasActive = m_state != State::Inactive;
    m_state = State::Inactive;
    m_fields.clear();
    m_rows.clear();
    m_moreResults.clear();
    m_rowBase = 0;
    m_fetchComplete = true;
    m_current = -1;
    m_eof = m_bof = true;
    m_editIndex = -1;
    m_keyColumns.clear();
    m_keyKnown = false;
    if (wasActive)
        emit closed();
}

int Query::readRows(int max)
{
    if (!m_result)
        return 0;
    const int first = rowCount();
    const int n = int(m_fields.size());
    int count = 0;
    while (count < max) {
        MYSQL_ROW row = mysql_fetch_row(m_result);
        if (!row) {
            Connection* conn = m_streamConnection;
            if (mysql_errno(conn->handle())) {
                const DbError error(mysql_errno(conn->handle()),
                                    QString::fromUtf8(mysql_error(conn->handle())),
                                    QString::fromLatin1(mysql_sqlstate(conn->handle())));
                m_result->handle = nullptr;
                mysql_free_result(m_result);
                m_result = nullptr;
                conn->setStreamOwner(nullptr);
                m_streamConnection = nullptr;
                m_fetchComplete = true;
                if (count)
                    emit rowsFetched(first, count);
                emit fetchCompleted();
                conn->raise(error);
            }
            finishStream();
            break;
        }
        m_rows.emplace_back(row, mysql_fetch_lengths(m_result), n);
        ++count;
    }
    if (count)
        emit rowsFetched(first, count);
    return count;
}

void Query::finishStream()
{
    if (m_result) {
        mysql_free_result(m_result);
        m_result = nullptr;
    }
    if (m_streamConnection) {
        m_streamConnection->setStreamOwner(nullptr);
        readRemainingResultSets();
        m_streamConnection = nullptr;
    }
    m_fetchComplete = true;
    emit fetchCompleted();
}

void Query::readRemainingResultSets()
{
    Connection* conn = m_streamConnection;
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
        set.fields = fieldsOf(r, m_valueOptions);
        const int n = int(set.fields.size());
        while (MYSQL_ROW row = mysql_fetch_row(r))
            set.rows.emplace_back(row, mysql_fetch_lengths(r), n);
        mysql_free_result(r);
        m_moreResults.push_back(std::move(set));
    }
}

int Query::fetchMore(int rows)
{
    if (m_fetchComplete)
        return 0;
    return readRows(rows < 0 ? m_fetchRows : rows);
}

qint64 Query::readForward(const std::function<bool(const RowCells&)>& visit)
{
    if (!isActive())
        return 0;
    qint64 handed = 0;
    bool more = true;
    const int n = int(m_fields.size());
    std::vector<const char*> cells(size_t(n), nullptr);
    std::vector<unsigned long> lengths(size_t(n), 0);
    const int from = qMax(m_current, m_rowBase);
    for (int row = from; more && row < rowCount(); ++row) {
        const Row& r = m_rows[size_t(row - m_rowBase)];
        for (int c = 0; c < n; ++c) {
            const QByteArrayView v = r.cell(c);
            cells[size_t(c)] = r.isNull(c) ? nullptr : (v.data() ? v.data() : "");
            lengths[size_t(c)] = static_cast<unsigned long>(v.size());
        }
        ++handed;
        more = visit(RowCells{cells.data(), lengths.data(), n});
    }
    m_rowBase = rowCount();
    m_rows.clear();
    while (more && m_result) {
        MYSQL_ROW row = mysql_fetch_row(m_result);
        if (!row) {
            readRows(1); // reports the error of the stream, or finishes it
            break;
        }
        ++m_rowBase;
        ++handed;
        more = visit(RowCells{row, mysql_fetch_lengths(m_result), n});
    }
    m_current = rowCount();
    m_eof = true;
    return handed;
}

int Query::readDetached(std::deque<Row>& rows, int max)
{
    if (!m_result)
        return 0;
    const int n = int(m_fields.size());
    int count = 0;
    while (count < max) {
        MYSQL_ROW row = mysql_fetch_row(m_result);
        if (!row)
            break; // the stream's end or error stays for the next fetchMore
        rows.emplace_back(row, mysql_fetch_lengths(m_result), n);
        ++count;
    }
    return count;
}

void Query::appendRows(std::deque<Row>&& rows)
{
    if (rows.empty() || !isActive())
        return;
    const int first = rowCount();
    const int count = int(rows.size());
    for (Row& row : rows)
        m_rows.push_back(std::move(row));
    rows.clear();
    emit rowsFetched(first, count);
}

void Query::fetchAllRows()
{
    while (!m_fetchComplete)
        readRows(INT_MAX);
}

void Query::drainStream()
{
    fetchAllRows();
}

void Query::abandonStream()
{
    if (m_result) {
        m_result->handle = nullptr;
        mysql_free_result(m_result);
        m_result = nullptr;
    }
    m_streamConnection = nullptr;
    if (!m_fetchComplete) {
        m_fetchComplete = true;
        emit fetchCompleted();
    }
}

bool Query::nextResultSet()
{
    fetchAllRows();
    if (m_moreResults.empty())
        return false;
    ResultSet set = std::move(m_moreResults.front());
    m_moreResults.pop_front();
    m_fields = std::move(set.fields);
    m_rows = std::move(set.rows);
    m_rowBase = 0;
    m_fetchComplete = true;
    m_keyKnown = false;
    m_changed = QList<bool>(m_fields.size(), false);
    setState(State::Browse);
    m_current = rowCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = rowCount() == 0;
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

const Row* Query::rowAt(int row) const
{
    if (row == m_editIndex && (m_state == State::Edit || m_state == State::Insert))
        return &m_editRow;
    const int i = row - m_rowBase;
    if (i < 0 || i >= int(m_rows.size()))
        return nullptr;
    return &m_rows[size_t(i)];
}

bool Query::isNull(int row, int col) const
{
    const Row* r = rowAt(row);
    return !r || col < 0 || col >= r->size() || r->isNull(col);
}

QVariant Query::value(int row, int col) const
{
    if (isNull(row, col))
        return {};
    return cellToVariant(m_fields[col], rowAt(row)->cell(col), m_valueOptions);
}

QString Query::text(int row, int col) const
{
    if (isNull(row, col))
        return {};
    return cellToText(m_fields[col], rowAt(row)->cell(col));
}

QByteArrayView Query::cell(int row, int col) const
{
    if (isNull(row, col))
        return {};
    return rowAt(row)->cell(col);
}

// --- current row --------------------------------------------------------------------------

void Query::moveCurrent(int row)
{
    m_current = row;
    m_eof = false;
    m_bof = false;
    if (m_unidirectional) {
        while (m_rowBase < row && !m_rows.empty()) {
            m_rows.pop_front();
            ++m_rowBase;
        }
    }
    if (!m_disableCount)
        emit currentRowChanged(row);
}

void Query::first()
{
    if (!isActive())
        return;
    if (m_unidirectional && m_rowBase > 0)
        throw Error(QStringLiteral("A forward-only data set cannot move back to its first row"));
    if (rowCount() == 0 && !m_fetchComplete)
        fetchMore();
    if (rowCount() > 0)
        moveCurrent(0);
    m_bof = true;
    m_eof = rowCount() == 0;
}

void Query::next()
{
    if (!isActive())
        return;
    if (m_current + 1 < rowCount() || fetchMore() > 0)
        moveCurrent(m_current + 1);
    else
        m_eof = true;
}

void Query::prior()
{
    if (!isActive())
        return;
    if (m_current > m_rowBase)
        moveCurrent(m_current - 1);
    else
        m_bof = true;
}

void Query::last()
{
    if (!isActive())
        return;
    fetchAllRows();
    if (rowCount() > 0)
        moveCurrent(rowCount() - 1);
    m_eof = true;
}

bool Query::moveTo(int row)
{
    if (!isActive() || row < m_rowBase)
        return false;
    while (row >= rowCount() && !m_fetchComplete)
        fetchMore();
    if (row >= rowCount())
        return false;
    moveCurrent(row);
    return true;
}

bool Query::isNull(int col) const
{
    return isNull(m_current, col);
}

QVariant Query::value(int col) const
{
    return value(m_current, col);
}

QVariant Query::value(QStringView name) const
{
    return value(m_current, fieldIndexOf(name));
}

QString Query::text(int col) const
{
    return text(m_current, col);
}

QString Query::text(QStringView name) const
{
    return text(m_current, fieldIndexOf(name));
}

void Query::disableControls()
{
    ++m_disableCount;
}

void Query::enableControls()
{
    if (m_disableCount > 0 && --m_disableCount == 0) {
        emit controlsEnabled();
        emit currentRowChanged(m_current);
    }
}

bool Query::locate(const QStringList& fieldNames, const QVariantList& values, bool caseInsensitive,
                   bool partialKey)
{
    QList<int> cols;
    for (const QString& name : fieldNames)
        cols.append(fieldIndexOf(name));
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = m_rowBase;; ++row) {
        if (row >= rowCount() && (m_fetchComplete || fetchMore() == 0))
            return false;
        bool match = true;
        for (int k = 0; k < cols.size() && match; ++k) {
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
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

Connection* Query::writeConnection() const
{
    if (!m_connection)
        throw Error(QStringLiteral("The query has no connection"));
    return m_connection->mainConnection();
}

QString Query::updatingTableName() const
{
    return quoteQualified(m_updateDatabase, m_updateTable);
}

bool Query::canModify() const
{
    if (m_readOnly || m_unidirectional || !isActive())
        return false;
    if (!m_updateTable.isEmpty())
        return true;
    QString db, table;
    for (const Field& f : m_fields) {
        if (f.originalTable.isEmpty())
            continue;
        if (table.isEmpty()) {
            db = f.database;
            table = f.originalTable;
        } else if (f.originalTable != table || f.database != db) {
            return false;
        }
    }
    return !table.isEmpty();
}

std::pair<QString, QString> Query::writeTarget() const
{
    if (!canModify())
        return {};
    if (!m_updateTable.isEmpty())
        return {m_updateDatabase, m_updateTable};
    for (const Field& f : m_fields) {
        if (!f.originalTable.isEmpty())
            return {f.database, f.originalTable};
    }
    return {};
}

QString Query::writeDatabase() const
{
    return writeTarget().first;
}

QString Query::writeTable() const
{
    return writeTarget().second;
}

QList<int> Query::primaryKeyFields()
{
    ensureKey();
    return m_keyColumns;
}

void Query::ensureKey()
{
    if (m_keyKnown)
        return;
    if (!canModify())
        throw Error(QStringLiteral("This data set cannot be modified"));
    if (m_updateTable.isEmpty()) {
        for (const Field& f : m_fields) {
            if (!f.originalTable.isEmpty()) {
                m_updateDatabase = f.database;
                m_updateTable = f.originalTable;
                break;
            }
        }
    }
    auto columnOf = [&](const QString& name) {
        for (int i = 0; i < m_fields.size(); ++i) {
            const Field& f = m_fields[i];
            const QString& column = f.originalName.isEmpty() ? f.name : f.originalName;
            if (column.compare(name, Qt::CaseInsensitive) == 0 &&
                (f.originalTable.isEmpty() || f.originalTable == m_updateTable))
                return i;
        }
        return -1;
    };

    Query keys(writeConnection());
    keys.setSql(QStringLiteral("SHOW KEYS FROM ") + updatingTableName() +
                QStringLiteral(" WHERE Key_name = 'PRIMARY'"));
    keys.setFetchAll(true);
    keys.open();
    QList<int> cols;
    bool complete = keys.rowCount() > 0;
    const int nameCol = keys.fieldIndexOf(u"Column_name");
    for (int r = 0; r < keys.rowCount(); ++r) {
        const int c = columnOf(keys.text(r, nameCol));
        if (c < 0)
            complete = false;
        cols.append(c);
    }
    m_keyColumns = complete ? cols : QList<int>();
    m_keyKnown = true;
}

QString Query::cellLiteral(int col, const Row& row) const
{
    if (row.isNull(col))
        return QStringLiteral("NULL");
    const Field& f = m_fields[col];
    const QByteArrayView bytes = row.cell(col);
    switch (f.type) {
    case FieldType::Bytes:
    case FieldType::Blob:
        return bytes.isEmpty() ? QStringLiteral("''")
                               : QStringLiteral("X'") +
                                     QString::fromLatin1(bytes.toByteArray().toHex()) +
                                     QLatin1Char('\'');
    case FieldType::Bit:
        return QString::number(cellToVariant(f, bytes).toULongLong());
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Decimal:
    case FieldType::Float:
    case FieldType::Boolean:
        if (looksNumeric(bytes))
            return QString::fromLatin1(bytes);
        break;
    default:
        break;
    }
    return writeConnection()->quoteString(QString::fromUtf8(bytes));
}

QString Query::whereForRow(const Row& row) const
{
    QStringList terms;
    auto columnName = [&](int i) {
        const Field& f = m_fields[i];
        return quoteIdentifier(f.originalName.isEmpty() ? f.name : f.originalName);
    };
    if (!m_keyColumns.isEmpty()) {
        for (int c : m_keyColumns) {
            terms.append(row.isNull(c) ? columnName(c) + QStringLiteral(" IS NULL")
                                       : columnName(c) + QStringLiteral(" = ") + cellLiteral(c, row));
        }
        return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    }
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].originalTable.isEmpty() && m_fields[i].originalName.isEmpty())
            continue;
        terms.append(columnName(i) + QStringLiteral(" <=> ") + cellLiteral(i, row));
    }
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND ")) +
           QStringLiteral(" LIMIT 1");
}

void Query::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (!canModify())
        throw Error(QStringLiteral("This data set cannot be modified"));
    if (m_current < 0)
        throw Error(QStringLiteral("There is no row to edit"));
    m_editRow = *rowAt(m_current);
    m_editIndex = m_current;
    m_changed = QList<bool>(m_fields.size(), false);
    setState(State::Edit);
}

void Query::insert()
{
    if (!canModify())
        throw Error(QStringLiteral("This data set cannot be modified"));
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    const int at = m_current < 0 ? rowCount() : m_current;
    emit rowAboutToBeInserted(at);
    m_rows.insert(m_rows.begin() + (at - m_rowBase), Row(int(m_fields.size())));
    m_editRow = Row(int(m_fields.size()));
    m_editIndex = at;
    m_changed = QList<bool>(m_fields.size(), false);
    setState(State::Insert);
    emit rowInserted(at);
    moveCurrent(at);
}

void Query::append()
{
    if (!canModify())
        throw Error(QStringLiteral("This data set cannot be modified"));
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    fetchAllRows();
    m_current = -1;
    insert();
}

void Query::setValue(int col, const QVariant& value)
{
    if (m_state == State::Browse)
        edit();
    if (m_state != State::Edit && m_state != State::Insert)
        throw Error(QStringLiteral("The data set is not in edit or insert mode"));
    if (value.isNull() || !value.isValid())
        m_editRow.setNull(col);
    else
        m_editRow.setCell(col, variantToCell(m_fields[col], value));
    m_changed[col] = true;
    emit rowChanged(m_editIndex);
}

void Query::setValue(QStringView name, const QVariant& value)
{
    setValue(fieldIndexOf(name), value);
}

void Query::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    ensureKey();
    Connection* conn = writeConnection();
    auto belongs = [&](int i) {
        const Field& f = m_fields[i];
        return !f.originalTable.isEmpty() || !m_updateTable.isEmpty();
    };
    auto columnName = [&](int i) {
        const Field& f = m_fields[i];
        return quoteIdentifier(f.originalName.isEmpty() ? f.name : f.originalName);
    };

    if (m_state == State::Insert) {
        QStringList names, values;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_changed[i] && belongs(i)) {
                names.append(columnName(i));
                values.append(cellLiteral(i, m_editRow));
            }
        }
        conn->execute(QStringLiteral("INSERT INTO ") + updatingTableName() + QStringLiteral(" (") +
                      names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                      values.join(QStringLiteral(", ")) + QLatin1Char(')'));
        m_lastInsertId = conn->lastInsertId();
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].autoIncrement && m_editRow.isNull(i) && m_lastInsertId)
                m_editRow.setCell(i, QByteArray::number(m_lastInsertId));
        }
    } else {
        QStringList sets;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_changed[i] && belongs(i))
                sets.append(columnName(i) + QStringLiteral(" = ") + cellLiteral(i, m_editRow));
        }
        if (!sets.isEmpty()) {
            const Row& original = m_rows[size_t(m_editIndex - m_rowBase)];
            conn->execute(QStringLiteral("UPDATE ") + updatingTableName() + QStringLiteral(" SET ") +
                          sets.join(QStringLiteral(", ")) + whereForRow(original));
            // "Rows matched: 0" means the row is gone or changed under us.
            static const QRegularExpression matched(QStringLiteral("Rows matched: (\\d+)"));
            const auto m = matched.match(conn->lastInfo());
            if (m.hasMatch() && m.captured(1).toLongLong() == 0)
                conn->raise(DbError(0, NotFoundText));
        }
    }
    m_rows[size_t(m_editIndex - m_rowBase)] = m_editRow;
    const int row = m_editIndex;
    m_editIndex = -1;
    setState(State::Browse);
    emit rowChanged(row);
}

void Query::cancel()
{
    if (m_state == State::Insert) {
        const int row = m_editIndex;
        emit rowAboutToBeRemoved(row);
        m_rows.erase(m_rows.begin() + (row - m_rowBase));
        m_editIndex = -1;
        setState(State::Browse);
        emit rowRemoved(row);
        if (m_current >= rowCount())
            m_current = rowCount() - 1;
        if (m_current >= 0)
            moveCurrent(m_current);
        return;
    }
    if (m_state == State::Edit) {
        const int row = m_editIndex;
        m_editIndex = -1;
        setState(State::Browse);
        emit rowChanged(row);
    }
}

void Query::remove()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_current < 0)
        throw Error(QStringLiteral("There is no row to delete"));
    ensureKey();
    Connection* conn = writeConnection();
    const Row& row = m_rows[size_t(m_current - m_rowBase)];
    const quint64 affected = conn->execute(QStringLiteral("DELETE FROM ") + updatingTableName() +
                                           whereForRow(row));
    if (affected == 0)
        conn->raise(DbError(0, NotFoundText));
    const int removed = m_current;
    emit rowAboutToBeRemoved(removed);
    m_rows.erase(m_rows.begin() + (removed - m_rowBase));
    emit rowRemoved(removed);
    if (m_current >= rowCount() && m_fetchComplete)
        m_current = rowCount() - 1;
    if (m_current >= 0 && m_current < rowCount())
        moveCurrent(m_current);
    else
        m_eof = m_bof = rowCount() == 0;
}

} // namespace calvenor::db
