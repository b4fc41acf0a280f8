#pragma once

#include <QString>
#include <QStringList>

namespace calvenor {
class IniFile;
}

namespace calvenor::exporter {
class ExportFormats;
}

// What the exporters share when they write and read their settings files.
namespace calvenor::exporter::settings {

// The section of the general settings.
extern const QString General;

// Replaces the section with the numbered lines prefix0, prefix1, ...
void writeLines(IniFile& ini, const QString& section, const QString& prefix,
                const QStringList& lines);
// The FORMATS section.
void saveFormats(IniFile& ini, const ExportFormats& formats);
void loadFormats(const IniFile& ini, ExportFormats& formats);

} // namespace calvenor::exporter::settings
