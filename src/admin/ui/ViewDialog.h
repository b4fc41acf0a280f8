#pragma once

#include <QDialog>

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

// "New View": creates a view of the current database from a name and a SELECT text. The name is
// back-quoted; the SELECT goes in as typed. The statement runs in the user's session, through its
// queue (OK is disabled until the server answered). A statement the server refuses leaves the
// dialog open with its text. GUI thread only.
class ViewDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ViewDialog(session::Session& session, QWidget* parent = nullptr);

    // Shows the dialog modally ("New View" of the main window).
    static int run(session::Session& session, QWidget* parent);

    QString buildCreateView() const;

    QLineEdit* edName() const { return m_name; }
    QsciScintilla* synMemo() const { return m_memo; }
    QTabWidget* pacoView() const { return m_pages; }
    sqledit::SqlTextFrame* fraSQL() const { return m_fraSQL; }
    QPushButton* btnOk() const { return m_ok; }

private:
    void btnOkClick();

    session::Session& m_session;
    QTabWidget* m_pages;
    QLineEdit* m_name;
    QsciScintilla* m_memo;
    sqledit::SqlTextFrame* m_fraSQL;
    QPushButton* m_ok;
};

} // namespace calvenor::admin
