/*
 * Compares, copies, resets and stores the look of a spreadsheet cell: font, borders, fill,
 * alignment and wrap. The field format adds a name, an aggregate and a width, and builds on the
 * base calls. Styles go to and from an ini section under fixed keys, which the save and load calls
 * must spell alike. Numbers read for enum members are clamped first, so a damaged file cannot give
 * one outside the limits set here. The options class at the end sets its starting formats and
 * guards the sheet title.
 */
#include "export/XlsFormat.h"

#include "platform/IniFile.h"

namespace calvenor::exporter {

bool TxlsFont::isDefault() const
{
    // Size 10, black and "arial" are also what loadFromIni falls back to, so both places must
    // change together.
    return size == 10 && !bold && !italic && !strikeOut && color == clrBlack
        && script == TxlsFontScript::fscNone && underline == TxlsFontUnderline::fulNone
        && charset == 1 && name.compare(QLatin1String("arial"), Qt::CaseInsensitive) == 0;
}

bool TxlsBorders::any() const
{
    // Only the style counts: a border with a colour but no style is not seen as present. The two
    // diagonals are checked as well.
    for (const TxlsBorder* b : {&left, &right, &top, &bottom, &diagDown, &diagUp})
        if (b->style != TxlsBorderStyle::bstNone)
            return true;
    return false;
}

// Called on a field format, this copies the look and leaves its field name, aggregate and width
// alone.
void TxlsFormat::assign(const TxlsFormat& other)
{
    font = other.font;
    borders = other.borders;
    fill = other.fill;
    alignment = other.alignment;
    wrap = other.wrap;
}

void TxlsFormat::reset()
{
    assign(TxlsFormat());
}

bool TxlsFormat::isDefaultFormat() const
{
    return font.isDefault() && !borders.any() && fill == TxlsFill() && alignment == TxlsAlignment()
        && !wrap;
}

bool TxlsFormat::sameLook(const TxlsFormat& o) const
{
    // Borders are compared whole here, while isDefaultFormat only asks whether one has a style.
    return font == o.font && borders == o.borders && fill == o.fill && alignment == o.alignment
        && wrap == o.wrap;
}

namespace {

void saveBorder(IniFile& ini, const QString& section, const char* key, const TxlsBorder& b)
{
    // Each border takes two keys, for example "BorderTop" for the style and "BorderTopColor" for
    // the colour.
    const QString k = QString::fromLatin1(key);
    ini.writeInteger(section, k, int(b.style));
    ini.writeString(section, k + QStringLiteral("Color"), ColorText(b.color));
}

void loadBorder(const IniFile& ini, const QString& section, const char* key, TxlsBorder& b)
{
    const QString k = QString::fromLatin1(key);
    // A missing key gives style 0; a stored -3 becomes 0 and a number past the last style becomes
    // the last one.
    b.style = TxlsBorderStyle(qBound(0, ini.readInteger(section, k, 0),
                                     int(TxlsBorderStyle::bstSlantedDashDot)));
    b.color = ColorFromText(ini.readString(section, k + QStringLiteral("Color"), ColorText(clrBlack)));
}

} // namespace

void TxlsFormat::saveToIni(IniFile& ini, const QString& s) const
{
    ini.writeString(s, QStringLiteral("FontName"), font.name);
    ini.writeInteger(s, QStringLiteral("FontSize"), font.size);
    ini.writeString(s, QStringLiteral("FontColor"), ColorText(font.color));
    ini.writeBool(s, QStringLiteral("FontBold"), font.bold);
    ini.writeBool(s, QStringLiteral("FontItalic"), font.italic);
    ini.writeBool(s, QStringLiteral("FontStrikeOut"), font.strikeOut);
    ini.writeInteger(s, QStringLiteral("FontUnderline"), int(font.underline));
    ini.writeInteger(s, QStringLiteral("HorAlignment"), int(alignment.horizontal));
    ini.writeInteger(s, QStringLiteral("VertAlignment"), int(alignment.vertical));
    saveBorder(ini, s, "BorderTop", borders.top);
    saveBorder(ini, s, "BorderBottom", borders.bottom);
    saveBorder(ini, s, "BorderLeft", borders.left);
    saveBorder(ini, s, "BorderRight", borders.right);
    ini.writeInteger(s, QStringLiteral("FillPattern"), int(fill.pattern));
    ini.writeString(s, QStringLiteral("FillBackground"), ColorText(fill.background));
    ini.writeString(s, QStringLiteral("FillForeground"), ColorText(fill.foreground));
}

// Missing keys take the defaults given here. Script, charset, wrap and the diagonal borders have
// no key and keep what the object held, so the result depends on its state before the call.
void TxlsFormat::loadFromIni(const IniFile& ini, const QString& s)
{
    font.name = ini.readString(s, QStringLiteral("FontName"), QStringLiteral("arial"));
    font.size = ini.readInteger(s, QStringLiteral("FontSize"), 10);
    font.color = ColorFromText(ini.readString(s, QStringLiteral("FontColor"), ColorText(clrBlack)));
    font.bold = ini.readBool(s, QStringLiteral("FontBold"), false);
    font.italic = ini.readBool(s, QStringLiteral("FontItalic"), false);
    font.strikeOut = ini.readBool(s, QStringLiteral("FontStrikeOut"), false);
    font.underline = TxlsFontUnderline(qBound(0, ini.readInteger(s, QStringLiteral("FontUnderline"), 0), 4));
    alignment.horizontal =
        TxlsHorizontalAlignment(qBound(0, ini.readInteger(s, QStringLiteral("HorAlignment"), 0), 4));
    // A missing key reads as 2 here, while the other enum members fall back to 0.
    alignment.vertical =
        TxlsVerticalAlignment(qBound(0, ini.readInteger(s, QStringLiteral("VertAlignment"), 2), 3));
    loadBorder(ini, s, "BorderTop", borders.top);
    loadBorder(ini, s, "BorderBottom", borders.bottom);
    loadBorder(ini, s, "BorderLeft", borders.left);
    loadBorder(ini, s, "BorderRight", borders.right);
    fill.pattern = TxlsPattern(qBound(0, ini.readInteger(s, QStringLiteral("FillPattern"), 0),
                                      int(TxlsPattern::ptThinThinSpots)));
    fill.background = ColorFromText(ini.readString(s, QStringLiteral("FillBackground"), ColorText(clrWhite)));
    fill.foreground = ColorFromText(ini.readString(s, QStringLiteral("FillForeground"), ColorText(clrBlack)));
}

void TxlsFieldFormat::assignField(const TxlsFieldFormat& other)
{
    assign(other);
    fieldName = other.fieldName;
    aggregate = other.aggregate;
    width = other.width;
}

void TxlsFieldFormat::resetField()
{
    // reset covers only the look, so the field's own members are cleared separately.
    reset();
    aggregate = TxlsAggregate::aggNone;
    width = 0;
    fieldName.clear();
}

void TxlsFieldFormat::saveToIni(IniFile& ini, const QString& section) const
{
    // The base call is qualified so that this method does not call itself. Field name and width
    // are not stored, and loadFromIni leaves them as they are.
    TxlsFormat::saveToIni(ini, section);
    ini.writeInteger(section, QStringLiteral("Aggregate"), int(aggregate));
}

void TxlsFieldFormat::loadFromIni(const IniFile& ini, const QString& section)
{
    TxlsFormat::loadFromIni(ini, section);
    aggregate = TxlsAggregate(qBound(0, ini.readInteger(section, QStringLiteral("Aggregate"), 0), 4));
}

TXLSOptions::TXLSOptions()
{
    captionsFormat.font.bold = true;
    hyperlinkFormat.font.color = clrBlue;
    hyperlinkFormat.font.underline = TxlsFontUnderline::fulSingle;
}

void TXLSOptions::setSheetTitle(const QString& title)
{
    // An empty title becomes "Sheet1", so this call never leaves the sheet without a name; other
    // titles are kept unchanged.
    m_sheetTitle = title.isEmpty() ? QStringLiteral("Sheet1") : title;
}

} // namespace calvenor::exporter
