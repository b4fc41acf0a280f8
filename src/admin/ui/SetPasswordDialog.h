#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace calvenor {
class Job;
}
namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// "Change Database Password": sets the password of one account, or of the connected account
// when no user name is set. The account is 'user'@'its own host': when the user name has
// several hosts, the host list (cobHost) chooses which. The hosts are read in the background on
// a reader connection: meanwhile the list says "Loading..." and OK waits for it. The password is
// set beside the user's session on a reader (changeAccounts); the dialog closes once the server
// took it and stays open with the server's message when it refused.
class SetPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SetPasswordDialog(session::Session& session, QWidget* parent = nullptr);

    // The account whose password is set; appends " " + user to the caption. An empty host
    // lists the hosts the user name has.
    void setUserName(const QString& user, const QString& host = {});
    const QString& userName() const { return m_userName; }
    // The host list is still being read.
    bool isLoading() const { return !m_read.isNull(); }
    // The new password is on its way to the server (OK is off until it answered).
    bool isRunning() const { return !m_change.isNull(); }

    // Opens the dialog modally for that account (empty user: the connected account's own).
    static int run(session::Session& session, QWidget* parent, const QString& user = {},
                   const QString& host = {});

private:
    void apply();

    session::Session& m_session;
    QString m_userName;
    QLineEdit* m_edPassword;
    QLineEdit* m_edRePassword;
    QLabel* m_hostLabel;
    QComboBox* m_cobHost;
    QPushButton* m_btnOk;
    QPushButton* m_btnClose;
    QPointer<Job> m_read;
    QPointer<Job> m_change;
    QString m_currentPassword; // null until the server asked for it
};

} // namespace calvenor::admin
