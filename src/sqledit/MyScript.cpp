/*
 * Runs an SQL script one statement after another, on the data set if one is set and otherwise on a
 * command of its own. setSql gathers the script's macros; executeNextStatement takes the next
 * statement from the splitter and runStatement passes it through the before hook, fills in macros
 * and runs it. The splitter holds the position in the script, and having none means the next call
 * starts at the beginning. Errors of a statement go to the error handler, whose action decides
 * whether the script goes on.
 */
#include "sqledit/MyScript.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "resources/sqledit/SqlEditStrings.h"

#include <QtGlobal>

namespace calvenor::sqledit {

namespace {

TMyScript::ErrorDisplay& applicationDisplay()
{
    static TMyScript::ErrorDisplay display;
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
    // A guarded pointer: if the data set is destroyed during the run, the destructor finds null
    // and leaves it alone.
    QPointer<db::Query> m_dataSet;
};

} // namespace

TMyScript::TMyScript(db::Connection* connection)
    : m_connection(connection), m_command(std::make_unique<db::Query>(connection))
{
}

TMyScript::~TMyScript() = default;

db::Connection* TMyScript::connection() const
{
    return m_connection;
}

void TMyScript::setConnection(db::Connection* connection)
{
    m_connection = connection;
    // The script's own command must follow; a data set keeps the connection it has.
    m_command->setConnection(connection);
}

void TMyScript::setSql(const QString& sql)
{
    // Setting the same text again neither rewinds the script nor touches its macros.
    if (sql == m_sql)
        return;
    m_sql = sql;
    QList<std::pair<QString, QString>> macros;
    for (const db::SqlMarker& m : db::findMacros(sql)) {
        const bool known = std::any_of(macros.begin(), macros.end(), [&](const auto& x) {
            return x.first.compare(m.name, Qt::CaseInsensitive) == 0;
        });
        // macroValue still reads the old list here, so a macro that was in the previous script
        // keeps its value. That is why m_macros is replaced only after the loop.
        if (!known)
            macros.append({m.name, macroValue(m.name)});
    }
    m_macros = macros;
    resetScriptPosition();
}

QStringList TMyScript::macroNames() const
{
    QStringList out;
    for (const auto& m : m_macros)
        out.append(m.first);
    return out;
}

void TMyScript::setMacro(const QString& name, const QString& value)
{
    // A name that the script does not use is ignored, so values have to be set after setSql.
    for (auto& m : m_macros) {
        if (m.first.compare(name, Qt::CaseInsensitive) == 0)
            m.second = value;
    }
}

QString TMyScript::macroValue(const QString& name) const
{
    for (const auto& m : m_macros) {
        if (m.first.compare(name, Qt::CaseInsensitive) == 0)
            return m.second;
    }
    return {};
}

void TMyScript::setDataSet(db::Query* dataSet)
{
    m_dataSet = dataSet;
}

db::Query* TMyScript::dataSet() const
{
    return m_dataSet;
}

void TMyScript::setApplicationErrorDisplay(ErrorDisplay display)
{
    applicationDisplay() = std::move(display);
}

void TMyScript::resetScriptPosition()
{
    m_splitter.reset();
}

void TMyScript::execute()
{
    resetScriptPosition();
    ControlsDisabled disabled(m_dataSet);
    // Ends at the end of the script or on eaAbort; both give false.
    while (executeNextStatement()) {
    }
}

bool TMyScript::executeNextStatement()
{
    if (!m_splitter)
        m_splitter = std::make_unique<ScriptSplitter>(m_sql);
    const std::optional<QString> statement = m_splitter->next();
    if (!statement) {
        m_splitter.reset();
        return false;
    }
    return runStatement(*statement);
}

bool TMyScript::runStatement(const QString& text)
{
    QString sql = text;
    bool omit = false;
    if (m_beforeExecute)
        m_beforeExecute(sql, omit);
    // True, so that the script goes on with the next statement.
    if (omit)
        return true;

    db::Query* target = m_dataSet ? m_dataSet.data() : m_command.get();
    target->setSql(sql);
    // Macros are taken from the text as the hook left it. One that the hook brought in and the
    // script lacks throws here, outside the try below, so m_onError does not see it.
    for (const QString& name : target->macroNames()) {
        const auto found = std::find_if(m_macros.begin(), m_macros.end(), [&](const auto& m) {
            return m.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found == m_macros.end())
            throw Error(calvenor::sqledit::text(TextId::MacroNotFound).arg(name));
        target->setMacro(name, found->second);
    }

    try {
        if (m_dataSet)
            target->open(); // keeps the rows of a SELECT; other statements just run
        else
            target->execute();
    } catch (const Error& error) {
        // Applies when there is no handler or it leaves the action alone: the error is shown and
        // the script goes on.
        TErrorAction action = TErrorAction::eaException;
        if (m_onError)
            m_onError(error, sql.trimmed(), action);
        switch (action) {
        case TErrorAction::eaAbort:
            resetScriptPosition();
            return false;
        // Rethrows the original error. The position stays, so a further executeNextStatement takes
        // the statement after the failed one.
        case TErrorAction::eaFail:
            throw;
        case TErrorAction::eaException:
            showError(error);
            break;
        case TErrorAction::eaContinue:
            break;
        }
    }
    return true;
}

void TMyScript::showError(const Error& error) const
{
    // The script's own display comes first, then the one shared by all scripts, then the log.
    if (m_errorDisplay)
        m_errorDisplay(error);
    else if (applicationDisplay())
        applicationDisplay()(error);
    else
        qWarning("%s", error.what());
}

} // namespace calvenor::sqledit
