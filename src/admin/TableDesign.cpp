/*
 * Builds the text of one CREATE TABLE statement from a table design, and lists the storage engines
 * such a statement may name. buildCreateTable walks the columns once: definition lines are written
 * on the spot, while names for the primary key, the indexes and the foreign keys are set aside and
 * written after the last column. It runs no query itself and uses the connection for column
 * definitions and literal quoting. readEngines does query the connection it is given.
 */
#include "admin/TableDesign.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"

namespace calvenor::admin {

namespace {

QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(db::quoteIdentifier(name));
    return quoted.join(QLatin1String(", "));
}

struct ForeignKeyGroup
{
    ColumnReference first;
    QStringList columns;
    QStringList referenced;
};

} // namespace

QString buildCreateTable(const TableDesign& design, const db::Connection& connection)
{
    QStringList lines;
    QStringList keyColumns;
    QStringList indexColumns;
    QList<ForeignKeyGroup> foreignKeys;
    for (const DesignColumn& column : design.columns) {
        lines.append(QLatin1String("  ") + db::quoteIdentifier(column.definition.name) + u' ' +
                     columnDefinitionSql(column.definition, connection));
        // The primary key wins over the index tick: a column with both gets no INDEX line, as the
        // key already indexes it.
        if (column.primaryKey)
            keyColumns.append(column.definition.name);
        else if (column.index)
            indexColumns.append(column.definition.name);
        if (!column.foreignKey)
            continue;
        const ColumnReference& ref = column.reference;
        ForeignKeyGroup* group = nullptr;
        // Columns a and b that both name constraint fk1 and table t, with references x and y, end
        // as one key: FOREIGN KEY (`a`, `b`) REFERENCES ... (`x`, `y`). The same constraint name
        // with another table starts a separate group.
        if (!ref.constraint.isEmpty()) {
            for (ForeignKeyGroup& g : foreignKeys)
                if (g.first.constraint == ref.constraint && g.first.table == ref.table)
                    group = &g;
        }
        if (!group) {
            foreignKeys.append(ForeignKeyGroup{ref, {}, {}});
            // The pointer goes into the list and is valid just until the next append, so it is
            // looked up anew for every column.
            group = &foreignKeys.last();
        }
        group->columns.append(column.definition.name);
        group->referenced.append(ref.column);
    }
    if (!keyColumns.isEmpty())
        lines.append(QLatin1String("  PRIMARY KEY (") + quotedList(keyColumns) + u')');
    // A column ticked for an index is looked up on its own: each gets an index of its own.
    for (const QString& column : indexColumns)
        lines.append(QLatin1String("  INDEX (") + db::quoteIdentifier(column) + u')');
    for (const ForeignKeyGroup& key : foreignKeys) {
        QString line = QLatin1String("  ");
        if (!key.first.constraint.isEmpty())
            line += QLatin1String("CONSTRAINT ") + db::quoteIdentifier(key.first.constraint) + u' ';
        line += QLatin1String("FOREIGN KEY (") + quotedList(key.columns) +
                QLatin1String(") REFERENCES ") +
                db::quoteQualified(design.database, key.first.table) + QLatin1String(" (") +
                quotedList(key.referenced) + u')';
        // The group's first column decides the ON clause; an event or rule on its later columns
        // has no effect.
        const QString event = key.first.event.trimmed();
        const QString rule = key.first.rule.trimmed();
        if (!event.isEmpty() && !rule.isEmpty())
            line += QLatin1String(" ON ") + event + u' ' + rule;
        lines.append(line);
    }
    QString sql = QLatin1String("CREATE TABLE ") +
                  db::quoteQualified(design.database, design.name) + QLatin1String(" (\n") +
                  lines.join(QLatin1String(",\n")) + QLatin1String("\n)");
    if (!design.engine.isEmpty())
        sql += QLatin1String(" ENGINE = ") + db::quoteIdentifier(design.engine);
    if (!design.rowFormat.isEmpty())
        sql += QLatin1String(" ROW_FORMAT = ") + design.rowFormat;
    if (!design.comment.isEmpty())
        sql += QLatin1String(" COMMENT = ") + connection.quoteString(design.comment);
    return sql;
}

QStringList readEngines(db::Connection& connection)
{
    db::Query query(&connection);
    query.setMacroCheck(false);
    query.setFetchAll(true);
    query.setReadOnly(true);
    query.setSql(QStringLiteral("SHOW ENGINES"));
    query.open();
    const int nameCol = query.fieldIndexOf(u"Engine");
    const int supportCol = query.fieldIndexOf(u"Support");
    QStringList engines;
    for (query.first(); !query.eof(); query.next()) {
        const QString support = query.text(supportCol).toUpper();
        // The default engine goes to the front wherever the server lists it; rows with other
        // support values, such as NO or DISABLED, are left out.
        if (support == QLatin1String("DEFAULT"))
            engines.prepend(query.text(nameCol));
        else if (support == QLatin1String("YES"))
            engines.append(query.text(nameCol));
    }
    return engines;
}

} // namespace calvenor::admin
