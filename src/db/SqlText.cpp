/*
 * Writes names and values as quoted SQL text, and scans SQL text for line breaks, macros,
 * parameters and password literals. The literal writers escape the same set of characters, one by
 * a switch over text and two by a table over bytes. The scanners step over strings, quoted names
 * and comments through common skipping helpers, so that quotes and markers inside these do not
 * mislead them. Masking runs in stages: a cheap word test, splitting into tokens, picking the
 * tokens that hold passwords, then replacing their ranges. The functions keep no state between
 * calls.
 */
#include "db/SqlText.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <array>

namespace calvenor::db {

QString escapeIdentifier(const QString& name)
{
    QString out = name;
    // Between back quotes a back quote is written twice and a back-slash means nothing special:
    // a`b becomes a``b.
    out.replace(QLatin1Char('`'), QLatin1String("``"));
    return out;
}

QString quoteIdentifier(const QString& name)
{
    return QLatin1Char('`') + escapeIdentifier(name) + QLatin1Char('`');
}

QString quoteQualified(const QString& db, const QString& name)
{
    // An unqualified name is looked up in the session's default database.
    if (db.isEmpty())
        return quoteIdentifier(name);
    return quoteIdentifier(db) + QLatin1Char('.') + quoteIdentifier(name);
}

QString quoteQualified(const QStringList& parts)
{
    QString out;
    for (const QString& part : parts) {
        // A non-empty `out` marks that a part has been written. This holds even after an empty
        // part, which still adds its two quotes.
        if (!out.isEmpty())
            out += QLatin1Char('.');
        out += quoteIdentifier(part);
    }
    return out;
}

QString unquoteIdentifier(const QString& quoted)
{
    // The size test keeps a lone back quote, which is both first and last character, from counting
    // as a quoted name. Text that is not wrapped in back quotes comes back unchanged.
    if (quoted.size() < 2 || !quoted.startsWith(u'`') || !quoted.endsWith(u'`'))
        return quoted;
    QString inner = quoted.mid(1, quoted.size() - 2);
    inner.replace(QStringLiteral("``"), QStringLiteral("`"));
    return inner;
}

QString escapedLiteralBody(QStringView value, QuoteStyle style)
{
    // The style changes quotes alone: it's becomes it''s when doubled and it\'s otherwise, and a
    // double quote stays bare when doubled. Back-slashes and control characters get a back-slash
    // in both styles, so the reader of the literal has to take back-slash escapes either way.
    const bool doubled = style == QuoteStyle::Doubled;
    QString out;
    out.reserve(value.size() + 2);
    for (QChar c : value) {
        switch (c.unicode()) {
        case 0:
            out += QLatin1String("\\0");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case 0x1a:
            out += QLatin1String("\\Z");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\'':
            out += doubled ? QLatin1String("''") : QLatin1String("\\'");
            break;
        case '"':
            out += doubled ? QLatin1String("\"") : QLatin1String("\\\"");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString scriptFileLiteral(const QString& value, QuoteStyle style)
{
    return QLatin1Char('\'') + escapedLiteralBody(value, style) + QLatin1Char('\'');
}

namespace {

// The letter after the back-slash for each byte that is escaped, 0 for the others.
constexpr std::array<char, 256> EscapeLetters = [] {
    // The same characters as in escapedLiteralBody; a change to one has to be made in the other,
    // or text and byte values would be written differently. Zero can mean "not escaped" because
    // the letter for a NUL byte is the digit '0', which is not zero.
    std::array<char, 256> t{};
    t[0] = '0';
    t['\n'] = 'n';
    t['\r'] = 'r';
    t[26] = 'Z';
    t['"'] = '"';
    t['\''] = '\'';
    t['\\'] = '\\';
    return t;
}();

} // namespace

void appendScriptFileLiteral(std::string& out, QByteArrayView bytes)
{
    out.push_back('\'');
    // `run` marks the start of the bytes not yet copied. Plain stretches are appended in one piece
    // when an escaped byte or the end is reached: for a'b that is "a", then the pair \', then "b".
    const char* run = bytes.data();
    const char* end = run + bytes.size();
    for (const char* p = run; p < end; ++p) {
        // Plain char may be signed, so without the cast a byte from 0x80 up could index before the
        // table.
        const char letter = EscapeLetters[static_cast<unsigned char>(*p)];
        if (letter) {
            out.append(run, p - run);
            const char pair[2] = {'\\', letter};
            out.append(pair, 2);
            run = p + 1;
        }
    }
    out.append(run, end - run);
    out.push_back('\'');
}

char* writeScriptFileLiteral(char* out, QByteArrayView bytes, QuoteStyle style)
{
    // The caller provides the buffer, and nothing here checks its size. At worst each byte becomes
    // two and the quotes add two more, so n bytes need room for 2 * n + 2. The returned pointer is
    // just past the closing quote, and no terminating zero is written.
    const bool doubled = style == QuoteStyle::Doubled;
    *out++ = '\'';
    for (const char c : bytes) {
        const char letter = EscapeLetters[static_cast<unsigned char>(c)];
        if (!letter || (doubled && c == '"')) {
            *out++ = c;
            continue;
        }
        *out++ = doubled && letter == '\'' ? '\'' : '\\';
        *out++ = letter;
    }
    *out++ = '\'';
    return out;
}

QString scriptFileAccount(const QString& user, const QString& host, AccountQuotes quotes)
{
    // User and host are quoted separately with the @ outside: `root`@`localhost` or
    // 'root'@'localhost'. One pair of quotes around both would make a user name that contains an
    // @.
    if (quotes == AccountQuotes::BackQuotes)
        return quoteIdentifier(user) + QLatin1Char('@') + quoteIdentifier(host);
    return scriptFileLiteral(user) + QLatin1Char('@') + scriptFileLiteral(host);
}

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool startsName(QChar c)
{
    // Digits and $ may continue a name but not begin one, so ":1" and "&1" are not taken as
    // markers.
    return c.isLetter() || c == QLatin1Char('_');
}

// Offset just past a quoted run that starts at `pos` (the opening quote). Backslash escapes
// apply inside '...' and "...", doubled quotes inside all three kinds. An unterminated run ends
// at the end of the text.
qsizetype skipQuoted(const QString& s, qsizetype pos, bool backslashEscapes = true)
{
    const QChar quote = s[pos];
    const bool backslash = backslashEscapes && quote != QLatin1Char('`');
    qsizetype i = pos + 1;
    while (i < s.size()) {
        const QChar c = s[i];
        if (backslash && c == QLatin1Char('\\')) {
            // A back-slash at the very end takes `i` past the text; the loop then stops and the
            // size is returned, so the result stays within the text.
            i += 2;
            continue;
        }
        if (c == quote) {
            // A doubled quote is part of the content: 'a''b' is one run of six characters, not two
            // literals.
            if (i + 1 < s.size() && s[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

qsizetype skipToLineEnd(const QString& s, qsizetype pos)
{
    // Stops on the line break and not after it, which lets nextLineBreak report the break that
    // ends a comment.
    while (pos < s.size() && s[pos] != QLatin1Char('\n'))
        ++pos;
    return pos;
}

// If a string, comment or quoted name starts at `pos`, the offset after it; otherwise -1.
qsizetype skipNonCode(const QString& s, qsizetype pos)
{
    const QChar c = s[pos];
    const QChar next = pos + 1 < s.size() ? s[pos + 1] : QChar();
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
        return skipQuoted(s, pos);
    if (c == QLatin1Char('#'))
        return skipToLineEnd(s, pos);
    if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
        // The server takes "--" as a comment when a blank or control character follows, or at
        // the end of the text.
        const QChar after = pos + 2 < s.size() ? s[pos + 2] : QChar(QLatin1Char(' '));
        // Other uses of two minus signs stay code: 5--3 subtracts a negative number.
        if (after.unicode() <= ' ')
            return skipToLineEnd(s, pos);
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        const qsizetype end = s.indexOf(QLatin1String("*/"), pos + 2);
        return end < 0 ? s.size() : end + 2;
    }
    return -1;
}

template <typename IsMarkerStart>
QList<SqlMarker> findMarkers(const QString& sql, QChar marker, IsMarkerStart isStart)
{
    QList<SqlMarker> out;
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype skipped = skipNonCode(sql, i);
        if (skipped >= 0) {
            i = skipped;
            continue;
        }
        // `isStart` also has to make sure that a name character follows, or an empty name could be
        // reported.
        if (sql[i] == marker && isStart(i)) {
            qsizetype end = i + 1;
            while (end < sql.size() && isNameChar(sql[end]))
                ++end;
            // The name leaves out the marker, while offset and length include it: "SELECT &tab"
            // gives name "tab", offset 7 and length 4.
            out.append(SqlMarker{sql.mid(i + 1, end - i - 1), i, end - i});
            i = end;
            continue;
        }
        ++i;
    }
    return out;
}

} // namespace

qsizetype nextLineBreak(const QString& sql, qsizetype from)
{
    // `from` has to lie outside strings and comments, because scanning starts as in plain code. A
    // break inside a literal or a block comment is passed over; -1 means that none is left.
    qsizetype i = from;
    while (i < sql.size()) {
        if (sql[i] == QLatin1Char('\n'))
            return i;
        const qsizetype skipped = skipNonCode(sql, i);
        i = skipped >= 0 ? skipped : i + 1;
    }
    return -1;
}

QList<SqlMarker> findMacros(const QString& sql)
{
    const QChar amp = QLatin1Char('&');
    return findMarkers(sql, amp, [&](qsizetype i) {
        // Keeps the operator && out: in "a &&b" the first & is followed by no name, and the second
        // is refused here.
        if (i > 0 && sql[i - 1] == amp)
            return false;
        return i + 1 < sql.size() && startsName(sql[i + 1]);
    });
}

QList<SqlMarker> findParameters(const QString& sql)
{
    return findMarkers(sql, QLatin1Char(':'), [&](qsizetype i) {
        // A colon joined to something before it is not a parameter, as in a:b or the second colon
        // of "::". The assignment in "@n := 1" drops out at the last test, since = begins no name.
        if (i > 0) {
            const QChar before = sql[i - 1];
            if (isNameChar(before) || before == QLatin1Char(':') || before == QLatin1Char('@') ||
                before == QLatin1Char('`'))
                return false;
        }
        return i + 1 < sql.size() && startsName(sql[i + 1]);
    });
}

namespace {

struct Token
{
    enum Kind
    {
        Word,
        String,
        Symbol
    } kind;
    // Offsets into the scanned text, `end` being one past the last character; quotes belong to the
    // token.
    qsizetype start;
    qsizetype end;
};

QList<Token> tokenize(const QString& s, bool backslashEscapes)
{
    QList<Token> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Strings are taken before skipNonCode because that helper reads back-slashes as escapes,
        // whereas here the caller chooses the reading.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = skipQuoted(s, i, backslashEscapes);
            out.append({Token::String, i, end});
            i = end;
            continue;
        }
        const qsizetype skipped = skipNonCode(s, i);
        if (skipped >= 0) {
            if (c == QLatin1Char('`'))
                out.append({Token::Word, i, skipped});
            i = skipped;
            continue;
        }
        if (isNameChar(c)) {
            qsizetype end = i + 1;
            while (end < s.size() && isNameChar(s[end]))
                ++end;
            out.append({Token::Word, i, end});
            i = end;
            continue;
        }
        out.append({Token::Symbol, i, i + 1});
        ++i;
    }
    return out;
}

} // namespace

namespace {

// The string tokens that hold a password, by index.
QList<qsizetype> passwordLiterals(const QString& sql, const QList<Token>& tokens)
{
    // An index outside the list gives false, so the rules below can look ahead and behind without
    // bounds tests of their own. The lower bound matters for the calls with k - 1.
    auto word = [&](qsizetype k, const char* w) {
        return k >= 0 && k < tokens.size() && tokens[k].kind == Token::Word &&
               QStringView(sql)
                       .mid(tokens[k].start, tokens[k].end - tokens[k].start)
                       .compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    auto symbol = [&](qsizetype k, char ch) {
        return k < tokens.size() && tokens[k].kind == Token::Symbol &&
               sql[tokens[k].start] == QLatin1Char(ch);
    };
    auto string = [&](qsizetype k) { return k < tokens.size() && tokens[k].kind == Token::String; };

    QList<qsizetype> masked;
    // For each token the first matching rule applies. REPLACE must have a string right after it,
    // which leaves the function REPLACE(...) alone, and the BY rule passes over forms such as
    // TERMINATED BY ',' so that separators stay readable.
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        if (word(k, "identified") &&
            (word(k + 1, "by") || word(k + 1, "with") || word(k + 1, "via") || word(k + 1, "as") ||
             word(k + 1, "using"))) {
            // IDENTIFIED BY 'x' | BY PASSWORD 'x' | WITH plugin BY|AS 'x' | VIA plugin USING 'x'
            for (qsizetype j = k + 1; j < tokens.size() && j <= k + 5; ++j) {
                // Just the first string is taken. If the plugin name itself is quoted, it is that
                // string, and a later BY 'x' is found by the BY rule when the outer loop gets
                // there.
                if (string(j)) {
                    masked.append(j);
                    break;
                }
                // A comma or semicolon ends this account's clause; going on could take the name of
                // the next account for a password.
                if (symbol(j, ';') || symbol(j, ','))
                    break;
            }
        } else if ((word(k, "password") || word(k, "old_password")) && symbol(k + 1, '(')) {
            if (string(k + 2))
                masked.append(k + 2);
        } else if (word(k, "password") || word(k, "master_password")) {
            // PASSWORD 'x' (server options), PASSWORD = 'x' (START SLAVE), MASTER_PASSWORD = 'x'
            const qsizetype j = symbol(k + 1, '=') ? k + 2 : k + 1;
            if (string(j))
                masked.append(j);
            else if (word(k - 1, "set")) {
                // SET PASSWORD [FOR account] = 'x'
                for (qsizetype i = k + 1; i < tokens.size() && !symbol(i, ';'); ++i) {
                    // Waiting for the = leaves the account readable: SET PASSWORD FOR 'u'@'h' =
                    // 'x' yields 'x' alone. When PASSWORD('x') follows instead, the function rule
                    // finds it later in the outer loop.
                    if (symbol(i, '=')) {
                        if (string(i + 1))
                            masked.append(i + 1);
                        break;
                    }
                }
            }
        } else if (word(k, "replace") && string(k + 1)) {
            // ALTER USER ... IDENTIFIED BY 'new' REPLACE 'current'
            masked.append(k + 1);
        } else if (word(k, "by") && string(k + 1) && !word(k - 1, "terminated") &&
                   !word(k - 1, "enclosed") && !word(k - 1, "escaped") &&
                   !word(k - 1, "starting") && !word(k - 1, "order") && !word(k - 1, "group") &&
                   !word(k - 1, "partition")) {
            // BY 'x' after a misspelt IDENTIFIED still names a password.
            masked.append(k + 1);
        }
    }
    // IDENTIFIED BY 'x' is found twice, once at IDENTIFIED and once at BY. Sorting puts equal
    // indexes side by side, as std::unique needs.
    std::sort(masked.begin(), masked.end());
    masked.erase(std::unique(masked.begin(), masked.end()), masked.end());
    return masked;
}

QString maskStatement(const QString& sql, LiteralReading reading)
{
    // Where the password literals are, for each way of reading a back-slash that applies.
    QList<std::pair<qsizetype, qsizetype>> ranges;
    // Unless the caller names one reading, both are tried, since a back-slash before a quote
    // changes where the literal ends.
    for (const bool backslashEscapes : {true, false}) {
        if ((reading == LiteralReading::BackslashEscapes && !backslashEscapes) ||
            (reading == LiteralReading::NoBackslashEscapes && backslashEscapes))
            continue;
        const QList<Token> tokens = tokenize(sql, backslashEscapes);
        for (qsizetype k : passwordLiterals(sql, tokens))
            ranges.append({tokens[k].start, tokens[k].end});
    }
    if (ranges.isEmpty())
        return sql;
    std::sort(ranges.begin(), ranges.end());
    QString out;
    qsizetype pos = 0;
    for (qsizetype r = 0; r < ranges.size(); ++r) {
        const qsizetype start = ranges[r].first;
        qsizetype end = ranges[r].second;
        // Joins ranges that overlap. In BY 'a\'b' the literal spans 3 to 9 with back-slash escapes
        // and 3 to 7 without; the joined range 3 to 9 leaves no piece of the password behind.
        while (r + 1 < ranges.size() && ranges[r + 1].first < end)
            end = qMax(end, ranges[++r].second);
        const QChar quote = sql[start];
        out += QStringView(sql).mid(pos, start - pos);
        out += quote;
        // A fixed number of asterisks, so the output does not give away the password's length.
        out += QLatin1String("*****");
        out += quote;
        pos = end;
    }
    out += QStringView(sql).mid(pos);
    return out;
}

} // namespace

QString maskPasswords(const QString& text, LiteralReading reading)
{
    // Cheap tests first: most statements hold no literal, or name no password at all.
    if (!text.contains(QLatin1Char('\'')) && !text.contains(QLatin1Char('"')))
        return text;
    // Every word that passwordLiterals looks for must contain one of these, or the text returns
    // unmasked before it is split into tokens. "identif" is cut short to let misspelt forms
    // through.
    static const char* const Keys[] = {"password", "identif", "by", "replace"};
    if (std::none_of(std::begin(Keys), std::end(Keys), [&](const char* key) {
            return text.contains(QLatin1String(key), Qt::CaseInsensitive);
        }))
        return text;

    // A server error quotes the statement from its fault on, as it was written: near '...' at
    // line n. That piece is masked as a statement of its own.
    static const QRegularExpression Near(QStringLiteral("near '(.*)' at line \\d+"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QString masked = text;
    // The greedy match runs to the last "' at line n", so quotes within the piece stay part of it.
    // Read with the surrounding quotes, the piece would look like strings with other limits, and
    // the password in it would not stand where the rules expect it.
    const QRegularExpressionMatch near = Near.match(text);
    if (near.hasMatch()) {
        masked = text.left(near.capturedStart(1)) + maskStatement(near.captured(1), reading) +
                 text.mid(near.capturedEnd(1));
    }
    // The second pass covers text outside the quoted piece, and is the only one when there is no
    // such piece.
    return maskStatement(masked, reading);
}

} // namespace calvenor::db
