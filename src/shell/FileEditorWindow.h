#pragma once

#include "sqledit/ui/SqlTextFrame.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QMenu;
class QTimer;
class QsciScintilla;

namespace calvenor::sqledit {
class CompletionList;
}

namespace calvenor::shell {

// The PHP/Java editor document window: an editable text with PHP (HTML) or Java highlighting,
// the file it shows kept as its editor path, the look of the options store, the code templates
// of "Utils/php.dci" ("Sql List", Ctrl+J) and a completion list (Ctrl+Space, or a moment after
// a typed "."). It stays open across reconnects. GUI thread only.
class FileEditorWindow : public QWidget
{
    Q_OBJECT
public:
    enum class Kind
    {
        Php,
        Java
    };
    // An empty editor of that kind.
    explicit FileEditorWindow(Kind kind, QWidget* parent = nullptr);
    // The file's text; ".php" gets the PHP highlighter, anything else the Java one.
    // Throws calvenor::Error when the file cannot be read.
    explicit FileEditorWindow(const QString& path, QWidget* parent = nullptr);

    QString text() const;
    QsciScintilla* editor() const { return m_editor; }
    Kind kind() const { return m_kind; }
    // The file the editor shows; empty before it was loaded or saved.
    QString path() const;
    // Makes `path` the editor's file: the caption is the path (PHP) or the bare file name (Java).
    void setEditorFileName(const QString& path);
    // Writes the text to `path` and makes it the editor's file. Throws calvenor::Error when the
    // file cannot be written; the editor stays modified then.
    void save(const QString& path);
    // What Yes of the question before a modified window closes runs (the main window's Save);
    // false keeps the window open.
    void setSaveHandler(std::function<bool()> handler) { m_saveHandler = std::move(handler); }
    // Heads the popup menu with the host's shared edit and search actions (found by name).
    void addHostActions(QWidget* host);
    QMenu* popupMenu() const { return m_popup; }

    // The templates of the code-template file; empty when it is missing.
    const QList<sqledit::CodeTemplate>& codeTemplates() const { return m_templates; }
    // "Sql List": the completion list becomes every template (shortcut, tab, description;
    // choosing one inserts its text) and opens at the caret.
    void showTemplateList();
    // Opens the completion list as it was last filled, with the items whose leading text (the
    // template's shortcut) goes on from the word left of the caret; typing narrows it further.
    void showCompletion();
    // The completion list's lines and what choosing each inserts (in place of the word typed).
    const QStringList& completionItems() const;
    void chooseCompletion(int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setKind(Kind kind);
    void loadCodeTemplates();

    QsciScintilla* m_editor;
    QMenu* m_popup;
    QTimer* m_completionTimer;
    QList<sqledit::CodeTemplate> m_templates;
    sqledit::CompletionList* m_completion;
    Kind m_kind = Kind::Php;
    std::function<bool()> m_saveHandler;
};

} // namespace calvenor::shell
