#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace calvenor::sqledit {

// Cuts an SQL script into single statements, one at a time; runs nothing.
//
// Rules:
// - A statement ends at the delimiter (";" unless a DELIMITER line set another), at a "/" that
//   begins a line (also inside routine bodies and whatever the delimiter), or at the end of the
//   script. The terminator is never part of the statement.
// - Nothing inside a string ('...' or "...", a backslash takes the next character), a
//   back-quoted name or a comment ends a statement. Comments: "/*" to "*/" (or the end),
//   "#" to the end of the line, and "--" followed by a blank, a tab, a line end or the end of
//   the script, to the end of the line.
// - A versioned comment ("/*!" or "/*M!") holds SQL the server runs, so it is read as the server
//   reads it: a "*/" inside a string, a back-quoted name, a line comment or a plain comment
//   within it does not end it.
// - Routine bodies: when a statement begins with CREATE [OR REPLACE] [DEFINER = user]
//   [AGGREGATE] followed by PROCEDURE or FUNCTION, ";" no longer ends it while the delimiter is
//   ";"; only a "/" line or the end of the script does. Triggers and events end at ";" like any
//   other statement: one with a compound body needs a DELIMITER line, as with the command-line
//   client.
// - A line "DELIMITER xx" at the start of a statement sets the delimiter for the lines after it
//   and is not sent.
// - Blanks before a statement are dropped; comments before it are sent with it. A statement that
//   holds nothing is skipped. An unterminated string at the end gets its closing quote.
// - LF and CR LF line ends are both accepted.
class ScriptSplitter
{
public:
    // The script with its trailing blanks and line breaks removed; reading starts at its top.
    explicit ScriptSplitter(const QString& script);

    // The next statement, as it is to be sent (untrimmed at its end); nullopt at the end of the
    // script. Throws calvenor::Error "Parser: The unknown symbol ..." at a control character
    // outside strings and comments; the position then stays at that character.
    std::optional<QString> next();

    const QString& script() const { return m_script; }
    // Offset of the next unread character.
    qsizetype position() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_script.size(); }
    const QString& delimiter() const { return m_delimiter; }

    // Every statement of a script.
    static QStringList split(const QString& script);

private:
    enum class Kind
    {
        End,
        Blank,
        Comment,
        String,
        Word,
        QuotedName,
        Number,
        Symbol,
        Delimiter
    };
    struct Token
    {
        Kind kind = Kind::End;
        qsizetype start = 0;
        qsizetype end = 0;
        bool unterminated = false;
    };
    enum class RoutineScan
    {
        Start,
        AfterCreate,
        AfterOr,
        AfterDefiner,
        DefinerUser,
        AfterUser,
        AfterAt,
        AfterCurrentUser,
        CurrentUserParen,
        Done,
    };

    Token readToken();
    qsizetype lineEnd(qsizetype from) const;
    qsizetype quotedEnd(qsizetype from, char16_t quote) const;
    qsizetype versionedCommentEnd(qsizetype from) const;
    int columnOf(qsizetype offset) const;
    bool startsDelimiter(qsizetype at) const;
    bool takeDelimiterLine(const Token& word);
    void scanRoutineStart(const Token& token);
    void afterCreate(QStringView word);

    QString m_script;
    qsizetype m_pos = 0;
    QString m_delimiter = QStringLiteral(";");
    RoutineScan m_scan = RoutineScan::Start;
    bool m_routine = false;
};

} // namespace calvenor::sqledit
