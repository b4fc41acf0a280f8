// The PDF writer's TrueType reader on damaged font files, alone and through an export whose
// font search (fontconfig, pointed at a folder of its own) offers them first. Its own
// executable: fontconfig reads its configuration once per process.

#include "ExportTestSupport.h"
#include "TestServer.h"

#include "export/writers/PdfExporter.h"
#include "export/writers/PdfTrueTypeFont.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::exporter;
using namespace calvenor::exporter::test;

namespace {

const char* const DamagedFonts[] = {
    "composite-component-out-of-range.ttf",
    "short-head-table.ttf",
    "directory-past-end.ttf",
    "cmap12-huge-group-count.ttf",
};

QByteArray runTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAll();
}

// Each damaged file is refused by the reader, and nothing the writer asks of a refused font
// crashes, reads or writes out of bounds, or hangs (each of these did before, under
// AddressSanitizer or as a hang in the cmap's search).
TEST(PdfFontReader, DamagedFilesAreRefusedAndHarmless)
{
    for (const char* name : DamagedFonts) {
        SCOPED_TRACE(name);
        const QString path =
            calvenor::test::fixturePath(QStringLiteral("fonts/damaged/") + QLatin1String(name));
        ASSERT_TRUE(QFile::exists(path));
        PdfTrueTypeFont font;
        EXPECT_FALSE(font.load(path));
        for (const char32_t c : {U'A', U'\u03a9', U'\u0416', U'\u4e00', U'\U0001F389'}) {
            EXPECT_EQ(font.glyph(c), 0);
            font.advance(font.glyph(c));
        }
        font.postScriptName();
        std::vector<int> glyphs;
        for (int g = 0; g < 900; ++g)
            glyphs.push_back(g);
        std::map<int, int> numbers;
        EXPECT_TRUE(font.subset(glyphs, numbers).isEmpty());
    }
    // A sound font still reads and cuts.
    const PdfTrueTypeFont* dejaVu = PdfTrueTypeFont::dejaVuSans();
    ASSERT_NE(dejaVu, nullptr) << "fonts-dejavu-core installed?";
    const int omega = dejaVu->glyph(U'\u03a9');
    EXPECT_GT(omega, 0);
    EXPECT_GT(dejaVu->advance(omega), 0);
    std::map<int, int> numbers;
    EXPECT_FALSE(dejaVu->subset({omega, dejaVu->glyph(U'\u00e9')}, numbers).isEmpty());
    EXPECT_EQ(numbers.count(omega), 1u);
}

// fontconfig offers the damaged fonts before DejaVu Sans for sans-serif: the export passes over
// those its reader refuses, finishes, and shows the text in DejaVu Sans.
TEST(PdfFontSearch, DamagedFontsOfferedFirstArePassedOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("fonts"))));
    for (const char* name : DamagedFonts)
        ASSERT_TRUE(QFile::copy(
            calvenor::test::fixturePath(QStringLiteral("fonts/damaged/") + QLatin1String(name)),
            dir.filePath(QStringLiteral("fonts/") + QLatin1String(name))));
    const QString config = dir.filePath(QStringLiteral("fonts.conf"));
    writeFile(config,
              QStringLiteral("<?xml version=\"1.0\"?>\n"
                             "<fontconfig>\n"
                             "  <dir>%1</dir>\n"
                             "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                             "  <cachedir>%2</cachedir>\n"
                             "  <alias binding=\"strong\"><family>sans-serif</family>"
                             "<prefer><family>composite-component-out-of-range</family>"
                             "<family>cmap12-huge-group-count</family>"
                             "<family>DejaVu Sans</family></prefer></alias>\n"
                             "</fontconfig>\n")
                  .arg(dir.filePath(QStringLiteral("fonts")), dir.filePath(QStringLiteral("cache")))
                  .toUtf8());
    qputenv("FONTCONFIG_FILE", config.toLocal8Bit());
    // The search sees the damaged font first, as the export's will.
    const QByteArray order =
        runTool(QStringLiteral("fc-match"), {QStringLiteral("-s"), QStringLiteral("sans\\-serif")});
    ASSERT_TRUE(order.startsWith("composite-component-out-of-range.ttf")) << order.toStdString();

    Rows rows;
    rows.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                    {QStringLiteral("NAME"), ColumnType::String}};
    const QString greek = QStringLiteral("Ωμέγα Ἀθῆναι"), cyrillic = QStringLiteral("Жж Ёё");
    rows.rows = {{1, greek}, {2, cyrillic}};
    const std::unique_ptr<CallbackSource> source = makeSource(rows);
    PdfExporter e;
    e.setLocale(QLocale::c());
    e.setExportSource(SourceKind::Custom);
    e.setCustomSource(source.get());
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    e.setFileName(file);
    e.runExport();

    int exitCode = -1;
    const QByteArray check =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &exitCode);
    EXPECT_EQ(exitCode, 0) << check.toStdString();
    const QString text = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                              QStringLiteral("UTF-8"), file, QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(greek)) << text.toStdString();
    EXPECT_TRUE(text.contains(cyrillic)) << text.toStdString();
    const QByteArray fonts = runTool(QStringLiteral("pdffonts"), {file});
    EXPECT_TRUE(fonts.contains("+DejaVuSans ")) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains("composite")) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains("cmap12")) << fonts.toStdString();
}

} // namespace
