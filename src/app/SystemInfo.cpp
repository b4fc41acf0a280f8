/*
 * Describes the running system as text and returns unused heap memory to it.
 */
#include "app/SystemInfo.h"

#include "resources/app/AppTexts.h"

#include <QSysInfo>

#include <malloc.h>

namespace calvenor::app {

QString GetOSVersionText()
{
    const QString kernel = QSysInfo::kernelType();
    // Besides giving an empty result, this check protects the access to the first character below.
    if (kernel.isEmpty())
        return {};
    QString kernelName = kernel;
    kernelName[0] = kernelName[0].toUpper();
    return kernelName + QLatin1Char(' ') + QSysInfo::kernelVersion() +
           appText(AppText::ReportOsBuild) + QSysInfo::currentCpuArchitecture() +
           QLatin1Char('\n') + QSysInfo::prettyProductName();
}

void TrimWorkingSet()
{
    malloc_trim(0);
}

} // namespace calvenor::app
