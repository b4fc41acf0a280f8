#pragma once

#include "export/xls/XlsConstants.h"

#include <QList>
#include <QString>

namespace calvenor {
class IniFile;
}

namespace calvenor::exporter {

// How cells of a workbook look. Ordinals of the enumerations are written into the file and the
// settings files as they are.
enum class XlsFontScript
{
    None,
    Superscript,
    Subscript
};
enum class XlsFontUnderline
{
    None,
    Single,
    Double,
    SingleAccounting,
    DoubleAccounting
};
enum class XlsHorizontalAlignment
{
    General,
    Left,
    Center,
    Right,
    Fill
};
enum class XlsVerticalAlignment
{
    Top,
    Center,
    Bottom,
    Justify
};
enum class XlsBorderStyle
{
    None,
    Thin,
    Medium,
    Dashed,
    Dotted,
    Thick,
    Double,
    Hair,
    MediumDashed,
    DashDot,
    MediumDashDot,
    DashDotDot,
    MediumDashDotDot,
    SlantedDashDot,
};
enum class XlsPattern
{
    None,
    Solid,
    Chess,
    WhiteSpots,
    BlackSpots,
    BoldHorizontal,
    BoldVertical,
    BoldDiagRight,
    BoldDiagLeft,
    BoldChess,
    RingMail,
    ThinHorizontal,
    ThinVertical,
    ThinDiagLeft,
    ThinDiagRight,
    Cells,
    CrissCross,
    ThinSpots,
    ThinThinSpots,
};
enum class XlsAggregate
{
    None,
    Sum,
    Avg,
    Min,
    Max
};
enum class XlsStripType
{
    None,
    Column,
    Row
};

struct XlsFont
{
    int size = 10;
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    XlsColor color = clrBlack;
    XlsFontScript script = XlsFontScript::None;
    XlsFontUnderline underline = XlsFontUnderline::None;
    int charset = 1;
    QString name = QStringLiteral("arial");

    // Name compared case-sensitively, as the registry de-duplicates.
    bool operator==(const XlsFont&) const = default;
    // Arial 10 pt (name in any case), black, no style, no script, no underline, charset 1.
    bool isDefault() const;
};

struct XlsBorder
{
    XlsBorderStyle style = XlsBorderStyle::None;
    XlsColor color = clrBlack;
    bool operator==(const XlsBorder&) const = default;
};

struct XlsBorders
{
    XlsBorder left, right, top, bottom, diagDown, diagUp;
    bool operator==(const XlsBorders&) const = default;
    bool any() const;
};

struct XlsFill
{
    XlsColor background = clrWhite;
    XlsPattern pattern = XlsPattern::None;
    XlsColor foreground = clrBlack;
    bool operator==(const XlsFill&) const = default;
};

struct XlsAlignment
{
    XlsHorizontalAlignment horizontal = XlsHorizontalAlignment::General;
    XlsVerticalAlignment vertical = XlsVerticalAlignment::Bottom;
    bool operator==(const XlsAlignment&) const = default;
};

// The look of a cell: font, borders, fill, alignment and wrap.
class XlsFormat
{
public:
    XlsFont font;
    XlsBorders borders;
    XlsFill fill;
    XlsAlignment alignment;
    bool wrap = false;
    QString fieldName;

    // Copies the look, not the field name.
    void assign(const XlsFormat& other);
    void reset();
    bool isDefaultFormat() const;
    bool sameLook(const XlsFormat& other) const;

    virtual ~XlsFormat() = default;
    virtual void saveToIni(IniFile& ini, const QString& section) const;
    virtual void loadFromIni(const IniFile& ini, const QString& section);
};

// A field's format with its column width (characters; 0: the column model's) and aggregate.
class XlsFieldFormat : public XlsFormat
{
public:
    int width = 0;
    XlsAggregate aggregate = XlsAggregate::None;

    // Copies the look, the field name, the aggregate and the width.
    void assignField(const XlsFieldFormat& other);
    void resetField();
    void saveToIni(IniFile& ini, const QString& section) const override;
    void loadFromIni(const IniFile& ini, const QString& section) override;
};

using TxlsFormats = QList<XlsFormat>;
using TxlsFieldFormats = QList<XlsFieldFormat>;

// Page texts, the sheet title and the formats of each kind of row.
class XlsOptions
{
public:
    XlsOptions();
    QString pageHeader;
    QString pageFooter = QStringLiteral("Page &P of &N");
    XlsFormat headerFormat, captionsFormat, dataFormat, aggregateFormat, footerFormat,
        hyperlinkFormat;

    const QString& sheetTitle() const { return m_sheetTitle; }
    // An empty title becomes "Sheet1".
    void setSheetTitle(const QString& title);

private:
    QString m_sheetTitle = QStringLiteral("Sheet 1");
};

} // namespace calvenor::exporter
