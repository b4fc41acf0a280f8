#pragma once

#include "import/Importer.h"

#include <QHash>

#include <memory>

namespace calvenor::importer {

class XmlPacketFile;
struct XmlTag;

// Imports the rows of an XML data packet (see XmlPacketFile): each child of
// DATAPACKET/ROWDATA is a row, its attributes its values. Map values are attribute names,
// compared ignoring case; a missing attribute gives an empty value. The packet is loaded whole,
// or with writeOnFly() read tag by tag, so that only one row is held at a time. Rows among the
// first skipFirstRows() are skipped.
//
// Date, date-time and time fields (the FIELD's fieldtype "date", "dateTime", "time", or
// FieldType "Date", "DateTime", "Time" as the program's XML export writes it) are read in the
// packet's own forms (20240229, 20240229T10:11:12000, 10:11:12000, or 2024-02-29 and
// 2024-02-29T10:11:12) and handed on in the importer's date and time formats, so no format
// has to be typed for them.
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
    // Notes the kind of a FIELD of the packet's FIELDS.
    void noteField(const XmlTag& field);
    // A packet date, date-time or time (of the field's `kind`) becomes that typed value, which
    // no text format of the import reads again; an unreadable one stays the text it is.
    static void takePacketValue(ValueKind kind, ImportColumn& column);

    std::unique_ptr<XmlPacketFile> m_file;
    std::unique_ptr<XmlTag> m_row; // the current row, tag by tag
    int m_rowIndex = 0;
    QStringList m_sources;             // per row column: the attribute that feeds it (empty: none)
    QHash<QString, ValueKind> m_kinds; // field names (lower case) of the dates and times
    bool m_writeOnFly = false;
};

} // namespace calvenor::importer
