#pragma once

#include <QString>
#include <QStringList>

namespace calvenor::admin {

// Statements of the new-view, new-trigger, UDF and clone dialogs. Every name is back-quoted with
// inner back-quotes doubled; the SQL the user typed (a view's SELECT, a trigger's body) goes in
// as typed.

// "CREATE VIEW `name` AS " + LF + the SELECT text.
QString createViewStatement(const QString& name, const QString& selectSql);

// "CREATE TRIGGER `database`.`name` TIMING EVENT" + LF + " ON `database`.`table`" + LF +
// " FOR EACH ROW " + LF + body. Timing and event are trimmed and, when they are one of BEFORE,
// AFTER / INSERT, UPDATE, DELETE in any case, written upper-case.
QString createTriggerStatement(const QString& database, const QString& name, const QString& timing,
                               const QString& event, const QString& table, const QString& body);

// The return types of a UDF, by their position in the "Returns" list and in the "ret" column of
// mysql.func: 0 STRING, 1 REAL, 2 INTEGER.
QString udfReturnWord(int returns);
// The file name of a library path (the part after the last "/" or "\").
QString udfLibraryFileName(const QString& path);
// "CREATE [OR REPLACE ][AGGREGATE ]FUNCTION `name` RETURNS WORD SONAME " + libraryLiteral (the
// library's file name as an SQL string literal); empty for an empty name.
QString createUdfStatement(const QString& name, int returns, bool aggregate,
                           const QString& libraryLiteral, bool orReplace = false);
// "DROP FUNCTION `name`".
QString dropUdfStatement(const QString& name);

// The copy of a table under a new name in the same database: CREATE TABLE `new` LIKE `old` and,
// with data (copiedColumns not empty), INSERT INTO `new` (`a`, ...) SELECT `a`, ... FROM `old`.
// copiedColumns are the table's stored columns, invisible ones too: a generated column takes no
// value, and SELECT * would leave invisible ones out.
QStringList cloneTableStatements(const QString& table, const QString& newName,
                                 const QStringList& copiedColumns);
// The statement that lists a table's columns that take a value (not generated), in order, in
// the current database; literals made by the caller (tableLiteral).
QString copiedColumnsQuery(const QString& tableLiteral);

} // namespace calvenor::admin
