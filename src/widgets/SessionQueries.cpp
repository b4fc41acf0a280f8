/*
 * Runs queries and scripts on the main window's connection for callers that want a simple result.
 * The functions build on newQuery and differ in how they fail: the OpenQuery family hands back a
 * closed query in silence, while QueryValue, ExecuteSQL and ExecuteScript show the error and
 * return an empty string or false. The connection is looked up through formppal() at each call, so
 * none is kept here. Macro values come from a replaceable asker or, without one, from an input
 * dialog.
 */
#include "widgets/SessionQueries.h"

#include "admin/DumpWriter.h"

#include "widgets/ErrorDisplay.h"
#include "widgets/MainWindowServices.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "sqledit/ScriptRunner.h"
#include "session/AppTexts.h"

#include <QInputDialog>

namespace calvenor::widgets {

namespace {

// A static inside the function, so it is constructed on first use; it starts empty, which means
// the dialog is used.
ParameterAsker& parameterAsker()
{
    static ParameterAsker asker;
    return asker;
}

db::Connection* session()
{
    MainWindowServices* main = formppal();
    return main ? &main->MydacSession() : nullptr;
}

// A query on the main connection over the whole text; every row is read at open.
std::unique_ptr<db::Query> newQuery(const QString& sql)
{
    auto query = std::make_unique<db::Query>(session());
    query->setMacroCheck(false);
    query->setFetchAll(true);
    query->setSql(sql);
    return query;
}

// Swallows only Error; other exceptions pass through. Callers cannot tell a failed statement from
// one without rows by the row count alone.
std::unique_ptr<db::Query> openQuietly(std::unique_ptr<db::Query> query)
{
    try {
        query->open();
    } catch (const Error&) {
        query->close(); // the caller sees a closed data set without rows
    }
    return query;
}

} // namespace

std::unique_ptr<db::Query> OpenQuery(const QString& SQL)
{
    return openQuietly(newQuery(SQL));
}

std::unique_ptr<db::Query> OpenQueryBoolean(const QString& SQL, bool EnableBoolean)
{
    auto query = newQuery(SQL);
    query->setTinyIntAsBoolean(EnableBoolean);
    return openQuietly(std::move(query));
}

std::unique_ptr<db::Query> OpenQueryWith(const QString& SQL, const QString& Suffix)
{
    return openQuietly(newQuery(SQL + Suffix));
}

// Returns the given field of the first row, or an empty string when there is no row. Both
// parameters are bound only if Value1 is not empty, so a Value2 given alone is ignored.
QString QueryValue(const QString& SQL, const QString& ParamName1, const QString& ParamName2,
                   const QString& Value1, const QString& Value2, int FieldIndex)
{
    try {
        auto query = newQuery(SQL);
        query->setParamCheck(true);
        if (!Value1.isEmpty()) {
            query->setParam(ParamName1, Value1);
            query->setParam(ParamName2, Value2);
        }
        query->open();
        // FieldIndex counts from 0: with two fields, 2 is refused. The error is caught below and
        // shown like a failed statement.
        if (FieldIndex < 0 || FieldIndex >= query->fieldCount())
            throw Error(session::appText(session::AppText::ListIndexOutOfBounds).arg(FieldIndex));
        return query->eof() ? QString() : query->text(FieldIndex);
    } catch (const Error& e) {
        ShowErrorMessage(e);
        return {};
    }
}

bool ExecuteSQL(const QString& SQL)
{
    try {
        auto query = newQuery(SQL);
        query->execute();
        return true;
    } catch (const Error& e) {
        ShowErrorMessage(e);
        return false;
    }
}

bool ExecuteScript(const QString& Script)
{
    try {
        sqledit::ScriptRunner script(session());
        // The first failing statement ends the run: what follows it may rely on it.
        script.setOnError([](const Error&, const QString&, sqledit::ErrorAction& action) {
            action = sqledit::ErrorAction::eaFail;
        });
        script.setSql(Script);
        script.execute();
        return true;
    } catch (const Error& e) {
        ShowErrorMessage(e);
        return false;
    }
}

void FillMacroValues(db::Query& query)
{
    for (const QString& name : query.macroNames())
        query.setMacro(name, AskParameterValue(name));
}

// The asker's answer is used as it comes, so it must already be quoted if the statement needs
// that; text typed in the dialog is quoted here. Cancelling and leaving the field empty both give
// an empty string, without quotes.
QString AskParameterValue(const QString& Name)
{
    if (parameterAsker())
        return parameterAsker()(Name);
    MainWindowServices* main = formppal();
    bool ok = false;
    const QString text =
        QInputDialog::getText(main ? main->MainWidget() : nullptr,
                              session::appText(session::AppText::ParameterManagerCaption), Name, QLineEdit::Normal,
                              QString(), &ok);
    if (!ok || text.isEmpty())
        return {};
    // An open connection does the quoting itself; the general function stands in when there is
    // none.
    db::Connection* connection = session();
    return connection && connection->isConnected() ? connection->quoteString(text)
                                                   : db::quoteString(text);
}

// Unlike the query functions above, this one throws to its caller instead of showing the error.
QString GetProcedureDDL(const QString& Name)
{
    // The dump writer's CREATE text alone: no header, no DROP, no client settings lines.
    if (!formppal())
        throw Error(session::appText(session::AppText::RoutineDdlUnavailable));
    return admin::DumpWriter::procedureDDL(formppal()->MydacSession(), QString(), Name);
}

// Passing an empty asker brings the input dialog back.
void setParameterAsker(ParameterAsker asker)
{
    parameterAsker() = std::move(asker);
}

} // namespace calvenor::widgets
