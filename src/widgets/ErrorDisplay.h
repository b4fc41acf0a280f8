#pragma once

#include <QString>

#include <functional>

namespace calvenor {
class Error;
}

namespace calvenor::widgets {

// Shows the message in the modal "Error Manager" dialog and returns when the user closes it.
// User actions pass the messages of the errors they catch here.
void ShowErrorMessage(const QString& message);
// Shows the error's message unless it has been shown already (a server error that the
// connection's error event reported).
void ShowErrorMessage(const Error& error);

// Sends the error report ("&Send " of the error display). The mail feature installs its own;
// until then the desktop's mail client opens with subject and body filled in.
using ErrorReportSender = std::function<void(const QString& subject, const QString& body)>;
void setErrorReportSender(ErrorReportSender sender);
void sendErrorReport(const QString& subject, const QString& body);

} // namespace calvenor::widgets
