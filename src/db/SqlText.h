#pragma once

#include <QString>
#include <QByteArrayView>
#include <QStringList>

#include <string>

namespace calvenor::db {

// Pure text helpers for SQL; no connection needed. Names are quoted here. A string literal sent
// to a live server is made by the connection that sends it (db::Connection::quoteString,
// literal), for its session's character set and sql_mode as they are at that moment; the
// script-file forms below are for dump and export scripts alone, which set their own character
// set and sql_mode in their header.

// `name` with inner back-quotes doubled; an empty name gives ``.
QString quoteIdentifier(const QString& name);
// `db`.`name`, or `name` alone when db is empty.
QString quoteQualified(const QString& db, const QString& name);
// Every part back-quoted, joined with "." (`db`.`table`.`column`); no parts give "".
QString quoteQualified(const QStringList& parts);
// Back-quotes inside a name are doubled; nothing else changes (for names already between quotes).
QString escapeIdentifier(const QString& name);
// The name inside `...` with doubled back-quotes made single; text that is not one back-quoted
// name comes back as it is.
QString unquoteIdentifier(const QString& quoted);

// How a string literal writes a single quote inside it.
enum class QuoteStyle
{
    Backslash, // \' and \" as the server's own escaping writes them
    Doubled,   // '' (a double quote stays as it is), as SQL scripts of the export writer have it
};

// For script files only (see above): a string literal the server reads back as `value` under the
// script's own header: back-slashes and the control characters NUL, LF, CR and Ctrl-Z are
// escaped with a back-slash, the quotes as `style` says.
QString scriptFileLiteral(const QString& value, QuoteStyle style = QuoteStyle::Backslash);
// The same escaping without the quotes around it; a connection without a session escapes with
// it in the Doubled style.
QString escapedLiteralBody(QStringView value, QuoteStyle style);
// scriptFileLiteral's Backslash escaping on UTF-8 bytes, appended to `out` between quotes.
void appendScriptFileLiteral(std::string& out, QByteArrayView bytes);
// The same in either quote style, written at `out` (room for 2 * bytes.size() + 2 bytes) for
// UTF-8 or any character set whose bytes below 0x80 are ASCII and never part of a wider
// character; returns the end of what was written.
char* writeScriptFileLiteral(char* out, QByteArrayView bytes, QuoteStyle style);

// How an account's user and host are quoted.
enum class AccountQuotes
{
    Strings,    // 'user'@'host'
    BackQuotes, // `user`@`host`, as SHOW GRANTS and DEFINER clauses write them
};
// For script files only: the account user@host with both parts quoted; an empty host gives
// ''@'' (not the user alone).
QString scriptFileAccount(const QString& user, const QString& host,
                          AccountQuotes quotes = AccountQuotes::Strings);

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

// Offset of the first line break at or after `from` that ends a line of the statement: one
// inside a string, a quoted name or a /* */ comment does not; -1 when there is none.
qsizetype nextLineBreak(const QString& sql, qsizetype from = 0);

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

// How a back-slash inside a string literal is read: as an escape (the server's default), as a
// plain character (sql_mode NO_BACKSLASH_ESCAPES), or either way when the mode the text was sent
// under is not known (every literal that either reading finds is masked).
enum class LiteralReading
{
    BackslashEscapes,
    NoBackslashEscapes,
    Either,
};

// Text with password literals replaced by '*****', for the output pane, the SQL history and
// error messages alike: the literal after IDENTIFIED BY (also BY PASSWORD, WITH plugin BY|AS,
// VIA plugin USING) and after a BY that is not a field or line delimiter (a misspelt
// IDENTIFIED), inside PASSWORD(...), after SET PASSWORD ... =, PASSWORD [=], MASTER_PASSWORD [=]
// and REPLACE; in a server error, also inside the statement piece it quotes (near '...').
// Literals are read as `reading` says, so the whole of a password is masked.
QString maskPasswords(const QString& text, LiteralReading reading = LiteralReading::Either);

} // namespace calvenor::db
