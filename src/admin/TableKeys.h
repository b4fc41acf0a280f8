#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

// Statements and reads of the index manager, the constraint manager and the rename dialog.
// Every name is back-quoted with inner back-quotes doubled; database and table are always
// given apart.

enum class IndexKind
{
    Normal,
    Unique,
    FullText,
};

// CREATE [UNIQUE |FULLTEXT ]INDEX `name` ON `db`.`table` (`a`, `b`)
QString createIndexStatement(IndexKind kind, const QString& name, const QString& database,
                             const QString& table, const QStringList& columns);
// DROP INDEX `name` ON `db`.`table`
QString dropIndexStatement(const QString& name, const QString& database, const QString& table);
// ALTER TABLE `db`.`table` ADD PRIMARY KEY (`a`, `b`)
QString addPrimaryKeyStatement(const QString& database, const QString& table,
                               const QStringList& columns);
// ALTER TABLE `db`.`table` ADD FOREIGN KEY (`column`) REFERENCES `db`.`referenced` (`a`, `b`)
// [ON DELETE rule] [ON UPDATE rule]
QString addForeignKeyStatement(const QString& database, const QString& table, const QString& column,
                               const QString& referencedTable, const QStringList& referencedColumns,
                               const QString& onDelete, const QString& onUpdate);
// ALTER TABLE `db`.`table` DROP PRIMARY KEY
QString dropPrimaryKeyStatement(const QString& database, const QString& table);
// ALTER TABLE `db`.`table` DROP FOREIGN KEY `name`
QString dropForeignKeyStatement(const QString& database, const QString& table,
                                const QString& constraint);
// RENAME TABLE `db`.`old` TO `db`.`new`
QString renameTableStatement(const QString& database, const QString& table, const QString& newName);

// One column of a table as the index and constraint managers list it.
struct TableColumnRow
{
    QString name;
    QString type;
    QString null; // YES or NO
    QString key;  // PRI, UNI, MUL or empty
};
// SHOW FULL COLUMNS of database.table. Throws calvenor::Error.
std::vector<TableColumnRow> readTableColumns(db::Connection& connection, const QString& database,
                                             const QString& table);
// The tables of a database (SHOW TABLES: base tables and views). Throws calvenor::Error.
QStringList readTableNames(db::Connection& connection, const QString& database);
// The indexes of database.table except the primary key, each once, in the server's order.
QStringList readIndexNames(db::Connection& connection, const QString& database,
                           const QString& table);
// True when `column` is part of any index of database.table (at any position).
bool columnHasIndex(db::Connection& connection, const QString& database, const QString& table,
                    const QString& column);

// A key of a table as the constraint manager lists it.
struct TableKey
{
    bool primary = false;
    QString name;       // the constraint's name (PRIMARY for the primary key)
    QString definition; // PRIMARY KEY (`a`, `b`) or CONSTRAINT `n` FOREIGN KEY (...) REFERENCES ...
};
// The primary key and the foreign keys of database.table, read from information_schema.
std::vector<TableKey> readTableKeys(db::Connection& connection, const QString& database,
                                    const QString& table);

} // namespace calvenor::admin
