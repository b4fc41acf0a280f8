#pragma once

#include <QDialog>

class QRadioButton;
class QTableWidget;

namespace calvenor::db {
class MemTable;
}

namespace calvenor::session {
class Session;
class SqlHistory;
} // namespace calvenor::session

namespace calvenor::widgets {
class DocumentHost;
}

namespace calvenor::sqledit {

class SqlTextFrame;

// The modal "SQL history": the recorded statements, the newest selected, the current one shown
// in a read-only SQL text frame. "Copy" closes with Accepted ("SQL editor") or ResultClipboard
// ("Clipboard"); the caller acts on sqlText().
class SqlHistoryDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ResultClipboard = 2;

    // session and host serve the statement's SQL text frame (host may be null).
    SqlHistoryDialog(session::Session& session, widgets::DocumentHost* host,
                     QWidget* parent = nullptr);

    // Reloads the history file into table (a missing file is created empty) and lists its rows,
    // the newest current. A file that cannot be read is shown and leaves the list as it was.
    void setHistoryTable(db::MemTable* table, session::SqlHistory* history);
    QString sqlText() const;

private:
    void fillGrid();
    void showRow(int row);

    db::MemTable* m_table = nullptr;
    SqlTextFrame* m_fraSQL;
    QTableWidget* m_grid;
    QRadioButton* m_toEditor;
    QRadioButton* m_toClipboard;
};

// The "SQL History" action: shows the dialog over the session's history; "SQL editor" puts the
// chosen statement in place of the selection of the focused SQL editor, "Clipboard" puts it on
// the clipboard.
void showSQLHistory(session::Session& session, widgets::DocumentHost& host);

} // namespace calvenor::sqledit
