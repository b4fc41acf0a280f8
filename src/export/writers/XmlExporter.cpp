/*
 * Writes a table as an XML data packet: column descriptions first, then one element per record
 * whose attributes carry the values. The start step fixes one unique XML name per column, and both
 * the field descriptions and the rows read that shared list, so it has to run before either. The
 * steps around the rows open and close the row block, and the last one also closes the root
 * element opened at the start.
 */
#include "export/writers/XmlExporter.h"

#include "export/ExportWriter.h"

#include <QSet>

namespace calvenor::exporter {

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// Anything refused here becomes "_" in xmlName, including each half of a surrogate pair.
bool isNameChar(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.') ||
           c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining;
}

// Characters XML 1.0 can hold at all.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

QString xmlName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char(' '), QLatin1Char('_'));
    for (QChar& c : n) {
        if (!isNameChar(c))
            c = QLatin1Char('_');
    }
    // Checked after the replacement: "2nd qty" is "2nd_qty" by now and ends as "_2nd_qty", and an
    // empty name ends as "_". The empty test comes first because n[0] needs a character.
    if (n.isEmpty() || !isNameStart(n[0]))
        n.prepend(QLatin1Char('_'));
    return n;
}

QString XmlExporter::escapeText(const QString& text) const
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        // Line breaks and tabs go out as character references because a parser turns literal ones
        // inside an attribute value into spaces.
        case '\r':
            out += QStringLiteral("&#13;");
            break;
        case '\n':
            out += QStringLiteral("&#10;");
            break;
        case '\t':
            out += QStringLiteral("&#9;");
            break;
        default:
            if (c.isSurrogate()) {
                // A complete pair is copied whole and i steps over its low half; a half without
                // its partner becomes U+FFFD.
                if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                    out += c;
                    out += text[++i];
                } else {
                    out += QChar(QChar::ReplacementCharacter);
                }
            } else if (!isXmlChar(c.unicode())) {
                out += QChar(QChar::ReplacementCharacter);
            } else {
                out += c;
            }
        }
    }
    return out;
}

QString XmlExporter::captionText(int column) const
{
    const QString n = escapeText(m_names.value(column));
    return QStringLiteral(
               "FieldName=\"%1\" DisplayLabel=\"%1\" FieldType=\"%2\" FieldClass=\"TField\"")
        .arg(n, colTypeName(m_columns[column].colType));
}

void XmlExporter::startExport()
{
    FileExporter::startExport();
    // Starts afresh, so that a second export with the same object does not append to the old
    // names.
    m_names.clear();
    QSet<QString> used;
    for (const ExportColumn& c : m_columns) {
        const QString base = xmlName(c.name);
        QString n = base;
        // Tries suffixes against every name given so far, suffixed ones included: columns "a b",
        // "a_b" and "a_b_2" become "a_b", "a_b_2" and "a_b_2_2".
        for (int k = 2; used.contains(n); ++k)
            n = base + QLatin1Char('_') + QString::number(k);
        used.insert(n);
        m_names.append(n);
    }
    // The trailing blank belongs to this piece, so an empty encoding leaves no gap before
    // standalone.
    const QString encoding =
        m_options.encoding.isEmpty()
            ? QString()
            : QStringLiteral("encoding=\"%1\" ").arg(escapeText(m_options.encoding));
    writer()->writeLn(
        QStringLiteral("<?xml version=\"%1\" %2standalone=\"%3\"?>")
            .arg(escapeText(m_options.version), encoding,
                 m_options.standAlone ? QStringLiteral("yes") : QStringLiteral("no")));
    writer()->writeLn(u"<DATAPACKET Version=\"2.0\">");
}

void XmlExporter::exportCaptions()
{
    ExportWriter& w = *writer();
    w.writeLn(u"<METADATA>");
    w.writeLn(u"<FIELDS>");
    for (int i = 0; i < m_columns.count(); ++i)
        w.writeLn(QStringLiteral("<FIELD ") + captionText(i) + QStringLiteral("/>"));
    w.writeLn(u"</FIELDS>");
    w.writeLn(u"</METADATA>");
}

void XmlExporter::beforeRows()
{
    writer()->writeLn(u"<ROWDATA>");
}

void XmlExporter::exportRow()
{
    const bool nullOmitted = formats().nullString().isEmpty();
    QString line = QStringLiteral("<ROW");
    for (int i = 0; i < m_row.count(); ++i) {
        // A NULL has no attribute (unless the user gave NULL a text of its own): the packet's
        // readers take an absent attribute for NULL and an empty one for the empty text.
        if (m_row[i].isNull && nullOmitted)
            continue;
        line += QLatin1Char(' ');
        // The name goes by columnIndex, whereas colValueText takes the position in m_row.
        line += m_names[m_row[i].columnIndex];
        line += QStringLiteral("=\"");
        line += colValueText(i, true);
        line += QLatin1Char('"');
    }
    line += QStringLiteral("/>");
    writer()->writeLn(line);
}

void XmlExporter::afterRows()
{
    writer()->writeLn(u"</ROWDATA>");
    writer()->writeLn(u"</DATAPACKET>");
}

void XmlExporter::valueText(const ExportCell& entry, QString& text)
{
    // Boolean and unknown values come unescaped from the formatting step.
    const ColumnType t = m_columns[entry.columnIndex].colType;
    // Escaping twice would turn "&amp;" into "&amp;amp;", so only the two types that arrive raw
    // are handled.
    if (!entry.isNull && (t == ColumnType::Boolean || t == ColumnType::Unknown))
        text = escapeText(text);
}

} // namespace calvenor::exporter
