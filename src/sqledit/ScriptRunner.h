#pragma once

#include "sqledit/ScriptSplitter.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace calvenor {
class Error;
}

namespace calvenor::db {
class Connection;
class Query;
} // namespace calvenor::db

namespace calvenor::sqledit {

// What the runner does after a statement failed.
enum class ErrorAction
{
    Abort,     // stop quietly; the next run starts at the top
    Fail,      // throw the error out of the run
    Exception, // show the error (error display) and go on with the next statement
    Continue,  // go on silently
};

// Runs a multi-statement SQL script one statement at a time on a connection, cutting it with
// ScriptSplitter. Lives on the connection's thread; pumps no events.
//
//     ScriptRunner script(connection);
//     script.setSql(text);
//     script.execute();            // throws only what the error actions let out
//
// Macros are off unless setMacrosEnabled(true): a script from a file or a dump is sent as it
// stands, so "&" in a routine body stays an operator. With them on, each statement's "&name"
// macros take the values set with setMacro (macros are found in the script text when it is
// set). A failing statement (calvenor::Error from the data-access layer)
// goes to the OnError event, whose action decides; without one it is shown and the run goes on.
// Exceptions of other types pass straight out.
class ScriptRunner
{
public:
    // May change the statement text or set omit to skip it; gets the text untrimmed.
    using BeforeExecuteEvent = std::function<void(QString& sql, bool& omit)>;
    // Gets the error, the statement trimmed and the action (eaException on entry).
    using ErrorEvent =
        std::function<void(const Error& error, const QString& sql, ErrorAction& action)>;
    // Shows an error to the user (eaException).
    using ErrorDisplay = std::function<void(const Error& error)>;

    explicit ScriptRunner(db::Connection* connection = nullptr);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    db::Connection* connection() const;
    void setConnection(db::Connection* connection);

    // A text that differs from the current one rescans the macros (keeping the values of names
    // still there) and moves back to the top; the same text keeps the position.
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }

    // Only the SQL editor's own runs take "&name" as a macro; off by default.
    void setMacrosEnabled(bool on);
    bool macrosEnabled() const { return m_macrosEnabled; }

    // Empty while macros are off.
    QStringList macroNames() const;
    // Names ignore case. Setting a name the script does not hold does nothing.
    void setMacro(const QString& name, const QString& value);
    QString macroValue(const QString& name) const;

    // Statements run through this data set instead (its last SELECT stays open in it); its
    // controls are disabled during execute(). Forgotten when it is destroyed.
    void setDataSet(db::Query* dataSet);
    db::Query* dataSet() const;

    void setBeforeExecute(BeforeExecuteEvent handler) { m_beforeExecute = std::move(handler); }
    void setOnError(ErrorEvent handler) { m_onError = std::move(handler); }
    // Where eaException shows errors; when unset, the application's display (below).
    void setErrorDisplay(ErrorDisplay display) { m_errorDisplay = std::move(display); }
    // The application's error display, used by every runner without one of its own. Set once
    // at start-up by the main window.
    static void setApplicationErrorDisplay(ErrorDisplay display);

    // Runs the whole script from its first statement.
    void execute();
    // Runs the next statement; true when one was found (run, omitted, or failed with a
    // continuing action), false at the end of the script or after eaAbort.
    bool executeNextStatement();
    // The next statement is the script's first.
    void resetScriptPosition();

private:
    bool runStatement(const QString& text);
    void showError(const Error& error) const;

    QPointer<db::Connection> m_connection;
    std::unique_ptr<db::Query> m_command;
    std::unique_ptr<db::Query> m_macros; // never run: holds the script's macros and values
    QPointer<db::Query> m_dataSet;
    QString m_sql;
    std::unique_ptr<ScriptSplitter> m_splitter;
    BeforeExecuteEvent m_beforeExecute;
    ErrorEvent m_onError;
    ErrorDisplay m_errorDisplay;
    bool m_macrosEnabled = false;
};

} // namespace calvenor::sqledit
