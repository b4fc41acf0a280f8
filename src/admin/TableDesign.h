#pragma once

#include "admin/ColumnDefinition.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

// The reference of one designed column: columns that name the same constraint and table form
// one (composite) foreign key, in column order; a column without a constraint name gets a key
// of its own.
struct ColumnReference
{
    QString constraint;
    QString table; // in the designed table's database
    QString column;
    QString event; // "DELETE" or "UPDATE", empty for none
    QString rule;  // "CASCADE", "SET NULL", ...; written only together with an event

    bool operator==(const ColumnReference&) const = default;
};

// One row of the designer's column list.
struct DesignColumn
{
    ColumnDefinition definition;
    bool primaryKey = false;
    bool index = false;
    bool foreignKey = false;
    ColumnReference reference;
};

// A new table as the designer holds it.
struct TableDesign
{
    QString database;
    QString name;
    QString engine;
    QString rowFormat;
    QString comment;
    QList<DesignColumn> columns;
};

// The CREATE TABLE statement of a design: one line per column, then the primary key over the
// key columns, one index for each other index column, and the foreign keys; then ENGINE,
// ROW_FORMAT and COMMENT. Every name is back-quoted; literals are escaped by `connection`.
QString buildCreateTable(const TableDesign& design, const db::Connection& connection);

// The engines a CREATE TABLE may name: rows of SHOW ENGINES whose Support is YES or DEFAULT,
// the default one first. Throws calvenor::Error.
QStringList readEngines(db::Connection& connection);

} // namespace calvenor::admin
