/*
 * Stores and restores a script writer's settings: those of the base class first, then the value
 * formats, then the user formats as a list whose section and key names must match in both methods.
 */
#include "export/SqlScriptExporterBase.h"

#include "export/ExporterSettings.h"
#include "platform/IniFile.h"

namespace calvenor::exporter {

void SqlScriptExporterBase::saveSettings(IniFile& ini) const
{
    HeaderFooterExporter::saveSettings(ini);
    settings::saveFormats(ini, formats());
    settings::writeLines(ini, QStringLiteral("USER_FORMATS"), QStringLiteral("line"),
                         userFormats());
}

void SqlScriptExporterBase::loadSettings(const IniFile& ini)
{
    HeaderFooterExporter::loadSettings(ini);
    settings::loadFormats(ini, formats());
    setUserFormats(ini.readList(QStringLiteral("USER_FORMATS"), QStringLiteral("line")));
}

} // namespace calvenor::exporter
