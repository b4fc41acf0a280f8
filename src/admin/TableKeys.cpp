/*
 * Writes the SQL for creating, dropping and renaming keys, indexes and tables, and reads back what
 * a table has of them. The statement builders are pure text functions that leave execution to the
 * caller. The readers run a query on the caller's connection, set up through prepare, and copy the
 * rows into plain values, so nothing returned depends on the query. Index questions share
 * readIndexRows, which fetches the table's index list anew on every call.
 */
#include "admin/TableKeys.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"

#include <map>

namespace calvenor::admin {

namespace {

QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(db::quoteIdentifier(name));
    return quoted.join(QLatin1String(", "));
}

QString alterTable(const QString& database, const QString& table)
{
    return QLatin1String("ALTER TABLE ") + db::quoteQualified(database, table);
}

// Common set-up for the reads here; the caller still has to open the query. readTableKeys
// additionally turns parameter checking on, because its text holds :schema and :table.
void prepare(db::Query& query, const QString& sql)
{
    query.setMacroCheck(false);
    query.setFetchAll(true);
    query.setReadOnly(true);
    query.setSql(sql);
}

} // namespace

QString createIndexStatement(IndexKind kind, const QString& name, const QString& database,
                             const QString& table, const QStringList& columns)
{
    // Any kind other than Unique and FullText falls through to the plain CREATE INDEX.
    const char* head = kind == IndexKind::Unique     ? "CREATE UNIQUE INDEX "
                       : kind == IndexKind::FullText ? "CREATE FULLTEXT INDEX "
                                                     : "CREATE INDEX ";
    return QLatin1String(head) + db::quoteIdentifier(name) + QLatin1String(" ON ") +
           db::quoteQualified(database, table) + QLatin1String(" (") + quotedList(columns) + u')';
}

QString dropIndexStatement(const QString& name, const QString& database, const QString& table)
{
    return QLatin1String("DROP INDEX ") + db::quoteIdentifier(name) + QLatin1String(" ON ") +
           db::quoteQualified(database, table);
}

QString addPrimaryKeyStatement(const QString& database, const QString& table,
                               const QStringList& columns)
{
    return alterTable(database, table) + QLatin1String(" ADD PRIMARY KEY (") + quotedList(columns) +
           u')';
}

// The key has a single column of its own, and MySQL wants equal column counts on both sides, so
// referencedColumns has to hold exactly one name. No constraint name is written, which leaves the
// server to generate one. The referenced table is taken to be in the same database.
QString addForeignKeyStatement(const QString& database, const QString& table, const QString& column,
                               const QString& referencedTable, const QStringList& referencedColumns,
                               const QString& onDelete, const QString& onUpdate)
{
    QString sql = alterTable(database, table) + QLatin1String(" ADD FOREIGN KEY (") +
                  db::quoteIdentifier(column) + QLatin1String(") REFERENCES ") +
                  db::quoteQualified(database, referencedTable) + QLatin1String(" (") +
                  quotedList(referencedColumns) + u')';
    // The rules are keywords such as SET NULL and go in unquoted. A blank one leaves its clause
    // out, so the server's default applies.
    if (!onDelete.trimmed().isEmpty())
        sql += QLatin1String(" ON DELETE ") + onDelete.trimmed();
    if (!onUpdate.trimmed().isEmpty())
        sql += QLatin1String(" ON UPDATE ") + onUpdate.trimmed();
    return sql;
}

QString dropPrimaryKeyStatement(const QString& database, const QString& table)
{
    return alterTable(database, table) + QLatin1String(" DROP PRIMARY KEY");
}

QString dropForeignKeyStatement(const QString& database, const QString& table,
                                const QString& constraint)
{
    return alterTable(database, table) + QLatin1String(" DROP FOREIGN KEY ") +
           db::quoteIdentifier(constraint);
}

QString renameTableStatement(const QString& database, const QString& table, const QString& newName)
{
    return QLatin1String("RENAME TABLE ") + db::quoteQualified(database, table) +
           QLatin1String(" TO ") + db::quoteQualified(database, newName);
}

std::vector<TableColumnRow> readTableColumns(db::Connection& connection, const QString& database,
                                             const QString& table)
{
    db::Query query(&connection);
    prepare(query, QLatin1String("SHOW FULL COLUMNS FROM ") + db::quoteQualified(database, table));
    query.open();
    // Fields are found by name, not position: SHOW FULL COLUMNS puts Collation between Type and
    // Null, where plain SHOW COLUMNS has nothing.
    const int name = query.fieldIndexOf(u"Field");
    const int type = query.fieldIndexOf(u"Type");
    const int null = query.fieldIndexOf(u"Null");
    const int key = query.fieldIndexOf(u"Key");
    std::vector<TableColumnRow> rows;
    for (query.first(); !query.eof(); query.next())
        rows.push_back({query.text(name), query.text(type), query.text(null), query.text(key)});
    return rows;
}

QStringList readTableNames(db::Connection& connection, const QString& database)
{
    db::Query query(&connection);
    prepare(query, QLatin1String("SHOW TABLES FROM ") + db::quoteIdentifier(database));
    query.open();
    QStringList names;
    // Read by position because the server names this column after the database, as in
    // Tables_in_shop.
    for (query.first(); !query.eof(); query.next())
        names.append(query.text(0));
    return names;
}

namespace {

// SHOW INDEX gives one row per column of an index, so an index over (a, b) comes as two of these,
// with positions 1 and 2.
struct IndexRow
{
    QString name;
    int position;
    QString column;
};

std::vector<IndexRow> readIndexRows(db::Connection& connection, const QString& database,
                                    const QString& table)
{
    db::Query query(&connection);
    prepare(query, QLatin1String("SHOW INDEX FROM ") + db::quoteQualified(database, table));
    query.open();
    const int name = query.fieldIndexOf(u"Key_name");
    const int position = query.fieldIndexOf(u"Seq_in_index");
    const int column = query.fieldIndexOf(u"Column_name");
    std::vector<IndexRow> rows;
    for (query.first(); !query.eof(); query.next())
        rows.push_back({query.text(name), query.text(position).toInt(), query.text(column)});
    return rows;
}

} // namespace

QStringList readIndexNames(db::Connection& connection, const QString& database,
                           const QString& table)
{
    QStringList names;
    // Taking the row at position 1 yields one name per index however many columns it has; the
    // contains test also keeps a repeated name out. The primary key is recognised by its fixed
    // MySQL name, PRIMARY.
    for (const IndexRow& row : readIndexRows(connection, database, table))
        if (row.name != QLatin1String("PRIMARY") && row.position == 1 && !names.contains(row.name))
            names.append(row.name);
    return names;
}

bool columnHasIndex(db::Connection& connection, const QString& database, const QString& table,
                    const QString& column)
{
    // MySQL column names ignore case, so ID matches id. The primary key's rows are not filtered
    // out here, unlike in readIndexNames, so a primary key column counts as indexed.
    for (const IndexRow& row : readIndexRows(connection, database, table))
        if (row.column.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::vector<TableKey> readTableKeys(db::Connection& connection, const QString& database,
                                    const QString& table)
{
    db::Query query(&connection);
    // The join has to match the table as well as the constraint name, since every primary key is
    // called PRIMARY. Descending type order puts PRIMARY KEY before FOREIGN KEY, and
    // ORDINAL_POSITION keeps the columns in key order. The grouping loop below depends on this
    // sorting.
    prepare(query,
            QStringLiteral("SELECT c.CONSTRAINT_NAME, c.CONSTRAINT_TYPE, k.COLUMN_NAME, "
                           "k.REFERENCED_TABLE_SCHEMA, k.REFERENCED_TABLE_NAME, "
                           "k.REFERENCED_COLUMN_NAME FROM information_schema.TABLE_CONSTRAINTS c "
                           "JOIN information_schema.KEY_COLUMN_USAGE k "
                           "ON k.CONSTRAINT_SCHEMA = c.CONSTRAINT_SCHEMA "
                           "AND k.CONSTRAINT_NAME = c.CONSTRAINT_NAME "
                           "AND k.TABLE_SCHEMA = c.TABLE_SCHEMA AND k.TABLE_NAME = c.TABLE_NAME "
                           "WHERE c.TABLE_SCHEMA = :schema AND c.TABLE_NAME = :table "
                           "AND c.CONSTRAINT_TYPE IN ('PRIMARY KEY', 'FOREIGN KEY') "
                           "ORDER BY c.CONSTRAINT_TYPE DESC, c.CONSTRAINT_NAME, "
                           "k.ORDINAL_POSITION"));
    query.setParamCheck(true);
    // Schema and table are compared as string values here, so they are bound as parameters instead
    // of being quoted as identifiers.
    query.setParam(QStringLiteral("schema"), database);
    query.setParam(QStringLiteral("table"), table);
    query.open();
    struct Key
    {
        bool primary;
        QString name;
        QStringList columns;
        QString refSchema;
        QString refTable;
        QStringList refColumns;
    };
    std::vector<Key> keys;
    for (query.first(); !query.eof(); query.next()) {
        const QString name = query.text(0);
        const bool primary = query.text(1) == QLatin1String("PRIMARY KEY");
        // Rows of one key are adjacent, so comparing with the last key is enough to spot a new
        // one. For fk1 with rows a to x and b to y, the first row opens the key and the second
        // adds to it, giving columns (a, b) and refColumns (x, y).
        if (keys.empty() || keys.back().name != name || keys.back().primary != primary)
            keys.push_back({primary, name, {}, query.text(3), query.text(4), {}});
        keys.back().columns.append(query.text(2));
        // A primary key's rows carry NULL in the referenced fields, so there is nothing to collect
        // from them.
        if (!primary)
            keys.back().refColumns.append(query.text(5));
    }
    std::vector<TableKey> out;
    for (const Key& key : keys) {
        TableKey row;
        row.primary = key.primary;
        row.name = key.name;
        if (key.primary) {
            row.definition = QLatin1String("PRIMARY KEY (") + quotedList(key.columns) + u')';
        } else {
            // A referenced table in the same database is shown by its bare name; one elsewhere
            // keeps its schema, as in `other`.`t`. The comparison is case-sensitive.
            const QString refName = key.refSchema == database
                                        ? db::quoteIdentifier(key.refTable)
                                        : db::quoteQualified(key.refSchema, key.refTable);
            row.definition = QLatin1String("CONSTRAINT ") + db::quoteIdentifier(key.name) +
                             QLatin1String(" FOREIGN KEY (") + quotedList(key.columns) +
                             QLatin1String(") REFERENCES ") + refName + QLatin1String(" (") +
                             quotedList(key.refColumns) + u')';
        }
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace calvenor::admin
