/*
 * Collects the distinct fonts, number formats and cell looks of a workbook, hands out their
 * indexes and writes them as FONT, FORMAT and XF records. Looks refer to fonts and formats by list
 * position; encodeXF turns these positions into the numbers used in the file. Entries are only
 * appended, so an index once given stays good. The write methods have to run after the last
 * registration, because an index given later would have no record.
 */
#include "export/xls/XlsStyles.h"

#include "export/xls/XlsRecords.h"

namespace calvenor::exporter::xls {

namespace {

const QString kGeneral = QStringLiteral("General");

// Lower case makes field names match in any case. The line feed ends the sheet number, so sheet 1
// with "2x" and sheet 12 with "x" get different keys.
QString fieldKey(int sheet, const QString& name)
{
    return QString::number(sheet) + QLatin1Char('\n') + name.toLower();
}

int underlineValue(XlsFontUnderline u)
{
    switch (u) {
    case XlsFontUnderline::None:
        return 0;
    case XlsFontUnderline::Single:
        return 1;
    case XlsFontUnderline::Double:
        return 2;
    case XlsFontUnderline::SingleAccounting:
        return 0x21;
    case XlsFontUnderline::DoubleAccounting:
        return 0x22;
    }
    return 0;
}

// The default cell XF: font 1, General, protection 0x0001, alignment byte 0x20, pattern
// colours 0x20C0.
QByteArray xfTemplate(quint16 font, quint16 protection, quint8 used)
{
    QByteArray b(20, '\0');
    Body::put16(b, 0, font);
    Body::put16(b, 4, protection);
    b[6] = 0x20;
    b[9] = char(used);
    Body::put16(b, 18, 0x20C0);
    return b;
}

} // namespace

QByteArray fontBody(const XlsFont& f)
{
    // The length is stored in one byte, so at most 255 characters fit.
    const QString name = f.name.left(255);
    int flags = 0;
    if (f.italic)
        flags |= 0x0002;
    if (f.strikeOut)
        flags |= 0x0008;
    Body b(16 + 2 * name.size());
    // The height is in twentieths of a point: size 8 is written as 160.
    b.u16(f.size * 20)
        .u16(flags)
        .u16(xlsColorIndex(f.color))
        .u16(f.bold ? 700 : 400)
        .u16(int(f.script))
        .u8(underlineValue(f.underline))
        .u8(0)
        .u8(f.charset)
        .u8(0)
        .u8(int(name.size()))
        .u8(1)
        .utf16(name);
    return b.data();
}

QByteArray formatBody(quint16 index, const QString& text)
{
    const QString t = text.left(255);
    return Body(5 + 2 * t.size()).u16(index).u16(int(t.size())).u8(1).utf16(t).data();
}

// Finds or adds the look made of a number format and a cell format. A null format means no
// formatting beyond the number format; if that is General too, the default XF serves and nothing
// is added.
quint16 StyleRegistry::getXFIndex(const QString& formatText, const XlsFormat* format,
                                  const XlsFont& dataFont)
{
    const bool general = formatText.isEmpty() || formatText == kGeneral;
    if (general && !format)
        return kDefaultXF;
    XFormat xf;
    std::optional<XlsFont> font;
    if (format) {
        // A font equal to the data font is not registered, and the look then carries no font of
        // its own.
        if (!(format->font == dataFont))
            font = format->font;
        xf.borders = format->borders;
        xf.fill = format->fill;
        xf.alignment = format->alignment;
        xf.wrap = format->wrap;
    }
    if (font) {
        // From here -1 means no own font, -2 one still to be added, and 0 or more a position in
        // m_fonts. The format field uses -2 in the same way.
        xf.font = -1;
        for (size_t i = 0; i < m_fonts.size(); ++i)
            if (m_fonts[i].font == *font)
                xf.font = int(i);
        if (xf.font < 0)
            xf.font = -2; // a new one
    }
    if (!general) {
        xf.format = -2;
        for (size_t i = 0; i < m_formats.size(); ++i)
            if (m_formats[i].text == formatText)
                xf.format = int(i);
    }
    // A look that needs a new font or format cannot equal an earlier one, so the search is
    // skipped.
    if (xf.font != -2 && xf.format != -2)
        for (const XFormat& x : m_xfs)
            if (x == xf)
                return x.index;
    if (xf.font == -2) {
        // Own fonts count from 5, although writeFonts puts only four before them: the XLS format
        // has no font number 4.
        m_fonts.push_back({quint16(m_fonts.empty() ? 5 : m_fonts.back().index + 1), *font});
        xf.font = int(m_fonts.size() - 1);
    }
    if (xf.format == -2) {
        m_formats.push_back(
            {quint16(m_formats.empty() ? 50 : m_formats.back().index + 1), formatText});
        xf.format = int(m_formats.size() - 1);
    }
    xf.index = quint16(kDefaultXF + 1 + m_xfs.size());
    m_xfs.push_back(xf);
    return xf.index;
}

// Shares m_fonts with getXFIndex, so a font used by both is written once.
quint16 StyleRegistry::fontIndex(const XlsFont& font)
{
    if (font.isDefault())
        return 0;
    for (const FontItem& f : m_fonts)
        if (f.font == font)
            return f.index;
    m_fonts.push_back({quint16(m_fonts.empty() ? 5 : m_fonts.back().index + 1), font});
    return m_fonts.back().index;
}

void StyleRegistry::registerField(int sheet, const QString& fieldName, quint16 xf)
{
    m_fieldXF.insert(fieldKey(sheet, fieldName), xf);
}

bool StyleRegistry::hasField(int sheet, const QString& fieldName) const
{
    return m_fieldXF.contains(fieldKey(sheet, fieldName));
}

quint16 StyleRegistry::fieldXF(int sheet, const QString& fieldName) const
{
    return m_fieldXF.value(fieldKey(sheet, fieldName), kDefaultXF);
}

void StyleRegistry::registerStrip(int sheet, int key, quint16 xf)
{
    // The sheet takes the upper 32 bits and the key the lower ones. The cast to quint32 keeps a
    // negative key from spreading its sign over the sheet number.
    m_stripXF.insert(qint64(sheet) << 32 | quint32(key), xf);
    ++m_stripsPerSheet[sheet];
}

quint16 StyleRegistry::stripXF(int sheet, int key) const
{
    return m_stripXF.value(qint64(sheet) << 32 | quint32(key), kDefaultXF);
}

bool StyleRegistry::hasStrips(int sheet) const
{
    return m_stripsPerSheet.value(sheet) > 0;
}

// Undoes the numbering of getXFIndex; an index outside the registered looks gives a default
// format. The number format is not part of the result and comes from formatTextOf.
XlsFormat StyleRegistry::copyFromXF(quint16 index) const
{
    XlsFormat f;
    const qsizetype i = qsizetype(index) - kDefaultXF - 1;
    if (i < 0 || i >= qsizetype(m_xfs.size()))
        return f;
    const XFormat& x = m_xfs[size_t(i)];
    if (x.font >= 0)
        f.font = m_fonts[size_t(x.font)].font;
    f.borders = x.borders;
    f.fill = x.fill;
    f.alignment = x.alignment;
    f.wrap = x.wrap;
    return f;
}

QString StyleRegistry::formatTextOf(quint16 index) const
{
    const qsizetype i = qsizetype(index) - kDefaultXF - 1;
    if (i < 0 || i >= qsizetype(m_xfs.size()) || m_xfs[size_t(i)].format < 0)
        return kGeneral;
    return m_formats[size_t(m_xfs[size_t(i)].format)].text;
}

// Starts from the default cell XF and marks in byte 9 which groups are set: 0x40 fill, 0x08 font,
// 0x20 borders, 0x10 alignment.
QByteArray StyleRegistry::encodeXF(const XFormat& x) const
{
    QByteArray b = xfTemplate(1, 0x0001, 0);
    b[9] = char(quint8(b[9]) | 0x40);
    const int bg = xlsColorIndex(x.fill.background);
    const int fg = xlsColorIndex(x.fill.foreground);
    // Background 64 and foreground 65 give 64 + 65 × 128 = 0x20C0, the template's value.
    Body::put16(b, 18, quint16((bg & 0x7F) | (fg & 0x7F) << 7));
    quint32 at14 = quint32(int(x.fill.pattern)) << 26;
    if (x.font >= 0) {
        b[9] = char(quint8(b[9]) | 0x08);
        Body::put16(b, 0, m_fonts[size_t(x.font)].index);
    }
    if (x.format >= 0)
        Body::put16(b, 2, m_formats[size_t(x.format)].index);
    if (x.borders.any()) {
        b[9] = char(quint8(b[9]) | 0x20);
        // Four bits per side: left 1, right 2, top 0 and bottom 1 give 0x1021. A side without a
        // line adds no colour either.
        quint16 styles = 0;
        quint16 at12 = 0;
        auto style = [](const XlsBorder& br) { return quint32(int(br.style)) & 0xF; };
        auto color = [](const XlsBorder& br) { return quint32(xlsColorIndex(br.color)) & 0x7F; };
        const XlsBorders& bd = x.borders;
        if (bd.left.style != XlsBorderStyle::None) {
            styles |= quint16(style(bd.left));
            at12 |= quint16(color(bd.left));
        }
        if (bd.right.style != XlsBorderStyle::None) {
            styles |= quint16(style(bd.right) << 4);
            at12 |= quint16(color(bd.right) << 7);
        }
        if (bd.top.style != XlsBorderStyle::None) {
            styles |= quint16(style(bd.top) << 8);
            at14 |= color(bd.top);
        }
        if (bd.bottom.style != XlsBorderStyle::None) {
            styles |= quint16(style(bd.bottom) << 12);
            at14 |= color(bd.bottom) << 7;
        }
        const bool down = bd.diagDown.style != XlsBorderStyle::None;
        const bool up = bd.diagUp.style != XlsBorderStyle::None;
        if (down)
            at12 |= 0x4000;
        if (up)
            at12 |= 0x8000;
        if (down || up) {
            // Both diagonals share one style and colour; when both are set, those of diagDown are
            // used.
            const XlsBorder& d = down ? bd.diagDown : bd.diagUp;
            at14 |= style(d) << 21 | color(d) << 14;
        }
        Body::put16(b, 10, styles);
        Body::put16(b, 12, at12);
    }
    Body::put32(b, 14, at14);
    b[9] = char(quint8(b[9]) | 0x10);
    // Horizontal 1, wrapping and vertical 2 give 0x01 + 0x08 + 0x20 = 0x29.
    Body::put16(b, 6,
                quint16(int(x.alignment.horizontal) | (x.wrap ? 0x08 : 0) |
                        int(x.alignment.vertical) << 4));
    return b;
}

void StyleRegistry::writeFonts(RecordStream& out) const
{
    const QByteArray normal = fontBody(XlsFont());
    for (int i = 0; i < 4; ++i)
        out.record(ridFont, normal);
    for (const FontItem& f : m_fonts)
        out.record(ridFont, fontBody(f.font));
}

void StyleRegistry::writeFormats(RecordStream& out) const
{
    for (const NumberFormatItem& f : m_formats)
        out.record(ridFormat, formatBody(f.index, f.text));
}

// XF records carry no number, so their position is their index. The sixteen fixed ones take 0 to
// 15, and the registered looks must follow in list order to match getXFIndex.
void StyleRegistry::writeXFs(RecordStream& out) const
{
    out.record(ridXF, xfTemplate(0, 0xFFF5, 0x00));
    for (int i = 1; i <= 14; ++i)
        out.record(ridXF, xfTemplate(i <= 2 ? 1 : i <= 4 ? 2 : 0, 0xFFF5, 0xF4));
    out.record(ridXF, xfTemplate(1, 0x0001, 0x00));
    for (const XFormat& x : m_xfs)
        out.record(ridXF, encodeXF(x));
}

} // namespace calvenor::exporter::xls
