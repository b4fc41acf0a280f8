/*
 * Builds the text of account and privilege statements and returns it; nothing is sent to a server
 * here. User names, hosts and passwords pass through m_quote, while privileges and targets are
 * inserted as they come, so a target has to be quoted beforehand, as databaseTarget and
 * tableTarget do. The statements share account() for the account and withLimits() for the limits
 * clause. The quoting function is the only state, so calls may come in any order.
 */
#include "admin/AccountSql.h"

#include "db/SqlText.h"

namespace calvenor::admin {

// The parts are quoted separately, so an @ inside the user name stays within its own literal and
// cannot be taken for the separator.
QString AccountSql::account(const QString& user, const QString& host) const
{
    return m_quote(user) + QLatin1Char('@') + m_quote(host);
}

// With questions = 100 and the rest 0, the result is " WITH MAX_QUERIES_PER_HOUR 100" when all is
// false; when it is true the other two follow with 0. Negative values are written as 0.
QString AccountSql::withLimits(const Limits& limits, bool all) const
{
    QString out;
    const auto add = [&](const char* word, qint64 value) {
        if (all || value > 0)
            out += QLatin1Char(' ') + QLatin1String(word) + QLatin1Char(' ') +
                   QString::number(value > 0 ? value : 0);
    };
    add("MAX_QUERIES_PER_HOUR", limits.questions);
    add("MAX_UPDATES_PER_HOUR", limits.updates);
    add("MAX_CONNECTIONS_PER_HOUR", limits.connections);
    // Each entry brings its own leading space, so the clause can be appended directly, and without
    // entries no bare WITH is left behind.
    return out.isEmpty() ? out : QStringLiteral(" WITH") + out;
}

QString AccountSql::createUser(const QString& user, const QString& host, const QString& password,
                               const Limits& limits) const
{
    return QStringLiteral("CREATE USER ") + account(user, host) +
           QStringLiteral(" IDENTIFIED BY ") + m_quote(password) + withLimits(limits, false);
}

QString AccountSql::grantGlobal(const QStringList& privileges, bool all, const QString& user,
                                const QString& host, bool grantOption) const
{
    // The list is ignored when all is set. USAGE stands for no privileges and keeps the statement
    // valid when the list is empty.
    QString what = all ? QStringLiteral("ALL PRIVILEGES")
                       : (privileges.isEmpty() ? QStringLiteral("USAGE")
                                               : privileges.join(QStringLiteral(", ")));
    return QStringLiteral("GRANT ") + what + QStringLiteral(" ON *.* TO ") + account(user, host) +
           (grantOption ? QStringLiteral(" WITH GRANT OPTION") : QString());
}

QString AccountSql::grant(const QString& privilege, const QString& target, const QString& user,
                          const QString& host, bool grantOption) const
{
    return QStringLiteral("GRANT ") + privilege + QStringLiteral(" ON ") + target +
           QStringLiteral(" TO ") + account(user, host) +
           (grantOption ? QStringLiteral(" WITH GRANT OPTION") : QString());
}

QString AccountSql::revoke(const QString& privilege, const QString& target, const QString& user,
                           const QString& host) const
{
    return QStringLiteral("REVOKE ") + privilege + QStringLiteral(" ON ") + target +
           QStringLiteral(" FROM ") + account(user, host);
}

QString AccountSql::dropUser(const QString& user, const QString& host) const
{
    return QStringLiteral("DROP USER ") + account(user, host);
}

QString AccountSql::renameUser(const QString& user, const QString& oldHost,
                               const QString& newHost) const
{
    return QStringLiteral("RENAME USER ") + account(user, oldHost) + QStringLiteral(" TO ") +
           account(user, newHost);
}

QString AccountSql::alterLimits(const QString& user, const QString& host,
                                const Limits& limits) const
{
    // ALTER USER leaves a limit it does not name as it was, so zeros must be written out to lift
    // one.
    return QStringLiteral("ALTER USER ") + account(user, host) + withLimits(limits, true);
}

QString AccountSql::alterPassword(const QString& user, const QString& host,
                                  const QString& password) const
{
    return QStringLiteral("ALTER USER ") + account(user, host) + QStringLiteral(" IDENTIFIED BY ") +
           m_quote(password);
}

std::pair<QString, QString> AccountSql::splitAccount(const QString& account)
{
    // Without an @ the whole text is the user and the host is empty; "a@b@%" gives "a@b" and "%".
    const qsizetype at = account.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return {account, QString()};
    return {account.left(at), account.mid(at + 1)};
}

QString AccountSql::setOwnPassword(const QString& password) const
{
    return QStringLiteral("SET PASSWORD = PASSWORD(") + m_quote(password) + QLatin1Char(')');
}

namespace {

// MariaDB's mysql.user computes is_role as a latin1 text: compared with a literal of the
// session's character set, sjis, cp932 or big5 make the comparison an illegal mix of collations.
const QString NotRole = QStringLiteral(" AND is_role = _latin1'N'");

} // namespace

// hasRoleColumn may be true only where mysql.user has is_role; elsewhere the server rejects the
// query for an unknown column.
QString AccountSql::selectAccounts(const QString& user, bool hasRoleColumn) const
{
    return QStringLiteral("SELECT Host, max_questions, max_updates, max_connections "
                          "FROM mysql.user WHERE User = ") +
           m_quote(user) + (hasRoleColumn ? NotRole : QString()) + QStringLiteral(" ORDER BY Host");
}

QString AccountSql::selectUserNames(bool hasRoleColumn)
{
    return QStringLiteral("SELECT DISTINCT User FROM mysql.user WHERE User <> '' "
                          "AND User <> 'mariadb.sys'") +
           (hasRoleColumn ? NotRole : QString()) + QStringLiteral(" ORDER BY User");
}

QString AccountSql::granteeLiteral(const QString& user, const QString& host) const
{
    // The quotes around user and host are part of the value being compared, so the finished text
    // is quoted once more as a whole and the parts are not quoted singly.
    return m_quote(QLatin1Char('\'') + user + QStringLiteral("'@'") + host + QLatin1Char('\''));
}

QString AccountSql::globalTarget()
{
    return QStringLiteral("*.*");
}

QString AccountSql::databaseTarget(const QString& database)
{
    QString escaped;
    escaped.reserve(database.size() + 4);
    for (const QChar c : database) {
        // A database-level grant reads the name as a pattern: unescaped, shop_1 would cover shopA1
        // as well. It becomes shop\_1, and a backslash in the name is escaped too so that it does
        // not act on the character after it.
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('%'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return db::quoteIdentifier(escaped) + QStringLiteral(".*");
}

QString AccountSql::tableTarget(const QString& database, const QString& table)
{
    // No wildcard escaping here: at table level the server takes _ and % in the names literally.
    return db::quoteQualified(database, table);
}

// The reverse of the escaping in databaseTarget: shop\_1 gives shop_1, while shop_1 gives nothing
// because its _ matches any character.
std::optional<QString> AccountSql::literalDatabase(const QString& pattern)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // The character after a backslash is taken as it is, and the index moves past it so that
        // the wildcard test below does not see it. A backslash at the very end has nothing to
        // escape and is kept.
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            out += pattern[++i];
            continue;
        }
        if (c == QLatin1Char('_') || c == QLatin1Char('%'))
            return std::nullopt;
        out += c;
    }
    return out;
}

} // namespace calvenor::admin
