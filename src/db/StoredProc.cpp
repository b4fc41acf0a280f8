/*
 * Calls a stored routine through the Query it derives from and brings back what the routine writes
 * to its parameters. The order is setProcName, prepare, setParamValue, executeProc: naming a
 * routine empties the parameter list, prepare fills it, and values can be set only on entries in
 * it. In values go into the call as literals, while Out and InOut ones travel in session
 * variables, set before the call and selected after it.
 */
#include "db/StoredProc.h"

#include "db/Connection.h"
#include "db/SqlText.h"

namespace calvenor::db {

void StoredProc::setProcName(const QString& database, const QString& name, bool isFunction)
{
    m_database = database;
    m_name = name;
    m_isFunction = isFunction;
    m_parameters.clear();
}

void StoredProc::prepare()
{
    if (!connection())
        throw Error(QStringLiteral("The query has no connection"));
    Query q(connection());
    q.setParamCheck(true);
    // Position 0 is a function's return value, not an argument, so it is left out. The ordering
    // matters because callText passes arguments by position.
    q.setSql(QStringLiteral(
        "SELECT PARAMETER_MODE, PARAMETER_NAME, DTD_IDENTIFIER FROM information_schema.PARAMETERS"
        " WHERE SPECIFIC_SCHEMA = :db AND SPECIFIC_NAME = :name AND ROUTINE_TYPE = :kind"
        " AND ORDINAL_POSITION > 0 ORDER BY ORDINAL_POSITION"));
    q.setParam(QStringLiteral("db"), m_database.isEmpty() ? connection()->database() : m_database);
    q.setParam(QStringLiteral("name"), m_name);
    q.setParam(QStringLiteral("kind"),
               m_isFunction ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE"));
    q.setFetchAll(true);
    q.open();
    m_parameters.clear();
    for (int r = 0; r < q.rowCount(); ++r) {
        Parameter p;
        const QString mode = q.text(r, 0).toUpper();
        p.mode = mode == QLatin1String("OUT")     ? Mode::Out
                 : mode == QLatin1String("INOUT") ? Mode::InOut
                                                  : Mode::In;
        p.name = q.text(r, 1);
        p.dataType = q.text(r, 2);
        m_parameters.append(p);
    }
}

void StoredProc::setParamValue(const QString& name, const QVariant& value)
{
    for (Parameter& p : m_parameters) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            p.value = value;
    }
}

QVariant StoredProc::paramValue(const QString& name) const
{
    for (const Parameter& p : m_parameters) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.value;
    }
    return {};
}

QString StoredProc::variableName(int index) const
{
    // The number is the place in the whole list, In parameters included: for In, Out, InOut the
    // variables used are @calvenor_p2 and @calvenor_p3.
    return QStringLiteral("@calvenor_p%1").arg(index + 1);
}

QString StoredProc::callText() const
{
    QStringList args;
    for (int i = 0; i < m_parameters.size(); ++i) {
        const Parameter& p = m_parameters[i];
        args.append(p.mode == Mode::In ? connection()->literal(p.value) : variableName(i));
    }
    const QString name = quoteQualified(m_database, m_name);
    const QString list = QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    return m_isFunction ? QStringLiteral("SELECT ") + name + list
                        : QStringLiteral("CALL ") + name + list;
}

void StoredProc::executeProc()
{
    if (!connection())
        throw Error(QStringLiteral("The query has no connection"));
    close();
    QStringList sets;
    QStringList outs;
    for (int i = 0; i < m_parameters.size(); ++i) {
        const Parameter& p = m_parameters[i];
        if (p.mode == Mode::In)
            continue;
        // Out variables are set to NULL so that a value left in the session by an earlier call
        // cannot pass for this one's result.
        sets.append(
            variableName(i) + QStringLiteral(" = ") +
            (p.mode == Mode::InOut ? connection()->literal(p.value) : QStringLiteral("NULL")));
        outs.append(variableName(i));
    }
    if (!sets.isEmpty())
        connection()->execute(QStringLiteral("SET ") + sets.join(QStringLiteral(", ")));

    setMacroCheck(false);
    setParamCheck(false);
    setSql(callText());
    open();
    // The rows are read to the end first, since the connection cannot run the SELECT below while a
    // result is still pending.
    fetchAllRows();
    if (outs.isEmpty())
        return;
    Query values(connection());
    values.setMacroCheck(false);
    values.setSql(QStringLiteral("SELECT ") + outs.join(QStringLiteral(", ")));
    values.open();
    int k = 0;
    for (Parameter& p : m_parameters) {
        // k counts only selected columns: for In, Out, InOut the second parameter reads column 0
        // and the third column 1.
        if (p.mode != Mode::In)
            p.value = values.value(0, k++);
    }
}

} // namespace calvenor::db
