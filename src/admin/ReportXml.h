#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QXmlStreamWriter;

namespace calvenor::admin {

// The XML data packet of a server report, in UTF-8:
//   <?xml version="1.0" encoding="UTF-8"?><DATAPACKET><TABLE><Name>t</Name>...</TABLE>...
// Each record is an element with one child per column; column names become valid element
// names (elementName) and values are escaped text with leading and trailing blanks removed.
class ReportXml
{
public:
    ReportXml();
    ~ReportXml();

    // Opens a record element (records nest: a master record holds its detail records).
    void beginRecord(const QString& name);
    // One column of the open record.
    void addField(const QString& column, const QString& value);
    void endRecord();
    // A whole record: column names and their values in order.
    void addRecord(const QString& name, const QStringList& columns, const QStringList& values);

    bool isEmpty() const { return m_records == 0; }
    // The finished document (closes what is open).
    QByteArray finish();

    // A valid XML element name for a column name: characters that a name may not hold become
    // "_", and a name that cannot start as it is ("1st", "", "xml...") gets a leading "_".
    static QString elementName(const QString& column);
    // The text without the characters XML 1.0 cannot carry (control characters but tab, line
    // feed and carriage return; lone surrogates; U+FFFE and U+FFFF).
    static QString xmlText(const QString& text);

private:
    QByteArray m_bytes;
    std::unique_ptr<QXmlStreamWriter> m_writer;
    int m_records = 0;
    int m_depth = 0;
};

} // namespace calvenor::admin
