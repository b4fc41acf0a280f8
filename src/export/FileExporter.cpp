/*
 * Runs an export into a file and then, if asked, opens or prints the result. runExport() goes from
 * the source check through the writer to the commit and ends in afterExport(), which hands the
 * path to one launcher shared by all exporters. The file name and both switches are stored along
 * with the base class's settings.
 */
#include "export/FileExporter.h"

#include "export/ExportFiles.h"
#include "export/ExporterSettings.h"
#include "platform/IniFile.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace calvenor::exporter {

void FileExporter::saveSettings(IniFile& ini) const
{
    Exporter::saveSettings(ini);
    ini.writeString(settings::General, QStringLiteral("FileName"), m_fileName);
    ini.writeBool(settings::General, QStringLiteral("ShowFile"), m_showFile);
    ini.writeBool(settings::General, QStringLiteral("PrintFile"), m_printFile);
}

void FileExporter::loadSettings(const IniFile& ini)
{
    Exporter::loadSettings(ini);
    m_fileName = ini.readString(settings::General, QStringLiteral("FileName"), m_fileName);
    m_showFile = ini.readBool(settings::General, QStringLiteral("ShowFile"), m_showFile);
    m_printFile = ini.readBool(settings::General, QStringLiteral("PrintFile"), m_printFile);
}

namespace {

FileExporter::ShellLauncher& shellLauncher()
{
    static FileExporter::ShellLauncher launcher = [](const QString& verb, const QString& path) {
        if (verb == QLatin1String("print"))
            QProcess::startDetached(QStringLiteral("lp"), {path});
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return launcher;
}

} // namespace

// Replaces the launcher for the whole process, not for one exporter. afterExport() calls it
// unchecked, so it must be callable.
void FileExporter::setShellLauncher(ShellLauncher launcher)
{
    shellLauncher() = std::move(launcher);
}

void FileExporter::runExport()
{
    checkSource();
    ExportFile file(prepareTargetPath(m_fileName));
    // A failure leaves the target as it was; an aborted run puts its finished file in place.
    runWithWriter(file.device());
    file.commit();
    afterExport();
}

// Runs the actions that afterExport() skipped during the run because m_deferShellActions was set;
// the flag is set again afterwards.
void FileExporter::runShellActions()
{
    m_deferShellActions = false;
    afterExport();
    m_deferShellActions = true;
}

void FileExporter::afterExport()
{
    // A confirmed abort gets here too: its file is committed but neither opened nor printed.
    if (aborted() || m_deferShellActions)
        return;
    if (m_showFile)
        shellLauncher()(QStringLiteral("open"), prepareTargetPath(showFileName()));
    if (m_printFile)
        shellLauncher()(QStringLiteral("print"), prepareTargetPath(printFileName()));
}

} // namespace calvenor::exporter
