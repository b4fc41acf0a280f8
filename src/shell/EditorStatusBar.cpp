/*
 * Follows an editor and shows its state and the file's path. Caret position, modified state and
 * insert mode share one label, so the latest event replaces what the others wrote. The constructor
 * connects the editor's signals and an event filter; showInsertMode also records the mode and the
 * read-only state, and editorUpdated compares with these to leave the label alone when neither
 * changed.
 */
#include "shell/EditorStatusBar.h"

#include "shell/ExtraTexts.h"

#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>

namespace calvenor::shell {

EditorStatusBar::EditorStatusBar(QsciScintilla* editor, QWidget* parent)
    : QStatusBar(parent), m_editor(editor), m_state(new QLabel), m_path(new QLabel)
{
    setObjectName(QStringLiteral("stbaPHP"));
    setSizeGripEnabled(false);
    m_state->setObjectName(QStringLiteral("stbaPHPState"));
    m_state->setMinimumWidth(100);
    m_state->setTextFormat(Qt::PlainText);
    m_path->setObjectName(QStringLiteral("stbaPHPPath"));
    m_path->setMinimumWidth(50);
    m_path->setTextFormat(Qt::PlainText);
    addWidget(m_state);
    addWidget(m_path, 1);
    // Records the mode and read-only state before a first update is compared with them.
    showInsertMode();
    connect(editor, &QsciScintilla::cursorPositionChanged, this, [this](int line, int index) {
        m_state->setText(QStringLiteral("  %1:%2").arg(line + 1).arg(index + 1));
    });
    connect(editor, &QsciScintilla::SCN_UPDATEUI, this, &EditorStatusBar::editorUpdated);
    editor->installEventFilter(this);
    connect(editor, &QsciScintilla::modificationChanged, this, [this](bool modified) {
        m_state->setText(extraText(modified ? "main.status.Modified" : "main.status.NotModified"));
    });
}

void EditorStatusBar::showInsertMode()
{
    m_overwrite = m_editor->overwriteMode();
    m_readOnly = m_editor->isReadOnly();
    m_state->setText(extraText(m_overwrite ? "main.status.Overwrite" : "main.status.Insert"));
}

void EditorStatusBar::editorUpdated()
{
    if (m_editor->overwriteMode() != m_overwrite || m_editor->isReadOnly() != m_readOnly)
        showInsertMode();
}

bool EditorStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert)
        editorUpdated();
    // The key is just watched, not consumed, so the editor still gets it.
    return QStatusBar::eventFilter(watched, event);
}

EditorStatusBar* EditorStatusBar::attach(QWidget* window, QsciScintilla* editor)
{
    if (!window || !editor)
        return nullptr;
    // A bar found anywhere below the window is returned as it is, even if it was made for another
    // editor.
    if (auto* existing = window->findChild<EditorStatusBar*>())
        return existing;
    auto* bar = new EditorStatusBar(editor, window);
    // Without a layout the bar is still a child of the window, but nothing places it.
    if (window->layout())
        window->layout()->addWidget(bar);
    return bar;
}

QString EditorStatusBar::stateText() const
{
    return m_state->text();
}

QString EditorStatusBar::pathText() const
{
    return m_path->text();
}

void EditorStatusBar::setPath(const QString& path)
{
    m_path->setText(QDir::toNativeSeparators(path));
    m_path->setToolTip(path);
}

} // namespace calvenor::shell
