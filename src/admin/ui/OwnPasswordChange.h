#pragma once

#include <QString>

class QWidget;

namespace calvenor::db {
struct ConnectionParams;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// The server took a new password for the session's own account: the session logs in with it
// from now on (readers, later connections, a cancel's KILL). A stored account of the connection
// dialog for this login on this server that keeps a password is offered the new one; it is
// changed only when the user says yes. An account stored without a password stays as it is.
void followOwnPasswordChange(session::Session& session, QWidget* parent, const QString& password);

// The stored accounts of the connection dialog that log in as `params` and keep a password are
// offered `password`, each changed only when the user says yes (after a password the server
// took for that login, whoever set it).
void offerNewStoredPassword(const db::ConnectionParams& params, QWidget* parent,
                            const QString& password);

} // namespace calvenor::admin
