#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QsciScintilla;

namespace calvenor::shell {

// What the search and replace dialogs last asked for; kept by the main window between searches.
struct EditorSearchState
{
    bool backwards = false;
    bool caseSensitive = false;
    bool fromCaret = false;
    bool selectionOnly = false;
    bool wholeWords = false;
    QString text;
    QStringList textHistory;
    QString replaceText;
    QStringList replaceHistory;
    // Whether the next search starts at the caret (set once a search ran) or covers the whole
    // text.
    bool currentFromCaret = false;
};

enum class ReplaceMode
{
    None,
    Once,
    All
};

// Searches the editor for the state's text: forwards from the end of the selection (or the
// caret), backwards from its start, or over the whole text when the state's current search is
// not from the caret; within the selection only when asked. A found text is selected (and
// replaced as `mode` says). Nothing found: a beep, and the selection collapses to its end
// (forwards) or start (backwards). Returns the number of matches found (replaced for All).
int searchEditor(QsciScintilla* editor, const EditorSearchState& state, bool backwards,
                 ReplaceMode mode);

// The "Search Text" dialog, or with `replace` the "Replace text" dialog, preset from the state;
// on OK (or "Replace &All") the state takes the dialog's values back.
class EditorSearchDialog : public QDialog
{
    Q_OBJECT
public:
    EditorSearchDialog(bool replace, const EditorSearchState& state, QWidget* parent = nullptr);
    // The dialog's values written into the state (histories get the texts in front).
    void readInto(EditorSearchState& state) const;
    // Once for OK, All for "Replace &All", None for a search dialog.
    ReplaceMode replaceMode() const { return m_mode; }

private:
    bool m_replace;
    ReplaceMode m_mode = ReplaceMode::None;
    QComboBox* m_text;
    QComboBox* m_replaceText = nullptr;
    QCheckBox* m_backwards;
    QCheckBox* m_caseSensitive;
    QCheckBox* m_wholeWords;
    QCheckBox* m_fromCaret;
    QCheckBox* m_selectionOnly;
};

} // namespace calvenor::shell
