/*
 * Turns edited rows into INSERT, UPDATE, DELETE and re-read SELECT statements for one table, and
 * runs the first three. Each cell becomes an SQL literal through cellLiteral, and whereForRow
 * picks the row by key columns or, without them, by comparing its columns. The builders read the
 * table and key columns held in the object, so setTable or findKey has to supply the table first,
 * and findKey or setKeyColumns the key. Running an UPDATE or DELETE also checks that the server
 * found the row, and raises an error on the connection if not.
 */
#include "db/RowWriter.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Row.h"
#include "db/SqlText.h"
#include "db/Values.h"

#include <QRegularExpression>

namespace calvenor::db {

namespace {

// Checks the characters only, not the order they stand in. Empty text or any other character gives
// false, and cellLiteral then quotes the value instead of writing it bare.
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

// The column's own name wins over the name in the result, because a statement on the table knows
// no aliases: for SELECT a AS b the column written is a.
QString columnName(const Field& f)
{
    return quoteIdentifier(f.originalName.isEmpty() ? f.name : f.originalName);
}

// The order of the tests matters: NULL has no bytes to convert, and JSON is handled before the
// switch so that its field type cannot turn it into a plain hex literal.
QString cellLiteral(const Field& f, const Row& row, int col, const Connection& connection)
{
    if (row.isNull(col))
        return QStringLiteral("NULL");
    const QByteArrayView bytes = row.cell(col);
    // A JSON value of MySQL is UTF-8 text, whatever the session's character set.
    if (f.serverType == ServerType::Json)
        return QStringLiteral("CONVERT(X'") + QString::fromLatin1(bytes.toByteArray().toHex()) +
               QStringLiteral("' USING utf8mb4)");
    switch (f.type) {
    case FieldType::Bytes:
    case FieldType::Blob:
        return bytes.isEmpty()
                   ? QStringLiteral("''")
                   : QStringLiteral("X'") + QString::fromLatin1(bytes.toByteArray().toHex()) +
                         QLatin1Char('\'');
    // Written as an unsigned decimal number; 64 bits hold the widest BIT column.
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
    // Reached by the types not listed above and by numeric fields whose text failed looksNumeric.
    // The bytes are decoded to text first, since quoteString works on a QString.
    return connection.quoteString(connection.decode(bytes));
}

// "column <=> value" for a row found by all its columns; a JSON column is compared with a JSON
// value (a text literal is a JSON string there, which never equals an object).
QString matchTerm(const Field& f, const Row& row, int col, const Connection& connection)
{
    // The <=> operator makes NULL match NULL, where = would yield NULL and the row would not be
    // found. A NULL JSON cell stays a bare NULL and skips the conversion.
    QString value = cellLiteral(f, row, col, connection);
    if (f.serverType == ServerType::Json && !row.isNull(col))
        value = connection.dialect().jsonComparand(value);
    return columnName(f) + QStringLiteral(" <=> ") + value;
}

} // namespace

void RowWriter::setTable(const QString& database, const QString& table)
{
    m_database = database;
    m_table = table;
    m_tableGiven = !table.isEmpty();
    // Only the flag is reset: the old column indexes stay until findKey or setKeyColumns replaces
    // them, so check isKeyKnown() before building a statement for the new table.
    m_keyKnown = false;
}

void RowWriter::forgetFoundTable()
{
    if (m_tableGiven)
        return;
    m_database.clear();
    m_table.clear();
}

bool RowWriter::hasTable(const FieldList& fields) const
{
    if (!m_table.isEmpty())
        return true;
    QString db, table;
    for (const Field& f : fields) {
        // Computed columns have no table and do not count against the others. Two fields from
        // different tables, or from tables of the same name in two databases, leave no single
        // table to write to.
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

std::pair<QString, QString> RowWriter::target(const FieldList& fields) const
{
    if (!hasTable(fields))
        return {};
    if (!m_table.isEmpty())
        return {m_database, m_table};
    // hasTable has made sure that the fields with a table agree on it, so the first one speaks for
    // all.
    for (const Field& f : fields) {
        if (!f.originalTable.isEmpty())
            return {f.database, f.originalTable};
    }
    return {};
}

void RowWriter::forgetKey()
{
    m_keyColumns.clear();
    m_keyKnown = false;
}

void RowWriter::setKeyColumns(const QList<int>& columns)
{
    m_keyColumns = columns;
    m_keyKnown = true;
}

void RowWriter::findKey(const FieldList& fields, Connection& connection)
{
    if (m_table.isEmpty()) {
        for (const Field& f : fields) {
            if (!f.originalTable.isEmpty()) {
                m_database = f.database;
                m_table = f.originalTable;
                break;
            }
        }
    }
    // Gives the index of the first field that shows the named key column, or -1. Case is ignored,
    // as MySQL does for column names; a field that names another table is passed over, so a
    // like-named column of a joined table is not taken for the key.
    auto columnOf = [&](const QString& name) {
        for (int i = 0; i < fields.size(); ++i) {
            const Field& f = fields[i];
            const QString& column = f.originalName.isEmpty() ? f.name : f.originalName;
            if (column.compare(name, Qt::CaseInsensitive) == 0 &&
                (f.originalTable.isEmpty() || f.originalTable == m_table))
                return i;
        }
        return -1;
    };

    Query keys(&connection);
    keys.setSql(QStringLiteral("SHOW KEYS FROM ") + tableName() +
                QStringLiteral(" WHERE Key_name = 'PRIMARY'"));
    keys.setFetchAll(true);
    keys.open();
    QList<int> cols;
    // No rows means the table has no primary key.
    bool complete = keys.rowCount() > 0;
    const int nameCol = keys.fieldIndexOf(u"Column_name");
    for (int r = 0; r < keys.rowCount(); ++r) {
        const int c = columnOf(keys.text(r, nameCol));
        if (c < 0)
            complete = false;
        cols.append(c);
    }
    // A partial key could match several rows, so it is dropped whole: with key (a, b) and only a
    // among the fields, cols is [0, -1] and an empty list is stored. The key counts as known even
    // then, which records that the server was asked. If open() throws, this is not reached.
    setKeyColumns(complete ? cols : QList<int>());
}

// Uses the stored names only and does not look at the fields, unlike target().
QString RowWriter::tableName() const
{
    return quoteQualified(m_database, m_table);
}

bool RowWriter::belongs(const Field& field) const
{
    return !field.originalTable.isEmpty() || !m_table.isEmpty();
}

QString RowWriter::whereForRow(const FieldList& fields, const Row& row,
                               const Connection& connection) const
{
    QStringList terms;
    // The indexes point into `fields` and `row`, so both must have the column layout the key was
    // found with. A primary key is unique, hence no LIMIT here.
    if (!m_keyColumns.isEmpty()) {
        for (int c : m_keyColumns) {
            const QString name = columnName(fields[c]);
            terms.append(row.isNull(c) ? name + QStringLiteral(" IS NULL")
                                       : name + QStringLiteral(" = ") +
                                             cellLiteral(fields[c], row, c, connection));
        }
        return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    }
    for (int i = 0; i < fields.size(); ++i) {
        // An expression has no column in the table to compare with.
        if (fields[i].originalTable.isEmpty() && fields[i].originalName.isEmpty())
            continue;
        terms.append(matchTerm(fields[i], row, i, connection));
    }
    // Of several identical rows, LIMIT 1 lets an UPDATE or DELETE touch just one.
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND ")) +
           QStringLiteral(" LIMIT 1");
}

// Unchanged columns are left out so that the server fills in their defaults. With none changed the
// result is INSERT INTO t () VALUES (), which MySQL accepts as a row of defaults. `changed` needs
// an entry for each field.
QString RowWriter::insertSql(const FieldList& fields, const Row& row, const QList<bool>& changed,
                             const Connection& connection) const
{
    QStringList names, values;
    for (int i = 0; i < fields.size(); ++i) {
        if (changed[i] && belongs(fields[i])) {
            names.append(columnName(fields[i]));
            values.append(cellLiteral(fields[i], row, i, connection));
        }
    }
    return QStringLiteral("INSERT INTO ") + tableName() + QStringLiteral(" (") +
           names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           values.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// New values come from `edited`, the WHERE from `original`: changing key id from 5 to 7 gives SET
// id = 7 WHERE id = 5. Taking both from `edited` would look for a row that does not exist yet.
QString RowWriter::updateSql(const FieldList& fields, const Row& original, const Row& edited,
                             const QList<bool>& changed, const Connection& connection) const
{
    QStringList sets;
    for (int i = 0; i < fields.size(); ++i) {
        if (changed[i] && belongs(fields[i]))
            sets.append(columnName(fields[i]) + QStringLiteral(" = ") +
                        cellLiteral(fields[i], edited, i, connection));
    }
    if (sets.isEmpty())
        return {};
    return QStringLiteral("UPDATE ") + tableName() + QStringLiteral(" SET ") +
           sets.join(QStringLiteral(", ")) + whereForRow(fields, original, connection);
}

QString RowWriter::deleteSql(const FieldList& fields, const Row& row,
                             const Connection& connection) const
{
    return QStringLiteral("DELETE FROM ") + tableName() + whereForRow(fields, row, connection);
}

QString RowWriter::rereadSql(const FieldList& fields, const Row& row, const QList<bool>& match,
                             const Connection& connection) const
{
    QStringList columns;
    for (const Field& f : fields) {
        if (f.originalName.isEmpty())
            return {};
        // Columns follow the order of the fields, so the row read back lines up with them.
        columns.append(columnName(f));
    }
    QString where;
    if (!m_keyColumns.isEmpty()) {
        where = whereForRow(fields, row, connection);
    } else {
        QStringList terms;
        for (int i = 0; i < fields.size(); ++i) {
            // `match` may be shorter than the fields; those past its end are not compared.
            if (i < match.size() && match[i])
                terms.append(matchTerm(fields[i], row, i, connection));
        }
        if (terms.isEmpty())
            return {};
        where = QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND ")) +
                QStringLiteral(" LIMIT 2");
    }
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM ") + tableName() + where;
}

// Reads the matched count, not the changed one: "Rows matched: 1  Changed: 0" is a row found that
// already held these values, and gives false. Text without the phrase also gives false.
bool RowWriter::matchedNoRow(const QString& info)
{
    static const QRegularExpression matched(QStringLiteral("Rows matched: (\\d+)"));
    const auto m = matched.match(info);
    return m.hasMatch() && m.captured(1).toLongLong() == 0;
}

quint64 RowWriter::insertRow(Connection& connection, const FieldList& fields, const Row& row,
                             const QList<bool>& changed) const
{
    connection.execute(insertSql(fields, row, changed, connection));
    // Must be read before the connection runs another statement, which could replace the id.
    return connection.lastInsertId();
}

void RowWriter::updateRow(Connection& connection, const FieldList& fields, const Row& original,
                          const Row& edited, const QList<bool>& changed) const
{
    const QString sql = updateSql(fields, original, edited, changed, connection);
    if (sql.isEmpty())
        return;
    connection.execute(sql);
    // "Rows matched: 0" means the row is gone or changed under us.
    if (matchedNoRow(connection.lastInfo()))
        connection.raise(DbError(0, NotFoundText));
}

void RowWriter::deleteRow(Connection& connection, const FieldList& fields, const Row& row) const
{
    // A DELETE's affected count is the number of rows removed, so zero is enough to tell that the
    // row was not found.
    if (connection.execute(deleteSql(fields, row, connection)) == 0)
        connection.raise(DbError(0, NotFoundText));
}

} // namespace calvenor::db
