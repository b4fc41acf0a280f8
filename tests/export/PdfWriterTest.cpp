#include "ExportTestSupport.h"

#include "export/writers/PdfDocument.h"
#include "export/writers/PdfExporter.h"
#include "platform/Error.h"

#include <QProcess>
#include <QRegularExpression>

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

TEST_F(PdfWriter, WideTableContinuesOnPagesOfItsOwnWithCaptions)
{
    Rows rows;
    for (int c = 0; c < 12; ++c)
        rows.columns.append({QStringLiteral("COL%1").arg(c), ColumnType::String});
    for (int r = 0; r < 3; ++r) {
        QVariantList row;
        for (int c = 0; c < 12; ++c)
            row.append(QStringLiteral("r%1c%2").arg(r).arg(c));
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
    // 12 columns of 62 dots do not fit 468 dots: 7 on the first page, 5 on the second.
    ASSERT_EQ(pages(file), 2);
    for (int page = 1; page <= 2; ++page) {
        const QString got = text(file, page, page);
        for (int c = 0; c < 12; ++c) {
            const bool here = (c < 7) == (page == 1);
            EXPECT_EQ(got.contains(QRegularExpression(QStringLiteral("\\bCOL%1\\b").arg(c))), here)
                << page << " " << c;
            EXPECT_EQ(got.contains(QRegularExpression(QStringLiteral("\\br2c%1\\b").arg(c))), here)
                << page << " " << c;
        }
    }
    // No drawing reaches past the print box's right edge (552).
    const QRegularExpression move(QStringLiteral("([0-9.]+) [0-9.]+ (m|l) \\r"));
    for (auto it = move.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        EXPECT_LE(it.next().captured(1).toDouble(), 552.0);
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
