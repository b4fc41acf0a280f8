#pragma once

#include <QString>

namespace calvenor::exporter {

// Which of the exporter's source references is exported.
enum class SourceKind
{
    DataSet,
    ListView,
    DBGrid,
    StringGrid,
    Custom
};

// Column types, in this order (settings files and the export dialog count on it).
enum class ColumnType
{
    Integer,
    Bigint,
    Float,
    Currency,
    Date,
    Time,
    DateTime,
    String,
    Boolean,
    Unknown,
};

enum class ColumnAlignment
{
    Left,
    Center,
    Right
};

// Shared by the page-oriented writers.
enum class PageOrientation
{
    Portrait,
    Landscape
};
enum class PageUnits
{
    Inch,
    Millimeter,
    Dot
};
enum class PageFormat
{
    Letter,
    Legal,
    A3,
    A4,
    A5,
    B5Jis,
    UsStdFanfold,
    Fanfold,
    User,
};

// "DataSet", "ListView", "DBGrid", "StringGrid", "CustomSource": used in the source messages.
QString sourceName(SourceKind kind);
// "Integer" (also for big integers), "Float", "Currency", "Date", "Time", "DateTime", "String",
// "Boolean", "Unknown".
QString colTypeName(ColumnType type);

inline bool isNumericType(ColumnType t)
{
    return int(t) <= int(ColumnType::Currency);
}
inline bool isFormattedType(ColumnType t)
{
    return int(t) < int(ColumnType::String);
}

// A colour as the settings files store it: red in the low byte, then green, then blue.
using ExportColor = quint32;
constexpr ExportColor exportColor(int red, int green, int blue)
{
    return ExportColor(red & 0xff) | ExportColor(green & 0xff) << 8 |
           ExportColor(blue & 0xff) << 16;
}
constexpr int redOf(ExportColor c)
{
    return int(c & 0xff);
}
constexpr int greenOf(ExportColor c)
{
    return int((c >> 8) & 0xff);
}
constexpr int blueOf(ExportColor c)
{
    return int((c >> 16) & 0xff);
}
constexpr ExportColor clBlack = 0;
constexpr ExportColor clWhite = 0xffffff;

// A font as the writers describe styled text: no font database is needed to hold one.
struct ExportFont
{
    QString name = QStringLiteral("Arial");
    int size = 10; // points
    ExportColor color = clBlack;
    int charset = 1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const ExportFont&) const = default;
};

} // namespace calvenor::exporter
