/*
 * Compares, copies and stores the look of cells. The base format handles font, borders, fill,
 * alignment and wrap; the field format calls that code first and then deals with its own
 * aggregate, width and field name. Saving and loading form a pair: both use the same keys,
 * enumerations travel as their ordinals, and loading clamps each ordinal so that an edited
 * settings file cannot produce a value outside the enumeration.
 */
#include "export/xls/XlsFormat.h"

#include "platform/IniFile.h"

namespace calvenor::exporter {

// Looser than operator==: a font named "Arial" passes here, yet compares unequal to a fresh
// XlsFont, whose name is "arial".
bool XlsFont::isDefault() const
{
    return size == 10 && !bold && !italic && !strikeOut && color == clrBlack &&
           script == XlsFontScript::None && underline == XlsFontUnderline::None && charset == 1 &&
           name.compare(QLatin1String("arial"), Qt::CaseInsensitive) == 0;
}

// Only the style counts, diagonals included. A border with a colour but style None draws nothing
// and so is not reported.
bool XlsBorders::any() const
{
    for (const XlsBorder* b : {&left, &right, &top, &bottom, &diagDown, &diagUp})
        if (b->style != XlsBorderStyle::None)
            return true;
    return false;
}

// A member added to the look has to be copied here and compared in sameLook and isDefaultFormat;
// reset also relies on this list.
void XlsFormat::assign(const XlsFormat& other)
{
    font = other.font;
    borders = other.borders;
    fill = other.fill;
    alignment = other.alignment;
    wrap = other.wrap;
}

// Goes through assign, so the field name survives. On a field format the width and aggregate
// survive too, which is why resetField exists.
void XlsFormat::reset()
{
    assign(XlsFormat());
}

// Border colours are ignored while all styles are None, but fill colours are not: a changed
// background makes the format non-default even with pattern None.
bool XlsFormat::isDefaultFormat() const
{
    return font.isDefault() && !borders.any() && fill == XlsFill() && alignment == XlsAlignment() &&
           !wrap;
}

// Stricter than two isDefaultFormat checks: formats with fonts "Arial" and "arial" are both
// default, yet do not have the same look here.
bool XlsFormat::sameLook(const XlsFormat& o) const
{
    return font == o.font && borders == o.borders && fill == o.fill && alignment == o.alignment &&
           wrap == o.wrap;
}

namespace {

// Uses two keys per border: a medium top border gives BorderTop=2, with its colour under
// BorderTopColor.
void saveBorder(IniFile& ini, const QString& section, const char* key, const XlsBorder& b)
{
    const QString k = QString::fromLatin1(key);
    ini.writeInteger(section, k, int(b.style));
    ini.writeString(section, k + QStringLiteral("Color"), colorText(b.color));
}

void loadBorder(const IniFile& ini, const QString& section, const char* key, XlsBorder& b)
{
    const QString k = QString::fromLatin1(key);
    // A missing key gives None; 40 is pulled down to 13, SlantedDashDot, and -1 up to 0. A style
    // appended to the enumeration needs this limit moved.
    b.style = XlsBorderStyle(
        qBound(0, ini.readInteger(section, k, 0), int(XlsBorderStyle::SlantedDashDot)));
    b.color =
        colorFromText(ini.readString(section, k + QStringLiteral("Color"), colorText(clrBlack)));
}

} // namespace

void XlsFormat::saveToIni(IniFile& ini, const QString& s) const
{
    ini.writeString(s, QStringLiteral("FontName"), font.name);
    ini.writeInteger(s, QStringLiteral("FontSize"), font.size);
    ini.writeString(s, QStringLiteral("FontColor"), colorText(font.color));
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
    ini.writeString(s, QStringLiteral("FillBackground"), colorText(fill.background));
    ini.writeString(s, QStringLiteral("FillForeground"), colorText(fill.foreground));
}

// The fallbacks repeat the member initialisers, so an empty section yields the plain look whatever
// the object held: a caption format made bold by XlsOptions turns non-bold if FontBold is absent.
// Members without a key keep their current value.
void XlsFormat::loadFromIni(const IniFile& ini, const QString& s)
{
    font.name = ini.readString(s, QStringLiteral("FontName"), QStringLiteral("arial"));
    font.size = ini.readInteger(s, QStringLiteral("FontSize"), 10);
    font.color = colorFromText(ini.readString(s, QStringLiteral("FontColor"), colorText(clrBlack)));
    font.bold = ini.readBool(s, QStringLiteral("FontBold"), false);
    font.italic = ini.readBool(s, QStringLiteral("FontItalic"), false);
    font.strikeOut = ini.readBool(s, QStringLiteral("FontStrikeOut"), false);
    font.underline =
        XlsFontUnderline(qBound(0, ini.readInteger(s, QStringLiteral("FontUnderline"), 0), 4));
    alignment.horizontal =
        XlsHorizontalAlignment(qBound(0, ini.readInteger(s, QStringLiteral("HorAlignment"), 0), 4));
    // The fallback is 2, Bottom, because 0 would mean Top. The limit 3 is Justify, the last
    // ordinal.
    alignment.vertical =
        XlsVerticalAlignment(qBound(0, ini.readInteger(s, QStringLiteral("VertAlignment"), 2), 3));
    loadBorder(ini, s, "BorderTop", borders.top);
    loadBorder(ini, s, "BorderBottom", borders.bottom);
    loadBorder(ini, s, "BorderLeft", borders.left);
    loadBorder(ini, s, "BorderRight", borders.right);
    fill.pattern = XlsPattern(qBound(0, ini.readInteger(s, QStringLiteral("FillPattern"), 0),
                                     int(XlsPattern::ThinThinSpots)));
    fill.background =
        colorFromText(ini.readString(s, QStringLiteral("FillBackground"), colorText(clrWhite)));
    fill.foreground =
        colorFromText(ini.readString(s, QStringLiteral("FillForeground"), colorText(clrBlack)));
}

void XlsFieldFormat::assignField(const XlsFieldFormat& other)
{
    assign(other);
    fieldName = other.fieldName;
    aggregate = other.aggregate;
    width = other.width;
}

void XlsFieldFormat::resetField()
{
    reset();
    aggregate = XlsAggregate::None;
    width = 0;
    fieldName.clear();
}

// The qualified call picks the base version; without it the virtual call would come back here
// endlessly.
void XlsFieldFormat::saveToIni(IniFile& ini, const QString& section) const
{
    XlsFormat::saveToIni(ini, section);
    ini.writeInteger(section, QStringLiteral("Aggregate"), int(aggregate));
}

void XlsFieldFormat::loadFromIni(const IniFile& ini, const QString& section)
{
    XlsFormat::loadFromIni(ini, section);
    // 4 is Max, the last aggregate, so a stored 7 loads as Max and a missing key as None.
    aggregate =
        XlsAggregate(qBound(0, ini.readInteger(section, QStringLiteral("Aggregate"), 0), 4));
}

// These are starting values only: calling reset on captionsFormat removes the bold too.
XlsOptions::XlsOptions()
{
    captionsFormat.font.bold = true;
    hyperlinkFormat.font.color = clrBlue;
    hyperlinkFormat.font.underline = XlsFontUnderline::Single;
}

void XlsOptions::setSheetTitle(const QString& title)
{
    m_sheetTitle = title.isEmpty() ? QStringLiteral("Sheet1") : title;
}

} // namespace calvenor::exporter
