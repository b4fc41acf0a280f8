#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace calvenor::db {
class Connection;
}

namespace calvenor::session {

// A statement template on its way through replaceMacro: the text, and where the next macro may
// start. Everything before that point is either template text already passed or a value put
// in by an earlier call, so a value is never scanned again for macros.
class MacroText
{
public:
    MacroText(const QString& text = {}) : m_text(text) {} // NOLINT: a template is a MacroText
    MacroText(const char* text) : m_text(QString::fromUtf8(text)) {}

    const QString& text() const { return m_text; }
    operator const QString&() const { return m_text; } // NOLINT: usable wherever SQL text is
    qsizetype scanFrom() const { return m_scanFrom; }

private:
    friend void replaceMacro(const MacroText&, const QString&, const QString&, const QString&,
                             MacroText&, const db::Connection*);
    QString m_text;
    qsizetype m_scanFrom = 0;
};

// Fills the first "&" macro of Template (from where earlier values end) when that macro is Name:
// the name is compared as a prefix of the text after "&" ("user" matches "&user@&host" and
// "&userx"). Result receives the text with the macro replaced by Value, or, when QuoteFlag is
// "Y" or "y", by Value as a string literal made by `connection`, the one that will send the
// statement (a quoted value without one is an error). When the first macro is not Name, Result
// keeps what it held. Callers replace the macros of a template one call at a time in the order
// they stand, each call working on the last one's result; Template and Result may be the same
// object.
void replaceMacro(const MacroText& Template, const QString& Name, const QString& Value,
                  const QString& QuoteFlag, MacroText& Result,
                  const db::Connection* connection = nullptr);

// Text with the character at position (1-based) replaced by a blank; unchanged outside the text.
QString blankCharAt(const QString& Text, qsizetype position);
// True when an item equals Text (locale comparison).
bool listHasString(const QStringList& List, const QString& Text);
// Found receives the first item equal to Text (locale comparison); unchanged when none is.
void findListString(const QStringList& List, const QString& Text, QString& Found);
bool hasBracket(const QString& Text);
// True for "Y" or "y", false for anything else.
bool yesNoToBool(const QString& Text);
QString digitsOnly(const QString& Text);
// The characters before the first Delimiter; all of Text when there is none.
QString textBefore(const QString& Text, QChar Delimiter);
// The characters after the first Delimiter; empty when there is none.
QString textAfter(const QString& Text, QChar Delimiter);
// False when Text holds a double quote, "*", ".", "/", "\" or "|".
bool isPlainFileName(const QString& Text);
QString removeChar(const QString& Text, QChar Character);
// Only the digits and "." kept: "5.0.45-community-nt" gives "5.0.45".
QString versionDigits(const QString& Text);

// The server's major version: the integer before the first "." of its version text
// ("10.11.6-MariaDB" gives 10, "8.0.36" gives 8); none when the text does not start with one.
std::optional<int> majorVersionOf(const QString& versionText);

// The integer a text holds (blanks around it allowed); throws calvenor::Error
// "'abc' is not a valid integer value" otherwise.
int strToInt(const QString& text);

} // namespace calvenor::session
