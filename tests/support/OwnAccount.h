#pragma once

#include "TestServer.h"

#include "db/Connection.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QStringList>

namespace calvenor::test {

// An account of its own on the test server ("<stem><pid>", password "pw", from 127.0.0.1),
// dropped at the end, and a session of the program logged in as it by open(), whose messages
// are collected in `errors`. A test grants and revokes through `admin`.
class OwnAccount
{
public:
    OwnAccount(db::Connection& admin, const QString& stem)
        : m_admin(admin), m_user(stem + QString::number(QCoreApplication::applicationPid())),
          m_account(admin.quoteString(m_user) + QStringLiteral("@'127.0.0.1'"))
    {
        m_admin.execute(QStringLiteral("CREATE USER %1 IDENTIFIED BY 'pw'").arg(m_account));
        m_session.setErrorDisplay([this](const QString& message) { errors.append(message); });
    }
    ~OwnAccount()
    {
        m_session.close();
        try {
            m_admin.execute(QStringLiteral("DROP USER ") + m_account);
        } catch (const db::DbError&) {
        }
    }

    // The account as GRANT and REVOKE name it.
    const QString& account() const { return m_account; }
    // Logs the session in (in `database` when given).
    session::Session& open(const QString& database = {})
    {
        db::ConnectionParams params = serverParams();
        params.user = m_user;
        params.password = QStringLiteral("pw");
        params.database = database;
        m_session.open(params);
        return m_session;
    }

    QStringList errors;

private:
    db::Connection& m_admin;
    QString m_user;
    QString m_account;
    session::Session m_session;
};

} // namespace calvenor::test
