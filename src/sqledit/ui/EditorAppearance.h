#pragma once

class QsciScintilla;

namespace calvenor::sqledit {

// Applies the look the options store gives every text editor: gutter and line numbers, extra
// line spacing, tab width, right edge and font. Stored numbers that are not numbers keep their
// defaults; the other options are still applied. Options with no counterpart in this editor
// ("Show leading zeros", "Start at zero ") are left to the editor's own behaviour.
void applyEditorAppearance(QsciScintilla& editor);

} // namespace calvenor::sqledit
