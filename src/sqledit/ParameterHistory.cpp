/*
 * Remembers typed macro values in a memory table backed by a file, and turns a value into an SQL
 * literal by its type name. addParam is the full round trip: it loads the file, puts the new row
 * last, trims the oldest rows and saves. findParam yields a row number, which storedValue formats
 * with the type kept beside the value. The table is set from outside, and calls that touch it
 * throw while there is none.
 */
#include "sqledit/ParameterHistory.h"

#include "db/Connection.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "session/TableFile.h"

namespace calvenor::sqledit {

namespace {
const QString NameField = QStringLiteral("VarName");
const QString ValueField = QStringLiteral("VarValue");
const QString TypeField = QStringLiteral("VarType");
} // namespace

QStringList paramTypeNames()
{
    return {QStringLiteral("Integer"), QStringLiteral("Float"),    QStringLiteral("String"),
            QStringLiteral("Date"),    QStringLiteral("DateTime"), QStringLiteral("Time"),
            QStringLiteral("Char")};
}

QString defaultParamType()
{
    return QStringLiteral("String");
}

QString formatParamValue(const QString& value, const QString& type, const QLocale& locale,
                         const db::Connection& connection)
{
    const auto quote = [&connection](const QString& text) { return connection.quoteString(text); };
    static const QStringList quoted = {QStringLiteral("String"), QStringLiteral("Char"),
                                       QStringLiteral("Date"), QStringLiteral("DateTime"),
                                       QStringLiteral("Time")};
    if (quoted.contains(type))
        return quote(value);
    if (type == QLatin1String("Float")) {
        // With a decimal comma, 3,14 becomes 3.14 before it is quoted.
        QString number = value;
        const QString point = locale.decimalPoint();
        if (point != QLatin1String("."))
            number.replace(point, QLatin1String("."));
        return quote(number);
    }
    return value;
}

QList<db::MemTable::FieldDef> ParameterHistory::fieldDefs()
{
    return {{NameField, db::MemTable::Type::String, NameLength},
            {ValueField, db::MemTable::Type::String, ValueLength},
            {TypeField, db::MemTable::Type::String, TypeLength}};
}

QString ParameterHistory::fileNameOf(const QString& directory)
{
    return session::tableFilePath(directory, QStringLiteral("params.vtd"));
}

db::MemTable& ParameterHistory::checkedTable() const
{
    // The QPointer becomes null when the table is destroyed, so a table that is gone ends here as
    // an Error, not as a dangling pointer.
    if (!m_table)
        throw Error(QStringLiteral("The parameter history has no table"));
    return *m_table;
}

void ParameterHistory::addParam(const QString& name, const QString& value, const QString& type)
{
    if (!m_enabled)
        return;
    // Reading first brings the rows saved earlier into the table before saveParams writes it; if
    // reading throws, the file is not written.
    loadParams();
    appendParam(name, value, type);
    trimParams();
    saveParams();
}

void ParameterHistory::loadParams()
{
    session::loadTableFile(checkedTable(), fileName());
}

void ParameterHistory::saveParams()
{
    checkedTable().save(fileName());
}

bool ParameterHistory::deleteParam(const QString& name)
{
    return session::deleteFirstRow(checkedTable(), NameField, name);
}

void ParameterHistory::appendParam(const QString& name, const QString& value, const QString& type)
{
    // Deleting first moves a reused name to the end, so trimParams counts it as newest. A new name
    // has no row to delete, so the result is ignored.
    deleteParam(name);
    checkedTable().append({name, value, type});
}

void ParameterHistory::trimParams()
{
    session::keepNewestRows(checkedTable(), MaxRows);
}

int ParameterHistory::findParam(const QString& name, int fromRow) const
{
    const db::MemTable& table = checkedTable();
    const int col = table.fieldIndex(NameField);
    // A negative fromRow starts at the top. To search on after a hit at row 4, pass 5.
    for (int row = qMax(0, fromRow); row < table.rowCount(); ++row) {
        if (table.value(row, col).toString().compare(name, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

QString ParameterHistory::storedValue(int row, const QLocale& locale,
                                      const db::Connection& connection) const
{
    const db::MemTable& table = checkedTable();
    return formatParamValue(table.value(row, ValueField).toString(),
                            table.value(row, TypeField).toString(), locale, connection);
}

} // namespace calvenor::sqledit
