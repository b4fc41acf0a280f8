#pragma once
// Node kinds that print nothing but fixed keywords: the words in order, each with whether a
// blank stands before and after it.

#include "formatter/NodeKinds.h"

#include <string_view>

namespace calvenor::formatter {

struct FixedWord {
    std::string_view word; // "" ends the words of a kind
    bool blankBefore = false;
    bool blankAfter = false;
};

struct FixedWords {
    Kind kind;
    FixedWord words[4];
};

inline constexpr FixedWords fixedWordKinds[] = {
    // query and expression words
    {Kind::k_asc, {{"ASC"}}},
    {Kind::k_desc, {{"DESC"}}},
    {Kind::k_null, {{"NULL"}}},
    {Kind::k_true, {{"TRUE"}}},
    {Kind::k_false, {{"FALSE"}}},
    {Kind::k_any, {{"ANY"}}},
    {Kind::k_pseudo_column_user, {{"USER"}}},
    {Kind::k_pseudo_column_sysdate, {{"SYSDATE"}}},
    {Kind::k_not, {{"NOT", true, false}}},
    {Kind::k_not_null, {{"NOT", true, true}, {"NULL"}}},
    {Kind::k_in, {{"IN", true, true}}},
    // statements
    {Kind::k_null_statement, {{"NULL"}}},
    {Kind::k_commit_statement, {{"COMMIT"}}},
    {Kind::k_opt_work, {{"WORK", true, false}}},
    {Kind::k_set_transaction_command, {{"SET"}, {"TRANSACTION", true, true}, {"READ"}, {"ONLY", true, false}}},
    {Kind::k_create, {{"CREATE"}}},
    {Kind::k_create_or_replace, {{"CREATE"}, {"OR", true, true}, {"REPLACE"}}},
    {Kind::k_unique, {{"UNIQUE", true, false}}},
    {Kind::k_bitmap, {{"BITMAP", true, false}}},
    // lock modes
    {Kind::k_lock_mode_row_share, {{"ROW", false, true}, {"SHARE"}}},
    {Kind::k_lock_mode_row_exclusive, {{"ROW", false, true}, {"EXCLUSIVE"}}},
    {Kind::k_lock_mode_share_update, {{"SHARE", false, true}, {"UPDATE"}}},
    {Kind::k_lock_mode_share, {{"SHARE"}}},
    {Kind::k_lock_mode_share_row_exclusive, {{"SHARE"}, {"ROW", true, true}, {"EXCLUSIVE"}}},
    {Kind::k_lock_mode_exclusive, {{"EXCLUSIVE"}}},
    // data types without a length
    {Kind::k_datatype_double_precision, {{"DOUBLE", false, true}, {"PRECISION"}}},
    {Kind::k_datatype_long_raw, {{"LONG", false, true}, {"RAW"}}},
    {Kind::k_datatype_binary_integer, {{"BINARY_INTEGER"}}},
    {Kind::k_datatype_blob, {{"BLOB"}}},
    {Kind::k_datatype_boolean, {{"BOOLEAN"}}},
    {Kind::k_datatype_date, {{"DATE"}}},
    {Kind::k_datatype_dec, {{"DEC"}}},
    {Kind::k_datatype_decimal, {{"DECIMAL"}}},
    {Kind::k_datatype_int, {{"INT"}}},
    {Kind::k_datatype_integer, {{"INTEGER"}}},
    {Kind::k_datatype_long, {{"LONG"}}},
    {Kind::k_datatype_mlslabel, {{"MLSLABEL"}}},
    {Kind::k_datatype_natural, {{"NATURAL"}}},
    {Kind::k_datatype_numeric, {{"NUMERIC"}}},
    {Kind::k_datatype_pls_integer, {{"PLS_INTEGER"}}},
    {Kind::k_datatype_positive, {{"POSITIVE"}}},
    {Kind::k_datatype_raw, {{"RAW"}}},
    {Kind::k_datatype_real, {{"REAL"}}},
    {Kind::k_datatype_smallint, {{"SMALLINT"}}},
    {Kind::k_datatype_xmltype, {{"XMLTYPE"}}},
    // trigger timing and events
    {Kind::k_before, {{"BEFORE", false, true}}},
    {Kind::k_after, {{"AFTER", false, true}}},
    {Kind::k_instead, {{"INSTEAD"}, {"OF", true, true}}},
    {Kind::k_for_each_row, {{"FOR"}, {"EACH", true, true}, {"ROW", false, true}}},
    {Kind::k_dml_delete, {{"DELETE"}}},
    {Kind::k_dml_insert, {{"INSERT"}}},
    {Kind::k_associate, {{"ASSOCIATE"}, {"STATISTICS", true, false}}},
    {Kind::k_alter, {{"ALTER"}}},
    {Kind::k_analyze, {{"ANALYZE"}}},
    {Kind::k_audit, {{"AUDIT"}}},
    {Kind::k_comment, {{"COMMENT"}}},
    {Kind::k_disassociate, {{"DISASSOCIATE"}}},
    {Kind::k_statistics, {{"STATISTICS"}}},
    {Kind::k_drop, {{"DROP"}}},
    {Kind::k_grant, {{"GRANT"}}},
    {Kind::k_noaudit, {{"NOAUDIT"}}},
    {Kind::k_rename, {{"RENAME"}}},
    {Kind::k_revoke, {{"REVOKE"}}},
    {Kind::k_truncate, {{"TRUNCATE"}}},
    {Kind::k_ddl, {{"DDL"}}},
    {Kind::k_servererror, {{"SERVERERROR"}}},
    {Kind::k_logon, {{"LOGON"}}},
    {Kind::k_logoff, {{"LOGOFF"}}},
    {Kind::k_startup, {{"STARTUP"}}},
    {Kind::k_shutdown, {{"SHUTDOWN"}}},
};

} // namespace calvenor::formatter
