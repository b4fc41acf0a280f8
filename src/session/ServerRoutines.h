#pragma once

#include <QString>
#include <QStringList>

namespace calvenor::db {
class Connection;
}

namespace calvenor::session {

// Frequent server look-ups and one administrative action on a connection (the main window's,
// for the windows that use them). A statement that fails leaves an empty result and the next
// one runs; the connection's error handler has shown the failure. GUI thread only.

// The program's own statements (navigator, lists, look-ups, drops) leave a result that an SQL
// editor still streams on the session's connection alone: their rows are read on a reader
// connection of it, so that result is never read to its end behind the user's back.
// Runs a statement that returns no rows. While an editor's result streams it runs on a reader,
// waiting a moment at most for a table that result still holds; a statement that cannot have
// that table then runs on the session's own connection, after the result was read to its end.
// Throws DbError.
void executeBesideStreams(db::Connection& session, const QString& sql);
// Runs a statement that returns no rows on a reader (lent to the calling thread), waiting a
// moment at most for a table that the session's own open result still holds: false when it
// gave up for that reason (the statement must then run on the session, after that result).
// Throws DbError for any other failure.
bool executeOnReader(db::Connection& reader, const QString& sql);

// Drops a user (QuotedUser: the name as an SQL string literal) for every host with DROP USER,
// on every server. False when a statement failed.
bool DeleteUser(db::Connection& session, const QString& QuotedUser);

// That field of every row.
QStringList queryFieldList(db::Connection& session, const QString& SQL, const QString& FieldName);
// Appends FieldA of every row to ListA and FieldB to ListB.
void queryFieldsToLists(db::Connection& session, const QString& SQL, const QString& FieldA,
                        const QString& FieldB, QStringList& ListA, QStringList& ListB);
// Appends the name of every table and view of the current database to Names and "Table" to
// Kinds for each; nothing when no database is current. Filter is not used.
void getTableNames(db::Connection& session, const QString& Filter, QStringList& Names,
                   QStringList& Kinds);
// Value receives the value of the server variable Name (ignoring case); unchanged when the
// server has none of that name.
void getServerVariable(db::Connection& session, const QString& Name, QString& Value);
// The first key column of Table (as the caller writes it in SQL, back-quoted); empty for an
// empty Table or a table without keys.
QString getFirstKeyColumn(db::Connection& session, const QString& Table);

} // namespace calvenor::session
