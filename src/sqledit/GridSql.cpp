/*
 * Builds the SQL text for a grid's sorting, filtering, value lists and record count, and runs the
 * last two. Filter conditions become text in filterText, filterClause puts the where in front, and
 * sortedSql or filteredSql writes the result into the statement through replaceLine1. That line is
 * overwritten as a whole, so a sort change must pass the current filter clause again or the filter
 * is lost. The fetch functions open a query of their own on the connection, apart from the grid's.
 */
#include "sqledit/GridSql.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "sqledit/SqlEditStrings.h"

#include <QStringList>

namespace calvenor::sqledit {

namespace {

QString conditionText(const QString& field, const FilterCondition& c,
                      const db::Connection& literals)
{
    const QString name = db::quoteIdentifier(field);
    const bool isNull = !c.value.isValid() || c.value.isNull();
    // Tests that take no value return here. Equal and NotEqual join them for a null value, because
    // in SQL = NULL and <> NULL are not true for any row.
    switch (c.op) {
    case FilterOperator::IsNull:
        return name + QStringLiteral(" IS NULL");
    case FilterOperator::IsNotNull:
        return name + QStringLiteral(" IS NOT NULL");
    case FilterOperator::Equal:
        if (isNull)
            return name + QStringLiteral(" IS NULL");
        break;
    case FilterOperator::NotEqual:
        if (isNull)
            return name + QStringLiteral(" IS NOT NULL");
        break;
    default:
        break;
    }
    // Equal has no case below and relies on this start value.
    const char* op = "=";
    switch (c.op) {
    case FilterOperator::NotEqual:
        op = "<>";
        break;
    case FilterOperator::Less:
        op = "<";
        break;
    case FilterOperator::LessOrEqual:
        op = "<=";
        break;
    case FilterOperator::Greater:
        op = ">";
        break;
    case FilterOperator::GreaterOrEqual:
        op = ">=";
        break;
    case FilterOperator::Like:
        op = "LIKE";
        break;
    case FilterOperator::NotLike:
        op = "NOT LIKE";
        break;
    default:
        break;
    }
    return name + QLatin1Char(' ') + QLatin1String(op) + QLatin1Char(' ') +
           literals.literal(c.value);
}

} // namespace

QString orderByText(const QList<SortColumn>& columns)
{
    QString pieces;
    for (const SortColumn& c : columns) {
        pieces +=
            db::quoteIdentifier(c.field) +
            (c.order == Qt::AscendingOrder ? QStringLiteral(" ASC, ") : QStringLiteral(" DESC, "));
    }
    // Each piece ends in a comma and a blank; this takes off the last pair and does nothing to an
    // empty text.
    pieces.chop(2);
    return pieces.isEmpty() ? QString() : QStringLiteral("order by ") + pieces;
}

QString filterClause(const QString& filterText)
{
    return filterText.isEmpty() ? QString() : QStringLiteral(" where  ") + filterText;
}

QString replaceLine1(const QString& sql, const QString& line1)
{
    // Lines of the statement: a line break inside a quoted name or a string (a table named
    // with one) belongs to its line.
    QStringList lines;
    bool crlf = false;
    qsizetype start = 0;
    for (qsizetype end = db::nextLineBreak(sql); end >= 0; end = db::nextLineBreak(sql, start)) {
        // The test end > start keeps an empty line from looking at the character before it, which
        // belongs to the previous line or lies before the text.
        const bool cr = end > start && sql[end - 1] == QLatin1Char('\r');
        // The first line break decides for the whole result, so mixed line ends come out uniform.
        if (lines.isEmpty())
            crlf = cr;
        lines.append(sql.mid(start, end - start - (cr ? 1 : 0)));
        start = end + 1;
    }
    lines.append(sql.mid(start));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast(); // a final line break ends the last line, it starts none
    // "select 1\nold\nlimit 5" keeps its third line. An empty line1 after a one-line statement
    // leaves just a final break, which the next call drops again, so repeated changes do not pile
    // up lines.
    if (lines.size() > 1)
        lines[1] = line1;
    else
        lines.append(line1);
    return lines.join(crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
}

QString sortedSql(const QString& sql, const QString& clause, const QList<SortColumn>& columns)
{
    // No blank is added between the two. Text from filterText ends in a parenthesis, so " where
    // (`a` = 1)order by `b` ASC" still splits into the right words.
    return replaceLine1(sql, clause + orderByText(columns));
}

QString filteredSql(const QString& sql, const QString& clause)
{
    return replaceLine1(sql, clause);
}

QString filterText(const QList<ColumnFilter>& columns, const db::Connection& literals)
{
    QStringList parts;
    for (const ColumnFilter& column : columns) {
        QStringList conditions;
        for (const FilterCondition& c : column.conditions)
            conditions.append(QLatin1Char('(') + conditionText(column.field, c, literals) +
                              QLatin1Char(')'));
        if (conditions.isEmpty())
            continue;
        // Several conditions need their own parentheses because AND binds tighter than OR: without
        // them, (a = 1) OR (a = 2) AND (b = 3) would let rows with a = 1 pass whatever b is.
        if (conditions.size() == 1)
            parts.append(conditions.first());
        else
            parts.append(QLatin1Char('(') +
                         conditions.join(column.matchAny ? QStringLiteral(" OR ")
                                                         : QStringLiteral(" AND ")) +
                         QLatin1Char(')'));
    }
    return parts.join(QStringLiteral(" AND "));
}

QString valueListSql(const QString& table, const QString& field)
{
    return QStringLiteral("Select DISTINCT ") + db::quoteIdentifier(field) +
           QStringLiteral(" From ") + table;
}

QVariantList readValueList(db::Query& query)
{
    QVariantList out;
    for (int row = 0;; ++row) {
        // More rows are asked for only once the loop has passed those already fetched; a fetch
        // that brings none ends the list.
        if (row >= query.rowCount() && (query.isFetchComplete() || query.fetchMore() == 0))
            break;
        if (query.isNull(row, 0))
            break;
        out.append(query.value(row, 0));
    }
    return out;
}

namespace {

// A program-built statement run to its end on connection.
void openAll(db::Query& query, const QString& sql)
{
    // Set before the text, so that a table or field name is not taken for a macro.
    query.setMacroCheck(false);
    query.setFetchAll(true);
    query.setSql(sql);
    query.open();
}

} // namespace

QVariantList fetchValueList(db::Connection& connection, const QString& table, const QString& field)
{
    db::Query query(&connection);
    openAll(query, valueListSql(table, field));
    return readValueList(query);
}

QString recordCountSql(const QString& table)
{
    return QStringLiteral("Select count(*)  From ") + table;
}

QString recordCountMessage(const QString& table, const QString& count)
{
    // The lower case is for display; the statement uses the name as given. One arg call fills both
    // places, so a "%2" in the table name stays as it is.
    return text(TextId::RecordsForTable).arg(table.toLower(), count);
}

QString fetchRecordCountMessage(db::Connection& connection, const QString& table)
{
    db::Query query(&connection);
    openAll(query, recordCountSql(table));
    // A count(*) without grouping returns exactly one row, so row 0 exists.
    return recordCountMessage(table, query.text(0, 0));
}

} // namespace calvenor::sqledit
