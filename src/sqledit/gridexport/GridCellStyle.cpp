/*
 * Builds the default cell style from the system colours, turns a style into bytes and a hash, and
 * converts text and colours for the writers. The colours and the default style are shared by the
 * whole process and kept in function-local statics. A changed style needs updateHash() afterwards,
 * because the hash is computed from bytes() and does not follow the fields by itself.
 */
#include "sqledit/gridexport/GridCellStyle.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <optional>

namespace calvenor::sqledit {

namespace {

void appendU8(QByteArray& out, std::uint8_t v)
{
    out.append(char(v));
}

void appendU32(QByteArray& out, std::uint32_t v)
{
    // Shifting fixes the order on any host: 0x030201 goes out as 01 02 03 00.
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

ExportSystemColors& colorsStore()
{
    static ExportSystemColors colors;
    return colors;
}

GridCellStyle makeDefault(const ExportSystemColors& colors)
{
    GridCellStyle s;
    // The bytes after the NUL count in bytes(), so they must start out known.
    s.fontName.fill(0);
    s.setFaceName(QStringLiteral("Tahoma"));
    s.align = CellAlign::Center;
    s.fontStyle = 0;
    s.fontColor = colors.buttonText;
    s.fontSize = 8;
    s.fontCharset = 0;
    for (CellBorder& b : s.borders) {
        b.isDefault = false;
        b.width = 1;
        b.color = colors.buttonShadow;
    }
    s.brushSolid = true;
    s.brushBkColor = colors.window;
    s.brushFgColor = 0;
    s.updateHash();
    return s;
}

std::optional<GridCellStyle>& defaultStore()
{
    static std::optional<GridCellStyle> style;
    return style;
}

} // namespace

QString GridCellStyle::faceName() const
{
    const auto end = std::find(fontName.begin(), fontName.end(), '\0');
    return QString::fromLatin1(fontName.data(), int(end - fontName.begin()));
}

void GridCellStyle::setFaceName(const QString& name)
{
    // Each character gives at most one byte here, so 32 of them leave index 32 of the 33-byte
    // array for the NUL.
    const QByteArray bytes = wideToAnsi(name.left(32));
    // Setting "Verdana" and then "Arial" leaves the final "a" of the longer name at index 6, so
    // that style differs from one that went straight from "Tahoma" to "Arial".
    std::memcpy(fontName.data(), bytes.constData(), size_t(bytes.size()));
    fontName[size_t(bytes.size())] = '\0';
}

// The result is 92 bytes: 47 up to the charset, 9 for each of the four borders and 9 for the
// brush.
QByteArray GridCellStyle::bytes() const
{
    QByteArray out;
    out.reserve(80);
    appendU8(out, std::uint8_t(align));
    out.append(fontName.data(), int(fontName.size()));
    appendU8(out, fontStyle);
    appendU32(out, fontColor);
    appendU32(out, std::uint32_t(fontSize));
    appendU32(out, std::uint32_t(fontCharset));
    for (const CellBorder& b : borders) {
        appendU8(out, b.isDefault ? 1 : 0);
        appendU32(out, std::uint32_t(b.width));
        appendU32(out, b.color);
    }
    appendU8(out, brushSolid ? 1 : 0);
    appendU32(out, brushBkColor);
    appendU32(out, brushFgColor);
    return out;
}

void GridCellStyle::updateHash()
{
    hash = styleHash(bytes());
}

void setExportSystemColors(const ExportSystemColors& colors)
{
    colorsStore() = colors;
    // Rebuilt together with the colours so the two agree; a style copied earlier keeps its old
    // colours.
    defaultStore() = makeDefault(colors);
}

const ExportSystemColors& exportSystemColors()
{
    return colorsStore();
}

const GridCellStyle& defaultCellStyle()
{
    // Made on first use when no colours were set, from the initial values of ExportSystemColors.
    if (!defaultStore())
        defaultStore() = makeDefault(colorsStore());
    return *defaultStore();
}

std::uint32_t styleHash(const char* bytes, int count)
{
    std::uint32_t h = 0;
    for (int i = 0; i < count; ++i) {
        // The bytes 01 02 give 1, then 1 rotated to 32, XOR 2 = 34.
        h = (h << 5) | (h >> 27);
        // Without the cast a char above 127 could be sign-extended and flip the upper 24 bits too.
        h ^= std::uint8_t(bytes[i]);
    }
    return h;
}

int charsetToCodePage(int charset)
{
    switch (charset) {
    case 128:
        return 932;
    case 129:
    case 130:
        return 949;
    case 134:
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    // Charset 0 ends here as well, like every number not listed.
    default:
        return 1252;
    }
}

QString ansiToWide(const QByteArray& text, int charset)
{
    const int page = charsetToCodePage(charset);
    const QByteArray name = page == 932   ? QByteArrayLiteral("Shift_JIS")
                            : page == 949 ? QByteArrayLiteral("EUC-KR")
                            : page == 950 ? QByteArrayLiteral("Big5")
                            : page == 874 ? QByteArrayLiteral("windows-874")
                                          : QByteArray("windows-") + QByteArray::number(page);
    QStringDecoder decoder(name.constData());
    // Without a decoder for the page each byte becomes the Latin-1 character of the same value.
    if (!decoder.isValid())
        return QString::fromLatin1(text);
    return decoder.decode(text);
}

QByteArray wideToAnsi(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

bool needsEncoding(const QString& text, bool strict)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 127)
            return true;
        if (strict) {
            // The quote, "&", "<" and ">" fall outside this set, so text holding markup characters
            // is reported under strict.
            const bool allowed = u == ' ' || u == '!' || (u >= '(' && u <= ';') ||
                                 (u >= 'A' && u <= 'Z') || u == '_' || (u >= 'a' && u <= 'z');
            if (!allowed)
                return true;
        }
    }
    return false;
}

QByteArray cssColor(ExportRgb color)
{
    // Red is the low byte, so 0x030201 gives rgb(1,2,3).
    return "rgb(" + QByteArray::number(color & 0xFF) + ',' +
           QByteArray::number((color >> 8) & 0xFF) + ',' +
           QByteArray::number((color >> 16) & 0xFF) + ')';
}

} // namespace calvenor::sqledit
