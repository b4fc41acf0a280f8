#pragma once

#include "export/xls/XlsFormat.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace calvenor {
class IniFile;
}

namespace calvenor::exporter {

// Items a sheet carries besides its rows. Rows and columns count from 1; 0 means "not set".

enum class XlsHyperlinkStyle
{
    Url,
    LocalFile
};

// A cell showing `title` that links to `target`.
class XlsHyperlink
{
public:
    int col = 0;
    int row = 0;
    XlsFormat format;
    XlsHyperlinkStyle style = XlsHyperlinkStyle::Url;
    QString target, title, screenTip;

    bool isValid() const;
    QString displayName() const { return title; }
    void saveToIni(IniFile& ini, const QString& section) const;
    void loadFromIni(const IniFile& ini, const QString& section);
};

enum class XlsCellType
{
    Boolean,
    DateTime,
    Numeric,
    String
};

// A typed cell at a fixed place.
class XlsCell
{
public:
    XlsCell();
    XlsCellType cellType() const { return m_type; }
    void setCellType(XlsCellType type) { m_type = type; }
    int col = 0;
    int row = 0;
    QString dateTimeFormat;
    QString numericFormat = QStringLiteral("###,###,#0.00");
    XlsFormat format;

    // The stored value of the cell's type.
    QVariant value() const;
    // Converted to the cell's type; a value that does not convert gives the type's default.
    void setValue(const QVariant& v);

    bool isValid() const { return col >= 1 && row >= 1; }
    QString displayName() const;
    void saveToIni(IniFile& ini, const QString& section) const;
    void loadFromIni(const IniFile& ini, const QString& section);

private:
    XlsCellType m_type = XlsCellType::String;
    bool m_bool = false;
    QDateTime m_dateTime;
    double m_number = 0;
    QString m_string;
};

// A range of cells shown as one.
class XlsMergedCells
{
public:
    int firstCol = 0, firstRow = 0, lastCol = 0, lastRow = 0;
    bool isValid() const { return firstCol && firstRow && lastCol && lastRow; }
    QString displayName() const;
    void saveToIni(IniFile& ini, const QString& section) const;
    void loadFromIni(const IniFile& ini, const QString& section);
};

enum class XlsNoteFillType
{
    Solid,
    Gradient
};

enum class XlsNoteGradient
{
    Horizontal,
    Vertical,
    DiagonalUp,
    DiagonalDown,
    FromCorner,
    FromCenter
};

enum class XlsOrientation
{
    NoRotation,
    TopToBottom,
    CounterClockwise,
    Clockwise
};

// The look of a note's box. Its colours are RGB values stored as 0x00BBGGRR.
class XlsNoteFormat
{
public:
    XlsNoteFormat();
    XlsFont font;
    XlsAlignment alignment{XlsHorizontalAlignment::Left, XlsVerticalAlignment::Top};
    quint32 backgroundColor = 0xE1FFFF;
    quint32 foregroundColor = 0xE1FFFF;
    XlsNoteFillType fillType = XlsNoteFillType::Solid;
    int transparency = 0; // percent
    XlsOrientation orientation = XlsOrientation::NoRotation;
    XlsNoteGradient gradient = XlsNoteGradient::Horizontal;
    void saveToIni(IniFile& ini, const QString& section) const;
    void loadFromIni(const IniFile& ini, const QString& section);
};

// A comment on a cell.
class XlsNote
{
public:
    int row = 0;
    int col = 0;
    QStringList lines;
    XlsNoteFormat format;

    // The lines joined by line feeds, trimmed, without carriage returns.
    QString text() const;
    bool isValid() const { return col >= 1 && col <= 255 && row >= 1 && !text().isEmpty(); }
    void saveToIni(IniFile& ini, const QString& section) const;
    void loadFromIni(const IniFile& ini, const QString& section);
};

using XlsNotes = QList<XlsNote>;

// A picture from a file, or one an application hands over in memory.
class XlsGraphic
{
public:
    QString fileName;
    // Used instead of the file when it is not null.
    QImage image;

    bool isSet() const { return !image.isNull() || !fileName.isEmpty(); }
    // The kind of picture the file name says: WMF 1, EMF 2, JPEG 3, PNG 4, GIF 5, BMP 6, ICO 7,
    // anything else 0.
    int kind() const;
    // The picture: the one in memory, else the file read by its contents. Throws
    // calvenor::Error naming the file when it is missing or cannot be read.
    QImage load() const;
};
using XlsHyperlinks = QList<XlsHyperlink>;
using XlsCells = QList<XlsCell>;
using XlsMergedCellList = QList<XlsMergedCells>;

namespace xls {

// The body of the HLINK record of a valid hyperlink. Throws calvenor::Error when its texts do
// not fit one record.
QByteArray hyperlinkBody(const XlsHyperlink& link);
// The body of the HLINKTOOLTIP record; empty when the hyperlink has no screen tip. Throws
// calvenor::Error when the tip does not fit one record.
QByteArray hyperlinkTooltipBody(const XlsHyperlink& link);
// MERGEDCELLS bodies for the valid ranges: as many records as needed, at most 1027 ranges each.
QList<QByteArray> mergedCellsBodies(const XlsMergedCellList& ranges);
// BITMAP and CONTINUE bodies of a sheet background: a 24-bit bitmap of the picture.
QList<QByteArray> backgroundBodies(const QImage& image);
// Serial number of a date and time as the spreadsheet counts it (1 = 1 January 1900).
double dateTimeSerial(const QDateTime& dt);

} // namespace xls

} // namespace calvenor::exporter
