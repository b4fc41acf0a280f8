/*
 * Renders the editor's selection as plain text, HTML and RTF and puts the three on the clipboard.
 * The selection is first cut into runs of equal style; both rich formats walk these runs and ask
 * the highlighter for colour and weight, so they agree with each other. Positions are byte offsets
 * in Scintilla's document, not character counts. The clipboard data is built in full before a Cut
 * removes the selection it is read from.
 */
#include "shell/EditorClipboard.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QList>
#include <QMimeData>

namespace calvenor::shell {

namespace {

const QString HtmlTitle = QStringLiteral("Quillon HTML");
const QString RtfTitle = QStringLiteral("Quillon RTF");

// One run of text in one style.
struct StyledRun
{
    int style;
    QString text;
};

// Splits the selection into runs of one style in document order; empty when nothing is selected.
// With bytes 10 to 12 in style 5 and 13 to 15 in style 0, the selection 10..16 gives the runs
// 10..13 and 13..16.
QList<StyledRun> selectionRuns(QsciScintilla* editor)
{
    QList<StyledRun> runs;
    const long start = editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    const long end = editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
    if (start >= end)
        return runs;
    // Make sure the lexer has styled what is copied.
    editor->SendScintilla(QsciScintilla::SCI_COLOURISE, 0L, end);
    long runStart = start;
    int runStyle = int(editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, start));
    for (long pos = start;;) {
        // Steps over a whole character; adding one could stop inside a multi-byte UTF-8 character.
        const long next =
            pos < end ? editor->SendScintilla(QsciScintilla::SCI_POSITIONAFTER, pos) : end;
        // At the end there is no next character to ask about; -1 just fills the value, as reaching
        // the end closes the last run by itself.
        const int style =
            next < end ? int(editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, next)) : -1;
        if (next >= end || style != runStyle) {
            runs.append({runStyle, editor->text(int(runStart), int(next))});
            if (next >= end)
                break;
            runStart = next;
            runStyle = style;
        }
        pos = next;
    }
    return runs;
}

QColor styleColor(QsciScintilla* editor, int style)
{
    if (QsciLexer* lexer = editor->lexer())
        return lexer->color(style);
    return editor->palette().color(QPalette::Text);
}

bool styleBold(QsciScintilla* editor, int style)
{
    if (QsciLexer* lexer = editor->lexer())
        return lexer->font(style).bold();
    return false;
}

QString rtfEscaped(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\par\n");
        } else if (c == QLatin1Char('\r')) {
            continue;
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\tab ");
        } else if (c.unicode() > 127) {
            // RTF takes the UTF-16 unit as a signed 16-bit number: U+20AC is written as 8364,
            // U+FF01 (65281) as -255. The question mark is what a reader without Unicode support
            // shows instead.
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString editorSelectionHtml(QsciScintilla* editor)
{
    QString body;
    for (const StyledRun& run : selectionRuns(editor)) {
        QString style = QStringLiteral("color:%1").arg(styleColor(editor, run.style).name());
        if (styleBold(editor, run.style))
            style += QStringLiteral(";font-weight:bold");
        body += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, run.text.toHtmlEscaped());
    }
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + HtmlTitle +
           QStringLiteral("</title></head><body><pre style=\"font-family:monospace\">") + body +
           QStringLiteral("</pre></body></html>");
}

QByteArray editorSelectionRtf(QsciScintilla* editor)
{
    const QList<StyledRun> runs = selectionRuns(editor);
    QList<QColor> colors;
    for (const StyledRun& run : runs) {
        const QColor color = styleColor(editor, run.style);
        if (!colors.contains(color))
            colors.append(color);
    }
    // The lone semicolon is entry 0, the default colour, so the selection's colours count from 1:
    // the second one in the list is referred to as 2.
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}"
                                 "{\\colortbl ;");
    for (const QColor& c : colors)
        rtf +=
            QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    rtf += QStringLiteral("}{\\info{\\title ") + RtfTitle + QStringLiteral("}}\\f0\\fs20 ");
    for (const StyledRun& run : runs) {
        const bool bold = styleBold(editor, run.style);
        // The braces confine colour and weight to the run, and the blank ends the control words
        // without becoming text.
        rtf += QStringLiteral("{\\cf%1%2 ")
                   .arg(colors.indexOf(styleColor(editor, run.style)) + 1)
                   .arg(bold ? QStringLiteral("\\b") : QString());
        rtf += rtfEscaped(run.text) + QLatin1Char('}');
    }
    rtf += QLatin1Char('}');
    // Characters above 127 were escaped before, so Latin-1 loses nothing.
    return rtf.toLatin1();
}

QMimeData* editorSelectionMimeData(QsciScintilla* editor)
{
    auto* data = new QMimeData;
    data->setText(editor->selectedText());
    data->setHtml(editorSelectionHtml(editor));
    data->setData(QStringLiteral("text/rtf"), editorSelectionRtf(editor));
    return data;
}

void copyEditorSelection(QsciScintilla* editor, bool keep)
{
    // Without a selection the clipboard keeps what it has.
    if (!editor || !editor->hasSelectedText())
        return;
    // The clipboard takes ownership of the data.
    QApplication::clipboard()->setMimeData(editorSelectionMimeData(editor));
    if (!keep && !editor->isReadOnly())
        editor->removeSelectedText();
}

} // namespace calvenor::shell
