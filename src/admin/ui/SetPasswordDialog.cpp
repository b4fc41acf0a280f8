#include "admin/ui/SetPasswordDialog.h"

#include "admin/AccountSql.h"
#include "admin/AdminTexts.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "admin/ResultRows.h"
#include "platform/Job.h"
#include "admin/ui/BackgroundRead.h"
#include "session/Session.h"
#include "widgets/DialogButtons.h"
#include "session/SessionQueries.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::admin {

namespace {
// "Access denied; you need (at least one of) the ... privilege(s)".
constexpr unsigned AccessDeniedNeedsPrivilege = 1227;
} // namespace

SetPasswordDialog::SetPasswordDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_edPassword(new QLineEdit(this)),
      m_edRePassword(new QLineEdit(this)), m_hostLabel(new QLabel(adminText("users.host"), this)),
      m_cobHost(new QComboBox(this))
{
    setObjectName(QStringLiteral("formSetPassword"));
    setWindowTitle(adminText("users.passwordCaption"));
    m_edPassword->setObjectName(QStringLiteral("edPassword"));
    m_edPassword->setEchoMode(QLineEdit::Password);
    m_edRePassword->setObjectName(QStringLiteral("edRePassword"));
    m_edRePassword->setEchoMode(QLineEdit::Password);
    m_cobHost->setObjectName(QStringLiteral("cobHost"));
    m_hostLabel->hide();
    m_cobHost->hide();

    auto* form = new QFormLayout;
    form->addRow(m_hostLabel, m_cobHost);
    form->addRow(adminText("users.password"), m_edPassword);
    form->addRow(adminText("users.rePassword"), m_edRePassword);

    const widgets::DialogButtons row =
        widgets::addOkCancelButtons(this, adminText("users.close"), QStringLiteral("btnClose"));
    m_btnOk = row.ok;
    m_btnOk->setText(adminText("users.ok"));
    m_btnClose = row.cancel;
    QHBoxLayout* buttons = row.row;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(m_btnOk, &QPushButton::clicked, this, &SetPasswordDialog::apply);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void SetPasswordDialog::setUserName(const QString& user, const QString& host)
{
    m_userName = user;
    setWindowTitle(windowTitle() + QLatin1Char(' ') + user);
    m_cobHost->clear();
    if (!host.isEmpty()) {
        m_cobHost->addItem(host);
    } else {
        m_cobHost->addItem(adminText("window.loading"));
        m_cobHost->setEnabled(false);
        m_hostLabel->show();
        m_cobHost->show();
        m_btnOk->setEnabled(false);
        const bool roles = m_session.serverMajorVersion() >= 10;
        m_read = readInBackground<ResultRows>(
            m_session.connection(), this,
            [user, roles](db::Connection& reader, Job&) {
                const AccountSql sql([&reader](const QString& v) { return reader.quoteString(v); });
                return readRows(reader, sql.selectAccounts(user, roles));
            },
            [this](ResultRows query) {
                m_read = nullptr;
                m_cobHost->clear();
                m_cobHost->setEnabled(true);
                m_btnOk->setEnabled(true);
                for (int r = 0; r < query.rowCount(); ++r)
                    m_cobHost->addItem(query.text(r, 0));
                m_cobHost->setCurrentIndex(0);
                m_hostLabel->setVisible(m_cobHost->count() > 1);
                m_cobHost->setVisible(m_cobHost->count() > 1);
            },
            [this](const QString& error) {
                m_read = nullptr;
                m_cobHost->clear();
                m_cobHost->setEnabled(true);
                m_btnOk->setEnabled(true);
                m_session.showError(error);
            });
        return;
    }
    m_cobHost->setCurrentIndex(0);
    m_hostLabel->setVisible(m_cobHost->count() > 1);
    m_cobHost->setVisible(m_cobHost->count() > 1);
}

int SetPasswordDialog::run(session::Session& session, QWidget* parent, const QString& user,
                           const QString& host)
{
    SetPasswordDialog dialog(session, parent);
    if (!user.isEmpty())
        dialog.setUserName(user, host);
    return dialog.exec();
}

bool SetPasswordDialog::setOwnPassword(const AccountSql& sql)
{
    db::Connection& connection = m_session.connection();
    const bool paused = connection.isErrorHandlerPaused();
    connection.setErrorHandlerPaused(true);
    try {
        // The account the server took the login for, by name: ALTER USER CURRENT_USER() is
        // accepted by MariaDB for an account with global privileges and changes nothing.
        db::Query query(&connection);
        query.setMacroCheck(false);
        query.setFetchAll(true);
        query.setReadOnly(true);
        query.setSql(QStringLiteral("SELECT CURRENT_USER()"));
        query.open();
        query.first();
        const auto account = AccountSql::splitAccount(query.text(0));
        const QString user = account.first;
        const QString host = account.second;
        query.close();
        connection.executeInUtf8(
            [&] { return sql.alterPassword(user, host, m_edPassword->text()); });
        connection.setErrorHandlerPaused(paused);
        return true;
    } catch (const db::DbError& e) {
        connection.setErrorHandlerPaused(paused);
        // Without CREATE USER, MariaDB lets an account set its own password this way only.
        if (e.code() != AccessDeniedNeedsPrivilege || m_session.serverMajorVersion() < 10) {
            m_session.showError(e.message());
            return false;
        }
    }
    return session::executeSQLInUtf8(m_session,
                                     [&] { return sql.setOwnPassword(m_edPassword->text()); });
}

void SetPasswordDialog::apply()
{
    if (m_edPassword->text() != m_edRePassword->text()) {
        QMessageBox::warning(this, adminText("users.warningCaption"),
                             adminText("users.retypePassword"));
        return;
    }
    AccountSql sql([this](const QString& v) { return m_session.connection().quoteString(v); });
    if (m_userName.isEmpty()) {
        if (setOwnPassword(sql))
            accept();
        return;
    }
    if (m_cobHost->count() == 0) {
        m_session.showError(adminText("users.noAccount").arg(m_userName));
        return;
    }
    // A password is the bytes a login sends: its UTF-8 form, whatever the session's character set.
    if (session::executeSQLInUtf8(m_session, [&] {
            return sql.alterPassword(m_userName, m_cobHost->currentText(), m_edPassword->text());
        }))
        accept();
}

} // namespace calvenor::admin
