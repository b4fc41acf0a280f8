#pragma once

#include "export/XlsConsts.h"

#include <QList>
#include <QString>

namespace calvenor {
class IniFile;
}

namespace calvenor::exporter {

// How cells of a workbook look. Ordinals of the enumerations are written into the file and the
// settings files as they are.
enum class TxlsFontScript { fscNone, fscSuperscript, fscSubscript };
enum class TxlsFontUnderline { fulNone, fulSingle, fulDouble, fulSingleAccounting, fulDoubleAccounting };
enum class TxlsHorizontalAlignment { halGeneral, halLeft, halCenter, halRight, halFill };
enum class TxlsVerticalAlignment { valTop, valCenter, valBottom, valJustify };
enum class TxlsBorderStyle {
    bstNone, bstThin, bstMedium, bstDashed, bstDotted, bstThick, bstDouble, bstHair,
    bstMediumDashed, bstDashDot, bstMediumDashDot, bstDashDotDot, bstMediumDashDotDot,
    bstSlantedDashDot,
};
enum class TxlsPattern {
    ptNone, ptSolid, ptChess, ptWhiteSpots, ptBlackSpots, ptBoldHorizontal, ptBoldVertical,
    ptBoldDiagRight, ptBoldDiagLeft, ptBoldChess, ptRingMail, ptThinGorizontal, ptThinVertical,
    ptThinDiagLeft, ptThinDiagRight, ptCells, ptCrissCross, ptThinSpots, ptThinThinSpots,
};
enum class TxlsAggregate { aggNone, aggSum, aggAvg, aggMin, aggMax };
enum class TxlsStripType { ssNone, ssCol, ssRow };

struct TxlsFont
{
    int size = 10;
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    TxlsColor color = clrBlack;
    TxlsFontScript script = TxlsFontScript::fscNone;
    TxlsFontUnderline underline = TxlsFontUnderline::fulNone;
    int charset = 1;
    QString name = QStringLiteral("arial");

    // Name compared case-sensitively, as the registry de-duplicates.
    bool operator==(const TxlsFont&) const = default;
    // Arial 10 pt (name in any case), black, no style, no script, no underline, charset 1.
    bool isDefault() const;
};

struct TxlsBorder
{
    TxlsBorderStyle style = TxlsBorderStyle::bstNone;
    TxlsColor color = clrBlack;
    bool operator==(const TxlsBorder&) const = default;
};

struct TxlsBorders
{
    TxlsBorder left, right, top, bottom, diagDown, diagUp;
    bool operator==(const TxlsBorders&) const = default;
    bool any() const;
};

struct TxlsFill
{
    TxlsColor background = clrWhite;
    TxlsPattern pattern = TxlsPattern::ptNone;
    TxlsColor foreground = clrBlack;
    bool operator==(const TxlsFill&) const = default;
};

struct TxlsAlignment
{
    TxlsHorizontalAlignment horizontal = TxlsHorizontalAlignment::halGeneral;
    TxlsVerticalAlignment vertical = TxlsVerticalAlignment::valBottom;
    bool operator==(const TxlsAlignment&) const = default;
};

// The look of a cell: font, borders, fill, alignment and wrap.
class TxlsFormat
{
public:
    TxlsFont font;
    TxlsBorders borders;
    TxlsFill fill;
    TxlsAlignment alignment;
    bool wrap = false;
    QString fieldName;

    // Copies the look, not the field name.
    void assign(const TxlsFormat& other);
    void reset();
    bool isDefaultFormat() const;
    bool sameLook(const TxlsFormat& other) const;

    virtual ~TxlsFormat() = default;
    virtual void saveToIni(IniFile& ini, const QString& section) const;
    virtual void loadFromIni(const IniFile& ini, const QString& section);
};

// A field's format with its column width (characters; 0: the column model's) and aggregate.
class TxlsFieldFormat : public TxlsFormat
{
public:
    int width = 0;
    TxlsAggregate aggregate = TxlsAggregate::aggNone;

    // Copies the look, the field name, the aggregate and the width.
    void assignField(const TxlsFieldFormat& other);
    void resetField();
    void saveToIni(IniFile& ini, const QString& section) const override;
    void loadFromIni(const IniFile& ini, const QString& section) override;
};

using TxlsFormats = QList<TxlsFormat>;
using TxlsFieldFormats = QList<TxlsFieldFormat>;

// Page texts, the sheet title and the formats of each kind of row.
class TXLSOptions
{
public:
    TXLSOptions();
    QString pageHeader;
    QString pageFooter = QStringLiteral("Page &P of &N");
    TxlsFormat headerFormat, captionsFormat, dataFormat, aggregateFormat, footerFormat,
        hyperlinkFormat;

    const QString& sheetTitle() const { return m_sheetTitle; }
    // An empty title becomes "Sheet1".
    void setSheetTitle(const QString& title);

private:
    QString m_sheetTitle = QStringLiteral("Sheet 1");
};

} // namespace calvenor::exporter
