/*
 * Builds SQL text only; sending it is left to the caller. The constructor settles once how the
 * object's table is written, and its statements use that name, except the foreign-key drop, which
 * spells out the database. The static functions take their names as arguments and use nothing from
 * an object.
 */
#include "sqledit/TableSql.h"

#include "db/SqlText.h"
#include "session/SqlTemplates.h"
#include "session/MacroTemplate.h"

namespace calvenor::sqledit {

namespace {

constexpr char16_t DescribeWord[] = u"DESC ";
constexpr char16_t AlterTableWord[] = u" ALTER TABLE ";
constexpr char16_t DropForeignKeyWords[] = u" DROP FOREIGN KEY ";
// PRIMARY and rows without a referenced table are filtered out, so unique keys, which also have
// rows in this view, do not come back.
constexpr char16_t KeyColumnsSql[] =
    u"SELECT * \nFROM information_schema.KEY_COLUMN_USAGE \n WHERE TABLE_SCHEMA =:schema AND "
    u"TABLE_NAME =:table AND \n CONSTRAINT_NAME <>'PRIMARY'\n AND REFERENCED_TABLE_NAME "
    u"is not null";

} // namespace

// The comparison is exact, letter case included: "Shop" against a current "shop" gives the
// qualified form.
TableSql::TableSql(const QString& database, const QString& table, const QString& currentDatabase)
    : m_database(database), m_table(table),
      m_objectName(database == currentDatabase ? db::quoteIdentifier(table)
                                               : db::quoteQualified(database, table))
{
}

QString TableSql::qualifiedName() const
{
    return db::quoteQualified(m_database, m_table);
}

QString TableSql::selectAll() const
{
    return session::sqlTemplate(session::SQLTemplate::SelectAllFrom) + m_objectName;
}

QString TableSql::showKeys() const
{
    return session::sqlTemplate(session::SQLTemplate::ShowKeysFrom) + m_objectName;
}

QString TableSql::describe() const
{
    return QString::fromUtf16(DescribeWord) + m_objectName;
}

QString TableSql::dropColumn(const QString& column) const
{
    // "&table" then "&field", as they stand; a name put in is never scanned for macros.
    session::MacroText sql = session::sqlTemplate(session::SQLTemplate::DropColumn);
    // sql is both source and target, so the second call fills the text the first one left.
    session::replaceMacro(sql, QStringLiteral("table"), m_objectName, QStringLiteral("N"), sql);
    session::replaceMacro(sql, QStringLiteral("field"), db::quoteIdentifier(column),
                          QStringLiteral("N"), sql);
    return sql.text();
}

// Takes the bare constraint name. TableForeignKey::name keeps its back-quotes and has to be
// unquoted first, or they would be quoted again.
QString TableSql::dropForeignKey(const QString& constraint) const
{
    return QString::fromUtf16(AlterTableWord) + qualifiedName() +
           QString::fromUtf16(DropForeignKeyWords) + db::quoteIdentifier(constraint);
}

QString TableSql::describeInCurrentDatabase(const QString& table)
{
    return QString::fromUtf16(DescribeWord) + db::quoteIdentifier(table);
}

QString TableSql::foreignKeyColumns()
{
    return QString::fromUtf16(KeyColumnsSql);
}

QString TableSql::showColumns(const QString& schema, const QString& table)
{
    return session::sqlTemplate(session::SQLTemplate::ShowColumnsFrom) +
           db::quoteQualified(schema, table);
}

// columns needs at least one name, as nothing else fills the select list.
QString TableSql::selectColumns(const QString& schema, const QString& table,
                                const QStringList& columns)
{
    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString& name : columns)
        quoted.append(db::quoteIdentifier(name));
    return QStringLiteral("select ") + quoted.join(QStringLiteral(", ")) +
           QStringLiteral(" from ") + db::quoteQualified(schema, table);
}

} // namespace calvenor::sqledit
