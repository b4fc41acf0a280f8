#pragma once

#include "export/xls/XlsFormat.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace calvenor::exporter::xls {

class RecordStream;

// The cell XF every cell without a look of its own uses.
constexpr quint16 kDefaultXF = 15;

// Turns each distinct combination of number format and look into one XF record, each distinct
// font into one FONT record (indexes 5, 6, ...; readers skip 4) and each distinct number
// format into one FORMAT record (indexes 50, 51, ...). Lives for one workbook.
class StyleRegistry
{
public:
    struct XFormat
    {
        quint16 index = 0;
        int font = -1;   // position in fonts(), -1: the default font
        int format = -1; // position in formats(), -1: General
        XlsBorders borders;
        XlsFill fill;
        XlsAlignment alignment;
        bool wrap = false;
        bool operator==(const XFormat& o) const
        {
            return font == o.font && format == o.format && borders == o.borders && fill == o.fill &&
                   alignment == o.alignment && wrap == o.wrap;
        }
    };
    struct NumberFormatItem
    {
        quint16 index;
        QString text;
    };
    struct FontItem
    {
        quint16 index;
        XlsFont font;
    };

    // The XF of a number format (Excel's notation; empty means General) and a look (none: the
    // default look). A look whose font equals `dataFont` keeps the default font.
    quint16 getXFIndex(const QString& formatText, const XlsFormat* format, const XlsFont& dataFont);

    // The FONT index of a font, registered when new; 0 for the default font.
    quint16 fontIndex(const XlsFont& font);

    void registerField(int sheet, const QString& fieldName, quint16 xf);
    bool hasField(int sheet, const QString& fieldName) const;
    quint16 fieldXF(int sheet, const QString& fieldName) const;
    void registerStrip(int sheet, int key, quint16 xf);
    quint16 stripXF(int sheet, int key) const;
    bool hasStrips(int sheet) const;

    // The look of a registered XF (the default look for 15 or an unknown index), and its
    // number-format text ("General" when it has none).
    XlsFormat copyFromXF(quint16 xf) const;
    QString formatTextOf(quint16 xf) const;

    const std::vector<FontItem>& fonts() const { return m_fonts; }
    const std::vector<NumberFormatItem>& formats() const { return m_formats; }
    const std::vector<XFormat>& xfs() const { return m_xfs; }

    // The 20-byte XF body of a registered XF.
    QByteArray encodeXF(const XFormat& xf) const;

    // Globals records: FONT x 4 + registered, FORMAT x registered, XF x 16 + registered.
    void writeFonts(RecordStream& out) const;
    void writeFormats(RecordStream& out) const;
    void writeXFs(RecordStream& out) const;

private:
    std::vector<FontItem> m_fonts;
    std::vector<NumberFormatItem> m_formats;
    std::vector<XFormat> m_xfs;
    QHash<QString, quint16> m_fieldXF; // "sheet\nlower-case name"
    QHash<qint64, quint16> m_stripXF;  // sheet << 32 | key
    QHash<int, int> m_stripsPerSheet;
};

// The FONT body of a font.
QByteArray fontBody(const XlsFont& font);
// The FORMAT body of a number format.
QByteArray formatBody(quint16 index, const QString& text);

} // namespace calvenor::exporter::xls
