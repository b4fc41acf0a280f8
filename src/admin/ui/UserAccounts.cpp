#include "admin/ui/UserAccounts.h"

#include "admin/AccountSql.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "session/Session.h"
#include "session/SessionQueries.h"

#include <QStringList>

namespace calvenor::admin {

bool dropUser(session::Session& session, const QString& user, const QString& host)
{
    const AccountSql sql(
        [&session](const QString& v) { return session.connection().quoteString(v); });
    QStringList hosts;
    if (!host.isEmpty()) {
        hosts.append(host);
    } else {
        const auto query = session::openQuery(
            session, sql.selectAccounts(user, session.serverMajorVersion() >= 10));
        for (int r = 0; r < query->rowCount(); ++r)
            hosts.append(query->text(r, 0));
    }
    bool ok = true;
    for (const QString& h : hosts)
        ok = session::executeSQL(session, sql.dropUser(user, h)) && ok;
    return ok;
}

} // namespace calvenor::admin
