#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace calvenor::sqledit {

// One foreign key as the CREATE TABLE text declares it.
struct TableForeignKey
{
    QString name;            // the constraint name as written, back-quotes included
    QString definition;      // "CONSTRAINT `name` FOREIGN KEY (`a`, `b`) REFERENCES `t` (`x`, `y`)"
    QStringList columns;     // the key's columns, bare
    QString referencedTable; // as written: `t` or `db`.`t`
    QStringList referencedColumns; // bare
};

// Every foreign key of a CREATE TABLE text in the order written: keys over one or more
// columns, any name the server can write between back-quotes (doubled back-quotes inside).
QList<TableForeignKey> parseForeignKeys(const QString& createText);

} // namespace calvenor::sqledit
