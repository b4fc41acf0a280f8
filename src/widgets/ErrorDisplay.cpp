#include "widgets/ErrorDisplay.h"

#include "session/ErrorReport.h"
#include "session/OptionsStore.h"
#include "widgets/ErrorDialog.h"
#include "platform/Error.h"

#include <QDesktopServices>
#include <QUrl>
#include <QUrlQuery>

namespace calvenor::widgets {

namespace {

ErrorReportSender& reportSender()
{
    static ErrorReportSender sender;
    return sender;
}

ReportConnectionSource& connectionSource()
{
    static ReportConnectionSource source;
    return source;
}

void mailThroughDesktop(const QString& subject, const QString& body)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(session::readOptionString(session::opt::SupportAddress, QString()));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject);
    query.addQueryItem(QStringLiteral("body"), body);
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

} // namespace

void showErrorMessage(const QString& message)
{
    ErrorDialog dialog;
    dialog.setMessage(message);
    dialog.exec();
}

void showErrorMessage(const Error& error)
{
    if (!error.isReported())
        showErrorMessage(error.message());
}

void setErrorReportSender(ErrorReportSender sender)
{
    reportSender() = std::move(sender);
}

void sendErrorReport(const QString& subject, const QString& body)
{
    if (reportSender())
        reportSender()(subject, body);
    else
        mailThroughDesktop(subject, body);
}

void setReportConnectionSource(ReportConnectionSource source)
{
    connectionSource() = std::move(source);
}

std::optional<session::ReportConnectionInfo> reportConnectionInfo()
{
    if (!connectionSource())
        return std::nullopt;
    return connectionSource()();
}

} // namespace calvenor::widgets
