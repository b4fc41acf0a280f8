#pragma once

#include "platform/Error.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace calvenor {
class IniFile;
}

namespace calvenor::importer {

// The importer's error: configuration checks, reader failures and row errors carry their text.
class ImportError : public Error
{
public:
    using Error::Error;
};

// The import text with this id (":/import/strings.json", ids 24000-24213 and the importer's own
// messages); an unknown id gives "". Placeholders: %s text, %d number, in order.
QString importText(int id);
// A text with its "%s" and "%d" placeholders replaced by args in order; "%%" gives "%".
QString formatText(const QString& pattern, const QStringList& args);
// importText(id) formatted with args.
QString importText(int id, const QStringList& args);

// The English month names, the only names date masks know.
struct MonthNames
{
    QStringList shortNames; // 12 entries, January first
    QStringList longNames;
};
const MonthNames& englishMonthNames();

// A separator character as settings show it: itself for codes 33..127, else "#" and its
// decimal code ("#9" for a tab, "#0" for none).
QString charToDisplay(QChar c);
// The reverse: empty -> defaultChar; one character -> itself; "#n" -> the character with code n
// (unreadable n -> code 0); anything else -> defaultChar.
QChar displayToChar(const QString& text, QChar defaultChar);
// The list separator of a locale: ";" where the decimal separator is a comma, else ",".
QChar localeListSeparator(const QLocale& locale = QLocale::system());

// Erases every section of an INI file.
void clearIniFile(IniFile& ini);

// The text without surrounding blanks and control characters (codes up to 32).
QStringView trimmedControlsView(QStringView text);
QString trimControls(QStringView text);
QString trimControls(const QString& text);

// Reads one delimited line field by field. `quote` code 0 means no quoting; a separator of code 0
// leaves the list as it is. A quote only opens a field at its start; inside a quoted field a
// doubled quote is a literal quote and text after the closing quote is dropped up to the next
// separator. An empty line gives one empty field.
void splitDelimitedLine(QStringView line, QChar quote, QChar separator, QStringList& list);

// The state of the delimited-line reading at a point of the text, to tell whether a line ends
// inside a quoted field (the record then goes on with the next line).
class DelimitedScanner
{
public:
    DelimitedScanner(QChar quote, QChar separator) : m_quote(quote), m_separator(separator) {}
    // Reads text on from the current state; fields that end are appended to `fields` when given.
    void scan(QStringView text, QStringList* fields);
    // Ends the record: the current field becomes the last one.
    void finish(QStringList* fields);
    // True while the text read so far ends inside an open quoted field.
    bool insideQuotes() const { return m_state == State::Quoted; }
    void reset();

private:
    enum class State
    {
        FieldStart,
        Unquoted,
        Quoted,
        AfterQuote,
        AfterClosing
    };
    QChar m_quote;
    QChar m_separator;
    State m_state = State::FieldStart;
    QString m_field;
};

} // namespace calvenor::importer
