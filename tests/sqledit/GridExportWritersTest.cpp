/*
 * Checks the grid export code by writing small tables and comparing the result with exact expected
 * bytes, markup or records. The first group covers style hashing, style sharing, the writer
 * registry and the encoding helpers. The second writes HTML, XML and text files to a temporary
 * directory and reads them back. The last takes the XLS workbook stream from memory, splits it
 * into BIFF records and looks cells up by column and row. Styles are shared between writers
 * through a manager chosen by file name, so the style indices expected here depend on which names
 * a test uses and on the order of its calls.
 */
#include "GridExportTestSupport.h"
#include "QtPrinters.h"

#include "sqledit/gridexport/GridCellTable.h"
#include "sqledit/gridexport/GridCompoundFile.h"
#include "sqledit/gridexport/GridExport.h"
#include "sqledit/gridexport/GridExportError.h"
#include "sqledit/gridexport/GridStyleManager.h"
#include "sqledit/gridexport/GridXlsWriter.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;
using namespace calvenor::test;

namespace {

// A file that can't be opened and an empty file both give an empty array, so a test that must tell
// them apart checks for the file's existence as well.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the callable and gives the message of the Error it throws, or an empty string if it returns
// normally. Other exception types pass through and fail the test.
template <typename F> QString errorOf(F&& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// --- framework ------------------------------------------------------------------------------

TEST(GridExportFramework, StyleHashRotatesAndXors)
{
    EXPECT_EQ(styleHash(QByteArray("\x01", 1)), 1u);
    // Each byte rotates the hash left by five bits and is then XORed in: 1 becomes 32, and 32 ^ 2
    // is 34.
    EXPECT_EQ(styleHash(QByteArray("\x01\x02", 2)), (1u << 5) ^ 2u);
    // Seven bytes are enough to make the rotation wrap. The first is rotated six more times, 30
    // bits in all, so six of its eight set bits come round to the low end; a plain shift would
    // lose them.
    const QByteArray seven(7, '\xFF');
    std::uint32_t h = 0;
    // The cast to an unsigned byte matters where char is signed: 0xFF would otherwise widen to
    // 0xFFFFFFFF and flip the upper 24 bits of the hash.
    for (char c : seven)
        h = ((h << 5) | (h >> 27)) ^ std::uint8_t(c);
    EXPECT_EQ(styleHash(seven), h);
}

TEST(GridExportFramework, StylesAreTheSameOnlyByteForByte)
{
    // Takes a reference that the release at the end gives back. Index 0 below relies on no styles
    // being left under this name by anything else in the same run.
    GridStyleManager* m = GridStyleManager::acquire(QStringLiteral("dedupe.html"));
    GridCellStyle a = defaultCellStyle();
    a.setFaceName(QStringLiteral("Arial"));
    GridCellStyle b = defaultCellStyle();
    b.setFaceName(QStringLiteral("Arial"));
    EXPECT_EQ(m->addStyle(a), 0);
    EXPECT_EQ(m->addStyle(b), 0);
    // Same face name, other bytes after its NUL: another style.
    GridCellStyle c = b;
    c.fontName[20] = 'x';
    EXPECT_EQ(c.faceName(), QStringLiteral("Arial"));
    EXPECT_EQ(m->addStyle(c), 1);
    GridCellStyle d = a;
    d.borders[GridCellStyle::Down].width = 2;
    EXPECT_EQ(m->addStyle(d), 2);
    // Adding the first style again after two others still finds index 0, so the search covers all
    // the earlier styles and not just the last one.
    EXPECT_EQ(m->addStyle(a), 0);
    EXPECT_EQ(m->styleCount(), 3);
    GridStyleManager::release(m);
}

TEST(GridExportFramework, WritersOfOneFileShareTheirStyles)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("shared.html"));
    GridHtmlWriter first(name);
    GridCellStyle s = defaultCellStyle();
    s.fontSize = 20;
    EXPECT_EQ(first.addStyle(s), 0);
    {
        GridHtmlWriter second(name);
        // The second writer's opening registers the default style in the shared manager.
        EXPECT_EQ(&second.styles(), &first.styles());
        // The two styles are s, at index 0, and the default one. The second writer therefore gets
        // 0 back for s instead of a new index.
        EXPECT_EQ(first.styles().styleCount(), 2);
        EXPECT_EQ(second.addStyle(s), 0);
        // The count follows the writers' lifetimes: two while both exist, and one again when the
        // inner block destroys the second.
        EXPECT_EQ(first.styles().references(), 2);
    }
    EXPECT_EQ(first.styles().references(), 1);
}

TEST(GridExportFramework, RegistryKeepsTheFirstWriterOfAType)
{
    // Types 1 to 4 already have writers when the test starts, so this registration is refused and
    // must leave both the name and the factory of type 2 alone.
    EXPECT_FALSE(GridExportRegistry::registerProvider(
        2, [](const QString& f) { return std::make_unique<GridTextWriter>(f); }, QString()));
    EXPECT_EQ(GridExportRegistry::displayName(2), QStringLiteral("Export to Web page (*.html)"));
    EXPECT_EQ(GridExportRegistry::displayName(1), QStringLiteral("Export to MS Excel (*.xls)"));
    EXPECT_EQ(GridExportRegistry::displayName(3), QStringLiteral("Export to XML document (*.xml)"));
    EXPECT_EQ(GridExportRegistry::displayName(4), QStringLiteral("Export to text format (*.txt)"));
    QTemporaryDir dir;
    auto writer = GridExportRegistry::create(2, dir.filePath(QStringLiteral("r.html")));
    // An HTML writer here proves that the refused factory, which would make a text writer, was not
    // installed.
    EXPECT_NE(dynamic_cast<GridHtmlWriter*>(writer.get()), nullptr);
    EXPECT_EQ(errorOf([&] { GridExportRegistry::create(5, QStringLiteral("x")); }),
              QStringLiteral("Unsupported export type: 5"));
}

TEST(GridExportFramework, EncodingHelpers)
{
    EXPECT_FALSE(needsEncoding(QStringLiteral("plain Word_1 (x);"), true));
    EXPECT_TRUE(needsEncoding(QStringLiteral("a&b"), true));
    // The flag decides whether markup characters such as the ampersand count; a character outside
    // ASCII needs encoding even without it.
    EXPECT_FALSE(needsEncoding(QStringLiteral("a&b"), false));
    EXPECT_TRUE(needsEncoding(QStringLiteral("caf\u00e9"), false));
    EXPECT_EQ(charsetToCodePage(204), 1251);
    EXPECT_EQ(charsetToCodePage(0), 1252);
    // Charset 204 leads to code page 1251, where bytes C0 and E1 are the Cyrillic letters U+0410
    // and U+0431. Decoding them as Latin-1 would give accented Latin letters instead.
    EXPECT_EQ(ansiToWide(QByteArray("\xC0\xE1"), 204), QStringLiteral("\u0410\u0431"));
    EXPECT_EQ(cssColor(exportRgb(1, 2, 3)), QByteArray("rgb(1,2,3)"));
}

// --- HTML, XML, text ------------------------------------------------------------------------

TEST(GridHtmlWriter, EscapesMergesAndStylesCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.html"));
    {
        GridHtmlWriter w(path);
        w.setTableSize(3, 3, false);
        // Covers the three line endings: CR LF and a lone LF each become one BR, while a lone CR
        // stays in the text as it is.
        w.putWideText(0, 0, QStringLiteral("a<b & \"c\"\r\nd\ne\rf"));
        GridCellStyle s = defaultCellStyle();
        // A side marked as default is written with width 0 and in black, whatever colour is set on
        // it, so the 9,9,9 below must not reach the style sheet. The top side isn't marked and
        // keeps its width of 1.
        s.borders[GridCellStyle::Left].isDefault = true;
        s.borders[GridCellStyle::Left].color = exportRgb(9, 9, 9);
        // The arguments are column, row, number of rows and number of columns. The area starts at
        // (1, 1) and fills the lower right 2 by 2 block, of which only the first cell is written.
        w.styleArea(1, 1, 2, 2, w.addStyle(s));
        w.putInteger(1, 1, 42);
        w.setColSize(0, 30);
        w.writeOutput();
    }
    const QByteArray html = readFile(path);
    EXPECT_TRUE(html.contains(">a&lt;b &amp; &quot;c&quot;<BR>d<BR>e\rf</TD>")) << html.constData();
    EXPECT_TRUE(html.contains("<TD COLSPAN=2 ROWSPAN=2 NOWRAP ALIGN=CENTER CLASS=Style0>42</TD>"));
    EXPECT_EQ(html.count("<TD"), 3 + 9 - 3); // width row, then nine cells less three covered
    // A cell that was never given a style carries index -1 in its class name, and an empty cell is
    // filled with a non-breaking space.
    EXPECT_TRUE(html.contains("CLASS=Style-1>&nbsp</TD>"));
    // Column widths go in a row of their own, of height 0, ahead of the data rows.
    EXPECT_TRUE(html.contains("<TD  WIDTH=30 HEIGHT=0></TD>"));
    EXPECT_TRUE(html.contains(".Style0 { border-style: solid; padding: 3; border-left-width: 0; "
                              "border-top-width: 1;"));
    EXPECT_TRUE(html.contains("border-left-color: rgb(0,0,0);"));
    EXPECT_TRUE(html.startsWith("<HTML>\r\n<HEAD>\r\n"));
    EXPECT_TRUE(html.endsWith("</BODY>\r\n</HTML>"));
}

TEST(GridHtmlWriter, CellTableRefusesBadCellsAndAreas)
{
    // The directory doesn't exist, yet the calls before writeOutput work: the path is not needed
    // until the output is written.
    GridHtmlWriter w(QStringLiteral("/nonexistent/x.html"));
    EXPECT_EQ(errorOf([&] { w.setTableSize(0, 3, true); }),
              QStringLiteral("Invalid column or row count"));
    w.setTableSize(2, 2, true);
    // The last argument of setTableSize turns the borders of the base style on or off: width 1
    // here, and 0 after the second call below.
    EXPECT_EQ(w.baseStyle().borders[0].width, 1);
    EXPECT_EQ(errorOf([&] { w.putInteger(2, 0, 1); }),
              QStringLiteral("The column index 2 out of bounds"));
    EXPECT_EQ(errorOf([&] { w.putInteger(0, -1, 1); }),
              QStringLiteral("The row index -1 out of bounds"));
    // One row by two columns starting at column 1 would reach column 2, which a table of two
    // columns doesn't have.
    EXPECT_EQ(errorOf([&] { w.mergeArea(1, 1, 1, 2); }),
              QStringLiteral("Incorrect union of cells"));
    EXPECT_EQ(errorOf([&] { w.applyStyleIndex(0, 0, 7); }),
              QStringLiteral("Invalid style index 7"));
    EXPECT_EQ(errorOf([&] { w.setColSize(0, -1); }), QStringLiteral("Illegal width of the column"));
    EXPECT_EQ(errorOf([&] { w.setRowSize(0, -1); }), QStringLiteral("Illegal height of the row"));
    w.setTableSize(1, 1, false);
    EXPECT_EQ(w.baseStyle().borders[3].width, 0);
    // No file is created by a writer that fails.
    EXPECT_EQ(errorOf([&] { w.writeOutput(); }),
              QStringLiteral("Can't create the export output file"));
}

TEST(GridXmlWriter, DocumentParsesAndHoldsEveryValue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("My Data.final.xml"));
    // Each dot in the file name becomes an underscore, the one before the extension included, and
    // then .xsl is added. The directory part is kept.
    EXPECT_EQ(GridXmlWriter::stylesheetPath(path),
              dir.filePath(QStringLiteral("My Data_final_xml.xsl")));
    // Six values for two columns and three rows. Value i goes to column i % 2, row i / 2, which is
    // also the order in which the reader meets the cells, so the lists can be compared directly.
    const QStringList values = {QStringLiteral("plain"),
                                QStringLiteral("a&b <c>"),
                                QStringLiteral("caf\u00e9 \u0416"),
                                QString(),
                                QStringLiteral("."),
                                QStringLiteral("x\"y'z")};
    {
        GridXmlWriter w(path);
        w.setTableSize(2, 3, true);
        for (int i = 0; i < values.size(); ++i) {
            w.applyStyle(i % 2, i / 2, defaultCellStyle());
            w.putWideText(i % 2, i / 2, values[i]);
        }
        w.setColSize(0, 50);
        w.setColSize(1, 70);
        w.writeOutput();
    }
    const QByteArray xml = readFile(path);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" "
                               "href=\"My Data_final_xml.xsl\"?>\r\n<CACHE>\r\n<TITLE>My "
                               "Data_final_xml</TITLE>\r\n"));
    EXPECT_TRUE(xml.contains(">plain</CELL>"));
    // Once a text needs encoding, each of its characters is written as a numeric reference, even
    // the letters and the space: a is 97, & is 38, b is 98. The plain text above is left readable.
    EXPECT_TRUE(xml.contains(">&#97;&#38;&#98;&#32;&#60;&#99;&#62;</CELL>"));
    QXmlStreamReader reader(xml);
    QStringList cells;
    QStringList widths;
    int lines = 0;
    // Colours are kept by style Id so that a cell's StyleClass can be looked up in them after the
    // loop.
    QMap<QString, QString> fontColor, background;
    QStringList cellStyles;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("LINE"))
            ++lines;
        if (reader.isStartElement() && reader.name() == QLatin1String("STYLE")) {
            const QString id = reader.attributes().value(QLatin1String("Id")).toString();
            fontColor[id] = reader.attributes().value(QLatin1String("FontColor")).toString();
            background[id] = reader.attributes().value(QLatin1String("BrushBkColor")).toString();
        }
        if (reader.isStartElement() && reader.name() == QLatin1String("CELL")) {
            // The first LINE holds the column widths and no data. Its cells are read past here, or
            // they would shift every index in the cell lists by two.
            if (lines == 1) {
                widths.append(reader.attributes().value(QLatin1String("Width")).toString());
                EXPECT_EQ(reader.attributes().value(QLatin1String("Height")), QLatin1String("0"));
                reader.readElementText();
                continue;
            }
            // The attribute has to be read first: readElementText moves the reader on to the end
            // tag, where the attributes are gone.
            cellStyles.append(reader.attributes().value(QLatin1String("StyleClass")).toString());
            cells.append(reader.readElementText());
        }
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // One line of widths and three rows of data.
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(widths, (QStringList{"50", "70"}));
    QStringList expected = values;
    // The null string is written as a full stop, so it comes back as one.
    expected[3] = QStringLiteral(".");
    EXPECT_EQ(cells, expected);
    // An empty cell and a lone full stop are written in their background colour.
    for (int i : {3, 4}) {
        const QString id = cellStyles[i];
        EXPECT_EQ(fontColor[id], background[id]) << i;
    }
    // Also guards the check above, since two missing colours would compare equal as empty strings:
    // here the two attributes were really found and differ.
    EXPECT_NE(fontColor[cellStyles[0]], background[cellStyles[0]]);
    // The stylesheet beside it is well-formed XML.
    const QByteArray xsl = readFile(dir.filePath(QStringLiteral("My Data_final_xml.xsl")));
    QXmlStreamReader sheet(xsl);
    int templates = 0;
    while (!sheet.atEnd()) {
        sheet.readNext();
        // name() leaves out the namespace prefix, so this matches xsl:template.
        if (sheet.isStartElement() && sheet.name() == QLatin1String("template"))
            ++templates;
    }
    EXPECT_FALSE(sheet.hasError()) << sheet.errorString().toStdString();
    EXPECT_EQ(templates, 12);
    EXPECT_TRUE(xsl.startsWith("<?xml version=\"1.0\"?>\r\n\r\n<xsl:stylesheet"));
    EXPECT_TRUE(xsl.endsWith("</xsl:template>\r\n\r\n</xsl:stylesheet>\r\n"));
}

TEST(GridTextWriter, FixedWidthAndSeparatedLines)
{
    QTemporaryDir dir;
    struct Case
    {
        QStringList separators;
        QByteArray expected;
    };
    // The first separator goes between columns and the other two round each value. With all three
    // empty, columns are padded to two characters more than their widest text: "longer" makes the
    // first 8 wide, and five characters of the merged text make the second 7. With a separator
    // there is no padding, and the covered cell becomes an empty field.
    const Case cases[] = {
        {{"", "", ""}, "name    n      \r\nlonger  2      \r\nmerged-ten         \r\n"},
        {{";", "\"", "\""}, "\"name\";\"n\"\r\n\"longer\";\"2\"\r\n\"merged-ten\";\"\"\r\n"},
        {{",", "", ""}, "name,n\r\nlonger,2\r\nmerged-ten,\r\n"},
    };
    for (const Case& c : cases) {
        // All cases use the same path, so each run must replace the file left by the one before.
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        {
            GridTextWriter w(path);
            for (const QString& s : c.separators)
                w.addSeparator(s);
            // A fourth separator has no effect; none of the expected outputs contains it.
            w.addSeparator(QStringLiteral("ignored"));
            w.setTableSize(2, 3, false);
            w.putWideText(0, 0, QStringLiteral("name"));
            w.putWideText(1, 0, QStringLiteral("n"));
            w.putWideText(0, 1, QStringLiteral("longer"));
            w.putInteger(1, 1, 2);
            w.putWideText(0, 2, QStringLiteral("merged-ten"));
            w.mergeArea(0, 2, 1, 2); // ten characters over two columns: five each
            w.writeOutput();
        }
        EXPECT_EQ(readFile(path), c.expected) << c.separators.join(QLatin1Char('|')).toStdString();
    }
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    // No table size is set, and the file must still be created. The existence check is needed
    // because readFile gives an empty array for a missing file too.
    GridTextWriter w(empty);
    w.writeOutput();
    EXPECT_TRUE(QFile::exists(empty));
    EXPECT_EQ(readFile(empty), QByteArray());
}

// --- XLS ------------------------------------------------------------------------------------

namespace {

struct XlsCells
{
    // Kept in stream order. The position of an XF record in all(0x00E0) is therefore the index by
    // which cells refer to it, and the tests below rely on that.
    QList<BiffRecord> records;
    QMap<QPair<int, int>, BiffRecord> cells; // (col, row)
    QList<BiffRecord> all(quint16 type) const
    {
        QList<BiffRecord> out;
        for (const BiffRecord& r : records) {
            if (r.type == type)
                out.append(r);
        }
        return out;
    }
};

XlsCells parse(const QByteArray& stream)
{
    XlsCells x;
    x.records = biffRecords(stream);
    for (const BiffRecord& r : x.records) {
        // These are the record types that hold one cell: blank, number, label, boolean and shared
        // string. Their bodies start with the row and then the column, so the two are swapped for
        // the (column, row) key. A later record for the same cell replaces an earlier one.
        if (r.type == 0x0201 || r.type == 0x0203 || r.type == 0x0204 || r.type == 0x0205 ||
            r.type == 0x00FD)
            x.cells[{le16(r.body, 2), le16(r.body, 0)}] = r;
    }
    return x;
}

// The text of a LABEL record (8-bit or UTF-16 characters); empty for any other record.
QString labelText(const BiffRecord& r)
{
    // The text starts at offset 9, after row, column, XF index, length and flags, so a shorter
    // body can't hold a label.
    if (r.type != 0x0204 || r.body.size() < 9)
        return {};
    // Counts characters and not bytes: 100 UTF-16 characters take 200 bytes.
    const int length = le16(r.body, 6);
    const char* chars = r.body.constData() + 9;
    if (uchar(r.body[8]) & 1)
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(chars), length);
    return QString::fromLatin1(chars, length);
}

// For NUMBER records only: the value is the eight bytes after row, column and XF index. It is
// copied out because offset 6 need not be aligned for a double.
double number(const BiffRecord& r)
{
    double v = 0;
    std::memcpy(&v, r.body.constData() + 6, 8);
    return v;
}

} // namespace

TEST(GridXlsWriter, TextRecordsByLengthAndCharacters)
{
    QTemporaryDir dir;
    GridXlsWriter w(dir.filePath(QStringLiteral("texts.xls")));
    // Before the table has a size a cell is refused with an error. Once it has one, a cell outside
    // it is skipped without a word, as column 9 shows below.
    EXPECT_EQ(errorOf([&] { w.putInteger(0, 0, 1); }), QStringLiteral("Invalid cell dimension"));
    w.setTableSize(8, 1, true);
    // What decides between label and shared string is the size in bytes, not the number of
    // characters: 100 UTF-16 characters (200 bytes) still fit a label, 200 (400 bytes) don't. The
    // limit lies between the 254 bytes of column 4 and the 256 of column 5. Wide text counts two
    // bytes a character even when it is plain ASCII.
    w.putText(0, 0, QByteArray(300, 'a'));               // shared string
    w.putText(1, 0, QByteArray(100, 'a'));               // 8-bit label
    w.putText(2, 0, QByteArray(100, '\xE9'));            // UTF-16 label
    w.putText(3, 0, QByteArray(200, '\xE9'));            // shared string
    w.putWideText(4, 0, QString(127, QLatin1Char('w'))); // UTF-16 label
    w.putWideText(5, 0, QString(128, QLatin1Char('w'))); // shared string
    w.putValue(6, 0, QVariant(true));                    // boolean
    w.putText(7, 0, QByteArray());                       // nothing
    w.putInteger(9, 0, 5);                               // outside: ignored
    const XlsCells x = parse(w.workbookStream());
    auto type = [&](int col) { return x.cells.value({col, 0}).type; };
    EXPECT_EQ(type(0), 0x00FD);
    EXPECT_EQ(type(1), 0x0204);
    EXPECT_EQ(uchar(x.cells.value({1, 0}).body[8]), 0);
    EXPECT_EQ(type(2), 0x0204);
    EXPECT_EQ(uchar(x.cells.value({2, 0}).body[8]), 1);
    EXPECT_EQ(
        QString::fromUtf16(
            reinterpret_cast<const char16_t*>(x.cells.value({2, 0}).body.constData() + 9), 100),
        QString(100, QChar(0xE9)));
    EXPECT_EQ(type(3), 0x00FD);
    EXPECT_EQ(type(4), 0x0204);
    EXPECT_EQ(type(5), 0x00FD);
    EXPECT_EQ(type(6), 0x0205);
    EXPECT_EQ(type(7), 0x0201);
    EXPECT_EQ(x.all(0x00FC).size(), 1);
    // The string table counts the three texts that were too long for a label: columns 0, 3 and 5.
    EXPECT_EQ(le32(x.all(0x00FC).first().body, 0), 3u);
    EXPECT_EQ(x.all(0x00FF).size(), 1);
}

TEST(GridXlsWriter, NoTextNoStringTable)
{
    QTemporaryDir dir;
    GridXlsWriter w(dir.filePath(QStringLiteral("n.xls")));
    w.setTableSize(2, 2, false);
    w.putDouble(0, 0, 1.25);
    const XlsCells x = parse(w.workbookStream());
    EXPECT_TRUE(x.all(0x00FC).isEmpty());
    EXPECT_TRUE(x.all(0x00FF).isEmpty());
    // 1.25 has an exact binary form, so an exact comparison is right.
    EXPECT_EQ(number(x.cells.value({0, 0})), 1.25);
}

TEST(GridXlsWriter, DatesTakeTheirKindAndFormat)
{
    QTemporaryDir dir;
    GridXlsWriter w(dir.filePath(QStringLiteral("d.xls")));
    w.setTableSize(6, 1, false);
    // Serial 61: the XLS calendar counts 1 January 1900 as 1 and includes a 29 February 1900 that
    // never existed as 60. From 1 March on, serials and real dates agree.
    w.putValue(0, 0, QDate(1900, 3, 1));
    w.putValue(1, 0, QTime(12, 0));
    // The whole part is the day, 45352, and the fraction the time: 6 of 24 hours is 0.25.
    w.putValue(2, 0, QDateTime(QDate(2024, 3, 1), QTime(6, 0)));
    w.putWideText(3, 0, QStringLiteral("text"));
    // Before 1 March 1900 a serial reads back as another day (or none): the date goes as text.
    w.putValue(4, 0, QDate(1900, 2, 28));
    w.putValue(5, 0, QDateTime(QDate(1000, 1, 1), QTime(0, 0, 1)));
    const XlsCells x = parse(w.workbookStream());
    const QList<BiffRecord> xfs = x.all(0x00E0);
    // Follows a cell to its number format: the XF index is at offset 4 of the cell, and the format
    // index at offset 2 of that XF.
    auto format = [&](int col) {
        const int xf = le16(x.cells.value({col, 0}).body, 4);
        return le16(xfs[xf].body, 2);
    };
    EXPECT_EQ(x.cells.value({0, 0}).type, 0x0203);
    EXPECT_EQ(number(x.cells.value({0, 0})), 61.0);
    EXPECT_EQ(format(0), 14);
    EXPECT_EQ(number(x.cells.value({1, 0})), 0.5);
    EXPECT_EQ(format(1), 21);
    EXPECT_EQ(number(x.cells.value({2, 0})), 45352.25);
    EXPECT_EQ(format(2), 22);
    EXPECT_EQ(format(3), 0);
    // One style on a text cell and on a date cell: two XF records.
    EXPECT_NE(le16(x.cells.value({0, 0}).body, 4), le16(x.cells.value({3, 0}).body, 4));
    // Dates sent as text are in year-month-day order; a date with a time also carries
    // milliseconds.
    EXPECT_EQ(labelText(x.cells.value({4, 0})), QStringLiteral("1900-02-28"));
    EXPECT_EQ(labelText(x.cells.value({5, 0})), QStringLiteral("1000-01-01 00:00:01.000"));
}

TEST(GridXlsWriter, MergedRangesGoInRecordsOf1024)
{
    QTemporaryDir dir;
    // Both sides of the limit: 1024 ranges fill one record exactly, with no empty second one, and
    // 1025 leave a single range for the second.
    for (int ranges : {1024, 1025}) {
        GridXlsWriter w(dir.filePath(QStringLiteral("m%1.xls").arg(ranges)));
        w.setTableSize(2, ranges, false);
        // One row by two columns, so each row of the table gives one merged range. The style is
        // the same each time and keeps one index.
        for (int i = 0; i < ranges; ++i)
            w.styleArea(0, i, 1, 2, w.addStyle(defaultCellStyle()));
        const XlsCells x = parse(w.workbookStream());
        const QList<BiffRecord> merged = x.all(0x00E5);
        ASSERT_EQ(merged.size(), ranges == 1024 ? 1 : 2);
        EXPECT_EQ(le16(merged[0].body, 0), 1024);
        if (ranges == 1025) {
            EXPECT_EQ(le16(merged[1].body, 0), 1);
        }
        // Every cell of an area carries the merge flag in its XF.
        const QList<BiffRecord> xfs = x.all(0x00E0);
        // Column 1 is the covered half of the area in row 5; it must have the same XF as the cell
        // that covers it.
        const int xf = le16(x.cells.value({1, 5}).body, 4);
        EXPECT_EQ(uchar(xfs[xf].body[8]) & 0x20, 0x20);
        EXPECT_EQ(le16(x.cells.value({0, 5}).body, 4), xf);
    }
}

TEST(GridXlsWriter, PaletteFallsBackWhenFull)
{
    QTemporaryDir dir;
    GridXlsWriter w(dir.filePath(QStringLiteral("p.xls")));
    w.setTableSize(57, 1, false);
    // One colour more than the 56 entries of the palette. Only the font colour differs from style
    // to style.
    for (int i = 0; i < 57; ++i) {
        GridCellStyle s = defaultCellStyle();
        s.fontColor = exportRgb(1, 2, 3 + i); // colours the default palette does not hold
        s.brushSolid = false;
        for (CellBorder& b : s.borders)
            b.width = 0; // borders would take palette entries too
        w.applyStyle(i, 0, s);
    }
    const XlsCells x = parse(w.workbookStream());
    const QList<BiffRecord> fonts = x.all(0x0031);
    // Five font records come before those of the styles, so the font of column i is at 5 + i.
    ASSERT_EQ(fonts.size(), 5 + 57);
    // A font stores its palette entry plus 8. New colours take entries from the last one down:
    // entry 55 is written as 63 and entry 0 as 8.
    EXPECT_EQ(le16(fonts[5].body, 4), 63);          // first custom colour at entry 55
    EXPECT_EQ(le16(fonts[5 + 55].body, 4), 8);      // the 56th at entry 0
    EXPECT_EQ(le16(fonts[5 + 56].body, 4), 0x7FFF); // the 57th: automatic
}

TEST(GridXlsWriter, ComputedLengthIsTheStreamWritten)
{
    QTemporaryDir dir;
    GridXlsWriter w(dir.filePath(QStringLiteral("Sheet name.xls")));
    w.setTableSize(6, 400, true);
    for (int r = 0; r < 400; ++r) {
        // The row number makes each text different, so no two share an entry in the string table.
        // Each takes at least 312 bytes, about 125,000 for 400 rows, far more than one BIFF record
        // can hold.
        w.putWideText(0, r, QStringLiteral("row %1 ").arg(r) + QString(150, QChar(0x416)));
        w.putInteger(1, r, r);
        w.putText(2, r, QByteArray("short"));
        // Every third row also gets a merged area over columns 3 to 5, so that merge records and
        // their XFs count towards the length.
        if (r % 3 == 0)
            w.styleArea(3, r, 1, 3, w.addStyle(defaultCellStyle()));
        w.setRowSize(r, 18);
    }
    for (int c = 0; c < 6; ++c)
        w.setColSize(c, 64 + c);
    w.setColSize(0, 90); // a later width replaces the earlier
    // Asked for before the stream is built, so the length has to be worked out from the table
    // itself.
    const qint64 computed = w.computedStreamLength();
    const QByteArray stream = w.workbookStream();
    EXPECT_EQ(computed, stream.size());
    const XlsCells x = parse(stream);
    EXPECT_GT(x.all(0x003C).size(), 5); // the string table runs over CONTINUE records
    EXPECT_EQ(x.all(0x007D).size(), 6);
    EXPECT_EQ(x.records.last().type, 0x000A);
    // BOUNDSHEET points at the worksheet's BOF.
    const BiffRecord sheet = x.all(0x0085).first();
    // The record starts with the sheet's offset from the start of the stream, so the raw bytes are
    // read there and not the parsed records.
    const quint32 at = le32(sheet.body, 0);
    EXPECT_EQ(le16(stream, at), 0x0809);
    // Four bytes of record header and two of version come before the substream type, and 0x0010
    // marks a worksheet.
    EXPECT_EQ(le16(stream, at + 6), 0x0010);
}

TEST(GridXlsWriter, WhatDoesNotFitIsReportedAndNothingWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.xls"));
    // An earlier file at the target path shows whether a failed export touches it.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    {
        GridXlsWriter w(path);
        // One row more than the 65536 an XLS sheet can have; 257 columns is likewise one too many.
        // After both refusals the writer still accepts a size that fits.
        const QString tooLarge = errorOf([&] { w.setTableSize(3, 65537, false); });
        EXPECT_TRUE(tooLarge.contains(QStringLiteral("65537"))) << tooLarge.toStdString();
        EXPECT_FALSE(errorOf([&] { w.setTableSize(257, 2, false); }).isEmpty());
        w.setTableSize(2, 2, false);
        // The long text is accepted here and refused only in writeOutput. The message counts from
        // one, so cell (1, 1) is reported as column 2, row 2.
        w.putWideText(1, 1, QString(5000, QLatin1Char('x')));
        const QString tooLong = errorOf([&] { w.writeOutput(); });
        EXPECT_TRUE(tooLong.contains(QStringLiteral("4096"))) << tooLong.toStdString();
        EXPECT_TRUE(tooLong.contains(QStringLiteral("column 2, row 2"))) << tooLong.toStdString();
    }
    EXPECT_EQ(readFile(path), QByteArray("old contents"));
    // What fits is written whole.
    {
        GridXlsWriter w(path);
        w.setTableSize(1, 1, false);
        // Exactly the longest text allowed, written over the old file.
        w.putWideText(0, 0, QString(4096, QLatin1Char('x')));
        w.writeOutput();
    }
    QString error;
    const QByteArray stream = oleStream(path, &error);
    ASSERT_FALSE(stream.isEmpty()) << error.toStdString();
    // The file is the compound file's prefix plus the stream and nothing more.
    EXPECT_EQ(stream.size() + GridCompoundFile::layout(stream.size()).prefixSize,
              QFileInfo(path).size());
}
