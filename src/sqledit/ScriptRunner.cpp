/*
 * Takes a script one statement at a time from a ScriptSplitter, offers each to the before-execute
 * handler, and sends it through the data set if there is one, otherwise through a query of its
 * own. Macro values sit in a second query that holds the whole script and are copied by name into
 * the target before each run. The splitter is created on demand and dropped at the end of the
 * script, on abort and when the text changes; while there is none, the next statement is the
 * first. A failed statement goes to the error handler, whose action decides how the run continues.
 */
#include "sqledit/ScriptRunner.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Error.h"
#include "sqledit/SqlEditStrings.h"

#include <QtGlobal>

namespace calvenor::sqledit {

namespace {

ScriptRunner::ErrorDisplay& applicationDisplay()
{
    // Built on the first call, so setting or reading it does not depend on the order in which
    // static objects are initialised.
    static ScriptRunner::ErrorDisplay display;
    return display;
}

// Re-enables a data set's controls however the run ends.
class ControlsDisabled
{
public:
    explicit ControlsDisabled(db::Query* dataSet) : m_dataSet(dataSet)
    {
        if (m_dataSet)
            m_dataSet->disableControls();
    }
    ~ControlsDisabled()
    {
        if (m_dataSet)
            m_dataSet->enableControls();
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    // Becomes null when the data set is destroyed, so a handler that deletes it during the run
    // does not leave the destructor with a dangling pointer.
    QPointer<db::Query> m_dataSet;
};

// Gives a statement's target the runner's macro setting and a data set its own back afterwards.
class MacroCheck
{
public:
    // The target must not be null. Its old setting is read here, before the body overwrites it.
    MacroCheck(db::Query* target, bool on) : m_target(target), m_before(target->macroCheck())
    {
        m_target->setMacroCheck(on);
    }
    ~MacroCheck()
    {
        if (m_target)
            m_target->setMacroCheck(m_before);
    }
    MacroCheck(const MacroCheck&) = delete;
    MacroCheck& operator=(const MacroCheck&) = delete;

private:
    QPointer<db::Query> m_target;
    bool m_before;
};

} // namespace

ScriptRunner::ScriptRunner(db::Connection* connection)
    : m_connection(connection), m_command(std::make_unique<db::Query>(connection)),
      m_macros(std::make_unique<db::Query>())
{
    m_macros->setMacroCheck(false);
}

// Defaulted here because the header only forward-declares db::Query, and unique_ptr needs the
// complete type to delete it.
ScriptRunner::~ScriptRunner() = default;

db::Connection* ScriptRunner::connection() const
{
    return m_connection;
}

void ScriptRunner::setConnection(db::Connection* connection)
{
    m_connection = connection;
    m_command->setConnection(connection);
}

void ScriptRunner::setSql(const QString& sql)
{
    if (sql == m_sql)
        return;
    m_sql = sql;
    // The splitter works on its own copy of the text, so without the reset below a run already
    // begun would go on through the old script.
    m_macros->setSql(sql); // keeps the values of names still there
    resetScriptPosition();
}

void ScriptRunner::setMacrosEnabled(bool on)
{
    m_macrosEnabled = on;
    m_macros->setMacroCheck(on); // rescans the script, keeping the values of names still there
}

QStringList ScriptRunner::macroNames() const
{
    return m_macros->macroNames();
}

void ScriptRunner::setMacro(const QString& name, const QString& value)
{
    m_macros->setMacro(name, value);
}

QString ScriptRunner::macroValue(const QString& name) const
{
    return m_macros->macroValue(name);
}

void ScriptRunner::setDataSet(db::Query* dataSet)
{
    m_dataSet = dataSet;
}

db::Query* ScriptRunner::dataSet() const
{
    return m_dataSet;
}

void ScriptRunner::setApplicationErrorDisplay(ErrorDisplay display)
{
    applicationDisplay() = std::move(display);
}

void ScriptRunner::resetScriptPosition()
{
    m_splitter.reset();
}

void ScriptRunner::execute()
{
    resetScriptPosition();
    ControlsDisabled disabled(m_dataSet);
    while (executeNextStatement()) {
    }
}

bool ScriptRunner::executeNextStatement()
{
    if (!m_splitter)
        m_splitter = std::make_unique<ScriptSplitter>(m_sql);
    const std::optional<QString> statement = m_splitter->next();
    if (!statement) {
        // With the splitter gone, a further call starts the script again from its first statement.
        m_splitter.reset();
        return false;
    }
    return runStatement(*statement);
}

bool ScriptRunner::runStatement(const QString& text)
{
    QString sql = text;
    bool omit = false;
    if (m_beforeExecute)
        m_beforeExecute(sql, omit);
    if (omit)
        return true;

    db::Query* target = m_dataSet ? m_dataSet.data() : m_command.get();
    MacroCheck check(target, m_macrosEnabled);
    target->setSql(sql);
    for (const QString& name : target->macroNames()) {
        if (!m_macros->hasMacro(name))
            throw Error(calvenor::sqledit::text(TextId::MacroNotFound).arg(name));
        target->setMacro(name, m_macros->macroValue(name));
    }

    try {
        if (m_dataSet)
            target->open(); // keeps the rows of a SELECT; other statements just run
        else
            target->execute();
    } catch (const Error& error) {
        ErrorAction action = ErrorAction::Exception;
        if (m_onError)
            m_onError(error, sql.trimmed(), action);
        switch (action) {
        case ErrorAction::Abort:
            resetScriptPosition();
            return false;
        // Rethrows the original exception. The splitter keeps its place, so a later
        // executeNextStatement() goes on after the failed statement.
        case ErrorAction::Fail:
            throw;
        case ErrorAction::Exception:
            showError(error);
            break;
        case ErrorAction::Continue:
            break;
        }
    }
    return true;
}

void ScriptRunner::showError(const Error& error) const
{
    if (m_errorDisplay)
        m_errorDisplay(error);
    else if (applicationDisplay())
        applicationDisplay()(error);
    else
        qWarning("%s", error.what());
}

} // namespace calvenor::sqledit
