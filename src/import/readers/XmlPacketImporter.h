#pragma once

#include "import/Importer.h"

#include <memory>

namespace calvenor::importer {

class XmlPacketFile;
struct XmlTag;

// Imports the rows of an XML data packet (see XmlPacketFile): each child of
// DATAPACKET/ROWDATA is a row, its attributes its values. Map values are attribute names,
// compared ignoring case; a missing attribute gives an empty value. The packet is loaded whole,
// or with writeOnFly() read tag by tag, so that only one row is held at a time. Rows among the
// first skipFirstRows() are skipped.
class XmlPacketImporter : public Importer
{
    Q_OBJECT
public:
    explicit XmlPacketImporter(QObject* parent = nullptr);
    ~XmlPacketImporter() override;

    bool writeOnFly() const { return m_writeOnFly; }
    void setWriteOnFly(bool on) { m_writeOnFly = on; }

    void readTemplate(IniFile& ini) override;
    void writeTemplate(IniFile& ini) override;

protected:
    void prepareImport() override;
    void openSource() override;
    bool hasMoreRows() override;
    bool skipCurrentRow() override;
    void fillRow() override;
    void nextRow() override;
    void closeSource() override;
    void finishImport() override;

private:
    const XmlTag* currentRow() const;

    std::unique_ptr<XmlPacketFile> m_file;
    std::unique_ptr<XmlTag> m_row; // the current row, tag by tag
    int m_rowIndex = 0;
    QStringList m_sources; // per row column: the attribute that feeds it (empty: none)
    bool m_writeOnFly = false;
};

} // namespace calvenor::importer
