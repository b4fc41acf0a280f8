#pragma once

#include <QChar>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace calvenor::text {
struct DateSymbols;
}

namespace calvenor::importer {

// Number, date and time settings of an import, and the texts that mean true, false and null.
// Conversions take these explicitly; the process locale is never changed. The formats use the
// letters d, m, y, h, n (minutes), s, z and am/pm; "/" stands for dateSeparator and ":" for
// timeSeparator.
struct ImportFormats
{
    // The system locale's settings and the default texts "True", "False" and "Null".
    ImportFormats();
    explicit ImportFormats(const QLocale& locale);

    QChar decimalSeparator;
    QChar thousandSeparator;
    QString shortDateFormat;
    QString longDateFormat;
    QChar dateSeparator;
    QString shortTimeFormat;
    QString longTimeFormat;
    QChar timeSeparator;
    QStringList booleanTrue;
    QStringList booleanFalse;
    QStringList nullValues;

    // The date and time formats and separators for text::DateTimeFormat; names of days and
    // months are the system locale's.
    text::DateSymbols dateSymbols() const;

    bool operator==(const ImportFormats&) const = default;
};

// A Qt date or time format ("dd.MM.yyyy", "HH:mm") in the letters of ImportFormats.
QString formatFromQt(const QString& qtFormat);

struct Replacement
{
    QString textToFind;
    QString replaceWith;
    bool ignoreCase = false;

    QString displayName() const; // "find - replace"
    bool operator==(const Replacement&) const = default;
};

enum class QuoteAction
{
    None,
    Add,
    Remove
};
enum class CharCase
{
    None,
    Upper,
    Lower,
    UpperFirst,
    UpperFirstWord
};
// CharSet::Ansi reads the text as DOS (code page 850) characters taken for Windows-1252 ones
// and gives the right characters; CharSet::Oem does the reverse.
enum class CharSet
{
    None,
    Ansi,
    Oem
};

// The value settings of one destination column.
struct FieldFormat
{
    QString fieldName;
    int generatorValue = 0;
    int generatorStep = 0; // 0: no generator
    QString constantValue; // "''" stands for the empty text
    QString nullValue;     // "''" stands for the empty text
    QString defaultValue;
    QString leftQuote;
    QString rightQuote;
    QuoteAction quoteAction = QuoteAction::None;
    CharCase charCase = CharCase::None;
    CharSet charSet = CharSet::None;
    QList<Replacement> replacements;

    // True when nothing is set: no generator, no texts, first enumeration values, no replacement.
    bool isDefault() const;
    bool operator==(const FieldFormat&) const = default;
};

class FieldFormats
{
public:
    FieldFormat& add();
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    FieldFormat& operator[](int i) { return m_items[i]; }
    const FieldFormat& operator[](int i) const { return m_items[i]; }
    // Index of the first item whose field name equals `name` ignoring case; -1 when none.
    int indexByName(const QString& name) const;
    void remove(int i) { m_items.removeAt(i); }
    void clear() { m_items.clear(); }
    const QList<FieldFormat>& items() const { return m_items; }
    bool operator==(const FieldFormats&) const = default;

private:
    QList<FieldFormat> m_items;
};

// A counter of one run: the first value is start + step.
struct ValueGenerator
{
    QString name;
    int value = 0;
    int step = 0;

    int nextValue()
    {
        value += step;
        return value;
    }
};

class ValueGenerators
{
public:
    void add(const QString& name, int value, int step);
    // The first generator named `name` (trimmed, ignoring case), or null.
    ValueGenerator* findByName(const QString& name);
    void remove(int i) { m_items.removeAt(i); }
    void clear() { m_items.clear(); }
    int count() const { return int(m_items.size()); }

private:
    QList<ValueGenerator> m_items;
};

// --- text routines of the value pipeline ---

// Replaces `find` in `text` by `replace`: every occurrence or the first, ignoring case by the
// ASCII rule (a-z only) when asked. Empty text or find: nothing changes.
QString replaceText(const QString& text, const QString& find, const QString& replace,
                    bool allOccurrences, bool ignoreCase);
QString addQuotes(const QString& text, const QString& left, const QString& right);
// Drops a leading `left` and then a trailing `right`, each only when present.
QString removeQuotes(const QString& text, const QString& left, const QString& right);
QString UpperFirst(const QString& text);
// UpperFirst on every piece between single blanks.
QString UpperFirstWord(const QString& text);
// The character-set conversions of CharSet, character by character.
QString oemToAnsi(const QString& text);
QString ansiToOem(const QString& text);
// The text without any thousand separator.
QString removeThousandSeparators(const QString& text, QChar thousandSeparator);

// Runs one field's settings on a value (defaults, constants, replacements, quotes, case, code
// page). A generator, when the column has one, is applied by the importer instead.
QString applyFieldFormat(const QString& value, const FieldFormat& format);

} // namespace calvenor::importer
