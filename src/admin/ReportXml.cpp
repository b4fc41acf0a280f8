/*
 * Streams report records into an in-memory XML document. The constructor opens the DATAPACKET
 * root, records and fields are appended through the writer, and finish() closes what is open and
 * returns the bytes, so it comes last. A depth counter tracks open records, apart from the root.
 */
#include "admin/ReportXml.h"

#include <QXmlStreamWriter>

namespace calvenor::admin {

namespace {

bool nameStartChar(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool nameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') ||
           c == QLatin1Char('.');
}

} // namespace

ReportXml::ReportXml() : m_writer(std::make_unique<QXmlStreamWriter>(&m_bytes))
{
    m_writer->writeStartDocument(QStringLiteral("1.0"));
    m_writer->writeStartElement(QStringLiteral("DATAPACKET"));
}

// Defined here because the header only forward-declares QXmlStreamWriter, and unique_ptr needs the
// complete type to delete it.
ReportXml::~ReportXml() = default;

QString ReportXml::elementName(const QString& column)
{
    QString name;
    name.reserve(column.size() + 1);
    // Surrogate halves are not letters, so a character outside the BMP turns into two underscores.
    for (const QChar c : column)
        name += nameChar(c) ? c : QLatin1Char('_');
    // The start is checked after the replacement: "1st" becomes "_1st", while " a" is already "_a"
    // and gets no second underscore.
    if (name.isEmpty() || !nameStartChar(name.front()) ||
        name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        name.prepend(QLatin1Char('_'));
    return name;
}

QString ReportXml::xmlText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid pair is copied whole and its second half skipped; a half that gets past this
        // test is alone and is dropped below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        const char16_t u = c.unicode();
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF ||
            (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D))
            continue;
        out += c;
    }
    return out;
}

void ReportXml::beginRecord(const QString& name)
{
    m_writer->writeStartElement(elementName(name));
    ++m_depth;
    ++m_records;
}

void ReportXml::addField(const QString& column, const QString& value)
{
    m_writer->writeTextElement(elementName(column), xmlText(value.trimmed()));
}

void ReportXml::endRecord()
{
    // A surplus call does nothing, which keeps the root element from being closed early.
    if (m_depth > 0) {
        m_writer->writeEndElement();
        --m_depth;
    }
}

void ReportXml::addRecord(const QString& name, const QStringList& columns,
                          const QStringList& values)
{
    beginRecord(name);
    // value(i) yields an empty string past the end, so a short value list still gives every column
    // an element; surplus values are ignored.
    for (qsizetype i = 0; i < columns.size(); ++i)
        addField(columns[i], values.value(i));
    endRecord();
}

QByteArray ReportXml::finish()
{
    while (m_depth > 0)
        endRecord();
    m_writer->writeEndDocument();
    return m_bytes;
}

} // namespace calvenor::admin
