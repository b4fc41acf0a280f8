#pragma once

#include <QString>
#include <QStringList>

namespace calvenor::db {

enum class ServerKind
{
    MariaDb,
    MySql,
};

// Every choice that depends on the server the program talks to (MariaDB or MySQL, and its
// version) is made here: the callers ask this class instead of reading version texts of their
// own. A plain value: made from a connection (Connection::dialect) or from a kind and version
// for a server not connected (a transfer's target, a test).
class ServerDialect
{
public:
    // An unknown server: treated as a current MariaDB.
    ServerDialect() = default;
    // `version` as the client library gives it: major * 10000 + minor * 100 + patch
    // (100611 for 10.6.11, 80036 for 8.0.36).
    ServerDialect(ServerKind kind, unsigned long version) : m_kind(kind), m_version(version) {}
    // From the server's version text ("10.11.6-MariaDB-log", "5.5.5-10.4.8-MariaDB", "8.0.36").
    static ServerDialect fromVersionText(QStringView text);

    ServerKind kind() const { return m_kind; }
    bool isMariaDb() const { return m_kind == ServerKind::MariaDb; }
    bool isMySql() const { return m_kind == ServerKind::MySql; }
    unsigned long version() const { return m_version; }
    bool atLeast(unsigned long version) const { return m_version >= version; }

    // --- sessions ---
    // The server reports changes of session variables with its answers (session tracking).
    bool tracksSessionVariables() const;
    // Array binding of a prepared statement's parameters (MariaDB 10.2).
    bool bindsArrays() const;
    // Statements to run once in every new session: table statistics read fresh from the
    // engines (MySQL 8 caches them for a day by default, so a just-filled table shows 0 rows),
    // password hashes shown by SHOW CREATE USER as hex.
    QStringList sessionSetup() const;
    // The same settings as assignments ("name = value"), to be sent in one SET SESSION with
    // others.
    QStringList sessionSettings() const;

    // --- routines, triggers, sql_mode ---
    // CREATE OR REPLACE for routines and triggers (MariaDB 10.1.4).
    bool replacesRoutines() const;
    // The sql_mode names this server knows; a mode the program never heard of counts as known
    // (the server judges it).
    bool knowsSqlMode(QStringView mode) const;
    // `sqlMode` (a comma-separated list) without the modes this server does not know;
    // `dropped` (when given) receives those left out.
    QString sqlModeFor(const QString& sqlMode, QStringList* dropped = nullptr) const;

    // --- character sets ---
    // The collation this server should use for `collation` of another server: the name itself
    // when it knows it, else the nearest one it has (MySQL 8's utf8mb4_0900_ai_ci on MariaDB,
    // MariaDB's utf8mb4_uca1400_ai_ci on MySQL).
    QString collationFor(const QString& collation) const;
    // A CREATE TABLE or CREATE DATABASE text of another server (written as SHOW CREATE writes
    // it, back-slashes escaping in literals) with every COLLATE name as collationFor gives it;
    // `mapped` (when given) receives "from -> to" for each name changed, once.
    QString withCollationsFor(const QString& createText, QStringList* mapped = nullptr) const;

    // The most bytes a character of the collation with this id takes (a column's length in
    // characters is its length in bytes over this); 1 when unknown. Collations the client
    // library does not know (MySQL 8's utf8mb4_0900_bin and the other ids 255 to 323 that
    // MySQL gives utf8mb4) count as utf8mb4.
    static unsigned maxCharBytes(unsigned collationId);

    // --- tables ---
    // CHECK constraint names are unique in a database (MySQL), not only in a table: a copy of
    // a table beside it cannot repeat them.
    bool checkNamesPerDatabase() const;
    // INSERT DELAYED is still taken (MySQL 5.7 and later turn it into INSERT with a warning).
    bool takesDelayedInserts() const;
    // A value compared with a JSON column: MySQL compares a text literal as a JSON string, so
    // the literal is cast to JSON there. `literal` is an SQL expression of the value's text.
    QString jsonComparand(const QString& literal) const;

    // --- accounts ---
    // Roles are rows of mysql.user with is_role = 'Y' (MariaDB 10.0.5).
    bool rolesInUserTable() const;
    // A condition on mysql.user (columns User, Host) that keeps the accounts a user manages:
    // no reserved system accounts and no roles.
    QString userAccountsCondition() const;
    // The part of it that leaves out the reserved system accounts (roles kept).
    QString reservedAccountsLeftOut() const;
    // SHOW CREATE USER (MariaDB 10.2, MySQL 5.7.6).
    bool showsCreateUser() const;
    // --- roles ---
    // The server has roles (MariaDB 10.0.5, MySQL 8.0).
    bool hasRoles() const;
    // Every grant of a role, one row each: the grantee's user and host, the role's name and
    // host (a role's host is empty on MariaDB, where a grantee with an empty host is a role).
    // Empty when the server has no roles.
    QString roleGrantsQuery() const;
    // A role as statements name it: `name` on MariaDB, `name`@`host` on MySQL.
    QString roleName(const QString& name, const QString& host) const;
    // Creates the role unless the server has it (`role` as roleName gives it).
    QString createRoleStatement(const QString& role) const;
    // The default roles of accounts where SHOW GRANTS does not write them (MySQL: user, host,
    // role name, role host, one row per role); empty where SHOW GRANTS writes SET DEFAULT ROLE.
    QString defaultRolesQuery() const;
    // Makes `roles` (as roleName gives them) the account's default roles.
    QString setDefaultRolesStatement(const QStringList& roles, const QString& account) const;
    // The roles the session has on, nested ones included: name and host (empty on MariaDB), one
    // row each. Empty when the server cannot tell (no roles, or MySQL before 8.0.19).
    QString enabledRolesQuery() const;

    // SET PASSWORD = PASSWORD('...') sets the session account's own password without the
    // privilege ALTER USER asks for (MariaDB; MySQL 8 has no PASSWORD()).
    bool setsOwnPasswordByFunction() const;
    // The clause after ALTER USER ... IDENTIFIED BY '...' that gives the current password
    // (`current`, a literal made by the connection), which MySQL asks of an account under
    // password_require_current; "" where the server has no such clause.
    QString currentPasswordClause(const QString& current) const;
    // The statement an account whose password has expired sets a new one with (`password` a
    // literal), the only one the server takes from it.
    QString expiredPasswordStatement(const QString& password) const;
    // The server asks for the current password (MySQL error 3892).
    static bool asksCurrentPassword(unsigned errorCode);
    // The account's password has expired: it must set one before anything else (errors 1820,
    // and 1862 from a server that refuses such a login).
    static bool mustChangePassword(unsigned errorCode);

    // --- administration ---
    // Empties the host cache: `flushHosts` (the program's FLUSH HOSTS text) where the server
    // takes it; it is deprecated in MySQL 8.0.23 and gone in 8.4.
    QString flushHostsStatement(const QString& flushHosts = QStringLiteral("FLUSH HOSTS")) const;
    // The statement that reads whether the server takes LOAD DATA LOCAL (one value, 0 or 1).
    static QString localInfileQuery();

private:
    ServerKind m_kind = ServerKind::MariaDb;
    unsigned long m_version = 0;
};

} // namespace calvenor::db
