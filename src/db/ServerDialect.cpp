/*
 * Turns a server kind and a packed version number into yes-or-no answers, SQL texts and translated
 * names for MariaDB or MySQL. A dialect is usually built by parsing a version text; after that the
 * methods here read its kind and version without changing them. Most answers are a kind test
 * joined with a version threshold, and several methods build on others, as the session settings do
 * on the setup statements. Mode and collation names go through lookups that fall back to a near
 * equivalent or pass unknown names on. The SQL texts are returned to the caller and not run here.
 */
#include "db/ServerDialect.h"

#include "db/SqlText.h"

#include <QRegularExpression>

#include <mariadb_ctype.h>
#include <mysql.h>

#include <array>

namespace calvenor::db {

namespace {

// sql_mode names both MariaDB and MySQL 8 know.
constexpr std::array CommonModes = {"REAL_AS_FLOAT",
                                    "PIPES_AS_CONCAT",
                                    "ANSI_QUOTES",
                                    "IGNORE_SPACE",
                                    "ONLY_FULL_GROUP_BY",
                                    "NO_UNSIGNED_SUBTRACTION",
                                    "NO_DIR_IN_CREATE",
                                    "ANSI",
                                    "NO_AUTO_VALUE_ON_ZERO",
                                    "NO_BACKSLASH_ESCAPES",
                                    "STRICT_TRANS_TABLES",
                                    "STRICT_ALL_TABLES",
                                    "NO_ZERO_IN_DATE",
                                    "NO_ZERO_DATE",
                                    "ALLOW_INVALID_DATES",
                                    "TRADITIONAL",
                                    "ERROR_FOR_DIVISION_BY_ZERO",
                                    "HIGH_NOT_PRECEDENCE",
                                    "NO_ENGINE_SUBSTITUTION",
                                    "PAD_CHAR_TO_FULL_LENGTH"};
// Modes MariaDB keeps and MySQL removed in 8.0.
constexpr std::array RemovedInMySql8 = {"POSTGRESQL",
                                        "ORACLE",
                                        "MSSQL",
                                        "DB2",
                                        "MAXDB",
                                        "NO_KEY_OPTIONS",
                                        "NO_TABLE_OPTIONS",
                                        "NO_FIELD_OPTIONS",
                                        "MYSQL323",
                                        "MYSQL40",
                                        "NO_AUTO_CREATE_USER"};
// MariaDB's own modes with the version that brought each.
struct VersionedMode
{
    const char* name;
    // Packed like the dialect's own version, major * 10000 + minor * 100 + patch, so it can go
    // straight to atLeast: 100303 stands for 10.3.3.
    unsigned long since;
};
constexpr std::array MariaDbModes = {VersionedMode{"IGNORE_BAD_TABLE_OPTIONS", 50500},
                                     VersionedMode{"EMPTY_STRING_IS_NULL", 100303},
                                     VersionedMode{"SIMULTANEOUS_ASSIGNMENT", 100305},
                                     VersionedMode{"TIME_ROUND_FRACTIONAL", 100401}};
constexpr std::array MySqlModes = {VersionedMode{"TIME_TRUNCATE_FRACTIONAL", 80000}};

template <typename List> bool listed(const List& list, QStringView mode)
{
    // Whole names are compared without regard to case: "ansi_quotes" finds ANSI_QUOTES, but "ANSI"
    // does not, which is why both have entries of their own.
    for (const char* name : list) {
        if (mode.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

ServerDialect ServerDialect::fromVersionText(QStringView text)
{
    // The optional "5.5.5-" is a prefix MariaDB 10 servers put before their real version. In
    // "5.5.5-10.4.8-MariaDB" it is skipped and 10, 4 and 8 are captured, giving 100408. When no
    // number follows the prefix, as in "5.5.5-log", the match backtracks and captures 5.5.5
    // itself, giving 50505.
    static const QRegularExpression number(
        QStringLiteral("^(?:5\\.5\\.5-)?(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QString s = text.toString();
    const QRegularExpressionMatch m = number.match(s);
    // The kind comes from the word alone, wherever it stands in the text; a text without it counts
    // as MySQL, since MySQL's version text does not name the product.
    const ServerKind kind = s.contains(QLatin1String("mariadb"), Qt::CaseInsensitive)
                                ? ServerKind::MariaDb
                                : ServerKind::MySql;
    // Without three numbers at the front the kind is kept and the version is 0, which fails the
    // atLeast tests in these methods, so features with a minimum version count as absent.
    if (!m.hasMatch())
        return ServerDialect(kind, 0);
    return ServerDialect(kind, m.captured(1).toULong() * 10000 + m.captured(2).toULong() * 100 +
                                   m.captured(3).toULong());
}

bool ServerDialect::tracksSessionVariables() const
{
    // MariaDB and MySQL number their releases independently, so each kind needs its own threshold:
    // 10.2.2 for one, 5.7.7 for the other.
    return isMariaDb() ? atLeast(100202) : atLeast(50707);
}

bool ServerDialect::bindsArrays() const
{
    return isMariaDb() && atLeast(100200);
}

QStringList ServerDialect::sessionSetup() const
{
    // Each statement added here has to begin with exactly "SET SESSION " and hold one assignment,
    // because sessionSettings cuts that prefix off by its length without looking at it.
    QStringList setup;
    if (isMySql() && atLeast(80003))
        setup.append(QStringLiteral("SET SESSION information_schema_stats_expiry = 0"));
    // SHOW CREATE USER writes a caching_sha2_password hash as raw bytes otherwise, which no
    // character set of a script keeps.
    if (isMySql() && atLeast(80017))
        setup.append(QStringLiteral("SET SESSION print_identified_with_as_hex = ON"));
    return setup;
}

QStringList ServerDialect::sessionSettings() const
{
    const QLatin1String set("SET SESSION ");
    QStringList settings;
    // "SET SESSION print_identified_with_as_hex = ON" becomes "print_identified_with_as_hex = ON".
    // Deriving the list from sessionSetup keeps both forms in step when a setting is added.
    for (const QString& statement : sessionSetup())
        settings.append(statement.mid(set.size()));
    return settings;
}

bool ServerDialect::replacesRoutines() const
{
    return isMariaDb() && atLeast(100104);
}

bool ServerDialect::knowsSqlMode(QStringView mode) const
{
    if (listed(CommonModes, mode))
        return true;
    // The answer turns around at MySQL 8.0: NO_AUTO_CREATE_USER is known to MariaDB and to MySQL
    // 5.7.44 (50744), but not to MySQL 8.0.36 (80036).
    if (listed(RemovedInMySql8, mode))
        return isMariaDb() || !atLeast(80000);
    // A name found in this table is decided here and does not reach the fallback at the end, so
    // EMPTY_STRING_IS_NULL is unknown to MySQL of whatever version.
    for (const VersionedMode& m : MariaDbModes) {
        if (mode.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
            return isMariaDb() && atLeast(m.since);
    }
    for (const VersionedMode& m : MySqlModes) {
        if (mode.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
            return isMySql() && atLeast(m.since);
    }
    return true; // a mode of a server newer than this program: the server judges it
}

QString ServerDialect::sqlModeFor(const QString& sqlMode, QStringList* dropped) const
{
    QStringList kept;
    // Order and spelling of the modes are kept. For MySQL 8.0.36,
    // "STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER" gives "STRICT_TRANS_TABLES", and the second name
    // is added to `dropped`, which is appended to and not cleared first.
    for (const QString& mode : sqlMode.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = mode.trimmed();
        if (knowsSqlMode(name))
            kept.append(name);
        else if (dropped)
            dropped->append(name);
    }
    return kept.join(QLatin1Char(','));
}

QString ServerDialect::collationFor(const QString& collation) const
{
    // Tests run on the lower-case name, while a collation that needs no change goes back in the
    // caller's spelling, so that withCollationsFor does not report a mere difference in case as a
    // mapping.
    const QString name = collation.toLower();
    // The character set is what stands before the first underscore: "utf8mb4" in
    // "utf8mb4_0900_ai_ci".
    const QString charset = name.section(QLatin1Char('_'), 0, 0);
    // What the collation tells apart: accents and case ("ai_ci", "as_ci", "as_cs") or bytes.
    auto tail = [&name](const QString& from) { return name.mid(name.indexOf(from) + from.size()); };
    // MySQL's 0900 collations do not pad with blanks when comparing, so the substitutes are NOPAD
    // ones where MariaDB has them. utf8mb4_0900_ai_ci becomes utf8mb4_uca1400_nopad_ai_ci on
    // 10.11.6, utf8mb4_unicode_520_nopad_ci on 10.6.11, and utf8mb4_unicode_520_ci on servers
    // older than 10.2.
    if (name.contains(QLatin1String("_0900_"))) {
        if ((isMySql() && atLeast(80001)) || (isMariaDb() && atLeast(110400)))
            return collation;
        const QString kind = tail(QStringLiteral("_0900_"));
        // The unicode_520 substitutes ignore case, so a collation that tells case apart goes to a
        // binary one instead: as_cs would otherwise merge values that differ in case, which could
        // break a unique key.
        const bool bytes = kind == QLatin1String("bin") || kind == QLatin1String("as_cs");
        if (isMariaDb() && atLeast(101001) && kind != QLatin1String("bin"))
            return charset + QStringLiteral("_uca1400_nopad_") + kind;
        if (isMariaDb() && atLeast(100200))
            return charset +
                   (bytes ? QStringLiteral("_nopad_bin") : QStringLiteral("_unicode_520_nopad_ci"));
        return charset + (bytes ? QStringLiteral("_bin") : QStringLiteral("_unicode_520_ci"));
    }
    if (isMySql() && name.contains(QLatin1String("_uca1400_"))) {
        QString kind = tail(QStringLiteral("_uca1400_"));
        // Dropping "nopad_" lets both padding forms share the test below:
        // utf8mb4_uca1400_nopad_as_ci and utf8mb4_uca1400_as_ci both become utf8mb4_0900_as_ci on
        // MySQL 8.0.36.
        kind.remove(QLatin1String("nopad_"));
        // The 0900 collations exist for utf8mb4 alone, and an ai_cs form is not among them. Other
        // character sets, other kinds and older servers take the binary or unicode_520 fallback:
        // utf8mb4_uca1400_ai_cs becomes utf8mb4_bin.
        if (charset == QLatin1String("utf8mb4") && atLeast(80001) &&
            (kind == QLatin1String("ai_ci") || kind == QLatin1String("as_ci") ||
             kind == QLatin1String("as_cs")))
            return QStringLiteral("utf8mb4_0900_") + kind;
        return charset + (kind.endsWith(QLatin1String("_cs")) ? QStringLiteral("_bin")
                                                              : QStringLiteral("_unicode_520_ci"));
    }
    // This test has to follow the uca1400 one, whose names may hold "_nopad_" too. MySQL has no
    // such names, so the padded sibling is taken: utf8mb4_general_nopad_ci becomes
    // utf8mb4_general_ci.
    if (isMySql() && name.contains(QLatin1String("_nopad_"))) {
        QString padded = name;
        return padded.remove(QLatin1String("nopad_"));
    }
    return collation;
}

QString ServerDialect::withCollationsFor(const QString& text, QStringList* mapped) const
{
    static const QLatin1String collate("COLLATE");
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    // At the top of each turn, `out` holds the result for the text before `i`. Quoted runs, single
    // characters and whole words are copied in turn, and only a name after COLLATE is replaced, so
    // the word COLLATE inside a comment literal or a quoted column name changes nothing.
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"' || c == u'`') {
            // A quoted literal or name, copied as it is.
            qsizetype j = i + 1;
            while (j < n) {
                // Back-slash pairs count in '...' and "..." but not between back quotes, where a
                // back-slash is an ordinary character of the name.
                if (text[j] == u'\\' && c != u'`' && j + 1 < n) {
                    j += 2;
                    continue;
                }
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Steps over the closing quote. In an unterminated run `j` is already `n`, and the
            // limit keeps the slice inside the text.
            j = qMin(j + 1, n);
            out += QStringView(text).sliced(i, j - i);
            i = j;
            continue;
        }
        if (!isWordChar(c)) {
            out += c;
            ++i;
            continue;
        }
        // Taking the whole word keeps a name such as my_collate from matching the keyword.
        qsizetype j = i;
        while (j < n && isWordChar(text[j]))
            ++j;
        const QStringView word = QStringView(text).sliced(i, j - i);
        out += word;
        i = j;
        if (word.compare(collate, Qt::CaseInsensitive) != 0)
            continue;
        // COLLATE [=] name
        while (i < n && (text[i].isSpace() || text[i] == u'=')) {
            out += text[i];
            ++i;
        }
        const bool quoted = i < n && text[i] == u'`';
        const qsizetype start = quoted ? i + 1 : i;
        qsizetype end = start;
        while (end < n && isWordChar(text[end]))
            ++end;
        // With no name, or a back quote not closed right after it, nothing more is consumed: `i`
        // stays where it is and the main loop copies the rest as ordinary text.
        if (end == start || (quoted && (end >= n || text[end] != u'`')))
            continue;
        const QString name = text.sliced(start, end - start);
        const QString to = collationFor(name);
        if (to != name && mapped) {
            const QString note = name + QStringLiteral(" -> ") + to;
            if (!mapped->contains(note))
                mapped->append(note);
        }
        // The quoting of the input is kept. On MariaDB 10.6.11, COLLATE=`utf8mb4_0900_ai_ci`
        // becomes COLLATE=`utf8mb4_unicode_520_nopad_ci`.
        out += quoted ? QLatin1Char('`') + to + QLatin1Char('`') : to;
        i = quoted ? end + 1 : end;
    }
    return out;
}

unsigned ServerDialect::maxCharBytes(unsigned collationId)
{
    // The lookup gives null for an id the library lacks. The lower limit of 1 lets callers divide
    // a byte length by the result.
    if (const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(collationId))
        return qMax(1u, cs->char_maxlen);
    return collationId >= 255 && collationId <= 323 ? 4 : 1;
}

bool ServerDialect::checkNamesPerDatabase() const
{
    // MySQL takes CHECK constraints as real objects from 8.0.16; before that it parsed and ignored
    // them, so no names could clash.
    return isMySql() && atLeast(80016);
}

bool ServerDialect::takesDelayedInserts() const
{
    return isMariaDb() || !atLeast(50700);
}

QString ServerDialect::jsonComparand(const QString& literal) const
{
    // MariaDB's JSON type is text underneath, so there the literal compares as it stands.
    if (isMySql())
        return QStringLiteral("CAST(") + literal + QStringLiteral(" AS JSON)");
    return literal;
}

bool ServerDialect::rolesInUserTable() const
{
    return isMariaDb() && atLeast(100005);
}

QString ServerDialect::reservedAccountsLeftOut() const
{
    if (isMariaDb())
        return QStringLiteral("user.User <> 'mariadb.sys'");
    // The column prefix requires the query to call the table `user`. On MySQL the host counts as
    // well, so an account named mysql.sys at another host stays in. The parentheses let callers
    // add further AND terms.
    return QStringLiteral("NOT (user.User IN ('mysql.sys', 'mysql.session', 'mysql.infoschema') "
                          "AND user.Host = 'localhost')");
}

QString ServerDialect::userAccountsCondition() const
{
    QString condition = reservedAccountsLeftOut();
    if (isMariaDb()) {
        // is_role is a latin1 text computed by the server: a literal in the session's own
        // character set (sjis, big5) would be an illegal mix of collations.
        if (rolesInUserTable())
            condition += QStringLiteral(" AND user.is_role = _latin1'N'");
        return condition;
    }
    // mysql.role_edges exists from 8.0 on, so an older server must not be sent this part. An
    // account that is merely locked stays in the list, since the second test needs the lock, the
    // expiry and the empty password together.
    if (atLeast(80000)) {
        // A role is an account that is granted to another one, or one made by CREATE ROLE and
        // not granted yet: locked, expired and without a password.
        condition += QStringLiteral(
            " AND NOT EXISTS (SELECT 1 FROM mysql.role_edges AS e WHERE e.FROM_USER = user.User "
            "AND e.FROM_HOST = user.Host) AND NOT (user.account_locked = 'Y' AND "
            "user.password_expired = 'Y' AND user.authentication_string = '')");
    }
    return condition;
}

bool ServerDialect::showsCreateUser() const
{
    return isMariaDb() ? atLeast(100200) : atLeast(50706);
}

bool ServerDialect::hasRoles() const
{
    return isMariaDb() ? atLeast(100005) : atLeast(80000);
}

QString ServerDialect::roleGrantsQuery() const
{
    if (!hasRoles())
        return {};
    // Both texts yield the grantee first and the role second, in four columns: the constant ''
    // stands in for the role host MariaDB lacks, and on MySQL the TO_ columns are the grantee and
    // the FROM_ columns the role.
    if (isMariaDb())
        return QStringLiteral("SELECT User, Host, Role, '' FROM mysql.roles_mapping");
    return QStringLiteral("SELECT TO_USER, TO_HOST, FROM_USER, FROM_HOST FROM mysql.role_edges");
}

QString ServerDialect::roleName(const QString& name, const QString& host) const
{
    if (isMariaDb())
        return quoteIdentifier(name);
    return quoteIdentifier(name) + QLatin1Char('@') + quoteIdentifier(host);
}

QString ServerDialect::createRoleStatement(const QString& role) const
{
    // IF NOT EXISTS came to CREATE ROLE with MariaDB 10.1.3.
    if (isMariaDb() && !atLeast(100103))
        return QStringLiteral("CREATE ROLE ") + role;
    return QStringLiteral("CREATE ROLE IF NOT EXISTS ") + role;
}

QString ServerDialect::defaultRolesQuery() const
{
    if (isMariaDb() || !hasRoles())
        return {};
    // The sort brings the rows of one account together, so a reader can gather its roles in one
    // pass.
    return QStringLiteral("SELECT USER, HOST, DEFAULT_ROLE_USER, DEFAULT_ROLE_HOST FROM "
                          "mysql.default_roles ORDER BY USER, HOST, DEFAULT_ROLE_USER, "
                          "DEFAULT_ROLE_HOST");
}

QString ServerDialect::setDefaultRolesStatement(const QStringList& roles,
                                                const QString& account) const
{
    // MariaDB takes one default role, for an account named with FOR.
    if (isMariaDb())
        return QStringLiteral("SET DEFAULT ROLE ") + roles.value(0) + QStringLiteral(" FOR ") +
               account;
    // `roles` must hold at least one name, or the statement names no role on either server. With
    // `a` and `b`, MySQL is sent both, separated by a comma, and MariaDB the first.
    return QStringLiteral("SET DEFAULT ROLE ") + roles.join(QStringLiteral(", ")) +
           QStringLiteral(" TO ") + account;
}

QString ServerDialect::enabledRolesQuery() const
{
    if (isMariaDb())
        return hasRoles()
                   ? QStringLiteral("SELECT ROLE_NAME, '' FROM information_schema.ENABLED_ROLES")
                   : QString();
    if (atLeast(80019))
        return QStringLiteral("SELECT ROLE_NAME, ROLE_HOST FROM information_schema.ENABLED_ROLES");
    return {};
}

bool ServerDialect::setsOwnPasswordByFunction() const
{
    return isMariaDb();
}

QString ServerDialect::currentPasswordClause(const QString& current) const
{
    // The clause starts with a blank, so it can be appended directly to the new password's
    // literal.
    if (isMySql() && atLeast(80013))
        return QStringLiteral(" REPLACE ") + current;
    return {};
}

bool ServerDialect::asksCurrentPassword(unsigned errorCode)
{
    return errorCode == 3892; // ER_MISSING_CURRENT_PASSWORD
}

bool ServerDialect::mustChangePassword(unsigned errorCode)
{
    return errorCode == 1820 || errorCode == 1862; // ER_MUST_CHANGE_PASSWORD(_LOGIN)
}

QString ServerDialect::expiredPasswordStatement(const QString& password) const
{
    // ALTER USER came with MySQL 5.7.6; PASSWORD() went with 8.0.
    if (isMySql() && atLeast(50706))
        return QStringLiteral("ALTER USER USER() IDENTIFIED BY ") + password;
    return QStringLiteral("SET PASSWORD = PASSWORD(") + password + QLatin1Char(')');
}

QString ServerDialect::flushHostsStatement(const QString& flushHosts) const
{
    if (isMySql() && atLeast(80023))
        return QStringLiteral("TRUNCATE TABLE performance_schema.host_cache");
    return flushHosts;
}

QString ServerDialect::localInfileQuery()
{
    return QStringLiteral("SELECT @@GLOBAL.local_infile");
}

} // namespace calvenor::db
