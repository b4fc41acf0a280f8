/*
 * Builds the system description from QSysInfo and a label of the session text table, and trims the
 * heap through malloc_trim.
 */
#include "platform/SystemInfo.h"

#include "platform/TextTable.h"

#include <QSysInfo>

#include <malloc.h>

namespace calvenor {

QString getOSVersionText()
{
    const QString kernel = QSysInfo::kernelType();
    if (kernel.isEmpty())
        return {};
    QString kernelName = kernel;
    kernelName[0] = kernelName[0].toUpper();
    // The label brings its own blanks; if the table lacks it, version and architecture run
    // together.
    const QString build =
        TextTable::forSubsystem(QStringLiteral("session")).text(u"AppText.ReportOsBuild");
    return kernelName + QLatin1Char(' ') + QSysInfo::kernelVersion() + build +
           QSysInfo::currentCpuArchitecture() + QLatin1Char('\n') + QSysInfo::prettyProductName();
}

void trimWorkingSet()
{
    malloc_trim(0);
}

} // namespace calvenor
