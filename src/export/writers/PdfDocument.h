#pragma once

#include "export/ExportWriter.h"
#include "export/writers/PdfOptions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <vector>

namespace calvenor::exporter {

class PdfTrueTypeFont;

// A piece of text in one font: characters of the current standard font (font -1), or the
// characters that go through the embedded font of that number.
struct PdfTextRun
{
    int font = -1;
    QString text;

    bool embedded() const { return font >= 0; }
};

// Writes an uncompressed PDF 1.3 file object by object into the run's output: pages with their
// content streams, the standard fonts, and, when some text needs them, TrueType fonts embedded
// as Unicode fonts (subsets, with their widths and a ToUnicode map): for each character the
// first font of the system's sans-serif order that has it and passes the font reader's checks.
// Lines end with CR; a stream keyword is followed by CR LF. Positions are in dots from the lower
// left corner.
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
    void setFont(const PdfFont& font);
    const PdfFont& font() const { return m_font; }
    void setStrokeColor(ExportColor color);
    void setFillColor(ExportColor color);

    // Splits text into runs: what the current font's encoding shows stays in it, the rest goes
    // to a font that has its glyph (DejaVu Sans's missing-glyph box when no
    // font has one; "?" when not even DejaVu Sans is installed).
    QList<PdfTextRun> runs(const QString& text);
    // Width in thousandths of the size of one character as runs() places it.
    double charUnits(char32_t c);
    // Width in dots of the runs at `size`, cut once at the end.
    int textWidth(const QList<PdfTextRun>& runs, int size) const;
    void drawText(int x, int y, const QList<PdfTextRun>& runs, ExportColor color);
    void drawLine(ExportColor color, double x1, double y1, double x2, double y2);
    void fillRect(ExportColor color, double x, double y, double w, double h);
    void endDocument();

    // The widths of an average text's 256 codes, in thousandths of the size: what a column's
    // width in average characters is measured with.
    static const int* standardWidths();
    // The width of n average characters at `size`.
    static int columnWidth(int size, double n);
    // Width of a byte of a standard font in an encoding, in thousandths of the size: the font's
    // own width of the character the byte shows (0 for a byte that shows none). The font's
    // /Widths in the file and every measure of its text use it.
    static int charWidth(PdfBaseFont font, PdfEncoding encoding, uchar code);
    // The byte of the encoding that shows c; -1 when there is none.
    static int encodeChar(PdfEncoding encoding, char32_t c);
    // A literal string's inside: backslashes doubled, parentheses without a partner escaped,
    // balanced pairs as they stand.
    static QByteArray escapeString(const QByteArray& bytes);

private:
    void put(const QByteArray& bytes) { writeBytes(bytes); }
    void appendRun(QByteArray& out, const PdfTextRun& run);
    // The current font's code of c; -1 when its encoding has none.
    int code(char32_t c) const { return c < 256 ? m_codes[c] : encodeChar(m_font.encoding, c); }
    // The embedded font that shows c (added on first use); -1 when none is installed.
    int embeddedFont(char32_t c);

    // An embedded font: one CID per character used, numbered from 1 in order of use.
    struct Embedded
    {
        const PdfTrueTypeFont* font = nullptr;
        QByteArray resource; // "UniFont", "UniFont2", ...
        QHash<char32_t, int> cids;
        std::vector<char32_t> cidChars{0};
    };
    void writeEmbeddedFont(const Embedded& e, int first);

    std::vector<qint64> m_offsets;
    QList<int> m_pages; // content object of each page
    QList<PdfFont> m_fonts;
    PdfFont m_font;
    std::array<int, 256> m_widths{};  // charWidth() of the current font's codes
    std::array<short, 256> m_codes{}; // encodeChar() of the first 256 characters
    QByteArray m_fontResource;        // the current font's resource name
    QByteArray m_textBuffer, m_runBytes;
    bool m_widthsSet = false;
    int m_objNumber = 0;
    qint64 m_contentStart = -1;
    ExportColor m_lineColor = clBlack;
    ExportColor m_fillColor = clBlack;
    std::vector<Embedded> m_embedded;
    // A character no standard font's encoding shows: its embedded font (-1: none, shown as
    // "?") and its width in thousandths of the size.
    struct EmbeddedChar
    {
        int font = -1;
        double units = 0;
    };
    QHash<char32_t, EmbeddedChar> m_fontOf;
};

} // namespace calvenor::exporter
