#include "admin/ColumnDefinition.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"

namespace calvenor::admin {

namespace {

enum TypePosition
{
    TinyInt = 0,
    Bit = 1,
    Bool = 2,
    Numeric = 12,
    VarChar = 14,
    Year = 17,
    Timestamp = 18,
    DateTime = 19,
    TinyText = 24,
    LongText = 27,
    Enum = 28,
    Set = 29,
};

} // namespace

const QStringList& columnTypeNames()
{
    static const QStringList names = {
        QStringLiteral("tinyint"),   QStringLiteral("bit"),        QStringLiteral("bool"),
        QStringLiteral("smallint"),  QStringLiteral("mediumint"),  QStringLiteral("int"),
        QStringLiteral("integer"),   QStringLiteral("bigint"),     QStringLiteral("real"),
        QStringLiteral("double"),    QStringLiteral("float"),      QStringLiteral("decimal"),
        QStringLiteral("numeric"),   QStringLiteral("char"),       QStringLiteral("varchar"),
        QStringLiteral("date"),      QStringLiteral("time"),       QStringLiteral("year"),
        QStringLiteral("timestamp"), QStringLiteral("datetime"),   QStringLiteral("tinyblob"),
        QStringLiteral("blob"),      QStringLiteral("mediumblob"), QStringLiteral("longblob"),
        QStringLiteral("tinytext"),  QStringLiteral("text"),       QStringLiteral("mediumtext"),
        QStringLiteral("longtext"),  QStringLiteral("enum"),       QStringLiteral("set"),
    };
    return names;
}

ColumnTypeRules columnTypeRules(const QString& type, bool columnDialog)
{
    ColumnTypeRules rules;
    if (type.isEmpty())
        return rules;
    const int pos = columnTypeNames().indexOf(type.toLower());
    if (pos < 0) {
        rules.length = true;
        rules.defaultValue = true;
        rules.collation = true;
        return rules;
    }
    // bool takes no length: the server refuses bool(1).
    rules.length = pos <= VarChar && pos != Bool;
    rules.scale = pos >= 8 && pos <= Numeric;
    rules.defaultValue = pos <= Year || pos == DateTime || (columnDialog && pos >= Enum);
    rules.autoIncrement = pos <= Numeric;
    rules.values = pos == Enum || pos == Set;
    rules.numberFlags = pos <= Numeric && pos != Bit && pos != Bool;
    rules.binary = pos == 13 || pos == VarChar || (pos >= TinyText && pos <= LongText);
    rules.collation = rules.binary || rules.values;
    return rules;
}

void parseColumnType(const QString& columnType, ColumnDefinition& column)
{
    column.type.clear();
    column.length.clear();
    column.scale.clear();
    column.values.clear();
    column.isUnsigned = false;
    column.zeroFill = false;
    const QString text = columnType.trimmed();
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] != u'(' && text[pos] != u' ')
        ++pos;
    column.type = text.left(pos).toLower();
    if (pos < text.size() && text[pos] == u'(') {
        ++pos;
        if (column.type == QLatin1String("enum") || column.type == QLatin1String("set")) {
            // 'a','it''s'
            while (pos < text.size() && text[pos] != u')') {
                if (text[pos] == u'\'') {
                    QString value;
                    ++pos;
                    while (pos < text.size()) {
                        if (text[pos] == u'\'') {
                            if (pos + 1 < text.size() && text[pos + 1] == u'\'') {
                                value += u'\'';
                                pos += 2;
                                continue;
                            }
                            ++pos;
                            break;
                        }
                        value += text[pos++];
                    }
                    column.values.append(value);
                } else {
                    ++pos;
                }
            }
        } else {
            const qsizetype close = text.indexOf(u')', pos);
            const QString inside = text.mid(pos, close < 0 ? -1 : close - pos);
            const qsizetype comma = inside.indexOf(u',');
            column.length = (comma < 0 ? inside : inside.left(comma)).trimmed();
            if (comma >= 0)
                column.scale = inside.mid(comma + 1).trimmed();
            pos = close < 0 ? text.size() : close;
        }
        if (pos < text.size())
            ++pos; // ')'
    }
    const QStringList words = text.mid(pos).toLower().split(u' ', Qt::SkipEmptyParts);
    column.isUnsigned = words.contains(QLatin1String("unsigned"));
    column.zeroFill = words.contains(QLatin1String("zerofill"));
}

QString columnTypeSql(const ColumnDefinition& column, const db::Connection& connection)
{
    QString sql = column.type;
    if (column.type == QLatin1String("enum") || column.type == QLatin1String("set")) {
        QStringList quoted;
        for (const QString& value : column.values)
            quoted.append(connection.quoteString(value));
        sql += u'(' + quoted.join(u',') + u')';
    } else if (!column.length.isEmpty()) {
        sql += u'(' + column.length;
        if (!column.scale.isEmpty())
            sql += u',' + column.scale;
        sql += u')';
    }
    if (column.isUnsigned)
        sql += QLatin1String(" unsigned");
    if (column.zeroFill)
        sql += QLatin1String(" zerofill");
    return sql;
}

QStringList splitValueList(const QString& text)
{
    QStringList values;
    for (const QString& piece : text.split(u','))
        if (!piece.isEmpty())
            values.append(piece);
    return values;
}

QString joinValueList(const QStringList& values)
{
    return values.join(u',');
}

QString columnDefinitionSql(const ColumnDefinition& column, const db::Connection& connection)
{
    QString sql = columnTypeSql(column, connection);
    if (column.binary && column.collation.isEmpty())
        sql += QLatin1String(" BINARY");
    if (!column.collation.isEmpty())
        sql += QLatin1String(" COLLATE ") + db::quoteIdentifier(column.collation);
    if (!column.generatedExpression.isEmpty()) {
        sql += QLatin1String(" AS (") + column.generatedExpression + u')';
        if (!column.generatedKind.isEmpty())
            sql += u' ' + column.generatedKind;
    } else {
        if (column.notNull)
            sql += QLatin1String(" NOT NULL");
        if (!column.defaultValue.isEmpty())
            sql += QLatin1String(" DEFAULT ") + column.defaultValue;
        if (column.autoIncrement)
            sql += QLatin1String(" AUTO_INCREMENT");
        if (!column.onUpdate.isEmpty())
            sql += QLatin1String(" ON UPDATE ") + column.onUpdate;
    }
    if (!column.comment.isEmpty())
        sql += QLatin1String(" COMMENT ") + connection.quoteString(column.comment);
    return sql;
}

QString defaultValueSql(const QString& cell, bool isNull, const QString& extra, bool sqlForm,
                        const db::Connection& connection)
{
    if (isNull)
        return {};
    if (sqlForm)
        return cell;
    if (extra.contains(QLatin1String("DEFAULT_GENERATED"), Qt::CaseInsensitive))
        return cell;
    return connection.quoteString(cell);
}

std::vector<ColumnDefinition> readColumnDefinitions(db::Connection& connection,
                                                    const QString& database, const QString& table)
{
    db::Query query(&connection);
    query.setMacroCheck(false);
    query.setFetchAll(true);
    query.setReadOnly(true);
    query.setSql(QStringLiteral(
        "SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, EXTRA, COLLATION_NAME, "
        "COLUMN_COMMENT, COLUMN_KEY, GENERATION_EXPRESSION FROM information_schema.COLUMNS "
        "WHERE TABLE_SCHEMA = :schema AND TABLE_NAME = :table ORDER BY ORDINAL_POSITION"));
    query.setParamCheck(true);
    query.setParam(QStringLiteral("schema"), database);
    query.setParam(QStringLiteral("table"), table);
    query.open();
    // MariaDB writes COLUMN_DEFAULT as SQL text, other servers the bare value.
    const bool sqlForm =
        connection.serverVersion().contains(QLatin1String("mariadb"), Qt::CaseInsensitive);
    std::vector<ColumnDefinition> columns;
    for (query.first(); !query.eof(); query.next()) {
        ColumnDefinition column;
        column.name = query.text(0);
        parseColumnType(query.text(1), column);
        column.notNull = query.text(2) != QLatin1String("YES");
        const QString extra = query.text(4);
        column.defaultValue =
            defaultValueSql(query.text(3), query.isNull(3), extra, sqlForm, connection);
        column.collation = query.text(5);
        column.comment = query.text(6);
        column.primaryKey = query.text(7) == QLatin1String("PRI");
        const QString lowerExtra = extra.toLower();
        column.autoIncrement = lowerExtra.contains(QLatin1String("auto_increment"));
        const qsizetype onUpdate = lowerExtra.indexOf(QLatin1String("on update "));
        if (onUpdate >= 0)
            column.onUpdate = extra.mid(onUpdate + 10).trimmed();
        if (!query.isNull(8) && !query.text(8).isEmpty() &&
            lowerExtra.contains(QLatin1String("generated")) &&
            !lowerExtra.contains(QLatin1String("default_generated"))) {
            column.generatedExpression = query.text(8);
            column.generatedKind = lowerExtra.contains(QLatin1String("virtual"))
                                       ? QStringLiteral("VIRTUAL")
                                       : QStringLiteral("PERSISTENT");
            column.notNull = false;
            column.defaultValue.clear();
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

QString addColumnStatement(const QString& database, const QString& table,
                           const ColumnDefinition& column, const QString& after,
                           const db::Connection& connection)
{
    QString sql = QLatin1String("ALTER TABLE ") + db::quoteQualified(database, table) +
                  QLatin1String(" ADD ") + db::quoteIdentifier(column.name) + u' ' +
                  columnDefinitionSql(column, connection);
    if (!after.isEmpty())
        sql += QLatin1String(" AFTER ") + db::quoteIdentifier(after);
    return sql;
}

QString changeColumnStatement(const QString& database, const QString& table, const QString& oldName,
                              const ColumnDefinition& column, const db::Connection& connection)
{
    return QLatin1String("ALTER TABLE ") + db::quoteQualified(database, table) +
           QLatin1String(" CHANGE ") + db::quoteIdentifier(oldName) + u' ' +
           db::quoteIdentifier(column.name) + u' ' + columnDefinitionSql(column, connection);
}

} // namespace calvenor::admin
