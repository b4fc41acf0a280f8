#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace calvenor::db {
class Query;
}

namespace calvenor::session {

class Session;

// One short way for every window to run a statement on the session's connection. The text is
// sent as given: "&" and ":" in it are never taken as macros or parameters (queryValue alone
// reads ":name" parameters). GUI thread, one statement at a time. Every server error is also
// seen by the connection's error event, which shows it once; other failures go to the
// session's error display.

// Runs the statement and returns its data set with all rows read, or a closed one when the
// statement failed; failures are not raised.
std::unique_ptr<db::Query> openQuery(Session& session, const QString& SQL);
// As openQuery, with TINYINT(1) columns read as Boolean fields when EnableBoolean is set.
std::unique_ptr<db::Query> openQueryBoolean(Session& session, const QString& SQL,
                                            bool EnableBoolean);
// As openQuery for SQL + Suffix.
std::unique_ptr<db::Query> openQueryWith(Session& session, const QString& SQL,
                                         const QString& Suffix);
// Column fieldIndex (from 0) of the first row as text; empty when there is no row. When Value1
// is not empty, the parameters ParamName1 and ParamName2 get Value1 and Value2 as text (else
// none is set). A failure is shown and gives an empty text.
QString queryValue(Session& session, const QString& SQL, const QString& ParamName1,
                   const QString& ParamName2, const QString& Value1, const QString& Value2,
                   int fieldIndex);
// Runs one statement, discarding any rows; a failure is shown and gives false.
bool executeSQL(Session& session, const QString& SQL);
// The same for the statement `build` makes while the session reads UTF-8 (literals that must
// reach the server as their UTF-8 bytes, such as passwords).
bool executeSQLInUtf8(Session& session, const std::function<QString()>& build);
// Runs one statement in the user's session through its queue, after the work queued before it
// (an editor's run that holds the connection): never from the GUI thread. A failure is shown
// through the session's error display. `done`, when given, gets whether the statement ran, on
// the thread of `context`; nothing is called when the job was cancelled (the session closed).
void executeInSession(Session& session, QObject* context, const QString& SQL,
                      std::function<void(bool ran)> done = {});
// Runs a statement that changes an object (DROP, ALTER) without waiting for a run that holds
// the session: on a reader connection; when a result the session still reads holds the object
// (the reader's lock wait ran out), through the session's queue after that result. A failure is
// shown through the session's error display; `done` as for executeInSession.
void executeBesideSession(Session& session, QObject* context, const QString& SQL,
                          std::function<void(bool ran)> done = {});
// Asks a value for every "&name" macro of the query, in order (the session's parameter asker).
void fillMacroValues(Session& session, db::Query& query);

} // namespace calvenor::session
