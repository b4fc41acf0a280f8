/*
 * Finds the foreign keys of a CREATE TABLE text with one regular expression, then cuts each
 * captured column list into bare names with a second.
 */
#include "sqledit/TableForeignKeys.h"

#include "db/SqlText.h"

#include <QRegularExpression>

namespace calvenor::sqledit {

namespace {

// A back-quoted name: any characters, a back-quote inside doubled.
#define QUOTED_NAME "`(?:[^`]|``)+`"
#define NAME_LIST QUOTED_NAME "(?:\\s*,\\s*" QUOTED_NAME ")*"

// Groups: 1 constraint name, 2 key columns, 3 referenced table, 4 referenced columns. Matching is
// case-sensitive and needs every name back-quoted.
const QRegularExpression& keyPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "CONSTRAINT\\s+(" QUOTED_NAME ")\\s+FOREIGN\\s+KEY\\s*\\((" NAME_LIST ")\\)"
        "\\s*REFERENCES\\s+(" QUOTED_NAME "(?:\\." QUOTED_NAME ")?)\\s*\\((" NAME_LIST ")\\)"));
    return pattern;
}

// Searches for quoted names rather than splitting at commas, since a name may hold one: "`a,b`,
// `c`" gives a,b and c.
QStringList splitNames(const QString& list)
{
    static const QRegularExpression name(QStringLiteral(QUOTED_NAME));
    QStringList names;
    for (const QRegularExpressionMatch& m : name.globalMatch(list))
        names.append(db::unquoteIdentifier(m.captured()));
    return names;
}

} // namespace

QList<TableForeignKey> parseForeignKeys(const QString& createText)
{
    QList<TableForeignKey> keys;
    for (const QRegularExpressionMatch& m : keyPattern().globalMatch(createText)) {
        TableForeignKey key;
        key.name = m.captured(1);
        key.definition = m.captured(0);
        key.columns = splitNames(m.captured(2));
        key.referencedTable = m.captured(3);
        key.referencedColumns = splitNames(m.captured(4));
        keys.append(key);
    }
    return keys;
}

} // namespace calvenor::sqledit
