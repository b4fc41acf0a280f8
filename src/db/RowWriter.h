#pragma once

#include "db/Field.h"

#include <QList>
#include <QString>

#include <utility>

namespace calvenor::db {

class Connection;
class Row;

// Writes the edits of a data set over one table back to the server.
//
// The table is the one given, else the one the fields come from. A row is found by the columns
// of the table's primary key; a table without one finds it by all its columns (NULL-safe) with
// LIMIT 1. An UPDATE that matches no row (the server's "Rows matched: 0") and a DELETE that
// deletes none fail with DbError: the row was changed or deleted by another user.
//
// Literals: NULL, numbers as they are, bytes as X'..', everything else quoted by the connection.
class RowWriter
{
public:
    // The table that edits write to, when the fields do not tell it (a view, a join); an empty
    // name lets the fields tell it again.
    void setTable(const QString& database, const QString& table);
    // Before another statement runs: a table found from the fields says nothing about the next
    // one, and is forgotten. A table given stays.
    void forgetFoundTable();
    // True when edits have a table: a given or found one, or the one table every field that
    // has one comes from.
    bool hasTable(const FieldList& fields) const;
    // The table edits write to (database, table); empty when hasTable is false.
    std::pair<QString, QString> target(const FieldList& fields) const;

    // --- the columns that find a row ---
    bool isKeyKnown() const { return m_keyKnown; }
    void forgetKey();
    // Fields of the primary key in key order; empty for all columns with LIMIT 1.
    const QList<int>& keyColumns() const { return m_keyColumns; }
    // Asks the server for the table's primary key (taking the table from the fields when none is
    // set) and finds its columns among the fields. A key column that is not among them makes
    // rows be found by all columns. Throws DbError.
    void findKey(const FieldList& fields, Connection& connection);
    // For a table whose key the caller knows: no need to ask the server.
    void setKeyColumns(const QList<int>& columns);

    // --- statements; `connection` quotes the string literals ---
    // INSERT of the changed columns of `row`.
    QString insertSql(const FieldList& fields, const Row& row, const QList<bool>& changed,
                      const Connection& connection) const;
    // UPDATE of the changed columns of `edited` for the row read as `original`; empty when no
    // column changed.
    QString updateSql(const FieldList& fields, const Row& original, const Row& edited,
                      const QList<bool>& changed, const Connection& connection) const;
    QString deleteSql(const FieldList& fields, const Row& row, const Connection& connection) const;
    // SELECT of every field's column for the row `row` was written as: by the primary key, or
    // without one by the `match` columns (NULL-safe) with LIMIT 2, so that the caller can tell a
    // single match. Empty when a field is not a column of the table or nothing finds the row.
    QString rereadSql(const FieldList& fields, const Row& row, const QList<bool>& match,
                      const Connection& connection) const;
    // True when the server's info text of an UPDATE says it matched no row.
    static bool matchedNoRow(const QString& info);

    // --- running them; each throws DbError ---
    // Returns the insert id.
    quint64 insertRow(Connection& connection, const FieldList& fields, const Row& row,
                      const QList<bool>& changed) const;
    void updateRow(Connection& connection, const FieldList& fields, const Row& original,
                   const Row& edited, const QList<bool>& changed) const;
    void deleteRow(Connection& connection, const FieldList& fields, const Row& row) const;

private:
    QString tableName() const;
    QString whereForRow(const FieldList& fields, const Row& row,
                        const Connection& connection) const;
    bool belongs(const Field& field) const;

    QString m_database;
    QString m_table;
    bool m_tableGiven = false; // set by setTable, not found from the fields
    QList<int> m_keyColumns;   // columns that find a row; empty = all columns with LIMIT 1
    bool m_keyKnown = false;
};

} // namespace calvenor::db
