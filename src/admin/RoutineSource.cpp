/*
 * Picks apart the text of CREATE statements without fully parsing SQL: a small tokenizer drops
 * comments and blanks, and one forward walk over its tokens finds the kind word, the object's name
 * and a trigger's table. Positions are offsets into the caller's text, so a caller can replace a
 * name and leave the rest as typed. The same tokens let statementText cut an editor's text down to
 * one statement whose line numbers still match. The other functions read server messages and
 * declared types by pattern, or supply starter texts for new routines.
 */
#include "admin/RoutineSource.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

namespace calvenor::admin {

namespace {

// The offsets cover the token as written, quotes included, while the text has quotes and doubling
// removed. Edits must use the offsets, comparisons the text.
struct Token
{
    enum Type
    {
        Word,
        Quoted, // `name`
        String, // 'text' or "text"
        Punct,
    };
    Type type = Word;
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;              // the word, the unquoted name or the punctuation character
    bool doubleQuoted = false; // a String in "": a name in text written under ANSI_QUOTES
};

// Everything from 0x80 up counts, so both halves of a surrogate pair stay in one word. The dot and
// @ do not count, which is why db.name and user@host each come out as three tokens.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c.unicode() >= 0x80;
}

// The tokens of text, comments and blanks left out. A DELIMITER line is one word token followed
// by the delimiter as a punctuation token (up to the end of its line). With `ansiQuotes` (text
// written under ANSI_QUOTES) a double quote starts a name, as a back-quote does.
QList<Token> tokenize(const QString& text, bool ansiQuotes = false)
{
    QList<Token> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Blanks leave this set, so an indented DELIMITER still counts as first on its line. A token
    // or a block comment clears it until the next newline outside them.
    bool lineStart = true;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            lineStart = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const bool atLineStart = lineStart;
        lineStart = false;
        // Two dashes start a comment only before a blank or the end of the text, so 5--3 stays a
        // number, two minus signs and a number.
        if (c == QLatin1Char('#') ||
            (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-') &&
             (i + 2 >= n || text[i + 2].isSpace()))) {
            // Stops on the newline, not past it, so that the main loop sees it and sets lineStart
            // again.
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            // A comment that is never closed takes the rest of the text with it.
            const qsizetype close = text.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
            continue;
        }
        Token t;
        t.start = i;
        // Inside a name only a doubled quote is special; a backslash is an ordinary character. An
        // unclosed name runs to the end of the text.
        if (c == QLatin1Char('`') || (ansiQuotes && c == QLatin1Char('"'))) {
            t.type = Token::Quoted;
            ++i;
            while (i < n) {
                if (text[i] == c) {
                    if (i + 1 < n && text[i + 1] == c) {
                        t.text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text += text[i++];
            }
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            t.type = Token::String;
            t.doubleQuoted = c == QLatin1Char('"');
            ++i;
            while (i < n) {
                // Tested before the closing quote, so the middle quote of 'it\'s' does not end the
                // string.
                if (text[i] == QLatin1Char('\\') && i + 1 < n) {
                    t.text += text[i + 1];
                    i += 2;
                    continue;
                }
                if (text[i] == c) {
                    if (i + 1 < n && text[i + 1] == c) {
                        t.text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text += text[i++];
            }
        } else if (isWordChar(c)) {
            t.type = Token::Word;
            while (i < n && isWordChar(text[i]))
                ++i;
            t.text = text.mid(t.start, i - t.start);
            // Without this branch $$ would be read as a word and // as two punctuation tokens.
            // Both tokens are appended here because the continue skips the shared append at the
            // end of the loop.
            if (atLineStart &&
                t.text.compare(QLatin1String("DELIMITER"), Qt::CaseInsensitive) == 0) {
                out.append(t);
                t.end = i;
                out.last().end = i;
                while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
                    ++i;
                Token d;
                d.type = Token::Punct;
                d.start = i;
                // Takes whatever stands before the next blank. With nothing after DELIMITER the
                // token's text is empty, a case statementText tests for.
                while (i < n && !text[i].isSpace())
                    ++i;
                d.end = i;
                d.text = text.mid(d.start, d.end - d.start);
                out.append(d);
                continue;
            }
        } else {
            t.type = Token::Punct;
            t.text = c;
            ++i;
        }
        t.end = i;
        out.append(t);
    }
    return out;
}

// Quoted tokens do not match, so an object named "create" in back-quotes is not taken for the
// keyword.
bool isWord(const Token& t, const char* word)
{
    return t.type == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Where a name stands, "text" is one: the server writes names so for an object created under
// ANSI_QUOTES, and in any other mode a string there makes no statement.
bool isName(const Token& t)
{
    return t.type == Token::Word || t.type == Token::Quoted ||
           (t.type == Token::String && t.doubleQuoted);
}

bool isPunct(const Token& t, char c)
{
    return t.type == Token::Punct && t.text == QLatin1Char(c);
}

// Skips an account (user, optionally @ host) at k; returns the index after it.
qsizetype skipAccount(const QList<Token>& tokens, qsizetype k)
{
    const qsizetype n = tokens.size();
    // The empty parentheses are optional but must be consumed with the word, or findRoutineStart
    // would meet "(" where it expects the kind word and give up.
    if (k < n && isWord(tokens[k], "CURRENT_USER")) {
        ++k;
        if (k + 1 < n && isPunct(tokens[k], '(') && isPunct(tokens[k + 1], ')'))
            k += 2;
        return k;
    }
    if (k < n && tokens[k].type != Token::Punct)
        ++k;
    if (k < n && isPunct(tokens[k], '@')) {
        ++k;
        if (k < n && tokens[k].type != Token::Punct)
            ++k;
    } else if (k < n && tokens[k].type == Token::Word &&
               tokens[k].text.startsWith(QLatin1Char('@'))) {
        ++k;
    }
    return k;
}

} // namespace

// The plural captions match exactly, the singular words in any case: "Triggers" and "trigger" both
// give TRIGGER, "triggers" gives an empty string. The singular form serves callers that pass the
// word as it was typed in a statement.
QString routineKeyword(const QString& kind)
{
    const QString upper = kind.toUpper();
    if (kind == QLatin1String(routineKind::Procedures) || upper == QLatin1String("PROCEDURE"))
        return QStringLiteral("PROCEDURE");
    if (kind == QLatin1String(routineKind::Functions) || upper == QLatin1String("FUNCTION"))
        return QStringLiteral("FUNCTION");
    if (kind == QLatin1String(routineKind::Triggers) || upper == QLatin1String("TRIGGER"))
        return QStringLiteral("TRIGGER");
    return {};
}

// Each optional part moves k only when it is present. Fields are filled as they are found, so
// createEnd and keyword may be set even when found is false. The kind word is not checked: CREATE
// TABLE t is found too, with keyword TABLE, so callers that need a routine must test it.
RoutineStart findRoutineStart(const QString& text, bool ansiQuotes)
{
    RoutineStart out;
    const QList<Token> tokens = tokenize(text, ansiQuotes);
    const qsizetype n = tokens.size();
    qsizetype k = 0;
    while (k < n && !isWord(tokens[k], "CREATE"))
        ++k;
    if (k >= n)
        return out;
    out.createEnd = tokens[k].end;
    ++k;
    if (k + 1 < n && isWord(tokens[k], "OR") && isWord(tokens[k + 1], "REPLACE")) {
        out.orReplace = true;
        k += 2;
    }
    if (k < n && isWord(tokens[k], "DEFINER")) {
        ++k;
        if (k < n && isPunct(tokens[k], '='))
            ++k;
        k = skipAccount(tokens, k);
    }
    if (k + 2 < n && isWord(tokens[k], "SQL") && isWord(tokens[k + 1], "SECURITY"))
        k += 3;
    if (k < n && isWord(tokens[k], "AGGREGATE"))
        ++k;
    if (k >= n || tokens[k].type != Token::Word)
        return out;
    out.keyword = tokens[k].text;
    ++k;
    // All three words must be there. isName accepts any word, so without this step IF would be
    // read as the object's name.
    if (k + 2 < n && isWord(tokens[k], "IF") && isWord(tokens[k + 1], "NOT") &&
        isWord(tokens[k + 2], "EXISTS"))
        k += 3;
    if (k >= n || !isName(tokens[k]))
        return out;
    out.nameStart = tokens[k].start;
    out.nameEnd = tokens[k].end;
    out.name = tokens[k].text;
    // A qualified name: name "." name.
    if (k + 2 < n && isPunct(tokens[k + 1], '.') && isName(tokens[k + 2])) {
        // What was read as the name turns out to be the qualifier. nameStart stays, so the span
        // covers both parts: in CREATE PROCEDURE a.p() it runs from 17 to 20, with database a and
        // name p.
        out.database = out.name;
        out.name = tokens[k + 2].text;
        out.nameEnd = tokens[k + 2].end;
        k += 2;
    }
    out.found = true;
    if (routineKeyword(out.keyword) == QLatin1String("TRIGGER")) {
        // name, timing, event, ON, table
        for (qsizetype t = k + 1; t < n && t <= k + 4; ++t) {
            // ON normally stands at k + 3, behind timing and event. The window closes at k + 4, so
            // an ON further along, say of a join in the trigger's body, is not taken for the
            // table's.
            if (!isWord(tokens[t], "ON") || t + 1 >= n || !isName(tokens[t + 1]))
                continue;
            out.tableStart = tokens[t + 1].start;
            out.tableEnd = tokens[t + 1].end;
            out.table = tokens[t + 1].text;
            if (t + 3 < n && isPunct(tokens[t + 2], '.') && isName(tokens[t + 3])) {
                out.tableDatabase = out.table;
                out.table = tokens[t + 3].text;
                // followingTrigger starts its search for FOR EACH ROW at this offset, so the whole
                // qualified name has to lie before it.
                out.tableEnd = tokens[t + 3].end;
            }
            break;
        }
    }
    return out;
}

QString extractObjectName(const QString& text)
{
    const RoutineStart start = findRoutineStart(text);
    if (!start.found || routineKeyword(start.keyword).isEmpty())
        return {};
    return start.name;
}

QString extractObjectKind(const QString& text)
{
    // found is not tested, so a half-typed CREATE FUNCTION with no name yet already gives
    // FUNCTION.
    return findRoutineStart(text).keyword;
}

// After a leading DELIMITER line the text is cut at that delimiter; without one only trailing
// semicolons and blanks go. DELIMITER $$ followed on the next line by SELECT 1;$$ gives twelve
// blanks, the line break and SELECT 1; with its semicolon.
QString statementText(const QString& text)
{
    const QList<Token> tokens = tokenize(text);
    QString delimiter = QStringLiteral(";");
    qsizetype from = 0;   // the statement's first character
    qsizetype cutAt = -1; // where the final delimiter starts
    if (tokens.size() >= 2 && isWord(tokens[0], "DELIMITER")) {
        delimiter = tokens[1].text;
        from = tokens[1].end;
        // The statement ends at the last delimiter before the next DELIMITER line.
        qsizetype regionEnd = text.size();
        for (qsizetype k = 2; k < tokens.size(); ++k) {
            if (isWord(tokens[k], "DELIMITER") && k + 1 < tokens.size() &&
                tokens[k + 1].type == Token::Punct) {
                regionEnd = tokens[k].start;
                break;
            }
        }
        if (!delimiter.isEmpty()) {
            const qsizetype at = text.lastIndexOf(delimiter, regionEnd - 1);
            // When the statement has no final delimiter, the last hit is the one on the DELIMITER
            // line itself: for DELIMITER $$ that is offset 10, below from at 12, so it is refused.
            if (at >= from)
                cutAt = at;
        }
        if (cutAt < 0)
            cutAt = regionEnd;
    }
    QString out = text;
    // cutAt, once set, is not below from, so blanking the head afterwards stays inside what is
    // left.
    if (cutAt >= 0)
        out.truncate(cutAt);
    if (from > 0) {
        // Keep the lines before the statement as blank lines so the line numbers stay.
        QString head = text.left(from);
        for (QChar& c : head) {
            if (c != QLatin1Char('\n'))
                c = QLatin1Char(' ');
        }
        out.replace(0, from, head);
    }
    // Trailing blanks and the final ";" (several, with blanks between) go.
    qsizetype end = out.size();
    for (;;) {
        while (end > 0 && out[end - 1].isSpace())
            --end;
        // Semicolons are stripped only when no DELIMITER line set the cut: "SELECT 1; ;" loses
        // both in two rounds, while END;$$ keeps its own.
        if (end > 0 && out[end - 1] == QLatin1Char(';') && cutAt < 0 &&
            delimiter == QLatin1String(";")) {
            --end;
            continue;
        }
        break;
    }
    out.truncate(end);
    return out;
}

// The server counts lines from 1, which leaves 0 free for "none". A number too large for int gives
// 0 as well.
int errorLineOf(const QString& message)
{
    static const QRegularExpression line(QStringLiteral("\\bat line (\\d+)"));
    const QRegularExpressionMatch m = line.match(message);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Only the leading letters are looked up, in lower case, so the table's keys must be lower case:
// "INT(11) unsigned" becomes int. Text that starts with no letter leaves base empty and gives
// Unknown, as does a type not listed, such as json.
QString parameterDataType(const QString& declaredType)
{
    static const QRegularExpression word(QStringLiteral("^\\s*([a-z]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString base = word.match(declaredType).captured(1).toLower();
    static const QHash<QString, QString> types{
        {QStringLiteral("tinyint"), QStringLiteral("Integer")},
        {QStringLiteral("smallint"), QStringLiteral("Integer")},
        {QStringLiteral("mediumint"), QStringLiteral("Integer")},
        {QStringLiteral("int"), QStringLiteral("Integer")},
        {QStringLiteral("integer"), QStringLiteral("Integer")},
        {QStringLiteral("bigint"), QStringLiteral("Integer")},
        {QStringLiteral("bit"), QStringLiteral("Integer")},
        {QStringLiteral("decimal"), QStringLiteral("Float")},
        {QStringLiteral("numeric"), QStringLiteral("Float")},
        {QStringLiteral("float"), QStringLiteral("Float")},
        {QStringLiteral("double"), QStringLiteral("Float")},
        {QStringLiteral("real"), QStringLiteral("Float")},
        {QStringLiteral("date"), QStringLiteral("Date")},
        {QStringLiteral("datetime"), QStringLiteral("Date")},
        {QStringLiteral("time"), QStringLiteral("Date")},
        {QStringLiteral("year"), QStringLiteral("Integer")},
        {QStringLiteral("timestamp"), QStringLiteral("TimeStamp")},
        {QStringLiteral("char"), QStringLiteral("String")},
        {QStringLiteral("varchar"), QStringLiteral("String")},
        {QStringLiteral("enum"), QStringLiteral("String")},
        {QStringLiteral("set"), QStringLiteral("String")},
        {QStringLiteral("tinytext"), QStringLiteral("Memo")},
        {QStringLiteral("text"), QStringLiteral("Memo")},
        {QStringLiteral("mediumtext"), QStringLiteral("Memo")},
        {QStringLiteral("longtext"), QStringLiteral("Memo")},
        {QStringLiteral("binary"), QStringLiteral("BLOB")},
        {QStringLiteral("varbinary"), QStringLiteral("BLOB")},
        {QStringLiteral("tinyblob"), QStringLiteral("BLOB")},
        {QStringLiteral("blob"), QStringLiteral("BLOB")},
        {QStringLiteral("mediumblob"), QStringLiteral("BLOB")},
        {QStringLiteral("longblob"), QStringLiteral("BLOB")},
    };
    return types.value(base, QStringLiteral("Unknown"));
}

// The digits must come right after the bracket, blanks aside, so enum('a','b') gives 0.
int parameterSize(const QString& declaredType)
{
    static const QRegularExpression size(QStringLiteral("\\(\\s*(\\d+)"));
    const QRegularExpressionMatch m = size.match(declaredType);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

namespace {

// The frame of stars opens and closes one block comment around the whole head, so tokenize skips
// it and findRoutineStart goes straight to the CREATE below.
QString templateHead(const char* fileName)
{
    return QLatin1Char('/') + QString(76, QLatin1Char('*')) + QLatin1Char('\n') +
           QStringLiteral("--* File Name    : ") + QLatin1String(fileName) + QLatin1Char('\n') +
           QStringLiteral("--* Author       : Drovane\n") +
           QStringLiteral("--* Description  : FUNCTION example code. \n") +
           QString(77, QLatin1Char('*')) + QStringLiteral("/\n\n\n");
}

} // namespace

QString procedureTemplate()
{
    return templateHead("my_procedure.sql") +
           QStringLiteral("CREATE PROCEDURE `new_procedure`(param1 INTEGER, OUT param2 "
                          "INTEGER)\n"
                          "    NOT DETERMINISTIC\n"
                          "    SQL SECURITY DEFINER\n"
                          "    COMMENT ''\n"
                          "BEGIN\n"
                          "END;\n"
                          "\n\n");
}

// There is no DELIMITER line, so statementText drops the semicolon after END and keeps the one
// after RETURN 0. A server with binary logging by default refuses a function that declares none of
// DETERMINISTIC, NO SQL or READS SQL DATA.
QString functionTemplate()
{
    return templateHead("my_function.sql") +
           QStringLiteral("CREATE FUNCTION `my_function`(param1 INT)\n"
                          "    RETURNS INT\n"
                          "    NOT DETERMINISTIC\n"
                          "    READS SQL DATA\n"
                          "    SQL SECURITY DEFINER\n"
                          "    COMMENT ''\n"
                          "BEGIN\n"
                          "RETURN 0;\n"
                          "END;\n"
                          "\n");
}

} // namespace calvenor::admin
