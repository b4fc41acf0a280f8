/*
 * Cuts a script into statements by reading it as a run of tokens, so that a separator inside a
 * string, a quoted name or a comment does not count. next() asks readToken() for one token after
 * another, appends their text to the statement and stops at a separator or the end of the script.
 * Alongside, scanRoutineStart() watches the first significant tokens to see whether a procedure or
 * function is being created, in which case ";" no longer ends the statement. The read position and
 * the current delimiter carry over from one call to the next; the routine state starts afresh each
 * time.
 */
#include "sqledit/ScriptSplitter.h"

#include "sqledit/SqlEditStrings.h"
#include "platform/Error.h"

namespace calvenor::sqledit {

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isWordStart(char16_t c)
{
    // Everything from 0x80 up counts as a letter, so accented names and both halves of a surrogate
    // pair stay within one word.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$' ||
           c >= 0x80;
}

bool isWordChar(char16_t c)
{
    return isWordStart(c) || isDigit(c);
}

bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7f;
}

// "#", or "--" followed by a blank, a tab, a line end or the end of the text.
bool isLineCommentAt(const QString& s, qsizetype at)
{
    const qsizetype n = s.size();
    if (s[at] == u'#')
        return true;
    if (s[at] != u'-' || at + 1 >= n || s[at + 1] != u'-')
        return false;
    if (at + 2 >= n)
        return true;
    // Without a blank here the dashes are operators: in "5--3" the character after them is "3", so
    // the rest of the line is still read as SQL.
    const char16_t after = s[at + 2].unicode();
    return after == u' ' || after == u'\t' || isLineBreak(after);
}

// Only these keep ";" inside their bodies without a DELIMITER line.
bool isRoutineKind(QStringView word)
{
    for (const char* kind : {"PROCEDURE", "FUNCTION"}) {
        if (word.compare(QLatin1String(kind), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool sameWord(QStringView word, const char* keyword)
{
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

} // namespace

ScriptSplitter::ScriptSplitter(const QString& script) : m_script(script)
{
    // Drops trailing blanks from the splitter's own copy, so a last statement without a separator
    // does not end in empty lines.
    qsizetype end = m_script.size();
    while (end > 0 && isBlank(m_script[end - 1].unicode()))
        --end;
    m_script.truncate(end);
}

QStringList ScriptSplitter::split(const QString& script)
{
    ScriptSplitter splitter(script);
    QStringList out;
    while (std::optional<QString> statement = splitter.next())
        out.append(*statement);
    return out;
}

// Gives the index of the line break itself, or the end of the text; the break is left to be read
// as a blank.
qsizetype ScriptSplitter::lineEnd(qsizetype from) const
{
    while (from < m_script.size() && !isLineBreak(m_script[from].unicode()))
        ++from;
    return from;
}

// Expects the index after the opening quote and returns the one after the closing quote, or -1
// when there is none. For 'it''s' (7 characters) it starts at 1, steps over the pair at 3 and 4,
// and returns 7. A backslash hides the next character except in backticks.
qsizetype ScriptSplitter::quotedEnd(qsizetype from, char16_t quote) const
{
    const qsizetype n = m_script.size();
    qsizetype i = from;
    while (i < n) {
        const char16_t d = m_script[i].unicode();
        if (d == u'\\' && quote != u'`') {
            // The bound matters when the backslash is the last character of the text.
            i = qMin(i + 2, n);
            continue;
        }
        ++i;
        if (d == quote) {
            if (i < n && m_script[i].unicode() == quote) {
                ++i; // a doubled quote stays inside
                continue;
            }
            return i;
        }
    }
    return -1;
}

qsizetype ScriptSplitter::versionedCommentEnd(qsizetype from) const
{
    const QString& s = m_script;
    const qsizetype n = s.size();
    qsizetype i = from;
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (c == u'*' && i + 1 < n && s[i + 1].unicode() == u'/')
            return i + 2;
        if (c == u'\'' || c == u'"' || c == u'`') {
            i = quotedEnd(i + 1, c);
            if (i < 0)
                return n;
        } else if (c == u'/' && i + 1 < n && s[i + 1].unicode() == u'*') {
            const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                return n;
            i = close + 2;
        } else if (isLineCommentAt(s, i)) {
            i = lineEnd(i);
        } else {
            ++i;
        }
    }
    return n;
}

int ScriptSplitter::columnOf(qsizetype offset) const
{
    qsizetype start = offset;
    while (start > 0 && !isLineBreak(m_script[start - 1].unicode()))
        --start;
    return int(offset - start);
}

// Leaves ";" out on purpose: it is read as a plain symbol, because whether it ends a statement
// depends on the routine state that next() checks.
bool ScriptSplitter::startsDelimiter(qsizetype at) const
{
    return m_delimiter != QLatin1String(";") &&
           QStringView(m_script).mid(at).startsWith(m_delimiter);
}

ScriptSplitter::Token ScriptSplitter::readToken()
{
    const QString& s = m_script;
    const qsizetype n = s.size();
    const qsizetype start = m_pos;
    Token t{Kind::End, start, start};
    if (start >= n)
        return t;
    auto at = [&](qsizetype k) { return s[k].unicode(); };
    const char16_t c = at(start);
    const bool hasNext = start + 1 < n;
    qsizetype i = start + 1;

    if (isBlank(c)) {
        while (i < n && isBlank(at(i)))
            ++i;
        t.kind = Kind::Blank;
    } else if (startsDelimiter(start)) {
        // Tested before comments, quotes and words, since a delimiter may look like one of them:
        // "$$" would otherwise be read as a word.
        i = start + m_delimiter.size();
        t.kind = Kind::Delimiter;
    } else if (c == u'/' && hasNext && at(start + 1) == u'*') {
        const bool versioned = (start + 2 < n && at(start + 2) == u'!') ||
                               (start + 3 < n && at(start + 2) == u'M' && at(start + 3) == u'!');
        if (versioned) {
            i = versionedCommentEnd(start + 2);
        } else {
            const qsizetype close = s.indexOf(QLatin1String("*/"), start + 2);
            i = close < 0 ? n : close + 2;
        }
        t.kind = Kind::Comment;
    } else if (isLineCommentAt(s, start)) {
        i = lineEnd(start);
        t.kind = Kind::Comment;
    } else if (c == u'\'' || c == u'"' || c == u'`') {
        t.kind = c == u'`' ? Kind::QuotedName : Kind::String;
        i = quotedEnd(start + 1, c);
        if (i < 0) {
            i = n;
            t.unterminated = t.kind == Kind::String;
        }
    } else if (isWordChar(c)) {
        t.kind = isDigit(c) ? Kind::Number : Kind::Word;
        // A word also stops where the delimiter begins, so "END$$" under the delimiter "$$" gives
        // the word "END" and then the delimiter.
        while (i < n && isWordChar(at(i)) && !startsDelimiter(i))
            ++i;
    } else if (isControl(c)) {
        // Reached only outside strings, quoted names and comments. The code is shown as at least
        // four hex digits, so 0x0C appears as "000C".
        throw Error(text(TextId::UnknownSymbol)
                        .arg(QString(QChar(c)),
                             QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    } else {
        t.kind = Kind::Symbol;
    }
    t.end = i;
    m_pos = i;
    return t;
}

// Returns false, leaving the word as ordinary statement text, unless it begins its line and is
// followed on that line by a blank and a new delimiter.
bool ScriptSplitter::takeDelimiterLine(const Token& word)
{
    if (!sameWord(QStringView(m_script).mid(word.start, word.end - word.start), "DELIMITER"))
        return false;
    // Only a command when it begins its line.
    for (qsizetype k = word.start - columnOf(word.start); k < word.start; ++k) {
        if (!isBlank(m_script[k].unicode()))
            return false;
    }
    const qsizetype end = lineEnd(word.end);
    qsizetype k = word.end;
    while (k < end && isBlank(m_script[k].unicode()))
        ++k;
    if (k == word.end || k == end)
        return false;
    qsizetype stop = k;
    while (stop < end && !isBlank(m_script[stop].unicode()))
        ++stop;
    // The delimiter ends at the first blank and the rest of the line is skipped, so a delimiter
    // cannot contain blanks.
    m_delimiter = m_script.mid(k, stop - k);
    m_pos = end;
    return true;
}

// Judges the word in the place where the object kind is expected. OR, DEFINER and AGGREGATE lead
// on to further states; any other word settles the question, as does a token that is no word,
// which arrives here empty.
void ScriptSplitter::afterCreate(QStringView word)
{
    if (sameWord(word, "OR")) {
        m_scan = RoutineScan::AfterOr;
    } else if (sameWord(word, "DEFINER")) {
        m_scan = RoutineScan::AfterDefiner;
    } else if (sameWord(word, "AGGREGATE")) {
        m_scan = RoutineScan::AfterCreate;
    } else {
        m_routine = isRoutineKind(word);
        m_scan = RoutineScan::Done;
    }
}

// Follows the significant tokens at the start of a statement to see whether it creates a routine.
void ScriptSplitter::scanRoutineStart(const Token& token)
{
    const QStringView piece = QStringView(m_script).mid(token.start, token.end - token.start);
    const QStringView word = token.kind == Kind::Word ? piece : QStringView();
    const bool isName =
        token.kind == Kind::Word || token.kind == Kind::QuotedName || token.kind == Kind::String;
    auto isSymbol = [&](char16_t c) {
        return token.kind == Kind::Symbol && piece.size() == 1 && piece[0] == QChar(c);
    };
    // "CREATE DEFINER=`a`@`b` PROCEDURE" passes through AfterCreate, AfterDefiner, DefinerUser,
    // AfterUser, AfterAt and AfterCreate again, where PROCEDURE sets m_routine. A token that does
    // not fit ends the scan as no routine.
    switch (m_scan) {
    case RoutineScan::Start:
        m_scan = sameWord(word, "CREATE") ? RoutineScan::AfterCreate : RoutineScan::Done;
        break;
    case RoutineScan::AfterCreate:
        afterCreate(word);
        break;
    case RoutineScan::AfterOr:
        m_scan = sameWord(word, "REPLACE") ? RoutineScan::AfterCreate : RoutineScan::Done;
        break;
    case RoutineScan::AfterDefiner:
        m_scan = isSymbol(u'=') ? RoutineScan::DefinerUser : RoutineScan::Done;
        break;
    case RoutineScan::DefinerUser:
        if (!isName)
            m_scan = RoutineScan::Done;
        else if (sameWord(word, "CURRENT_USER"))
            m_scan = RoutineScan::AfterCurrentUser;
        else
            m_scan = RoutineScan::AfterUser;
        break;
    case RoutineScan::AfterUser:
        // The host part is optional; without "@" this token is already the one after the definer.
        if (isSymbol(u'@'))
            m_scan = RoutineScan::AfterAt;
        else
            afterCreate(word);
        break;
    case RoutineScan::AfterAt:
        m_scan = isName ? RoutineScan::AfterCreate : RoutineScan::Done;
        break;
    case RoutineScan::AfterCurrentUser:
        if (isSymbol(u'('))
            m_scan = RoutineScan::CurrentUserParen;
        else
            afterCreate(word);
        break;
    case RoutineScan::CurrentUserParen:
        m_scan = isSymbol(u')') ? RoutineScan::AfterCreate : RoutineScan::Done;
        break;
    case RoutineScan::Done:
        break;
    }
}

std::optional<QString> ScriptSplitter::next()
{
    QString statement;
    m_scan = RoutineScan::Start;
    m_routine = false;
    for (;;) {
        const Token t = readToken();
        const QStringView piece = QStringView(m_script).mid(t.start, t.end - t.start);

        if (t.kind == Kind::Word && m_scan == RoutineScan::Start && takeDelimiterLine(t))
            continue;

        bool ends = t.kind == Kind::End || t.kind == Kind::Delimiter;
        // Inside a routine, or under another delimiter, ";" is part of the text. A "/" in the
        // first column ends a statement in either case, which is how a routine can be closed
        // without a DELIMITER line.
        if (t.kind == Kind::Symbol) {
            if (piece == QLatin1String(";") && m_delimiter == QLatin1String(";") && !m_routine)
                ends = true;
            else if (piece == QLatin1String("/") && columnOf(t.start) == 0)
                ends = true;
        }
        if (ends) {
            // Empty statements are passed over, so ";;" yields nothing. Text left at the end of
            // the script is returned first, and the next call finds the end again and returns
            // nullopt.
            if (!statement.isEmpty())
                return statement;
            if (t.kind == Kind::End)
                return std::nullopt;
            m_scan = RoutineScan::Start;
            m_routine = false;
            continue;
        }

        // Only leading blanks go; "SELECT 1 ;" comes back as "SELECT 1 " with its last space.
        if (t.kind == Kind::Blank && statement.isEmpty())
            continue;
        statement += piece;
        // Closes a string that ran to the end of the script with its own opening quote: SELECT
        // 'abc becomes SELECT 'abc'.
        if (t.unterminated)
            statement += piece[0];
        // Blanks and comments do not move the scan, so a comment between CREATE and PROCEDURE does
        // not hide the routine.
        if (t.kind != Kind::Blank && t.kind != Kind::Comment)
            scanRoutineStart(t);
    }
}

} // namespace calvenor::sqledit
