#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// "Clone object": copies one table of the current database under a new name in the same
// database, structure only or with its rows (CREATE TABLE ... LIKE, INSERT ... SELECT *). Names
// are back-quoted; nothing of the table's text or data is rewritten. A statement the server
// refuses is shown and the dialog stays open; a copy whose rows could not be copied is dropped
// again. GUI thread only.
class CloneObjectDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CloneObjectDialog(session::Session& session, QWidget* parent = nullptr);

    // Shows the dialog modally ("Clone object" of the main window).
    static int run(session::Session& session, QWidget* parent);

    // Fills the list with the current database's tables (on show).
    void fillTables();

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
};

} // namespace calvenor::admin
