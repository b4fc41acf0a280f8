#pragma once

#include "export/ExportTypes.h"

#include <QString>

namespace calvenor::exporter {

// The fourteen standard fonts of PDF, in the order the settings count them.
enum class PdfBaseFont
{
    Helvetica,
    HelveticaBold,
    HelveticaOblique,
    HelveticaBoldOblique,
    Courier,
    CourierBold,
    CourierOblique,
    CourierBoldOblique,
    TimesRoman,
    TimesBold,
    TimesItalic,
    TimesBoldItalic,
    Symbol,
    ZapfDingbats,
};
constexpr int PdfBaseFontCount = 14;

enum class PdfEncoding
{
    Standard,
    WinAnsi,
    MacRoman,
    PdfDoc,
};
constexpr int PdfEncodingCount = 4;

// "Helvetica-Bold": the base font's name in the file.
QString pdfBaseFontName(PdfBaseFont font);
// "WinAnsiEncoding": the encoding's name in the file.
QString pdfEncodingName(PdfEncoding encoding);

// One of the writer's four fonts; `name` is its resource name in the file.
struct PdfFont
{
    QString name;
    PdfBaseFont baseFont = PdfBaseFont::Helvetica;
    PdfEncoding encoding = PdfEncoding::WinAnsi;
    int size = 10; // dots
    ExportColor color = clBlack;

    bool operator==(const PdfFont&) const = default;
};

// A rectangle in dots: left, bottom, right, top.
struct PdfBox
{
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;

    bool operator==(const PdfBox&) const = default;
};

// The page: format, orientation and margins kept in whole dots and shown in `units`.
class PdfPageOptions
{
public:
    PageUnits units() const { return m_units; }
    void setUnits(PageUnits units) { m_units = units; }
    PageFormat format() const { return m_format; }
    // Another format than the current one: for all but User width and height become its
    // portrait size; the orientation is not applied again.
    void setFormat(PageFormat format);
    PageOrientation orientation() const { return m_orientation; }
    // A change swaps width and height and turns the margins a quarter round.
    void setOrientation(PageOrientation orientation);

    // In units; setting one converts to dots and makes the format User.
    double width() const;
    double height() const;
    void setWidth(double value);
    void setHeight(double value);
    double marginLeft() const;
    double marginRight() const;
    double marginTop() const;
    double marginBottom() const;
    void setMarginLeft(double value);
    void setMarginRight(double value);
    void setMarginTop(double value);
    void setMarginBottom(double value);

    // The dots themselves.
    int widthDots() const { return m_width; }
    int heightDots() const { return m_height; }
    void setWidthDots(int dots) { m_width = dots; }
    void setHeightDots(int dots) { m_height = dots; }
    int marginLeftDots() const { return m_left; }
    int marginRightDots() const { return m_right; }
    int marginTopDots() const { return m_top; }
    int marginBottomDots() const { return m_bottom; }
    void setMarginDots(int left, int right, int top, int bottom);

    // (0, 0, width - 1, height - 1) and the part inside the margins.
    PdfBox paperBox() const;
    PdfBox printBox() const;

    bool operator==(const PdfPageOptions&) const = default;

private:
    PageUnits m_units = PageUnits::Inch;
    PageFormat m_format = PageFormat::A4;
    PageOrientation m_orientation = PageOrientation::Portrait;
    int m_width = 595;
    int m_height = 841;
    int m_left = 84;
    int m_right = 42;
    int m_top = 56;
    int m_bottom = 56;
};

// Everything the PDF writer lays out with.
struct PdfOptions
{
    PdfOptions();

    PdfPageOptions page;
    PdfFont headerFont, captionFont, dataFont, footerFont;
    double rowSpacing = 1.0; // a fraction of the font size added to each line
    double colSpacing = 3.0; // average characters added to each column
    int gridLineWidth = 1;
    ExportColor gridLineColor = clBlack;

    bool operator==(const PdfOptions&) const = default;
};

} // namespace calvenor::exporter
