#include "ExportTestSupport.h"

#include "export/writers/PdfDocument.h"
#include "export/writers/PdfExporter.h"
#include "platform/Error.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <tuple>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::exporter;
using namespace calvenor::exporter::test;

namespace {

struct ToolResult
{
    int exitCode = -1;
    QByteArray out;
};

ToolResult runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

// Every "n n n n n n n n n n 00000 n" entry of the cross-reference table points at "k 0 obj".
void expectXrefPointsAtObjects(const QByteArray& pdf)
{
    const qsizetype xref = pdf.lastIndexOf("\rxref\r") + 1;
    ASSERT_GT(xref, 0);
    const qsizetype start = pdf.lastIndexOf("startxref\r");
    EXPECT_EQ(pdf.mid(start + 10, pdf.size() - start - 10 - 6).toLongLong(), xref);
    const QList<QByteArray> lines = pdf.mid(xref, start - xref).split('\r');
    const int count = lines[1].split(' ')[1].toInt();
    for (int k = 1; k < count; ++k) {
        const QByteArray entry = lines[2 + k];
        ASSERT_EQ(entry.size(), 19) << k; // 20 bytes with the CR
        const qsizetype offset = entry.left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(k) + " 0 obj\r")) << k;
    }
    EXPECT_TRUE(pdf.endsWith("%%EOF"));
}

class PdfWriter : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QByteArray run(PdfExporter& e, const Rows& rows,
                   const QString& name = QStringLiteral("out.pdf"))
    {
        source = makeSource(rows);
        e.setLocale(QLocale::c());
        e.setExportSource(SourceKind::Custom);
        e.setCustomSource(source.get());
        e.setFileName(dir.filePath(name));
        e.runExport();
        return readFile(e.fileName());
    }

    // pdftotext of pages first..last (all: 0), layout kept.
    QString text(const QString& file, int first = 0, int last = 0)
    {
        QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"),
                         QStringLiteral("UTF-8")};
        if (first > 0)
            args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l")
                 << QString::number(last);
        args << file << QStringLiteral("-");
        const ToolResult r = runTool(QStringLiteral("pdftotext"), args);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
        return QString::fromUtf8(r.out);
    }

    void expectValid(const QString& file)
    {
        const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
        const ToolResult info = runTool(QStringLiteral("pdfinfo"), {file});
        EXPECT_EQ(info.exitCode, 0) << info.out.toStdString();
        EXPECT_FALSE(info.out.contains("Syntax Error")) << info.out.toStdString();
    }

    int pages(const QString& file)
    {
        const ToolResult info = runTool(QStringLiteral("pdfinfo"), {file});
        const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
        return re.match(QString::fromUtf8(info.out)).captured(1).toInt();
    }

    QTemporaryDir dir;
    std::unique_ptr<CallbackSource> source;
};

TEST_F(PdfWriter, SmallExportIsByteForByteAsLaidOut)
{
    Rows rows;
    rows.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                    {QStringLiteral("NAME"), ColumnType::String}};
    rows.rows = {{1, QStringLiteral("a\\b")}, {2, QStringLiteral("(x) y)")}};
    PdfExporter e;
    e.setColumnsWidth({QStringLiteral("ID=4"), QStringLiteral("NAME=10")});
    const QByteArray pdf = run(e, rows);
    // CALVENOR_PDF_GOLDEN_OUT=file keeps what was written, to look at or to take as the golden.
    if (qEnvironmentVariableIsSet("CALVENOR_PDF_GOLDEN_OUT"))
        writeFile(qEnvironmentVariable("CALVENOR_PDF_GOLDEN_OUT"), pdf);
    const QByteArray expected =
#include "PdfGolden.inc"
        ;
    EXPECT_EQ(pdf, expected);
    expectXrefPointsAtObjects(pdf);
    expectValid(dir.filePath(QStringLiteral("out.pdf")));
}

TEST(PdfLayout, MeasuresAndPageGeometry)
{
    EXPECT_EQ(PdfDocument::columnWidth(10, 13), 62);
    int sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += PdfDocument::standardWidths()[i];
    EXPECT_EQ(sum, 123990);
    EXPECT_EQ(PdfDocument::escapeString("a\\b (c) d) (e"), QByteArray("a\\\\b (c) d\\) \\(e"));
    EXPECT_EQ(PdfDocument::escapeString("((x))"), QByteArray("((x))"));

    PdfPageOptions page;
    EXPECT_EQ(page.paperBox(), (PdfBox{0, 0, 594, 840}));
    EXPECT_EQ(page.printBox(), (PdfBox{84, 56, 552, 784}));
    page.setOrientation(PageOrientation::Landscape);
    EXPECT_EQ(page.paperBox(), (PdfBox{0, 0, 840, 594}));
    EXPECT_EQ(page.printBox(), (PdfBox{56, 42, 784, 510}));
    page.setOrientation(PageOrientation::Portrait);
    EXPECT_EQ(page.printBox(), (PdfBox{84, 56, 552, 784}));
    page.setUnits(PageUnits::Millimeter);
    page.setWidth(210);
    EXPECT_EQ(page.widthDots(), 595);
    EXPECT_EQ(page.format(), PageFormat::User);
    page.setFormat(PageFormat::A3);
    EXPECT_EQ(page.widthDots(), 841);
    EXPECT_EQ(page.heightDots(), 1190);
    page.setUnits(PageUnits::Inch);
    page.setMarginLeft(0.58);
    EXPECT_EQ(page.marginLeftDots(), 41);
    EXPECT_DOUBLE_EQ(page.marginLeft(), 0.57);
}

TEST(PdfLayout, SecondFontOfTheSameNameIsRefused)
{
    PdfExporter e;
    PdfDocument d(e, nullptr);
    PdfFont f;
    f.name = QStringLiteral("DataFont");
    d.addFont(f);
    try {
        d.addFont(f);
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Font DataFont already exists"));
    }
}

struct ReadBackCase
{
    const char* name;
    QList<QVariantList> rows;

    friend void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }
};

class PdfReadBack : public PdfWriter, public ::testing::WithParamInterface<ReadBackCase>
{
};

TEST_P(PdfReadBack, QpdfAcceptsAndPdftotextReadsEveryValue)
{
    Rows rows;
    rows.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                    {QStringLiteral("VALUE"), ColumnType::String}};
    rows.rows = GetParam().rows;
    PdfExporter e;
    e.setColumnsWidth({QStringLiteral("VALUE=40")});
    e.setHeader({QStringLiteral("Header (with :-) and \\ back")});
    e.setFooter({QStringLiteral("Footer ( open")});
    run(e, rows);
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    expectValid(file);
    const QString got = text(file);
    for (const QVariantList& row : rows.rows) {
        const QString value = row.value(1).toString(); // a custom source's NULL is empty
        EXPECT_TRUE(got.contains(value)) << value.toStdString() << "\n" << got.toStdString();
    }
    // Text outside WinAnsi brings a cut-down DejaVu Sans along, which poppler draws cleanly.
    const ToolResult fonts = runTool(QStringLiteral("pdffonts"), {file});
    if (fonts.out.contains("DejaVu")) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("[A-Z]{6}\\+DejaVuSans +CID TrueType +"
                                                      "Identity-H +yes +yes +yes"))
                        .match(QString::fromUtf8(fonts.out))
                        .hasMatch())
            << fonts.out.toStdString();
        EXPECT_LT(readFile(file).size(), 120000);
    }
    const ToolResult render =
        runTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"), file,
                 dir.filePath(QStringLiteral("look"))});
    EXPECT_EQ(render.exitCode, 0);
    EXPECT_TRUE(render.out.isEmpty()) << render.out.toStdString();
    if (qEnvironmentVariableIsSet("CALVENOR_PDF_GOLDEN_OUT"))
        writeFile(qEnvironmentVariable("CALVENOR_PDF_GOLDEN_OUT") + QLatin1Char('.') +
                      QLatin1String(GetParam().name) + QStringLiteral(".pdf"),
                  readFile(file));
    EXPECT_TRUE(got.contains(QStringLiteral("Header (with :-) and \\ back")));
    EXPECT_TRUE(got.contains(QStringLiteral("Footer ( open")));
}

INSTANTIATE_TEST_SUITE_P(
    Values, PdfReadBack,
    ::testing::Values(
        ReadBackCase{"Parentheses",
                     {{1, QStringLiteral("balanced (pair) here")},
                      {2, QStringLiteral("smile :-)")},
                      {3, QStringLiteral("open ( only")},
                      {4, QStringLiteral(")( crossed")}}},
        ReadBackCase{"Backslashes",
                     {{1, QStringLiteral("C:\\dir\\file")}, {2, QStringLiteral("\\")}}},
        ReadBackCase{"Latin1", {{1, QStringLiteral("Café crème à 5 €, Größe ½")}}},
        ReadBackCase{"Cyrillic", {{1, QStringLiteral("Съешь же ещё этих мягких булок")}}},
        ReadBackCase{"Cjk", {{1, QStringLiteral("漢字かなカナ한국어")}}},
        ReadBackCase{"Emoji", {{1, QStringLiteral("smile 😀 and ☺ mixed Ω")}}},
        ReadBackCase{"EmptyAndNull",
                     {{1, QStringLiteral("")}, {2, QVariant()}, {3, QStringLiteral("x")}}}),
    [](const ::testing::TestParamInfo<ReadBackCase>& info) {
        return std::string(info.param.name);
    });

// Every printable ASCII character, and a few beyond, in each of the four encodings: the bytes
// the encoding's table gives, read back by poppler as the characters they were.
TEST_F(PdfWriter, EachEncodingShowsEveryPrintableAsciiCharacterAsItself)
{
    QString low, high;
    for (char16_t c = 0x21; c < 0x50; ++c)
        low += QChar(c);
    for (char16_t c = 0x50; c < 0x7f; ++c)
        high += QChar(c);
    Rows rows;
    rows.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                    {QStringLiteral("VALUE"), ColumnType::String}};
    rows.rows = {{1, low},
                 {2, high},
                 {3, QStringLiteral("O'Brien `quoted`")},
                 {4, QStringLiteral("Café – € • ™ ß")}};
    // The byte O'Brien's quote takes: StandardEncoding's 0x27 is a typographic quote.
    const std::pair<PdfEncoding, QByteArray> encodings[] = {
        {PdfEncoding::Standard, "(O\xA9"
                                "Brien \xC1quoted\xC1)"},
        {PdfEncoding::WinAnsi, "(O'Brien `quoted`)"},
        {PdfEncoding::MacRoman, "(O'Brien `quoted`)"},
        {PdfEncoding::PdfDoc, "(O'Brien `quoted`)"}};
    for (const auto& [encoding, bytes] : encodings) {
        SCOPED_TRACE(pdfEncodingName(encoding).toStdString());
        PdfExporter e;
        e.options().dataFont.encoding = encoding;
        e.options().captionFont.encoding = encoding;
        e.setColumnsWidth({QStringLiteral("VALUE=60")});
        const QByteArray pdf = run(e, rows);
        const QString file = dir.filePath(QStringLiteral("out.pdf"));
        expectValid(file);
        EXPECT_TRUE(pdf.contains(bytes)) << pdf.toStdString();
        // The standard font shows ASCII in every encoding: no other font is needed for it.
        EXPECT_TRUE(
            pdf.contains(
                "(" +
                low.toLatin1().replace("\\", "\\\\").replace("'", "\xA9").replace("`", "\xC1") +
                ")") ||
            encoding != PdfEncoding::Standard);
        const QString got = text(file);
        for (const QVariantList& row : rows.rows)
            EXPECT_TRUE(got.contains(row[1].toString())) << row[1].toString().toStdString() << "\n"
                                                         << got.toStdString();
        if (encoding == PdfEncoding::PdfDoc) {
            // No font has an encoding of that name: WinAnsi with PDFDocEncoding's codes.
            EXPECT_FALSE(pdf.contains("/PDFDocEncoding"));
            EXPECT_TRUE(pdf.contains("/BaseEncoding /WinAnsiEncoding /Differences ["));
        }
    }
}

// Characters the standard fonts cannot show come from a system font that has them, embedded
// as a subset; DejaVu Sans stays the font of what it has.
TEST_F(PdfWriter, CharactersWithoutAStandardGlyphComeFromAFontThatHasThem)
{
    Rows rows;
    rows.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                    {QStringLiteral("VALUE"), ColumnType::String}};
    rows.rows = {{1, QStringLiteral("漢字 かな カナ")}, {2, QStringLiteral("Ω Жж")}};
    PdfExporter e;
    e.setColumnsWidth({QStringLiteral("VALUE=30")});
    const QByteArray pdf = run(e, rows);
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    expectValid(file);
    const QString got = text(file);
    for (const QVariantList& row : rows.rows)
        EXPECT_TRUE(got.contains(row[1].toString())) << got.toStdString();
    const QString fonts = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {file}).out);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("[A-Z]{6}\\+WenQuanYiMicroHei +CID TrueType +"
                                                  "Identity-H +yes +yes +yes"))
                    .match(fonts)
                    .hasMatch())
        << fonts.toStdString() << "(fonts-wqy-microhei installed?)";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("[A-Z]{6}\\+DejaVuSans +CID TrueType +"
                                                  "Identity-H +yes +yes +yes"))
                    .match(fonts)
                    .hasMatch())
        << fonts.toStdString();
    // Subsets: the file is far smaller than the 5 MB font collection.
    EXPECT_LT(pdf.size(), 60000);
    // Every character of the CJK font's map has a glyph of its own (0 would draw the box).
    const qsizetype font = pdf.indexOf("WenQuanYiMicroHei\r/CIDSystemInfo");
    ASSERT_GT(font, 0);
    const qsizetype mapRef = pdf.indexOf("/CIDToGIDMap ", font);
    const int mapObject = pdf.mid(mapRef + 13, 8).split(' ')[0].toInt();
    const qsizetype map = pdf.indexOf("\r" + QByteArray::number(mapObject) + " 0 obj\r");
    const qsizetype data = pdf.indexOf("stream\r\n", map) + 8;
    const int length = pdf.mid(pdf.indexOf("/Length ", map) + 8, 10).split(' ')[0].toInt();
    ASSERT_EQ(length, 2 * 7); // six characters and CID 0
    for (int cid = 1; cid < length / 2; ++cid)
        EXPECT_NE(uchar(pdf[data + 2 * cid]) << 8 | uchar(pdf[data + 2 * cid + 1]), 0) << cid;
    const ToolResult render =
        runTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), file,
                 dir.filePath(QStringLiteral("cjk"))});
    EXPECT_EQ(render.exitCode, 0);
    EXPECT_TRUE(render.out.isEmpty()) << render.out.toStdString();
    if (qEnvironmentVariableIsSet("CALVENOR_PDF_GOLDEN_OUT"))
        writeFile(qEnvironmentVariable("CALVENOR_PDF_GOLDEN_OUT") + QStringLiteral(".cjk.pdf"),
                  pdf);
}

namespace {

struct WordBox
{
    double xMin, yMin, xMax, yMax;
    int page;
    QString text;
};

// The vertical grid lines of a file, left to right.
QList<double> gridColumns(const QByteArray& pdf)
{
    QList<double> columns;
    const QRegularExpression line(
        QStringLiteral("([0-9.]+) ([0-9.]+) m \\r([0-9.]+) ([0-9.]+) l \\r"));
    for (auto it = line.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) == m.captured(3) && !columns.contains(m.captured(1).toDouble()))
            columns.append(m.captured(1).toDouble());
    }
    std::sort(columns.begin(), columns.end());
    return columns;
}

// The words poppler finds, with their boxes (pdftotext -bbox).
QList<WordBox> wordBoxes(const QString& file)
{
    const ToolResult r =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    QList<WordBox> out;
    int page = 0;
    QXmlStreamReader xml(r.out);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("page"))
            ++page;
        if (xml.name() != QLatin1String("word"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        WordBox w{a.value(QLatin1String("xMin")).toDouble(),
                  a.value(QLatin1String("yMin")).toDouble(),
                  a.value(QLatin1String("xMax")).toDouble(),
                  a.value(QLatin1String("yMax")).toDouble(),
                  page,
                  QString()};
        w.text = xml.readElementText();
        out.append(w);
    }
    return out;
}

} // namespace

// A value or caption wider than its column is never cut: numbers get columns as wide as their
// digits and group separators, anything wider goes on more lines of its cell (a row taller
// than the page goes on on the next). Each word sits between its column's grid lines.
TEST_F(PdfWriter, NoValueOrCaptionIsCutByItsColumn)
{
    const QString longText = QStringLiteral("The quick brown fox jumps over the lazy dog again");
    const QString noBlanks = QStringLiteral("Supercalifragilisticexpialidocious");
    Rows rows;
    rows.columns = {{QStringLiteral("N"), ColumnType::Integer},
                    {QStringLiteral("TEXT"), ColumnType::String},
                    {QStringLiteral("A CAPTION WIDER THAN ITS COLUMN"), ColumnType::String}};
    rows.rows = {{qint64(-2147483648LL), longText, QStringLiteral("x")},
                 {2147483647, noBlanks, QStringLiteral("y")},
                 {0, QStringLiteral("漢字かなカナ漢字かなカナ漢字"), QStringLiteral("z")}};
    PdfExporter e;
    e.formats().setIntegerFormat(QStringLiteral("#,##0"));
    e.setColumnsWidth({QStringLiteral("N=11"), QStringLiteral("TEXT=8"),
                       QStringLiteral("A CAPTION WIDER THAN ITS COLUMN=3")});
    const QByteArray pdf = run(e, rows);
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    expectValid(file);
    EXPECT_FALSE(pdf.contains(" W n")) << "a clip cuts text";
    if (qEnvironmentVariableIsSet("CALVENOR_PDF_GOLDEN_OUT"))
        writeFile(qEnvironmentVariable("CALVENOR_PDF_GOLDEN_OUT") + QStringLiteral(".cut.pdf"),
                  pdf);

    const QList<double> columns = gridColumns(pdf);
    ASSERT_EQ(columns.size(), 4) << pdf.toStdString();

    // Each column's words in reading order give its caption and values back.
    const QList<WordBox> words = wordBoxes(file);
    ASSERT_FALSE(words.isEmpty());
    QStringList read(3);
    QList<WordBox> sorted = words;
    std::stable_sort(sorted.begin(), sorted.end(), [](const WordBox& a, const WordBox& b) {
        return std::tie(a.page, a.yMin, a.xMin) < std::tie(b.page, b.yMin, b.xMin);
    });
    for (const WordBox& w : sorted) {
        int column = -1;
        for (int c = 0; c < 3; ++c)
            if (w.xMin >= columns[c] && w.xMax <= columns[c + 1])
                column = c;
        ASSERT_GE(column, 0) << w.text.toStdString() << " " << w.xMin << "-" << w.xMax
                             << " crosses a grid line";
        read[column] += w.text;
    }
    auto joined = [&](int c, const QString& caption) {
        QString all = caption;
        for (const QVariantList& row : rows.rows)
            all += row[c].toString();
        return all.remove(QLatin1Char(' '));
    };
    EXPECT_EQ(read[0], QStringLiteral("N-2,147,483,6482,147,483,6470"));
    EXPECT_EQ(read[1], joined(1, QStringLiteral("TEXT")));
    EXPECT_EQ(read[2], joined(2, QStringLiteral("A CAPTION WIDER THAN ITS COLUMN")));

    // A value taller than a page goes on on the next page, every word in its place.
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many << QStringLiteral("word%1").arg(i);
    Rows tall;
    tall.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                    {QStringLiteral("TEXT"), ColumnType::String}};
    tall.rows = {{1, many.join(QLatin1Char(' '))}, {2, QStringLiteral("after")}};
    PdfExporter t;
    t.setColumnsWidth({QStringLiteral("ID=4"), QStringLiteral("TEXT=8")});
    run(t, tall, QStringLiteral("tall.pdf"));
    const QString tallFile = dir.filePath(QStringLiteral("tall.pdf"));
    expectValid(tallFile);
    EXPECT_GE(pages(tallFile), 2);
    QStringList readTall;
    for (const WordBox& w : wordBoxes(tallFile))
        readTall << w.text;
    QStringList expected{QStringLiteral("ID"), QStringLiteral("TEXT"), QStringLiteral("1")};
    expected << many;
    expected << QStringLiteral("2") << QStringLiteral("after");
    // Pages repeat the caption row: leave those out.
    readTall.removeIf(
        [&](const QString& w) { return w == QLatin1String("ID") || w == QLatin1String("TEXT"); });
    expected.removeIf(
        [&](const QString& w) { return w == QLatin1String("ID") || w == QLatin1String("TEXT"); });
    EXPECT_EQ(readTall, expected);
}

// The column groups after the first are spooled to a temporary file while the first is drawn.
// A write that fails there (a file-size limit, as a full disk) fails the run, naming that
// file, before a page of the later groups is drawn from a cut spool; the target is not left.
TEST_F(PdfWriter, LaterColumnGroupsFailWhenTheirTemporaryFileCannotBeWritten)
{
    Rows rows;
    rows.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                    {QStringLiteral("TEXT"), ColumnType::String}};
    for (int r = 1; r <= 200; ++r)
        rows.rows.append({r, QStringLiteral("word%1 ").arg(r).repeated(50)});
    PdfExporter whole;
    // TEXT is too wide to sit beside ID: it is the second group, spooled.
    whole.setColumnsWidth({QStringLiteral("ID=4"), QStringLiteral("TEXT=90")});
    run(whole, rows, QStringLiteral("whole.pdf"));
    ASSERT_EQ(pages(dir.filePath(QStringLiteral("whole.pdf"))) > 0, true);

    // The spool holds every TEXT value in UTF-16 (over 100 KB); the first group's pages are far
    // smaller than the limit.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 60000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString message;
    try {
        PdfExporter cut;
        cut.setColumnsWidth({QStringLiteral("ID=4"), QStringLiteral("TEXT=90")});
        run(cut, rows, QStringLiteral("cut.pdf"));
    } catch (const Error& error) {
        message = error.message();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(message.contains(QDir::tempPath())) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("cut.pdf"))) << message.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("cut.pdf"))));
}

TEST_F(PdfWriter, WideTableContinuesOnPagesOfItsOwnWithCaptions)
{
    Rows rows;
    for (int c = 0; c < 12; ++c)
        rows.columns.append({QStringLiteral("COL%1").arg(c), ColumnType::String});
    for (int r = 0; r < 3; ++r) {
        QVariantList row;
        for (int c = 0; c < 12; ++c)
            row.append(QStringLiteral("r%1c%2").arg(r).arg(c).leftJustified(10, QLatin1Char('x')));
        rows.rows.append(row);
    }
    PdfExporter e;
    QStringList widths;
    for (int c = 0; c < 12; ++c)
        widths.append(QStringLiteral("COL%1=10").arg(c));
    e.setColumnsWidth(widths);
    const QByteArray pdf = run(e, rows);
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    expectValid(file);
    // 12 columns of 65 dots (words of 10 letters) do not fit 468 dots: 7 on the first page, 5
    // on the second.
    ASSERT_EQ(pages(file), 2);
    for (int page = 1; page <= 2; ++page) {
        const QString got = text(file, page, page);
        for (int c = 0; c < 12; ++c) {
            const bool here = (c < 7) == (page == 1);
            EXPECT_EQ(got.contains(QRegularExpression(QStringLiteral("\\bCOL%1\\b").arg(c))), here)
                << page << " " << c;
            EXPECT_EQ(got.contains(QRegularExpression(QStringLiteral("\\br2c%1x*\\b").arg(c))),
                      here)
                << page << " " << c;
        }
    }
    // No drawing reaches past the print box's right edge (552).
    const QRegularExpression move(QStringLiteral("([0-9.]+) [0-9.]+ (m|l) \\r"));
    for (auto it = move.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        EXPECT_LE(it.next().captured(1).toDouble(), 552.0);
}

namespace {

// The widths of an AFM file's glyphs, by glyph name and by code.
struct AfmWidths
{
    QHash<QString, int> byName;
    QHash<int, int> byCode;
};

AfmWidths readAfm(const QString& name)
{
    AfmWidths out;
    QFile file(QStringLiteral("/usr/share/fonts/type1/urw-base35/") + name +
               QStringLiteral(".afm"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QRegularExpression metric(QStringLiteral("^C (-?\\d+) ; WX (\\d+) ; N (\\S+) ;"));
    while (!file.atEnd()) {
        const QRegularExpressionMatch m = metric.match(QString::fromLatin1(file.readLine()));
        if (!m.hasMatch())
            continue;
        out.byName.insert(m.captured(3), m.captured(2).toInt());
        if (m.captured(1).toInt() >= 0)
            out.byCode.insert(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return out;
}

} // namespace

// Each standard font declares its own glyphs' widths (read back against the AFM files of the
// metric-compatible URW fonts), and text is placed with those widths: a right-aligned number
// ends where poppler, measuring by the declared widths, finds it.
TEST_F(PdfWriter, EachStandardFontDeclaresAndMeasuresItsOwnWidths)
{
    const struct
    {
        PdfBaseFont font;
        const char* afm;
    } fonts[] = {
        {PdfBaseFont::Helvetica, "NimbusSans-Regular"},
        {PdfBaseFont::HelveticaBold, "NimbusSans-Bold"},
        {PdfBaseFont::CourierOblique, "NimbusMonoPS-Italic"},
        {PdfBaseFont::TimesRoman, "NimbusRoman-Regular"},
        {PdfBaseFont::TimesBoldItalic, "NimbusRoman-BoldItalic"},
    };
    Rows rows;
    rows.columns = {{QStringLiteral("AMOUNT"), ColumnType::Integer},
                    {QStringLiteral("TEXT"), ColumnType::String}};
    rows.rows = {{1234567, QStringLiteral("‘quoted’ — Wave")}, {-8, QStringLiteral("ﬁne")}};
    for (const auto& [font, afmName] : fonts) {
        SCOPED_TRACE(afmName);
        const AfmWidths afm = readAfm(QLatin1String(afmName));
        ASSERT_FALSE(afm.byCode.isEmpty()) << "fonts-urw-base35 installed?";
        PdfExporter e;
        e.options().dataFont.baseFont = font;
        e.formats().setIntegerFormat(QStringLiteral("#,##0"));
        const QByteArray pdf = run(e, rows);
        const QString file = dir.filePath(QStringLiteral("out.pdf"));
        expectValid(file);
        const qsizetype at = pdf.indexOf("/Name /DataFont\r");
        ASSERT_GT(at, 0);
        const qsizetype open = pdf.indexOf("/Widths [", at) + 9;
        const QList<QByteArray> widths =
            pdf.mid(open, pdf.indexOf(']', open) - open).trimmed().split(' ');
        ASSERT_EQ(widths.size(), 256);
        // WinAnsiEncoding: ASCII as the fonts' own encoding has it, but for the two quotes.
        for (int code = 0x20; code < 0x7f; ++code) {
            if (code == 0x27 || code == 0x60)
                continue;
            EXPECT_EQ(widths[code].toInt(), afm.byCode.value(code)) << code;
        }
        const std::pair<int, const char*> named[] = {
            {0x27, "quotesingle"}, {0x60, "grave"},  {0x80, "Euro"},   {0x91, "quoteleft"},
            {0x92, "quoteright"},  {0x97, "emdash"}, {0xE9, "eacute"}, {0xFF, "ydieresis"}};
        for (const auto& [code, glyph] : named)
            EXPECT_EQ(widths[code].toInt(), afm.byName.value(QLatin1String(glyph))) << glyph;

        const QList<double> columns = gridColumns(pdf);
        ASSERT_EQ(columns.size(), 3);
        const int pad = PdfDocument::columnWidth(10, 1.5);
        int numbers = 0;
        for (const WordBox& w : wordBoxes(file)) {
            if (w.text != QLatin1String("1,234,567") && w.text != QLatin1String("-8"))
                continue;
            ++numbers;
            EXPECT_NEAR(w.xMax, columns[1] - pad + 0.5, 0.5) << w.text.toStdString();
        }
        EXPECT_EQ(numbers, 2);
    }
}

// The columns are laid out on the page's width from the values: a date-time and a 20-digit
// code are never split and take one line each, the width left goes to the text that would
// wrap, and a text wider than its column wraps at its blanks, every word whole.
TEST_F(PdfWriter, ColumnsFillThePageAndNeverSplitADateOrANumber)
{
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("word%1").arg(i);
    Rows rows;
    rows.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                    {QStringLiteral("CREATED"), ColumnType::DateTime},
                    {QStringLiteral("CODE"), ColumnType::String},
                    {QStringLiteral("NOTE"), ColumnType::String}};
    for (int r = 1; r <= 120; ++r)
        rows.rows.append(
            {r, QDateTime(QDate(2024, 2, 29), QTime(23, 59, r % 60)),
             QStringLiteral("1234567890123456%1").arg(r, 4, 10, QLatin1Char('0')),
             r == 1 ? words.join(QLatin1Char(' ')) : QStringLiteral("note %1").arg(r)});
    PdfExporter e;
    // The widths a server's columns give: DATETIME, VARCHAR(20), VARCHAR(30).
    e.setColumnsWidth({QStringLiteral("ID=4"), QStringLiteral("CREATED=19"),
                       QStringLiteral("CODE=20"), QStringLiteral("NOTE=30")});
    const QByteArray pdf = run(e, rows);
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    expectValid(file);
    const QList<double> columns = gridColumns(pdf);
    ASSERT_EQ(columns.size(), 5);
    EXPECT_EQ(columns.front(), 84);
    EXPECT_EQ(columns.back(), 552); // the print box's right edge
    const QString all = text(file);
    for (int r = 1; r <= 120; ++r)
        EXPECT_TRUE(
            all.contains(QStringLiteral("1234567890123456%1").arg(r, 4, 10, QLatin1Char('0'))))
            << r;
    // Every row but the first takes one line: 35 rows a page with the caption row.
    const QList<WordBox> boxes = wordBoxes(file);
    QList<WordBox> firstPage;
    for (const WordBox& w : boxes)
        if (w.page == 1)
            firstPage.append(w);
    // Row 1's words in order, each whole, inside the NOTE column, on as many lines as they need.
    QStringList note;
    QList<double> noteLines;
    for (const WordBox& w : firstPage)
        if (w.text.startsWith(QLatin1String("word"))) {
            note << w.text;
            EXPECT_GE(w.xMin, columns[3]);
            EXPECT_LE(w.xMax, columns[4]);
            if (!noteLines.contains(w.yMin))
                noteLines.append(w.yMin);
        }
    EXPECT_EQ(note, words);
    EXPECT_GE(noteLines.size(), 2);
    // Every other row takes one line: 35 lines a page below the caption row.
    EXPECT_EQ(pages(file), (120 + int(noteLines.size()) - 1 + 34) / 35);
    // Each date-time stands on its row's line, beside the row's code.
    for (const WordBox& w : firstPage)
        if (w.text.contains(QLatin1String("1234567890123456"))) {
            int beside = 0;
            for (const WordBox& v : firstPage)
                if (v.xMin >= columns[1] && v.xMax <= columns[2] && std::abs(v.yMin - w.yMin) < 1)
                    ++beside;
            EXPECT_GE(beside, 2) << w.text.toStdString(); // a date and a time at least
        }
}

// Emoji no other installed font has come from Symbola (fonts-symbola): its outlines are in the
// file, and each draws as a picture of its own, unlike the missing-glyph box that a character
// no font has gets.
TEST_F(PdfWriter, EmojiDrawFromTheFallbackFont)
{
    const QString party = QStringLiteral("🎉"), rocket = QStringLiteral("🚀"),
                  none = QStringLiteral("\U0010FFFD");
    const QString value = QStringLiteral("go %1 and %2 or %3").arg(party, rocket, none);
    Rows rows;
    rows.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                    {QStringLiteral("VALUE"), ColumnType::String}};
    rows.rows = {{1, value}};
    PdfExporter e;
    e.options().dataFont.size = 30;
    run(e, rows);
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    expectValid(file);
    const QString got = text(file);
    EXPECT_TRUE(got.contains(value)) << got.toStdString();
    const QString fonts = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {file}).out);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("[A-Z]{6}\\+Symbola +CID TrueType +"
                                                  "Identity-H +yes +yes +yes"))
                    .match(fonts)
                    .hasMatch())
        << fonts.toStdString() << "(fonts-symbola installed?)";

    const ToolResult render =
        runTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                 QStringLiteral("-singlefile"), file, dir.filePath(QStringLiteral("page"))});
    ASSERT_EQ(render.exitCode, 0) << render.out.toStdString();
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    // Each glyph's box on the page, as a small grey picture.
    QHash<QString, QImage> pictures;
    for (const WordBox& w : wordBoxes(file))
        if (w.text == party || w.text == rocket || w.text == none)
            pictures.insert(
                w.text,
                page.copy(QRect(QPoint(int(w.xMin), int(w.yMin)), QPoint(int(w.xMax), int(w.yMax))))
                    .convertToFormat(QImage::Format_Grayscale8)
                    .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    ASSERT_EQ(pictures.size(), 3);
    auto difference = [](const QImage& a, const QImage& b) {
        int sum = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
        return sum / 256;
    };
    for (const QString& emoji : {party, rocket})
        EXPECT_GT(difference(pictures[emoji], pictures[none]), 15) << emoji.toStdString();
    EXPECT_GT(difference(pictures[party], pictures[rocket]), 15);
}

TEST_F(PdfWriter, ManyRowsFillManyPagesEachWithTheCaptionRow)
{
    Rows rows;
    rows.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                    {QStringLiteral("NAME"), ColumnType::String}};
    for (int r = 1; r <= 10000; ++r)
        rows.rows.append({r, QStringLiteral("name %1").arg(r)});
    PdfExporter e;
    e.setColumnsWidth({QStringLiteral("ID=8"), QStringLiteral("NAME=20")});
    run(e, rows);
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    expectValid(file);
    // A4: 728 dots of 20-dot rows, the caption row included on every page: 35 rows a page.
    const int n = pages(file);
    EXPECT_EQ(n, (10000 + 34) / 35);
    const QString all = text(file);
    for (int r = 1; r <= 10000; ++r)
        ASSERT_TRUE(all.contains(QStringLiteral(" name %1 ").arg(r)) ||
                    all.contains(QStringLiteral(" name %1\n").arg(r)))
            << r;
    for (const int page : {1, 2, n / 2, n}) {
        const QString got = text(file, page, page);
        EXPECT_TRUE(got.contains(QLatin1String("NAME"))) << page;
    }
    const ToolResult render =
        runTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                 QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                 QStringLiteral("1"), file, dir.filePath(QStringLiteral("page"))});
    EXPECT_EQ(render.exitCode, 0) << render.out.toStdString();
    EXPECT_FALSE(readFile(dir.filePath(QStringLiteral("page-001.png"))).isEmpty() &&
                 readFile(dir.filePath(QStringLiteral("page-01.png"))).isEmpty() &&
                 readFile(dir.filePath(QStringLiteral("page-1.png"))).isEmpty());
}

} // namespace
