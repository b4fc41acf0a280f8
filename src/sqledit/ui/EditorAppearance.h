#pragma once

class QsciScintilla;

namespace calvenor::sqledit {

// Applies the look the options store gives every text editor: gutter and line numbers (with
// leading zeros, from zero), extra line spacing, tab width, right edge and font. Stored numbers
// that are not numbers keep their defaults; the other options are still applied. Applied again,
// it changes an open editor to the options as they are now.
void applyEditorAppearance(QsciScintilla& editor);

} // namespace calvenor::sqledit
