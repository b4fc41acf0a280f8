#pragma once

// The statements the dump writer sends, kept in one place. %1, %2 are filled with back-quoted
// names or string literals escaped by the connection.
namespace calvenor::admin::catalog {

// The session's settings, read before a dump and put back after it.
inline constexpr char SessionSettings[] =
    "SELECT @@SESSION.sql_mode, @@SESSION.time_zone, @@SESSION.character_set_results";
// %1 sql_mode, %2 time zone (string literals).
inline constexpr char SetSessionModeAndZone[] = "SET SESSION sql_mode = %1, time_zone = %2";
inline constexpr char SetSessionMode[] = "SET SESSION sql_mode = %1";
// The sql_mode a dump is read and restored under: SHOW CREATE texts in their plain form, and
// a zero in an AUTO_INCREMENT column stays a zero.
inline constexpr char DumpSqlMode[] = "NO_AUTO_VALUE_ON_ZERO";
inline constexpr char DumpTimeZone[] = "+00:00";
inline constexpr char RepeatableRead[] = "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ";

// %1 database (literal). Columns: name, type, engine, estimated rows.
inline constexpr char TablesOf[] =
    "SELECT TABLE_NAME, TABLE_TYPE, ENGINE, TABLE_ROWS FROM information_schema.TABLES "
    "WHERE TABLE_SCHEMA = %1 ORDER BY TABLE_NAME";
// %1 database, %2 table (literals).
inline constexpr char TableOf[] =
    "SELECT TABLE_NAME, TABLE_TYPE, ENGINE, TABLE_ROWS FROM information_schema.TABLES "
    "WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = %2";
// %1 database, %2 a LIKE pattern (literals): the names of its tables that match.
inline constexpr char StagingNamesOf[] =
    "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = %1 AND TABLE_NAME "
    "LIKE %2";
// %1 database (literal). Columns: name, type.
inline constexpr char RoutinesOf[] =
    "SELECT ROUTINE_NAME, ROUTINE_TYPE FROM information_schema.ROUTINES "
    "WHERE ROUTINE_SCHEMA = %1 AND ROUTINE_TYPE IN ('PROCEDURE', 'FUNCTION') "
    "ORDER BY ROUTINE_NAME, ROUTINE_TYPE";
// %1 database, %2 routine (literals).
inline constexpr char RoutineTypes[] =
    "SELECT ROUTINE_NAME, ROUTINE_TYPE FROM information_schema.ROUTINES "
    "WHERE ROUTINE_SCHEMA = %1 AND ROUTINE_NAME = %2 AND ROUTINE_TYPE IN ('PROCEDURE', "
    "'FUNCTION') ORDER BY ROUTINE_TYPE";
// %1 database, %2 table (literals): the table's triggers in the order they fire.
inline constexpr char TriggersOf[] =
    "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS "
    "WHERE EVENT_OBJECT_SCHEMA = %1 AND EVENT_OBJECT_TABLE = %2 "
    "ORDER BY ACTION_TIMING, EVENT_MANIPULATION, ACTION_ORDER, TRIGGER_NAME";

// %1 database (literal). Columns: character set, collation.
inline constexpr char DatabaseCharset[] =
    "SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA "
    "WHERE SCHEMA_NAME = %1";
// %1 database (back-quoted), %2 character set, %3 collation (literals).
inline constexpr char CreateDatabaseLike[] =
    "CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET %2 COLLATE %3";

inline constexpr char Users[] = "SELECT * FROM mysql.user";
inline constexpr char ShowGrants[] = "SHOW GRANTS FOR %1";
inline constexpr char ShowCreateUser[] = "SHOW CREATE USER %1";
inline constexpr char ShowCreateDatabase[] = "SHOW CREATE DATABASE %1";
inline constexpr char ShowCreateTable[] = "SHOW CREATE TABLE %1";
inline constexpr char ShowCreateView[] = "SHOW CREATE VIEW %1";
inline constexpr char ShowCreateTrigger[] = "SHOW CREATE TRIGGER %1";
// %1 PROCEDURE or FUNCTION, %2 the name.
inline constexpr char ShowCreateRoutine[] = "SHOW CREATE %1 %2";
// Columns: Field, Type, Null, Key, Default, Extra.
inline constexpr char ShowColumns[] = "SHOW COLUMNS FROM %1";
// %1 the column list or *, %2 the table.
inline constexpr char SelectRows[] = "SELECT %1 FROM %2";

} // namespace calvenor::admin::catalog
