#pragma once

class QsciLexer;

namespace calvenor::shell {

// The colours of the shared SQL highlighter, kept in the settings group "Highlighter" (the key
// "\Software\Drovane\MySQL Calvenor\Highlighter" of the options store): per style of the
// highlighter, "style<n>/color" and "style<n>/paper" as an ARGB number and "style<n>/eolfill".
// GUI thread only.

// Gives to every style of `to` that `from` describes the colour, background and end-of-line
// fill of that style in `from`.
void copyHighlighter(const QsciLexer& from, QsciLexer& to);
// Applies the stored settings; styles without stored values keep theirs.
void loadHighlighter(QsciLexer& lexer);
// Stores the settings of every described style.
void saveHighlighter(const QsciLexer& lexer);

} // namespace calvenor::shell
