/*
 * Checks the answers ServerDialect gives for a server kind and a version number, with no
 * connection opened here. One table carries the choices that come out as a single text: a row
 * names a choice, the map of choices turns that name into a call on a dialect built from the row,
 * and the result is compared with the row's text. A new choice therefore needs an entry in the map
 * before a row can name it. The separate tests at the end cover version strings, the lists two
 * methods fill through a pointer, and the byte widths of collations.
 */
#include "db/ServerDialect.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>

using namespace calvenor::db;

namespace {

constexpr ServerKind MariaDb = ServerKind::MariaDb;
constexpr ServerKind MySql = ServerKind::MySql;

// Gives a bool the QString type that the map's functions must return; the table then expects the
// words yes and no.
QString yesNo(bool b)
{
    return b ? QStringLiteral("yes") : QStringLiteral("no");
}

// Each choice as one text, so that one table holds them all.
const std::map<std::string, std::function<QString(const ServerDialect&)>>& choices()
{
    // Built once, on the first call, and shared by the tests after that. The lambdas capture
    // nothing and take the dialect as an argument, so one entry serves all rows that name its key.
    // Keys must differ, since std::map keeps only one of two equal keys and drops the other
    // without a message.
    static const std::map<std::string, std::function<QString(const ServerDialect&)>> map = {
        {"flushHosts", [](const ServerDialect& d) { return d.flushHostsStatement(); }},
        {"sessionSetup",
         [](const ServerDialect& d) { return d.sessionSetup().join(QLatin1Char(';')); }},
        {"sessionSettings",
         [](const ServerDialect& d) { return d.sessionSettings().join(QLatin1Char(';')); }},
        {"mariaDbDump",
         [](const ServerDialect& d) {
             // The sql_mode MariaDB 10.x stores with a routine made under its default mode.
             return d.sqlModeFor(QStringLiteral("STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,"
                                                "NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION"));
         }},
        {"oracleModes",
         [](const ServerDialect& d) {
             // One list that splits three ways. MySql 80400 is expected to keep PIPES_AS_CONCAT,
             // ANSI_QUOTES and FUTURE_MODE; MariaDb 100302 loses only SIMULTANEOUS_ASSIGNMENT and
             // TIME_ROUND_FRACTIONAL; MariaDb 101106 keeps all seven. FUTURE_MODE stays in all
             // three results, so a name is not dropped merely because it is unfamiliar.
             return d.sqlModeFor(QStringLiteral("PIPES_AS_CONCAT,ANSI_QUOTES,ORACLE,"
                                                "SIMULTANEOUS_ASSIGNMENT,NO_KEY_OPTIONS,"
                                                "TIME_ROUND_FRACTIONAL,FUTURE_MODE"));
         }},
        {"mySqlModes",
         [](const ServerDialect& d) {
             // The opposite direction to the list above: MariaDb 101106 must drop
             // TIME_TRUNCATE_FRACTIONAL, while MySql 80036 keeps both names.
             return d.sqlModeFor(QStringLiteral("ONLY_FULL_GROUP_BY,TIME_TRUNCATE_FRACTIONAL"));
         }},
        {"0900_ai_ci",
         [](const ServerDialect& d) {
             // The rows walk down a ladder of substitutes. MariaDb 110400 keeps the name, 101106
             // gets the uca1400_nopad form, 100611 gets unicode_520_nopad_ci, and 100138 gets
             // unicode_520_ci, as does MySql 50744.
             return d.collationFor(QStringLiteral("utf8mb4_0900_ai_ci"));
         }},
        {"0900_as_cs",
         [](const ServerDialect& d) {
             // A case-sensitive name must not fall back to a _ci collation: where MariaDb 100611
             // has no uca1400 form to offer, utf8mb4_nopad_bin is expected, which still tells case
             // and accents apart.
             return d.collationFor(QStringLiteral("utf8mb4_0900_as_cs"));
         }},
        {"0900_bin",
         [](const ServerDialect& d) { return d.collationFor(QStringLiteral("utf8mb4_0900_bin")); }},
        {"uca1400",
         [](const ServerDialect& d) {
             // The way back from MariaDB to MySQL: MySql 80036 is expected to answer
             // utf8mb4_0900_ai_ci, and MariaDb 101106 leaves the name alone.
             return d.collationFor(QStringLiteral("utf8mb4_uca1400_ai_ci"));
         }},
        {"nopad",
         [](const ServerDialect& d) { return d.collationFor(QStringLiteral("latin1_nopad_bin")); }},
        {"general",
         [](const ServerDialect& d) {
             // The control among the collations: both kinds are expected to return this name
             // unchanged.
             return d.collationFor(QStringLiteral("utf8mb4_general_ci"));
         }},
        {"json", [](const ServerDialect& d) { return d.jsonComparand(QStringLiteral("'{}'")); }},
        {"currentPassword",
         [](const ServerDialect& d) { return d.currentPasswordClause(QStringLiteral("'old'")); }},
        {"delayed", [](const ServerDialect& d) { return yesNo(d.takesDelayedInserts()); }},
        {"checkNames", [](const ServerDialect& d) { return yesNo(d.checkNamesPerDatabase()); }},
        {"orReplace", [](const ServerDialect& d) { return yesNo(d.replacesRoutines()); }},
        {"arrays", [](const ServerDialect& d) { return yesNo(d.bindsArrays()); }},
        {"tracking", [](const ServerDialect& d) { return yesNo(d.tracksSessionVariables()); }},
        {"roleColumn", [](const ServerDialect& d) { return yesNo(d.rolesInUserTable()); }},
        {"showCreateUser", [](const ServerDialect& d) { return yesNo(d.showsCreateUser()); }},
        {"users", [](const ServerDialect& d) { return d.userAccountsCondition(); }},
        {"passwordFunction",
         [](const ServerDialect& d) { return yesNo(d.setsOwnPasswordByFunction()); }},
        {"expiredPassword",
         [](const ServerDialect& d) { return d.expiredPasswordStatement(QStringLiteral("'n'")); }},
        {"roleGrants", [](const ServerDialect& d) { return d.roleGrantsQuery(); }},
        {"createRole",
         [](const ServerDialect& d) {
             // The role name holds a quote, a backslash, a non-ASCII letter and a back-quote. Only
             // the back-quote may change, by being doubled, so the quoted name ends in three
             // back-quotes: two for the character and one that closes. The host % shows up in the
             // MySql rows alone, as @`%`.
             return d.createRoleStatement(
                 d.roleName(QStringLiteral("r'\\x\u00fc`"), QStringLiteral("%")));
         }},
        {"defaultRoles", [](const ServerDialect& d) { return d.defaultRolesQuery(); }},
        {"enabledRoles", [](const ServerDialect& d) { return d.enabledRolesQuery(); }},
        {"setDefaultRoles",
         [](const ServerDialect& d) {
             // Two roles go in, and the kinds treat them differently: the MariaDb row expects only
             // the first, `a`, without its host and followed by FOR, while the MySql rows expect
             // both with their hosts, followed by TO. The account is passed already quoted and
             // appears in the statement as given.
             return d.setDefaultRolesStatement(
                 {d.roleName(QStringLiteral("a"), QStringLiteral("%")),
                  d.roleName(QStringLiteral("b"), QStringLiteral("h"))},
                 QStringLiteral("`u`@`%`"));
         }},
    };
    return map;
}

// One row of the table: a server, the choice to ask it for, and the text that must come back.
struct Case
{
    ServerKind kind;
    // Two digits each for minor and patch after the major number, so 10.11.6 is 101106 and 8.0.36
    // is 80036.
    unsigned long version;
    // Must be a key of choices(); it also becomes part of the test's name.
    const char* choice;
    // Lists arrive joined with semicolons and bools as yes or no. An empty text means no statement
    // or clause for this server; a null QString and an empty one both match it.
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// without it a failing row would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << (c.kind == MariaDb ? "MariaDB " : "MySQL ") << c.version << ' ' << c.choice;
}

// Adds nothing of its own: the fixture exists to hand a Case to the test body through GetParam().
class ServerDialectTable : public testing::TestWithParam<Case>
{
};

TEST_P(ServerDialectTable, ChoosesForTheServer)
{
    const Case& c = GetParam();
    const ServerDialect dialect(c.kind, c.version);
    // Has to come before at(), which throws std::out_of_range for an unknown key. The ASSERT ends
    // the test here instead and prints the mistyped choice.
    ASSERT_TRUE(choices().count(c.choice)) << c.choice;
    EXPECT_EQ(choices().at(c.choice)(dialect).toStdString(), std::string(c.expected));
}

// Where an answer changes with the version, rows often stand on both sides of the step: flushHosts
// at 80022 and 80023, currentPassword at 80012 and 80013, tracking at 100201 and 100202 for
// MariaDb and at 50706 and 50707 for MySql. When a limit moves, both rows of its pair need a look.
// A row's position is part of its test name, so inserting one renumbers the tests after it.
const Case Cases[] = {
    {MariaDb, 101106, "expiredPassword", "SET PASSWORD = PASSWORD('n')"},
    {MySql, 50644, "expiredPassword", "SET PASSWORD = PASSWORD('n')"},
    {MySql, 50706, "expiredPassword", "ALTER USER USER() IDENTIFIED BY 'n'"},
    {MySql, 80400, "expiredPassword", "ALTER USER USER() IDENTIFIED BY 'n'"},

    {MariaDb, 101106, "flushHosts", "FLUSH HOSTS"},
    {MySql, 80022, "flushHosts", "FLUSH HOSTS"},
    {MySql, 80023, "flushHosts", "TRUNCATE TABLE performance_schema.host_cache"},
    {MySql, 80400, "flushHosts", "TRUNCATE TABLE performance_schema.host_cache"},

    {MariaDb, 101106, "sessionSetup", ""},
    {MySql, 80002, "sessionSetup", ""},
    {MySql, 80003, "sessionSetup", "SET SESSION information_schema_stats_expiry = 0"},
    {MySql, 80400, "sessionSetup",
     "SET SESSION information_schema_stats_expiry = 0;"
     "SET SESSION print_identified_with_as_hex = ON"},
    {MariaDb, 101106, "sessionSettings", ""},
    {MySql, 80400, "sessionSettings",
     "information_schema_stats_expiry = 0;print_identified_with_as_hex = ON"},

    {MariaDb, 101106, "mariaDbDump",
     "STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION"},
    {MySql, 50744, "mariaDbDump",
     "STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION"},
    {MySql, 80036, "mariaDbDump",
     "STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION"},
    {MySql, 80400, "oracleModes", "PIPES_AS_CONCAT,ANSI_QUOTES,FUTURE_MODE"},
    {MariaDb, 100302, "oracleModes",
     "PIPES_AS_CONCAT,ANSI_QUOTES,ORACLE,NO_KEY_OPTIONS,FUTURE_MODE"},
    {MariaDb, 101106, "oracleModes",
     "PIPES_AS_CONCAT,ANSI_QUOTES,ORACLE,SIMULTANEOUS_ASSIGNMENT,NO_KEY_OPTIONS,"
     "TIME_ROUND_FRACTIONAL,FUTURE_MODE"},
    {MariaDb, 101106, "mySqlModes", "ONLY_FULL_GROUP_BY"},
    {MySql, 80036, "mySqlModes", "ONLY_FULL_GROUP_BY,TIME_TRUNCATE_FRACTIONAL"},

    {MySql, 80036, "0900_ai_ci", "utf8mb4_0900_ai_ci"},
    {MariaDb, 110400, "0900_ai_ci", "utf8mb4_0900_ai_ci"},
    {MariaDb, 101106, "0900_ai_ci", "utf8mb4_uca1400_nopad_ai_ci"},
    {MariaDb, 100611, "0900_ai_ci", "utf8mb4_unicode_520_nopad_ci"},
    {MariaDb, 100138, "0900_ai_ci", "utf8mb4_unicode_520_ci"},
    {MySql, 50744, "0900_ai_ci", "utf8mb4_unicode_520_ci"},
    {MariaDb, 101106, "0900_as_cs", "utf8mb4_uca1400_nopad_as_cs"},
    {MariaDb, 100611, "0900_as_cs", "utf8mb4_nopad_bin"},
    {MariaDb, 101106, "0900_bin", "utf8mb4_nopad_bin"},
    {MySql, 80036, "uca1400", "utf8mb4_0900_ai_ci"},
    {MariaDb, 101106, "uca1400", "utf8mb4_uca1400_ai_ci"},
    {MySql, 80036, "nopad", "latin1_bin"},
    {MariaDb, 101106, "nopad", "latin1_nopad_bin"},
    {MySql, 80036, "general", "utf8mb4_general_ci"},
    {MariaDb, 101106, "general", "utf8mb4_general_ci"},

    {MariaDb, 101106, "json", "'{}'"},
    {MySql, 80036, "json", "CAST('{}' AS JSON)"},
    {MariaDb, 101106, "currentPassword", ""},
    {MySql, 80012, "currentPassword", ""},
    {MySql, 80013, "currentPassword", " REPLACE 'old'"},

    {MariaDb, 101106, "delayed", "yes"},
    {MySql, 50644, "delayed", "yes"},
    {MySql, 80036, "delayed", "no"},
    {MariaDb, 101106, "checkNames", "no"},
    {MySql, 80015, "checkNames", "no"},
    {MySql, 80016, "checkNames", "yes"},
    {MariaDb, 100104, "orReplace", "yes"},
    {MariaDb, 100038, "orReplace", "no"},
    {MySql, 80036, "orReplace", "no"},
    {MariaDb, 100200, "arrays", "yes"},
    {MariaDb, 100138, "arrays", "no"},
    {MySql, 80036, "arrays", "no"},
    {MariaDb, 100202, "tracking", "yes"},
    {MariaDb, 100201, "tracking", "no"},
    {MySql, 50707, "tracking", "yes"},
    {MySql, 50706, "tracking", "no"},
    {MariaDb, 100005, "roleColumn", "yes"},
    {MySql, 80036, "roleColumn", "no"},
    {MariaDb, 100200, "showCreateUser", "yes"},
    {MariaDb, 100138, "showCreateUser", "no"},
    {MySql, 50706, "showCreateUser", "yes"},
    {MariaDb, 101106, "users", "user.User <> 'mariadb.sys' AND user.is_role = _latin1'N'"},
    {MySql, 50744, "users",
     "NOT (user.User IN ('mysql.sys', 'mysql.session', 'mysql.infoschema') AND user.Host = "
     "'localhost')"},
    {MySql, 80036, "users",
     "NOT (user.User IN ('mysql.sys', 'mysql.session', 'mysql.infoschema') AND user.Host = "
     "'localhost') AND NOT EXISTS (SELECT 1 FROM mysql.role_edges AS e WHERE e.FROM_USER = "
     "user.User AND e.FROM_HOST = user.Host) AND NOT (user.account_locked = 'Y' AND "
     "user.password_expired = 'Y' AND user.authentication_string = '')"},
    {MariaDb, 100004, "roleGrants", ""},
    {MariaDb, 100005, "roleGrants", "SELECT User, Host, Role, '' FROM mysql.roles_mapping"},
    {MySql, 50744, "roleGrants", ""},
    {MySql, 80000, "roleGrants",
     "SELECT TO_USER, TO_HOST, FROM_USER, FROM_HOST FROM mysql.role_edges"},
    {MySql, 80400, "roleGrants",
     "SELECT TO_USER, TO_HOST, FROM_USER, FROM_HOST FROM mysql.role_edges"},
    {MariaDb, 100102, "createRole", "CREATE ROLE `r'\\x\u00fc```"},
    {MariaDb, 101106, "createRole", "CREATE ROLE IF NOT EXISTS `r'\\x\u00fc```"},
    {MySql, 80036, "createRole", "CREATE ROLE IF NOT EXISTS `r'\\x\u00fc```@`%`"},
    {MySql, 80400, "createRole", "CREATE ROLE IF NOT EXISTS `r'\\x\u00fc```@`%`"},
    {MariaDb, 101106, "defaultRoles", ""},
    {MySql, 50744, "defaultRoles", ""},
    {MySql, 80036, "defaultRoles",
     "SELECT USER, HOST, DEFAULT_ROLE_USER, DEFAULT_ROLE_HOST FROM mysql.default_roles ORDER BY "
     "USER, HOST, DEFAULT_ROLE_USER, DEFAULT_ROLE_HOST"},
    {MariaDb, 101106, "setDefaultRoles", "SET DEFAULT ROLE `a` FOR `u`@`%`"},
    {MySql, 80036, "setDefaultRoles", "SET DEFAULT ROLE `a`@`%`, `b`@`h` TO `u`@`%`"},
    {MySql, 80400, "setDefaultRoles", "SET DEFAULT ROLE `a`@`%`, `b`@`h` TO `u`@`%`"},
    {MariaDb, 100004, "enabledRoles", ""},
    {MariaDb, 101106, "enabledRoles", "SELECT ROLE_NAME, '' FROM information_schema.ENABLED_ROLES"},
    {MySql, 80018, "enabledRoles", ""},
    {MySql, 80019, "enabledRoles",
     "SELECT ROLE_NAME, ROLE_HOST FROM information_schema.ENABLED_ROLES"},
    {MySql, 80400, "enabledRoles",
     "SELECT ROLE_NAME, ROLE_HOST FROM information_schema.ENABLED_ROLES"},
    {MariaDb, 101106, "passwordFunction", "yes"},
    {MySql, 80036, "passwordFunction", "no"},
};

INSTANTIATE_TEST_SUITE_P(Servers, ServerDialectTable, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // Puts together kind, version, choice and position: the first row
                             // becomes MariaDB101106_expiredPassword_0.
                             const Case& c = info.param;
                             std::string name =
                                 std::string(c.kind == MariaDb ? "MariaDB" : "MySQL") +
                                 std::to_string(c.version) + '_' + c.choice;
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so a key with a dash or a blank would otherwise
                             // stop the test program from registering its tests.
                             for (char& ch : name) {
                                 // isalnum() is undefined for a negative value, which a plain char
                                 // above 0x7F can be; hence the cast.
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             // The index keeps names unique even if two rows ask the same server
                             // for the same choice; GoogleTest does not accept duplicates.
                             return name + '_' + std::to_string(info.index);
                         });

TEST(ServerDialect, ReadsTheServersVersionText)
{
    struct Text
    {
        const char* text;
        ServerKind kind;
        unsigned long version;
    };
    // The second text must give 100408: its leading 5.5.5- is a prefix before the real version,
    // not the version itself. Digits in a suffix such as deb12u1 must not leak into the number,
    // and a text with no version in it counts as MySql with version 0.
    for (const Text& t :
         {Text{"10.11.6-MariaDB-0+deb12u1", MariaDb, 101106},
          Text{"5.5.5-10.4.8-MariaDB-log", MariaDb, 100408},
          Text{"11.4.2-MariaDB", MariaDb, 110402}, Text{"8.0.36", MySql, 80036},
          Text{"8.4.0-commercial", MySql, 80400}, Text{"not a version", MySql, 0}}) {
        // The static factory reads both kind and version from the text, so both are checked, with
        // the text itself as the failure message.
        const ServerDialect d = ServerDialect::fromVersionText(QString::fromLatin1(t.text));
        EXPECT_EQ(d.kind(), t.kind) << t.text;
        EXPECT_EQ(d.version(), t.version) << t.text;
    }
}

TEST(ServerDialect, TellsWhichModesItLeftOut)
{
    QStringList dropped;
    // The blank after the first comma belongs to no mode name: neither the result nor the dropped
    // list may carry it.
    EXPECT_EQ(ServerDialect(MySql, 80036)
                  .sqlModeFor(QStringLiteral("NO_AUTO_CREATE_USER, ANSI_QUOTES,MSSQL"), &dropped),
              QStringLiteral("ANSI_QUOTES"));
    // Left-out names are listed in the order of the input, whether the server gave the mode up or
    // belongs to the other kind.
    EXPECT_EQ(dropped,
              (QStringList{QStringLiteral("NO_AUTO_CREATE_USER"), QStringLiteral("MSSQL")}));
}

// A MySQL 8 table for MariaDB 10.11: every COLLATE name is mapped, once noted; the same text in
// a literal, a comment-free default or a quoted name stays as it is.
TEST(ServerDialect, MapsTheCollationsOfACreateText)
{
    // Three names are to be mapped: the one of column a, the back-quoted one of column b, and the
    // table option written with an equals sign. The decoys need exact scanning: in 'x\' COLLATE
    // ...' the escaped quote does not end the literal, and in 'it''s COLLATE ...' the doubled
    // quote does not either. A scan that stopped at one of them would rewrite a default value.
    const QString create = QStringLiteral(
        "CREATE TABLE `COLLATE utf8mb4_0900_ai_ci` (\n"
        "  `a` varchar(5) COLLATE utf8mb4_0900_ai_ci DEFAULT 'x\\' COLLATE utf8mb4_0900_ai_ci',\n"
        "  `b` text CHARACTER SET utf8mb4 COLLATE `utf8mb4_0900_bin`,\n"
        "  `c` varchar(5) DEFAULT 'it''s COLLATE utf8mb4_0900_as_cs'\n"
        ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_0900_ai_ci");
    QStringList mapped;
    EXPECT_EQ(ServerDialect(MariaDb, 101106).withCollationsFor(create, &mapped),
              QStringLiteral(
                  "CREATE TABLE `COLLATE utf8mb4_0900_ai_ci` (\n"
                  "  `a` varchar(5) COLLATE utf8mb4_uca1400_nopad_ai_ci DEFAULT 'x\\' COLLATE "
                  "utf8mb4_0900_ai_ci',\n"
                  "  `b` text CHARACTER SET utf8mb4 COLLATE `utf8mb4_nopad_bin`,\n"
                  "  `c` varchar(5) DEFAULT 'it''s COLLATE utf8mb4_0900_as_cs'\n"
                  ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_uca1400_nopad_ai_ci"));
    // Three replacements but two notes, in order of first appearance: utf8mb4_0900_ai_ci occurs
    // twice in code and is noted once.
    EXPECT_EQ(mapped,
              (QStringList{QStringLiteral("utf8mb4_0900_ai_ci -> utf8mb4_uca1400_nopad_ai_ci"),
                           QStringLiteral("utf8mb4_0900_bin -> utf8mb4_nopad_bin")}));
    // Emptied so that the next call shows whether it adds notes of its own.
    mapped.clear();
    // This server has the collations itself, so the text must come back character for character.
    EXPECT_EQ(ServerDialect(MySql, 80036).withCollationsFor(create, &mapped), create);
    EXPECT_EQ(mapped, QStringList());
}

// Column lengths come in bytes: a collation the client library does not know (MySQL 8's
// utf8mb4_0900_bin, id 309) still gives utf8mb4's four bytes a character.
TEST(ServerDialect, BytesOfACharacterOfEachCollation)
{
    // Pairs of a collation id and the bytes expected for a character. Not every high id counts as
    // four bytes: 309 and 323 do, while 60000 falls back to 1.
    const std::pair<unsigned, unsigned> cases[] = {{8, 1},   {33, 3},  {45, 4}, {255, 4},
                                                   {309, 4}, {323, 4}, {63, 1}, {60000, 1}};
    for (const auto& [id, bytes] : cases)
        EXPECT_EQ(ServerDialect::maxCharBytes(id), bytes) << id;
}

} // namespace
