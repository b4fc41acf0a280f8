#include "session/ServerRoutines.h"

#include "db/Connection.h"
#include "db/ErrorHandlerPause.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "session/AppTexts.h"
#include "session/NavigatorTexts.h"
#include "session/ProjectStrings.h"
#include "session/SqlTemplates.h"

#include <memory>
#include <optional>

namespace calvenor::session {

namespace {

// The statement's rows, all read; a closed query when it failed.
std::unique_ptr<db::Query> openQuietly(db::Connection& session, const QString& sql)
{
    auto query = std::make_unique<db::Query>(&session);
    query->setMacroCheck(false);
    query->setFetchAll(true);
    query->setStreamOnReader(true);
    query->setSql(sql);
    try {
        query->open();
    } catch (const Error&) {
        query->close();
    }
    return query;
}

// Calls f for every row from the first to the last.
template <typename F> void forEachRow(db::Query& query, F f)
{
    if (!query.isActive())
        return;
    for (query.first(); !query.eof(); query.next())
        f();
}

bool executeQuietly(db::Connection& session, const QString& sql)
{
    try {
        executeBesideStreams(session, sql);
        return true;
    } catch (const Error&) {
        return false;
    }
}

// MySQL and MariaDB: the lock wait timed out.
constexpr unsigned LockWaitTimeout = 1205;

} // namespace

void executeBesideStreams(db::Connection& session, const QString& sql)
{
    if (session.isReader() || !session.streamOwner()) {
        session.execute(sql);
        return;
    }
    db::Connection& reader = *session.readerConnection();
    bool ran = false;
    std::optional<db::DbError> failure;
    {
        const db::ErrorHandlerPause pause(session);
        try {
            ran = executeOnReader(reader, sql);
        } catch (const db::DbError& e) {
            failure = e;
        }
    }
    if (failure)
        reader.raise(*failure); // shown as any error of the session
    if (!ran)
        session.execute(sql);
}

bool executeOnReader(db::Connection& reader, const QString& sql)
{
    // The editor's open statement holds the tables it reads until its result ends: a drop or
    // change of one of them would wait for it for good.
    reader.execute(QStringLiteral("SET SESSION lock_wait_timeout = 2"));
    std::optional<db::DbError> failure;
    try {
        reader.execute(sql);
    } catch (const db::DbError& e) {
        failure = e;
    }
    reader.execute(QStringLiteral("SET SESSION lock_wait_timeout = DEFAULT"));
    if (!failure)
        return true;
    if (failure->code() == LockWaitTimeout)
        return false;
    throw *failure;
}

bool DeleteUser(db::Connection& session, const QString& QuotedUser)
{
    // DROP USER removes the account from every grant table (deleting rows of some of them
    // would leave the others); reserved accounts and roles of that name stay.
    const auto query = openQuietly(session, navigatorText(NavigatorText::SelectUserHosts) +
                                                QuotedUser + QStringLiteral(" AND ") +
                                                session.dialect().userAccountsCondition());
    // A read that failed, or found no account of that name to drop, drops nothing.
    if (!query->isActive())
        return false;
    QStringList hosts;
    forEachRow(*query, [&] { hosts.append(query->text(QStringLiteral("Host"))); });
    if (hosts.isEmpty())
        return false;
    bool allRan = true;
    for (const QString& host : hosts) {
        allRan = executeQuietly(session, navigatorText(NavigatorText::DropUser) + QuotedUser +
                                             QLatin1Char('@') + session.quoteString(host)) &&
                 allRan;
    }
    return allRan;
}

QStringList queryFieldList(db::Connection& session, const QString& SQL, const QString& FieldName)
{
    QStringList out;
    const auto query = openQuietly(session, SQL);
    forEachRow(*query, [&] { out.append(query->text(FieldName)); });
    return out;
}

void queryFieldsToLists(db::Connection& session, const QString& SQL, const QString& FieldA,
                        const QString& FieldB, QStringList& ListA, QStringList& ListB)
{
    const auto query = openQuietly(session, SQL);
    forEachRow(*query, [&] {
        ListA.append(query->text(FieldA));
        ListB.append(query->text(FieldB));
    });
}

void getTableNames(db::Connection& session, const QString& /*Filter*/, QStringList& Names,
                   QStringList& Kinds)
{
    const QString database = session.database();
    if (database.isEmpty())
        return;
    const auto query =
        openQuietly(session, sqlTemplate(SQLTemplate::ShowTableStatus) +
                                 appText(AppText::SqlFromPiece) + db::quoteIdentifier(database));
    const QString name = projectString(ProjectString::FieldName);
    const QString kind = appText(AppText::TableKindWord);
    forEachRow(*query, [&] {
        Names.append(query->text(name));
        Kinds.append(kind);
    });
}

void getServerVariable(db::Connection& session, const QString& Name, QString& Value)
{
    const auto query = openQuietly(session, sqlTemplate(SQLTemplate::ShowVariables));
    if (!query->isActive())
        return;
    for (query->first(); !query->eof(); query->next()) {
        if (query->text(QStringLiteral("variable_name")).compare(Name, Qt::CaseInsensitive) == 0) {
            Value = query->text(QStringLiteral("value"));
            return;
        }
    }
}

QString getFirstKeyColumn(db::Connection& session, const QString& Table)
{
    if (Table.isEmpty())
        return {};
    const auto query = openQuietly(session, sqlTemplate(SQLTemplate::ShowKeysFrom) + Table);
    if (!query->isActive() || query->eof())
        return {};
    query->first();
    return query->text(QStringLiteral("column_name"));
}

} // namespace calvenor::session
