/*
 * Builds SQL text for views, triggers, UDFs and table copies; nothing here talks to a server.
 * Identifiers pass through the db quoting helpers, while bodies, SELECT texts and literals are
 * inserted exactly as received, so callers must hand literals over already quoted. Cloning takes
 * two steps: the caller runs copiedColumnsQuery and feeds the resulting column names to
 * cloneTableStatements.
 */
#include "admin/ObjectStatements.h"

#include "db/SqlText.h"

namespace calvenor::admin {

namespace {

// The word upper-cased when it is one of the known ones, else as typed (trimmed).
QString keywordOf(const QString& typed, std::initializer_list<const char*> known)
{
    const QString word = typed.trimmed();
    for (const char* k : known) {
        if (word.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(k);
    }
    // A word outside the list is still passed on, only trimmed: " before " becomes "BEFORE", but "
    // foo " becomes "foo" and reaches the statement.
    return word;
}

} // namespace

QString createViewStatement(const QString& name, const QString& selectSql)
{
    return QStringLiteral("CREATE VIEW ") + db::quoteIdentifier(name) + QStringLiteral(" AS ") +
           QLatin1Char('\n') + selectSql;
}

// One database qualifies both the trigger and its table, because a trigger must live in the schema
// of its table.
QString createTriggerStatement(const QString& database, const QString& name, const QString& timing,
                               const QString& event, const QString& table, const QString& body)
{
    return QStringLiteral("CREATE TRIGGER ") + db::quoteQualified(database, name) +
           QLatin1Char(' ') + keywordOf(timing, {"BEFORE", "AFTER"}) + QLatin1Char(' ') +
           keywordOf(event, {"INSERT", "UPDATE", "DELETE"}) + QLatin1Char('\n') +
           QStringLiteral(" ON ") + db::quoteQualified(database, table) + QLatin1Char('\n') +
           QStringLiteral(" FOR EACH ROW ") + QLatin1Char('\n') + body;
}

QString udfReturnWord(int returns)
{
    switch (returns) {
    case 1:
        return QStringLiteral("REAL");
    case 2:
        return QStringLiteral("INTEGER");
    // 0 lands here, and so does any number other than 1 and 2.
    default:
        return QStringLiteral("STRING");
    }
}

QString udfLibraryFileName(const QString& path)
{
    // Taking the later of the two separators handles mixed paths: in "C:\lib/my.so" they sit at 2
    // and 6, so the name starts at 7. With neither present both searches give -1, and the whole
    // text is returned from 0.
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

QString createUdfStatement(const QString& name, int returns, bool aggregate,
                           const QString& libraryLiteral, bool orReplace)
{
    if (name.isEmpty())
        return {};
    return QStringLiteral("CREATE ") + (orReplace ? QStringLiteral("OR REPLACE ") : QString()) +
           (aggregate ? QStringLiteral("AGGREGATE ") : QString()) + QStringLiteral("FUNCTION ") +
           db::quoteIdentifier(name) + QStringLiteral(" RETURNS ") + udfReturnWord(returns) +
           QStringLiteral(" SONAME ") + libraryLiteral;
}

QString dropUdfStatement(const QString& name)
{
    return QStringLiteral("DROP FUNCTION ") + db::quoteIdentifier(name);
}

QStringList cloneTableStatements(const QString& table, const QString& newName,
                                 const QStringList& copiedColumns)
{
    const QString from = db::quoteIdentifier(table);
    const QString to = db::quoteIdentifier(newName);
    // LIKE copies the column definitions and indexes but no rows, so this statement has to run
    // before the INSERT.
    QStringList out{QStringLiteral("CREATE TABLE ") + to + QStringLiteral(" LIKE ") + from};
    if (copiedColumns.isEmpty())
        return out;
    QStringList names;
    for (const QString& column : copiedColumns)
        names.append(db::quoteIdentifier(column));
    // The same list serves as target and source, so each value lands in the column it came from.
    const QString list = names.join(QStringLiteral(", "));
    out.append(QStringLiteral("INSERT INTO ") + to + QStringLiteral(" (") + list +
               QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM ") + from);
    return out;
}

// DATABASE() ties the query to the session's current database, so the table has to be looked up
// while that database is selected.
QString copiedColumnsQuery(const QString& tableLiteral)
{
    // MariaDB leaves GENERATION_EXPRESSION NULL for a stored column, MySQL empty.
    return QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                          "DATABASE() AND TABLE_NAME = %1 AND (GENERATION_EXPRESSION IS NULL OR "
                          "GENERATION_EXPRESSION = '') ORDER BY ORDINAL_POSITION")
        .arg(tableLiteral);
}

} // namespace calvenor::admin
