/*
 * Runs a recording exporter over a small in-memory source and checks what a run guarantees: the
 * order of its steps and events, record limits, aborting, failing, and what is left on disk. The
 * recorder overrides the protected steps and also sets the public handlers, so both kinds of call
 * land in one log whose order can be compared. Later tests need no full run: they build columns,
 * save and reload settings, or read format defaults. The last two compare byte-level helpers with
 * the slower route through decoded text, which serves as the reference.
 */
#include "ExportTestSupport.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "export/ServerBytes.h"
#include "text/DecimalNumber.h"
#include "text/NumberFormat.h"
#include "export/writers/TextExporter.h"
#include "platform/Error.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::exporter;
using namespace calvenor::exporter::test;

namespace {

// Records the steps and events of a run, one word each.
class Recorder : public FileExporter
{
public:
    Recorder()
    {
        // The handlers capture this, so they hold only while the recorder stays at its address.
        setOnBeginExport([this](Exporter&) { log << QStringLiteral("begin"); });
        setOnEndExport([this](Exporter&) { log << QStringLiteral("end"); });
        setOnSkippedRecord([this](Exporter&, int n) { log << QStringLiteral("skipped%1").arg(n); });
        // The number given here counts from 0, while the skipped one counts from 1: the first
        // exported row logs exported0, the first skipped one skipped1.
        setOnExportedRecord(
            [this](Exporter&, int n) { log << QStringLiteral("exported%1").arg(n); });
    }
    QStringList log;
    QStringList values;

protected:
    void startExport() override
    {
        // The base step runs before the word is logged, so "start" appears only once the base has
        // got through. finishExport does it the other way round, so "finish" shows that the step
        // was reached even if the base then throws.
        FileExporter::startExport();
        log << QStringLiteral("start");
    }
    void exportCaptions() override { log << QStringLiteral("captions"); }
    void beforeRows() override { log << QStringLiteral("before"); }
    void exportRow() override
    {
        // The values are taken while the row is current. They come joined without a separator, so
        // ID 3 and NAME n3 are kept as "3n3".
        values << dataLine(false);
        log << QStringLiteral("row");
    }
    void afterRows() override { log << QStringLiteral("after"); }
    void finishExport() override
    {
        log << QStringLiteral("finish");
        FileExporter::finishExport();
    }
};

Rows tenRows()
{
    Rows t;
    t.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                 {QStringLiteral("NAME"), ColumnType::String}};
    for (int i = 1; i <= 10; ++i)
        t.rows.append({i, QStringLiteral("n%1").arg(i)});
    return t;
}

// The exporter is given only a raw pointer to the source, so the order of the members matters:
// they are destroyed in reverse, rec first, then source, then the folder.
class Framework : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder.
        ASSERT_TRUE(dir.isValid());
        source = makeSource(tenRows());
        rec.setExportSource(SourceKind::Custom);
        rec.setCustomSource(source.get());
        rec.setFileName(dir.filePath(QStringLiteral("out.txt")));
    }
    QTemporaryDir dir;
    std::unique_ptr<CallbackSource> source;
    Recorder rec;
};

TEST_F(Framework, DrivesStepsAndEventsInOrder)
{
    // Skipping 2 of the ten records and exporting 3 leaves records 3, 4 and 5. The skipped ones
    // are reported after the "before" step, and each exported event follows its own row.
    rec.setSkipRecCount(2);
    rec.setExportRecCount(3);
    rec.runExport();
    EXPECT_EQ(rec.log.join(QLatin1Char(' ')),
              QStringLiteral("begin start captions before skipped1 skipped2 row exported0 row "
                             "exported1 row exported2 after finish end"));
    EXPECT_EQ(rec.values,
              (QStringList{QStringLiteral("3n3"), QStringLiteral("4n4"), QStringLiteral("5n5")}));
}

TEST_F(Framework, SkippingPastTheEndStillWritesHeadAndTail)
{
    rec.setSkipRecCount(20);
    rec.runExport();
    EXPECT_TRUE(rec.values.isEmpty());
    EXPECT_TRUE(rec.log.contains(QStringLiteral("captions")));
    EXPECT_TRUE(rec.log.contains(QStringLiteral("finish")));
}

TEST_F(Framework, CurrentRecordOnlyExportsOneRecord)
{
    // Nothing has moved the source yet, so its current record is the first.
    rec.setCurrentRecordOnly(true);
    rec.runExport();
    EXPECT_EQ(rec.values, QStringList{QStringLiteral("1n1")});
}

TEST_F(Framework, CustomSourceEndsWhereItsHandlerSaysSo)
{
    // Setting eof at record number 3 gives three rows, not two or four.
    source->setOnGetNextRecord([](CallbackSource&, int recNo, bool& eof) { eof = recNo == 3; });
    rec.runExport();
    EXPECT_EQ(rec.values.size(), 3);
    source->setOnGetNextRecord(nullptr);
    // The recorder's lists grow from run to run; without this the three rows of the first run
    // would still be there.
    rec.values.clear();
    rec.runExport();
    EXPECT_TRUE(rec.values.isEmpty()) << "no handler: at its end at once";
}

TEST_F(Framework, AbortWithoutHandlerStopsBeforeTheNextRecord)
{
    // Counting starts at 0, so the abort is asked for after the second row. That row stays, and
    // the third is never exported.
    rec.setOnExportedRecord([&](Exporter& e, int n) {
        if (n == 1)
            e.abortExport();
    });
    writeFile(rec.fileName(), "old contents");
    rec.runExport();
    EXPECT_EQ(rec.values.size(), 2);
    EXPECT_TRUE(rec.aborted());
    EXPECT_EQ(rec.log.mid(rec.log.size() - 3).join(QLatin1Char(' ')),
              QStringLiteral("after finish end"))
        << "the output is ended in form";
    // The recorder's steps only log and write no output, so the new target is empty. The file
    // count below shows that it exists, and that "old contents" was replaced rather than the file
    // removed.
    EXPECT_EQ(readFile(rec.fileName()), QByteArray())
        << "an aborted run puts what it wrote in place of the target";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file left";
}

TEST_F(Framework, AbortAnsweredWithContinueGoesOn)
{
    int asked = 0;
    rec.setOnExportedRecord([&](Exporter& e, int n) {
        if (n == 1)
            e.abortExport();
    });
    rec.setOnStopExport([&](Exporter&, bool& canContinue) {
        ++asked;
        // The answer starts as false, so a handler that leaves it alone lets the abort stand.
        EXPECT_FALSE(canContinue);
        canContinue = true;
    });
    rec.runExport();
    // One abort brings one question: continuing clears the request, or the handler would be asked
    // again at later records. All ten rows then follow.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rec.values.size(), 10);
    EXPECT_FALSE(rec.aborted());
}

TEST_F(Framework, BeforeExportRowMayVetoAndChangeValues)
{
    rec.setOnBeforeExportRow([](Exporter&, ExportRow& row, bool& accept) {
        // The comparison includes the blanks that the text handler below adds, so that handler
        // must have run before this one. The lower-case "id" finds the ID column.
        accept = row.value(QStringLiteral("id")) != QLatin1String(" 2 ");
        row.setValue(QStringLiteral("NAME"), QStringLiteral("  x  "));
    });
    rec.setOnGetExportText([](Exporter&, int col, QString& text) {
        if (col == 0)
            text = QStringLiteral(" ") + text + QStringLiteral(" ");
    });
    // The vetoed record counts toward the limit: records 1, 2 and 3 are taken and 2 is refused,
    // leaving two rows. Otherwise record 4 would be exported as well.
    rec.setExportRecCount(3);
    rec.runExport();
    EXPECT_EQ(rec.values, (QStringList{QStringLiteral(" 1   x  "), QStringLiteral(" 3   x  ")}))
        << "values as the handlers give them, blanks included";
}

TEST_F(Framework, SourceChecksNameTheSourceAndTouchNoFile)
{
    const QString target = rec.fileName();
    writeFile(target, "keep");
    rec.setCustomSource(nullptr);
    try {
        rec.runExport();
        // Reached only if the run did not throw. FAIL returns from the test, so the later checks
        // are not made.
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Export source (CustomSource) is not assigned"));
    }
    rec.setCustomSource(source.get());
    rec.setExportEmpty(false);
    try {
        rec.runExport();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Export source (CustomSource) is empty"));
    }
    // A query that was never opened. The source kind has to be switched too, since the check looks
    // at the kind that is selected.
    db::Query closed;
    rec.setExportSource(SourceKind::DataSet);
    rec.setDataSet(&closed);
    try {
        rec.runExport();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Export source (DataSet) is closed"));
    }
    // Read after all three refused runs: each check must come before the target is touched.
    EXPECT_EQ(readFile(target), QByteArray("keep"));
}

TEST_F(Framework, FailureLeavesNoFileUnderTheTargetName)
{
    // The error comes after the fifth row. Unlike an abort, which puts its output in place, an
    // exception discards it, the temporary file included.
    rec.setOnExportedRecord([](Exporter&, int n) {
        if (n == 4)
            throw Error(QStringLiteral("broken"));
    });
    EXPECT_THROW(rec.runExport(), Error);
    EXPECT_TRUE(rec.log.contains(QStringLiteral("finish"))) << "the tail step still ran";
    EXPECT_FALSE(QFile::exists(rec.fileName()));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(Framework, MissingFolderIsMadeOrReported)
{
    // Neither a nor b exists, so more than one level has to be made.
    rec.setFileName(dir.filePath(QStringLiteral("a/b/out.txt")));
    rec.runExport();
    EXPECT_TRUE(QFile::exists(rec.fileName()));
    // A plain file stands where a folder is needed, so making the path fails whatever rights the
    // user running the test has.
    writeFile(dir.filePath(QStringLiteral("file")), "x");
    rec.setFileName(dir.filePath(QStringLiteral("file/sub/out.txt")));
    try {
        rec.runExport();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Directory \"%1\" not found and cannot be created")
                                   .arg(dir.filePath(QStringLiteral("file/sub"))));
    }
}

TEST_F(Framework, ProgressReportsStatesCountsAndRealTime)
{
    QList<ExportProgress> seen;
    rec.setProgressHandler([&](const ExportProgress& p) { seen.append(p); }, 0);
    rec.setSkipRecCount(1);
    rec.runExport();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first().state, ExportProgress::State::Preparing);
    EXPECT_EQ(seen.last().state, ExportProgress::State::Finished);
    // One of the ten records is skipped, which leaves nine.
    EXPECT_EQ(seen.last().exported, 9);
    EXPECT_EQ(seen.last().skipped, 1);
    ExportProgress p;
    p.exported = 30;
    // 2999 ms counts as 2 whole seconds, and 30 / 2 gives 15; with fractions it would be about 10.
    // Below one second the divisor would be 0, and the rate is given as 0 instead.
    p.elapsedMs = 2999;
    EXPECT_EQ(p.rowsPerSecond(), 15) << "whole seconds of a real clock";
    p.elapsedMs = 999;
    EXPECT_EQ(p.rowsPerSecond(), 0);
}

TEST(Columns, SettingsDecideCaptionWidthFormatAndAlignment)
{
    Rows t;
    t.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                 {QStringLiteral("PRICE"), ColumnType::Float},
                 {QStringLiteral("OK"), ColumnType::Boolean},
                 {QStringLiteral("NAME"), ColumnType::String}};
    auto source = makeSource(t);
    TextExporter e;
    e.setExportSource(SourceKind::Custom);
    e.setCustomSource(source.get());
    // Names in settings match columns regardless of case: "name" here sets the caption of NAME, as
    // "price" below selects PRICE.
    e.setCaptions({QStringLiteral("name=Full name")});
    e.setColumnsWidth({QStringLiteral("ID=7"), QStringLiteral("PRICE=abc")});
    e.setUserFormats({QStringLiteral("PRICE=0.0")});
    e.setColumnsAlign({QStringLiteral("NAME=center"), QStringLiteral("ID=left")});
    // This list decides the order of the columns as well as the choice. The unknown name is
    // dropped without an error, so five names give four columns: NAME, PRICE, OK, ID.
    e.setExportedFields({QStringLiteral("NAME"), QStringLiteral("price"), QStringLiteral("ok"),
                         QStringLiteral("missing"), QStringLiteral("ID")});
    ExportColumns cols;
    e.buildColumns(cols, false);
    ASSERT_EQ(cols.count(), 4);
    EXPECT_EQ(cols[0].caption, QStringLiteral("Full name"));
    EXPECT_EQ(cols[0].align, ColumnAlignment::Center);
    EXPECT_EQ(cols[1].format, QStringLiteral("0.0"));
    EXPECT_EQ(cols[1].width, 0) << "a width that is not a number";
    // With no alignment set, the type decides: a float goes right, and the Boolean below is
    // centered.
    EXPECT_EQ(cols[1].align, ColumnAlignment::Right);
    EXPECT_EQ(cols[1].sqlType, QStringLiteral("DOUBLE PRECISION"))
        << "a custom column has no field to take its type from";
    EXPECT_EQ(cols[2].align, ColumnAlignment::Center);
    EXPECT_EQ(cols[3].width, 7);
    EXPECT_EQ(cols[3].align, ColumnAlignment::Left);
    // ID has no format of its own and takes the default for integers.
    EXPECT_EQ(cols[3].format, QStringLiteral("0"));
    EXPECT_EQ(cols.indexOf(QStringLiteral("price")), 1);
}

TEST(Settings, RoundTripKeepsListsInOrder)
{
    TextExporter a;
    QStringList fields, header;
    // Twelve entries reach two-digit numbers, where a list restored in text order would put F10
    // before F2.
    for (int i = 0; i < 12; ++i) {
        fields << QStringLiteral("F%1").arg(i);
        header << QStringLiteral("header line %1").arg(i);
    }
    a.setExportedFields(fields);
    a.setHeader(header);
    a.setFooter({QStringLiteral("bye")});
    // The second caption holds an equals sign in its value; only the first one may separate name
    // from value.
    a.setCaptions({QStringLiteral("F1=One"), QStringLiteral("F2=Two=2")});
    a.setUserFormats({QStringLiteral("F3=0.00")});
    a.setSkipRecCount(4);
    a.setCSVComma(QLatin1Char('\t'));
    a.setExportType(TextFormat::Csv);
    a.formats().setNullString(QStringLiteral("(null)"));
    IniFile ini;
    a.saveSettings(ini);
    // The tab is stored as its character code, not as a raw blank.
    EXPECT_NE(ini.toBytes().indexOf("Comma=#9"), -1);
    EXPECT_NE(ini.toBytes().indexOf("AutocalcStrType=0"), -1);
    TextExporter b;
    IniFile reread;
    // Reading back from the bytes tests the written text, not just the values held in memory.
    reread.parse(ini.toBytes());
    b.loadSettings(reread);
    EXPECT_EQ(b.exportedFields(), fields);
    EXPECT_EQ(b.header(), header);
    EXPECT_EQ(b.footer(), a.footer());
    EXPECT_EQ(b.captions(), a.captions());
    EXPECT_EQ(b.userFormats(), a.userFormats());
    EXPECT_EQ(b.skipRecCount(), 4);
    EXPECT_EQ(b.csvComma(), QChar('\t'));
    EXPECT_EQ(b.exportType(), TextFormat::Csv);
    EXPECT_TRUE(b.formats() == a.formats());
}

TEST(Formats, DefaultsChangeNoValueWhateverTheLocaleAndEmptyGivesTheDefault)
{
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        ExportFormats f(locale);
        EXPECT_EQ(f.integerFormat(), QStringLiteral("0"));
        EXPECT_EQ(f.floatFormat(), QString()) << "the shortest exact form";
        EXPECT_EQ(f.currencyFormat(), QString());
        EXPECT_EQ(f.dateFormat(), QString()) << "dates as the source gives them";
        EXPECT_EQ(f.timeFormat(), QString());
        EXPECT_EQ(f.dateTimeFormat(), QString());
        f.setIntegerFormat(QStringLiteral("#,##0"));
        // An empty format restores the default "0" instead of staying empty.
        f.setIntegerFormat(QString());
        EXPECT_EQ(f.integerFormat(), QStringLiteral("0"));
        f.setDateFormat(QStringLiteral("dd.mm.yyyy"));
        f.setLocale(QLocale::c());
        EXPECT_EQ(f.dateFormat(), QStringLiteral("dd.mm.yyyy")) << "a set format stays";
    }
    ExportFormats f;
    // Blanks around the null text are trimmed.
    f.setNullString(QStringLiteral("  n/a "));
    EXPECT_EQ(f.nullString(), QStringLiteral("n/a"));
}

} // namespace

// Bytes that go to a file unchanged must be the bytes that decoding and encoding again give.
TEST(ServerBytes, WellFormedUtf8IsWhatDecodingAndEncodingKeep)
{
    const QByteArray cases[] = {
        "",
        "plain ASCII text longer than eight bytes",
        QByteArray("nul\0inside", 10),
        "\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBB\xBF",
        "\xF0\x90\x80\x80 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xE4\xB8\xAD\xE6\x96\x87",
        "\xC0\x80",         // overlong NUL
        "\xC1\xBF",         // overlong
        "\xE0\x9F\xBF",     // overlong
        "\xF0\x8F\xBF\xBF", // overlong
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF5\x80\x80\x80",
        "\xFF",
        "\x80 lone continuation",
        "cut at the end \xE4\xB8",
        "\xE4\x41\xAD",     // a continuation missing
        "12345678\xC3\xA9", // past the eight-byte step
        "1234567\xC3",
    };
    for (const QByteArray& bytes : cases) {
        // No expected result is listed by hand. Qt decodes malformed bytes to U+FFFD, which
        // encodes as EF BF BD, so such input does not come back the same. It also drops a byte
        // order mark at the very start, so that mark stands later in its case.
        const bool kept = QString::fromUtf8(bytes).toUtf8() == bytes;
        EXPECT_EQ(exporter::isWellFormedUtf8(bytes), kept) << bytes.toHex().toStdString();
    }
}

// A number without a format goes from its bytes as the text its parsed value gives.
TEST(ServerBytes, ShortestDecimalIsTheTextOfTheParsedNumber)
{
    const char* cases[] = {"0",
                           "-0",
                           "-0.000",
                           "007.500",
                           "+5",
                           ".5",
                           "5.",
                           "-.5",
                           "1e5",
                           "",
                           "-",
                           "12a",
                           "1.2.3",
                           "0.0",
                           "-99.000000000000000000000000000001",
                           "18446744073709551615"};
    text::NumberSymbols symbols;
    // This point takes two bytes in UTF-8 (D9 AB), so a writer that assumes a single byte for it
    // would fail.
    symbols.decimalPoint = QChar(0x066B); // outside ASCII
    const QByteArray point = QString(symbols.decimalPoint).toUtf8();
    for (const char* number : cases) {
        char out[128];
        const char* end = exporter::writeShortestDecimal(out, number, point);
        const auto parsed = text::parseDecimal(QString::fromLatin1(number));
        // Null is expected for text that does not parse and also for an exponent: "1e5" is left to
        // the general route even if it parses.
        const bool plain = parsed && !QByteArrayView(number).contains('e');
        // Fatal, because a mismatch would make the text check below meaningless.
        ASSERT_EQ(end != nullptr, plain) << number;
        if (end) {
            // The end pointer gives the length; the test does not rely on a closing NUL in the
            // buffer.
            EXPECT_EQ(QString::fromUtf8(out, end - out),
                      text::NumberFormat(QString()).format(*parsed, symbols))
                << number;
        }
    }
}
