#pragma once

// A user whose default role reaches a database through a role granted to that role, for the
// tests of the users section of dumps.

#include "TestServer.h"

#include "db/Connection.h"
#include "db/SqlText.h"
#include "platform/Error.h"

#include <QStringList>

namespace calvenor::test {

// Names with a quote, a back-slash, a back-quote and characters beyond ASCII (all of them in
// gbk), made unique by `tag`; the accounts are dropped at the end.
class RoleChain
{
public:
    // `privilege` ("SELECT ON `db`.*") is granted to the inner role.
    RoleChain(db::Connection& admin, const QString& tag, const QString& privilege)
        : m_admin(admin), user(QStringLiteral("u'\\ ") + tag), password(QStringLiteral("pw-'\\x")),
          inner(db::quoteIdentifier(QStringLiteral("rd'\\角 ") + tag)),
          outerName(QStringLiteral("ou\"ü` ") + tag), outer(db::quoteIdentifier(outerName)),
          account(db::quoteIdentifier(user) + QStringLiteral("@`%`"))
    {
        for (const QString& sql :
             {QStringLiteral("CREATE ROLE ") + inner,
              QStringLiteral("GRANT %1 TO %2").arg(privilege, inner),
              QStringLiteral("CREATE ROLE ") + outer,
              QStringLiteral("GRANT %1 TO %2").arg(inner, outer),
              QStringLiteral("CREATE USER %1 IDENTIFIED BY %2")
                  .arg(account, admin.quoteString(password)),
              QStringLiteral("GRANT %1 TO %2").arg(outer, account),
              QStringLiteral("SET DEFAULT ROLE %1 FOR %2").arg(outer, account)})
            m_admin.execute(sql);
    }
    ~RoleChain()
    {
        try {
            drop();
        } catch (const Error&) {
        }
    }
    RoleChain(const RoleChain&) = delete;
    RoleChain& operator=(const RoleChain&) = delete;

    void drop()
    {
        m_admin.execute(QStringLiteral("DROP USER IF EXISTS ") + account);
        m_admin.execute(QStringLiteral("DROP ROLE IF EXISTS ") + outer);
        m_admin.execute(QStringLiteral("DROP ROLE IF EXISTS ") + inner);
    }

    // SHOW GRANTS of the user and of both roles.
    QStringList grants()
    {
        QStringList out;
        for (const QString& grantee : {account, outer, inner})
            out += queryRows(m_admin, QStringLiteral("SHOW GRANTS FOR ") + grantee);
        return out;
    }

private:
    db::Connection& m_admin;

public:
    const QString user;
    const QString password;
    const QString inner;     // quoted
    const QString outerName; // the user's default role
    const QString outer;     // quoted
    const QString account;   // `user`@`%`
};

} // namespace calvenor::test
