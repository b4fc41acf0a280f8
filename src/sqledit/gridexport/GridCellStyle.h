#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace calvenor::sqledit {

// Colours of the grid export are RGB values with red in the low byte.
using ExportRgb = std::uint32_t;

constexpr ExportRgb exportRgb(int red, int green, int blue)
{
    return ExportRgb(red & 0xFF) | (ExportRgb(green & 0xFF) << 8) | (ExportRgb(blue & 0xFF) << 16);
}

enum class CellAlign : std::uint8_t
{
    Left = 0,
    Center = 1,
    Right = 2
};

namespace fontstyle {
constexpr std::uint8_t Bold = 1;
constexpr std::uint8_t Italic = 2;
constexpr std::uint8_t Underline = 4;
constexpr std::uint8_t StrikeOut = 8;
} // namespace fontstyle

struct CellBorder
{
    bool isDefault = false;
    std::int32_t width = 1;
    ExportRgb color = 0;
};

// The style of one exported cell. Two styles are the same when their bytes (bytes()) are the
// same, the face name's bytes after its terminating NUL included; a new style is therefore always
// a copy of defaultStyle() with fields changed.
struct GridCellStyle
{
    enum Side
    {
        Left = 0,
        Up = 1,
        Right = 2,
        Down = 3
    };

    CellAlign align = CellAlign::Center;
    std::array<char, 33> fontName{};
    std::uint8_t fontStyle = 0;
    ExportRgb fontColor = 0;
    std::int32_t fontSize = 8;
    std::int32_t fontCharset = 0;
    std::array<CellBorder, 4> borders{};
    bool brushSolid = true;
    ExportRgb brushBkColor = 0;
    ExportRgb brushFgColor = 0;
    std::uint32_t hash = 0;

    QString faceName() const;
    // At most 32 characters; the bytes after the NUL keep what they held.
    void setFaceName(const QString& name);
    // Every field before the hash, in field order, as fixed-width little-endian bytes.
    QByteArray bytes() const;
    void updateHash();
    bool sameAs(const GridCellStyle& other) const { return bytes() == other.bytes(); }
};

// The system colours the default style and the walkers' presets are made of.
struct ExportSystemColors
{
    ExportRgb buttonText = exportRgb(0, 0, 0);
    ExportRgb buttonShadow = exportRgb(128, 128, 128);
    ExportRgb buttonFace = exportRgb(240, 240, 240);
    ExportRgb window = exportRgb(255, 255, 255);
};

// The process-wide colours (set once at start by the window side; tests may set their own) and
// the default cell style made from them.
void setExportSystemColors(const ExportSystemColors& colors);
const ExportSystemColors& exportSystemColors();
const GridCellStyle& defaultCellStyle();

// Rotates left by 5 bits, then XORs the byte in, for every byte.
std::uint32_t styleHash(const char* bytes, int count);
inline std::uint32_t styleHash(const QByteArray& bytes)
{
    return styleHash(bytes.constData(), int(bytes.size()));
}

// Windows character set number → code page; 8-bit text → UTF-16 in that code page.
int charsetToCodePage(int charset);
QString ansiToWide(const QByteArray& text, int charset);
// 8-bit form of a text in the system code page (Windows-1252 here).
QByteArray wideToAnsi(const QString& text);
// Any character above 127; with strict also any outside blank, "!", "(" to ";", letters, "_".
bool needsEncoding(const QString& text, bool strict);
// "rgb(r,g,b)".
QByteArray cssColor(ExportRgb color);

} // namespace calvenor::sqledit
