/*
 * Asks for a new password twice and sets it for a named account or, when no user name was given,
 * for the account the session is logged in as. With a user but no host, the hosts are first read
 * in the background and OK stays off until they arrive or the read fails. OK then copies the
 * inputs out of the widgets and hands them to a worker, whose outcome comes back to the dialog
 * through shared flags and the AccountChange. If the server wants the current password, the dialog
 * prompts for it and runs the same change again. It closes only when a change ended without an
 * error.
 */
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
#include "admin/ui/UserAccounts.h"
#include "admin/ui/OwnPasswordChange.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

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
    // The host row stays hidden unless the host read is running or has found several hosts to
    // choose from.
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

// Call this once, before the dialog is shown: the name is appended to whatever the caption already
// holds. A given host becomes the single entry of the hidden list, so apply() reads it from there
// like a chosen one.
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
        // While the placeholder is the current entry, apply() would take "Loading..." text for the
        // host name.
        m_btnOk->setEnabled(false);
        // Taken from the session here, so that the reading lambda carries a plain bool and does
        // not touch the session.
        const bool roles = m_session.dialect().rolesInUserTable();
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
                // One host needs no choice, so the row is hidden but its entry is still used; two
                // or more show it. With none the row is hidden too, and apply() refuses the empty
                // list.
                m_hostLabel->setVisible(m_cobHost->count() > 1);
                m_cobHost->setVisible(m_cobHost->count() > 1);
            },
            [this](const QString& error) {
                // After a failed read the list is empty but OK is on again; pressing it ends in
                // the "no account" message, not in a statement with an empty host.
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
    // Without a user, m_userName stays empty, which apply() takes to mean the connected account.
    if (!user.isEmpty())
        dialog.setUserName(user, host);
    return dialog.exec();
}

void SetPasswordDialog::apply()
{
    if (m_edPassword->text() != m_edRePassword->text()) {
        QMessageBox::warning(this, adminText("users.warningCaption"),
                             adminText("users.retypePassword"));
        return;
    }
    const QString user = m_userName;
    // Only a named user needs a host entry; for the connected account the list is empty by design
    // and the server supplies the host.
    if (!user.isEmpty() && m_cobHost->count() == 0) {
        m_session.showError(adminText("users.noAccount").arg(user));
        return;
    }
    const QString host = m_cobHost->currentText();
    const QString password = m_edPassword->text();
    const bool ownBySetPassword = m_session.dialect().setsOwnPasswordByFunction();
    // Whether the account changed is the session's own (set by the worker).
    auto ownAccount = std::make_shared<std::atomic<bool>>(user.isEmpty());
    // MySQL's password_require_current: the own password changes only with the current one,
    // asked for once the server said so.
    const db::ServerDialect dialect = m_session.dialect();
    // Null on the first attempt, so the statement goes out without a current-password clause; set
    // when apply() is called again after the prompt.
    const QString current = m_currentPassword;
    auto askedForCurrent = std::make_shared<bool>(false);
    m_btnOk->setEnabled(false);
    m_change = changeAccounts(
        m_session, this,
        [=](db::Connection& reader, const AccountSql& sql, AccountChange& change) {
            // A password is the bytes a login sends: its UTF-8 form, whatever the session's
            // character set.
            if (!user.isEmpty()) {
                reader.executeInUtf8([&] { return sql.alterPassword(user, host, password); });
                // Counted only after the statement went through, since a DbError leaves the lambda
                // before this line.
                ++change.ran;
                // Both user and host must match. If CURRENT_USER() gives ann@%, changing 'ann'@'%'
                // sets the flag, while changing 'ann'@'localhost' leaves it false because that is
                // another account.
                ownAccount->store(
                    AccountSql::splitAccount(
                        readRows(reader, QStringLiteral("SELECT CURRENT_USER()")).text(0, 0)) ==
                    std::pair{user, host});
                return;
            }
            // The own account, by the name the server took the login for: ALTER USER
            // CURRENT_USER() is accepted by MariaDB for an account with global privileges and
            // changes nothing. A reader logs in as the same account.
            const auto account = AccountSql::splitAccount(
                readRows(reader, QStringLiteral("SELECT CURRENT_USER()")).text(0, 0));
            try {
                reader.executeInUtf8([&] {
                    return sql.alterPassword(account.first, account.second, password) +
                           (current.isNull()
                                ? QString()
                                : dialect.currentPasswordClause(reader.quoteString(current)));
                });
            } catch (const db::DbError& e) {
                // Leaves without counting a change or throwing, so the completion handler finds
                // the flag and prompts instead of showing an error.
                if (db::ServerDialect::asksCurrentPassword(e.code())) {
                    *askedForCurrent = true;
                    return;
                }
                // Without CREATE USER, MariaDB lets an account set its own password this way
                // only.
                if (e.code() != AccessDeniedNeedsPrivilege || !ownBySetPassword)
                    throw;
                // Reached only when the server answered 1227 and its dialect sets the own password
                // by function; any other error was rethrown above.
                reader.executeInUtf8([&] { return sql.setOwnPassword(password); });
            }
            ++change.ran;
        },
        [this, ownAccount, password, askedForCurrent](const AccountChange& change) {
            // Cleared first because apply() may start a new change from this handler and store its
            // job in the same member.
            m_change = nullptr;
            if (*askedForCurrent) {
                bool given = false;
                const QString current =
                    QInputDialog::getText(this, windowTitle(), adminText("users.currentPassword"),
                                          QLineEdit::Password, QString(), &given);
                // Turned on before the answer is looked at: after a cancelled prompt the dialog
                // stays open with the typed passwords and can be tried again.
                m_btnOk->setEnabled(true);
                if (given) {
                    // A blank answer must become empty but not null: null means "not asked yet",
                    // and the retry would leave the clause out again.
                    m_currentPassword = current.isNull() ? QStringLiteral("") : current;
                    apply();
                }
                return;
            }
            if (change.error.isEmpty()) {
                // The session has to learn the new password only when its own account changed; for
                // a user-less call the flag was true from the start.
                if (*ownAccount)
                    followOwnPasswordChange(m_session, this, password);
                accept();
                return;
            }
            m_btnOk->setEnabled(true);
            m_session.showError(change.error);
        });
}

} // namespace calvenor::admin
