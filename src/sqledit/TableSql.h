#pragma once

#include <QString>
#include <QStringList>

namespace calvenor::sqledit {

// The statements a table window and the editor's completion send, built from bare names. Every
// name is back-quoted with inner back-quotes doubled; the text is sent as it comes back (no
// macros or parameters are filled in it, except where a function says so).
//
// One object names one table: `table` when it belongs to the database that was current when
// the object was made, `database`.`table` otherwise. That choice holds for every statement of
// the object, even once another database has become current.
class TableSql
{
public:
    TableSql() = default;
    // database, table: bare names. currentDatabase: the connection's database now.
    TableSql(const QString& database, const QString& table, const QString& currentDatabase);

    const QString& database() const { return m_database; }
    const QString& table() const { return m_table; }
    // `table`, or `database`.`table` outside the current database.
    const QString& objectName() const { return m_objectName; }
    // `database`.`table` whatever the current database (`table` alone for an empty database).
    QString qualifiedName() const;

    // "select * from <object>": the rows of the data grid.
    QString selectAll() const;
    // "show keys FROM <object>": the first row's column_name keys the grid's edits.
    QString showKeys() const;
    // "DESC <object>": the columns list.
    QString describe() const;
    // "Alter table <object> drop `column` " (the blank at the end belongs to it).
    QString dropColumn(const QString& column) const;
    // " ALTER TABLE `database`.`table` DROP FOREIGN KEY `constraint`" (leading blank included).
    QString dropForeignKey(const QString& constraint) const;

    // --- statements about other tables ---

    // "DESC `table`": the columns of a table of the current database (column completion).
    static QString describeInCurrentDatabase(const QString& table);
    // The information-schema rows of every foreign-key column of one table; the parameters
    // ":schema" and ":table" carry the database and table, bound by the query.
    static QString foreignKeyColumns();
    // "show columns from `schema`.`table`": the columns of a referenced table.
    static QString showColumns(const QString& schema, const QString& table);
    // "select `a`, `b` from `schema`.`table`": the rows of a drop-down list of a referenced
    // table.
    static QString selectColumns(const QString& schema, const QString& table,
                                 const QStringList& columns);

private:
    QString m_database;
    QString m_table;
    QString m_objectName;
};

} // namespace calvenor::sqledit
