/*
 * Collects the foreign-key columns of a table together with the column lists of the tables they
 * refer to. loadForeignKeys() reads the key rows with one query, then has referencedColumns() run
 * another for each row. findForeignKey() searches the result by column name, and lookupSql() turns
 * one entry into a SELECT. A query that fails to open counts as one without rows.
 */
#include "sqledit/ForeignKeyColumns.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Error.h"
#include "sqledit/TableSql.h"

namespace calvenor::sqledit {

namespace {

// A forward-only query over program-built text (no "&" macros).
std::unique_ptr<db::Query> infoQuery(db::Connection& connection, const QString& sql)
{
    auto query = std::make_unique<db::Query>(&connection);
    query->setMacroCheck(false);
    query->setFetchAll(true);
    query->setReadOnly(true);
    query->setSql(sql);
    return query;
}

// Opens the query; a failure (already seen by the connection's error handler) leaves it
// closed.
bool openQuietly(db::Query& query)
{
    try {
        query.open();
        return query.isActive();
    } catch (const Error&) {
        query.close();
        return false;
    }
}

} // namespace

TMyFKS loadForeignKeys(db::Connection& connection, const QString& Table, const QString& Database)
{
    TMyFKS keys;
    auto query = infoQuery(connection, TableSql::foreignKeyColumns());
    query->setParamCheck(true);
    query->setParam(QStringLiteral("schema"), Database);
    query->setParam(QStringLiteral("table"), Table);
    if (!openQuietly(*query))
        return keys;
    std::vector<ForeignKeyColumn> rows;
    for (query->first(); !query->eof(); query->next()) {
        ForeignKeyColumn key;
        key.ReferencedColumn = query->text(u"REFERENCED_COLUMN_NAME");
        key.ReferencedTable = query->text(u"REFERENCED_TABLE_NAME");
        key.ReferencedSchema = query->text(u"REFERENCED_TABLE_SCHEMA");
        key.Column = query->text(u"COLUMN_NAME");
        key.ConstraintSchema = query->text(u"CONSTRAINT_SCHEMA");
        // Table and Schema repeat the caller's arguments; they are not read from the result.
        key.Table = Table;
        key.Schema = Database;
        rows.push_back(std::move(key));
    }
    // Closed before the loop below opens further queries on the same connection.
    query->close();
    // The referenced tables are read once the key rows are all in.
    for (ForeignKeyColumn& key : rows)
        referencedColumns(connection, key.ReferencedSchema, key.ReferencedTable,
                          key.ReferencedColumn, key.ListColumns, key.ReferencedColumnIndex,
                          key.ListFieldNames, &key.ListColumnNames);
    keys = std::move(rows);
    return keys;
}

// A column that belongs to two foreign keys has two entries; the one loaded first is found.
int findForeignKey(const TMyFKS& keys, const QString& Name)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].Column == Name)
            return int(i);
    }
    return -1;
}

void referencedColumns(db::Connection& connection, const QString& Schema, const QString& Table,
                       const QString& Column, QString& ListColumns, int& Index,
                       QString& ListFieldNames, QStringList* names)
{
    auto query = infoQuery(connection, TableSql::showColumns(Schema, Table));
    QStringList columns;
    if (openQuietly(*query)) {
        for (query->first(); !query->eof(); query->next()) {
            // The size before the append is the position of the current column: with id, name,
            // city and Column "name", one entry is in the list, so Index becomes 1. The comparison
            // is case-sensitive.
            if (query->text(0) == Column)
                Index = int(columns.size());
            columns.append(query->text(0));
        }
        query->close();
    }
    // For id, name, city this gives "id,name,city" and the next line "id;name;city". After a
    // failed open both texts and the list are emptied, while Index keeps its value.
    ListColumns = columns.join(u',');
    ListFieldNames = columns.join(u';');
    if (names)
        *names = columns;
}

QString lookupSql(const ForeignKeyColumn& key)
{
    // Takes the list, not a split of ListColumns, because a column name may itself contain a
    // comma.
    return TableSql::selectColumns(key.ReferencedSchema, key.ReferencedTable, key.ListColumnNames);
}

} // namespace calvenor::sqledit
