#pragma once

#include <QString>

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// Drops the account 'user'@'host', or every account of the user name when host is empty (what
// the "Drop user" list does for each user name checked in it). A failure is shown; returns
// whether every account went.
bool dropUser(session::Session& session, const QString& user, const QString& host = {});

} // namespace calvenor::admin
