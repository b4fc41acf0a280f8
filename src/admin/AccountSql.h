#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace calvenor::admin {

// Statements of the user manager and the set-password dialog. Every account is written as
// 'user'@'host' with both parts as string literals; every value goes through the quoting
// function the caller gives (the connection's own escaping in the program).
class AccountSql
{
public:
    using Quote = std::function<QString(const QString&)>;
    explicit AccountSql(Quote quote) : m_quote(std::move(quote)) {}

    // The three per-hour limits; a value below 1 counts as "no limit".
    struct Limits
    {
        qint64 questions = 0;
        qint64 updates = 0;
        qint64 connections = 0;
    };

    QString account(const QString& user, const QString& host) const;
    // CREATE USER 'u'@'h' IDENTIFIED BY 'pw' [WITH MAX_... n ...] (limits above 0 only).
    QString createUser(const QString& user, const QString& host, const QString& password,
                       const Limits& limits) const;
    // GRANT <privileges> ON *.* TO 'u'@'h' [WITH GRANT OPTION]: "ALL PRIVILEGES" when all is
    // set, the listed privileges joined by ", ", or USAGE when none is listed.
    QString grantGlobal(const QStringList& privileges, bool all, const QString& user,
                        const QString& host, bool grantOption) const;
    // GRANT or REVOKE of one privilege on `target` (see the target helpers below).
    QString grant(const QString& privilege, const QString& target, const QString& user,
                  const QString& host, bool grantOption) const;
    QString revoke(const QString& privilege, const QString& target, const QString& user,
                   const QString& host) const;
    QString dropUser(const QString& user, const QString& host) const;
    QString renameUser(const QString& user, const QString& oldHost, const QString& newHost) const;
    // ALTER USER 'u'@'h' WITH MAX_QUERIES_PER_HOUR q MAX_UPDATES_PER_HOUR u
    // MAX_CONNECTIONS_PER_HOUR c (all three, 0 lifting a limit).
    QString alterLimits(const QString& user, const QString& host, const Limits& limits) const;
    // ALTER USER 'u'@'h' IDENTIFIED BY 'pw'.
    QString alterPassword(const QString& user, const QString& host, const QString& password) const;
    // The user and host of an account as CURRENT_USER() gives it ("bob@%"): the host follows
    // the last "@" (a user name may hold one).
    static std::pair<QString, QString> splitAccount(const QString& account);
    // SET PASSWORD = PASSWORD('pw'): the own password where ALTER USER needs a privilege the
    // account lacks (MariaDB asks CREATE USER even for the own account).
    QString setOwnPassword(const QString& password) const;
    // Account rows of one user name, roles left out: columns Host, max_questions,
    // max_updates, max_connections. MariaDB keeps roles in mysql.user (is_role).
    QString selectAccounts(const QString& user, bool hasRoleColumn) const;
    // The user names of the server's accounts, without roles, the anonymous account and the
    // server's own mariadb.sys: one column User.
    static QString selectUserNames(bool hasRoleColumn);
    // The GRANTEE text of information_schema's privilege tables for an account, as a literal.
    QString granteeLiteral(const QString& user, const QString& host) const;

    // Targets of grants. *.* for global privileges.
    static QString globalTarget();
    // `db`.* with back-quotes doubled and the wildcards _ and % (and the escape \) escaped, so
    // the grant covers that one database alone.
    static QString databaseTarget(const QString& database);
    // `db`.`table`.
    static QString tableTarget(const QString& database, const QString& table);

    // The database a database-level grant's pattern names, when it names exactly one:
    // escaped wildcards made plain; a pattern with a bare _ or % gives nothing.
    static std::optional<QString> literalDatabase(const QString& pattern);

private:
    QString withLimits(const Limits& limits, bool all) const;
    Quote m_quote;
};

} // namespace calvenor::admin
