/*
 * Writes the exported rows as one RTF table between optional header and footer blocks, and keeps
 * the styles that shape it in an ini file. The RTF head must list every font and colour, yet these
 * are known only once all text is made. startExport() therefore turns the writer to a temporary
 * file, the captions, rows and blocks enter their fonts and colours as they are written, and
 * finishExport() writes the head to the real device and copies the body behind it. Each style is a
 * copy of one in the options, which a handler may change before its codes are made.
 */
#include "export/writers/RtfExporter.h"

#include "export/ExportFiles.h"

#include "export/ExportUtil.h"
#include "export/writers/RtfDocument.h"
#include "export/ExportTexts.h"
#include "export/NameValueList.h"
#include "platform/Error.h"
#include "platform/IniFile.h"

#include <QTemporaryFile>

namespace calvenor::exporter {

void RtfStyle::setDefault()
{
    font = ExportFont();
    backgroundColor = clWhite;
    highlightColor = clWhite;
    allowHighlight = false;
    allowBackground = true;
    alignment = RtfTextAlignment::Left;
}

// The key names must match those in loadFromIni(). Colours and alignment are stored as plain
// numbers, so a new order of RtfTextAlignment would change the meaning of saved settings.
void RtfStyle::saveToIni(IniFile& ini, const QString& s) const
{
    ini.writeString(s, QStringLiteral("FontName"), font.name);
    ini.writeInteger(s, QStringLiteral("FontSize"), font.size);
    ini.writeInteger(s, QStringLiteral("FontColor"), int(font.color));
    ini.writeBool(s, QStringLiteral("FontBold"), font.bold);
    ini.writeBool(s, QStringLiteral("FontItalic"), font.italic);
    ini.writeBool(s, QStringLiteral("FontUnderline"), font.underline);
    ini.writeBool(s, QStringLiteral("FontStrikeOut"), font.strikeOut);
    ini.writeInteger(s, QStringLiteral("BackgroundColor"), int(backgroundColor));
    ini.writeInteger(s, QStringLiteral("HighlightColor"), int(highlightColor));
    ini.writeBool(s, QStringLiteral("AllowHighlight"), allowHighlight);
    ini.writeBool(s, QStringLiteral("AllowBackground"), allowBackground);
    ini.writeInteger(s, QStringLiteral("Alignment"), int(alignment));
}

void RtfStyle::loadFromIni(const IniFile& ini, const QString& s)
{
    setDefault();
    font.name = ini.readString(s, QStringLiteral("FontName"), font.name);
    font.size = ini.readInteger(s, QStringLiteral("FontSize"), font.size);
    font.color = ExportColor(ini.readInteger(s, QStringLiteral("FontColor"), int(font.color)));
    font.bold = ini.readBool(s, QStringLiteral("FontBold"), font.bold);
    font.italic = ini.readBool(s, QStringLiteral("FontItalic"), font.italic);
    font.underline = ini.readBool(s, QStringLiteral("FontUnderline"), font.underline);
    font.strikeOut = ini.readBool(s, QStringLiteral("FontStrikeOut"), font.strikeOut);
    backgroundColor =
        ExportColor(ini.readInteger(s, QStringLiteral("BackgroundColor"), int(backgroundColor)));
    highlightColor =
        ExportColor(ini.readInteger(s, QStringLiteral("HighlightColor"), int(highlightColor)));
    allowHighlight = ini.readBool(s, QStringLiteral("AllowHighlight"), allowHighlight);
    allowBackground = ini.readBool(s, QStringLiteral("AllowBackground"), allowBackground);
    // Only 0 to 3 name an alignment; any other number, such as 7 or -1, leaves the Left that
    // setDefault() put there.
    const int a = ini.readInteger(s, QStringLiteral("Alignment"), int(alignment));
    if (a >= 0 && a <= int(RtfTextAlignment::Fill))
        alignment = RtfTextAlignment(a);
}

void resetCaptionStyle(RtfStyle& style)
{
    style.setDefault();
    style.font.bold = true;
    style.alignment = RtfTextAlignment::Center;
}

RtfExporter::RtfExporter(QObject* parent) : FormattedExporter(parent) {}

RtfExporter::~RtfExporter() = default;

std::unique_ptr<ExportWriter> RtfExporter::createWriter(QIODevice* device)
{
    return std::make_unique<RtfDocument>(*this, device);
}

// The cast is not checked at run time: it holds because createWriter() makes an RtfDocument.
RtfDocument& RtfExporter::rtf() const
{
    return static_cast<RtfDocument&>(*writer());
}

QString RtfExporter::escapeText(const QString& text) const
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // These three characters are RTF syntax; a backslash in front makes them plain text.
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\r' || u == '\n') {
            // One paragraph mark per line break, whatever its form.
            if (u == '\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QStringLiteral(" \\par ");
        } else if (u >= 128) {
            out += QStringLiteral("\\u%1?").arg(qint16(u));
        } else {
            out += c;
        }
    }
    return out;
}

// Escapes only values that are not null and whose column is Boolean or Unknown; the null text and
// the other types leave here as they came.
void RtfExporter::valueText(const ExportCell& entry, QString& text)
{
    const ColumnType t = m_columns[entry.columnIndex].colType;
    if (!entry.isNull && (t == ColumnType::Boolean || t == ColumnType::Unknown))
        text = escapeText(text);
}

// Used for the header and footer blocks. Table cells go through RtfDocument::alignmentText(),
// which knows no Fill.
QString RtfExporter::alignmentCode(RtfTextAlignment a) const
{
    switch (a) {
    case RtfTextAlignment::Left:
        return QStringLiteral("\\ql");
    case RtfTextAlignment::Right:
        return QStringLiteral("\\qr");
    case RtfTextAlignment::Center:
        return QStringLiteral("\\qc");
    case RtfTextAlignment::Fill:
        return QStringLiteral("\\qj");
    }
    return {};
}

// Makes the character codes that stand in front of a text. Although const, it enters the style's
// font and colour in the document's tables. The closing space ends the last control word: without
// it the text "12" after \cf0 would be read as \cf012.
QString RtfExporter::run(const RtfStyle& style) const
{
    RtfDocument& w = rtf();
    QString r =
        w.fontCode(style.font) + w.colorCode(style.font.color, RtfDocument::ColorKind::Text);
    if (style.font.bold)
        r += QStringLiteral("\\b");
    if (style.font.italic)
        r += QStringLiteral("\\i");
    if (style.font.underline)
        r += QStringLiteral("\\ul");
    if (style.font.strikeOut)
        r += QStringLiteral("\\strike");
    return r + QLatin1Char(' ');
}

namespace {

// The colour is asked for only when it is allowed, so an unused background takes no place in the
// colour table.
QString backgroundCode(RtfDocument& w, const RtfStyle& s)
{
    return s.allowBackground ? w.colorCode(s.backgroundColor, RtfDocument::ColorKind::Background)
                             : QString();
}

QString highlightCode(RtfDocument& w, const RtfStyle& s)
{
    return s.allowHighlight ? w.colorCode(s.highlightColor, RtfDocument::ColorKind::Highlight)
                            : QString();
}

} // namespace

// Writes each line as a paragraph of its own inside one outer group. The style is taken by value,
// so what the handler changes does not reach the options.
void RtfExporter::block(const QStringList& lines, RtfStyle style, const GetStyleEvent& handler)
{
    if (handler)
        handler(*this, style);
    RtfDocument& w = rtf();
    const QString background = backgroundCode(w, style);
    w.writeLn(QStringLiteral("{") + alignmentCode(style.alignment) + background +
              (background.isEmpty() ? QString() : QStringLiteral(" ")));
    // Writes the brace that ends the outer group when block() is left, after the last paragraph
    // mark.
    struct Close
    {
        RtfDocument& w;
        ~Close() { w.writeLn(u"}"); }
    } close{w};
    for (const QString& line : lines) {
        w.writeLn(QStringLiteral("{") + highlightCode(w, style) + run(style) + line +
                  QStringLiteral("}"));
        w.writePar();
    }
}

void RtfExporter::startExport()
{
    FormattedExporter::startExport();
    // The body goes to a temporary file; the head with the complete tables is written in front
    // of it at the end.
    m_target = writer()->device();
    m_body = std::make_unique<QTemporaryFile>();
    if (!m_body->open())
        throw Error(exportText(ExportText::CannotCreateFile, {fileName(), m_body->errorString()}));
    RtfDocument& w = rtf();
    // From here on everything written lands in the temporary file, until finishExport() puts
    // m_target back.
    w.setDevice(m_body.get());
    // Items 0 and 1 are the caption and data fonts, even when they have the same name.
    w.appendFont(m_options.captionStyle.font.name);
    // fontCode() looks fonts up by name and takes the first match: with Arial for both, data text
    // refers to \f0, and with two different names to \f1.
    w.appendFont(m_options.dataStyle.font.name);
    // Called for its entry alone: black goes into the colour table ahead of the styles' colours.
    w.colorCode(clBlack, RtfDocument::ColorKind::Text);
    w.fontCode(m_options.dataStyle.font, true);
    // Sizes are in twips, 1440 to the inch: 11906 by 16838 is A4, with the sides swapped for
    // landscape.
    if (m_options.pageOrientation == PageOrientation::Landscape) {
        w.writeLn(u"\\landscape");
        w.writeLn(u"\\paperw16838");
        w.writeLn(u"\\paperh11906");
    } else {
        w.writeLn(u"\\paperw11906");
        w.writeLn(u"\\paperh16838");
    }
    if (!header().isEmpty())
        block(header(), m_options.headerStyle, m_onGetHeaderStyle);
    w.writePar();
    // The row's shape is written once. exportCaptions() and exportRow() add only cells and \row,
    // so each row needs one \cell for every \cellx given here.
    w.writeLn(u"\\trowd\\trql\\trgaph0\\trleft36");
    const int x = textWidthOnScreen(QStringLiteral("X"), m_options.captionStyle.font);
    int n = 36;
    for (const ExportColumn& c : m_columns) {
        w.writeLn(u"\\clbrdrl\\brdrth \\clbrdrr\\brdrth \\clbrdrt\\brdrth \\clbrdrb\\brdrth");
        // \cellx names a cell's right edge, not its width, so n adds up from the row's left edge
        // at 36. With x = 8, a column of width 10 ends at 36 + 10*8*15 + 10 = 1246, and a next one
        // of width 5 at 1246 + 610 = 1856.
        n += c.width * x * 15 + 10;
        w.writeLn(QStringLiteral("\\cellx%1").arg(n));
    }
}

void RtfExporter::exportCaptions()
{
    RtfDocument& w = rtf();
    w.fontCode(m_options.captionStyle.font, true);
    QString line;
    for (int i = 0; i < m_columns.count(); ++i) {
        RtfStyle style = m_options.captionStyle;
        if (m_onGetCaptionStyle)
            m_onGetCaptionStyle(*this, i, style);
        // Fill has no counterpart among the column alignments and becomes Left.
        ColumnAlignment align = style.alignment == RtfTextAlignment::Right ? ColumnAlignment::Right
                                : style.alignment == RtfTextAlignment::Center
                                    ? ColumnAlignment::Center
                                    : ColumnAlignment::Left;
        // An entry in captionAligns overrides the style: "c" or "Center" centres, "r" sets right,
        // and any other text sets left even if the style is centred. No entry keeps the style's
        // alignment.
        const QString letter =
            listValue(m_options.captionAligns, m_columns[i].name).trimmed().toUpper();
        if (!letter.isEmpty()) {
            align = letter.startsWith(QLatin1Char('C'))   ? ColumnAlignment::Center
                    : letter.startsWith(QLatin1Char('R')) ? ColumnAlignment::Right
                                                          : ColumnAlignment::Left;
        }
        // \pard resets the paragraph, so the cell's own settings must follow it. The braces keep
        // the font and colour of this text from reaching the next cell.
        line += QStringLiteral("\\pard\\intbl\\li30\\ri30") + backgroundCode(w, style) +
                w.alignmentText(align) + QStringLiteral("{") + highlightCode(w, style) +
                run(style) + captionText(i) + QStringLiteral("}\\cell");
    }
    w.writeLn(line + QStringLiteral("\\row"));
}

// Makes the data font current again after exportCaptions() has set the caption font.
void RtfExporter::beforeRows()
{
    rtf().fontCode(m_options.dataStyle.font, true);
}

void RtfExporter::exportRow()
{
    RtfDocument& w = rtf();
    QString line;
    const QList<RtfStyle>& strips = m_options.stripStyles;
    for (int i = 0; i < m_row.count(); ++i) {
        RtfStyle style = m_options.dataStyle;
        // A strip replaces the whole data style, and the handler below has the last word. With two
        // strips, column 3 takes strips[1] and a record counter of 4 takes strips[0].
        if (!strips.isEmpty() && m_options.stripType == RtfStripType::Column)
            style = strips[i % strips.size()];
        else if (!strips.isEmpty() && m_options.stripType == RtfStripType::Row)
            style = strips[m_recordCounter % strips.size()];
        // The handler's row number includes the skipped records: 100 skipped and a counter of 2
        // give 102.
        if (m_onGetDataStyle)
            m_onGetDataStyle(*this, skipRecCount() + m_recordCounter, i, style);
        // Data cells are aligned by their column; style.alignment has no effect here.
        const ExportColumn& column = m_columns[m_row[i].columnIndex];
        line += QStringLiteral("\\pard\\intbl\\li30\\ri30") + backgroundCode(w, style) +
                highlightCode(w, style) + w.alignmentText(column.align) + QStringLiteral("{") +
                run(style) + colValueText(i, true) + QStringLiteral("}\\cell");
    }
    w.writeLn(line + QStringLiteral("\\row"));
}

void RtfExporter::finishExport()
{
    RtfDocument& w = rtf();
    // Ends the table's paragraph settings, so that the footer is not taken for a cell.
    w.writeLn(u"\\pard");
    if (!footer().isEmpty()) {
        w.writePar();
        block(footer(), m_options.footerStyle, m_onGetFooterStyle);
    }
    // Closes the group that documentHead() opens with {\rtf1, though the head is written later.
    w.write(u"}");
    // What the writer still holds must reach the temporary file before the device is changed and
    // the file read back.
    w.flush();
    // Head and tables, then the body.
    const QByteArray head = w.documentHead();
    // The head was made after the footer, whose style may have entered further fonts and colours.
    w.setDevice(m_target);
    w.writeBytes(head);
    rewindTemporary(*m_body, m_body->fileName());
    qint64 copied = 0;
    // Copies in pieces of 1 MiB, so a large body is never held in memory whole. An empty piece
    // before the end means a failed read; leaving the loop then keeps it from running forever, and
    // the size check below reports the failure.
    while (!m_body->atEnd()) {
        const QByteArray part = m_body->read(1 << 20);
        if (part.isEmpty())
            break;
        copied += part.size();
        w.writeBytes(part);
    }
    if (copied != m_body->size())
        throw Error(exportText(ExportText::CannotWriteFile, {fileName(), m_body->errorString()}));
    // Destroying the QTemporaryFile also removes it from the disk.
    m_body.reset();
    FormattedExporter::finishExport();
}

} // namespace calvenor::exporter
