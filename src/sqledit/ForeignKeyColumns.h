#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace calvenor::db {
class Connection;
}

namespace calvenor::sqledit {

// One column of a table that takes part in a foreign key, with what a drop-down list of the
// referenced table needs. A composite key gives one of these per column.
struct ForeignKeyColumn
{
    QString ReferencedColumn;      // REFERENCED_COLUMN_NAME
    QString ReferencedTable;       // REFERENCED_TABLE_NAME
    QString ReferencedSchema;      // REFERENCED_TABLE_SCHEMA
    int ReferencedColumnIndex = 0; // position of ReferencedColumn among ListColumnNames
    QString Column;                // COLUMN_NAME
    QString Table;                 // the table asked for
    QString ConstraintSchema;      // CONSTRAINT_SCHEMA
    QString Schema;                // the database asked for
    QString ListColumns;           // the referenced table's columns in table order, ","-joined
    QString ListFieldNames;        // the same names ";"-joined
    QStringList ListColumnNames;   // the same names as a list (names may hold "," or ";")
};

using TMyFKS = std::vector<ForeignKeyColumn>;

// The foreign-key columns of Database.Table from the information schema, one per key column,
// each with its referenced table's columns. A failing query gives no rows: its error has been
// seen by the connection's error handler.
TMyFKS loadForeignKeys(db::Connection& connection, const QString& Table, const QString& Database);

// Index of the first entry whose Column equals Name exactly (case counts); -1 when none.
int findForeignKey(const TMyFKS& keys, const QString& Name);

// The columns of Schema.Table in table order: ListColumns joined by ",", ListFieldNames by ";"
// and Index the 0-based position of Column (left unchanged when Column is not among them).
// Nothing found (or a failing query): both texts empty.
void referencedColumns(db::Connection& connection, const QString& Schema, const QString& Table,
                       const QString& Column, QString& ListColumns, int& Index,
                       QString& ListFieldNames, QStringList* names = nullptr);

// The statement that lists the referenced table for a lookup: every column, names back-quoted.
QString lookupSql(const ForeignKeyColumn& key);

} // namespace calvenor::sqledit
