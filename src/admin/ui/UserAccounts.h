#pragma once

#include <QString>

#include <functional>

class QObject;

namespace calvenor {
class Job;
}
namespace calvenor::db {
class Connection;
}
namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

class AccountSql;

// What a change of accounts came to: how many of its statements the server took (in order) and
// the message of the one it refused (empty when all ran).
struct AccountChange
{
    int ran = 0;
    QString error;
};

// The statements of one change: sent on `reader` with its literals made by `sql` (quoting for
// that reader), counting each one the server took in `change.ran`. A refusal is thrown.
using AccountWork =
    std::function<void(db::Connection& reader, const AccountSql& sql, AccountChange& change)>;

// Runs a change of accounts (CREATE/ALTER/RENAME/DROP USER, GRANT, REVOKE, SET PASSWORD, FLUSH
// PRIVILEGES) beside the user's session, on a reader connection, off the GUI thread. These
// statements depend on nothing the session set but the sql_mode and character set, which a
// reader takes from it; in the session itself they would commit a transaction the user has
// open, and wait behind a running editor. `answered` gets the outcome on the thread of
// `context`; a context destroyed first cancels the change and nothing is called.
Job* changeAccounts(session::Session& session, QObject* context, AccountWork work,
                    std::function<void(const AccountChange&)> answered);

// Drops the account 'user'@'host', or every account of the user name when host is empty (what
// the "Drop user" list does for each user name checked in it), beside the session. A failure is
// shown; `done` gets whether every account went.
void dropUser(session::Session& session, QObject* context, const QString& user, const QString& host,
              std::function<void(bool dropped)> done);

} // namespace calvenor::admin
