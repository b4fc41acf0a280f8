/*
 * Stores the header and footer lines on top of the FileExporter settings and reads them back the
 * same way. Each list has a section of its own, so the two can share the name "line".
 */
#include "export/HeaderFooterExporter.h"

#include "export/ExporterSettings.h"
#include "platform/IniFile.h"

namespace calvenor::exporter {

void HeaderFooterExporter::saveSettings(IniFile& ini) const
{
    FileExporter::saveSettings(ini);
    settings::writeLines(ini, QStringLiteral("HEADER"), QStringLiteral("line"), header());
    settings::writeLines(ini, QStringLiteral("FOOTER"), QStringLiteral("line"), footer());
}

void HeaderFooterExporter::loadSettings(const IniFile& ini)
{
    FileExporter::loadSettings(ini);
    setHeader(ini.readList(QStringLiteral("HEADER"), QStringLiteral("line")));
    setFooter(ini.readList(QStringLiteral("FOOTER"), QStringLiteral("line")));
}

} // namespace calvenor::exporter
