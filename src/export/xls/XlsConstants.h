#pragma once

#include <QString>

#include <array>

namespace calvenor::exporter {

// The 56 colours of the workbook palette, in the order the settings files count them.
enum XlsColor : int
{
    clrBlack,
    clrBrown,
    clrOliveGreen,
    clrDarkGreen,
    clrDarkTeal,
    clrDarkBlue,
    clrIndigo,
    clrGray80Percent,
    clrDarkRed,
    clrOrange,
    clrDarkYellow,
    clrGreen,
    clrTeal,
    clrBlue,
    clrBlueGray,
    clrGray50Percent,
    clrRed,
    clrLightOrange,
    clrLime,
    clrSeaGreen,
    clrAqua,
    clrLightBlue,
    clrViolet,
    clrGray40Percent,
    clrPink,
    clrGold,
    clrYellow,
    clrBrightGreen,
    clrTurquoise,
    clrSkyBlue,
    clrPlum,
    clrGray25Percent,
    clrRose,
    clrTan,
    clrLightYellow,
    clrLihtGreen,
    clrLightTurquoise,
    clrPaleBlue,
    clrLavender,
    clrWhite,
    clrColor1,
    clrColor2,
    clrColor3,
    clrColor4,
    clrColor5,
    clrColor6,
    clrColor7,
    clrColor8,
    clrColor9,
    clrColor10,
    clrColor11,
    clrColor12,
    clrColor13,
    clrColor14,
    clrColor15,
    clrColor16,
};
constexpr int kXlsColorCount = 56;

struct XlsPaletteEntry
{
    const char* name; // display name
    quint32 rgb;      // 0xRRGGBB
    int index;        // colour index in FONT, XF and PALETTE
};

// The palette entry of `color` (clrBlack for a value out of range).
const XlsPaletteEntry& xlsPaletteEntry(XlsColor color);
inline quint32 xlsColorRgb(XlsColor color)
{
    return xlsPaletteEntry(color).rgb;
}
inline int xlsColorIndex(XlsColor color)
{
    return xlsPaletteEntry(color).index;
}
// The first palette colour with this RGB value (0xRRGGBB); clrBlack when none has it.
XlsColor xlsColorFromRgb(quint32 rgb);
// The settings-file text of a colour: a colour name such as "clWhite" where one exists, else
// "$00BBGGRR"; and back (clrBlack for a text that names no palette colour).
QString colorText(XlsColor color);
XlsColor colorFromText(const QString& text);

// Built-in number formats by index (empty where the index has none; 0 is General).
QString xlsBuiltInFormat(int index);
// "#NULL!", "#DIV/0!", ... by error code order.
extern const std::array<const char*, 7> kXlsErrorTexts;

// Worksheet function numbers of the aggregate formulas.
enum class XlsFunction : quint16
{
    Count = 0,
    Sum = 4,
    Average = 5,
    Min = 6,
    Max = 7
};

} // namespace calvenor::exporter
