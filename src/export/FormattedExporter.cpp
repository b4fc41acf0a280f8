/*
 * Adds the caption switch, the captions, the formats and the user formats to what
 * HeaderFooterExporter stores. Saving and loading both call the base class first and use the same
 * section and key names, so that loading finds what saving wrote.
 */
#include "export/FormattedExporter.h"

#include "export/ExporterSettings.h"
#include "platform/IniFile.h"

namespace calvenor::exporter {

void FormattedExporter::saveSettings(IniFile& ini) const
{
    HeaderFooterExporter::saveSettings(ini);
    ini.writeBool(settings::General, QStringLiteral("AllowCaptions"), allowCaptions());
    settings::writeLines(ini, QStringLiteral("CAPTIONS"), QStringLiteral("line"), captions());
    settings::saveFormats(ini, formats());
    settings::writeLines(ini, QStringLiteral("USER_FORMATS"), QStringLiteral("line"),
                         userFormats());
}

void FormattedExporter::loadSettings(const IniFile& ini)
{
    HeaderFooterExporter::loadSettings(ini);
    // The present value is passed as the fallback for a missing entry.
    setAllowCaptions(
        ini.readBool(settings::General, QStringLiteral("AllowCaptions"), allowCaptions()));
    setCaptions(ini.readList(QStringLiteral("CAPTIONS"), QStringLiteral("line")));
    settings::loadFormats(ini, formats());
    setUserFormats(ini.readList(QStringLiteral("USER_FORMATS"), QStringLiteral("line")));
}

} // namespace calvenor::exporter
