// The writers' rules on small custom sources: the cases their formats turn on.
#include "ExportTestSupport.h"
#include "XlsLibreOffice.h"

#include "export/writers/TextExporter.h"
#include "export/writers/ClipboardExporter.h"
#include "export/writers/DbfExporter.h"
#include "export/writers/HtmlExporter.h"
#include "export/writers/LatexExporter.h"
#include "export/writers/RtfExporter.h"
#include "export/writers/SqlExporter.h"
#include "export/writers/XmlExporter.h"
#include "platform/Error.h"
#include "export/NumberText.h"
#include "text/DateTimeFormat.h"
#include "text/DaySerial.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <functional>

using namespace calvenor;
using namespace calvenor::exporter;
using namespace calvenor::exporter::test;

namespace {

// Gives each test its own temporary folder and keeps the source of the last run. Tests set up an
// exporter, pass it to run() with the rows, and compare the bytes that come back; further files
// such as pages or style sheets are read from the folder.
class Writers : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Runs `e` over `rows` into a file of the temporary folder and returns the file.
    QByteArray run(FileExporter& e, const Rows& rows, const QString& name = QStringLiteral("out"))
    {
        // The exporter is given a bare pointer, so the source lives in the fixture and not in this
        // call. A second run() frees the source of the first, which is why the new pointer is set
        // before each export.
        source = makeSource(rows);
        // This overrides a locale the test has set. A test that depends on another locale has to
        // do these steps itself, as the one on SQL values does.
        e.setLocale(QLocale::c());
        e.setExportSource(SourceKind::Custom);
        e.setCustomSource(source.get());
        e.setFileName(dir.filePath(name));
        e.runExport();
        return readFile(e.fileName());
    }

    // Each inner list is one record and must hold its values in column order: the integer ID, then
    // the string NAME.
    static Rows idName(const QList<QVariantList>& values)
    {
        Rows r;
        r.columns = {{QStringLiteral("ID"), ColumnType::Integer},
                     {QStringLiteral("NAME"), ColumnType::String}};
        r.rows = values;
        return r;
    }

    QTemporaryDir dir;
    std::unique_ptr<CallbackSource> source;
};

TEST_F(Writers, TxtPadsByAlignmentWithSpacingAfterEveryCell)
{
    TextExporter e;
    // ID is 8 wide and right-aligned without being told so, NAME is 4 wide and centred. With one
    // blank after each cell, the record 12, ab becomes six blanks, "12", a blank, " ab " and a
    // last blank.
    e.setColumnsWidth({QStringLiteral("ID=8"), QStringLiteral("NAME=4")});
    e.setColumnsAlign({QStringLiteral("NAME=Center")});
    e.setTitle(QStringLiteral("Orders"));
    // Automatic widths are turned off so that the widths set above decide the layout.
    e.setAutoCalcColWidth(false);
    e.formats().setIntegerFormat(QStringLiteral("0"));
    const QByteArray out = run(e, idName({{12, QStringLiteral("ab")}}));
    // The title is followed by a rule of 80 dashes and an empty line. Captions are aligned like
    // the values of their column.
    EXPECT_EQ(out, "Orders\r\n" + QByteArray(80, '-') +
                       "\r\n\r\n"
                       "      ID NAME \r\n"
                       "      12  ab  \r\n");
}

TEST_F(Writers, CsvQuotesEveryValueAndDoublesTheQuote)
{
    TextExporter e;
    e.setExportType(TextFormat::Csv);
    e.setCSVComma(QLatin1Char(','));
    e.setFooter({QStringLiteral("end")});
    // The quotes inside the value are doubled and the whole is quoted again, so the value ends in
    // three quotes. The footer line is not quoted, but it is filled up to the two columns, hence
    // "end,".
    EXPECT_EQ(run(e, idName({{1, QStringLiteral("say \"hi\"")}})),
              "\"ID\",\"NAME\"\r\n\"1\",\"say \"\"hi\"\"\"\r\nend,\r\n");
    // A zero character as the quote turns quoting off altogether, for captions and values alike.
    e.setCSVQuote(QChar(0));
    e.setAllowCaptions(false);
    EXPECT_EQ(run(e, idName({{1, QStringLiteral("a")}})), "1,a\r\nend,\r\n");
}

TEST_F(Writers, DifAndSylkWriteNumbersWithoutGrouping)
{
    Rows rows;
    rows.columns = {{QStringLiteral("N"), ColumnType::Float},
                    {QStringLiteral("S"), ColumnType::String}};
    rows.rows = {{1234.5, QStringLiteral("x")}, {7, QStringLiteral("y")}, {-1, QString()}};
    TextExporter e;
    e.setLocale(QLocale(QLocale::German, QLocale::Germany));
    e.setExportType(TextFormat::Dif);
    const QByteArray dif = run(e, rows);
    // The head carries the size of the table: VECTORS is the two columns and TUPLES the three data
    // records.
    EXPECT_TRUE(
        dif.startsWith("TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,2\r\n\"\"\r\nTUPLES\r\n0,3\r\n"));
    // Each record opens with -1,0 and BOT. A number is 0,value followed by V; a text is 1,0
    // followed by the quoted text on its own line.
    EXPECT_NE(dif.indexOf("-1,0\r\nBOT\r\n0,1234.5\r\nV\r\n1,0\r\n\"x\"\r\n"), -1);
    EXPECT_TRUE(dif.endsWith("-1,0\r\nEOD\r\n"));
    e.setExportType(TextFormat::Sylk);
    const QByteArray slk = run(e, rows);
    // Cells are addressed from 1 by column X and row Y. The captions take row 1, so the first
    // record is in row 2 and the third in row 4.
    EXPECT_TRUE(slk.startsWith("ID;PVASCIIEXPORT\r\nC;X1;Y1;K\"N\"\r\nC;X2;Y1;K\"S\"\r\n"
                               "C;X1;Y2;K\"1234.5\"\r\n"));
    EXPECT_TRUE(slk.endsWith("C;X2;Y4;K\"\"\r\nE\r\n"));
    e.setAllowCaptions(false);
    // Without captions the first record moves up to row 1, so the row numbers leave no gap.
    EXPECT_TRUE(run(e, rows).startsWith("ID;PVASCIIEXPORT\r\nC;X1;Y1;K\"1234.5\"\r\n"));
}

TEST_F(Writers, SqlScriptStatementsCommitsAndValues)
{
    SqlExporter e;
    e.setTableName(QStringLiteral("T"));
    // A commit follows every second record and one more ends the script. Five records therefore
    // give three: after 2, after 4 and at the end.
    e.setCommitRecCount(2);
    e.setCommitAfterScript(true);
    QList<QVariantList> values;
    // The second value has a backslash right before the quote. Both are doubled, so the text stays
    // inside its literal even for a server that reads the backslash as an escape: there the pair
    // is one backslash and the two quotes are one quote.
    values << QVariantList{1, QStringLiteral("O'Brien")}
           << QVariantList{2, QStringLiteral("a\\'); DROP TABLE t; --")};
    for (int i = 3; i <= 5; ++i)
        values << QVariantList{i, QStringLiteral("x")};
    const QByteArray out = run(e, idName(values));
    EXPECT_TRUE(
        out.startsWith("INSERT INTO `T`\r\n  (`ID`,`NAME`)\r\nVALUES(1,'O''Brien');\r\n\r\n"));
    EXPECT_NE(out.indexOf("VALUES(2,'a\\\\''); DROP TABLE t; --');\r\n\r\nCOMMIT WORK;\r\n\r\n"),
              -1);
    EXPECT_EQ(out.count("COMMIT WORK;"), 3) << "after records 2 and 4, and at the end";
    EXPECT_TRUE(out.endsWith("VALUES(5,'x');\r\n\r\nCOMMIT WORK;\r\n"));
    // Creating the table is asked for, but without a table name no CREATE TABLE statement may
    // appear.
    e.setCreateTable(true);
    e.setTableName(QString());
    EXPECT_EQ(run(e, idName({{1, QStringLiteral("a")}})).indexOf("CREATE TABLE"), -1);
}

TEST_F(Writers, SqlValuesNeverGoThroughDisplayFormatsAndBadNumbersAreQuoted)
{
    Rows rows;
    rows.columns = {{QStringLiteral("F"), ColumnType::Float},
                    {QStringLiteral("I"), ColumnType::Integer},
                    {QStringLiteral("B"), ColumnType::Boolean},
                    {QStringLiteral("D"), ColumnType::DateTime}};
    // The values are chosen to break a careless writer: text in an integer column, a number with
    // more digits than a double holds, a boolean given as 5, and a date with a fraction of a
    // second.
    rows.rows = {{1234.5678, QStringLiteral("1 or 1=1"), QStringLiteral("TRUE"),
                  QStringLiteral("2024-01-01 00:00:01.5")},
                 {QStringLiteral("123456789012345678901234567890.5"), 101000, QStringLiteral("5"),
                  QStringLiteral("2024-01-02 00:00:00")}};
    SqlExporter e;
    e.setTableName(QStringLiteral("T"));
    // Display formats of the user, and the old switch that applied them: a script ignores both.
    e.setFormatValues(true);
    e.formats().setFloatFormat(QStringLiteral("#,##0.00"));
    e.formats().setIntegerFormat(QStringLiteral("#,##0"));
    e.formats().setDateTimeFormat(QStringLiteral("d mmm yyyy"));
    // The steps of run() are repeated here because run() would set the C locale. With the German
    // one, a value that went through the locale would show a decimal comma instead of 1234.5678.
    source = makeSource(rows);
    e.setExportSource(SourceKind::Custom);
    e.setCustomSource(source.get());
    e.setLocale(QLocale(QLocale::German, QLocale::Germany));
    e.setFileName(dir.filePath(QStringLiteral("f.sql")));
    e.runExport();
    const QByteArray out = readFile(e.fileName());
    // Raw values that are no numbers go in as text, never as SQL.
    EXPECT_NE(out.indexOf("VALUES(1234.5678,'1 or 1=1',1,'2024-01-01 00:00:01.5');"), -1)
        << out.toStdString();
    EXPECT_NE(
        out.indexOf("VALUES(123456789012345678901234567890.5,101000,5,'2024-01-02 00:00:00');"), -1)
        << out.toStdString();
}

TEST_F(Writers, DefaultFormatsChangeNoValueAndSetOnesApply)
{
    Rows rows;
    rows.columns = {{QStringLiteral("F"), ColumnType::Float},
                    {QStringLiteral("I"), ColumnType::Integer},
                    {QStringLiteral("DT"), ColumnType::DateTime},
                    {QStringLiteral("T"), ColumnType::Time},
                    {QStringLiteral("S"), ColumnType::String}};
    // 35 digits before the point and 30 after it are far more than a double can hold. The value
    // only comes out whole if it stays text all the way.
    const QString wide =
        QStringLiteral("-12345678901234567890123456789012345.000000000000000000000000000001");
    // Each value loses something if it is parsed and written again: microseconds, a time beyond 24
    // hours, a negative time, the smallest 64-bit integer, outer blanks, and line breaks at both
    // ends.
    rows.rows = {
        {QStringLiteral("0.333333333"), 101000, QStringLiteral("2024-01-01 00:00:01.123456"),
         QStringLiteral("100:00:00"), QStringLiteral("  padded  ")},
        {wide, QStringLiteral("-9223372036854775808"), QStringLiteral("2024-01-01 00:00:00"),
         QStringLiteral("-00:00:01"), QStringLiteral("\r\nbreaks\n")}};
    TextExporter e;
    e.setExportType(TextFormat::Csv);
    e.setCSVComma(QLatin1Char(','));
    EXPECT_EQ(
        run(e, rows),
        "\"F\",\"I\",\"DT\",\"T\",\"S\"\r\n"
        "\"0.333333333\",\"101000\",\"2024-01-01 00:00:01.123456\",\"100:00:00\",\"  padded  \"\r\n"
        "\"" +
            wide.toLatin1() +
            "\",\"-9223372036854775808\",\"2024-01-01 "
            "00:00:00\",\"-00:00:01\",\"\r\nbreaks\n\"\r\n");
    // A format the user sets is applied as set.
    e.formats().setFloatFormat(QStringLiteral("#,##0.00"));
    e.formats().setIntegerFormat(QStringLiteral("#,##0"));
    e.formats().setDateTimeFormat(QStringLiteral("d mmm yyyy hh:nn:ss"));
    const QByteArray set = run(e, rows);
    // With formats set, the same first record is rounded to 0.33, grouped to 101,000, and its date
    // loses the fraction of the second.
    EXPECT_NE(set.indexOf("\"0.33\",\"101,000\",\"1 Jan 2024 00:00:01\""), -1) << set.toStdString();
}

// An aborted run ends the file in form with the rows written so far and puts it in place.
struct AbortCase
{
    // It becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in the table.
    const char* name;
    const char* file;
    // A factory and not an object, so that each test builds its own exporter when it runs and no
    // state passes between cases.
    std::function<std::unique_ptr<FileExporter>()> make;
    // Gets the bytes of the main file, and the folder for cases that write further files.
    std::function<void(const QByteArray& out, const QString& dir)> check;
    QStringList files; // every file in the folder afterwards
    // GoogleTest finds this by argument lookup and prints the case's name in messages instead of
    // the raw bytes of the struct.
    friend void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }
};

class AbortedWriters : public Writers, public ::testing::WithParamInterface<AbortCase>
{
};

TEST_P(AbortedWriters, FinishTheFileWithTheRowsWrittenSoFar)
{
    const AbortCase& c = GetParam();
    QList<QVariantList> values;
    // Twelve records give a total of two digits, which the DIF case needs: its head is written
    // with 12 and later corrected in the same room.
    for (int i = 1; i <= 12; ++i)
        values << QVariantList{i, QStringLiteral("n%1").arg(i)};
    std::unique_ptr<FileExporter> e = c.make();
    int asked = 0;
    // Asking for the abort at n == 1 leaves two records in the output, and the checks of all the
    // formats count on that number.
    e->setOnExportedRecord([](Exporter& x, int n) {
        if (n == 1)
            x.abortExport();
    });
    // The exporter asks whether it may go on. Answering false confirms the abort, and the question
    // must come exactly once, not again for each record left.
    e->setOnStopExport([&](Exporter&, bool& canContinue) {
        ++asked;
        canContinue = false;
    });
    // The target exists beforehand, so the test also shows that the shortened output replaces an
    // older file and is not dropped or appended to it.
    writeFile(dir.filePath(QString::fromLatin1(c.file)), "old contents");
    const QByteArray out = run(*e, idName(values), QString::fromLatin1(c.file));
    EXPECT_TRUE(e->aborted());
    EXPECT_EQ(asked, 1);
    c.check(out, dir.path());
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed. The
    // names come sorted, so the expected list has to be in name order.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), c.files)
        << "the files in place, and no temporary file left";
}

// Builds an exporter of type W, lets `set` adjust it through its own type, and returns it as the
// base class the test works with. Without `set` the exporter keeps its defaults.
template <class W> std::unique_ptr<FileExporter> make(std::function<void(W&)> set = {})
{
    auto w = std::make_unique<W>();
    if (set)
        set(*w);
    return w;
}

const AbortCase kAbortCases[] = {
    {"csv",
     "out.csv",
     [] {
         return make<TextExporter>([](TextExporter& t) {
             t.setExportType(TextFormat::Csv);
             t.setCSVComma(QLatin1Char(','));
             // The footer shows that the closing part is still written after an abort.
             t.setFooter({QStringLiteral("end")});
         });
     },
     [](const QByteArray& out, const QString&) {
         EXPECT_EQ(out, "\"ID\",\"NAME\"\r\n\"1\",\"n1\"\r\n\"2\",\"n2\"\r\nend,\r\n");
     },
     {QStringLiteral("out.csv")}},
    {"dif",
     "out.dif",
     [] { return make<TextExporter>([](TextExporter& t) { t.setExportType(TextFormat::Dif); }); },
     [](const QByteArray& out, const QString&) {
         // The head counted twelve; it holds the two rows written, in the room of "12".
         EXPECT_NE(out.indexOf("TUPLES\r\n0,02\r\n"), -1) << out.toStdString();
         // The captions take a record of their own, so two data records make three BOT marks.
         EXPECT_EQ(out.count("BOT"), 3);
         EXPECT_TRUE(out.endsWith("-1,0\r\nEOD\r\n"));
     },
     {QStringLiteral("out.dif")}},
    {"html",
     "out.html",
     [] { return make<HtmlExporter>(); },
     [](const QByteArray& out, const QString&) {
         // Two records of two columns make four data cells.
         EXPECT_EQ(out.count("<td class=\"Tr"), 4);
         EXPECT_TRUE(out.endsWith("</Table>\r\n<br>\r\n</BODY>\r\n</HTML>\r\n"))
             << out.toStdString();
     },
     {QStringLiteral("out.html")}},
    {"html_paged",
     "p.html",
     [] {
         return make<HtmlExporter>([](HtmlExporter& h) {
             // One record to a page makes the two written records two pages. The index must list
             // just these, and no file for a third page may exist.
             h.setMaxRecords(1);
             h.setGenerateIndex(true);
         });
     },
     [](const QByteArray& index, const QString& dir) {
         EXPECT_EQ(index.count("<LI>"), 2);
         EXPECT_TRUE(readFile(dir + QStringLiteral("/p02.html")).endsWith("</HTML>\r\n"));
     },
     {QStringLiteral("p.html"), QStringLiteral("p01.html"), QStringLiteral("p02.html")}},
    {"xml",
     "out.xml",
     [] { return make<XmlExporter>(); },
     [](const QByteArray& out, const QString&) {
         EXPECT_EQ(out.count("<ROW "), 2);
         EXPECT_TRUE(out.endsWith("</ROWDATA>\r\n</DATAPACKET>\r\n"));
     },
     {QStringLiteral("out.xml")}},
    {"sql",
     "out.sql",
     [] {
         return make<SqlExporter>([](SqlExporter& q) {
             q.setTableName(QStringLiteral("T"));
             // The commit at the end has to follow even when the run is aborted, or the records
             // already written would stay uncommitted.
             q.setCommitAfterScript(true);
         });
     },
     [](const QByteArray& out, const QString&) {
         EXPECT_EQ(out.count("INSERT INTO"), 2);
         EXPECT_TRUE(out.endsWith("VALUES(2,'n2');\r\n\r\nCOMMIT WORK;\r\n"));
     },
     {QStringLiteral("out.sql")}},
    {"dbf",
     "out.dbf",
     [] { return make<DbfExporter>(); },
     [](const QByteArray& out, const QString&) {
         // Bytes 4 to 7 of a DBF header hold the record count, lowest byte first. It must be the
         // count written, not the twelve of the source.
         EXPECT_EQ(out.mid(4, 4), QByteArray("\x02\0\0\0", 4)) << "two records";
         // The record length is in bytes 10 and 11, lowest byte first. The casts to quint8 keep a
         // byte above 127 from becoming negative.
         const int record = quint8(out[10]) | quint8(out[11]) << 8;
         // The size adds up from the 32-byte header, 32 bytes for each of the two fields, the byte
         // that ends the field list, the two records and the end mark 0x1A.
         EXPECT_EQ(out.size(), 32 + 2 * 32 + 1 + 2 * record + 1);
         EXPECT_TRUE(out.endsWith('\x1a'));
     },
     {QStringLiteral("out.dbf")}},
};

// The name function makes the tests end in csv, dif and so on instead of a bare index, so a single
// format can be picked by a filter.
INSTANTIATE_TEST_SUITE_P(Writers, AbortedWriters, ::testing::ValuesIn(kAbortCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Writers, XmlNamesAreValidAndValuesEscaped)
{
    Rows rows;
    // "Order Date" and "Order_Date" turn into the same attribute name, and an element may not have
    // an attribute twice, so the later column becomes Order_Date_2. A name may not begin with a
    // digit either, so "1st" gets a leading underscore.
    rows.columns = {{QStringLiteral("Order Date"), ColumnType::String},
                    {QStringLiteral("1st"), ColumnType::Unknown},
                    {QStringLiteral("Order_Date"), ColumnType::String}};
    rows.rows = {{QStringLiteral("a & \"b\"\r\nc"), QStringLiteral("<x>"), QStringLiteral("t")}};
    XmlExporter e;
    XmlOptions o;
    o.standAlone = false;
    e.setOptions(o);
    const QByteArray out = run(e, rows);
    EXPECT_TRUE(out.startsWith(
        "<?xml version=\"1.0\" standalone=\"no\"?>\r\n<DATAPACKET Version=\"2.0\">\r\n"));
    EXPECT_NE(out.indexOf("<FIELD FieldName=\"Order_Date\" DisplayLabel=\"Order_Date\" "
                          "FieldType=\"String\" FieldClass=\"TField\"/>"),
              -1);
    // The line break is written as character references. An XML parser turns raw line breaks in an
    // attribute into blanks, so the value would not read back the same.
    EXPECT_NE(out.indexOf("<ROW Order_Date=\"a &amp; &quot;b&quot;&#13;&#10;c\" _1st=\"&lt;x&gt;\" "
                          "Order_Date_2=\"t\"/>"),
              -1)
        << out.toStdString();
    EXPECT_TRUE(out.endsWith("</ROWDATA>\r\n</DATAPACKET>\r\n"));
}

TEST_F(Writers, HtmlPagesIndexAndNavigation)
{
    QList<QVariantList> values;
    for (int i = 1; i <= 25; ++i)
        values << QVariantList{i, QStringLiteral("n%1").arg(i)};
    HtmlExporter e;
    // 25 records at 10 to a page make three pages of 10, 10 and 5. The file named in the run holds
    // the index, and the pages take its name with a two-digit number.
    e.setMaxRecords(10);
    e.setGenerateIndex(true);
    const QByteArray index = run(e, idName(values), QStringLiteral("x.html"));
    EXPECT_EQ(index.count("<LI>"), 3);
    EXPECT_NE(index.indexOf("<UL>\r\n<LI>\r\n<a href=\"x01.html\">x01.html</a>\r\n"), -1);
    const QByteArray p1 = readFile(dir.filePath(QStringLiteral("x01.html")));
    const QByteArray p2 = readFile(dir.filePath(QStringLiteral("x02.html")));
    const QByteArray p3 = readFile(dir.filePath(QStringLiteral("x03.html")));
    // The pattern covers the start of a row and its first data cell, so it counts records; caption
    // rows do not match.
    EXPECT_EQ(p1.count("  <tr>\r\n    <td class=\"Tr"), 10);
    EXPECT_EQ(p3.count("  <tr>\r\n    <td class=\"Tr"), 5);
    // The page being shown appears in the bar as bold text and not as a link.
    EXPECT_NE(p2.indexOf("<td><b>02</b></td>"), -1);
    EXPECT_NE(p2.indexOf("<a href=\"x01.html\">Prior</a>"), -1);
    EXPECT_NE(p2.indexOf("<a href=\"x03.html\">Next</a>"), -1);
    EXPECT_NE(p1.indexOf("<a href=\"x03.html\">Prior</a>"), -1)
        << "page 1's Prior is the last page";
    EXPECT_NE(p1.indexOf("<a href=\"x.html\">Index</a>"), -1);
    EXPECT_EQ(p2.count("<Table Border=\"0\""), 2) << "a bar on top and at the bottom";
    EXPECT_NE(p2.indexOf("<BODY>\r\n<Table Border=\"0\""), -1) << "the top bar follows <BODY>";
    EXPECT_NE(p2.indexOf("<br>\r\n<br>\r\n<Table Border=\"0\""), -1)
        << "the bottom bar after the footer";
}

TEST_F(Writers, HtmlPagesFailWhenTheirTemporaryFileCannotBeWritten)
{
    // Pages smaller than a file's write buffer reach the disk only when the page is read back:
    // a file-size limit (as a full disk) fails that write, and the run must fail with it
    // instead of writing the cut pages.
    QList<QVariantList> values;
    // The repeated text makes the pages large enough to be cut by a limit, while they stay below
    // the size of the write buffer.
    for (int i = 1; i <= 60; ++i)
        values << QVariantList{i, QStringLiteral("value %1 ").arg(i).repeated(8)};
    HtmlExporter e;
    e.setMaxRecords(30);
    HtmlNavigation plain;
    // The bars are left out, so a page is little more than its records.
    plain.onTop = false;
    plain.onBottom = false;
    e.setNavigation(plain);
    // A first run without a limit shows how large a page gets; the limit below is derived from
    // that size.
    run(e, idName(values), QStringLiteral("whole.html"));
    const qint64 page = QFileInfo(dir.filePath(QStringLiteral("whole01.html"))).size();
    // The lower bound makes sure that half a page is a limit worth testing. The upper one keeps
    // the page within the write buffer, so that the failure comes when the buffer is flushed and
    // not while records are written.
    ASSERT_GT(page, 4000);
    ASSERT_LT(page, 16000);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Once ignored, the
    // write just fails with an error the exporter can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // Only the soft limit is lowered, so the process may raise it again afterwards. At half a
    // page, the first page cannot be written whole.
    limited.rlim_cur = rlim_t(page / 2);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool failed = false;
    try {
        run(e, idName(values), QStringLiteral("cut.html"));
    } catch (const Error& error) {
        failed = true;
        // The message has to name the page the user would look for, not a temporary file.
        EXPECT_TRUE(error.message().contains(QStringLiteral("cut01.html")))
            << error.message().toStdString();
    }
    // The limit and the signal handler belong to the whole process, so they are put back before
    // the checks and before other tests write files.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("cut01.html"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("cut.html"))));
}

TEST_F(Writers, HtmlRowClassesRestartOnEveryPage)
{
    QList<QVariantList> values;
    for (int i = 1; i <= 4; ++i)
        values << QVariantList{i, QStringLiteral("n")};
    HtmlExporter e;
    // With three records to a page, record 4 is the first of page 2 and gets the odd class again.
    // A count running on across the pages would make it even.
    e.setMaxRecords(3);
    run(e, idName(values), QStringLiteral("y.html"));
    EXPECT_NE(readFile(dir.filePath(QStringLiteral("y02.html")))
                  .indexOf("<td class=\"TrOdd\" align=Right>4</td>"),
              -1);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("y.html"))), QByteArray())
        << "no index: an empty file";
}

TEST_F(Writers, HtmlEscapesDataAndFoldsLineBreaks)
{
    HtmlExporter e;
    EXPECT_EQ(e.escapeText(QStringLiteral("<a href=\"x\">&</a>")),
              QStringLiteral("&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;"));
    // CR LF counts as one line break and gives one <br>, the same as a lone LF.
    EXPECT_EQ(e.escapeText(QStringLiteral("a\r\nb")), QStringLiteral("a<br>b"));
    EXPECT_EQ(e.escapeText(QStringLiteral("a\nb\nc")), QStringLiteral("a<br>b<br>c"));
    // With this switch off the text is passed on as it is, so markup in the data reaches the page
    // as markup.
    e.setInterpretTags(false);
    EXPECT_EQ(e.escapeText(QStringLiteral("<b>x</b>")), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(HtmlExporter::colorText(exportColor(0x12, 0x34, 0x56)), QStringLiteral("#123456"));
}

TEST_F(Writers, HtmlEmptyCellsCellParamsAndExternalStyleSheet)
{
    HtmlExporter e;
    e.setUsingCSS(CssUsage::External);
    // The handler changes the alignment, font and background of the second column only, as columns
    // count from 0. The alignment goes into the cell's attribute, the rest into an inline style.
    e.setOnGetCellParams([](Exporter&, int, int col, const QString&, ColumnAlignment& align,
                            ExportFont& font, ExportColor& background) {
        if (col == 1) {
            font.bold = true;
            background = exportColor(255, 0, 0);
            align = ColumnAlignment::Center;
        }
    });
    const QByteArray out = run(e, idName({{1, QString()}}), QStringLiteral("out.html"));
    // The style sheet takes the name of the page with the ending css and is linked by that bare
    // name, so both files have to stay in the same folder.
    EXPECT_NE(out.indexOf(" <link rel=\"stylesheet\" type=\"text/css\" href=\"out.css\">"), -1);
    EXPECT_NE(out.indexOf("<td class=\"TrOdd\" align=Center style=\"background-color: #ff0000; "
                          "font-weight: bold\">&nbsp;</td>"),
              -1)
        << out.toStdString();
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("out.css")))
                    .startsWith("  BODY { background: #333399;"));
    // The class rules stand in the external file, so this one must not be in the page as well.
    EXPECT_EQ(out.indexOf(".TrBC"), -1);
}

TEST_F(Writers, HtmlTemplatesSaveAndLoad)
{
    HtmlExporter a;
    a.setHTMLTemplate(HtmlTemplate::Murky);
    // This shows that the template has really changed the colours; otherwise the comparison below
    // would also hold between two exporters with their defaults.
    EXPECT_EQ(HtmlExporter::colorText(a.tableOptions().oddRowBgColor), QStringLiteral("#367800"));
    const QString file = dir.filePath(QStringLiteral("t.htf"));
    a.saveTemplateToFile(file);
    HtmlExporter b;
    b.loadTemplateFromFile(file);
    EXPECT_EQ(b.tableOptions().oddRowBgColor, a.tableOptions().oddRowBgColor);
    EXPECT_EQ(b.htmlOptions().linkColor, a.htmlOptions().linkColor);
    EXPECT_NE(readFile(file).indexOf("[Table options]\r\nHeader-bgcolor="), -1);
}

TEST_F(Writers, LatexDocumentAndEscapes)
{
    Rows rows = idName({{1, QStringLiteral("50% & more \\x ^~ <>")}});
    LatexExporter e;
    const QByteArray out = run(e, rows);
    // The column marks follow the alignment of the types: r for the integer ID and l for the
    // string NAME.
    EXPECT_TRUE(
        out.startsWith("\\documentclass[a4paper]{article}\r\n\\usepackage[utf8]{inputenc}\r\n"
                       "\\usepackage[english]{babel}\r\n\\begin{document}\r\n\r\n"
                       "\\par\\bigskip\r\n\\begin{tabular}{|r|l|}\r\n\\hline\r\n"));
    // Each special character becomes a command or is set in math mode. The {} after \textbackslash
    // ends the command, which would otherwise run into the x that follows.
    EXPECT_NE(out.indexOf("1 & 50\\% \\& more \\textbackslash{}x "
                          "\\textasciicircum{}\\textasciitilde{} $<$$>$\r\n\\\\\r\n\\hline"),
              -1)
        << out.toStdString();
    LatexOptions o;
    // The older version starts with \documentstyle and loads no packages. Russian among the
    // languages shows up as the \Rus command instead of a babel option.
    o.laTeXVersion = LatexVersion::LaTeX209;
    o.languages = QStringLiteral("english,Russian");
    e.setOptions(o);
    const QByteArray old = run(e, rows);
    EXPECT_TRUE(
        old.startsWith("\\documentstyle[a4paper]{article}\r\n\\begin{document}\r\n\\Rus\r\n"));
}

TEST_F(Writers, DbfFieldsNamesAndValues)
{
    Rows rows;
    rows.columns = {{QStringLiteral("CUSTOMER_NUMBER_1"), ColumnType::Float},
                    {QStringLiteral("CUSTOMER_NUMBER_2"), ColumnType::Boolean},
                    {QStringLiteral("when"), ColumnType::Date}};
    rows.rows = {{3.14159, QStringLiteral("True"), QStringLiteral("2024-01-31")},
                 {QString(), QStringLiteral("false"), QString()},
                 {QStringLiteral("123456789012"), QStringLiteral("maybe"), QString()}};
    DbfExporter e;
    e.setColumnsPrecision({QStringLiteral("CUSTOMER_NUMBER_1=10,2")});
    const QByteArray out = run(e, rows, QStringLiteral("t.dbf"));
    // DBF names have room for 10 characters and a closing zero byte. Both columns would be cut to
    // CUSTOMER_N, so the second one becomes CUSTOMER~1.
    EXPECT_EQ(out.mid(32, 11), QByteArray("CUSTOMER_N\0", 11));
    EXPECT_EQ(out.mid(64, 11), QByteArray("CUSTOMER~1\0", 11));
    // The field set to 10,2 widens to hold every value's digits: nothing is rounded or
    // replaced by an overflow mark.
    EXPECT_EQ(out[32 + 11], 'N');
    // 123456789012 needs 12 digits before the point and 3.14159 needs 5 after it. With the point
    // that makes 12 + 1 + 5 = 18.
    EXPECT_EQ(quint8(out[32 + 16]), 18);
    EXPECT_EQ(quint8(out[32 + 17]), 5);
    // The records begin after the header, three field descriptors of 32 bytes and the byte that
    // ends the list. Each record is 28 bytes long: the deletion flag, 18 for the number, 1 for the
    // boolean and 8 for the date.
    const int start = 32 + 3 * 32 + 1;
    EXPECT_EQ(out.mid(start, 1 + 18 + 1 + 8), QByteArray("            3.14159T20240131"));
    EXPECT_EQ(out.mid(start + 28, 28), QByteArray("                   F        "))
        << "an empty number is blank";
    EXPECT_EQ(out.mid(start + 56, 19), QByteArray(" 123456789012.00000"));
    EXPECT_EQ(out.mid(4, 4), QByteArray("\x03\0\0\0", 4));
    EXPECT_TRUE(out.endsWith('\x1a'));
    // None of the columns is a memo, so no memo file may appear beside the table.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("t.dbt"))));
}

TEST_F(Writers, ConversionErrorEndsTheRunAndLeavesNoFile)
{
    Rows rows;
    rows.columns = {{QStringLiteral("F"), ColumnType::Float}};
    // The first record is good and the second is not, so the error comes when output has already
    // begun. What was written must not be left under the target name.
    rows.rows = {{1.5}, {QStringLiteral("abc")}};
    TextExporter e;
    try {
        run(e, rows, QStringLiteral("bad.txt"));
        FAIL();
    } catch (const Error& err) {
        EXPECT_EQ(err.message(), QStringLiteral("'abc' is not a valid floating point value"));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bad.txt"))));
}

TEST_F(Writers, RtfHeadTablesAndEscapes)
{
    RtfExporter e;
    e.setAllowCaptions(false);
    // A data font other than the default gets an entry of its own in the font table, and the cells
    // refer to it as \f1.
    e.options().dataStyle.font.name = QStringLiteral("Times");
    const QByteArray out =
        run(e, idName({{1, QStringLiteral("{x} \\ y\r\nz\u00e9")}}), QStringLiteral("o.rtf"));
    // Sizes are in half points, so \fs20 is 10 points. The paper size is in twips, and 11906 by
    // 16838 is A4.
    EXPECT_TRUE(out.startsWith("{\\rtf1\\ansi\\deff0\\deftab720\r\n"
                               "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Times;}}\r\n"
                               "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;}\r\n"
                               "\\f1\\fs20\r\n\\paperw11906\r\n\\paperh16838\r\n\\par\r\n"))
        << out.toStdString();
    EXPECT_NE(out.indexOf("\\pard\\intbl\\li30\\ri30\\cbpat1\\ql{\\f1\\fs20\\cf0 \\{x\\} \\\\ y "
                          "\\par z\\u233?}\\cell\\row\r\n"),
              -1)
        << out.toStdString();
    EXPECT_TRUE(out.endsWith("\\pard\r\n}"));
}

TEST_F(Writers, RtfFontsAddedByStylesJoinTheTable)
{
    RtfExporter e;
    // The font is named only when a cell is styled, yet the font table stands at the head of the
    // file. It must still list Courier, or \f2 in the cell would refer to nothing.
    e.setOnGetDataStyle([](RtfExporter&, int, int col, RtfStyle& style) {
        if (col == 1)
            style.font.name = QStringLiteral("Courier");
    });
    const QByteArray out = run(e, idName({{1, QStringLiteral("a")}}), QStringLiteral("f.rtf"));
    EXPECT_NE(out.indexOf("{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}{\\f2\\fnil Courier;}}"),
              -1);
    EXPECT_NE(out.indexOf("{\\f2\\fs20\\cf0 a}"), -1);
}

TEST(Clipboard, TextWithoutAScreenIsKeptAndReported)
{
    Rows rows;
    rows.columns = {{QStringLiteral("A"), ColumnType::String},
                    {QStringLiteral("B"), ColumnType::String}};
    rows.rows = {{QStringLiteral("ab"), QStringLiteral("c")}};
    auto source = makeSource(rows);
    ClipboardExporter e;
    e.setExportSource(SourceKind::Custom);
    e.setCustomSource(source.get());
    e.setSeparator(QLatin1Char(';'));
    e.setHeader({QStringLiteral("head")});
    // The run builds the text first and fails when handing it to the clipboard. result() must keep
    // the text, so that it is not lost with the error.
    EXPECT_THROW(e.runExport(), Error);
    EXPECT_EQ(e.result(), QByteArray("head\r\n\r\nA;B\r\nab;c\r\n"));
}

TEST(Clipboard, ValuesWithSeparatorsQuotesOrLineBreaksSplitBackUnchanged)
{
    // Each value tests one reason for quoting: the separator, the quote itself, both kinds of line
    // break, and an empty last cell that must not vanish.
    const QStringList values = {QStringLiteral("plain"),      QStringLiteral("a,b"),
                                QStringLiteral("say \"hi\""), QStringLiteral("two\r\nlines"),
                                QStringLiteral("lf\nonly"),   QString()};
    Rows rows;
    QVariantList row;
    for (int i = 0; i < values.size(); ++i) {
        rows.columns.append({QStringLiteral("C%1").arg(i), ColumnType::String});
        row.append(values[i]);
    }
    rows.rows = {row};
    auto source = makeSource(rows);
    ClipboardExporter e;
    e.setExportSource(SourceKind::Custom);
    e.setCustomSource(source.get());
    e.setSeparator(QLatin1Char(','));
    e.setAllowCaptions(false);
    EXPECT_THROW(e.runExport(), Error); // no screen: the text is kept
    const QList<QStringList> back = parseCsv(QString::fromUtf8(e.result()));
    // The line breaks inside values must not split the record, so exactly one comes back.
    ASSERT_EQ(back.size(), 1) << e.result().toStdString();
    // The last value is a null string and may come back as an empty one; Qt treats the two as
    // equal when comparing.
    EXPECT_EQ(back[0], values);
}

TEST(ExportNumbers, DoubleLosesDigitsWhereTheNearestDoubleReadsBackAsAnotherNumber)
{
    // The question is whether the number reads back the same, not whether a double holds it
    // exactly: 0.1 passes. 9007199254740992 is 2 to the power of 53, and the next integer has no
    // double of its own. 1e400 is beyond the range of a double, and texts that are no plain
    // numbers report no loss.
    const struct
    {
        const char* text;
        bool loses;
    } cases[] = {
        {"0", false},
        {"-0.0", false},
        {"0.1", false},
        {"1234.5000", false},
        {"-2147483648", false},
        {"9007199254740992", false},
        {"9007199254740993", true},
        {"18446744073709551615", true},
        {"12345678901234567890123456789012345.123456789012345678901234567890", true},
        {"-99.000000000000000000000000000001", true},
        {"0.000000000000000000000000000001", false},
        {"1e-300", false},
        {"-1.5e300", false},
        {"1e400", true},
        {"1.7976931348623157e308", false},
        {"abc", false},
        {"1,234.5", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doubleLosesDigits(QString::fromLatin1(c.text)), c.loses) << c.text;
}

TEST(ExportNumbers, DaySerialReadsBackAsTheSameSecond)
{
    // A reader that cuts the day's fraction to whole seconds must find the second written.
    const struct
    {
        QDate date;
        QTime time;
    } cases[] = {
        {QDate(1970, 1, 1), QTime(0, 0, 1)},     {QDate(1970, 1, 1), QTime(0, 0, 0)},
        {QDate(2024, 2, 29), QTime(12, 34, 56)}, {QDate(9999, 12, 31), QTime(23, 59, 59)},
        {QDate(1900, 3, 1), QTime(0, 0, 1)},     {QDate(2000, 1, 1), QTime(0, 0, 59)},
        {QDate(2038, 1, 19), QTime(3, 14, 7)},   {QDate(1899, 12, 30), QTime(0, 0, 1)},
    };
    for (const auto& c : cases) {
        // Steps of 1 hour and 7 seconds try 24 times of day for each date, with changing seconds.
        // addSecs() wraps at midnight and the date stays as it is, so the expected day does not
        // change.
        for (int extra = 0; extra < 86400; extra += 3607) {
            const QTime t = c.time.addSecs(extra);
            const double v = text::daySerial(c.date, t);
            const double days = std::floor(v);
            // The cast cuts and does not round, as such a reader would. A serial even slightly
            // below the true second would come out one second short.
            const int seconds = int((v - days) * 86400.0);
            EXPECT_EQ(qint64(days), text::dayZero().daysTo(c.date))
                << c.date.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(seconds, t.msecsSinceStartOfDay() / 1000)
                << c.date.toString(Qt::ISODate).toStdString() << " "
                << t.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST_F(Writers, DifKeepsWideNumbersAndDateSecondsSylkKeepsLineBreaksAndSemicolons)
{
    Rows rows;
    rows.columns = {{QStringLiteral("U"), ColumnType::Bigint},
                    {QStringLiteral("D"), ColumnType::Float},
                    {QStringLiteral("AT"), ColumnType::DateTime},
                    {QStringLiteral("S"), ColumnType::String}};
    // The first number is the largest unsigned 64-bit integer; the nearest double is one higher.
    // The second would shrink to -99 as a double.
    rows.rows = {{QStringLiteral("18446744073709551615"),
                  QStringLiteral("-99.000000000000000000000000000001"),
                  QStringLiteral("1970-01-01 00:00:01"), QStringLiteral("a;b\r\nc\nd")}};
    TextExporter e;
    e.formats().setFloatFormat(QString());
    e.formats().setIntegerFormat(QString());
    e.setExportType(TextFormat::Dif);
    e.setAllowCaptions(false);
    const QByteArray dif = run(e, rows);
    // Numbers a double cannot hold go as texts with every digit.
    EXPECT_NE(dif.indexOf("1,0\r\n\"18446744073709551615\"\r\n"), -1) << dif.toStdString();
    EXPECT_NE(dif.indexOf("1,0\r\n\"-99.000000000000000000000000000001\"\r\n"), -1)
        << dif.toStdString();
    // The date as a serial that reads back as the same second.
    const qsizetype at = dif.indexOf("0,25569.");
    ASSERT_NE(at, -1) << dif.toStdString();
    // The number starts after the "0," of the cell and runs to the end of its line.
    const double serial = dif.mid(at + 2, dif.indexOf('\r', at) - at - 2).toDouble();
    EXPECT_EQ(int((serial - 25569) * 86400.0), 1);
    EXPECT_TRUE(dif.mid(dif.indexOf('\n', at) + 1).startsWith("V\r\n"));

    e.setExportType(TextFormat::Sylk);
    const QByteArray slk = run(e, rows);
    // A line break is ESC blank colon, a semicolon doubled: the record stays on one line.
    EXPECT_NE(slk.indexOf("C;X4;Y1;K\"a;;b\x1b :c\x1b :d\"\r\n"), -1) << slk.toStdString();
    // The six lines are the ID line, the four cells and the closing E. A raw line break left in
    // the text would add to them.
    EXPECT_EQ(slk.count('\n'), 6);
}

} // namespace
