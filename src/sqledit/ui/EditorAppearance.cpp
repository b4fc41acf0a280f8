/*
 * Reads the editor options from the store, each with its own default, and then sets them on one
 * editor. Line numbers are requested only when both the gutter and the show-lines option are on.
 * The font is built once and shared by the lexer, the editor and, if chosen, the margins. Nothing
 * is kept between calls.
 */
#include "sqledit/ui/EditorAppearance.h"

#include "sqledit/ui/EditorOptionValues.h"
#include "sqledit/ui/GutterNumbers.h"
#include "session/OptionsStore.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QFont>

namespace calvenor::sqledit {

void applyEditorAppearance(QsciScintilla& editor)
{
    const bool gutter = optionFlag(session::opt::GutterVisible, true);
    const bool autoSize = optionFlag(session::opt::AutoSize, false);
    const bool showLines = optionFlag(session::opt::ShowLines, false);
    const bool leadingZeros = optionFlag(session::opt::ShowLeadingZeros, false);
    const bool startAtZero = optionFlag(session::opt::StartAtZero, false);
    const bool gutterFont = optionFlag(session::opt::GutterFont, false);
    const int extraLines = optionNumber(session::opt::ExtraLines, 0);
    const int tabWidth = optionNumber(session::opt::TabWidth, 8);
    const int rightEdge = optionNumber(session::opt::RightEdge, 0);
    const QString fontName =
        session::readOptionString(session::opt::EditorFont, QStringLiteral("Courier New"));
    const int fontSize = optionNumber(session::opt::FontSize, 10);

    // Margin 1 stays defined either way; a width of 0 is what hides it.
    editor.setMarginWidth(1, gutter ? SymbolMarginWidth : 0);
    editor.SendScintilla(QsciScintilla::SCI_SETEXTRAASCENT, extraLines);
    editor.setTabWidth(tabWidth);
    editor.setEdgeColumn(rightEdge);
    // A column of 80 draws a line there, while 0 or a negative number turns the edge off.
    editor.setEdgeMode(rightEdge > 0 ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);

    QFont font(fontName, fontSize);
    font.setStyleHint(QFont::TypeWriter);
    // The styles of a lexer carry their own fonts and win over the editor's, so the lexer has to
    // get the font too.
    if (QsciLexer* lexer = editor.lexer())
        lexer->setFont(font);
    editor.setFont(font);
    if (gutterFont)
        editor.setMarginsFont(font);
    // After the fonts: the gutter's width is measured in its font.
    GutterNumbers::apply(editor, {gutter && showLines, autoSize, leadingZeros, startAtZero});
}

} // namespace calvenor::sqledit
