#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace calvenor::db {
class Query;
}

namespace calvenor::widgets {

// One short way for every window to run a statement on the main connection (formppal()'s
// MydacSession). The text is sent as given: "&" and ":" in it are never taken as macros or
// parameters (QueryValue alone reads ":name" parameters). GUI thread, one statement at a time.
// Every server error is also seen by the connection's error event, which shows it once.

// Runs the statement and returns its data set with all rows read, or a closed one when the
// statement failed; failures are not raised.
std::unique_ptr<db::Query> OpenQuery(const QString& SQL);
// As OpenQuery, with TINYINT(1) columns read as Boolean fields when EnableBoolean is set.
std::unique_ptr<db::Query> OpenQueryBoolean(const QString& SQL, bool EnableBoolean);
// As OpenQuery for SQL + Suffix.
std::unique_ptr<db::Query> OpenQueryWith(const QString& SQL, const QString& Suffix);
// Column FieldIndex (from 0) of the first row as text; empty when there is no row. When Value1
// is not empty, the parameters ParamName1 and ParamName2 get Value1 and Value2 as text (else
// none is set). A failure is shown and gives an empty text.
QString QueryValue(const QString& SQL, const QString& ParamName1, const QString& ParamName2,
                   const QString& Value1, const QString& Value2, int FieldIndex);
// Runs one statement, discarding any rows; a failure is shown and gives false.
bool ExecuteSQL(const QString& SQL);
// Runs a script of several statements one at a time; the first failure ends the run, is shown
// and gives false.
bool ExecuteScript(const QString& Script);
// Asks a value for every "&name" macro of the query, in order (AskParameterValue).
void FillMacroValues(db::Query& query);
// The value of one macro as an SQL literal; empty when the user cancelled or entered nothing.
QString AskParameterValue(const QString& Name);
// The CREATE text of the stored routine Name, without header or DROP. Errors pass to the caller.
QString GetProcedureDDL(const QString& Name);

// The dialog AskParameterValue shows: the parameter manager installs its own. Without one a
// plain input box asks for a text, which comes back as a string literal.
using ParameterAsker = std::function<QString(const QString& name)>;
void setParameterAsker(ParameterAsker asker);

} // namespace calvenor::widgets
