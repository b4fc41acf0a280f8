/*
 * Runs a query and copies its column names and cells into plain lists, which no longer depend on
 * the query or connection.
 */
#include "admin/ResultRows.h"

#include "db/Query.h"

namespace calvenor::admin {

// With duplicate column names the first one wins. The -1 for an absent name can go straight into
// text(), whose value() lookup then gives an empty string.
int ResultRows::column(QStringView name) const
{
    for (int c = 0; c < columns.size(); ++c)
        if (QStringView(columns[c]).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

ResultRows readRows(db::Connection& connection, const QString& sql)
{
    db::Query query(&connection);
    query.setMacroCheck(false);
    query.setFetchAll(true);
    query.setSql(sql);
    query.open();
    ResultRows out;
    for (int c = 0; c < query.fieldCount(); ++c)
        out.columns.append(query.field(c).name);
    out.rows.reserve(query.rowCount());
    for (int r = 0; r < query.rowCount(); ++r) {
        QStringList cells;
        cells.reserve(query.fieldCount());
        for (int c = 0; c < query.fieldCount(); ++c)
            cells.append(query.text(r, c));
        out.rows.append(std::move(cells));
    }
    return out;
}

} // namespace calvenor::admin
