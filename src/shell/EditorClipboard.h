#pragma once

#include <QByteArray>
#include <QString>

class QMimeData;
class QsciScintilla;

namespace calvenor::shell {

// The editor's selection rendered with its highlighter's colours and weights: an HTML document
// titled "Quillon HTML" and an RTF document titled "Quillon RTF".
QString editorSelectionHtml(QsciScintilla* editor);
QByteArray editorSelectionRtf(QsciScintilla* editor);
// The three clipboard formats of the selection: plain text, HTML and RTF.
QMimeData* editorSelectionMimeData(QsciScintilla* editor);
// Puts the selection on the clipboard in the three formats; without `keep` (Cut) the selection
// is removed afterwards.
void copyEditorSelection(QsciScintilla* editor, bool keep);

} // namespace calvenor::shell
