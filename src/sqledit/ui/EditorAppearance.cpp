#include "sqledit/ui/EditorAppearance.h"

#include "sqledit/ui/EditorOptionValues.h"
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
    const bool gutterFont = optionFlag(session::opt::GutterFont, false);
    const int extraLines = optionNumber(session::opt::ExtraLines, 0);
    const int tabWidth = optionNumber(session::opt::TabWidth, 8);
    const int rightEdge = optionNumber(session::opt::RightEdge, 0);
    const QString fontName =
        session::readOptionString(session::opt::EditorFont, QStringLiteral("Courier New"));
    const int fontSize = optionNumber(session::opt::FontSize, 10);

    editor.setMarginWidth(1, gutter ? SymbolMarginWidth : 0);
    editor.setMarginLineNumbers(0, gutter && showLines);
    const QString widest =
        autoSize ? QString::number(qMax(editor.lines(), 10)) : QStringLiteral("00000");
    editor.setMarginWidth(0, gutter && showLines ? widest : QString());
    if (!(gutter && showLines))
        editor.setMarginWidth(0, 0);
    editor.SendScintilla(QsciScintilla::SCI_SETEXTRAASCENT, extraLines);
    editor.setTabWidth(tabWidth);
    editor.setEdgeColumn(rightEdge);
    editor.setEdgeMode(rightEdge > 0 ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);

    QFont font(fontName, fontSize);
    font.setStyleHint(QFont::TypeWriter);
    if (QsciLexer* lexer = editor.lexer())
        lexer->setFont(font);
    editor.setFont(font);
    if (gutterFont)
        editor.setMarginsFont(font);
}

} // namespace calvenor::sqledit
