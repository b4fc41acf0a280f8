#pragma once

#include "db/Query.h"

namespace calvenor::db {

// A stored procedure or function called with typed parameters. prepare() reads the parameter
// list from the server's catalogue; OUT and INOUT values come back through session variables.
class StoredProc : public Query
{
    Q_OBJECT
public:
    enum class Mode
    {
        In,
        Out,
        InOut
    };
    struct Parameter
    {
        QString name;
        Mode mode = Mode::In;
        QString dataType;
        QVariant value;
    };

    using Query::Query;

    void setProcName(const QString& database, const QString& name, bool isFunction = false);
    QString procName() const { return m_name; }
    bool isFunction() const { return m_isFunction; }

    // Reads the parameters of the routine (information_schema.PARAMETERS).
    void prepare();
    QList<Parameter>& parameters() { return m_parameters; }
    const QList<Parameter>& parameters() const { return m_parameters; }
    void setParamValue(const QString& name, const QVariant& value);
    QVariant paramValue(const QString& name) const;

    // Calls the routine. A procedure's first result set (if any) becomes the query's rows and
    // the OUT/INOUT values are read back; a function's value is the one row's first column.
    void executeProc();

    // The CALL or SELECT text that executeProc sends.
    QString callText() const;

private:
    QString variableName(int index) const;

    QString m_database;
    QString m_name;
    bool m_isFunction = false;
    QList<Parameter> m_parameters;
};

} // namespace calvenor::db
