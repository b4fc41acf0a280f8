/*
 * Fills the "&" macros of statement templates and offers small text helpers for lists, flags,
 * digits, delimiters and versions. replaceMacro carries its scan position from call to call inside
 * MacroText; the helpers keep no state between calls. digitsOnly, removeChar and versionDigits all
 * run through filtered and differ only in the test they pass.
 */
#include "session/MacroTemplate.h"

#include "db/Connection.h"
#include "platform/Error.h"
#include "session/AppTexts.h"
#include "session/ProjectStrings.h"

namespace calvenor::session {

namespace {

template <typename Keep> QString filtered(const QString& text, Keep keep)
{
    QString out;
    for (QChar c : text) {
        if (keep(c))
            out += c;
    }
    return out;
}

} // namespace

void replaceMacro(const MacroText& Template, const QString& Name, const QString& Value,
                  const QString& QuoteFlag, MacroText& Result, const db::Connection* connection)
{
    const QString& text = Template.text();
    const qsizetype amp = text.indexOf(QLatin1Char('&'), Template.scanFrom());
    // An empty Name would match at every "&", so it is turned away here.
    if (amp < 0 || Name.isEmpty())
        return;
    // The first piece after "&" that equals Name is a match; Name is a prefix of the rest.
    if (QStringView(text).mid(amp + 1, Name.size()) != Name)
        return;
    // The flag is checked only after the macro matched, so a missing connection raises no error
    // for a macro that is not filled.
    const bool quote = QuoteFlag.toUpper() == projectString(ProjectString::QuoteYes);
    if (quote && !connection)
        throw Error(QStringLiteral("A quoted macro value needs the connection that sends it"));
    const QString inserted = quote ? connection->quoteString(Value) : Value;
    // Built apart from Result, since Template may be the same object and text still refers to it.
    MacroText out;
    out.m_text = text.left(amp) + inserted + text.mid(amp + 1 + Name.size());
    // Filling x with "&y" in "a=&x and b=&y" gives "a=&y and b=&y" with amp 2 and the next scan
    // from 4, so the next call finds the "&" at 11 and not the one in the value.
    out.m_scanFrom = amp + inserted.size();
    Result = out;
}

QString blankCharAt(const QString& Text, qsizetype position)
{
    if (position < 1 || position > Text.size())
        return Text;
    QString out = Text;
    out[position - 1] = QLatin1Char(' ');
    return out;
}

bool listHasString(const QStringList& List, const QString& Text)
{
    for (const QString& item : List) {
        // The locale's collation decides, so this can judge differently from the exact comparison
        // of ==.
        if (QString::localeAwareCompare(item, Text) == 0)
            return true;
    }
    return false;
}

void findListString(const QStringList& List, const QString& Text, QString& Found)
{
    for (const QString& item : List) {
        if (QString::localeAwareCompare(item, Text) == 0) {
            Found = item;
            return;
        }
    }
}

bool hasBracket(const QString& Text)
{
    return Text.contains(QLatin1Char('['));
}

bool yesNoToBool(const QString& Text)
{
    return Text.toUpper() == projectString(ProjectString::QuoteYes);
}

QString digitsOnly(const QString& Text)
{
    return filtered(Text, [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString textBefore(const QString& Text, QChar Delimiter)
{
    const qsizetype at = Text.indexOf(Delimiter);
    // Text without the delimiter counts wholly as "before", which is why textAfter gives an empty
    // string in that case.
    return at < 0 ? Text : Text.left(at);
}

QString textAfter(const QString& Text, QChar Delimiter)
{
    const qsizetype at = Text.indexOf(Delimiter);
    return at < 0 ? QString() : Text.mid(at + 1);
}

bool isPlainFileName(const QString& Text)
{
    static const QString forbidden = QStringLiteral("\"*./\\|");
    // An empty Text passes, as there is no character to object to.
    for (QChar c : Text) {
        if (forbidden.contains(c))
            return false;
    }
    return true;
}

QString removeChar(const QString& Text, QChar Character)
{
    return filtered(Text, [Character](QChar c) { return c != Character; });
}

QString versionDigits(const QString& Text)
{
    return filtered(Text, [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
    });
}

std::optional<int> majorVersionOf(const QString& versionText)
{
    // The digits the text starts with: they end at the first "." of a well-formed version.
    qsizetype end = 0;
    // Stopping after nine digits keeps the value at 999999999 or less, which fits an int; ten
    // digits could overflow and make toInt return 0.
    while (end < versionText.size() && versionText[end] >= QLatin1Char('0') &&
           versionText[end] <= QLatin1Char('9') && end < 9)
        ++end;
    if (end == 0)
        return std::nullopt;
    return versionText.left(end).toInt();
}

int strToInt(const QString& text)
{
    bool ok = false;
    // ok also turns false for an empty text and for a number outside the range of int.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Error(appText(AppText::NotAnInteger).arg(text));
    return value;
}

} // namespace calvenor::session
