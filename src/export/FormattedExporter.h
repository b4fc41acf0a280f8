#pragma once

#include "export/HeaderFooterExporter.h"

namespace calvenor::exporter {

// formatted file writers: captions, formats and user formats in the settings.
class FormattedExporter : public HeaderFooterExporter
{
    Q_OBJECT
public:
    using HeaderFooterExporter::HeaderFooterExporter;
    void saveSettings(IniFile& ini) const override;
    void loadSettings(const IniFile& ini) override;
};

} // namespace calvenor::exporter
