#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QsciScintilla;

namespace calvenor {
class Job;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::sqledit {
class SqlTextFrame;
}

namespace calvenor::admin {

// "New Trigger": creates a trigger on a table from a name, a timing, an event and a body. The
// trigger and its table are both named with the chosen database, back-quoted. The lists are read
// in the background; the trigger is created in the user's session, through its queue. A statement
// the server refuses leaves the dialog open. GUI thread only.
class TriggerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TriggerDialog(session::Session& session, QWidget* parent = nullptr);

    // Shows the dialog modally ("New Trigger" of the main window).
    static int run(session::Session& session, QWidget* parent);

    QString buildCreateTrigger() const;
    // Reads the database list in the background and selects the current database (FormShow),
    // then its tables as cobodbChange.
    void fillDatabases();
    // Reads the tables of the chosen database in the background and selects the first; a read on
    // its way gives way to it. Until the lists arrive they say "Loading..." and OK is disabled.
    void cobodbChange();
    // A list is being read.
    bool isLoading() const { return !m_read.isNull(); }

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
    void startRead(bool withDatabases);
    static void showLoading(QComboBox* combo);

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
    QPointer<Job> m_read;
    bool m_readingDatabases = false;
};

} // namespace calvenor::admin
