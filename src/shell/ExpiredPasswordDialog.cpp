/*
 * Takes a new password twice and closes with OK when the two entries are equal. OK runs check,
 * which keeps the dialog open after a mismatch, while Cancel rejects at once. The caller reads the
 * password after the dialog was accepted; nothing here changes the account.
 */
#include "shell/ExpiredPasswordDialog.h"

#include "session/AppTexts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::shell {

ExpiredPasswordDialog::ExpiredPasswordDialog(const QString& account, QWidget* parent)
    : QDialog(parent)
{
    using session::mainText;
    setObjectName(QStringLiteral("formExpiredPassword"));
    setWindowTitle(mainText("expiredPassword.caption"));
    m_edPassword = new QLineEdit(this);
    m_edPassword->setObjectName(QStringLiteral("edPassword"));
    m_edPassword->setEchoMode(QLineEdit::Password);
    m_edRePassword = new QLineEdit(this);
    m_edRePassword->setObjectName(QStringLiteral("edRePassword"));
    m_edRePassword->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    auto* form = new QFormLayout;
    form->addRow(mainText("expiredPassword.new"), m_edPassword);
    form->addRow(mainText("expiredPassword.retype"), m_edRePassword);
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(mainText("expiredPassword.note").arg(account), this);
    note->setTextFormat(Qt::PlainText); // the account's name as it is
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Goes to check rather than straight to accept, which would close the dialog with differing
    // entries.
    connect(buttons, &QDialogButtonBox::accepted, this, &ExpiredPasswordDialog::check);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Reads the first field; once the dialog is accepted, the second holds the same text.
QString ExpiredPasswordDialog::password() const
{
    return m_edPassword->text();
}

void ExpiredPasswordDialog::check()
{
    // The texts are compared exactly, so case and blanks count.
    if (m_edPassword->text() != m_edRePassword->text()) {
        QMessageBox::warning(this, windowTitle(), session::mainText("expiredPassword.mismatch"));
        // Both entries stay in their fields for correction.
        return;
    }
    accept();
}

} // namespace calvenor::shell
