/*
 * Hands out SQL statements, pieces of statements and a few type and parameter words as strings,
 * looked up by position in one constant table. The lookup changes nothing in a text: placeholders
 * such as &table or :schema, and open ends after words like FROM, are still there when the caller
 * gets it and must be filled before the server can run the statement. The table and the
 * SQLTemplate enum are tied by order alone, so an entry is added, moved or removed in both at the
 * same place.
 */
#include "resources/session/SqlTemplates.h"

#include <iterator>

namespace calvenor::session {

namespace {

// Placeholders carry no quotes of their own: in "WHERE User=&user AND Host=&host" the values put
// in must arrive as quoted SQL strings. Within one text no placeholder name begins another, so
// replacing one does not cut into its neighbour. The foreign key clause spells its placeholders in
// upper case, the other texts in lower case. The trigger query compares :schema and :trigger with
// lowered names, so lower-case values match. "DROP FUNCTION " stands here twice because each
// position belongs to its own id; merging the two would shift the entries after them.
constexpr const char* Texts[] = {
    "Show databases ", // ShowDatabases
    "show table status ", // ShowTableStatus
    "show fields FROM &table", // ShowFieldsOfTable
    "show fields FROM ", // ShowFieldsFrom
    "show fields FROM &table like &field", // ShowFieldsOfTableLikeField
    "show tables ", // ShowTables
    "show full tables ", // ShowFullTables
    "create database ", // CreateDatabase
    "drop database &object", // DropDatabase
    "select * from ", // SelectAllFrom
    "show create table ", // ShowCreateTable
    "show processlist ", // ShowProcessList
    "show index from ", // ShowIndexFrom
    " SELECT distinct user FROM mysql.user WHERE LENGTH(user)> 0", // SelectUserNames
    "GRANT &grant ON *.* TO &user@&host ", // GrantGlobal
    "REVOKE &grant ON *.* FROM &user@&host ", // RevokeGlobal
    "GRANT &grant ON *.* TO &user@&host IDENTIFIED BY &password", // GrantGlobalIdentified
    "GRANT USAGE ON *.* TO &user@&host IDENTIFIED BY &password", // GrantUsageIdentified
    "GRANT &grant ON &object TO &user@&host ", // GrantOnObject
    "REVOKE &grant ON &object FROM &user@&host ", // RevokeOnObject
    "GRANT ALL PRIVILEGES ON *.* TO &user@&host IDENTIFIED BY &password", // GrantAllIdentified
    "SELECT * FROM mysql.tables_priv WHERE User =&user order by db,table_name", // SelectTablesPriv
    " with grant option", // WithGrantOption
    "SELECT * FROM mysql.user WHERE user.User =&user", // SelectUser
    // SelectUserDb
    "SELECT * FROM mysql.db WHERE mysql.db.User=&user AND \n"
    " mysql.db.Db =&db ",
    // UpdateUserLimits
    " UPDATE mysql.user SET Host =&nhost , max_questions=&max_q, \r"
    " max_updates=&max_u, max_connections=&max_c \r"
    " WHERE User=&user AND Host=&host ",
    // UpdateUserHost
    "UPDATE mysql.user SET Host =&nhost \r"
    " WHERE User=&user AND Host=&host ",
    "DELETE FROM mysql.user WHERE User= ", // DeleteUser
    "DELETE FROM mysql.db WHERE User=  ", // DeleteUserDb
    "DELETE FROM mysql.tables_priv WHERE User=  ", // DeleteUserTablesPriv
    "DELETE FROM mysql.columns_priv WHERE User= ", // DeleteUserColumnsPriv
    "analyze table ", // AnalyzeTable
    "check table ", // CheckTable
    "optimize table ", // OptimizeTable
    "repair table ", // RepairTable
    "kill ", // Kill
    "SHOW STATUS ", // ShowStatus
    "SHOW VARIABLES ", // ShowVariables
    "show status like 'com_%'", // ShowStatusCom
    "show status like 'Handler_%'", // ShowStatusHandler
    "show status like 'Bytes_%'", // ShowStatusBytes
    "show status like 'Threads_%'", // ShowStatusThreads
    "FLUSH HOSTS ", // FlushHosts
    "FLUSH LOGS ", // FlushLogs
    "FLUSH PRIVILEGES ", // FlushPrivileges
    "FLUSH TABLES ", // FlushTables
    "FLUSH STATUS ", // FlushStatus
    "FLUSH TABLES WITH READ LOCK ", // FlushTablesWithReadLock
    "DROP TABLE &object CASCADE ", // DropTableCascade
    "DELETE FROM &object", // DeleteFromObject
    "RENAME TABLE &old TO &new ", // RenameTable
    "drop index &index on ", // DropIndexOn
    "show keys FROM ", // ShowKeysFrom
    "Alter table &table Add &field &type &default &null &autoinc After &after", // AddColumnWithDefault
    "Alter table &table Add &field &type &null &autoinc After &after", // AddColumn
    "Alter table &table change &field  &newfield &type &default &null &autoinc ", // ChangeColumnWithDefault
    "ALTER TABLE &table MODIFY COLUMN &field &type &default &null  ", // ModifyColumnWithDefault
    "ALTER TABLE &table MODIFY COLUMN &field &type &null  ", // ModifyColumn
    "Alter table &table change &field  &newfield &type &null &autoinc ", // ChangeColumn
    "Alter table &table drop &field ", // DropColumn
    "show variables like 'basedir'", // ShowBaseDir
    " FOREIGN KEY (&FIELD) REFERENCES &REFERENCES (&REFFIELD)", // ForeignKeyClause
    "SHOW PROCEDURE STATUS ", // ShowProcedureStatus
    "SHOW FUNCTION STATUS ", // ShowFunctionStatus
    "SHOW PROCEDURE STATUS where lower(db) = ", // ShowProcedureStatusOfDb
    "SHOW FUNCTION STATUS where lower(db) = ", // ShowFunctionStatusOfDb
    "SHOW TRIGGERS FROM ", // ShowTriggersFrom
    // SelectTriggerSource
    "select concat('create trigger',char(10)\r\n"
    ",event_object_schema,'.',trigger_name,char(10)\r\n"
    ",action_timing,char(10)\r\n"
    ",event_manipulation,char(10)\r\n"
    ",'on',char(10)\r\n"
    ",event_object_schema,'.',event_object_table,char(10)\r\n"
    ",'for each row'\r\n"
    ",action_statement\r\n"
    ")\r\n"
    "from information_schema.triggers\r\n"
    "WHERE lower(trigger_schema) =:schema AND\r\n"
    "      lower(trigger_name) =:trigger",
    "SHOW CREATE PROCEDURE ", // ShowCreateProcedure
    "SHOW CREATE FUNCTION ", // ShowCreateFunction
    "DROP PROCEDURE ", // DropProcedure
    "DROP FUNCTION ", // DropFunction
    "DROP TRIGGER ", // DropTrigger
    "DROP TABLE ", // DropTable
    "DROP INDEX ", // DropIndex
    "DROP VIEW ", // DropView
    "drop procedure if exists ", // DropProcedureIfExists
    "drop function if exists ", // DropFunctionIfExists
    "drop trigger ", // BuilderDropTrigger
    "show columns from ", // ShowColumnsFrom
    "SELECT * FROM mysql.func ", // SelectUdfs
    "SELECT * FROM mysql.func WHERE name = ", // SelectUdfByName
    "DROP FUNCTION ", // UdfDropFunction
    "SELECT db,name, language, security_type, is_deterministic,created,modified,comment FROM mysql.proc WHERE type = 'PROCEDURE'", // SelectProcedureReport
    "SELECT db,name, language, security_type, is_deterministic,returns,created,modified,comment FROM mysql.proc WHERE type = 'FUNCTION'", // SelectFunctionReport
    "show triggers ", // ShowTriggers
    "String", // TypeString
    "Integer", // TypeInteger
    "Float", // TypeFloat
    "Date", // TypeDate
    "Cursor", // TypeCursor
    "BLOB", // TypeBlob
    "Memo", // TypeMemo
    "Unknown", // TypeUnknown
    "TimeStamp", // TypeTimeStamp
    "IN", // ParamIn
    "OUT", // ParamOut
    "IN/OUT", // ParamInOut
};
// Catches a forgotten entry but not two swapped ones, which would compile and hand out the wrong
// statement. It also catches comma slips, since neighbouring literals join: without the comma
// after "Show databases " the first two entries would become one text and the table would be one
// short.
static_assert(std::size(Texts) == std::size_t(SQLTemplate::Count));

} // namespace

// The number of the id is the index, so 0 gives "Show databases " and 2 gives "show fields FROM
// &table". The index is not checked: Count equals the table's length, lies one past the last entry
// and must not be passed.
QString sqlTemplate(SQLTemplate id)
{
    // Builds a new string on each call, so a caller can replace placeholders in its result without
    // touching the table. Keep the texts in ASCII, because a UTF-8 character of several bytes
    // would be read here as several Latin-1 characters.
    return QString::fromLatin1(Texts[int(id)]);
}

} // namespace calvenor::session
