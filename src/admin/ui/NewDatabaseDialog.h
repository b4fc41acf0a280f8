#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// The small modal dialog that creates a database: "&Ok" sends "create database " + the name in
// back-quotes (inner back-quotes doubled) in the user's session, through the session's queue ("&Ok"
// is disabled until the server answered), and closes once the server took it; an empty name or a
// failing statement is reported and the dialog stays open with the name kept. GUI thread only.
class NewDatabaseDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewDatabaseDialog(session::Session& session, QWidget* parent = nullptr);

    // Shows the dialog modally; true when a database was created.
    static bool run(session::Session& session, QWidget* parent);

    QLineEdit* edDatabaseName() const { return m_edDatabaseName; }
    // The statement that creates the database `name`.
    static QString createStatement(const QString& name);
    void createDatabase();

private:
    session::Session& m_session;
    QLineEdit* m_edDatabaseName;
    QPushButton* m_ok = nullptr;
};

} // namespace calvenor::admin
