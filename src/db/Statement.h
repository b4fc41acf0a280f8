#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace calvenor::db {

class Connection;

// The text of one statement with its "&name" macros and ":name" parameters, and the final text
// built from them.
//
// macros (outside strings, comments and back-quoted names; never "&&") are replaced by their
// values as SQL text. With paramCheck on, parameters are replaced by literals escaped by the
// connection. Values put in are never scanned again. Names match ignoring case; setting the text
// again keeps the values of the names it still holds.
class Statement
{
public:
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }

    QStringList macroNames() const;
    bool hasMacro(const QString& name) const;
    void setMacro(const QString& name, const QString& value);
    QString macroValue(const QString& name) const;

    // Off for text the program built with literals already in it: no "&name" is taken as a macro.
    void setMacroCheck(bool on);
    bool macroCheck() const { return m_macroCheck; }
    void setParamCheck(bool on);
    bool paramCheck() const { return m_paramCheck; }
    QStringList paramNames() const;
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;

    // The statement as it is sent: macros and parameters replaced. Parameter values become
    // literals of `connection`; without one, NULL or a quoted string.
    QString finalSql(const Connection* connection) const;

private:
    struct Marker
    {
        QString name;
        QVariant value;
    };

    QString m_sql;
    QList<Marker> m_macros;
    QList<Marker> m_params;
    bool m_paramCheck = false;
    bool m_macroCheck = true;
};

} // namespace calvenor::db
