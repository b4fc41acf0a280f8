#pragma once

#include "export/ExportWriter.h"
#include "export/writers/PdfOptions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace calvenor::exporter {

class PdfTrueTypeFont;

// A piece of text in one font: bytes of a standard font's encoding, or the characters that
// go through the embedded Unicode font.
struct PdfTextRun
{
    bool unicode = false;
    QString text;
};

// Writes an uncompressed PDF 1.3 file object by object into the run's output: pages with their
// content streams, the standard fonts, and, when some text needs it, DejaVu Sans embedded as a
// Unicode font with its widths and a ToUnicode map. Lines end with CR; a stream keyword is
// followed by CR LF. Positions are in dots from the lower left corner.
class PdfDocument : public ExportWriter
{
public:
    PdfDocument(Exporter& exporter, QIODevice* device);

    PdfBox mediaBox{0, 0, 612, 792};
    PdfBox trimBox{50, 50, 562, 742};
    double lineWidth = 1.0;
    double lineSpacing = 1.0;

    void beginDocument();
    int newObject();
    void startPage();
    void closePage();
    int pageCount() const { return int(m_pages.size()); }
    // Throws calvenor::Error "Font %s already exists" for a second font of that name.
    void addFont(const PdfFont& font);
    void setFont(const PdfFont& font) { m_font = font; }
    const PdfFont& font() const { return m_font; }
    void setStrokeColor(ExportColor color);
    void setFillColor(ExportColor color);

    // Splits text into runs: what the current font's encoding shows stays in it, the rest goes
    // to the Unicode font (or becomes "?" when no Unicode font is installed).
    QList<PdfTextRun> runs(const QString& text) const;
    // Width in dots of the runs at `size`, cut once at the end.
    int textWidth(const QList<PdfTextRun>& runs, int size) const;
    void drawText(int x, int y, const QList<PdfTextRun>& runs, ExportColor color);
    // As drawText, but nothing of the text shows outside the clip rectangle.
    void drawClippedText(int x, int y, const QList<PdfTextRun>& runs, ExportColor color,
                         double clipX, double clipY, double clipW, double clipH);
    void drawLine(ExportColor color, double x1, double y1, double x2, double y2);
    void fillRect(ExportColor color, double x, double y, double w, double h);
    void endDocument();

    // The Part's width table of 256 codes, in thousandths of the size.
    static const int* standardWidths();
    // Width of a byte of a standard font's encoding, in thousandths of the size.
    static int charWidth(PdfBaseFont font, uchar code);
    // The width of n average characters at `size`.
    static int columnWidth(int size, double n);
    // The byte of WinAnsiEncoding (or of the ASCII part of the other encodings) that shows c;
    // -1 when there is none.
    static int encodeChar(PdfEncoding encoding, char32_t c);
    // A literal string's inside: backslashes doubled, parentheses without a partner escaped,
    // balanced pairs as they stand.
    static QByteArray escapeString(const QByteArray& bytes);

private:
    void put(const QByteArray& bytes) { writeBytes(bytes); }
    QByteArray textOperators(int x, int y, const QList<PdfTextRun>& runs);
    QByteArray encodeRun(const PdfTextRun& run);
    void writeUnicodeFont(int first);

    std::vector<qint64> m_offsets;
    QList<int> m_pages; // content object of each page
    QList<PdfFont> m_fonts;
    PdfFont m_font;
    int m_objNumber = 0;
    qint64 m_contentStart = -1;
    ExportColor m_lineColor = clBlack;
    ExportColor m_fillColor = clBlack;
    // The Unicode font: one CID per character used, numbered from 1 in order of use.
    const PdfTrueTypeFont* m_unicodeFont;
    QHash<char32_t, int> m_cids;
    std::vector<char32_t> m_cidChars{0};
};

} // namespace calvenor::exporter
