#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace calvenor {
class Error;
}

namespace calvenor::session {
struct ReportConnectionInfo;
}

namespace calvenor::widgets {

// Shows the message in the modal "Error Manager" dialog and returns when the user closes it.
// User actions pass the messages of the errors they catch here.
void showErrorMessage(const QString& message);
// Shows the error's message unless it has been shown already (a server error that the
// connection's error event reported).
void showErrorMessage(const Error& error);

// Sends the error report ("&Send " of the error display). The mail feature installs its own;
// until then the mail command (option "Mail Command", xdg-email by default) opens the desktop's
// mail client with subject and body filled in, and the user is told when no mail program
// takes the report.
using ErrorReportSender = std::function<void(const QString& subject, const QString& body)>;
void setErrorReportSender(ErrorReportSender sender);
void sendErrorReport(const QString& subject, const QString& body);

// What the error report tells about the open connection: the main window installs its
// session's; none installed, or nothing returned, leaves the connection out of the report.
using ReportConnectionSource = std::function<std::optional<session::ReportConnectionInfo>()>;
void setReportConnectionSource(ReportConnectionSource source);
std::optional<session::ReportConnectionInfo> reportConnectionInfo();

} // namespace calvenor::widgets
