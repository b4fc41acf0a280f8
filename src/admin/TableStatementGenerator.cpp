/*
 * Generates update, insert, delete and select texts for one table from its name and column lists.
 * A Writer formats the pieces, and generateTableStatements strings them together as lists with one
 * line of text per entry. Whether names are quoted and qualified is settled once, in the Writer,
 * so the statements agree on it.
 */
#include "admin/TableStatementGenerator.h"

#include "db/SqlText.h"

namespace calvenor::admin {

namespace {

class Writer
{
public:
    // The input is held by reference and has to outlive the Writer. m_prefix stays empty without
    // quoting; for table t with quoting it becomes "`t`.".
    explicit Writer(const StatementGeneratorInput& input) : m_input(input)
    {
        if (input.quoteNames)
            m_prefix = name(input.table) + u'.';
    }

    QString name(const QString& text) const
    {
        return m_input.quoteNames ? db::quoteIdentifier(text) : text;
    }

    QString table() const { return name(m_input.table); }

    // "  (a, b, c)", broken after the column that takes a line past 70 characters.
    QStringList columnList(bool withPrefix, const QString& bind) const
    {
        // With an empty bind the entries are column names, quoted if asked for; otherwise they are
        // bind followed by the bare name.
        QStringList lines;
        QString line = QStringLiteral("  (");
        const QStringList& columns = m_input.updateColumns;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const bool last = i + 1 == columns.size();
            line += (withPrefix ? m_prefix : QString()) + bind +
                    (bind.isEmpty() ? name(columns[i]) : columns[i]) +
                    (last ? QString() : QStringLiteral(", "));
            // The length is tested after a column is added, so a line can run past 70. The last
            // column is exempt, which keeps the closing bracket from landing on a line of its own.
            // Continuation lines start with three spaces to align with the first name after "  (".
            if (line.size() > 70 && !last) {
                lines.append(line);
                line = QStringLiteral("   ");
            }
        }
        lines.append(line + u')');
        return lines;
    }

    QStringList whereLines() const
    {
        QStringList lines{QStringLiteral("where")};
        const QStringList& keys = m_input.keyColumns;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // Key id with prefix & gives "  id = &OLD_id", and with quoting on table t "  `t`.`id`
            // = &OLD_id".
            QString line = QStringLiteral("  ") + m_prefix + name(keys[i]) + QStringLiteral(" = ") +
                           m_input.bindPrefix + QStringLiteral("OLD_") + keys[i];
            if (i + 1 < keys.size())
                line += QStringLiteral(" and");
            lines.append(line);
        }
        return lines;
    }

    QStringList setLines() const
    {
        QStringList lines;
        const QStringList& columns = m_input.updateColumns;
        for (qsizetype i = 0; i < columns.size(); ++i)
            lines.append(QStringLiteral("  ") + m_prefix + name(columns[i]) +
                         QStringLiteral(" = :") + columns[i] +
                         (i + 1 < columns.size() ? QStringLiteral(",") : QString()));
        return lines;
    }

private:
    const StatementGeneratorInput& m_input;
    QString m_prefix;
};

} // namespace

GeneratedStatements generateTableStatements(const StatementGeneratorInput& input)
{
    const Writer w(input);
    GeneratedStatements out;
    out.update << QStringLiteral("update ") + w.table() << QStringLiteral("set") << w.setLines()
               << w.whereLines();
    out.insert << QStringLiteral("insert into ") + w.table() << w.columnList(true, {})
               << QStringLiteral("values") << w.columnList(false, input.bindPrefix);
    out.remove << QStringLiteral("delete from ") + w.table() << w.whereLines();
    out.select = QStringLiteral("select * from ") + w.table();
    return out;
}

} // namespace calvenor::admin
