/*
 * Carries a password the server has accepted into the running session and into stored accounts.
 * The session's connection takes it first, then its parameters select the accounts to ask about,
 * one question each. Refusing a question leaves the session on the new password.
 */
#include "admin/ui/OwnPasswordChange.h"

#include "admin/AdminTexts.h"
#include "db/Connection.h"
#include "platform/Error.h"
#include "session/AccountStore.h"
#include "session/Session.h"
#include "widgets/ErrorDisplay.h"

#include <QMessageBox>

namespace calvenor::admin {

namespace {

// The stored account logs in as the session does: same login, server and port.
bool sameLogin(const session::StoredAccount& stored, const db::ConnectionParams& params)
{
    const QString port = stored.port.trimmed();
    // An empty port counts as 3306, so a stored account without a port matches a session on 3306.
    // The server is compared without regard to case or outer blanks, the login exactly.
    const unsigned storedPort = port.isEmpty() ? 3306 : port.toUInt();
    return stored.login == params.user &&
           stored.server.trimmed().compare(params.server, Qt::CaseInsensitive) == 0 &&
           storedPort == params.port;
}

} // namespace

void followOwnPasswordChange(session::Session& session, QWidget* parent, const QString& password)
{
    session.connection().takeNewPassword(password);
    offerNewStoredPassword(session.connection().params(), parent, password);
}

void offerNewStoredPassword(const db::ConnectionParams& params, QWidget* parent,
                            const QString& password)
{
    try {
        for (const session::StoredAccount& stored : session::readAccounts()) {
            if (stored.password.isEmpty() || !sameLogin(stored, params))
                continue;
            if (QMessageBox::question(parent, adminText("users.storedPasswordCaption"),
                                      adminText("users.storedPasswordQuestion").arg(stored.name),
                                      QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No) != QMessageBox::Yes)
                continue;
            // Only the password differs from what was read; the other fields are passed back as
            // they were stored.
            session::writeAccount(stored.name, stored.login, password, stored.server,
                                  stored.database, stored.port, stored.showAll);
        }
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

} // namespace calvenor::admin
