/*
 * Translates number and date-time patterns into Excel format codes. Both translators scan the
 * pattern once from left to right, send known codes straight to the output and collect other
 * characters in a pending literal. That literal has to be flushed before any code is written,
 * otherwise text would land behind the code it precedes. Date patterns can also pull in the locale
 * patterns of the given symbols, which are translated by the same routine one level deeper.
 */
#include "export/xls/XlsFormatCodes.h"

namespace calvenor::exporter::xls {

namespace {

// Text shown as it is: in double quotes, a double quote itself escaped.
void appendLiteral(QString& out, QStringView text)
{
    // Empty text must add nothing, since flush is called before every code, mostly with no literal
    // pending.
    if (text.isEmpty())
        return;
    QString run;
    for (QChar c : text) {
        if (c == QLatin1Char('"')) {
            if (!run.isEmpty()) {
                out += QLatin1Char('"') + run + QLatin1Char('"');
                run.clear();
            }
            // A quote cannot stand inside a quoted run, so the run is closed around it: a"b
            // becomes "a"\""b".
            out += QStringLiteral("\\\"");
        } else {
            run += c;
        }
    }
    if (!run.isEmpty())
        out += QLatin1Char('"') + run + QLatin1Char('"');
}

// A quoted run starting at `i` (the quote character); `i` moves past its end.
QStringView quotedRun(QStringView text, qsizetype& i)
{
    // Only the same quote character closes the run, so '5"' yields 5". Without a closing quote the
    // rest of the pattern is taken as text and `i` ends at the size, which stops the caller's
    // loop.
    const QChar q = text[i];
    const qsizetype end = text.indexOf(q, i + 1);
    const qsizetype stop = end < 0 ? text.size() : end;
    QStringView inner = text.sliced(i + 1, stop - i - 1);
    i = end < 0 ? text.size() : end + 1;
    return inner;
}

bool isPlainNumberChar(QChar c)
{
    return QStringView(u"0#.,;%?()- ").contains(c);
}

// Counts equal letters from `i` in either case, so "Mmm" gives 3. `i` must be inside the text; the
// result is at least 1, which keeps the callers advancing.
int runOf(QStringView text, qsizetype i)
{
    const QChar c = text[i].toLower();
    int n = 0;
    while (i + n < text.size() && text[i + n].toLower() == c)
        ++n;
    return n;
}

bool startsWithCi(QStringView text, qsizetype i, QLatin1StringView word)
{
    return text.sliced(i).startsWith(word, Qt::CaseInsensitive);
}

// The listed separators go out bare; another one, such as "|", is quoted as text. A null separator
// writes nothing.
void appendSeparator(QString& out, QChar sep)
{
    if (sep == QLatin1Char('/') || sep == QLatin1Char(':') || sep == QLatin1Char('-') ||
        sep == QLatin1Char('.') || sep == QLatin1Char(' ') || sep == QLatin1Char(','))
        out += sep;
    else if (!sep.isNull())
        appendLiteral(out, QStringView(&sep, 1));
}

void translateDate(QString& out, QStringView f, const text::DateSymbols& sym, int depth);

// `depth` is 0 for the caller's pattern and grows by one for each locale pattern expanded inside
// it. With a "." date separator, "dd/mm/yyyy" gives "dd.mm.yyyy".
void translateDate(QString& out, QStringView f, const text::DateSymbols& sym, int depth)
{
    bool afterHour = false;
    QString literal;
    auto flush = [&] {
        appendLiteral(out, literal);
        literal.clear();
    };
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            literal += quotedRun(f, i);
            continue;
        }
        // The three half-day markers are tested before single letters, because the "m" in them
        // would otherwise be read as a month or minute code.
        if (startsWithCi(f, i, QLatin1StringView("am/pm"))) {
            flush();
            out += QStringLiteral("AM/PM");
            i += 5;
            continue;
        }
        if (startsWithCi(f, i, QLatin1StringView("ampm"))) {
            flush();
            out += QStringLiteral("AM/PM");
            i += 4;
            continue;
        }
        if (startsWithCi(f, i, QLatin1StringView("a/p"))) {
            flush();
            out += QStringLiteral("A/P");
            i += 3;
            continue;
        }
        const int n = runOf(f, i);
        // Expansion stops at depth 2, so a locale pattern that refers to itself, such as a short
        // date of "ddddd", ends instead of recursing forever. Pending text is flushed even when
        // nothing is expanded.
        auto expand = [&](const QString& pattern) {
            flush();
            if (depth < 2)
                translateDate(out, pattern, sym, depth + 1);
        };
        switch (lc.unicode()) {
        case 'd':
            // One to four letters are day codes that pass through; five stand for the short date
            // pattern, six or more for the long one.
            if (n >= 6)
                expand(sym.longDateFormat);
            else if (n == 5)
                expand(sym.shortDateFormat);
            else {
                flush();
                out += QString(n, QLatin1Char('d'));
            }
            i += n;
            continue;
        case 'm':
            flush();
            // Right after an hour "m" means minutes, as in Excel's own rule.
            out += QString(qMin(n, afterHour ? 2 : 4), QLatin1Char('m'));
            // An hour claims just one "m" run: in "hh:mm dd/mm" the first is minutes, the second
            // the month. The ":" between hour and minute leaves the flag alone.
            afterHour = false;
            i += n;
            continue;
        case 'n':
            flush();
            // "n" is minutes in the source pattern, but Excel has no such code and writes minutes
            // as "m": "hh:nn:ss" becomes "hh:mm:ss".
            out += QString(qMin(n, 2), QLatin1Char('m'));
            afterHour = false;
            i += n;
            continue;
        case 'y':
            flush();
            out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            i += n;
            continue;
        case 'h':
            flush();
            out += QString(qMin(n, 2), QLatin1Char('h'));
            afterHour = true;
            i += n;
            continue;
        case 's':
            flush();
            out += QString(qMin(n, 2), QLatin1Char('s'));
            i += n;
            continue;
        case 'z':
            flush();
            // Excel writes fractions of a second as zeros after the point, so "ss.zzz" becomes
            // "ss.000".
            out += n >= 3 ? QStringLiteral("000") : QStringLiteral("0");
            i += n;
            continue;
        case 't':
            expand(n >= 2 ? sym.longTimeFormat : sym.shortTimeFormat);
            afterHour = false;
            i += n;
            continue;
        case 'c':
            // Short date, a space, then long time. One character is consumed at a time, so "cc"
            // expands twice.
            expand(sym.shortDateFormat);
            out += QLatin1Char(' ');
            expand(sym.longTimeFormat);
            i += 1;
            continue;
        case '/':
            flush();
            appendSeparator(out, sym.dateSeparator);
            ++i;
            continue;
        case ':':
            flush();
            appendSeparator(out, sym.timeSeparator);
            ++i;
            continue;
        default:
            break;
        }
        // These characters need no quotes; keeping them out of the literal leaves "dd-mm" as it is
        // rather than dd"-"mm.
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
            c == QLatin1Char(',')) {
            flush();
            out += c;
        } else {
            literal += c;
        }
        ++i;
    }
    flush();
}

} // namespace

// Digits placeholders and punctuation pass through, other text is quoted: #,##0.00 € becomes
// #,##0.00 "€". Adjacent quoted and bare text merge into one literal, so 'k'g gives "kg".
QString excelNumberFormat(const QString& format)
{
    QString out;
    QString literal;
    auto flush = [&] {
        appendLiteral(out, literal);
        literal.clear();
    };
    const QStringView f(format);
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            literal += quotedRun(f, i);
            continue;
        }
        // "E" is an exponent only with a sign right after it, and is written in upper case:
        // "0.00e+00" becomes "0.00E+00". Any other "e" is ordinary text and gets quoted.
        if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < f.size() &&
            (f[i + 1] == QLatin1Char('+') || f[i + 1] == QLatin1Char('-'))) {
            flush();
            out += QLatin1Char('E');
            out += f[i + 1];
            i += 2;
            continue;
        }
        if (isPlainNumberChar(c)) {
            flush();
            out += c;
        } else {
            literal += c;
        }
        ++i;
    }
    flush();
    return out;
}

QString excelDateTimeFormat(const QString& format, const text::DateSymbols& symbols)
{
    QString out;
    translateDate(out, format, symbols, 0);
    return out;
}

} // namespace calvenor::exporter::xls
