/*
 * Shows the values of one account for editing and writes them to the account store on OK. The
 * opener picks the mode in the constructor and passes the values to setFields; btnOkClick then
 * reads the widgets back, checks the name and stores the account. The dialog ends with accept()
 * after a successful write, and otherwise stays open with what was typed.
 */
#include "shell/AccountDialog.h"

#include "widgets/DialogButtons.h"
#include "session/AccountStore.h"
#include "widgets/ErrorDisplay.h"
#include "platform/Error.h"
#include "session/AppTexts.h"
#include "session/ConnectTexts.h"
#include "session/ProjectStrings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::shell {

namespace {

QLineEdit* field(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

// The edits are created in the initializer list with the dialog as parent, so they exist before
// the body sets them up. The mode decides whether the name can be typed and which field gets the
// focus.
AccountDialog::AccountDialog(Mode mode, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_edConectName(field("edConectName", this)),
      m_edLogin(field("edLogin", this)), m_edPassword(field("edPassword", this)),
      m_edServer(field("edServer", this)), m_edDatabase(field("edDatabase", this)),
      m_edPort(field("edPort", this)),
      m_chkAlldb(new QCheckBox(session::connectText(session::ConnectText::ShowAllDatabases), this))
{
    setObjectName(QStringLiteral("formAccount"));
    setWindowTitle(session::connectText(session::ConnectText::AccountCaption));
    m_chkAlldb->setObjectName(QStringLiteral("chkAlldb"));
    m_edPassword->setEchoMode(QLineEdit::Password);
    // Holds until setFields is called, which replaces it even with an empty port.
    m_edPort->setText(QStringLiteral("3306"));
    // The name is the key the account is stored under. Changing it while editing would write a
    // second account and leave the first as it was.
    m_edConectName->setReadOnly(mode == Mode::Edit);

    auto* form = new QFormLayout;
    form->addRow(session::connectText(session::ConnectText::Name), m_edConectName);
    form->addRow(session::connectText(session::ConnectText::Login), m_edLogin);
    form->addRow(session::connectText(session::ConnectText::Password), m_edPassword);
    form->addRow(session::connectText(session::ConnectText::Server), m_edServer);
    form->addRow(session::connectText(session::ConnectText::Database), m_edDatabase);
    form->addRow(session::connectText(session::ConnectText::Port), m_edPort);
    form->addRow(QString(), m_chkAlldb);

    const auto buttons = widgets::addOkCancelButtons(
        this, session::connectText(session::ConnectText::Close), QStringLiteral("btnClose"));
    connect(buttons.ok, &QPushButton::clicked, this, &AccountDialog::btnOkClick);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    (mode == Mode::Edit ? m_edLogin : m_edConectName)->setFocus();
}

// Every field is overwritten, empty values included. The password must already be deciphered,
// because btnOkClick passes the text of the edit on as the plain password.
void AccountDialog::setFields(const session::StoredAccount& account)
{
    m_edConectName->setText(account.name);
    m_edLogin->setText(account.login);
    m_edPassword->setText(account.password);
    m_edServer->setText(account.server);
    m_edDatabase->setText(account.database);
    m_edPort->setText(account.port);
    m_chkAlldb->setChecked(account.showAll);
}

// A refused name is thrown as an Error, so it takes the same path as a failed write: the message
// is shown and accept() is not reached.
void AccountDialog::btnOkClick()
{
    const QString name = m_edConectName->text();
    try {
        if (!session::isValidAccountName(name))
            throw Error(session::connectText(session::ConnectText::AccountNameInvalid));
        // Checked for new accounts alone: in edit mode the name is expected to exist, while for a
        // new one the write would replace the other account's values.
        if (m_mode == Mode::New && session::accountExists(name))
            throw Error(session::projectString(session::ProjectString::NameAlreadyExists));
        session::writeAccount(name, m_edLogin->text(), m_edPassword->text(), m_edServer->text(),
                              m_edDatabase->text(), m_edPort->text(), m_chkAlldb->isChecked());
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        return;
    }
    accept();
}

} // namespace calvenor::shell
