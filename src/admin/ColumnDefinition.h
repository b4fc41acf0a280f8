#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

// Which entries of the column editors a column type allows.
struct ColumnTypeRules
{
    bool length = false;
    bool scale = false;
    bool defaultValue = false;
    bool autoIncrement = false;
    bool values = false;      // enum and set value lists
    bool numberFlags = false; // unsigned and zero-fill
    bool binary = false;
    bool collation = false;
};

// The 30 column types of the table designer and the column dialog, in list order.
const QStringList& columnTypeNames();
// The rules of a type (lower case). The column dialog also gives enum and set a default; a type
// outside the list keeps its length and default so that a column read from the server can be
// written back.
ColumnTypeRules columnTypeRules(const QString& type, bool columnDialog);

// One column as CREATE TABLE and ALTER TABLE write it.
struct ColumnDefinition
{
    QString name;
    QString type;       // lower case, without length: "decimal"
    QString length;     // "10" of decimal(10,2)
    QString scale;      // "2" of decimal(10,2)
    QStringList values; // the members of an enum or set
    bool isUnsigned = false;
    bool zeroFill = false;
    bool binary = false;  // the BINARY attribute of a character column
    QString characterSet; // written only together with a collation of the same set, or alone
    QString collation;
    bool compressed = false;
    bool notNull = false;
    bool invisible = false;
    QString
        defaultValue; // SQL text after DEFAULT ('abc', 0, NULL, current_timestamp()); empty: none
    bool autoIncrement = false;
    QString onUpdate; // the expression after ON UPDATE, empty when none
    QString comment;
    QString generatedExpression; // a generated column's expression, empty when not generated
    QString generatedKind;       // VIRTUAL, STORED or PERSISTENT
    QString check;               // the expression of the column's CHECK, empty when none
    // Clauses of the server's column text that no entry stands for, kept as the server wrote
    // them ("WITHOUT SYSTEM VERSIONING", a versioned comment).
    QString otherAttributes;
    bool primaryKey = false; // part of the primary key (read only)

    bool operator==(const ColumnDefinition&) const = default;
};

// Splits a column type as the server writes it ("decimal(10,2) unsigned zerofill",
// "enum('a','it''s')", "varchar(30)") into type, length, scale, values and flags of `column`.
void parseColumnType(const QString& columnType, ColumnDefinition& column);
// The type as written back: "decimal(10,2) unsigned zerofill", "enum('a','it''s')".
QString columnTypeSql(const ColumnDefinition& column, const db::Connection& connection);
// The definition after the column's name, in the order the server shows it: type, COMPRESSED,
// CHARACTER SET, COLLATE, generation, NULL, INVISIBLE, DEFAULT, ON UPDATE, AUTO_INCREMENT, the
// other clauses, COMMENT, CHECK. Literals are escaped by `connection`.
QString columnDefinitionSql(const ColumnDefinition& column, const db::Connection& connection);

// The default value of information_schema.COLUMNS.COLUMN_DEFAULT as SQL text. MariaDB (10.2.7
// and later) already writes it as SQL ('abc', NULL, current_timestamp()); other servers give the
// bare value, which is quoted unless it is an expression (EXTRA holds DEFAULT_GENERATED).
// `isNull`: the cell itself is NULL.
QString defaultValueSql(const QString& cell, bool isNull, const QString& extra, bool sqlForm,
                        const db::Connection& connection);

// The columns of a table from the text of its SHOW CREATE TABLE, in table order: every clause of
// a column line is kept, so that writing a column back unchanged gives the same text.
std::vector<ColumnDefinition> parseCreateTableColumns(const QString& createTable);

// Text the server wrote (a default, an expression) as the session of `connection` reads it now.
// The server writes string literals with back-slash escapes whatever the sql_mode; while the
// session's sql_mode holds NO_BACKSLASH_ESCAPES each literal is made again by the connection, so
// that it holds the same value. Names and comments stay as written.
QString literalsForSession(const QString& serverText, const db::Connection& connection);
// The column read from the server with its default, ON UPDATE, generation, CHECK and other
// clauses in the form `connection` sends (literalsForSession), for a dialog that shows and sends
// them.
ColumnDefinition columnForSession(ColumnDefinition column, const db::Connection& connection);

// The columns of database.table as the server has them (SHOW CREATE TABLE), in table order.
// Throws calvenor::Error.
std::vector<ColumnDefinition> readColumnDefinitions(db::Connection& connection,
                                                    const QString& database, const QString& table);
// ALTER TABLE `db`.`table` ADD `name` <definition> [AFTER `after`].
QString addColumnStatement(const QString& database, const QString& table,
                           const ColumnDefinition& column, const QString& after,
                           const db::Connection& connection);
// ALTER TABLE `db`.`table` CHANGE `old` `name` <definition>.
QString changeColumnStatement(const QString& database, const QString& table, const QString& oldName,
                              const ColumnDefinition& column, const db::Connection& connection);

} // namespace calvenor::admin
