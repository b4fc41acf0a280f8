#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace calvenor::session {
struct StoredAccount;
}

namespace calvenor::shell {

// "Account": adds a stored account (new mode) or replaces the values of one (edit mode, the
// name read-only). The opener fills the fields (the password in plain text) and shows it
// modally. "&Ok" stores the account and closes; a refused name or a failed write is shown and
// the dialog stays open.
class AccountDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Mode
    {
        New,
        Edit
    };

    AccountDialog(Mode mode, QWidget* parent = nullptr);
    // Fills the fields; account.password is the plain password.
    void setFields(const session::StoredAccount& account);

private:
    void btnOkClick();

    Mode m_mode;
    QLineEdit* m_edConectName;
    QLineEdit* m_edLogin;
    QLineEdit* m_edPassword;
    QLineEdit* m_edServer;
    QLineEdit* m_edDatabase;
    QLineEdit* m_edPort;
    QCheckBox* m_chkAlldb;
};

} // namespace calvenor::shell
