/*
 * Lets the user enter a new stored account or change an existing one. The mode given to the
 * constructor decides whether the name can be edited and whether a name already in use is refused.
 * A caller fills the fields through setFields, and btnOkClick checks the name, writes the account
 * and closes the dialog only if all of that succeeded.
 */
#include "app/ui/frmAccount.h"

#include "app/ui/DialogButtons.h"
#include "app/AccountManager.h"
#include "app/ui/ErrorManager.h"
#include "platform/Error.h"
#include "resources/app/AppTexts.h"
#include "resources/app/ConnectTexts.h"
#include "resources/app/ProjectStrings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::app {

namespace {

QLineEdit* field(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

TformAccount::TformAccount(Mode mode, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_edConectName(field("edConectName", this)),
      m_edLogin(field("edLogin", this)), m_edPassword(field("edPassword", this)),
      m_edServer(field("edServer", this)), m_edDatabase(field("edDatabase", this)),
      m_edPort(field("edPort", this)),
      m_chkAlldb(new QCheckBox(connectText(ConnectText::ShowAllDatabases), this))
{
    setObjectName(QStringLiteral("formAccount"));
    setWindowTitle(connectText(ConnectText::AccountCaption));
    m_chkAlldb->setObjectName(QStringLiteral("chkAlldb"));
    m_edPassword->setEchoMode(QLineEdit::Password);
    m_edPort->setText(QStringLiteral("3306"));
    // The account is written under its name, so editing the name of an existing one would store a
    // second account instead of changing the first.
    m_edConectName->setReadOnly(mode == Mode::Edit);

    auto* form = new QFormLayout;
    form->addRow(connectText(ConnectText::Name), m_edConectName);
    form->addRow(connectText(ConnectText::Login), m_edLogin);
    form->addRow(connectText(ConnectText::Password), m_edPassword);
    form->addRow(connectText(ConnectText::Server), m_edServer);
    form->addRow(connectText(ConnectText::Database), m_edDatabase);
    form->addRow(connectText(ConnectText::Port), m_edPort);
    form->addRow(QString(), m_chkAlldb);

    const auto buttons = AddOkCancelButtons(this, connectText(ConnectText::Close),
                                            QStringLiteral("btnClose"));
    connect(buttons.ok, &QPushButton::clicked, this, &TformAccount::btnOkClick);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    (mode == Mode::Edit ? m_edLogin : m_edConectName)->setFocus();
}

// Replaces every field, including the port preset by the constructor, so an account with an empty
// port shows an empty field.
void TformAccount::setFields(const StoredAccount& account)
{
    m_edConectName->setText(account.name);
    m_edLogin->setText(account.login);
    m_edPassword->setText(account.password);
    m_edServer->setText(account.server);
    m_edDatabase->setText(account.database);
    m_edPort->setText(account.port);
    m_chkAlldb->setChecked(account.showAll);
}

void TformAccount::btnOkClick()
{
    const QString name = m_edConectName->text();
    // The two name checks throw the same Error type that is caught below, so a bad name and an
    // Error from storing end in one place.
    try {
        if (!IsValidAccountName(name))
            throw Error(connectText(ConnectText::AccountNameInvalid));
        // Only a new account may not meet an existing name; when editing, the name is expected to
        // exist already.
        if (m_mode == Mode::New && AccountExists(name))
            throw Error(projectString(ProjectString::NameAlreadyExists));
        WriteAccount(name, m_edLogin->text(), m_edPassword->text(), m_edServer->text(),
                     m_edDatabase->text(), m_edPort->text(), m_chkAlldb->isChecked());
    } catch (const Error& e) {
        ShowErrorMessage(e);
        // Returning without accept() keeps the dialog open with the input intact, so the user can
        // correct it.
        return;
    }
    accept();
}

} // namespace calvenor::app
