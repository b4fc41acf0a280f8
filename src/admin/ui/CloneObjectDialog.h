#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace calvenor {
class Job;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// "Clone object": copies one table of the current database under a new name in the same
// database, structure only or with its rows (CREATE TABLE ... LIKE, INSERT ... SELECT *). Names
// are back-quoted; nothing of the table's text or data is rewritten. A statement the server
// refuses is shown and the dialog stays open; a copy whose rows could not be copied is dropped
// again. The table list is read in the background; the copy is made in the user's session, through
// its queue. GUI thread only.
class CloneObjectDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CloneObjectDialog(session::Session& session, QWidget* parent = nullptr);

    // Shows the dialog modally ("Clone object" of the main window).
    static int run(session::Session& session, QWidget* parent);

    // Reads the current database's tables into the list in the background (on show); OK waits.
    void fillTables();
    // The table list is being read, or the copy is being made.
    bool isLoading() const { return !m_read.isNull(); }
    bool isRunning() const { return !m_clone.isNull(); }

    QTreeWidget* fraListView() const { return m_list; }
    QLineEdit* ednewname() const { return m_newName; }
    QCheckBox* chkdata() const { return m_data; }
    QPushButton* btnOk() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnOkClick();

    session::Session& m_session;
    QTreeWidget* m_list;
    QLineEdit* m_newName;
    QCheckBox* m_data;
    QPushButton* m_ok;
    bool m_filled = false;
    QPointer<Job> m_read;  // the table list
    QPointer<Job> m_clone; // the copy, in the session's queue
};

} // namespace calvenor::admin
