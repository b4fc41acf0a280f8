#pragma once

#include <QObject>
#include <QString>

class QsciScintilla;

namespace calvenor::sqledit {

// How the gutter numbers the lines.
struct GutterNumbering
{
    bool shown = false;        // "Show Lines "
    bool autoSize = false;     // "Auto Size ": the width follows the line count
    bool leadingZeros = false; // "Show leading zeros"
    bool startAtZero = false;  // "Start at zero "
};

// The gutter text of a line (0-based) in a text of lineCount lines. Leading zeros fill the
// number to the digits of the largest number, at least four.
QString gutterLineText(int line, int lineCount, bool leadingZeros, bool startAtZero);

// Numbers an editor's lines in its first margin. Plain numbering from 1 is the editor's own;
// leading zeros or numbering from 0 are written as margin texts, for the lines on screen and
// some around them, again as the view scrolls or the line count changes, so that a long text
// costs no more than a short one.
class GutterNumbers : public QObject
{
    Q_OBJECT
public:
    // Applies the numbering to the editor, once or again when the options change.
    static void apply(QsciScintilla& editor, const GutterNumbering& numbering);

private:
    explicit GutterNumbers(QsciScintilla& editor);
    void setNumbering(const GutterNumbering& numbering);
    // Writes the texts of the lines in view when they are not written yet.
    void refresh();
    void linesChanged();
    void updateWidth();
    bool ownTexts() const
    {
        return m_numbering.shown && (m_numbering.leadingZeros || m_numbering.startAtZero);
    }

    QsciScintilla& m_editor;
    GutterNumbering m_numbering;
    // The lines whose texts are written, [m_writtenFrom, m_writtenTo); empty when none.
    int m_writtenFrom = 0;
    int m_writtenTo = 0;
    int m_widthDigits = 0;
};

} // namespace calvenor::sqledit
