/*
 * Builds the number, date and time settings of an import from a locale and runs single values
 * through the settings of their column. A locale's patterns go through formatFromQt into the
 * letters used here, while the separators are picked from the untranslated patterns.
 * applyFieldFormat is the centre of the value side: it settles which text counts (value, default
 * or constant) and then passes it through the replacement, quote, case and code page routines in a
 * fixed order. Those routines keep no state and return new texts; the lists of field formats and
 * generators hand out references into their own storage.
 */
#include "import/ImportFormats.h"

#include "import/ImportTexts.h"
#include "import/ImportConstants.h"
#include "text/DateTimeFormat.h"

namespace calvenor::importer {

namespace {

// Only the first UTF-16 unit of a longer separator is kept, as the settings hold a single QChar.
QChar firstChar(const QString& s, QChar fallback)
{
    return s.isEmpty() ? fallback : s[0];
}

// The first character of a format that is neither a format letter nor part of a quoted text.
QChar separatorOf(const QString& format, QChar fallback)
{
    // Quotes are tracked so that punctuation inside literal text is not taken for the separator.
    // This expects Qt's single quotes, so it must be given the locale's own pattern and not the
    // result of formatFromQt: "dd.MM.yyyy" gives ".".
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && c != QLatin1Char(' '))
            return c;
    }
    return fallback;
}

// The upper halves of code pages 850 and Windows-1252 (0x80..0xFF), as Unicode.
constexpr char16_t Cp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};
// Has 32 entries only, for 0x80..0x9F, because from 0xA0 on a Windows-1252 byte equals its Unicode
// value. The five bytes without a character stand for themselves, so every byte has an entry.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Expects a byte of 0..255. It shares its signature with cp850Char so that recode can take either
// one for either direction.
char16_t cp1252Char(int byte)
{
    if (byte < 0x80)
        return char16_t(byte);
    return byte < 0xA0 ? Cp1252High[byte - 0x80] : char16_t(byte);
}

char16_t cp850Char(int byte)
{
    return byte < 0x80 ? char16_t(byte) : Cp850High[byte - 0x80];
}

// Each character that code page `from` can hold is replaced by the character that its byte
// stands for in code page `to`; the rest stay.
QString recode(const QString& text, char16_t (*from)(int), char16_t (*to)(int))
{
    QString out = text;
    for (QChar& c : out) {
        // Both code pages agree with ASCII below 0x80, so these characters need no search.
        if (c.unicode() < 0x80)
            continue;
        for (int b = 0x80; b < 0x100; ++b) {
            if (from(b) == c.unicode()) {
                c = QChar(to(b));
                // Stopping here keeps a character from being converted twice. From 1252 to 850,
                // U+201A (byte 0x82) becomes U+00E9; searching on would find that at byte 0xE9 and
                // turn it into U+00DA.
                break;
            }
        }
    }
    return out;
}

} // namespace

ImportFormats::ImportFormats() : ImportFormats(QLocale::system()) {}

ImportFormats::ImportFormats(const QLocale& locale)
    : decimalSeparator(firstChar(locale.decimalPoint(), QLatin1Char('.'))),
      thousandSeparator(firstChar(locale.groupSeparator(), QLatin1Char(','))),
      shortDateFormat(formatFromQt(locale.dateFormat(QLocale::ShortFormat))),
      longDateFormat(formatFromQt(locale.dateFormat(QLocale::LongFormat))),
      dateSeparator(separatorOf(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('/'))),
      shortTimeFormat(formatFromQt(locale.timeFormat(QLocale::ShortFormat))),
      longTimeFormat(formatFromQt(locale.timeFormat(QLocale::LongFormat))),
      timeSeparator(separatorOf(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'))),
      booleanTrue{importText(ids::BooleanTrueText)},
      booleanFalse{importText(ids::BooleanFalseText)}, nullValues{importText(ids::NullText)}
{
}

text::DateSymbols ImportFormats::dateSymbols() const
{
    text::DateSymbols symbols;
    // The names follow the system locale even when this object was built from another one; the
    // separators and patterns below are the object's own.
    symbols.locale = QLocale::system();
    symbols.dateSeparator = dateSeparator;
    symbols.timeSeparator = timeSeparator;
    symbols.shortDateFormat = shortDateFormat;
    symbols.longDateFormat = longDateFormat;
    symbols.shortTimeFormat = shortTimeFormat;
    symbols.longTimeFormat = longTimeFormat;
    return symbols;
}

// Works letter by letter, so repeat counts survive: "dd.MM.yyyy" becomes "dd.mm.yyyy" and "HH:mm"
// becomes "hh:nn". Letters and signs without a case of their own pass unchanged.
QString formatFromQt(const QString& qtFormat)
{
    QString out;
    for (qsizetype i = 0; i < qtFormat.size(); ++i) {
        const QChar c = qtFormat[i];
        if (c == QLatin1Char('\'')) {
            // Literal text moves from single to double quotes with its letters untranslated. A
            // quote that is never closed runs to the end of the format.
            const qsizetype end = qtFormat.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? qtFormat.size() : end;
            out += QLatin1Char('"') + qtFormat.mid(i + 1, stop - i - 1) + QLatin1Char('"');
            i = stop;
            continue;
        }
        switch (c.unicode()) {
        case 'M':
            out += QLatin1Char('m');
            break;
        // Lower-case m means months in the target letters, so minutes have to become n.
        case 'm':
            out += QLatin1Char('n');
            break;
        case 'H':
            out += QLatin1Char('h');
            break;
        case 'A':
        case 'a':
            out += QStringLiteral("ampm");
            // Takes the P of "AP" along with the A, so "h:mm AP" gives "h:nn ampm" with no stray
            // P.
            if (i + 1 < qtFormat.size() &&
                (qtFormat[i + 1] == QLatin1Char('P') || qtFormat[i + 1] == QLatin1Char('p')))
                ++i;
            break;
        case 't': // no time zone in these formats
            // The blanks that set off the zone go with it: "HH:mm:ss t" ends as "hh:nn:ss".
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            break;
        default:
            out += c;
        }
    }
    return out.trimmed();
}

QString Replacement::displayName() const
{
    return textToFind + QStringLiteral(" - ") + replaceWith;
}

// The field name is not looked at, so a named column without settings is still default. A new
// setting in FieldFormat has to be tested here too.
bool FieldFormat::isDefault() const
{
    return generatorValue == 0 && generatorStep == 0 && constantValue.isEmpty() &&
           nullValue.isEmpty() && defaultValue.isEmpty() && leftQuote.isEmpty() &&
           rightQuote.isEmpty() && quoteAction == QuoteAction::None && charCase == CharCase::None &&
           charSet == CharSet::None && replacements.isEmpty();
}

// The reference points into the list, so fill the item in before the next add, remove or clear,
// which may move or destroy it.
FieldFormat& FieldFormats::add()
{
    m_items.append(FieldFormat());
    return m_items.last();
}

// Unlike ValueGenerators::findByName, this does not trim: a name with blanks around it matches
// only the same blanks.
int FieldFormats::indexByName(const QString& name) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The value is stored before any step, so 10 with step 5 yields 15 first. A repeated name is kept
// as a further item, but findByName goes on returning the earlier one.
void ValueGenerators::add(const QString& name, int value, int step)
{
    m_items.append(ValueGenerator{name.trimmed(), value, step});
}

// Gives a pointer to the stored counter, not a copy, so that nextValue on it advances the run's
// count. It must not be kept across add, remove or clear.
ValueGenerator* ValueGenerators::findByName(const QString& name)
{
    const QString key = name.trimmed();
    for (ValueGenerator& g : m_items) {
        if (g.name.compare(key, Qt::CaseInsensitive) == 0)
            return &g;
    }
    return nullptr;
}

QString replaceText(const QString& text, const QString& find, const QString& replace,
                    bool allOccurrences, bool ignoreCase)
{
    // An empty find would match everywhere without moving the position on, and the loop below
    // would never end.
    if (text.isEmpty() || find.isEmpty())
        return text;
    // Folds a-z to A-Z by subtracting 32 and leaves other characters alone, so "ä" and "Ä" stay
    // different even when case is ignored.
    auto fold = [&](QChar c) {
        const char16_t u = c.unicode();
        return ignoreCase && u >= 'a' && u <= 'z' ? char16_t(u - 32) : u;
    };
    auto matchesAt = [&](qsizetype pos) {
        if (pos + find.size() > text.size())
            return false;
        for (qsizetype k = 0; k < find.size(); ++k) {
            if (fold(text[pos + k]) != fold(find[k]))
                return false;
        }
        return true;
    };
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (matchesAt(i)) {
            // The search goes on behind the match in the source text, never in the inserted text.
            // Replacing "a" by "aa" in "aba" therefore gives "aabaa" and ends.
            out += replace;
            i += find.size();
            if (!allOccurrences) {
                out += QStringView(text).mid(i);
                return out;
            }
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

// Existing quotes are not looked for, and an empty text becomes just the two quotes.
QString addQuotes(const QString& text, const QString& left, const QString& right)
{
    return left + text + right;
}

QString removeQuotes(const QString& text, const QString& left, const QString& right)
{
    QString out = text;
    if (!left.isEmpty() && out.startsWith(left))
        out.remove(0, left.size());
    // Tested on what the first step left, so a text that is one single quote character loses it
    // once and ends empty. Only one layer goes.
    if (!right.isEmpty() && out.endsWith(right))
        out.chop(right.size());
    return out;
}

QString UpperFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    // The rest is lowered as well: "hELLO wORLD" becomes "Hello world".
    return text.left(1).toUpper() + text.mid(1).toLower();
}

QString UpperFirstWord(const QString& text)
{
    // Splitting keeps empty pieces, so runs of blanks come back unchanged from the join. Other
    // white space does not start a new word.
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& w : words)
        w = UpperFirst(w);
    return words.join(QLatin1Char(' '));
}

// Finds the byte a character has in Windows-1252 and reads that byte as code page 850: U+201A is
// byte 0x82, which gives "é".
QString oemToAnsi(const QString& text)
{
    return recode(text, cp1252Char, cp850Char);
}

// The way back: "é" is byte 0x82 in code page 850 and becomes U+201A. A character that page lacks,
// such as the euro sign, stays.
QString ansiToOem(const QString& text)
{
    return recode(text, cp850Char, cp1252Char);
}

QString removeThousandSeparators(const QString& text, QChar thousandSeparator)
{
    // A null character means that no separator is set.
    if (thousandSeparator.unicode() == 0)
        return text;
    QString out = text;
    out.remove(thousandSeparator);
    return out;
}

QString applyFieldFormat(const QString& value, const FieldFormat& f)
{
    static const QString EmptyMarker = QStringLiteral("''");
    QString v = value;
    bool formatRest = true;
    // A null text has an effect only together with a default. With "NULL" and "0", the value
    // "null" becomes "0"; the marker '' matches an empty value.
    if (!f.defaultValue.isEmpty() && !f.nullValue.isEmpty()) {
        const bool isNull = (f.nullValue == EmptyMarker && v.isEmpty()) ||
                            v.compare(f.nullValue, Qt::CaseInsensitive) == 0;
        if (isNull) {
            v = f.defaultValue;
            formatRest = false;
        }
    }
    // Comes after the default and so overrides it, whatever the value was.
    if (!f.constantValue.isEmpty()) {
        v = f.constantValue == EmptyMarker ? QString() : f.constantValue;
        formatRest = false;
    }
    // Replacements work on source values only; a default or constant skips them but still gets the
    // quotes, case and code page below.
    if (formatRest) {
        for (const Replacement& r : f.replacements)
            v = replaceText(v, r.textToFind, r.replaceWith, true, r.ignoreCase);
    }
    switch (f.quoteAction) {
    case QuoteAction::Add:
        v = addQuotes(v, f.leftQuote, f.rightQuote);
        break;
    case QuoteAction::Remove:
        v = removeQuotes(v, f.leftQuote, f.rightQuote);
        break;
    case QuoteAction::None:
        break;
    }
    // Runs after the quotes, so letters within added quote texts change case too.
    switch (f.charCase) {
    case CharCase::Upper:
        v = v.toUpper();
        break;
    case CharCase::Lower:
        v = v.toLower();
        break;
    case CharCase::UpperFirst:
        v = UpperFirst(v);
        break;
    case CharCase::UpperFirstWord:
        v = UpperFirstWord(v);
        break;
    case CharCase::None:
        break;
    }
    if (v.isEmpty())
        return v;
    switch (f.charSet) {
    case CharSet::Ansi:
        return oemToAnsi(v);
    case CharSet::Oem:
        return ansiToOem(v);
    case CharSet::None:
        break;
    }
    return v;
}

} // namespace calvenor::importer
