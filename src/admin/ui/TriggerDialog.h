#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QsciScintilla;

namespace calvenor::session {
class Session;
}

namespace calvenor::sqledit {
class SqlTextFrame;
}

namespace calvenor::admin {

// "New Trigger": creates a trigger on a table from a name, a timing, an event and a body. The
// trigger and its table are both named with the chosen database, back-quoted. A statement the
// server refuses leaves the dialog open. GUI thread only.
class TriggerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TriggerDialog(session::Session& session, QWidget* parent = nullptr);

    // Shows the dialog modally ("New Trigger" of the main window).
    static int run(session::Session& session, QWidget* parent);

    QString buildCreateTrigger() const;
    // Fills the database list and selects the current database (FormShow).
    void fillDatabases();
    // Reloads the tables of the chosen database and selects the first.
    void cobodbChange();

    QComboBox* cobodb() const { return m_database; }
    QComboBox* coboTable() const { return m_table; }
    QLineEdit* edName() const { return m_name; }
    QComboBox* cobotrgtime() const { return m_time; }
    QComboBox* cobotrgEvent() const { return m_event; }
    QsciScintilla* synMemo() const { return m_memo; }
    QTabWidget* pacoTrg() const { return m_pages; }
    sqledit::SqlTextFrame* fraSQL() const { return m_fraSQL; }
    QPushButton* btnOk() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnOkClick();

    session::Session& m_session;
    QTabWidget* m_pages;
    QComboBox* m_database;
    QComboBox* m_table;
    QLineEdit* m_name;
    QComboBox* m_time;
    QComboBox* m_event;
    QsciScintilla* m_memo;
    sqledit::SqlTextFrame* m_fraSQL;
    QPushButton* m_ok;
    bool m_filled = false;
    QString m_tablesOf; // the database the table list was read from
};

} // namespace calvenor::admin
