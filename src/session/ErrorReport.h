#pragma once

#include <QString>

#include <optional>

namespace calvenor::session {

// What the error report tells about the main connection while it is open.
struct ReportConnectionInfo
{
    QString serverVersion;
    QString clientVersion;
    QString charset;
};

// The error report mailed from the error display: the message + CR; while connected the
// server's and the client library's versions and the character set, each behind a label 15
// characters wide; then the operating system's version.
QString buildErrorReport(const QString& message,
                         const std::optional<ReportConnectionInfo>& connection,
                         const QString& osVersion);

} // namespace calvenor::session
