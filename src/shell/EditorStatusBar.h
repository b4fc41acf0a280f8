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

protected:
    // The Insert key changes the editor's mode without a view update: seen when it is released.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After the editor updated its view: a changed insert mode or read-only state shows the
    // insert-mode text (after the caret text of the same update).
    void editorUpdated();
    void showInsertMode();

    QsciScintilla* m_editor;
    bool m_overwrite = false;
    bool m_readOnly = false;
    QLabel* m_state;
    QLabel* m_path;
};

} // namespace calvenor::shell
