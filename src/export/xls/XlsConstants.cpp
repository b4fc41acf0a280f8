/*
 * Holds the workbook's fixed tables and the conversions around them: the palette, the named
 * colours of the settings files, the built-in number formats and the error texts. A palette colour
 * is handled as an XlsColor, whose number is its row in the palette table, and the RGB value links
 * that table to the colour names. Text from a settings file goes through its RGB value to a
 * palette colour, and colorText leads back. Input that fits nothing ends as black or as an empty
 * format.
 */
#include "export/xls/XlsConstants.h"

namespace calvenor::exporter {

namespace {

// The row order must follow enum XlsColor, because xlsPaletteEntry uses the enum value as the row
// number. The last column holds the numbers 8 to 63, each once, which writeGlobals relies on when
// it fills the palette record by index.
constexpr XlsPaletteEntry kPalette[kXlsColorCount] = {
    {"Black", 0x000000, 8},
    {"Brown", 0x993300, 60},
    {"Olive Green", 0x333300, 59},
    {"Dark Green", 0x003300, 58},
    {"Dark Teal", 0x003366, 56},
    {"Dark Blue", 0x000080, 18},
    {"Indigo", 0x333399, 62},
    {"Gray-80%", 0x333333, 63},
    {"Dark Red", 0x800000, 16},
    {"Orange", 0xFF6600, 53},
    {"Dark Yellow", 0x808000, 19},
    {"Green", 0x008000, 17},
    {"Teal", 0x008080, 21},
    {"Blue", 0x0000FF, 12},
    {"Blue-Gray", 0x666699, 54},
    {"Gray-50%", 0x808080, 23},
    {"Red", 0xFF0000, 10},
    {"Light Orange", 0xFF9900, 52},
    {"Lime", 0x99CC00, 50},
    {"Sea Green", 0x339966, 57},
    {"Aqua", 0x33CCCC, 49},
    {"Light Blue", 0x3366FF, 48},
    {"Violet", 0x800080, 20},
    {"Gray-40%", 0x969696, 55},
    {"Pink", 0xFF00FF, 14},
    {"Gold", 0xFFCC00, 51},
    {"Yellow", 0xFFFF00, 13},
    {"Bright Green", 0x00FF00, 11},
    {"Turquoise", 0x00FFFF, 15},
    {"Sky Blue", 0x00CCFF, 40},
    {"Plum", 0x993366, 61},
    {"Gray-25%", 0xC0C0C0, 22},
    {"Rose", 0xFF99CC, 45},
    {"Tan", 0xFFCC99, 47},
    {"Light Yellow", 0xFFFF99, 43},
    {"Liht Green", 0xCCFFCC, 42},
    {"Light Turquoise", 0xCCFFFF, 41},
    {"Pale Blue", 0x99CCFF, 44},
    {"Lavender", 0xCC99FF, 46},
    {"White", 0xFFFFFF, 9},
    {"Color1", 0x9999FF, 24},
    {"Color2", 0x993366, 25},
    {"Color3", 0xFFFFCC, 26},
    {"Color4", 0xCCFFFF, 27},
    {"Color5", 0x660066, 28},
    {"Color6", 0xFF8080, 29},
    {"Color7", 0x0066CC, 30},
    {"Color8", 0xCCCCFF, 31},
    {"Color9", 0x000080, 32},
    {"Color10", 0xFF00FF, 33},
    {"Color11", 0xFFFF00, 34},
    {"Color12", 0x00FFFF, 35},
    {"Color13", 0x800080, 36},
    {"Color14", 0x800000, 37},
    {"Color15", 0x008080, 38},
    {"Color16", 0x0000FF, 39},
};

struct NamedColor
{
    const char* name;
    quint32 rgb;
};
// The colour names of the settings files.
constexpr NamedColor kColorNames[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x800000},  {"clGreen", 0x008000}, {"clOlive", 0x808000},
    {"clNavy", 0x000080},   {"clPurple", 0x800080},  {"clTeal", 0x008080},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0xFF0000},     {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},  {"clWhite", 0xFFFFFF},
};

const char* const kBuiltInFormats[50] = {
    "",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "_($#,##0_);($#,##0)",
    "_($#,##0_);[Red]($#,##0)",
    "_($#,##0.00_);($#,##0.00)",
    "_($#,##0.00_);[Red]($#,##0.00)",
    "0%",
    "0.00%",
    "0.00E+00",
    "# ?/?",
    "# ?\?/?\?",
    "m/d/yy",
    "d-mmm-y",
    "d-mmm",
    "mmmm-yy",
    "h:mm AM/PM",
    "h:mm:ss AM/PM",
    "h:mm",
    "h:mm:SS",
    "m/d/yy h:mm",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "(#,##0_);(#,##0)",
    "(#,##0_);[Red](#,##0)",
    "(#,##0.00_);(#,##0.00)",
    "(#,##0.00_);[Red](#,##0.00)",
    "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)",
    "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)",
    "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)",
    "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)",
    "mm:ss",
    "[h]:mm:ss",
    "mm:ss.0",
    "# #0.0E+0",
    "@",
};

} // namespace

const std::array<const char*, 7> kXlsErrorTexts = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                   "#NAME?", "#NUM!",   "#N/A"};

const XlsPaletteEntry& xlsPaletteEntry(XlsColor color)
{
    const int i = int(color);
    return kPalette[i >= 0 && i < kXlsColorCount ? i : 0];
}

XlsColor xlsColorFromRgb(quint32 rgb)
{
    // Some RGB values stand in the table twice, and the search stops at the first. 0x993366
    // therefore gives clrPlum and not clrColor2, so a colour taken through its RGB value can come
    // back as another palette member of the same shade.
    for (int i = 0; i < kXlsColorCount; ++i)
        if (kPalette[i].rgb == rgb)
            return XlsColor(i);
    return clrBlack;
}

QString colorText(XlsColor color)
{
    const quint32 rgb = xlsColorRgb(color);
    for (const NamedColor& c : kColorNames)
        if (c.rgb == rgb)
            return QString::fromLatin1(c.name);
    // Settings files hold blue in the high byte.
    const quint32 bgr = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16);
    // Orange, 0xFF6600, has no name in the table: its bytes are swapped to 0x0066FF and the text
    // becomes "$000066FF".
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

XlsColor colorFromText(const QString& text)
{
    const QString t = text.trimmed();
    for (const NamedColor& c : kColorNames)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return xlsColorFromRgb(c.rgb);
    bool ok = false;
    quint32 bgr = 0;
    // A dollar sign marks hexadecimal; other text that is no colour name is read as a decimal
    // number in the same byte order, so "16777215" is white.
    if (t.startsWith(QLatin1Char('$')))
        bgr = t.mid(1).toUInt(&ok, 16);
    else
        bgr = t.toUInt(&ok, 10);
    if (!ok)
        return clrBlack;
    // Swaps red and blue back and drops the fourth byte: "$000066FF" becomes 0xFF6600, clrOrange.
    return xlsColorFromRgb((bgr & 0xFF) << 16 | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

QString xlsBuiltInFormat(int index)
{
    return index >= 0 && index < 50 ? QString::fromLatin1(kBuiltInFormats[index]) : QString();
}

} // namespace calvenor::exporter
