/*
 * Keeps one SQL text together with the values for the markers found in it, and builds the text to
 * send by putting those values in. setSql scans the text into two name lists, the setters fill
 * entries already there, and finalSql scans the same text again for positions and looks each name
 * up in the lists. Values must therefore be set after the text that names them.
 */
#include "db/Statement.h"

#include "db/Connection.h"
#include "db/SqlText.h"

#include <algorithm>

namespace calvenor::db {

void Statement::setSql(const QString& sql)
{
    m_sql = sql;
    // A name used twice gets one entry, spelled as first met: "&T ... &t" gives just T. The new
    // list is built aside because the kept values come out of the old one.
    auto collect = [](const QList<SqlMarker>& found, QList<Marker>& list) {
        QList<Marker> next;
        for (const SqlMarker& m : found) {
            auto same = [&](const Marker& x) {
                return x.name.compare(m.name, Qt::CaseInsensitive) == 0;
            };
            if (std::any_of(next.begin(), next.end(), same))
                continue;
            auto old = std::find_if(list.begin(), list.end(), same);
            next.append(Marker{m.name, old != list.end() ? old->value : QVariant()});
        }
        list = next;
    };
    if (m_macroCheck)
        collect(findMacros(sql), m_macros);
    else
        m_macros.clear();
    if (m_paramCheck)
        collect(findParameters(sql), m_params);
    else
        m_params.clear();
}

// Scans the present text again under the new setting. Switching off drops the macro entries with
// their values, so switching on later starts with empty ones.
void Statement::setMacroCheck(bool on)
{
    m_macroCheck = on;
    setSql(m_sql);
}

void Statement::setParamCheck(bool on)
{
    m_paramCheck = on;
    setSql(m_sql);
}

QStringList Statement::macroNames() const
{
    QStringList out;
    for (const Marker& m : m_macros)
        out.append(m.name);
    return out;
}

bool Statement::hasMacro(const QString& name) const
{
    return macroNames().contains(name, Qt::CaseInsensitive);
}

// A name the text does not hold is ignored, not stored for a later text.
void Statement::setMacro(const QString& name, const QString& value)
{
    for (Marker& m : m_macros) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            m.value = value;
    }
}

QString Statement::macroValue(const QString& name) const
{
    for (const Marker& m : m_macros) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return m.value.toString();
    }
    return {};
}

QStringList Statement::paramNames() const
{
    QStringList out;
    for (const Marker& m : m_params)
        out.append(m.name);
    return out;
}

void Statement::setParam(const QString& name, const QVariant& value)
{
    for (Marker& m : m_params) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            m.value = value;
    }
}

QVariant Statement::param(const QString& name) const
{
    for (const Marker& m : m_params) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return m.value;
    }
    return {};
}

QString Statement::finalSql(const Connection* connection) const
{
    if (m_macros.isEmpty() && m_params.isEmpty())
        return m_sql;
    struct Hit
    {
        SqlMarker marker;
        bool macro;
    };
    QList<Hit> hits;
    if (m_macroCheck) {
        for (const SqlMarker& m : findMacros(m_sql))
            hits.append({m, true});
    }
    if (m_paramCheck) {
        for (const SqlMarker& m : findParameters(m_sql))
            hits.append({m, false});
    }
    // The copying below only moves forward, so the results of the two scans have to be merged by
    // offset first.
    std::sort(hits.begin(), hits.end(),
              [](const Hit& a, const Hit& b) { return a.marker.start < b.marker.start; });

    QString out;
    qsizetype pos = 0;
    for (const Hit& h : hits) {
        if (h.marker.start < pos)
            continue; // a ':' inside a macro name run, already replaced
        out += QStringView(m_sql).mid(pos, h.marker.start - pos);
        if (h.macro) {
            out += macroValue(h.marker.name);
        } else {
            const QVariant v = param(h.marker.name);
            // Without a connection (a text shown, never sent): text as one without a session
            // quotes it.
            static const Connection offline;
            out += connection   ? connection->literal(v)
                   : v.isNull() ? QStringLiteral("NULL")
                                : offline.quoteString(v.toString());
        }
        // For "id = :id" the marker starts at 5 with length 3, so copying resumes at 8.
        pos = h.marker.start + h.marker.length;
    }
    out += QStringView(m_sql).mid(pos);
    return out;
}

} // namespace calvenor::db
