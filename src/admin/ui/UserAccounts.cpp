/*
 * Runs account statements on a reader connection in the background and reports how far they came.
 * changeAccounts turns a refusal into a normal result, so the caller gets the count of finished
 * statements together with the message; dropUser builds on it to remove one account or all hosts
 * of a user name.
 */
#include "admin/ui/UserAccounts.h"

#include "admin/AccountSql.h"
#include "admin/ResultRows.h"
#include "admin/ui/BackgroundRead.h"
#include "db/Connection.h"
#include "platform/Error.h"
#include "session/Session.h"

#include <QStringList>

namespace calvenor::admin {

Job* changeAccounts(session::Session& session, QObject* context, AccountWork work,
                    std::function<void(const AccountChange&)> answered)
{
    return readInBackground<AccountChange>(
        session.connection(), context,
        [work = std::move(work)](db::Connection& reader, Job&) {
            const AccountSql sql([&reader](const QString& v) { return reader.quoteString(v); });
            AccountChange change;
            // Caught here, and not left to the job's error path, because that path reports 0 and
            // would lose the count. If the second of three statements is refused, the caller sees
            // ran = 1 and the message.
            try {
                work(reader, sql, change);
            } catch (const Error& e) {
                change.error = e.message();
            }
            return change;
        },
        answered,
        [answered](const QString& error) {
            // Reached when the job fails outside the work's own statements; `answered` is still
            // called, with nothing counted.
            answered(AccountChange{0, error});
        });
}

void dropUser(session::Session& session, QObject* context, const QString& user, const QString& host,
              std::function<void(bool dropped)> done)
{
    const bool roles = session.dialect().rolesInUserTable();
    session::Session* owner = &session;
    changeAccounts(
        session, context,
        [user, host, roles](db::Connection& reader, const AccountSql& sql, AccountChange& change) {
            QStringList hosts;
            if (!host.isEmpty()) {
                hosts.append(host);
            } else {
                const ResultRows accounts = readRows(reader, sql.selectAccounts(user, roles));
                for (int r = 0; r < accounts.rowCount(); ++r)
                    hosts.append(accounts.text(r, 0));
            }
            // The first refusal throws out of the loop: earlier accounts stay dropped and later
            // ones are not tried.
            for (const QString& h : hosts) {
                reader.execute(sql.dropUser(user, h));
                ++change.ran;
            }
        },
        [owner, done = std::move(done)](const AccountChange& change) {
            if (!change.error.isEmpty())
                owner->showError(change.error);
            done(change.error.isEmpty());
        });
}

} // namespace calvenor::admin
