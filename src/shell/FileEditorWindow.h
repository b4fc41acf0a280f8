#pragma once

#include <QWidget>

class QsciScintilla;

namespace calvenor::shell {

// The document window that shows a file opened from the command line, a hand-over or the main
// window, until the SQL and PHP/Java editor windows take this over: the file's text, read-only,
// SQL highlighted for ".sql"; the caption is the path. It stays open across reconnects.
class FileEditorWindow : public QWidget
{
    Q_OBJECT
public:
    // Throws calvenor::Error when the file cannot be read.
    explicit FileEditorWindow(const QString& path, QWidget* parent = nullptr);
    QString text() const;

private:
    QsciScintilla* m_editor;
};

} // namespace calvenor::shell
