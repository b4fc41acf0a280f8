#include "platform/SystemInfo.h"

#include "resources/session/AppTexts.h"

#include <QSysInfo>

#include <malloc.h>

namespace calvenor {

QString GetOSVersionText()
{
    const QString kernel = QSysInfo::kernelType();
    if (kernel.isEmpty())
        return {};
    QString kernelName = kernel;
    kernelName[0] = kernelName[0].toUpper();
    return kernelName + QLatin1Char(' ') + QSysInfo::kernelVersion() +
           session::appText(session::AppText::ReportOsBuild) + QSysInfo::currentCpuArchitecture() +
           QLatin1Char('\n') + QSysInfo::prettyProductName();
}

void TrimWorkingSet()
{
    malloc_trim(0);
}

} // namespace calvenor
