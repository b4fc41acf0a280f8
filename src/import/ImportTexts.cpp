/*
 * Supplies the importer's message texts and small text helpers, and cuts delimited text into
 * fields. Messages come from a text table and get their placeholders filled in order. The
 * delimited reading is a state machine whose state and unfinished field survive between scan()
 * calls, so one record can span several pieces of text. finish() has to end each record, because
 * it delivers the last field and resets the state; splitDelimitedLine does the whole pass for a
 * single line.
 */
#include "import/ImportTexts.h"

#include "platform/IniFile.h"
#include "platform/TextTable.h"

namespace calvenor::importer {

QString importText(int id)
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("import"));
    return table.text(QString::number(id)).left(1023);
}

// Goes through the pattern once and copies the arguments unscanned, so a "%s" inside an argument
// stays as text. "%s: %d%%" with the arguments "a" and "5" gives "a: 5%". A placeholder beyond the
// last argument gives nothing, surplus arguments are ignored, and a "%" before any other character
// is kept.
QString formatText(const QString& pattern, const QStringList& args)
{
    QString out;
    out.reserve(pattern.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar k = pattern[i + 1];
            if (k == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (k == QLatin1Char('s') || k == QLatin1Char('d')) {
                out += next < args.size() ? args[next] : QString();
                ++next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString importText(int id, const QStringList& args)
{
    return formatText(importText(id), args);
}

const MonthNames& englishMonthNames()
{
    static const MonthNames names{
        {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
         QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
         QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"),
         QStringLiteral("Dec")},
        {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
         QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"),
         QStringLiteral("July"), QStringLiteral("August"), QStringLiteral("September"),
         QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")}};
    return names;
}

QString charToDisplay(QChar c)
{
    const ushort code = c.unicode();
    if (code >= 33 && code <= 127)
        return QString(c);
    return QLatin1Char('#') + QString::number(code);
}

QChar displayToChar(const QString& text, QChar defaultChar)
{
    if (text.isEmpty())
        return defaultChar;
    if (text.size() == 1)
        return text[0];
    // A lone "#" has already been returned as itself by the length test above, so here at least
    // one character follows it: "#59" gives ";".
    if (text.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = text.mid(1).toUInt(&ok);
        // Codes beyond one byte are kept whole, so every character reads back as written.
        return ok && code <= 0xFFFF ? QChar(char16_t(code)) : QChar(char16_t(0));
    }
    return defaultChar;
}

QChar localeListSeparator(const QLocale& locale)
{
    // With a decimal comma, a comma between list items could not be told from one inside a number.
    return locale.decimalPoint() == QLatin1String(",") ? QLatin1Char(';') : QLatin1Char(',');
}

void clearIniFile(IniFile& ini)
{
    for (const QString& section : ini.sections())
        ini.eraseSection(section);
}

QString trimControls(const QString& text)
{
    if (text.isEmpty() || (text.front().unicode() > 32 && text.back().unicode() > 32))
        return text; // shared, no copy
    return trimControls(QStringView(text));
}

// The result points into `text` and must not outlive it. A text of blanks alone moves `begin` up
// to `end` and gives an empty view.
QStringView trimmedControlsView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin);
}

QString trimControls(QStringView text)
{
    return trimmedControlsView(text).toString();
}

void DelimitedScanner::reset()
{
    m_state = State::FieldStart;
    m_field.clear();
}

// With `fields` null just the state is followed and no characters are collected, which is enough
// for insideQuotes().
void DelimitedScanner::scan(QStringView text, QStringList* fields)
{
    const bool quoting = m_quote.unicode() != 0;
    // Characters of the current field are taken as runs of the text, not one by one.
    qsizetype runStart = -1;
    auto flushRun = [&](qsizetype end) {
        if (runStart >= 0 && fields)
            m_field += text.sliced(runStart, end - runStart);
        runStart = -1;
    };
    auto keep = [&](qsizetype i) {
        if (runStart < 0)
            runStart = i;
    };
    auto endField = [&](qsizetype i) {
        flushRun(i);
        if (fields)
            fields->append(m_field);
        m_field.clear();
        m_state = State::FieldStart;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (m_state) {
        case State::FieldStart:
            if (quoting && c == m_quote) {
                m_state = State::Quoted;
                break;
            }
            // The first character is judged again as an unquoted one, so a separator right at the
            // start ends an empty field.
            m_state = State::Unquoted;
            [[fallthrough]];
        case State::Unquoted:
            if (c == m_separator)
                endField(i);
            else
                keep(i);
            break;
        case State::Quoted:
            if (c == m_quote) {
                // The run ends before the quote, which keeps the quote out of the field.
                flushRun(i);
                m_state = State::AfterQuote;
            } else {
                keep(i);
            }
            break;
        case State::AfterQuote:
            if (c == m_quote) {
                // With a double quote and a comma, "a""b",c gives a"b and c: the run a is flushed
                // at the second quote, and the third quote starts the new run "b.
                keep(i); // a doubled quote is one quote
                m_state = State::Quoted;
            } else if (c == m_separator) {
                endField(i);
            } else {
                m_state = State::AfterClosing;
            }
            break;
        case State::AfterClosing:
            if (c == m_separator)
                endField(i);
            break;
        }
    }
    // The open run refers to this call's text, so it must move into m_field before the next call
    // brings another text.
    flushRun(text.size());
}

void DelimitedScanner::finish(QStringList* fields)
{
    if (fields)
        fields->append(m_field);
    reset();
}

void splitDelimitedLine(QStringView line, QChar quote, QChar separator, QStringList& list)
{
    if (separator.unicode() == 0)
        return;
    list.clear();
    DelimitedScanner scanner(quote, separator);
    scanner.scan(line, &list);
    scanner.finish(&list);
}

} // namespace calvenor::importer
