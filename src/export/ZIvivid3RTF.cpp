/*
 * Writes one RTF table with optional header and footer blocks. The font and colour tables stand at
 * the front of an RTF document but are complete only when the last style has been used, so
 * startExport redirects the writer to a temporary file and finishExport writes the head to the
 * real device, then copies the body after it. In between, captions and rows ask the writer for
 * font and colour codes as they go. Styles start from the options, may be changed by a handler for
 * one block or cell, and are turned into control words by run() and its neighbours.
 */
#include "export/ZIvivid3RTF.h"

#include "export/ZIvivid3Common.h"
#include "export/ZIvivid3RTFList.h"
#include "platform/Error.h"
#include "platform/IniFile.h"

#include <QTemporaryFile>

namespace calvenor::exporter {

void TrtfStyle::setDefault()
{
    font = ExportFont();
    backgroundColor = clWhite;
    highlightColor = clWhite;
    allowHighlight = false;
    allowBackground = true;
    alignment = TrtfTextAlignment::talLeft;
}

// Colours and the alignment are stored as integers, so the order of TrtfTextAlignment is part of
// the saved format: 2 means talCenter.
void TrtfStyle::saveToIni(IniFile& ini, const QString& s) const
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

void TrtfStyle::loadFromIni(const IniFile& ini, const QString& s)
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
    const int a = ini.readInteger(s, QStringLiteral("Alignment"), int(alignment));
    // A number outside 0 to 3 is ignored and the alignment stays talLeft from the reset. An
    // enumerator added after talFill needs this bound moved.
    if (a >= 0 && a <= int(TrtfTextAlignment::talFill))
        alignment = TrtfTextAlignment(a);
}

void ResetCaptionStyle(TrtfStyle& style)
{
    style.setDefault();
    style.font.bold = true;
    style.alignment = TrtfTextAlignment::talCenter;
}

TZIvivid3RTF::TZIvivid3RTF(QObject* parent) : TZIvivid3FormatText(parent) {}

TZIvivid3RTF::~TZIvivid3RTF() = default;

std::unique_ptr<TZIvividWriter> TZIvivid3RTF::createWriter(QIODevice* device)
{
    return std::make_unique<TQRTFWriter>(*this, device);
}

// The unchecked cast relies on createWriter making a TQRTFWriter; an override that returns another
// writer type would break it.
TQRTFWriter& TZIvivid3RTF::rtf() const
{
    return static_cast<TQRTFWriter&>(*writer());
}

QString TZIvivid3RTF::escapeText(const QString& text) const
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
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

// Escapes only non-null Boolean and Unknown values; null entries and the other column types pass
// through this step unchanged.
void TZIvivid3RTF::valueText(const TZIvividCol& entry, QString& text)
{
    const TZIvividColType t = m_columns[entry.columnIndex].colType;
    if (!entry.isNull && (t == TZIvividColType::ectBoolean || t == TZIvividColType::ectUnknown))
        text = escapeText(text);
}

QString TZIvivid3RTF::alignmentCode(TrtfTextAlignment a) const
{
    switch (a) {
    case TrtfTextAlignment::talLeft:
        return QStringLiteral("\\ql");
    case TrtfTextAlignment::talRight:
        return QStringLiteral("\\qr");
    case TrtfTextAlignment::talCenter:
        return QStringLiteral("\\qc");
    case TrtfTextAlignment::talFill:
        return QStringLiteral("\\qj");
    }
    return {};
}

QString TZIvivid3RTF::run(const TrtfStyle& style) const
{
    TQRTFWriter& w = rtf();
    QString r = w.fontCode(style.font) + w.colorCode(style.font.color, TQRTFWriter::ColorKind::Text);
    if (style.font.bold)
        r += QStringLiteral("\\b");
    if (style.font.italic)
        r += QStringLiteral("\\i");
    if (style.font.underline)
        r += QStringLiteral("\\ul");
    if (style.font.strikeOut)
        r += QStringLiteral("\\strike");
    // The space ends the last control word. Without it, bold text "old" would be read as the
    // control word \bold.
    return r + QLatin1Char(' ');
}

namespace {

QString backgroundCode(TQRTFWriter& w, const TrtfStyle& s)
{
    return s.allowBackground ? w.colorCode(s.backgroundColor, TQRTFWriter::ColorKind::Background)
                             : QString();
}

QString highlightCode(TQRTFWriter& w, const TrtfStyle& s)
{
    return s.allowHighlight ? w.colorCode(s.highlightColor, TQRTFWriter::ColorKind::Highlight)
                            : QString();
}

} // namespace

// The style is taken by value, so what the handler changes holds for this block and not for the
// stored options.
void TZIvivid3RTF::block(const QStringList& lines, TrtfStyle style, const GetStyleEvent& handler)
{
    if (handler)
        handler(*this, style);
    TQRTFWriter& w = rtf();
    const QString background = backgroundCode(w, style);
    w.writeLn(QStringLiteral("{") + alignmentCode(style.alignment) + background
              + (background.isEmpty() ? QString() : QStringLiteral(" ")));
    // Writes the closing brace when the function is left, also by an exception from the loop, so
    // the block's group stays balanced.
    struct Close
    {
        TQRTFWriter& w;
        ~Close() { w.writeLn(u"}"); }
    } close{w};
    for (const QString& line : lines) {
        // Each line has its own group, so its font, colour and highlight end before the paragraph
        // mark.
        w.writeLn(QStringLiteral("{") + highlightCode(w, style) + run(style) + line + QStringLiteral("}"));
        w.writePar();
    }
}

void TZIvivid3RTF::startExport()
{
    TZIvivid3FormatText::startExport();
    // The body goes to a temporary file; the head with the complete tables is written in front
    // of it at the end.
    m_target = writer()->device();
    m_body = std::make_unique<QTemporaryFile>();
    if (!m_body->open())
        throw Error(exportText(ExportText::CannotCreateFile, {fileName(), m_body->errorString()}));
    TQRTFWriter& w = rtf();
    // Must come before the first body text is written, or that text would land on the real device
    // ahead of the head.
    w.setDevice(m_body.get());
    // Items 0 and 1 are the caption and data fonts, even when they have the same name.
    w.appendFont(m_options.captionStyle.font.name);
    w.appendFont(m_options.dataStyle.font.name);
    w.colorCode(clBlack, TQRTFWriter::ColorKind::Text);
    w.fontCode(m_options.dataStyle.font, true);
    // Landscape swaps the two measures: 11906 is the width in portrait and the height in
    // landscape.
    if (m_options.pageOrientation == TZIvividPageOrientation::poLandscape) {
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
    // This row definition is written once. The caption row and the data rows end with \row without
    // a \trowd of their own, so they all reuse these borders and cell edges.
    w.writeLn(u"\\trowd\\trql\\trgaph0\\trleft36");
    const int x = TextWidthOnScreen(QStringLiteral("X"), m_options.captionStyle.font);
    int n = 36;
    for (const TZIvividColumn& c : m_columns) {
        w.writeLn(u"\\clbrdrl\\brdrth \\clbrdrr\\brdrth \\clbrdrt\\brdrth \\clbrdrb\\brdrth");
        // \cellx gives a cell's right edge, not its width, so n keeps adding up from the left
        // offset 36. With x = 8, widths 10 and 5 give 36 + 1200 + 10 = 1246, then 1246 + 600 + 10
        // = 1856.
        n += c.width * x * 15 + 10;
        w.writeLn(QStringLiteral("\\cellx%1").arg(n));
    }
}

void TZIvivid3RTF::exportCaptions()
{
    TQRTFWriter& w = rtf();
    w.fontCode(m_options.captionStyle.font, true);
    QString line;
    for (int i = 0; i < m_columns.count(); ++i) {
        // A fresh copy for each column keeps a handler's changes from reaching the next caption.
        TrtfStyle style = m_options.captionStyle;
        if (m_onGetCaptionStyle)
            m_onGetCaptionStyle(*this, i, style);
        // Column alignment is chosen from right, centre and left here, so talFill ends up as left.
        TZIvividColAlign align = style.alignment == TrtfTextAlignment::talRight ? TZIvividColAlign::ecaRight
            : style.alignment == TrtfTextAlignment::talCenter                   ? TZIvividColAlign::ecaCenter
                                                                                : TZIvividColAlign::ecaLeft;
        // An entry for the column name overrides the style's alignment, even one set by the
        // handler. Only the first letter counts: "right" becomes "RIGHT" and aligns right, while a
        // letter other than C or R means left.
        const QString letter = listValue(m_options.captionAligns, m_columns[i].name).trimmed().toUpper();
        if (!letter.isEmpty()) {
            align = letter.startsWith(QLatin1Char('C'))   ? TZIvividColAlign::ecaCenter
                    : letter.startsWith(QLatin1Char('R')) ? TZIvividColAlign::ecaRight
                                                          : TZIvividColAlign::ecaLeft;
        }
        line += QStringLiteral("\\pard\\intbl\\li30\\ri30") + backgroundCode(w, style)
            + w.alignmentText(align) + QStringLiteral("{") + highlightCode(w, style) + run(style)
            + captionText(i) + QStringLiteral("}\\cell");
    }
    w.writeLn(line + QStringLiteral("\\row"));
}

void TZIvivid3RTF::beforeRows()
{
    rtf().fontCode(m_options.dataStyle.font, true);
}

void TZIvivid3RTF::exportRow()
{
    TQRTFWriter& w = rtf();
    QString line;
    const QList<TrtfStyle>& strips = m_options.stripStyles;
    for (int i = 0; i < m_row.count(); ++i) {
        TrtfStyle style = m_options.dataStyle;
        // A strip replaces the whole data style. Strips repeat by remainder, so with three of them
        // column 4 takes strip 4 % 3 = 1; the isEmpty tests also prevent a division by zero.
        if (!strips.isEmpty() && m_options.stripType == TrtfStripType::stCol)
            style = strips[i % strips.size()];
        else if (!strips.isEmpty() && m_options.stripType == TrtfStripType::stRow)
            style = strips[m_recordCounter % strips.size()];
        // Runs last and so can override the strip. Its row number includes the skipped records:
        // 100 skipped and a counter of 2 give 102, whereas row strips use the counter alone.
        if (m_onGetDataStyle)
            m_onGetDataStyle(*this, skipRecCount() + m_recordCounter, i, style);
        // Alignment comes from the column, so style.alignment has no effect on data cells.
        const TZIvividColumn& column = m_columns[m_row[i].columnIndex];
        line += QStringLiteral("\\pard\\intbl\\li30\\ri30") + backgroundCode(w, style)
            + highlightCode(w, style) + w.alignmentText(column.align) + QStringLiteral("{")
            + run(style) + colValueText(i, true) + QStringLiteral("}\\cell");
    }
    w.writeLn(line + QStringLiteral("\\row"));
}

void TZIvivid3RTF::finishExport()
{
    TQRTFWriter& w = rtf();
    // Resets the \intbl set by the cells, so that what follows is no longer part of the table.
    w.writeLn(u"\\pard");
    if (!footer().isEmpty()) {
        w.writePar();
        block(footer(), m_options.footerStyle, m_onGetFooterStyle);
    }
    w.write(u"}");
    // Buffered text has to reach the temporary file before the device is switched below.
    w.flush();
    // Head and tables, then the body.
    const QByteArray head = w.documentHead();
    w.setDevice(m_target);
    w.writeBytes(head);
    m_body->seek(0);
    // Copies in pieces of at most 1 MiB, so a large body is never held in memory whole.
    while (!m_body->atEnd())
        w.writeBytes(m_body->read(1 << 20));
    // Deletes the temporary file; the writer already points to m_target and no longer uses it.
    m_body.reset();
    TZIvivid3FormatText::finishExport();
}

} // namespace calvenor::exporter
