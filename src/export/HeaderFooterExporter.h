#pragma once

#include "export/FileExporter.h"

namespace calvenor::exporter {

// Adds the Header and Footer lines to the settings.
class HeaderFooterExporter : public FileExporter
{
    Q_OBJECT
public:
    using FileExporter::FileExporter;
    void saveSettings(IniFile& ini) const override;
    void loadSettings(const IniFile& ini) override;
};

} // namespace calvenor::exporter
