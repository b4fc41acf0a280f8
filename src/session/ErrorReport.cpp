/*
 * Joins the report into one string whose parts are separated by CR, with the connection's part
 * left out when there is none.
 */
#include "session/ErrorReport.h"

#include "session/AppTexts.h"

namespace calvenor::session {

QString buildErrorReport(const QString& message,
                         const std::optional<ReportConnectionInfo>& connection,
                         const QString& osVersion)
{
    const QChar cr = QLatin1Char('\r');
    QString report = message + cr;
    if (connection) {
        report += appText(AppText::ReportServerLabel) + connection->serverVersion + cr;
        report += appText(AppText::ReportClientLabel) + connection->clientVersion + cr;
        // This line ends in LF and CR, where the ones above have CR alone.
        report +=
            appText(AppText::ReportCharsetLabel) + connection->charset + QLatin1Char('\n') + cr;
    }
    // The last line gets no terminator.
    report += appText(AppText::ReportOsLabel) + osVersion;
    return report;
}

} // namespace calvenor::session
