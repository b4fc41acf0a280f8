/*
 * Builds a table of 256 codes for each of the four encodings a standard PDF font can have here,
 * and answers from it which character a byte shows and which byte shows a character. A table
 * starts from printable ASCII or from another table and overwrites codes; a 0 means the code shows
 * nothing. The tables and their reverse lookups are built together on the first query and then
 * shared. PDFDocEncoding's table and its dictionary entry come from one list, so bytes and file
 * agree.
 */
#include "export/writers/PdfEncodings.h"

#include <QHash>

#include <array>
#include <utility>

namespace calvenor::exporter {

namespace {

using Table = std::array<char16_t, 256>;

// Printable ASCII as it stands; every other code shows nothing until a table sets it.
Table asciiTable()
{
    Table t{};
    for (int c = 0x20; c <= 0x7e; ++c)
        t[std::size_t(c)] = char16_t(c);
    return t;
}

// Fills consecutive codes from first on. A 0 takes up a code too and so keeps the entries after it
// in place: in winAnsi() it leaves 0x81 blank and 0x201A lands on 0x82. The list must end by code
// 0xFF, as the index is not checked.
void set(Table& t, int first, std::initializer_list<char16_t> chars)
{
    for (const char16_t c : chars)
        t[std::size_t(first++)] = c;
}

Table winAnsi()
{
    Table t = asciiTable();
    set(t, 0x80,
        {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
         0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
         0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178});
    // From here on a code equals its Unicode value: 0xE9 shows U+00E9.
    for (int c = 0xa0; c <= 0xff; ++c)
        t[std::size_t(c)] = char16_t(c);
    return t;
}

// The standard Latin fonts' own encoding: quotes at 0x27 and 0x60 are the typographic ones.
Table standard()
{
    Table t = asciiTable();
    // The straight signs these two codes have in ASCII move up: U+0027 to 0xA9 and U+0060 to 0xC1.
    t[0x27] = 0x2019;
    t[0x60] = 0x2018;
    set(t, 0xa1,
        {0x00A1, 0x00A2, 0x00A3, 0x2044, 0x00A5, 0x0192, 0x00A7, 0x00A4, 0x0027, 0x201C, 0x00AB,
         0x2039, 0x203A, 0xFB01, 0xFB02});
    set(t, 0xb1,
        {0x2013, 0x2020, 0x2021, 0x00B7, 0, 0x00B6, 0x2022, 0x201A, 0x201E, 0x201D, 0x00BB, 0x2026,
         0x2030, 0, 0x00BF});
    set(t, 0xc1,
        {0x0060, 0x00B4, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x00A8, 0, 0x02DA, 0x00B8, 0,
         0x02DD, 0x02DB, 0x02C7, 0x2014});
    t[0xe1] = 0x00C6;
    t[0xe3] = 0x00AA;
    set(t, 0xe8, {0x0141, 0x00D8, 0x0152, 0x00BA});
    t[0xf1] = 0x00E6;
    t[0xf5] = 0x0131;
    set(t, 0xf8, {0x0142, 0x00F8, 0x0153, 0x00DF});
    return t;
}

// Mac OS Roman as far as the standard Latin fonts have the glyphs (the mathematical signs
// and the Apple logo are not among them).
Table macRoman()
{
    Table t = asciiTable();
    set(t, 0x80,
        {0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4,
         0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF,
         0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020,
         0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4,
         0x00A8, 0,      0x00C6, 0x00D8, 0,      0x00B1, 0,      0,      0x00A5, 0x00B5, 0,
         0,      0,      0,      0,      0x00AA, 0x00BA, 0,      0x00E6, 0x00F8, 0x00BF, 0x00A1,
         0x00AC, 0,      0x0192, 0,      0,      0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3,
         0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0,
         0x00FF, 0x0178, 0x2044, 0x00A4, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A,
         0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC,
         0x00D3, 0x00D4, 0,      0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF,
         0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7});
    return t;
}

// PDFDocEncoding's codes that differ from WinAnsiEncoding, with their glyph names.
struct Renamed
{
    int code;
    char16_t c;
    const char* glyph;
};
constexpr Renamed PdfDocRenamed[] = {
    {0x18, 0x02D8, "breve"},
    {0x19, 0x02C7, "caron"},
    {0x1a, 0x02C6, "circumflex"},
    {0x1b, 0x02D9, "dotaccent"},
    {0x1c, 0x02DD, "hungarumlaut"},
    {0x1d, 0x02DB, "ogonek"},
    {0x1e, 0x02DA, "ring"},
    {0x1f, 0x02DC, "tilde"},
    {0x80, 0x2022, "bullet"},
    {0x81, 0x2020, "dagger"},
    {0x82, 0x2021, "daggerdbl"},
    {0x83, 0x2026, "ellipsis"},
    {0x84, 0x2014, "emdash"},
    {0x85, 0x2013, "endash"},
    {0x86, 0x0192, "florin"},
    {0x87, 0x2044, "fraction"},
    {0x88, 0x2039, "guilsinglleft"},
    {0x89, 0x203A, "guilsinglright"},
    {0x8a, 0x2212, "minus"},
    {0x8b, 0x2030, "perthousand"},
    {0x8c, 0x201E, "quotedblbase"},
    {0x8d, 0x201C, "quotedblleft"},
    {0x8e, 0x201D, "quotedblright"},
    {0x8f, 0x2018, "quoteleft"},
    {0x90, 0x2019, "quoteright"},
    {0x91, 0x201A, "quotesinglbase"},
    {0x92, 0x2122, "trademark"},
    {0x93, 0xFB01, "fi"},
    {0x94, 0xFB02, "fl"},
    {0x95, 0x0141, "Lslash"},
    {0x96, 0x0152, "OE"},
    {0x97, 0x0160, "Scaron"},
    {0x98, 0x0178, "Ydieresis"},
    {0x99, 0x017D, "Zcaron"},
    {0x9a, 0x0131, "dotlessi"},
    {0x9b, 0x0142, "lslash"},
    {0x9c, 0x0153, "oe"},
    {0x9d, 0x0161, "scaron"},
    {0x9e, 0x017E, "zcaron"},
    {0x9f, 0, ".notdef"},
    {0xa0, 0x20AC, "Euro"},
    {0xad, 0, ".notdef"},
};

Table pdfDoc()
{
    // The list replaces the whole of 0x80 to 0x9F, so U+0178 moves from 0x9F to 0x98; without the
    // 0 entry at 0x9F it would have both codes. The euro sign takes 0xA0, which leaves U+00A0
    // without a code here.
    Table t = winAnsi();
    for (const Renamed& r : PdfDocRenamed)
        t[std::size_t(r.code)] = r.c;
    return t;
}

struct Encoding
{
    Table codes;
    QHash<char32_t, uchar> reverse;

    // Walks the codes downwards because insert() replaces an earlier value, so the lowest code
    // stays. Codes that show nothing get no entry.
    explicit Encoding(Table t) : codes(t)
    {
        // The lowest code of a character shown twice (WinAnsi's blank at 0x20 and 0xA0).
        for (int code = 255; code >= 0; --code)
            if (codes[std::size_t(code)])
                reverse.insert(codes[std::size_t(code)], uchar(code));
    }
};

const Encoding& encodingOf(PdfEncoding e)
{
    // The order must follow the numeric values of PdfEncoding, because the value is the index. The
    // array is built once and lives until the program ends, so the returned references stay valid.
    // A value out of range gets WinAnsi.
    static const Encoding encodings[] = {Encoding(standard()), Encoding(winAnsi()),
                                         Encoding(macRoman()), Encoding(pdfDoc())};
    const int i = int(e);
    return encodings[i >= 0 && i < PdfEncodingCount ? i : int(PdfEncoding::WinAnsi)];
}

} // namespace

char32_t pdfEncodingChar(PdfEncoding encoding, uchar code)
{
    return encodingOf(encoding).codes[code];
}

int pdfEncodeChar(PdfEncoding encoding, char32_t c)
{
    const Encoding& e = encodingOf(encoding);
    // The comparison with the table catches the two ASCII codes Standard changes: 0x27 holds
    // U+2019 there, so U+0027 goes on to the lookup and comes back as 0xA9.
    if (c >= 0x20 && c <= 0x7e && e.codes[c] == c)
        return int(c);
    const auto it = e.reverse.constFind(c);
    return it == e.reverse.constEnd() ? -1 : int(it.value());
}

QByteArray pdfEncodingEntry(PdfEncoding encoding)
{
    switch (encoding) {
    case PdfEncoding::Standard:
        return {};
    case PdfEncoding::MacRoman:
        return "/Encoding /MacRomanEncoding\r";
    case PdfEncoding::PdfDoc: {
        QByteArray differences;
        int next = -1;
        for (const Renamed& r : PdfDocRenamed) {
            // A number is written only where the codes jump, and the names after it take the codes
            // that follow: 24 /breve ... /tilde 128 /bullet ... /Euro 173 /.notdef.
            if (r.code != next)
                differences += QByteArray::number(r.code) + ' ';
            differences += '/' + QByteArray(r.glyph) + ' ';
            next = r.code + 1;
        }
        return "/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [" +
               differences + "] >>\r";
    }
    // Shares the return below with values outside the enumerators, the same fallback as in
    // encodingOf().
    case PdfEncoding::WinAnsi:
        break;
    }
    return "/Encoding /WinAnsiEncoding\r";
}

} // namespace calvenor::exporter
