#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace calvenor::db {
class Connection;
class Query;
} // namespace calvenor::db

// The SQL a data grid sends for server-side sorting, filtering, value lists and the record
// count. The grid's SELECT stands alone on line 0 of its SQL; line 1 belongs to the grid and
// holds the filter clause and the order text.
namespace calvenor::sqledit {

struct SortColumn
{
    QString field;
    Qt::SortOrder order = Qt::AscendingOrder;
};

// "order by `a` ASC, `b` DESC" for the sorted columns in sort-index order; empty when none.
QString orderByText(const QList<SortColumn>& columns);

// " where  " + filter text (two blanks), or empty when the filter text is empty.
QString filterClause(const QString& filterText);

// sql with its line 1 (the second line) replaced by line1; a one-line sql gets line1 appended
// as a new line. A final line break does not count as a line; CR LF line ends are kept. Lines
// are the statement's: a line break inside a back-quoted name, a string or a /* */ comment
// moves no line, so the SELECT of line 0 stays whole whatever its names hold.
QString replaceLine1(const QString& sql, const QString& line1);

// A sort change: line 1 becomes the filter clause followed directly by the order text.
QString sortedSql(const QString& sql, const QString& clause, const QList<SortColumn>& columns);
// A filter change: line 1 becomes the filter clause; an order text there is dropped.
QString filteredSql(const QString& sql, const QString& clause);

// --- filter text from column conditions ---

enum class FilterOperator
{
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Like,
    NotLike,
    IsNull,
    IsNotNull,
};

struct FilterCondition
{
    FilterOperator op = FilterOperator::Equal;
    QVariant value; // a null value with Equal / NotEqual tests IS NULL / IS NOT NULL
};

// The conditions of one column, joined by OR (any of them) or AND (all of them).
struct ColumnFilter
{
    QString field;
    QList<FilterCondition> conditions;
    bool matchAny = true;
};

// "(`a` = 'x')", "((`a` = 1) OR (`a` = 2)) AND (`b` LIKE 'y%')": names back-quoted, values
// written as literals by the connection (which escapes quotes and backslashes; it need not be
// connected). Empty when no column has a condition.
QString filterText(const QList<ColumnFilter>& columns, const db::Connection& literals);

// --- value lists and the record count (table: the back-quoted table name) ---

// "Select DISTINCT `field` From table".
QString valueListSql(const QString& table, const QString& field);
// The first column's values of an open query in the server's order, up to the first NULL.
QVariantList readValueList(db::Query& query);
// Opens the value list statement on connection and reads it. Throws db::DbError.
QVariantList fetchValueList(db::Connection& connection, const QString& table, const QString& field);

// "Select count(*)  From table" (two blanks).
QString recordCountSql(const QString& table);
// "Records for table " + lower-case table + " : " + count.
QString recordCountMessage(const QString& table, const QString& count);
// Runs the count on connection and gives the message. Throws db::DbError.
QString fetchRecordCountMessage(db::Connection& connection, const QString& table);

} // namespace calvenor::sqledit
