#pragma once

#include <QString>
#include <QStringList>

namespace calvenor::db {

// Pure text helpers for SQL; no connection needed.

// `name` with inner back-quotes doubled.
QString quoteIdentifier(const QString& name);
// `db`.`name`, or `name` alone when db is empty.
QString quoteQualified(const QString& db, const QString& name);
// A string literal for any character set of the server: quotes, backslashes and the control
// characters NUL, LF, CR and Ctrl-Z escaped as the server's own escaping does.
QString quoteString(const QString& value);
// Back-quotes inside a name are doubled; nothing else changes (for names already between quotes).
QString escapeIdentifier(const QString& name);

// One "&name" macro or ":name" parameter found in SQL text, outside strings, comments and
// back-quoted names. `start` is the offset of the "&" or ":", `length` covers the marker and name.
struct SqlMarker
{
    QString name;
    qsizetype start = 0;
    qsizetype length = 0;
};

// "&" followed by a letter or "_" starts a macro; "&&" never does (the AND operator).
QList<SqlMarker> findMacros(const QString& sql);
// ":" followed by a letter or "_" starts a parameter, unless it follows a name character, a
// back-quote, another ":" or "@" (so "a::b", "@a:=1" and "`t`:x" are left alone).
QList<SqlMarker> findParameters(const QString& sql);

// Replaces each marker with the text `valueOf` gives for its name. Values are inserted as they
// are and never scanned again.
template <typename ValueOf>
QString replaceMarkers(const QString& sql, const QList<SqlMarker>& markers, ValueOf valueOf)
{
    QString out;
    out.reserve(sql.size());
    qsizetype pos = 0;
    for (const SqlMarker& m : markers) {
        out += QStringView(sql).mid(pos, m.start - pos);
        out += valueOf(m.name);
        pos = m.start + m.length;
    }
    out += QStringView(sql).mid(pos);
    return out;
}

// Statement text with password literals replaced by '*****': the literal after IDENTIFIED BY
// (and IDENTIFIED BY PASSWORD), inside PASSWORD(...), and after SET PASSWORD ... =.
QString maskPasswords(const QString& sql);

} // namespace calvenor::db
