/*
 * Enters fonts and colours in two lists while a document's text is made, and returns the control
 * words that refer to them by index. Entries are only appended, so an index handed out earlier
 * stays right. documentHead() turns the lists into the head as they stand at the call, so it has
 * to come after the last code was asked for.
 */
#include "export/writers/RtfDocument.h"

namespace calvenor::exporter {

int RtfDocument::addFont(const QString& name)
{
    int highest = -1;
    for (const FontItem& f : m_fonts) {
        // Of two entries with one name, made by appendFont(), the first is returned.
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f.index;
        highest = qMax(highest, f.index);
    }
    m_fonts.append(FontItem{highest + 1, name});
    return highest + 1;
}

void RtfDocument::appendFont(const QString& name)
{
    int highest = -1;
    for (const FontItem& f : m_fonts)
        highest = qMax(highest, f.index);
    m_fonts.append(FontItem{highest + 1, name});
}

QString RtfDocument::fontCode(const ExportFont& font, bool writeLine)
{
    // RTF counts font sizes in half-points: size 10 becomes \fs20.
    const QString code = QStringLiteral("\\f%1\\fs%2").arg(addFont(font.name)).arg(font.size * 2);
    if (writeLine)
        writeLn(code);
    return code;
}

QString RtfDocument::colorCode(ExportColor color, ColorKind kind)
{
    // The position in the list is the colour's number in the table: the first colour is \cf0.
    qsizetype index = m_colors.indexOf(color);
    if (index < 0) {
        m_colors.append(color);
        index = m_colors.size() - 1;
    }
    switch (kind) {
    case ColorKind::Text:
        return QStringLiteral("\\cf%1").arg(index);
    case ColorKind::Background:
        return QStringLiteral("\\cbpat%1").arg(index);
    case ColorKind::Highlight:
        break;
    }
    return QStringLiteral("\\highlight%1").arg(index);
}

QString RtfDocument::alignmentText(ColumnAlignment align) const
{
    switch (align) {
    case ColumnAlignment::Left:
        return QStringLiteral("\\ql");
    case ColumnAlignment::Center:
        return QStringLiteral("\\qc");
    case ColumnAlignment::Right:
        return QStringLiteral("\\qr");
    }
    return {};
}

QByteArray RtfDocument::documentHead() const
{
    QString head = QStringLiteral("{\\rtf%1\\%2\\deff%3\\deftab%4\r\n")
                       .arg(1)
                       .arg(QStringLiteral("ansi"))
                       .arg(0)
                       .arg(720);
    head += QStringLiteral("{\\fonttbl");
    // The two-argument arg() fills both places in one pass, so a "%3" inside a font name is not
    // taken for a place.
    for (const FontItem& f : m_fonts)
        head += QStringLiteral("{\\f%1\\f%2 %3;}").arg(f.index).arg(QStringLiteral("nil"), f.name);
    head += QStringLiteral("}\r\n{\\colortbl");
    for (ExportColor c : m_colors)
        head += QStringLiteral("\\red%1\\green%2\\blue%3;")
                    .arg(redOf(c))
                    .arg(greenOf(c))
                    .arg(blueOf(c));
    head += QStringLiteral("}\r\n");
    return head.toUtf8();
}

} // namespace calvenor::exporter
