#pragma once

#include "export/ZIvivid3.h"

namespace calvenor::exporter {

struct TXMLOptions
{
    QString version = QStringLiteral("1.0");
    QString encoding;
    bool standAlone = true;
};

// An XML data packet: the fields in METADATA, then one empty ROW element per record whose
// attributes hold the values. Names are made valid (and unique) XML names, and every value is
// escaped, line breaks and tabs included, so that a standard parser gives them back unchanged.
class TZIvivid3XML : public TZIvivid3Text
{
    Q_OBJECT
public:
    using TZIvivid3Text::TZIvivid3Text;

    const TXMLOptions& options() const { return m_options; }
    void setOptions(const TXMLOptions& options) { m_options = options; }

    QString escapeText(const QString& text) const override;
    QString captionText(int column) const override;

protected:
    void startExport() override;
    void exportCaptions() override;
    void beforeRows() override;
    void exportRow() override;
    void afterRows() override;
    void valueText(const TZIvividCol& entry, QString& text) override;

private:
    TXMLOptions m_options;
    QStringList m_names; // XML name per column
};

// The XML name of a column: blanks become "_", so do characters a name cannot hold; a name
// that cannot start so gets "_" in front.
QString xmlName(const QString& name);

} // namespace calvenor::exporter
