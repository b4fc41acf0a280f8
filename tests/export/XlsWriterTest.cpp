// Byte-level tests of the XLS writer: records, the shared string table, styles, format codes
// and whole workbooks read back from their compound file.
#include "ExportTestSupport.h"
#include "XlsTestSupport.h"

#include "export/xls/XlsFormatCodes.h"
#include "export/xls/XlsRecords.h"
#include "export/xls/XlsSharedStrings.h"
#include "export/xls/XlsStyles.h"
#include "export/xls/XlsCompoundFile.h"
#include "export/xls/XlsExporter.h"
#include "platform/Error.h"
#include "platform/IniFile.h"

#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <sys/stat.h>

using namespace calvenor::exporter;
using namespace calvenor::exporter::xls;
using namespace calvenor::exporter::test;
using namespace calvenor::text;

namespace {

// Runs the callback on a stream built without a device and hands back what it collected, so most
// tests here can compare exact bytes without a file.
QByteArray written(const std::function<void(RecordStream&)>& write)
{
    RecordStream out;
    write(out);
    return out.bytes();
}

// --- records ------------------------------------------------------------------------------

TEST(XlsRecords, FixedAndCellRecordsHaveTheirBytes)
{
    struct Case
    {
        const char* what;
        std::function<void(RecordStream&)> write;
        const char* hex;
    };
    // Numbers are little-endian and a record opens with its id and body length, two bytes apiece.
    // In the LABELSST case the cell is row 65535, column 255, format 16, and the string index
    // 70000 is 0x00011170, hence 70 11 01 00. The FORMAT body is 15 bytes (0F 00): index 2,
    // character count 2, flag 1 and five characters of two bytes.
    const Case cases[] = {
        {"worksheet BOF", [](RecordStream& o) { o.record(ridBof, bofBody(kBofWorksheet)); },
         "09 08 10 00 00 06 10 00 BB 0D CC 07 00 00 00 00 06 02 00 00"},
        {"NUMBER", [](RecordStream& o) { o.number(1, 2, 15, 1.5); },
         "03 02 0E 00 01 00 02 00 0F 00 00 00 00 00 00 00 F8 3F"},
        {"LABELSST", [](RecordStream& o) { o.labelSst(65535, 255, 16, 70000); },
         "FD 00 0A 00 FF FF FF 00 10 00 70 11 01 00"},
        {"BLANK", [](RecordStream& o) { o.blank(3, 4, 17); }, "01 02 06 00 03 00 04 00 11 00"},
        {"BOOLERR true", [](RecordStream& o) { o.boolErr(0, 1, 15, true); },
         "05 02 08 00 00 00 01 00 0F 00 01 00"},
        {"BOOLERR false", [](RecordStream& o) { o.boolErr(0, 1, 15, false); },
         "05 02 08 00 00 00 01 00 0F 00 00 00"},
        {"word record", [](RecordStream& o) { o.wordRecord(ridCodePage, 1252); },
         "42 00 02 00 E4 04"},
        {"empty EOF", [](RecordStream& o) { o.emptyRecord(ridEof); }, "0A 00 00 00"},
        {"FORMAT",
         [](RecordStream& o) { o.record(ridFormat, formatBody(50, QStringLiteral("#,##0"))); },
         "1E 04 0F 00 32 00 05 00 01 23 00 2C 00 23 00 23 00 30 00"},
    };
    // Both sides go through toHex, so spacing in the expected text doesn't matter and a failure
    // prints readable bytes.
    for (const Case& c : cases)
        EXPECT_EQ(written(c.write).toHex(' '), hexBytes(c.hex).toHex(' ')) << c.what;
}

TEST(XlsRecords, LongBodiesGoOnInContinueRecords)
{
    QByteArray body(20000, '\0');
    // The pattern repeats after 256 bytes, and 8220 is not a multiple of 256, so a piece that was
    // dropped, repeated or swapped would break the joined comparison below.
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 7);
    const auto recs = parseRecords(written([&](RecordStream& o) { o.longRecord(0x00EC, body); }));
    // The body is cut at 8220 bytes: 8220 + 8220 + 3560 = 20000. Only the first piece carries the
    // record's own id. The size check is an ASSERT because the lines after it index three records.
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].id, 0x00EC);
    EXPECT_EQ(recs[1].id, ridContinue);
    EXPECT_EQ(recs[2].id, ridContinue);
    EXPECT_EQ(recs[0].body.size(), 8220);
    EXPECT_EQ(recs[1].body.size(), 8220);
    EXPECT_EQ(recs[2].body.size(), 3560);
    EXPECT_EQ(recs[0].body + recs[1].body + recs[2].body, body);
}

TEST(XlsRecords, PatchRewritesBytesAlreadyFlushed)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    RecordStream out(&file, file.fileName());
    // A 14-byte placeholder to be patched later. With its 4-byte header it fills file offsets 0 to
    // 17, so the first NUMBER record starts at 18.
    out.record(ridDimensions, Body(14).zeros(14));
    for (int i = 0; i < 20000; ++i) // well past the buffer, so the start is on disk
        out.number(i, 0, 15, i);
    // Offset 4 counts from the start of the stream and is the first body byte, just past the
    // header. The patch keeps the length, so nothing after it moves.
    out.patch(4, Body(4).u32(0xA1B2C3D4).data());
    // Needed before reading: the patch or the last records may still be in the stream's buffer.
    out.flush();
    file.seek(0);
    const QByteArray all = file.readAll();
    // A NUMBER record is also 18 bytes: header 4, row, column and format 6, double 8. The file is
    // 360018 bytes, and a patch that appended instead of overwriting would make it longer.
    EXPECT_EQ(all.size(), 18 + 20000 * 18);
    EXPECT_EQ(u32At(all, 4), 0xA1B2C3D4u);
    // Skipping 10 bytes into the last record passes the header and the three cell words and lands
    // on the double, which shows that the patch left the write position at the end intact.
    EXPECT_EQ(f64At(all, 18 + 19999 * 18 + 10), 19999.0);
}

// --- shared strings -----------------------------------------------------------------------

TEST(XlsSharedStrings, SmallTableHasItsBytes)
{
    XlsSharedStrings sst;
    EXPECT_EQ(sst.addString(QStringLiteral("a")), 0u);
    EXPECT_EQ(sst.addString(QStringLiteral("A")), 1u); // case-sensitive
    EXPECT_EQ(sst.addString(QStringLiteral("a")), 0u);
    // The total counts each addString call, repeats included, while the distinct count is the
    // number of strings stored. Both go into the table's header, in that order.
    EXPECT_EQ(sst.totalCount(), 3u);
    EXPECT_EQ(sst.distinctCount(), 2u);
    // The body is 0x12 = 18 bytes: two 4-byte counts, then two strings of 5 bytes, made of count
    // 2, flag 1 and one 16-bit character.
    EXPECT_EQ(
        written([&](RecordStream& o) { sst.writeSST(o); }).toHex(' '),
        hexBytes("FC 00 12 00 03 00 00 00 02 00 00 00 01 00 01 61 00 01 00 01 41 00").toHex(' '));
    // A table without strings is still written, as a record holding just the two zero counts.
    XlsSharedStrings empty;
    EXPECT_EQ(written([&](RecordStream& o) { empty.writeSST(o); }).toHex(' '),
              hexBytes("FC 00 08 00 00 00 00 00 00 00 00 00").toHex(' '));
}

// Reads an SST back the way a reader must: strings may continue in the next record, where
// the piece starts with a flag byte.
std::vector<QString> readSst(const std::vector<BiffRecord>& recs)
{
    std::vector<QString> out;
    size_t r = 0;
    // The first 8 bytes are the total and distinct counts; the strings begin after them.
    qsizetype at = 8;
    const quint32 distinct = u32At(recs[0].body, 4);
    for (quint32 i = 0; i < distinct; ++i) {
        // A string that begins exactly at a record boundary opens the next record with its
        // ordinary count and flag. The extra flag byte appears only when a string's characters are
        // cut, which is handled further down.
        if (at >= recs[r].body.size()) {
            ++r;
            at = 0;
        }
        const QByteArray* b = &recs[r].body;
        int count = u16At(*b, at);
        // Flag 1 means 16-bit characters with no formatting runs, so the header is 3 bytes and the
        // text takes two bytes per character.
        EXPECT_EQ((*b)[at + 2], 1);
        at += 3;
        QString s;
        while (count > 0) {
            if (at >= b->size()) {
                ++r;
                b = &recs[r].body;
                EXPECT_EQ(recs[r].id, ridContinue);
                EXPECT_EQ((*b)[0], 1) << "continued piece starts with the flag byte";
                // Reading resumes after the flag byte; the character count isn't repeated, so
                // count keeps what was left from the earlier record.
                at = 1;
            }
            // Takes the characters that fit in the rest of this record, or fewer if the string
            // ends sooner.
            const int n = qMin<int>(count, int((b->size() - at) / 2));
            EXPECT_GT(n, 0) << "a record ends inside a character";
            for (int k = 0; k < n; ++k)
                s += QChar(u16At(*b, at + 2 * k));
            at += 2 * n;
            count -= n;
        }
        out.push_back(s);
    }
    return out;
}

TEST(XlsSharedStrings, LongTablesSplitIntoContinueRecords)
{
    struct Case
    {
        const char* what;
        std::vector<QString> strings;
    };
    std::vector<QString> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back(QString(2000, QChar(u'a' + i % 26)) +
                       QString::number(i).rightJustified(4, u'0').right(0));
    // Writing the number over the first four characters keeps the length at 2000 and makes the
    // strings distinct. With only 26 different letters the table would merge them, and the list
    // read back would not equal the list put in.
    for (int i = 0; i < 3000; ++i)
        many[size_t(i)].replace(0, 4, QString::number(i).rightJustified(4, u'0'));
    // 10000 characters take 20000 bytes, more than two full records, so this string must be cut
    // more than once. The values from 0x4E00 up can't be stored in one byte per character.
    QString longOne;
    for (int i = 0; i < 10000; ++i)
        longOne += QChar(0x4E00 + i % 500);
    const Case cases[] = {
        {"3000 strings of 2000 characters", many},
        {"one string of 10000 characters between short ones",
         {QStringLiteral("x"), longOne, QStringLiteral("y")}},
        {"a long string first", {longOne}},
    };
    for (const Case& c : cases) {
        XlsSharedStrings sst;
        for (const QString& s : c.strings)
            sst.addString(s);
        const QByteArray bytes = written([&](RecordStream& o) { sst.writeSST(o); });
        const auto recs = parseRecords(bytes);
        ASSERT_GT(recs.size(), 1u) << c.what;
        EXPECT_EQ(recs[0].id, ridSst) << c.what;
        qsizetype sum = 0;
        for (const BiffRecord& r : recs) {
            // BIFF8 limits a record body to 8224 bytes, and that holds for the SST record and its
            // CONTINUE records alike.
            EXPECT_LE(r.body.size(), 8224) << c.what;
            EXPECT_GT(r.body.size(), 0) << c.what;
            sum += 4 + r.body.size();
        }
        EXPECT_EQ(sum, bytes.size()) << c.what << ": every header gives the bytes that follow";
        // The comparison covers order as well as text: strings must come out in the order they
        // were first added, since cells refer to them by index.
        EXPECT_EQ(readSst(recs), c.strings) << c.what;
    }
    // Two 4003-byte strings fill a record, the third opens a CONTINUE record.
    XlsSharedStrings sst;
    // A string takes 2 + 1 + 4000 = 4003 bytes. Two of them and the counts make 8014, which leaves
    // 210 bytes free, yet the third string isn't split to fill them. Its record is exactly 4003
    // bytes, so it has its own header and no continuation flag.
    for (int i = 0; i < 3; ++i)
        sst.addString(many[size_t(i)]);
    const auto recs = parseRecords(written([&](RecordStream& o) { sst.writeSST(o); }));
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].body.size(), 8 + 2 * 4003);
    EXPECT_EQ(recs[1].body.size(), 4003);
}

// --- styles -------------------------------------------------------------------------------

TEST(XlsStyles, RegistryDeduplicatesFontsFormatsAndXFs)
{
    StyleRegistry reg;
    const XlsFont dataFont;
    XlsFormat bold;
    bold.font.bold = true;
    // General or an empty code with no format object gives the default XF and registers nothing,
    // which the empty list below confirms. These calls must come before the others for that check
    // to hold.
    EXPECT_EQ(reg.getXFIndex(QStringLiteral("General"), nullptr, dataFont), kDefaultXF);
    EXPECT_EQ(reg.getXFIndex(QString(), nullptr, dataFont), kDefaultXF);
    EXPECT_TRUE(reg.xfs().empty());
    // Own XFs are numbered from 16, after the 16 that writeXFs puts out first. Asking again for
    // the same code and format returns the earlier index.
    EXPECT_EQ(reg.getXFIndex(QStringLiteral("#,##0"), &bold, dataFont), 16);
    EXPECT_EQ(reg.getXFIndex(QStringLiteral("0.00"), &bold, dataFont), 17);
    EXPECT_EQ(reg.getXFIndex(QStringLiteral("#,##0"), &bold, dataFont), 16);
    XlsFormat plain;
    // A format object, even one left at its defaults, gets an XF of its own instead of the default
    // one.
    EXPECT_EQ(reg.getXFIndex(QStringLiteral("General"), &plain, dataFont), 18);
    EXPECT_EQ(reg.getXFIndex(QStringLiteral("General"), &plain, dataFont), 18);
    ASSERT_EQ(reg.fonts().size(), 1u);
    // Four fonts are written before the registered ones, but the first registered font has index
    // 5, because BIFF leaves out font index 4. The bold font is therefore record 4 and index 5.
    EXPECT_EQ(reg.fonts()[0].index, 5);
    ASSERT_EQ(reg.formats().size(), 2u);
    // Own number formats start at 50, above the built-in codes, which end at 49.
    EXPECT_EQ(reg.formats()[0].index, 50);
    EXPECT_EQ(reg.formats()[1].index, 51);

    // Fonts, formats and XFs as they go into the globals.
    const auto recs = parseRecords(written([&](RecordStream& o) {
        reg.writeFonts(o);
        reg.writeFormats(o);
        reg.writeXFs(o);
    }));
    // Records 0 to 4 are fonts, 5 and 6 formats, 7 to 22 the fixed XFs and 23 to 25 the registered
    // ones, so XF n is record n + 7. The literal indexes below depend on this order of writing.
    ASSERT_EQ(recs.size(), 5u + 2u + 16u + 3u);
    EXPECT_EQ(
        recs[0].body.toHex(' '),
        hexBytes("C8 00 00 00 08 00 90 01 00 00 00 00 01 00 05 01 61 00 72 00 69 00 61 00 6C 00")
            .toHex(' '));
    // The bold font differs from the first one only in its weight: BC 02 is 700, 90 01 is 400.
    EXPECT_EQ(
        recs[4].body.toHex(' '),
        hexBytes("C8 00 00 00 08 00 BC 02 00 00 00 00 01 00 05 01 61 00 72 00 69 00 61 00 6C 00")
            .toHex(' '));
    EXPECT_EQ(recs[6].body.toHex(' '),
              hexBytes("33 00 04 00 01 30 00 2E 00 30 00 30 00").toHex(' '));
    EXPECT_EQ(recs[7].body.toHex(' '),
              hexBytes("00 00 00 00 F5 FF 20 00 00 00 00 00 00 00 00 00 00 00 C0 20").toHex(' '));
    EXPECT_EQ(recs[8].body.toHex(' '),
              hexBytes("01 00 00 00 F5 FF 20 00 00 F4 00 00 00 00 00 00 00 00 C0 20").toHex(' '));
    EXPECT_EQ(recs[22].body.toHex(' '),
              hexBytes("01 00 00 00 01 00 20 00 00 00 00 00 00 00 00 00 00 00 C0 20").toHex(' '));
    // XF 16 joins the two registries: 05 00 is the bold font's index and 32 00 is format 50.
    EXPECT_EQ(recs[23].body.toHex(' '),
              hexBytes("05 00 32 00 01 00 20 00 00 58 00 00 00 00 00 00 00 00 09 04").toHex(' '));
    EXPECT_EQ(recs[25].body.toHex(' '),
              hexBytes("01 00 00 00 01 00 20 00 00 50 00 00 00 00 00 00 00 00 09 04").toHex(' '));
}

TEST(XlsStyles, XFBodiesCarryBordersFillAlignmentAndUnderline)
{
    struct Case
    {
        const char* what;
        std::function<void(XlsFormat&)> set;
        const char* xfHex;
    };
    const Case cases[] = {
        {"left thin red border",
         [](XlsFormat& f) {
             f.borders.left = {XlsBorderStyle::Thin, clrRed};
         },
         "01 00 00 00 01 00 20 00 00 70 01 00 0A 00 00 00 00 00 09 04"},
        {"all four borders",
         [](XlsFormat& f) {
             // Line styles are packed four bits apiece: 21 is left 1 and right 2, 63 is top 3 and
             // bottom 6. Colours take seven bits: 0A 06 is 0x060A = 10 + 12 * 128, red on the left
             // and blue on the right. Likewise 91 04 is 17 + 9 * 128, green on top and white at
             // the bottom.
             f.borders.left = {XlsBorderStyle::Thin, clrRed};
             f.borders.right = {XlsBorderStyle::Medium, clrBlue};
             f.borders.top = {XlsBorderStyle::Dashed, clrGreen};
             f.borders.bottom = {XlsBorderStyle::Double, clrWhite};
         },
         "01 00 00 00 01 00 20 00 00 70 21 63 0A 06 91 04 00 00 09 04"},
        {"both diagonals, the down one's style",
         [](XlsFormat& f) {
             // The record has room for one diagonal style and colour. C0 sets both direction bits,
             // while 62 holds style 3 and colour 8, the dashed black of the down line; the thin
             // red of the up line is not written.
             f.borders.diagDown = {XlsBorderStyle::Dashed, clrBlack};
             f.borders.diagUp = {XlsBorderStyle::Thin, clrRed};
         },
         "01 00 00 00 01 00 20 00 00 70 00 00 00 C0 00 00 62 00 09 04"},
        {"solid yellow fill, centred, wrapped",
         [](XlsFormat& f) {
             // In 1A the low three bits are 2 for centred, 8 is wrap and 10 hex is vertical
             // centre. 04 is the solid pattern, and 0D 05 is 0x050D = 13 + 10 * 128, yellow in
             // front of red.
             f.fill = {clrYellow, XlsPattern::Solid, clrRed};
             f.alignment = {XlsHorizontalAlignment::Center, XlsVerticalAlignment::Center};
             f.wrap = true;
         },
         "01 00 00 00 01 00 1A 00 00 50 00 00 00 00 00 00 00 04 0D 05"},
    };
    for (const Case& c : cases) {
        // A new registry per case, so the format under test is always the first own XF, index 16.
        StyleRegistry reg;
        XlsFormat f;
        c.set(f);
        ASSERT_EQ(reg.getXFIndex(QString(), &f, XlsFont()), 16) << c.what;
        EXPECT_EQ(reg.encodeXF(reg.xfs()[0]).toHex(' '), hexBytes(c.xfHex).toHex(' ')) << c.what;
    }
    // Accounting underlines are written as the file's values, not as ordinals.
    const std::pair<XlsFontUnderline, char> underlines[] = {
        {XlsFontUnderline::None, 0},
        {XlsFontUnderline::Single, 1},
        {XlsFontUnderline::Double, 2},
        {XlsFontUnderline::SingleAccounting, 0x21},
        {XlsFontUnderline::DoubleAccounting, 0x22},
    };
    for (const auto& [u, value] : underlines) {
        XlsFont font;
        font.underline = u;
        // The underline is byte 10 of the font body, after five 2-byte fields: height, options,
        // colour, weight and escapement.
        EXPECT_EQ(fontBody(font)[10], value) << int(u);
    }
}

// --- format codes and titles --------------------------------------------------------------

TEST(XlsFormatCodes, ExporterFormatsBecomeExcelCodes)
{
    // The symbols are set by hand so that the results don't depend on the locale of the machine.
    // The date format is written with slashes on purpose: "ddddd" first becomes "dd/mm/yyyy", and
    // then its slashes become the date separator, giving "dd.mm.yyyy".
    DateSymbols sym;
    sym.dateSeparator = QLatin1Char('.');
    sym.timeSeparator = QLatin1Char(':');
    sym.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    sym.longTimeFormat = QStringLiteral("hh:nn:ss");
    sym.shortTimeFormat = QStringLiteral("hh:nn");
    const std::pair<const char*, const char*> dates[] = {
        {"dd.mm.yyyy hh:nn", "dd.mm.yyyy hh:mm"}, // minutes, not days of the week
        {"dd/mm/yyyy", "dd.mm.yyyy"},             // the locale's date separator
        {"h:nn am/pm", "h:mm AM/PM"},
        {"hh:nn:ss.zzz", "hh:mm:ss.000"},
        {"ddddd t", "dd.mm.yyyy hh:mm"},
        {"c", "dd.mm.yyyy hh:mm:ss"},
        {"yyyy-mm-dd 'at' hh", "yyyy-mm-dd \"at\" hh"},
        {"mmmm d, yyyy", "mmmm d, yyyy"},
    };
    for (const auto& [in, out] : dates)
        EXPECT_EQ(excelDateTimeFormat(QString::fromUtf8(in), sym), QString::fromUtf8(out)) << in;
    // Literal text, including currency signs, ends up in double quotes, while digit placeholders,
    // exponents, percent signs and brackets pass through. Text already in apostrophes only changes
    // its quotes.
    const std::pair<const char*, const char*> numbers[] = {
        {"#,###,##0.00", "#,###,##0.00"},
        {"$#,##0.00", "\"$\"#,##0.00"},
        {"#,##0.00 DM", "#,##0.00 \"DM\""},
        {"#,##0 Kč", "#,##0 \"Kč\""},
        {"0.00E+00", "0.00E+00"},
        {"0%;(0%)", "0%;(0%)"},
        {"'abc'0", "\"abc\"0"},
    };
    for (const auto& [in, out] : numbers)
        EXPECT_EQ(excelNumberFormat(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(XlsSheetTitles, TitlesAreMadeValidAndUnique)
{
    // The list is shared by all the cases, so their order matters: a title can clash with one
    // accepted earlier. "orders" clashes with "Orders" because case is ignored. The second row of
    // x's is cut to 27 to leave room for " (2)" within the limit of 31. An empty title is built
    // from the number passed in, here 7.
    QStringList used;
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Orders"), QStringLiteral("Orders")},
        {QStringLiteral("orders"), QStringLiteral("orders (2)")},
        {QStringLiteral("a/b:c[1]*?\\"), QStringLiteral("a_b_c_1____")},
        {QStringLiteral("'quoted'"), QStringLiteral("_quoted_")},
        {QString(40, QLatin1Char('x')), QString(31, QLatin1Char('x'))},
        {QString(40, QLatin1Char('x')), QString(27, QLatin1Char('x')) + QStringLiteral(" (2)")},
        {QString(), QStringLiteral("Sheet7")},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(XlsExporter::validSheetTitle(in, 7, used), out) << in.toStdString();
}

// --- palette and formatting model --------------------------------------------------------

TEST(XlsPalette, ColoursMapToTheirIndexesAndBack)
{
    struct Case
    {
        XlsColor color;
        int index;
        quint32 rgb;
    };
    const Case cases[] = {
        {clrBlack, 8, 0x000000},    {clrWhite, 9, 0xFFFFFF},          {clrRed, 10, 0xFF0000},
        {clrBrown, 60, 0x993300},   {clrGray80Percent, 63, 0x333333}, {clrColor1, 24, 0x9999FF},
        {clrColor16, 39, 0x0000FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xlsColorIndex(c.color), c.index) << int(c.color);
        EXPECT_EQ(xlsColorRgb(c.color), c.rgb) << int(c.color);
    }
    // Every colour index 8-63 belongs to exactly one colour.
    std::set<int> indexes;
    for (int i = 0; i < kXlsColorCount; ++i)
        indexes.insert(xlsColorIndex(XlsColor(i)));
    // 56 different indexes with 8 as the lowest and 63 as the highest leave no gap, since 63 - 8 +
    // 1 = 56.
    EXPECT_EQ(indexes.size(), 56u);
    EXPECT_EQ(*indexes.begin(), 8);
    EXPECT_EQ(*indexes.rbegin(), 63);
    // Texts read back as the first colour with the same RGB value.
    EXPECT_EQ(colorText(clrWhite), QStringLiteral("clWhite"));
    // The text form keeps the RGB value, not which colour it came from, so clrColor2 returns as
    // clrPlum. Unknown text falls back to black.
    EXPECT_EQ(colorFromText(colorText(clrColor2)), clrPlum);
    EXPECT_EQ(colorFromText(colorText(clrColor9)), clrDarkBlue);
    EXPECT_EQ(colorFromText(colorText(clrOrange)), clrOrange);
    EXPECT_EQ(colorFromText(QStringLiteral("nonsense")), clrBlack);
    EXPECT_EQ(xlsBuiltInFormat(4), QStringLiteral("#,##0.00"));
    EXPECT_EQ(xlsBuiltInFormat(49), QStringLiteral("@"));
    // An index with no built-in code gives an empty string.
    EXPECT_EQ(xlsBuiltInFormat(30), QString());
}

TEST(XlsFormatModel, DefaultsAndSettingsFiles)
{
    XlsFormat f;
    EXPECT_TRUE(f.isDefaultFormat());
    // Changing one fill colour is enough to end the default state, even with the pattern left
    // alone.
    f.fill.foreground = clrWhite;
    EXPECT_FALSE(f.isDefaultFormat());
    XlsOptions options;
    EXPECT_TRUE(options.captionsFormat.font.bold);
    EXPECT_EQ(options.sheetTitle(), QStringLiteral("Sheet 1"));
    // Setting an empty title doesn't clear it but falls back to "Sheet1", without the space of the
    // initial title.
    options.setSheetTitle(QString());
    EXPECT_EQ(options.sheetTitle(), QStringLiteral("Sheet1"));

    QTemporaryDir dir;
    calvenor::IniFile ini(dir.filePath("formats.ini"));
    XlsFieldFormat saved;
    saved.fieldName = QStringLiteral("price");
    saved.width = 12;
    saved.aggregate = XlsAggregate::Avg;
    // Chosen because clrDarkBlue has the same RGB value, so the round trip has to change the
    // colour's name.
    saved.font.color = clrColor9;
    saved.font.bold = true;
    saved.font.underline = XlsFontUnderline::DoubleAccounting;
    saved.borders.top = {XlsBorderStyle::Thick, clrOrange};
    saved.fill = {clrLightYellow, XlsPattern::Chess, clrTeal};
    saved.alignment = {XlsHorizontalAlignment::Right, XlsVerticalAlignment::Top};
    saved.saveToIni(ini, QStringLiteral("Field"));
    XlsFieldFormat loaded;
    loaded.loadFromIni(ini, QStringLiteral("Field"));
    EXPECT_EQ(loaded.aggregate, XlsAggregate::Avg);
    EXPECT_EQ(loaded.width, 0);                // widths are not stored
    EXPECT_EQ(loaded.font.color, clrDarkBlue); // the first colour with that RGB value
    EXPECT_TRUE(loaded.font.bold);
    EXPECT_EQ(loaded.font.underline, XlsFontUnderline::DoubleAccounting);
    EXPECT_EQ(loaded.borders.top, saved.borders.top);
    EXPECT_EQ(loaded.fill, saved.fill);
    EXPECT_EQ(loaded.alignment, saved.alignment);
    XlsFormat fresh;
    // Loading a section that doesn't exist must leave the defaults in place.
    fresh.loadFromIni(ini, QStringLiteral("Missing"));
    EXPECT_TRUE(fresh.isDefaultFormat());
}

} // namespace

// A workbook file is an export: it gets the mode the user's umask gives new files.
TEST(XlsCompoundFile, FileModeFollowsTheUmask)
{
    QTemporaryDir dir;
    // The three rounds write to the same path, so from the second on a workbook already exists.
    // After 077 has left it at 0600, the 002 round must still produce 0664, so the mode can't
    // simply be carried over from the old file.
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        // The umask belongs to the whole process. It is put back right after the write, before an
        // ASSERT can leave the test, so that later tests don't inherit it.
        const mode_t saved = ::umask(mask);
        const QString path = dir.filePath(QStringLiteral("book.xls"));
        writeWorkbookFile(
            path, [](QIODevice& device) { device.write("x", 1); }, nullptr);
        ::umask(saved);
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // New files start from 0666 and the mask removes bits: 022 gives 0644, 077 gives 0600.
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    }
}
