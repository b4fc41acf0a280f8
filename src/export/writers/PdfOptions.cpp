/*
 * Supplies the font and encoding names a PDF uses and keeps the page's geometry. Sizes and margins
 * are stored in whole dots, and the accessors convert on each call, so changing the units alters
 * no stored size. The format and orientation setters rewrite those dots, and both boxes are
 * computed from them when asked.
 */
#include "export/writers/PdfOptions.h"

#include "export/ExportUtil.h"

namespace calvenor::exporter {

QString pdfBaseFontName(PdfBaseFont font)
{
    // Indexed by the enum's value, so the order must match PdfBaseFont; a value out of range gives
    // Helvetica.
    static const char* const Names[PdfBaseFontCount] = {
        "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
        "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
        "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
        "Symbol",      "ZapfDingbats"};
    const int i = int(font);
    return QLatin1String(i >= 0 && i < PdfBaseFontCount ? Names[i] : Names[0]);
}

QString pdfEncodingName(PdfEncoding encoding)
{
    static const char* const Names[PdfEncodingCount] = {"StandardEncoding", "WinAnsiEncoding",
                                                        "MacRomanEncoding", "PDFDocEncoding"};
    const int i = int(encoding);
    // A value out of range gives WinAnsiEncoding, PdfFont's default, not the first entry.
    return QLatin1String(i >= 0 && i < PdfEncodingCount ? Names[i] : Names[1]);
}

void PdfPageOptions::setFormat(PageFormat format)
{
    if (format == m_format)
        return;
    m_format = format;
    // User has no size of its own, so the current width and height stay.
    if (format == PageFormat::User)
        return;
    m_width = unitsToDots(PageUnits::Inch, pageWidthInches(format));
    m_height = unitsToDots(PageUnits::Inch, pageHeightInches(format));
}

void PdfPageOptions::setOrientation(PageOrientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    std::swap(m_width, m_height);
    // Margins of 84, 42, 56, 56 (left, right, top, bottom) become 56, 56, 84, 42 in landscape; the
    // portrait branch is the exact inverse.
    const int left = m_left, right = m_right, top = m_top, bottom = m_bottom;
    if (orientation == PageOrientation::Landscape)
        setMarginDots(bottom, top, left, right);
    else
        setMarginDots(top, bottom, right, left);
}

double PdfPageOptions::width() const
{
    return dotsToUnits(m_units, m_width);
}

double PdfPageOptions::height() const
{
    return dotsToUnits(m_units, m_height);
}

void PdfPageOptions::setWidth(double value)
{
    m_width = unitsToDots(m_units, value);
    // Without this, setFormat() with the earlier format would return early and not bring its size
    // back.
    m_format = PageFormat::User;
}

void PdfPageOptions::setHeight(double value)
{
    m_height = unitsToDots(m_units, value);
    m_format = PageFormat::User;
}

double PdfPageOptions::marginLeft() const
{
    return dotsToUnits(m_units, m_left);
}
double PdfPageOptions::marginRight() const
{
    return dotsToUnits(m_units, m_right);
}
double PdfPageOptions::marginTop() const
{
    return dotsToUnits(m_units, m_top);
}
double PdfPageOptions::marginBottom() const
{
    return dotsToUnits(m_units, m_bottom);
}
void PdfPageOptions::setMarginLeft(double value)
{
    m_left = unitsToDots(m_units, value);
}
void PdfPageOptions::setMarginRight(double value)
{
    m_right = unitsToDots(m_units, value);
}
void PdfPageOptions::setMarginTop(double value)
{
    m_top = unitsToDots(m_units, value);
}
void PdfPageOptions::setMarginBottom(double value)
{
    m_bottom = unitsToDots(m_units, value);
}

void PdfPageOptions::setMarginDots(int left, int right, int top, int bottom)
{
    m_left = left;
    m_right = right;
    m_top = top;
    m_bottom = bottom;
}

PdfBox PdfPageOptions::paperBox() const
{
    return {0, 0, m_width - 1, m_height - 1};
}

PdfBox PdfPageOptions::printBox() const
{
    // Edges are inclusive, hence the -1: the default page gives 84, 56, 552, 784.
    return {m_left, m_bottom, m_width - m_right - 1, m_height - m_top - 1};
}

PdfOptions::PdfOptions()
{
    // The name takes part in PdfFont's comparison, so two of these fonts differ even with equal
    // settings; assigning one to another copies its name too.
    headerFont.name = QStringLiteral("HeaderFont");
    captionFont.name = QStringLiteral("CaptionFont");
    dataFont.name = QStringLiteral("DataFont");
    footerFont.name = QStringLiteral("FooterFont");
}

} // namespace calvenor::exporter
