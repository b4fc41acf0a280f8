#pragma once

#include <QString>

namespace calvenor::db {
class Connection;
}

namespace calvenor::session {

// The statements the object navigator sends, built from the names its nodes hold. Every name is
// back-quoted (inner back-quotes doubled) and every value is a string literal made by the
// connection that sends it or, where a database is matched, its exact bytes in hexadecimal, so
// names from the server never shape the statement.

// The folders whose content comes from the server.
enum class NavigatorFolder
{
    Tables,
    Views,
    Udfs,
    Index,
    Users,
    Procedures,
    Functions,
    Triggers
};

// Where a folder sits: its database, the table of an "Index" folder, the filter box's text
// (only the "Tables" and "Views" folders use it; empty adds no LIKE).
struct FolderPlace
{
    QString database;
    QString table;
    QString filter;
};

// The statement that lists a folder's objects, its filter quoted by the connection that sends it.
// Servers below major version 5 know no views: their "Tables" folder uses "show tables ".
QString folderStatement(NavigatorFolder folder, int majorVersion, const FolderPlace& place,
                        const db::Connection& connection);

// The objects the navigator can drop.
enum class NavigatorObject
{
    Udf,
    Procedure,
    Function,
    Trigger,
    Table,
    View,
    Index,
    PrimaryKey
};

struct DropStatement
{
    QString sql;
    QString kind; // the kind word of the question: "TABLE", "INDEX", ...
};

// The statement that drops an object. Routines, triggers, tables and views are named in their
// own database; indexes and the primary key in their table of that database; a user-defined
// function is global.
DropStatement dropStatementFor(NavigatorObject object, const QString& database,
                               const QString& table, const QString& name);

// "Drop " + kind + " " + name + " ?"
QString DropQuestion(const QString& kind, const QString& name);

// The statement of the "Drop index" action: the "drop index &index on " template with the
// index, then the table in its database.
QString dropIndexActionStatement(const QString& database, const QString& table,
                                 const QString& index);

} // namespace calvenor::session
