#pragma once
// Node kinds that print nothing but fixed keywords: the words in order, each with whether a
// blank stands before and after it.

#include "formatter/NodeKinds.h"

#include <string_view>

namespace calvenor::formatter {

struct FixedWord
{
    std::string_view word; // "" ends the words of a kind
    bool blankBefore = false;
    bool blankAfter = false;
};

struct FixedWords
{
    Kind kind;
    FixedWord words[4];
};

inline constexpr FixedWords fixedWordKinds[] = {
    // query and expression words
    {Kind::Asc, {{"ASC"}}},
    {Kind::Desc, {{"DESC"}}},
    {Kind::Null, {{"NULL"}}},
    {Kind::True, {{"TRUE"}}},
    {Kind::False, {{"FALSE"}}},
    {Kind::Any, {{"ANY"}}},
    {Kind::PseudoColumnUser, {{"USER"}}},
    {Kind::PseudoColumnSysdate, {{"SYSDATE"}}},
    {Kind::Not, {{"NOT", true, false}}},
    {Kind::NotNull, {{"NOT", true, true}, {"NULL"}}},
    {Kind::In, {{"IN", true, true}}},
    // statements
    {Kind::NullStatement, {{"NULL"}}},
    {Kind::CommitStatement, {{"COMMIT"}}},
    {Kind::OptWork, {{"WORK", true, false}}},
    {Kind::SetTransactionCommand,
     {{"SET"}, {"TRANSACTION", true, true}, {"READ"}, {"ONLY", true, false}}},
    {Kind::Create, {{"CREATE"}}},
    {Kind::CreateOrReplace, {{"CREATE"}, {"OR", true, true}, {"REPLACE"}}},
    {Kind::Unique, {{"UNIQUE", true, false}}},
    {Kind::Bitmap, {{"BITMAP", true, false}}},
    // lock modes
    {Kind::LockModeRowShare, {{"ROW", false, true}, {"SHARE"}}},
    {Kind::LockModeRowExclusive, {{"ROW", false, true}, {"EXCLUSIVE"}}},
    {Kind::LockModeShareUpdate, {{"SHARE", false, true}, {"UPDATE"}}},
    {Kind::LockModeShare, {{"SHARE"}}},
    {Kind::LockModeShareRowExclusive, {{"SHARE"}, {"ROW", true, true}, {"EXCLUSIVE"}}},
    {Kind::LockModeExclusive, {{"EXCLUSIVE"}}},
    // data types without a length
    {Kind::DatatypeDoublePrecision, {{"DOUBLE", false, true}, {"PRECISION"}}},
    {Kind::DatatypeLongRaw, {{"LONG", false, true}, {"RAW"}}},
    {Kind::DatatypeBinaryInteger, {{"BINARY_INTEGER"}}},
    {Kind::DatatypeBlob, {{"BLOB"}}},
    {Kind::DatatypeBoolean, {{"BOOLEAN"}}},
    {Kind::DatatypeDate, {{"DATE"}}},
    {Kind::DatatypeDec, {{"DEC"}}},
    {Kind::DatatypeDecimal, {{"DECIMAL"}}},
    {Kind::DatatypeInt, {{"INT"}}},
    {Kind::DatatypeInteger, {{"INTEGER"}}},
    {Kind::DatatypeLong, {{"LONG"}}},
    {Kind::DatatypeMlslabel, {{"MLSLABEL"}}},
    {Kind::DatatypeNatural, {{"NATURAL"}}},
    {Kind::DatatypeNumeric, {{"NUMERIC"}}},
    {Kind::DatatypePlsInteger, {{"PLS_INTEGER"}}},
    {Kind::DatatypePositive, {{"POSITIVE"}}},
    {Kind::DatatypeRaw, {{"RAW"}}},
    {Kind::DatatypeReal, {{"REAL"}}},
    {Kind::DatatypeSmallint, {{"SMALLINT"}}},
    {Kind::DatatypeXmltype, {{"XMLTYPE"}}},
    // trigger timing and events
    {Kind::Before, {{"BEFORE", false, true}}},
    {Kind::After, {{"AFTER", false, true}}},
    {Kind::Instead, {{"INSTEAD"}, {"OF", true, true}}},
    {Kind::ForEachRow, {{"FOR"}, {"EACH", true, true}, {"ROW", false, true}}},
    {Kind::DmlDelete, {{"DELETE"}}},
    {Kind::DmlInsert, {{"INSERT"}}},
    {Kind::Associate, {{"ASSOCIATE"}, {"STATISTICS", true, false}}},
    {Kind::Alter, {{"ALTER"}}},
    {Kind::Analyze, {{"ANALYZE"}}},
    {Kind::Audit, {{"AUDIT"}}},
    {Kind::Comment, {{"COMMENT"}}},
    {Kind::Disassociate, {{"DISASSOCIATE"}}},
    {Kind::Statistics, {{"STATISTICS"}}},
    {Kind::Drop, {{"DROP"}}},
    {Kind::Grant, {{"GRANT"}}},
    {Kind::Noaudit, {{"NOAUDIT"}}},
    {Kind::Rename, {{"RENAME"}}},
    {Kind::Revoke, {{"REVOKE"}}},
    {Kind::Truncate, {{"TRUNCATE"}}},
    {Kind::Ddl, {{"DDL"}}},
    {Kind::Servererror, {{"SERVERERROR"}}},
    {Kind::Logon, {{"LOGON"}}},
    {Kind::Logoff, {{"LOGOFF"}}},
    {Kind::Startup, {{"STARTUP"}}},
    {Kind::Shutdown, {{"SHUTDOWN"}}},
};

} // namespace calvenor::formatter
