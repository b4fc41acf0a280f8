/*
 * Writes a PDF file front to back, without going back to change earlier bytes. After
 * beginDocument, each startPage opens a content stream that the draw methods append operators to,
 * and the next startPage or endDocument closes it. Text is first split by runs() into pieces for
 * the current standard font or for an embedded TrueType font, then measured by textWidth and shown
 * by drawText, which also collects the characters each embedded font must contain. endDocument
 * writes fonts, page tree and catalog, then the cross-reference table from the offsets that
 * newObject recorded.
 */
#include "export/writers/PdfDocument.h"

#include "export/ExportTexts.h"
#include "export/writers/PdfEncodings.h"
#include "export/writers/PdfStandardWidths.h"
#include "export/writers/PdfTrueTypeFont.h"
#include "platform/Error.h"

#include <QStringConverter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace calvenor::exporter {

namespace {

constexpr int Widths[256] = {
    300, 300,  300, 300,  300, 300, 300, 300, 300, 300, 300,  300,  300,  300, 300, 300, 300, 300,
    300, 300,  300, 300,  300, 300, 300, 300, 300, 300, 300,  300,  300,  300, 275, 389, 333, 600,
    556, 1000, 722, 222,  389, 389, 556, 600, 278, 333, 278,  278,  556,  556, 556, 556, 556, 556,
    556, 556,  556, 556,  333, 333, 600, 600, 600, 500, 1000, 667,  667,  700, 667, 667, 611, 750,
    722, 389,  500, 667,  611, 889, 722, 750, 667, 750, 667,  611,  611,  722, 667, 944, 667, 667,
    611, 389,  278, 389,  600, 500, 278, 500, 500, 500, 500,  500,  333,  500, 500, 278, 278, 500,
    278, 820,  540, 500,  540, 500, 389, 500, 333, 550, 444,  722,  500,  444, 500, 333, 222, 333,
    600, 275,  667, 667,  611, 667, 722, 611, 722, 500, 500,  500,  500,  500, 500, 444, 500, 500,
    500, 500,  278, 278,  278, 278, 500, 500, 500, 500, 500,  500,  500,  500, 500, 500, 556, 400,
    556, 556,  556, 500,  600, 556, 800, 800, 990, 278, 278,  275,  1000, 611, 275, 600, 275, 275,
    667, 576,  275, 275,  275, 275, 275, 350, 350, 275, 778,  500,  500,  389, 600, 275, 556, 275,
    275, 556,  556, 1000, 275, 667, 667, 611, 944, 778, 500,  1000, 556,  556, 278, 278, 600, 275,
    444, 667,  167, 600,  389, 389, 556, 556, 556, 278, 278,  556,  1000, 667, 667, 667, 667, 667,
    389, 389,  389, 389,  611, 611, 275, 611, 722, 722, 722,  278,  278,  278, 278, 278, 278, 278,
    278, 278,  278, 278,
};

QByteArray num(int v)
{
    return QByteArray::number(v);
}

// Formats on the stack and appends in place, which spares drawText a temporary QByteArray per
// number. The longest int, -2147483648, has 11 characters and fits the buffer.
void appendNumber(QByteArray& out, int v)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end - digits);
}

QByteArray dec1(double v)
{
    return QByteArray::number(v, 'f', 1);
}

// The fixed format matters because PDF numbers have no exponent form; the decimal sign is a point
// whatever the locale.
QByteArray dec2(double v)
{
    return QByteArray::number(v, 'f', 2);
}

// PDF colour operands run from 0 to 1, so a channel of 255 becomes 1.00 and one of 128 becomes
// 0.50.
QByteArray colorOperands(ExportColor c)
{
    return dec2(redOf(c) / 255.0) + ' ' + dec2(greenOf(c) / 255.0) + ' ' + dec2(blueOf(c) / 255.0);
}

QByteArray box(const PdfBox& b)
{
    return num(b.left) + ' ' + num(b.bottom) + ' ' + num(b.right) + ' ' + num(b.top);
}

// Pads to four digits, so 10 becomes 000A. A value above 0xFFFF would come out longer, and callers
// rely on four digits per 16-bit unit.
QByteArray hex4(int v)
{
    return QByteArray::number(v, 16).rightJustified(4, '0').toUpper();
}

// UTF-16BE of a character, in hex.
QByteArray utf16Hex(char32_t c)
{
    if (c < 0x10000)
        return hex4(int(c));
    // Characters above the 16-bit range need a surrogate pair: U+1F600 leaves 0xF600, whose upper
    // bits give D83D and lower ten bits DE00.
    const char32_t v = c - 0x10000;
    return hex4(int(0xD800 + (v >> 10))) + hex4(int(0xDC00 + (v & 0x3ff)));
}

} // namespace

PdfDocument::PdfDocument(Exporter& exporter, QIODevice* device) : ExportWriter(exporter, device)
{
    // Passing the current font to itself still fills the width and code tables, because
    // m_widthsSet is not yet true.
    setFont(m_font);
}

const int* PdfDocument::standardWidths()
{
    // The array is static, so the pointer stays valid and must not be freed; indexes run from 0 to
    // 255.
    return Widths;
}

int PdfDocument::charWidth(PdfBaseFont font, PdfEncoding encoding, uchar code)
{
    // Symbol and ZapfDingbats show their own encoding's glyphs; the Latin fonts the character
    // the encoding gives the code.
    const int builtIn = pdfBuiltInWidth(font, code);
    if (builtIn >= 0)
        return builtIn;
    const char32_t c = pdfEncodingChar(encoding, code);
    // A code with no character, or a character the font has no width for, counts as 0 instead of
    // passing -1 into width sums.
    const int width = c ? pdfStandardWidth(font, c) : -1;
    return std::max(width, 0);
}

void PdfDocument::setFont(const PdfFont& font)
{
    // Only a change of base font or encoding affects the tables, so switching just the size or the
    // name skips 256 width and 256 code lookups.
    if (font.baseFont != m_font.baseFont || font.encoding != m_font.encoding || !m_widthsSet) {
        for (int code = 0; code < 256; ++code)
            m_widths[std::size_t(code)] = charWidth(font.baseFont, font.encoding, uchar(code));
        // Caches the code of each of the first 256 characters; -1 marks one that the encoding
        // cannot show.
        for (char32_t c = 0; c < 256; ++c)
            m_codes[c] = short(encodeChar(font.encoding, c));
    }
    m_widthsSet = true;
    m_font = font;
    m_fontResource = font.name.toLatin1();
}

int PdfDocument::columnWidth(int size, double n)
{
    // Truncates instead of rounding: size 10 and n 10 give 48.43, so 48.
    return int(std::trunc(size * n * 123990.0 / 256.0 / 1000.0));
}

int PdfDocument::encodeChar(PdfEncoding encoding, char32_t c)
{
    // Codes below the blank are no text (PDFDocEncoding's accents there are reached through
    // their characters only above it).
    const int code = pdfEncodeChar(encoding, c);
    return code >= 0x20 ? code : -1;
}

// Inside a PDF string literal balanced parentheses may stand as they are, so only backslashes and
// unmatched parentheses get a backslash: a)b(c) becomes a\)b(c).
QByteArray PdfDocument::escapeString(const QByteArray& bytes)
{
    if (!bytes.contains('\\') && !bytes.contains('(') && !bytes.contains(')'))
        return bytes;
    std::vector<bool> unmatched(std::size_t(bytes.size()), false);
    std::vector<qsizetype> open;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '(') {
            // The positions form a stack: a closing parenthesis pairs with the latest open one,
            // and whatever is left at the end was never closed.
            open.push_back(i);
        } else if (bytes[i] == ')') {
            if (open.empty())
                unmatched[std::size_t(i)] = true;
            else
                open.pop_back();
        }
    }
    for (qsizetype i : open)
        unmatched[std::size_t(i)] = true;
    QByteArray out;
    out.reserve(bytes.size() + 4);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        if (b == '\\' || unmatched[std::size_t(i)])
            out += '\\';
        out += b;
    }
    return out;
}

void PdfDocument::beginDocument()
{
    m_pages.clear();
    m_offsets.clear();
    m_fonts.clear();
    m_objNumber = 0;
    lineWidth = 1.0;
    lineSpacing = 1.0;
    m_lineColor = clBlack;
    m_fillColor = clBlack;
    // -1 means that no content stream is open, which lets the first startPage call closePage
    // without effect.
    m_contentStart = -1;
    put("%PDF-1.3\r");
}

// Number and offset are recorded together, so object n has its offset at index n - 1. Call it
// directly before writing the object's header, or the cross-reference table points to the wrong
// byte.
int PdfDocument::newObject()
{
    ++m_objNumber;
    m_offsets.push_back(position());
    return m_objNumber;
}

void PdfDocument::startPage()
{
    closePage();
    const int n = newObject();
    m_pages.append(n);
    // The length is unknown until the page ends, so it is given as a reference to object n + 1,
    // which closePage writes. No other object may be created while a page is open, or that number
    // would go to the wrong object.
    put(num(n) + " 0 obj\r<< /Length " + num(n + 1) + " 0 R >>\rstream\r\n");
    m_contentStart = position();
    // Each page starts with black as its stroke and fill colour in PDF. A colour remembered from
    // the page before would make the setters skip an operator that this page needs.
    m_lineColor = clBlack;
    m_fillColor = clBlack;
}

void PdfDocument::closePage()
{
    if (m_pages.isEmpty() || m_contentStart < 0)
        return;
    // Taken before endstream is written, so that the keyword is not counted as page content.
    const qint64 length = position() - m_contentStart;
    m_contentStart = -1;
    put("endstream\rendobj\r");
    const int m = newObject();
    put(num(m) + " 0 obj\r" + QByteArray::number(length) + " \rendobj\r");
}

void PdfDocument::addFont(const PdfFont& font)
{
    // The name is the key in the resource dictionary that endDocument writes, so two fonts with
    // one name could not be told apart.
    for (const PdfFont& f : m_fonts)
        if (f.name == font.name)
            throw Error(QStringLiteral("Font %1 already exists").arg(font.name));
    m_fonts.append(font);
}

void PdfDocument::setStrokeColor(ExportColor color)
{
    if (color == m_lineColor)
        return;
    put(colorOperands(color) + " RG\r");
    m_lineColor = color;
}

// Used for text as well as rectangles, since PDF paints glyphs with the fill colour. The operator
// is left out when the colour is already set, which keeps tables small.
void PdfDocument::setFillColor(ExportColor color)
{
    if (color == m_fillColor)
        return;
    put(colorOperands(color) + " rg\r");
    m_fillColor = color;
}

int PdfDocument::embeddedFont(char32_t c)
{
    // The search through the fonts runs once per character; failures are remembered too, as font
    // -1.
    const auto known = m_fontOf.constFind(c);
    if (known != m_fontOf.constEnd())
        return known->font;
    const PdfTrueTypeFont* dejaVu = PdfTrueTypeFont::dejaVuSans();
    // The system's order of fonts decides (DejaVu Sans leads it on Debian); a font that fails
    // the reader's checks is passed over for the next.
    const PdfTrueTypeFont* font = PdfTrueTypeFont::withGlyph(c);
    // No font has the character: DejaVu Sans shows its missing-glyph box (the text still reads
    // back from the file).
    if (!font)
        font = dejaVu;
    if (!font) {
        m_fontOf.insert(c, EmbeddedChar{-1, 0});
        return -1;
    }
    int index = -1;
    // DejaVu Sans is always the first embedded font, so that its box stands for a missing glyph.
    if (m_embedded.empty() && font != dejaVu && dejaVu)
        m_embedded.push_back(Embedded{dejaVu, "UniFont", {}, {0}});
    for (std::size_t i = 0; i < m_embedded.size(); ++i)
        if (m_embedded[i].font == font)
            index = int(i);
    if (index < 0) {
        index = int(m_embedded.size());
        // The character list starts with one entry for CID 0, the missing glyph, so real
        // characters count from 1. The first font is named UniFont and the second UniFont2.
        m_embedded.push_back(
            Embedded{font, index ? "UniFont" + num(index + 1) : QByteArray("UniFont"), {}, {0}});
    }
    // Stores the advance in thousandths of the font size: 1229 units in a font of 2048 units per
    // em give about 600.1.
    m_fontOf.insert(
        c, EmbeddedChar{index, 1000.0 * font->advance(font->glyph(c)) / font->unitsPerEm()});
    return index;
}

// Splits text into pieces that each need one font, with -1 for the standard font. If the encoding
// lacks an arrow that an embedded font has, a, arrow, b gives three runs. The result is never
// empty, which drawText relies on when it reads the first run.
QList<PdfTextRun> PdfDocument::runs(const QString& text)
{
    // Most text is shown by the standard font as it stands.
    bool plain = true;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // Surrogates leave the short path because a pair must be looked up as one character, not
        // as two halves.
        if (u < 0x20 || ch.isSurrogate() || code(u) < 0) {
            plain = false;
            break;
        }
    }
    if (plain)
        return {PdfTextRun{-1, text}};
    QList<PdfTextRun> out;
    for (const char32_t raw : text.toUcs4()) {
        // Line breaks and other control characters show as blanks.
        const char32_t c = raw < 0x20 ? U' ' : raw;
        int font = -1;
        QString piece = QString::fromUcs4(&c, 1);
        if (code(c) < 0) {
            font = embeddedFont(c);
            // The question mark keeps font -1, so it joins a neighbouring standard run.
            if (font < 0)
                piece = QStringLiteral("?");
        }
        if (out.isEmpty() || out.back().font != font)
            out.append(PdfTextRun{font, QString()});
        out.back().text += piece;
    }
    if (out.isEmpty())
        out.append(PdfTextRun{});
    return out;
}

// Makes the same replacements as runs(), blank for a control character and question mark for one
// without a font, so that measured and drawn text agree.
double PdfDocument::charUnits(char32_t c)
{
    if (c < 0x20)
        c = U' ';
    const int shown = code(c);
    if (shown >= 0)
        return m_widths[std::size_t(shown)];
    // Called for its side effect: it makes sure that m_fontOf has an entry, so the lookup below
    // can be dereferenced.
    embeddedFont(c);
    const EmbeddedChar& e = *m_fontOf.constFind(c);
    return e.font >= 0 ? e.units : m_widths['?']; // no font has it: shown as "?"
}

// Expects runs made by runs() under the current font. Embedded characters are looked up without a
// check, so each must already be in m_fontOf.
int PdfDocument::textWidth(const QList<PdfTextRun>& runs, int size) const
{
    double width = 0;
    for (const PdfTextRun& run : runs) {
        if (!run.embedded()) {
            int units = 0; // standard runs hold no surrogates
            for (const QChar ch : run.text) {
                const int shown = code(ch.unicode());
                units += m_widths[std::size_t(shown < 0 ? '?' : shown)];
            }
            width += double(size) * units / 1000.0;
            continue;
        }
        for (const char32_t c : run.text.toUcs4())
            width += double(size) * m_fontOf.constFind(c)->units / 1000.0;
    }
    // Truncates once, after summing: two characters of 556 units at size 10 give 11.12, so 11,
    // where truncating each would give 10.
    return int(std::trunc(width));
}

// Standard runs become a string literal of one-byte codes, embedded runs a hex string of four
// digits per character.
void PdfDocument::appendRun(QByteArray& out, const PdfTextRun& run)
{
    if (!run.embedded()) {
        QByteArray& bytes = m_runBytes;
        bytes.resize(run.text.size());
        char* to = bytes.data();
        for (const QChar ch : run.text) {
            const int shown = code(ch.unicode());
            *to++ = char(shown < 0 ? '?' : shown);
        }
        out += '(';
        out += escapeString(bytes);
        out += ')';
        return;
    }
    Embedded& e = m_embedded[std::size_t(run.font)];
    out += '<';
    for (const char32_t c : run.text.toUcs4()) {
        auto it = e.cids.constFind(c);
        // A character gets its CID when it is first drawn, not when it is measured, so the font
        // holds only what pages show. In a new font aba becomes <000100020001>.
        if (it == e.cids.constEnd()) {
            it = e.cids.insert(c, int(e.cidChars.size()));
            e.cidChars.push_back(c);
        }
        out += hex4(it.value());
    }
    out += '>';
}

// Needs at least one run, and the font that was set when the runs were made, since the codes and
// the resource name come from the current font.
void PdfDocument::drawText(int x, int y, const QList<PdfTextRun>& runs, ExportColor color)
{
    setFillColor(color);
    // One buffer for every call: a table draws a text for each of its cells.
    QByteArray& out = m_textBuffer;
    out.clear();
    auto resource = [&](const PdfTextRun& run) {
        out += '/';
        out += run.embedded() ? m_embedded[std::size_t(run.font)].resource : m_fontResource;
        out += ' ';
        appendNumber(out, m_font.size);
        out += " Tf";
    };
    out += "BT\r";
    resource(runs[0]);
    out += '\r';
    appendNumber(out, x);
    out += ' ';
    appendNumber(out, y);
    out += " Td ";
    appendRun(out, runs[0]);
    out += " Tj\r";
    // Later runs need no position of their own: showing a string moves the text position to its
    // end, and the next run continues there.
    for (qsizetype i = 1; i < runs.size(); ++i) {
        resource(runs[i]);
        out += ' ';
        appendRun(out, runs[i]);
        out += " Tj\r";
    }
    out += "ET\r";
    put(out);
}

void PdfDocument::drawLine(ExportColor color, double x1, double y1, double x2, double y2)
{
    setStrokeColor(color);
    put(dec1(x1) + ' ' + dec1(y1) + " m \r" + dec1(x2) + ' ' + dec1(y2) + " l \r" +
        dec1(lineWidth) + " w \rS\r");
}

void PdfDocument::fillRect(ExportColor color, double x, double y, double w, double h)
{
    setFillColor(color);
    put(dec1(x) + ' ' + dec1(y) + ' ' + dec1(w) + ' ' + dec1(h) + " re f\r");
}

// Writes six objects numbered from first. The numbers are used in references before the objects
// exist, so first must be the next free number and the objects must be written in exactly this
// order.
void PdfDocument::writeEmbeddedFont(const Embedded& e, int first)
{
    const PdfTrueTypeFont& f = *e.font;
    const std::vector<char32_t>& cidChars = e.cidChars;
    const int type0 = first, cidFont = first + 1, descriptor = first + 2, file = first + 3,
              toUnicode = first + 4, cidToGid = first + 5;
    const double scale = 1000.0 / f.unitsPerEm();
    // Only the glyphs the text uses go into the file, under a name tagged as a subset.
    std::vector<int> glyphs;
    // Starts at 1 because CID 0 stands for no character.
    for (std::size_t cid = 1; cid < cidChars.size(); ++cid)
        glyphs.push_back(f.glyph(cidChars[cid]));
    std::map<int, int> numbers;
    QByteArray fontFile = f.subset(glyphs, numbers);
    QByteArray baseFont = f.postScriptName().toLatin1();
    if (baseFont.isEmpty())
        baseFont = e.resource;
    // An empty subset means that the whole font file goes in, and then under its plain name
    // without a tag.
    if (fontFile.isEmpty()) {
        fontFile = f.data();
    } else {
        // Hashing the glyph numbers gives the same tag for the same glyphs in the same order. The
        // loop then takes six base-26 digits, lowest first: a hash of 27 would give BBAAAA.
        quint32 h = 2166136261u;
        for (const int g : glyphs)
            h = (h ^ quint32(g)) * 16777619u;
        QByteArray tag;
        for (int i = 0; i < 6; ++i, h /= 26)
            tag += char('A' + h % 26);
        baseFont = tag + '+' + baseFont;
    }
    auto units = [scale](int v) { return num(int(std::lround(v * scale))); };

    newObject();
    put(num(type0) + " 0 obj\r<< /Type /Font\r/Subtype /Type0\r/BaseFont /" + baseFont +
        "\r/Encoding /Identity-H\r/DescendantFonts [" + num(cidFont) + " 0 R]\r/ToUnicode " +
        num(toUnicode) + " 0 R\r>>\rendobj\r");

    QByteArray widths;
    // The widths stand in CID order from 1 on, matching the array below that begins with CID 1.
    // They come from the full font, as f.glyph gives its numbers and not the subset's.
    for (std::size_t cid = 1; cid < cidChars.size(); ++cid)
        widths += units(f.advance(f.glyph(cidChars[cid]))) + ' ';
    newObject();
    put(num(cidFont) + " 0 obj\r<< /Type /Font\r/Subtype /CIDFontType2\r/BaseFont /" + baseFont +
        "\r/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\r"
        "/FontDescriptor " +
        num(descriptor) + " 0 R\r/DW 1000\r/W [1 [" + widths + "]]\r/CIDToGIDMap " + num(cidToGid) +
        " 0 R\r>>\rendobj\r");

    const int* b = f.boundingBox();
    newObject();
    put(num(descriptor) + " 0 obj\r<< /Type /FontDescriptor\r/FontName /" + baseFont +
        "\r/Flags 32\r/FontBBox [" + units(b[0]) + ' ' + units(b[1]) + ' ' + units(b[2]) + ' ' +
        units(b[3]) + "]\r/ItalicAngle 0\r/Ascent " + units(f.ascent()) + "\r/Descent " +
        units(f.descent()) + "\r/CapHeight " + units(f.ascent()) + "\r/StemV 80\r/FontFile2 " +
        num(file) + " 0 R\r>>\rendobj\r");

    // n must equal the number that newObject hands out here. The length covers the data alone, not
    // the line break before endstream.
    auto stream = [this](int n, const QByteArray& extra, const QByteArray& data) {
        newObject();
        put(num(n) + " 0 obj\r<< /Length " + QByteArray::number(data.size()) + extra +
            " >>\rstream\r\n");
        put(data);
        put("\r\nendstream\rendobj\r");
    };
    stream(file, " /Length1 " + QByteArray::number(fontFile.size()), fontFile);

    QByteArray cmap = "/CIDInit /ProcSet findresource begin\r12 dict begin\rbegincmap\r"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\r"
                      "/CMapName /Adobe-Identity-UCS def\r/CMapType 2 def\r"
                      "1 begincodespacerange\r<0000> <FFFF>\rendcodespacerange\r";
    // This map lets a reader turn CIDs back into text for copying and searching. A block may hold
    // at most 100 entries, so 250 characters are written as blocks of 100, 100 and 50.
    for (std::size_t start = 1; start < cidChars.size(); start += 100) {
        const std::size_t end = std::min(cidChars.size(), start + 100);
        cmap += num(int(end - start)) + " beginbfchar\r";
        for (std::size_t cid = start; cid < end; ++cid)
            cmap += '<' + hex4(int(cid)) + "> <" + utf16Hex(cidChars[cid]) + ">\r";
        cmap += "endbfchar\r";
    }
    cmap += "endcmap\rCMapName currentdict /CMap defineresource pop\rend\rend\r";
    stream(toUnicode, QByteArray(), cmap);

    QByteArray map;
    map.reserve(qsizetype(cidChars.size()) * 2);
    for (std::size_t cid = 0; cid < cidChars.size(); ++cid) {
        int g = cid ? f.glyph(cidChars[cid]) : 0;
        // The subset's own numbers (the whole font keeps the font's).
        if (const auto it = numbers.find(g); it != numbers.end())
            g = it->second;
        // Two bytes per CID, high byte first: glyph 300 is stored as 01 2C. A reader finds an
        // entry at twice the CID, so no CID may be left out.
        map += char(g >> 8);
        map += char(g & 0xff);
    }
    stream(cidToGid, QByteArray(), map);
}

void PdfDocument::endDocument()
{
    closePage();
    const int outlines = newObject();
    put(num(outlines) + " 0 obj\r<< /Type /Outlines\r/Count 0\r>>\rendobj\r");
    QByteArray fontList;
    for (const PdfFont& font : m_fonts) {
        QByteArray widths;
        // Computed afresh for each font, because m_widths holds only the font set last.
        for (int code = 0; code < 256; ++code)
            widths += num(charWidth(font.baseFont, font.encoding, uchar(code))) + ' ';
        const int n = newObject();
        put(num(n) + " 0 obj\r<< /Type /Font\r/Subtype /Type1\r/Name /" + font.name.toLatin1() +
            "\r/BaseFont /" + pdfBaseFontName(font.baseFont).toLatin1() + '\r' +
            pdfEncodingEntry(font.encoding) + "/FirstChar 0\r/LastChar 255\r/Widths [" + widths +
            "]\r>>\rendobj\r");
        fontList += '/' + font.name.toLatin1() + ' ' + num(n) + " 0 R ";
    }
    for (const Embedded& e : m_embedded) {
        // A font whose characters were measured but never drawn has only the CID 0 entry and is
        // left out of the file.
        if (e.cidChars.size() <= 1)
            continue;
        // The number must be read before the call below, which moves the counter on by six.
        fontList += '/' + e.resource + ' ' + num(m_objNumber + 1) + " 0 R ";
        writeEmbeddedFont(e, m_objNumber + 1);
    }
    const int resources = newObject();
    put(num(resources) + " 0 obj\r<< /Font <<" + fontList +
        ">> /ProcSet [ /PDF /Text ] >>\rendobj\r");
    const int pages = newObject();
    QByteArray kids;
    // The page objects follow directly after this one, so their numbers are known in advance: if
    // it is object 12, three pages are 13, 14 and 15. Nothing may create an object in between.
    for (qsizetype k = 0; k < m_pages.size(); ++k)
        kids += num(pages + 1 + int(k)) + " 0 R ";
    put(num(pages) + " 0 obj\r<< /Type /Pages\r/Count " + num(int(m_pages.size())) + "\r/Kids [" +
        kids + "]\r>>\rendobj\r");
    for (const int content : std::as_const(m_pages)) {
        const int n = newObject();
        put(num(n) + " 0 obj\r<< /Type /Page\r/Parent " + num(pages) + " 0 R\r/Resources " +
            num(resources) + " 0 R\r/MediaBox [" + box(mediaBox) + "]\r/TrimBox [" + box(trimBox) +
            "]\r/Contents " + num(content) + " 0 R\r>>\rendobj\r");
    }
    const int catalog = newObject();
    put(num(catalog) + " 0 obj\r<< /Type /Catalog \r/Pages " + num(pages) + " 0 R \r/Outlines " +
        num(outlines) + " 0 R \r>>\rendobj\r");
    const qint64 xref = position();
    QByteArray table = "xref\r0 " + num(m_objNumber + 1) + "\r0000000000 65535 f \r";
    // Each entry must be exactly 20 bytes, since readers find entries by multiplication: offset 17
    // becomes ten digits, 0000000017, then the generation, n, a blank and a carriage return.
    for (const qint64 offset : m_offsets)
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \r";
    put(table);
    // Size is one more than the highest object number because entry 0, the head of the free list,
    // counts too. startxref gives the table's own offset, taken before it was written.
    put("trailer\r<< /Size " + num(m_objNumber + 1) + "\r/Root " + num(catalog) +
        " 0 R\r>>\rstartxref\r" + QByteArray::number(xref) + "\r%%EOF");
}

} // namespace calvenor::exporter
