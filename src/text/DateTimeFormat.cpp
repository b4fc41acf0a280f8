/*
 * Turns date and time text into a QDate and QTime pair, and writes such pairs out by a pattern.
 * Reading tries the server's fixed layouts first and the locale's forms after them, so a locale
 * cannot change what a server value means. A pattern is compiled once into tokens, which
 * formatInto walks at each call; tokens for a whole locale date or time build a nested format from
 * DateSymbols and append to the same string. DateSymbols::of takes its patterns from Qt, and
 * toExporterDateFormat translates them first, because the two notations give some letters, m above
 * all, different meanings.
 */
#include "text/DateTimeFormat.h"

#include "text/DigitString.h"

namespace calvenor::text {

// daySerial counts from this same day, so a TIME read here becomes a serial of its length in days:
// 36:00:00 gives 1.5.
QDate dayZero()
{
    return QDate(1899, 12, 30);
}

namespace {

// Reads exactly n digits at pos. The result is -1 when the text ends too soon or another character
// stands among them; 0 is a valid value, so callers test for less than zero.
int digitsAt(QStringView t, qsizetype pos, qsizetype n)
{
    if (pos + n > t.size())
        return -1;
    int v = 0;
    for (qsizetype i = pos; i < pos + n; ++i) {
        if (!isDigit(t[i]))
            return -1;
        v = v * 10 + (t[i].unicode() - '0');
    }
    return v;
}

// "hh:mm:ss[.ffffff]" at `pos`, any number of hour digits; total milliseconds or -1.
qint64 timeAt(QStringView t, qsizetype pos, qsizetype* end = nullptr)
{
    qsizetype i = pos;
    // 64 bits, because the four digits allowed below reach 9999 hours, whose milliseconds do not
    // fit an int.
    qint64 hours = 0;
    qsizetype hourDigits = 0;
    while (i < t.size() && isDigit(t[i])) {
        hours = hours * 10 + (t[i].unicode() - '0');
        ++i;
        if (++hourDigits > 4)
            return -1;
    }
    if (hourDigits == 0 || i >= t.size() || t[i] != QLatin1Char(':'))
        return -1;
    // i stands on the first colon, so the minutes start at i + 1, the second colon is at i + 3 and
    // the seconds start at i + 4.
    const int m = digitsAt(t, i + 1, 2);
    if (m < 0 || m > 59 || i + 3 >= t.size() || t[i + 3] != QLatin1Char(':'))
        return -1;
    const int s = digitsAt(t, i + 4, 2);
    if (s < 0 || s > 59)
        return -1;
    i += 6;
    int ms = 0;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        qsizetype j = i + 1;
        // The scale runs 100, 10, 1, 0: digits after the third are consumed but add nothing. So .5
        // gives 500 ms, and .123987 gives 123, cut and not rounded.
        int scale = 100;
        while (j < t.size() && isDigit(t[j])) {
            ms += (t[j].unicode() - '0') * scale;
            scale /= 10;
            ++j;
        }
        if (j == i + 1)
            return -1;
        i = j;
    }
    // Callers compare this position with the text size to refuse trailing characters.
    if (end)
        *end = i;
    return ((hours * 60 + m) * 60 + s) * 1000 + ms;
}

// Dashes at positions 4 and 7 settle that the text is a date; if it then fails, it is not tried as
// a TIME. "-838:59:59" is ten characters long too, but has a colon at position 4.
std::optional<DateTimeValue> parseServerForm(QStringView t)
{
    if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
        const int y = digitsAt(t, 0, 4), mo = digitsAt(t, 5, 2), d = digitsAt(t, 8, 2);
        // QDate knows no year, month or day 0, so "0000-00-00" ends here without a value.
        const QDate date(y, mo, d);
        if (y < 0 || mo < 0 || d < 0 || !date.isValid())
            return std::nullopt;
        if (t.size() == 10)
            return DateTimeValue{date, QTime(0, 0)};
        if (t[10] != QLatin1Char(' ') && t[10] != QLatin1Char('T'))
            return std::nullopt;
        qsizetype end = 0;
        const qint64 ms = timeAt(t, 11, &end);
        // Beside a date the clock must stay within one day, so 24:00:00 is refused here, while a
        // bare TIME may exceed it.
        if (ms < 0 || ms >= 86400000 || end != t.size())
            return std::nullopt;
        return DateTimeValue{date, QTime::fromMSecsSinceStartOfDay(int(ms))};
    }
    // A TIME value: [-]h+:mm:ss[.f], possibly more than a day.
    qsizetype pos = 0;
    const bool negative = !t.isEmpty() && t[0] == QLatin1Char('-');
    if (negative)
        pos = 1;
    qsizetype end = 0;
    const qint64 ms = timeAt(t, pos, &end);
    if (ms < 0 || end != t.size())
        return std::nullopt;
    const qint64 day = 86400000;
    qint64 days = ms / day;
    qint64 rest = ms % day;
    // The time of day cannot be negative, so a remainder borrows one day: -01:00:00 becomes 23:00
    // on 29 December 1899. Without a remainder nothing is borrowed, since a full day is not a
    // valid QTime: -24:00:00 is midnight of the 29th.
    if (negative) {
        days = -days;
        if (rest) {
            --days;
            rest = day - rest;
        }
    }
    return DateTimeValue{dayZero().addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest))};
}

} // namespace

// The short forms of the locale come before the long ones, and within each a date with time, then
// a date alone (midnight), then a time alone (day zero). The first that reads the whole text wins.
std::optional<DateTimeValue> parseDateTime(QStringView text, const QLocale* locale)
{
    const QStringView t = text.trimmed();
    if (auto v = parseServerForm(t))
        return v;
    if (!locale)
        return std::nullopt;
    const QString s = t.toString();
    for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        // Two-digit years fall within 50 years around today, not into the 1900s.
        const bool shortYear = !locale->dateFormat(type).contains(QLatin1String("yyyy"));
        // Qt reads two-digit years as 19xx. If today is in 2024, 74 becomes 2074, as 2074 is not
        // beyond 2024 + 50, while 75 stays 1975.
        auto window = [&](QDate d) {
            if (shortYear && d.year() >= 1900 && d.year() < 2000 &&
                d.year() + 100 <= QDate::currentDate().year() + 50)
                return d.addYears(100);
            return d;
        };
        const QDateTime dt = locale->toDateTime(s, type);
        if (dt.isValid())
            return DateTimeValue{window(dt.date()), dt.time()};
        const QDate d = locale->toDate(s, type);
        if (d.isValid())
            return DateTimeValue{window(d), QTime(0, 0)};
        const QTime tm = locale->toTime(s, type);
        if (tm.isValid())
            return DateTimeValue{dayZero(), tm};
    }
    return std::nullopt;
}

// Works on runs of one letter, here with case kept apart, since Qt's M is the month and m the
// minute: "d 'de' MMMM HH:mm" becomes d "de" mmmm hh:nn.
QString toExporterDateFormat(const QString& qtFormat)
{
    QString out;
    for (qsizetype i = 0; i < qtFormat.size();) {
        const QChar c = qtFormat[i];
        qsizetype n = 1;
        while (i + n < qtFormat.size() && qtFormat[i + n] == c)
            ++n;
        switch (c.unicode()) {
        case '\'': {
            qsizetype j = i + 1;
            while (j < qtFormat.size() && qtFormat[j] != QLatin1Char('\''))
                ++j;
            // Two quotes in a row are Qt's apostrophe. It goes out inside double quotes, because
            // compile would take a bare one as the start of quoted text.
            if (j == i + 1) {
                out += QStringLiteral("\"'\"");
            } else {
                out += QLatin1Char('"') + qtFormat.mid(i + 1, j - i - 1) + QLatin1Char('"');
            }
            i = j + 1;
            continue;
        }
        case 'd':
        case 'y':
        case 's':
        case 'z':
            out += QString(n, c);
            break;
        case 'M':
            out += QString(n, QLatin1Char('m'));
            break;
        // The difference between h and H is dropped: in the exporter's notation an am/pm marker in
        // the pattern decides on twelve hours.
        case 'h':
        case 'H':
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('h'));
            break;
        // n is the minute wherever it stands, while m would depend on an hour before it.
        case 'm':
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('n'));
            break;
        case 'A':
        case 'a':
            out += c == QLatin1Char('A') ? QStringLiteral("AM/PM") : QStringLiteral("am/pm");
            // The run holds equal letters only, so the P of AP is taken here; otherwise it would
            // be copied as text.
            if (i + n < qtFormat.size() &&
                (qtFormat[i + n] == QLatin1Char('P') || qtFormat[i + n] == QLatin1Char('p')))
                ++n;
            break;
        // If kept, t would stand for the locale's time and, inside that time's own format, make
        // formatInto call itself without end.
        case 't':
            // Time zone: the exporter's values have none; drop it with a blank before it.
            if (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            break;
        default:
            out += QString(n, c);
            break;
        }
        i += n;
    }
    return out;
}

DateSymbols DateSymbols::of(const QLocale& locale)
{
    DateSymbols s;
    s.locale = locale;
    // The first character that is no letter, quote or space: "dd.MM.yy" gives the dot. The
    // fallback serves formats that have none.
    auto separator = [](const QString& f, QChar fallback) {
        for (QChar c : f) {
            if (!c.isLetter() && c != QLatin1Char('\'') && !c.isSpace())
                return c;
        }
        return fallback;
    };
    const QString sd = locale.dateFormat(QLocale::ShortFormat);
    const QString st = locale.timeFormat(QLocale::ShortFormat);
    s.dateSeparator = separator(sd, QLatin1Char('/'));
    s.timeSeparator = separator(st, QLatin1Char(':'));
    s.shortDateFormat = toExporterDateFormat(sd);
    s.longDateFormat = toExporterDateFormat(locale.dateFormat(QLocale::LongFormat));
    s.shortTimeFormat = toExporterDateFormat(st);
    s.longTimeFormat = toExporterDateFormat(locale.timeFormat(QLocale::LongFormat));
    return s;
}

// Compiling happens only here, so the tokens always match m_pattern. A default-constructed format
// has no tokens and writes nothing.
DateTimeFormat::DateTimeFormat(const QString& pattern) : m_pattern(pattern)
{
    compile();
}

// Goes through the pattern in runs of one letter, ignoring case; the length of the run selects the
// width or the variant.
void DateTimeFormat::compile()
{
    const QString& p = m_pattern;
    // Separators, literal text and am/pm markers leave this set, so mm in hh:mm is minutes. The
    // minutes clear it, so a further mm is the month.
    bool lastWasHour = false;
    // Adjacent literals are joined into one token.
    auto literal = [&](const QString& text) {
        if (!m_tokens.isEmpty() && m_tokens.last().kind == Kind::Literal)
            m_tokens.last().text += text;
        else
            m_tokens.append(Token{Kind::Literal, 1, text});
    };
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        const QChar lc = c.toLower();
        qsizetype n = 1;
        while (i + n < p.size() && p[i + n].toLower() == lc)
            ++n;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Only the same kind of quote closes the text, which lets "'" yield an apostrophe.
            // Without a closing quote the rest of the pattern is literal.
            qsizetype j = i + 1;
            while (j < p.size() && p[j] != c)
                ++j;
            literal(p.mid(i + 1, j - i - 1));
            i = j + 1;
            continue;
        }
        if (lc == QLatin1Char('a')) {
            for (const char* marker : {"am/pm", "a/p", "ampm"}) {
                const QString m = QString::fromLatin1(marker);
                if (p.mid(i, m.size()).compare(m, Qt::CaseInsensitive) == 0) {
                    m_tokens.append(Token{Kind::AmPm, 1, p.mid(i, m.size())});
                    // Holds for the whole format, because the hour usually comes before its
                    // marker, as in h:nn am/pm.
                    m_twelveHour = true;
                    i += m.size();
                    // i is already past the marker, so the i += n below must be skipped.
                    goto next;
                }
            }
            // Takes one letter and not the run, so that the marker in "aam/pm" is still found at
            // the second a.
            literal(QString(c));
            ++i;
            continue;
        }
        switch (lc.unicode()) {
        case 'd':
            // Names store n - 2, so ddd gives 1 (short) and dddd gives 2 (long).
            if (n <= 2)
                m_tokens.append(Token{Kind::Day, int(n), {}});
            else if (n <= 4)
                m_tokens.append(Token{Kind::DayName, int(n) - 2, {}});
            else if (n == 5)
                m_tokens.append(Token{Kind::ShortDate, 1, {}});
            else
                m_tokens.append(Token{Kind::LongDate, 1, {}});
            lastWasHour = false;
            break;
        case 'm':
            if (lastWasHour && n <= 2)
                m_tokens.append(Token{Kind::Minute, int(n), {}});
            else if (n <= 2)
                m_tokens.append(Token{Kind::Month, int(n), {}});
            else
                m_tokens.append(Token{Kind::MonthName, n == 3 ? 1 : 2, {}});
            lastWasHour = false;
            break;
        case 'y':
            m_tokens.append(Token{Kind::Year, n <= 2 ? 2 : 4, {}});
            lastWasHour = false;
            break;
        case 'h':
            m_tokens.append(Token{Kind::Hour, n >= 2 ? 2 : 1, {}});
            lastWasHour = true;
            break;
        case 'n':
            m_tokens.append(Token{Kind::Minute, n >= 2 ? 2 : 1, {}});
            lastWasHour = false;
            break;
        case 's':
            m_tokens.append(Token{Kind::Second, n >= 2 ? 2 : 1, {}});
            lastWasHour = false;
            break;
        case 'z':
            m_tokens.append(Token{Kind::MilliSecond, n >= 3 ? 3 : 1, {}});
            lastWasHour = false;
            break;
        case 't':
            m_tokens.append(Token{n >= 2 ? Kind::LongTime : Kind::ShortTime, 1, {}});
            lastWasHour = false;
            break;
        case 'c':
            m_tokens.append(Token{Kind::DateTimeBoth, 1, {}});
            lastWasHour = false;
            break;
        case '/':
            // One token for each character: "//" writes two separators.
            for (qsizetype k = 0; k < n; ++k)
                m_tokens.append(Token{Kind::DateSep, 1, {}});
            break;
        case ':':
            for (qsizetype k = 0; k < n; ++k)
                m_tokens.append(Token{Kind::TimeSep, 1, {}});
            break;
        default:
            literal(QString(n, c));
            break;
        }
        i += n;
    next:;
    }
}

QString DateTimeFormat::format(const DateTimeValue& value, const DateSymbols& symbols) const
{
    QString out;
    out.reserve(m_pattern.size() + 8);
    formatInto(out, value, symbols);
    return out;
}

// Appends to out and leaves its content alone, which the nested formats rely on. The patterns in
// sym must not hold the code that expands them: ddddd inside shortDateFormat would recurse without
// end.
void DateTimeFormat::formatInto(QString& out, const DateTimeValue& v, const DateSymbols& sym) const
{
    // Collects the digits from the last to the first, pads with zeros and writes them reversed.
    // The sign is not counted in the width: -5 with count 4 gives -0005.
    auto number = [&](int value, int count) {
        char buf[12];
        int n = 0;
        unsigned u = unsigned(value < 0 ? -value : value);
        do {
            buf[n++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        while (n < count)
            buf[n++] = '0';
        if (value < 0)
            out += QLatin1Char('-');
        while (n > 0)
            out += QLatin1Char(buf[--n]);
    };
    const QDate& d = v.date;
    const QTime& t = v.time;
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    for (const Token& tok : m_tokens) {
        switch (tok.kind) {
        case Kind::Literal:
            out += tok.text;
            break;
        case Kind::Day:
            number(day, tok.count);
            break;
        case Kind::DayName:
            out += sym.locale.dayName(d.dayOfWeek(),
                                      tok.count == 1 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case Kind::ShortDate:
            // The nested format has its own twelve-hour flag, so a marker in the outer pattern
            // does not change the hours written here.
            DateTimeFormat(sym.shortDateFormat).formatInto(out, v, sym);
            break;
        case Kind::LongDate:
            DateTimeFormat(sym.longDateFormat).formatInto(out, v, sym);
            break;
        case Kind::Month:
            number(month, tok.count);
            break;
        case Kind::MonthName:
            out += sym.locale.monthName(month, tok.count == 1 ? QLocale::ShortFormat
                                                              : QLocale::LongFormat);
            break;
        case Kind::Minute:
            number(t.minute(), tok.count);
            break;
        case Kind::Year:
            if (tok.count == 2)
                number(year % 100, 2);
            else
                number(year, 4);
            break;
        case Kind::Hour: {
            int h = t.hour();
            if (m_twelveHour) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            number(h, tok.count);
            break;
        }
        case Kind::Second:
            number(t.second(), tok.count);
            break;
        case Kind::MilliSecond:
            number(t.msec(), tok.count == 3 ? 3 : 1);
            break;
        case Kind::AmPm: {
            const bool pm = t.hour() >= 12;
            const QString& m = tok.text;
            // The length tells the three markers apart. The first two are cut from the text as
            // written, which keeps their case: A/P gives A or P.
            if (m.size() == 3) { // a/p
                out += pm ? m[2] : m[0];
            } else if (m.size() == 5) { // am/pm
                out += pm ? m.mid(3, 2) : m.left(2);
            } else { // ampm: the locale's texts
                out += pm ? sym.locale.pmText() : sym.locale.amText();
            }
            break;
        }
        case Kind::ShortTime:
            DateTimeFormat(sym.shortTimeFormat).formatInto(out, v, sym);
            break;
        case Kind::LongTime:
            DateTimeFormat(sym.longTimeFormat).formatInto(out, v, sym);
            break;
        case Kind::DateTimeBoth:
            DateTimeFormat(sym.shortDateFormat).formatInto(out, v, sym);
            // At midnight c writes the date alone.
            if (t.msecsSinceStartOfDay() != 0) {
                out += QLatin1Char(' ');
                DateTimeFormat(sym.longTimeFormat).formatInto(out, v, sym);
            }
            break;
        case Kind::DateSep:
            out += sym.dateSeparator;
            break;
        case Kind::TimeSep:
            out += sym.timeSeparator;
            break;
        }
    }
}

} // namespace calvenor::text
