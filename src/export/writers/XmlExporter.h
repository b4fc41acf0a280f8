#pragma once

#include "export/FileExporter.h"

namespace calvenor::exporter {

struct XmlOptions
{
    QString version = QStringLiteral("1.0");
    QString encoding;
    bool standAlone = true;
};

// An XML data packet: the fields in METADATA, then one empty ROW element per record whose
// attributes hold the values. Names are made valid (and unique) XML names, and every value is
// escaped, line breaks and tabs included, so that a standard parser gives them back unchanged.
// A NULL leaves its attribute out (an empty attribute is the empty text), unless the formats
// give NULL a text.
class XmlExporter : public FileExporter
{
    Q_OBJECT
public:
    using FileExporter::FileExporter;

    const XmlOptions& options() const { return m_options; }
    void setOptions(const XmlOptions& options) { m_options = options; }

    QString escapeText(const QString& text) const override;
    QString captionText(int column) const override;

protected:
    void startExport() override;
    void exportCaptions() override;
    void beforeRows() override;
    void exportRow() override;
    void afterRows() override;
    void valueText(const ExportCell& entry, QString& text) override;

private:
    XmlOptions m_options;
    QStringList m_names; // XML name per column
};

// The XML name of a column: blanks become "_", so do characters a name cannot hold; a name
// that cannot start so gets "_" in front.
QString xmlName(const QString& name);

} // namespace calvenor::exporter
