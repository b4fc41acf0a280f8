#pragma once

#include <QStatusBar>

class QLabel;
class QsciScintilla;

namespace calvenor::shell {

// The status bar of the PHP/Java editor window (`stbaPHP`): panel 0 the editor's state (caret
// "  line:column", "Modified" / "Not modified", "Insert" / "Overwrite"), panel 1 the file's path.
class EditorStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    EditorStatusBar(QsciScintilla* editor, QWidget* parent = nullptr);

    // Adds the bar below the window's editor unless the window has one already.
    static EditorStatusBar* attach(QWidget* window, QsciScintilla* editor);

    QString stateText() const;
    QString pathText() const;
    void setPath(const QString& path);

private:
    QsciScintilla* m_editor;
    QLabel* m_state;
    QLabel* m_path;
};

} // namespace calvenor::shell
