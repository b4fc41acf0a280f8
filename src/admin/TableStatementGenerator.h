#pragma once

#include <QString>
#include <QStringList>

namespace calvenor::admin {

// What the table SQL generator writes from.
struct StatementGeneratorInput
{
    QString table;
    QStringList keyColumns;
    QStringList updateColumns;
    bool quoteNames = false; // back-quote names and qualify columns with the table
    QString bindPrefix = QStringLiteral("&");
};

// The update, insert, delete and select texts for one table, with bind placeholders for the
// values: the new value of a column is ":column", its old value <bind prefix>OLD_column. Bind
// names are the bare column names, also when names are quoted.
struct GeneratedStatements
{
    QStringList update;
    QStringList insert;
    QStringList remove;
    QString select;
};

GeneratedStatements generateTableStatements(const StatementGeneratorInput& input);

} // namespace calvenor::admin
