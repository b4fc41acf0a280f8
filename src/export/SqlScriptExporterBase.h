#pragma once

#include "export/HeaderFooterExporter.h"

namespace calvenor::exporter {

// formatted writers without captions (the SQL script writer).
class SqlScriptExporterBase : public HeaderFooterExporter
{
    Q_OBJECT
public:
    using HeaderFooterExporter::HeaderFooterExporter;
    void saveSettings(IniFile& ini) const override;
    void loadSettings(const IniFile& ini) override;
};

} // namespace calvenor::exporter
