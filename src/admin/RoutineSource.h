#pragma once

#include <QString>

namespace calvenor::admin {

// Object kinds of the procedure builder: the navigator's folder captions.
namespace routineKind {
inline constexpr char Procedures[] = "Procedures";
inline constexpr char Functions[] = "Functions";
inline constexpr char Triggers[] = "Triggers";
} // namespace routineKind

// The SQL keyword of a kind: "PROCEDURE" for "Procedures" (or "procedure" in any case),
// "FUNCTION", "TRIGGER"; empty for any other kind.
QString routineKeyword(const QString& kind);

// Where a CREATE statement of a routine or trigger names its object. Found on the first CREATE
// outside comments and strings, with OR REPLACE, DEFINER = account, SQL SECURITY, AGGREGATE and
// IF NOT EXISTS allowed between the words.
struct RoutineStart
{
    bool found = false; // a CREATE followed by a kind word and a name
    QString keyword;    // the word after CREATE and its options, as typed ("PROCEDURE")
    QString database;   // the name's qualifier, unquoted; empty when there is none
    QString name;       // the object's name, unquoted (back-quotes removed, `` made single)
    bool orReplace = false;
    qsizetype createEnd = 0; // offset just after the word CREATE
    qsizetype nameStart = 0; // offset of the (qualified) name
    qsizetype nameEnd = 0;   // offset just after it
    // A trigger's table (after ON): its qualifier and name, unquoted, and its span; tableEnd is
    // 0 when there is none.
    QString tableDatabase;
    QString table;
    qsizetype tableStart = 0;
    qsizetype tableEnd = 0;
};
// With `ansiQuotes` the text was written under ANSI_QUOTES: "name" is a name, not a string.
RoutineStart findRoutineStart(const QString& text, bool ansiQuotes = false);

// The object's name of a CREATE PROCEDURE or CREATE FUNCTION text; empty when the text creates
// neither (a trigger gives its name too).
QString extractObjectName(const QString& text);
// The word after CREATE (and OR REPLACE, DEFINER, AGGREGATE), as typed; empty when none.
QString extractObjectKind(const QString& text);

// The text that is sent as one statement: a DELIMITER line before the statement is dropped, and
// so is everything from the statement's final delimiter on (";" or the DELIMITER's own), with
// trailing blanks. Lines before the statement stay, so the server's line numbers are the
// editor's.
QString statementText(const QString& text);

// The line number of a server message ("... at line 3"); 0 when it names none.
int errorLineOf(const QString& message);

// A routine parameter's type as the parameter list shows it, from its declared type
// ("varchar(20)", "int(11)", "decimal(10,2)"): "String", "Integer", "Float", "Date", "TimeStamp",
// "Memo", "BLOB" or "Unknown".
QString parameterDataType(const QString& declaredType);
// The size in the declared type ("varchar(20)" 20, "decimal(10,2)" 10); 0 when it has none.
int parameterSize(const QString& declaredType);

// The two built-in templates of "New Procedure" and "New Function" (lines end with LF).
QString procedureTemplate();
QString functionTemplate();

} // namespace calvenor::admin
