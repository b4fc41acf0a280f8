/*
 * Copies, loads and stores the text colour, background and end-of-line fill of a QScintilla lexer,
 * one style at a time. The three public functions walk the style numbers 0 to 127 and skip those
 * with an empty description, which is how QScintilla marks a style the lexer does not use. Loading
 * and saving build their keys with the same helpers, so a value saved for a style is found again
 * under that style's number.
 */
#include "shell/HighlighterSettings.h"

#include "resources/session/OptionNames.h"

#include <QFile>
#include <QSettings>
#include <Qsci/qscilexer.h>

namespace calvenor::shell {

namespace {

// Style numbers a highlighter may use.
constexpr int StyleCount = 128;

QSettings openSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Drovane"),
                     QStringLiteral("MySQL Calvenor"));
}

// QSettings takes a backslash in a group name for a separator; without them the name stays one
// flat group.
QString group()
{
    QString name = session::opt::HighlighterKey;
    return name.remove(QLatin1Char('\\'));
}

QString key(int style, const char* what)
{
    return QStringLiteral("style%1/").arg(style) + QLatin1String(what);
}

bool described(const QsciLexer& lexer, int style)
{
    return !lexer.description(style).isEmpty();
}

} // namespace

void copyHighlighter(const QsciLexer& from, QsciLexer& to)
{
    for (int style = 0; style < StyleCount; ++style) {
        if (!described(from, style) || !described(to, style))
            continue;
        to.setColor(from.color(style), style);
        to.setPaper(from.paper(style), style);
        to.setEolFill(from.eolFill(style), style);
    }
}

void loadHighlighter(QsciLexer& lexer)
{
    QSettings settings = openSettings();
    settings.beginGroup(group());
    for (int style = 0; style < StyleCount; ++style) {
        if (!described(lexer, style))
            continue;
        bool ok = false;
        // A missing or non-numeric value clears ok, and the lexer then keeps the colour it has.
        const uint color = settings.value(key(style, "color")).toUInt(&ok);
        if (ok)
            lexer.setColor(QColor::fromRgba(color), style);
        const uint paper = settings.value(key(style, "paper")).toUInt(&ok);
        if (ok)
            lexer.setPaper(QColor::fromRgba(paper), style);
        const QVariant fill = settings.value(key(style, "eolfill"));
        if (fill.isValid())
            lexer.setEolFill(fill.toBool(), style);
    }
}

void saveHighlighter(const QsciLexer& lexer)
{
    QSettings settings = openSettings();
    settings.beginGroup(group());
    for (int style = 0; style < StyleCount; ++style) {
        if (!described(lexer, style))
            continue;
        settings.setValue(key(style, "color"), lexer.color(style).rgba());
        settings.setValue(key(style, "paper"), lexer.paper(style).rgba());
        settings.setValue(key(style, "eolfill"), lexer.eolFill(style) ? 1 : 0);
    }
    settings.endGroup();
    // sync() writes the values out now, so the permissions set next apply to a file that exists.
    settings.sync();
    QFile::setPermissions(settings.fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace calvenor::shell
