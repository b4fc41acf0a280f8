// Exports of a small table of awkward values from the test server: byte-exact golden files for
// each writer and its main options, and outside readers that take the files back.
#include "ExportTestSupport.h"
#include "HostileTable.h"
#include "TestServer.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "export/writers/TextExporter.h"
#include "export/writers/DbfExporter.h"
#include "export/writers/HtmlExporter.h"
#include "export/writers/LatexExporter.h"
#include "export/writers/RtfExporter.h"
#include "export/writers/SqlExporter.h"
#include "export/writers/XmlExporter.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>

using namespace calvenor;
using namespace calvenor::exporter;
using namespace calvenor::exporter::test;

namespace {

// Fills a small table on a live server, runs the exporters over queries on it and judges the files
// by their bytes, by Python readers, by restoring them through the client, or against a second
// export made another way. The fixture owns the temporary directory, the database, the connection
// and an open query; an exporter is given a pointer to a query, so the query has to outlive the
// run. Golden cases configure an exporter through a stored function, while the reader tests build
// their expectation from a separate query on the same rows. Later tests add tables of their own to
// the same database.
const QStringList kAllFields = {
    QStringLiteral("id"),     QStringLiteral("name"),  QStringLiteral("note"),
    QStringLiteral("amount"), QStringLiteral("big"),   QStringLiteral("ratio"),
    QStringLiteral("born"),   QStringLiteral("stamp"), QStringLiteral("at_time"),
    QStringLiteral("flag"),   QStringLiteral("data"),  QStringLiteral("memo")};

// The awkward values: quotes, separators, line breaks, backslashes, braces, HTML and LaTeX
// specials, non-ASCII, NULL, long text, BLOBs, dates, negative and large numbers.
void createAwkward(calvenor::test::TestDatabase& db,
                   const QString& table = QStringLiteral("awkward"))
{
    // The table name is a parameter, put in place of %1 in both statements.
    db.exec(
        QStringLiteral(
            "CREATE TABLE %1 (id INT NOT NULL PRIMARY KEY, name VARCHAR(40), note VARCHAR(300), "
            "amount DECIMAL(14,2), big BIGINT, ratio DOUBLE, born DATE, stamp DATETIME, "
            "at_time TIME, flag TINYINT(1), data BLOB, memo TEXT) DEFAULT CHARSET=utf8mb4")
            .arg(table));
    // Two layers of escapes apply: C++ turns \\t into \t, which the server reads as a tab, and
    // four backslashes end as one in the stored value. The lone % in row 4 survives arg() because
    // no digit follows it. Among the limits are 9007199254740993, which is 2^53 + 1 and has no
    // exact double, the lowest 64-bit integer, and a note of 29 * 10 + 3 = 293 characters, too
    // long for a dBASE character field.
    db.exec(
        QStringLiteral(
            "INSERT INTO %1 VALUES "
            "(1, 'O''Brien \"Bob\"', 'comma, semicolon; tab\\there', 1234.5, 9007199254740993, "
            "-0.5, '2024-01-31', '2024-01-31 13:45:07', '13:45:07', 1, X'00FF41', 'plain memo'),"
            "(2, 'back\\\\slash {brace} <b>&amp;</b>', 'line one\\r\\nline two\\nline three', "
            "-9876543.21, -9223372036854775808, 1e-7, '1999-12-31', '1970-01-01 00:00:00', "
            "'00:00:00', 0, X'', 'memo with \u00e9'),"
            "(3, 'Gr\u00fc\u00dfe \u20ac na\u00efve \u65e5\u672c', NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL),"
            "(4, '50% & more #$_^~', CONCAT(REPEAT('long text ', 29), 'end'), 0, 0, "
            "123456789.125, '2000-02-29', '2000-02-29 23:59:59', '23:59:59', 1, X'DEADBEEF', "
            "'memo\\r\\nwith lines'),"
            "(5, 'quote\"inside', '=1+2', -0.01, 1, 3.14159, '1969-07-20', "
            "'2038-01-19 03:14:08', '12:00:00', 0, X'0D0A', '')")
            .arg(table));
}

QString fixture(const QString& name)
{
    return calvenor::test::fixturePath(QStringLiteral("export/") + name);
}

QString python()
{
    // Debian's interpreter: the readers come as Debian packages.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
               ? QStringLiteral("/usr/bin/python3")
               : QStringLiteral("python3");
}

// Runs a reader of readers.py; returns its error output (empty when the file read back right).
QString runReader(const QString& kind, const QString& file, const QJsonObject& expected,
                  const QString& dir)
{
    // The kind is part of the name, so readers of different kinds can share one directory without
    // overwriting each other's expectation.
    const QString expectedPath =
        dir + QStringLiteral("/expected-") + kind + QStringLiteral(".json");
    // The expectation has to be on disk before the process starts, because the reader gets it as a
    // path.
    writeFile(expectedPath, QJsonDocument(expected).toJson());
    QProcess p;
    p.start(python(),
            {QStringLiteral(CALVENOR_EXPORT_TESTS_DIR "/readers.py"), kind, file, expectedPath});
    // waitForFinished also returns false when the process could not start, so a missing
    // interpreter ends here too. On a timeout the destructor of QProcess kills the child.
    if (!p.waitForFinished(60000))
        return QStringLiteral("reader did not finish");
    // The exit status is tested first because the exit code means nothing after a crash. Both
    // streams are returned, so a traceback and ordinary prints reach the test's message.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    return {};
}

// Runs an SQL script through the `mariadb` client in `database`; its error output on failure.
QString restore(const QString& script, const QString& database)
{
    // The same server settings as the tests use, so the script goes to the server that holds the
    // test database.
    const db::ConnectionParams p = calvenor::test::serverParams();
    QProcess client;
    // setProcessEnvironment replaces the whole environment, so the variable is added to a copy of
    // the current one; otherwise the child would lose settings such as PATH.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The client reads its password from this variable, so it neither prompts for one nor shows it
    // among its arguments.
    env.insert(QStringLiteral("MYSQL_PWD"), p.password);
    client.setProcessEnvironment(env);
    // With its input from a file the client runs as a batch: it stops at the first failing
    // statement and exits with a non-zero code, which is tested below.
    client.setStandardInputFile(script);
    // --no-defaults is valid only as the first argument; it keeps option files of the machine from
    // changing the result. The character set tells the client how to read the bytes of the script.
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--no-defaults"),
                  QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("-h"), p.server,
                  QStringLiteral("-P"), QString::number(p.port), QStringLiteral("-u"), p.user,
                  database});
    if (!client.waitForFinished(60000))
        return QStringLiteral("the client did not finish");
    // Errors of the server arrive on the error stream, so that text is what a failed restore
    // returns.
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        return QString::fromUtf8(client.readAllStandardError());
    return {};
}

// Columns whose values a careless writer changes: the widest numbers, fractions of seconds,
// text with blanks and line breaks at its ends, bytes, non-Latin text.
const QStringList kWideFields = {
    QStringLiteral("id"),   QStringLiteral("u"),    QStringLiteral("d"),  QStringLiteral("s"),
    QStringLiteral("f"),    QStringLiteral("dbl"),  QStringLiteral("dt"), QStringLiteral("tm"),
    QStringLiteral("flag"), QStringLiteral("ts"),   QStringLiteral("c"),  QStringLiteral("vb"),
    QStringLiteral("yr"),   QStringLiteral("bits"), QStringLiteral("t")};

void createWide(calvenor::test::TestDatabase& db)
{
    // The types have limits that are easy to lose: 65 decimal digits, microseconds, hundredths in
    // a nullable TIMESTAMP, and a BIT column whose value is not printable text.
    db.exec(QStringLiteral(
        "CREATE TABLE wide (id INT NOT NULL PRIMARY KEY, u BIGINT UNSIGNED, d DECIMAL(65,30), "
        "s VARCHAR(20), f FLOAT, dbl DOUBLE, dt DATETIME(6), tm TIME(3), flag TINYINT(1), "
        "ts TIMESTAMP(2) NULL, c CHAR(3), vb VARBINARY(8), yr YEAR, bits BIT(5), t TEXT) "
        "DEFAULT CHARSET=utf8mb4"));
    // Row 1 holds 2^64 - 1, a decimal with 35 digits before the point and 30 after it, a time
    // beyond 24 hours, and a flag of 5 that a Boolean could not give back. Here \r and \n are real
    // control characters inside the SQL text, not escapes for the server. Row 2 takes tiny,
    // negative and empty values, and row 3 is NULL in every column but the key.
    db.exec(QStringLiteral(
        "INSERT INTO wide VALUES "
        "(1, 18446744073709551615, "
        "'12345678901234567890123456789012345.123456789012345678901234567891', '  padded  ', "
        "0.1, 0.333333333, '2024-01-01 00:00:01.123456', '100:00:00.5', 5, "
        "'2024-03-01 10:00:00.25', '\u65e5\u672c', X'00FF', 2024, b'10101', '\r\nline\n '),"
        "(2, 101000, -0.000000000000000000000000000001, '\n', -3.4e38, 1e-300, "
        "'1000-01-01 00:00:00', '-838:59:59', 0, NULL, 'a', X'', 1901, b'0', ''),"
        "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
}

// Each test gets a fresh database, since SetUp runs before every one; tests may alter the rows
// freely. westernOnly is public because the golden cases call it from plain functions outside the
// class, while the rest is for derived tests.
class ServerExport : public ::testing::Test
{
public:
    // The awkward rows without the characters that a dBASE file's code page lacks.
    void westernOnly()
    {
        // Takes the Japanese characters out of row 3. The euro sign can stay, because Windows-1252
        // has it at 0x80.
        db->exec(QStringLiteral("UPDATE awkward SET name = 'Gr\u00fc\u00dfe \u20ac na\u00efve' "
                                "WHERE id = 3"));
        // The query was opened in SetUp with the old text; closing and opening it runs the SELECT
        // again, and the exporter then sees the new value.
        query->close();
        query->open();
    }

protected:
    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        // A fatal assertion here ends SetUp, and GoogleTest then skips the test body, which could
        // not write its files.
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<calvenor::test::TestDatabase>(QStringLiteral("exp"));
        createAwkward(*db);
        // Connects to the database just created, so the table names in the tests need no prefix.
        conn = calvenor::test::connect(db->name());
        query = std::make_unique<db::Query>(conn.get());
        // Makes flag a Boolean column rather than a number. expected() sets the same option, or
        // the two sides would disagree about that column.
        query->setTinyIntAsBoolean(true);
        query->setSql(QStringLiteral("SELECT * FROM awkward ORDER BY id"));
        query->open();
    }

    // Settings that keep the output the same on every machine.
    void common(Exporter& e)
    {
        // The C locale fixes the decimal and grouping signs, which would otherwise follow the
        // settings of the machine.
        e.setLocale(QLocale::c());
        e.setDataSet(query.get());
        e.formats().setDateFormat(QStringLiteral("dd/mm/yyyy"));
        e.formats().setTimeFormat(QStringLiteral("hh:nn:ss"));
        // Minutes are nn because mm is the month. This format has no seconds: 2024-01-31 13:45:07
        // becomes 31/01/2024 13:45.
        e.formats().setDateTimeFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    }

    // Formats that give the server's own text back (for the readers).
    void plainFormats(Exporter& e)
    {
        e.setLocale(QLocale::c());
        e.setDataSet(query.get());
        e.formats().setIntegerFormat(QStringLiteral("0"));
        // Up to ten decimals and no padding zeros: 1e-7 needs seven places and 123456789.125 needs
        // three, so neither is rounded.
        e.formats().setFloatFormat(QStringLiteral("0.##########"));
        e.formats().setDateFormat(QStringLiteral("yyyy-mm-dd"));
        e.formats().setTimeFormat(QStringLiteral("hh:nn:ss"));
        // Unlike the format in common(), this one keeps the seconds, which the comparison with the
        // server's text needs.
        e.formats().setDateTimeFormat(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    }

    // The table as the readers should find it: kinds and server text of the exported columns.
    QJsonObject expected(const QStringList& fields)
    {
        // A query of its own, so reading the expected rows does not move the cursor of the query
        // that the exporter uses.
        db::Query q(conn.get());
        q.setTinyIntAsBoolean(true);
        q.setSql(QStringLiteral("SELECT * FROM awkward ORDER BY id"));
        q.open();
        QJsonArray kinds, rows;
        for (const QString& f : fields) {
            // Numbers get their own kinds, i for integers and f for fractions; other types, among
            // them Boolean and dates, are s for text.
            const db::FieldType t = q.field(q.fieldIndexOf(f)).type;
            kinds.append(
                t == db::FieldType::Integer || t == db::FieldType::LargeInt ? QStringLiteral("i")
                : t == db::FieldType::Float || t == db::FieldType::Decimal  ? QStringLiteral("f")
                                                                            : QStringLiteral("s"));
        }
        for (q.first(); !q.eof(); q.next()) {
            QJsonArray row;
            for (const QString& f : fields) {
                const int c = q.fieldIndexOf(f);
                // NULL becomes a JSON null, which keeps it apart from the empty text that row 5
                // has in memo.
                if (q.isNull(c))
                    row.append(QJsonValue::Null);
                else if (q.field(c).type == db::FieldType::Boolean)
                    row.append(q.value(c).toBool() ? QStringLiteral("True")
                                                   : QStringLiteral("False"));
                else
                    row.append(q.text(c));
            }
            rows.append(row);
        }
        return QJsonObject{{QStringLiteral("kinds"), kinds}, {QStringLiteral("rows"), rows}};
    }

    QTemporaryDir dir;
    // Members are destroyed in reverse order: the query goes before its connection, the connection
    // before the database, and the directory last. Reordering these declarations would change
    // that.
    std::unique_ptr<calvenor::test::TestDatabase> db;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Query> query;
};

// --- golden files ---------------------------------------------------------------------------

struct GoldenCase
{
    // Serves as test name, golden file name and printed name, so it has to be unique and made of
    // letters, digits and underscores.
    const char* name;
    const char* file; // output file name; the golden file is named after the case
    // Called twice for a case: with an empty pointer it creates the exporter, with a filled one it
    // applies its settings again. It therefore has to give the same result when repeated.
    std::function<void(ServerExport&, std::unique_ptr<FileExporter>&)> make;
    QStringList extraFiles; // further outputs, appended to the golden file in this order

    // GoogleTest finds this function by the type of its argument; without it a failing case would
    // be printed as raw bytes.
    friend void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }
};

class Golden : public ServerExport, public ::testing::WithParamInterface<GoldenCase>
{
};

// Normalises what differs between runs: the dBASE header's date.
QByteArray stable(const QString& file, QByteArray bytes)
{
    // A dBASE header stores the date in bytes 1 to 3 as the year since 1900, month and day, so
    // 2024 is 124. The date is checked against today first and then zeroed, which leaves the
    // golden file valid on other days. Other files, the memo file included, pass unchanged.
    if (file.endsWith(QLatin1String(".dbf")) && bytes.size() > 4) {
        const QDate today = QDate::currentDate();
        EXPECT_EQ(quint8(bytes[1]), today.year() - 1900);
        EXPECT_EQ(quint8(bytes[2]), today.month());
        EXPECT_EQ(quint8(bytes[3]), today.day());
        bytes[1] = bytes[2] = bytes[3] = 0;
    }
    return bytes;
}

TEST_P(Golden, MatchesItsFileByteForByte)
{
    const GoldenCase& c = GetParam();
    std::unique_ptr<FileExporter> e;
    // e is still null, so this call creates the exporter that common() needs.
    c.make(*this, e);
    common(*e);
    c.make(*this, e); // again, so the case's own settings win over the common ones
    e->setFileName(dir.filePath(QString::fromLatin1(c.file)));
    e->runExport();
    QByteArray got = stable(e->fileName(), readFile(e->fileName()));
    // Pages, style sheets and memo files go into the same golden file, each after a line with its
    // name, so one comparison covers the whole output.
    for (const QString& extra : c.extraFiles)
        got +=
            "\n==== " + extra.toUtf8() + " ====\n" + stable(extra, readFile(dir.filePath(extra)));
    const QString golden = fixture(QStringLiteral("golden/") + QString::fromLatin1(c.name));
    // With this variable set the golden file is rewritten and then read back, so the comparison
    // below holds. Such a run records the output and does not judge it.
    if (qEnvironmentVariableIsSet("CALVENOR_UPDATE_GOLDEN"))
        writeFile(golden, got);
    const QByteArray want = readFile(golden);
    // An empty golden file stops the test before the comparison, with the path in the message.
    ASSERT_FALSE(want.isEmpty()) << "no golden file " << golden.toStdString();
    EXPECT_EQ(got, want) << "compare " << e->fileName().toStdString() << " with "
                         << golden.toStdString();
}

// The first call makes the exporter and later ones return the same object, so settings build up on
// it. The cast is unchecked: a case has to name the same writer type in both of its runs.
template <class W> W& as(std::unique_ptr<FileExporter>& e)
{
    if (!e)
        e = std::make_unique<W>();
    return static_cast<W&>(*e);
}

// The order of the cases does not matter, as each runs in its own fixture. Where extra files are
// listed, the names have to match what the writer derives from the main file.
const GoldenCase kGolden[] = {
    {"txt", "out.txt", [](ServerExport&, auto& e) { as<TextExporter>(e); }, {}},
    {"txt_title_header",
     "out.txt",
     [](ServerExport&, auto& e) {
         auto& a = as<TextExporter>(e);
         a.setTitle(QStringLiteral("Orders"));
         a.setHeader({QStringLiteral("first header line"), QStringLiteral("second")});
         a.setFooter({QStringLiteral("the end")});
         a.setTXTSpacing(2);
         a.setColumnsAlign({QStringLiteral("name=Right"), QStringLiteral("id=center")});
         a.setCaptions({QStringLiteral("name=Customer name")});
         // Four of the twelve fields are named, and the alignments and the caption above refer to
         // fields in this list.
         a.setExportedFields({QStringLiteral("id"), QStringLiteral("name"),
                              QStringLiteral("amount"), QStringLiteral("born")});
     },
     {}},
    {"csv",
     "out.csv",
     [](ServerExport&, auto& e) {
         auto& a = as<TextExporter>(e);
         a.setExportType(TextFormat::Csv);
         a.setCSVComma(QLatin1Char(','));
     },
     {}},
    {"csv_unquoted_semicolon",
     "out.csv",
     [](ServerExport&, auto& e) {
         auto& a = as<TextExporter>(e);
         a.setExportType(TextFormat::Csv);
         a.setCSVComma(QLatin1Char(';'));
         a.setCSVQuote(QChar(0));
         a.setHeader({QStringLiteral("exported rows")});
         // Skipping one record and taking two exports the rows with id 2 and 3 out of five.
         a.setSkipRecCount(1);
         a.setExportRecCount(2);
     },
     {}},
    {"dif",
     "out.dif",
     [](ServerExport&, auto& e) {
         auto& a = as<TextExporter>(e);
         a.setExportType(TextFormat::Dif);
         a.setTitle(QStringLiteral("awkward"));
     },
     {}},
    {"sylk",
     "out.slk",
     [](ServerExport&, auto& e) { as<TextExporter>(e).setExportType(TextFormat::Sylk); },
     {}},
    {"sql",
     "out.sql",
     [](ServerExport&, auto& e) {
         auto& s = as<SqlExporter>(e);
         // The blank in the name makes the writer quote it in every statement that uses it.
         s.setTableName(QStringLiteral("awkward copy"));
         s.setCreateTable(true);
         // Five rows in batches of two leave a last batch of one row, so the case also covers a
         // batch that is not full.
         s.setCommitRecCount(2);
         s.setCommitAfterScript(true);
         s.setExportedFields(kAllFields);
         s.setHeader({QStringLiteral("-- exported rows")});
     },
     {}},
    {"html",
     "out.html",
     [](ServerExport&, auto& e) { as<HtmlExporter>(e).setTitle(QStringLiteral("Awkward <rows>")); },
     {}},
    {"html_paged",
     "out.html",
     [](ServerExport&, auto& e) {
         auto& h = as<HtmlExporter>(e);
         // Two records to a page split five rows into three pages, the last with one row. The
         // index takes the name out.html, which is why the pages and the style sheet are listed as
         // extra files.
         h.setMaxRecords(2);
         h.setGenerateIndex(true);
         h.setUsingCSS(CssUsage::External);
         h.setHTMLTemplate(HtmlTemplate::Gray);
         h.tableOptions().borderColor = exportColor(0x80, 0, 0);
         h.navigation().indexLinkTemplate = QStringLiteral("Page ");
         h.setExportedFields({QStringLiteral("id"), QStringLiteral("name")});
     },
     {QStringLiteral("out01.html"), QStringLiteral("out02.html"), QStringLiteral("out03.html"),
      QStringLiteral("out01.css")}},
    {"xml",
     "out.xml",
     [](ServerExport&, auto& e) {
         XmlOptions o;
         o.encoding = QStringLiteral("UTF-8");
         as<XmlExporter>(e).setOptions(o);
     },
     {}},
    {"latex", "out.tex", [](ServerExport&, auto& e) { as<LatexExporter>(e); }, {}},
    {"dbf",
     "out.dbf",
     [](ServerExport& t, auto& e) {
         // Runs before the export, because a character outside the code page would make the dBASE
         // writer throw. The repeated call just stores the same text again.
         t.westernOnly();
         auto& d = as<DbfExporter>(e);
         d.setExportedFields(kAllFields);
         // The longest amount, -9876543.21, takes 11 characters with sign and point, so it fits a
         // width of 12.
         d.setColumnsPrecision({QStringLiteral("amount=12,2")});
     },
     {QStringLiteral("out.dbt")}},
    {"rtf",
     "out.rtf",
     [](ServerExport&, auto& e) {
         auto& r = as<RtfExporter>(e);
         r.setHeader({QStringLiteral("Awkward rows")});
         r.setFooter({QStringLiteral("End")});
         r.setColumnsWidth({QStringLiteral("note=20"), QStringLiteral("name=12")});
         r.options().dataStyle.font.name = QStringLiteral("Courier New");
         r.options().stripType = RtfStripType::Row;
         RtfStyle strip;
         strip.backgroundColor = exportColor(0xee, 0xee, 0xee);
         // The first strip is a copy of the data style, taken after the font was set above; built
         // earlier it would lack Courier New. The second strip keeps the default font and differs
         // in its background.
         r.options().stripStyles = {r.options().dataStyle, strip};
     },
     {}},
};

// Test names come from the cases, so one writer can be picked with a GoogleTest filter instead of
// by index.
INSTANTIATE_TEST_SUITE_P(Writers, Golden, ::testing::ValuesIn(kGolden),
                         [](const auto& info) { return std::string(info.param.name); });

// --- outside readers ------------------------------------------------------------------------

TEST_F(ServerExport, CsvReadsBackWithPythonsCsvModule)
{
    TextExporter e;
    plainFormats(e);
    e.setExportType(TextFormat::Csv);
    e.setCSVComma(QLatin1Char(','));
    e.setFileName(dir.filePath(QStringLiteral("out.csv")));
    e.runExport();
    QStringList fields;
    // The column list is read after the run, so the expectation covers the columns that were
    // really exported, in their order.
    for (const ExportColumn& c : e.columns())
        fields << c.name;
    // Twelve fields less data and memo. Without this check a missing column would go unnoticed,
    // because the expectation is built from the same list.
    EXPECT_EQ(fields.size(), 10) << "BLOB and memo columns are left out unless named";
    EXPECT_EQ(runReader(QStringLiteral("csv"), e.fileName(), expected(fields), dir.path()),
              QString());
}

TEST_F(ServerExport, XmlParsesWithAStandardParser)
{
    XmlExporter e;
    plainFormats(e);
    // The first ten names run from id to flag; memo is appended and the BLOB stays out. mid()
    // returns a copy, so the shared list is not changed.
    e.setExportedFields(kAllFields.mid(0, 10) << QStringLiteral("memo"));
    e.setFileName(dir.filePath(QStringLiteral("out.xml")));
    e.runExport();
    EXPECT_EQ(
        runReader(QStringLiteral("xml"), e.fileName(), expected(e.exportedFields()), dir.path()),
        QString());
}

TEST_F(ServerExport, HtmlParsesWithoutErrorsAndShowsTheText)
{
    // No title or template is set, so the readers see the page of a default export.
    HtmlExporter e;
    plainFormats(e);
    e.setFileName(dir.filePath(QStringLiteral("out.html")));
    e.runExport();
    QStringList fields;
    for (const ExportColumn& c : e.columns())
        fields << c.name;
    EXPECT_EQ(runReader(QStringLiteral("html"), e.fileName(), expected(fields), dir.path()),
              QString());
    // A second opinion from libxml2's HTML parser; --noout suppresses the document, which leaves
    // just the messages.
    QProcess lint;
    lint.start(QStringLiteral("xmllint"),
               {QStringLiteral("--html"), QStringLiteral("--noout"), e.fileName()});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0);
    // The parser can complain and still exit with 0, so the error stream has to be empty as well.
    EXPECT_EQ(QString::fromUtf8(lint.readAllStandardError()), QString());
}

TEST_F(ServerExport, DbfAndMemoReadBackWithPythonDbf)
{
    // Needed before the run, since the name in row 3 would otherwise stop it.
    westernOnly();
    DbfExporter e;
    e.setLocale(QLocale(QLocale::German, QLocale::Germany)); // numbers still use "."
    e.setDataSet(query.get());
    e.setExportedFields(kAllFields);
    e.setFileName(dir.filePath(QStringLiteral("out.dbf")));
    e.runExport();
    // The memo file takes the name of the table file with another extension, and the reader needs
    // both side by side.
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out.dbt"))));

    // Just the shape of this object is reused: both of its members are replaced below.
    QJsonObject want = expected(kAllFields);
    // Every value whole: the long note goes to the memo file, numbers keep every digit, times
    // of day and times are character fields of their texts.
    const QJsonArray kinds = {QStringLiteral("i"), QStringLiteral("s"), QStringLiteral("m"),
                              QStringLiteral("f"), QStringLiteral("i"), QStringLiteral("f"),
                              QStringLiteral("d"), QStringLiteral("s"), QStringLiteral("s"),
                              QStringLiteral("l"), QStringLiteral("b"), QStringLiteral("m")};
    QJsonArray rows;
    // This query leaves TINYINT(1) a number, so flag reads as 1 or 0 and is turned into T or F
    // here.
    db::Query q(conn.get());
    q.setSql(QStringLiteral("SELECT * FROM awkward ORDER BY id"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        QJsonArray row;
        for (int c = 0; c < kAllFields.size(); ++c) {
            const QString f = kAllFields[c];
            const int i = q.fieldIndexOf(f);
            const QString text = q.text(i);
            if (q.isNull(i)) {
                row.append(QJsonValue::Null);
            } else if (f == QLatin1String("flag")) {
                row.append(text == QLatin1String("1") ? QStringLiteral("T") : QStringLiteral("F"));
            } else if (f == QLatin1String("data")) {
                // JSON cannot hold raw bytes, so the BLOB is compared as hex text: X'00FF41'
                // becomes 00FF41. An empty BLOB gives an empty text and stays distinct from NULL.
                row.append(
                    QString::fromLatin1(q.cell(q.recNo(), i).toByteArray().toHex().toUpper()));
            } else {
                row.append(text);
            }
        }
        rows.append(row);
    }
    want[QStringLiteral("kinds")] = kinds;
    want[QStringLiteral("rows")] = rows;
    EXPECT_EQ(runReader(QStringLiteral("dbf"), e.fileName(), want, dir.path()), QString());
}

TEST_F(ServerExport, SqlScriptRestoresTheRowsOnTheServer)
{
    SqlExporter e;
    // German uses a decimal comma; in the script 1234,5 would read as two values, so the restore
    // fails if the locale leaks into the numbers.
    e.setLocale(QLocale(QLocale::German, QLocale::Germany));
    e.setDataSet(query.get());
    // A backtick inside a quoted name has to be doubled, giving `awkward``copy` as in the query at
    // the end.
    e.setTableName(QStringLiteral("awkward`copy"));
    e.setCreateTable(true);
    e.setCommitAfterScript(true);
    e.setExportedFields(kAllFields);
    e.setFileName(dir.filePath(QStringLiteral("out.sql")));
    e.runExport();

    ASSERT_EQ(restore(e.fileName(), db->name()), QString());

    // The cast gives both tables the same scale, whatever type the script declares for amount. HEX
    // makes the bytes comparable as text.
    const QString columns = QStringLiteral(
        "id, name, note, CAST(amount AS DECIMAL(14,2)), big, ratio, born, stamp, at_time, flag, "
        "HEX(data), memo");
    // Reads either table with the same column list and joins each row into one line, so a failed
    // comparison shows the whole row.
    auto rows = [&](const QString& table) {
        db::Query q(conn.get());
        q.setSql(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(columns, table));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cells;
            for (int c = 0; c < q.fieldCount(); ++c)
                cells << (q.isNull(c) ? QStringLiteral("NULL") : q.text(c));
            out << cells.join(QStringLiteral("|"));
        }
        return out;
    };
    const QStringList original = rows(QStringLiteral("awkward"));
    // Rules out a comparison of two empty lists, which would pass without showing anything.
    ASSERT_EQ(original.size(), 5);
    EXPECT_EQ(rows(QStringLiteral("`awkward``copy`")), original);
}

TEST_F(ServerExport, HostileRowsRestoreFromScriptsWithAnEmptyNullText)
{
    // The table belongs to the database of this test and goes away with it.
    calvenor::test::createHostileTable(*db);
    db::Query q(conn.get());
    q.setSql(QStringLiteral("SELECT * FROM hostile ORDER BY id"));
    q.open();
    SqlExporter e;
    e.setDataSet(&q);
    e.setTableName(QStringLiteral("hostile copy"));
    // The export dialog hands over its "NULL string" box, empty unless the user typed a text.
    e.formats().setNullString(QString());
    e.setFileName(dir.filePath(QStringLiteral("hostile.sql")));
    e.runExport();
    // The script has no CREATE TABLE here, so the target is made from the source's definition; a
    // difference in the rows then comes from the INSERT statements.
    db->exec(QStringLiteral("CREATE TABLE `hostile copy` LIKE hostile"));
    ASSERT_EQ(restore(e.fileName(), db->name()), QString()) << readFile(e.fileName()).toStdString();

    const QList<QStringList> original = calvenor::test::hostileRows(db->admin());
    const QList<QStringList> restored =
        calvenor::test::hostileRows(db->admin(), QStringLiteral("`hostile copy`"));
    // The loops below index both lists by the size of the first one, so the sizes have to agree
    // before they run.
    ASSERT_EQ(restored.size(), original.size());
    for (int r = 0; r < original.size(); ++r) {
        for (int c = 0; c < original[r].size(); ++c) {
            const std::string where =
                calvenor::test::hostileColumns()[c].toStdString() + " row " + std::to_string(r + 1);
            // A null QString equals an empty one, so the value comparison alone would accept '' in
            // place of NULL. This line tells the two apart.
            EXPECT_EQ(restored[r][c].isNull(), original[r][c].isNull()) << where;
            EXPECT_EQ(restored[r][c], original[r][c]) << where;
        }
    }
}

TEST_F(ServerExport, DifWritesNullAsAnEmptyTextAndWideNumbersAsText)
{
    calvenor::test::createHostileTable(*db);
    db::Query q(conn.get());
    // One plain integer, one unsigned 64-bit number and one long decimal: the first goes out as a
    // number, the other two need text.
    q.setSql(QStringLiteral("SELECT id, ubig, amount FROM hostile ORDER BY id"));
    q.open();
    TextExporter e;
    e.setExportType(TextFormat::Dif);
    e.setDataSet(&q);
    // Without a caption row, the tuples in the file are data rows, which keeps the searched byte
    // sequences simple.
    e.setAllowCaptions(false);
    e.setFileName(dir.filePath(QStringLiteral("hostile.dif")));
    e.runExport();
    const QByteArray dif = readFile(e.fileName());
    // Row 3: its id, then two empty texts (a numeric value with nothing in it is an error).
    EXPECT_NE(dif.indexOf("BOT\r\n0,3\r\nV\r\n1,0\r\n\"\"\r\n1,0\r\n\"\"\r\n"), -1)
        << dif.toStdString();
    // A text cell starts with 1,0 and has its value on the next line, while a number is 0,value
    // followed by V. As a double, 2^64 - 1 would round up to 18446744073709551616.
    EXPECT_NE(dif.indexOf("1,0\r\n\"18446744073709551615\"\r\n"), -1) << dif.toStdString();
    // This value has 32 significant digits and a double holds about 17, so as a number it would
    // become -99.
    EXPECT_NE(dif.indexOf("1,0\r\n\"-99.000000000000000000000000000001\"\r\n"), -1)
        << dif.toStdString();
}

TEST_F(ServerExport, SqlScriptKeepsTheTypesAndValuesOfEveryColumn)
{
    createWide(*db);
    db::Query q(conn.get());
    q.setTinyIntAsBoolean(true);
    q.setSql(QStringLiteral("SELECT * FROM wide ORDER BY id"));
    q.open();
    SqlExporter e;
    // The comma of this locale must not reach the decimals or floats in the script.
    e.setLocale(QLocale(QLocale::German, QLocale::Germany));
    e.setDataSet(&q);
    e.setTableName(QStringLiteral("wide copy"));
    e.setCreateTable(true);
    // Every column is named, since text and binary ones are not exported by default.
    e.setExportedFields(kWideFields);
    e.setFileName(dir.filePath(QStringLiteral("wide.sql")));
    e.runExport();
    // Text columns must say their character set: the database's own is one of few characters.
    db->exec(QStringLiteral("ALTER DATABASE `%1` CHARACTER SET latin1").arg(db->name()));
    ASSERT_EQ(restore(e.fileName(), db->name()), QString()) << readFile(e.fileName()).toStdString();

    // Asks the server for name, full type and character set of each column in table order, so a
    // lost length, precision or UNSIGNED shows as a difference.
    auto columns = [&](const QString& table) {
        return calvenor::test::queryRows(
            db->admin(), QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, CHARACTER_SET_NAME FROM "
                                        "information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1' "
                                        "AND TABLE_NAME = '%2' ORDER BY ORDINAL_POSITION")
                             .arg(db->name(), table));
    };
    EXPECT_EQ(columns(QStringLiteral("wide copy")), columns(QStringLiteral("wide")));
    // The brackets make blanks and line breaks at the ends visible. CONCAT with NULL is NULL, so a
    // NULL stays apart from the empty text, which shows as []. Adding 0 turns the bits into a
    // number: b'10101' gives 21.
    const QString select = QStringLiteral(
        "SELECT id, u, d, CONCAT('[', s, ']'), f, dbl, dt, tm, flag, ts, c, HEX(vb), yr, bits + 0, "
        "CONCAT('[', t, ']') FROM %1 ORDER BY id");
    const QStringList original =
        calvenor::test::queryRows(db->admin(), select.arg(QStringLiteral("wide")));
    // Guards against two empty results that would compare equal.
    ASSERT_EQ(original.size(), 3);
    EXPECT_EQ(calvenor::test::queryRows(db->admin(), select.arg(QStringLiteral("`wide copy`"))),
              original);
}

TEST_F(ServerExport, CsvWithDefaultSettingsGivesEveryValueBack)
{
    createWide(*db);
    // The fifteen columns less vb and bits, whose bytes have no plain text form. The order
    // matters, because the kinds below are matched to it by position.
    const QStringList fields = {QStringLiteral("id"), QStringLiteral("u"),  QStringLiteral("d"),
                                QStringLiteral("s"),  QStringLiteral("f"),  QStringLiteral("dbl"),
                                QStringLiteral("dt"), QStringLiteral("tm"), QStringLiteral("flag"),
                                QStringLiteral("ts"), QStringLiteral("c"),  QStringLiteral("yr"),
                                QStringLiteral("t")};
    // TINYINT(1) stays a number here, so the flag of 5 comes out as 5 and not as True.
    db::Query q(conn.get());
    q.setSql(QStringLiteral("SELECT * FROM wide ORDER BY id"));
    q.open();
    // No number or date formats are set, unlike in plainFormats(): the defaults themselves have to
    // keep every digit.
    TextExporter e;
    e.setLocale(QLocale::c());
    e.setDataSet(&q);
    e.setExportType(TextFormat::Csv);
    e.setCSVComma(QLatin1Char(','));
    e.setExportedFields(fields);
    e.setFileName(dir.filePath(QStringLiteral("wide.csv")));
    e.runExport();

    // Every value as the server gives it: numbers compared digit for digit, text untrimmed.
    const QString kinds = QStringLiteral("iinsnnssissis");
    QJsonArray kindList, rows;
    // One letter for each of the thirteen fields: u is the second i and d the first n. A field
    // added above needs a letter at the same position.
    for (QChar k : kinds)
        kindList.append(QString(k));
    db::Query check(conn.get());
    check.setSql(QStringLiteral("SELECT * FROM wide ORDER BY id"));
    check.open();
    for (check.first(); !check.eof(); check.next()) {
        QJsonArray row;
        for (const QString& f : fields) {
            const int c = check.fieldIndexOf(f);
            // A default QJsonValue is null, so NULL reaches the reader as null and not as an empty
            // text.
            row.append(check.isNull(c) ? QJsonValue() : QJsonValue(check.text(c)));
        }
        rows.append(row);
    }
    EXPECT_EQ(
        runReader(QStringLiteral("csv"), e.fileName(),
                  QJsonObject{{QStringLiteral("kinds"), kindList}, {QStringLiteral("rows"), rows}},
                  dir.path()),
        QString());
    const QByteArray csv = readFile(e.fileName());
    // These three look at the raw file, because a reader that compares numbers by value would
    // accept other spellings. All nine digits of the double have to be there.
    EXPECT_NE(csv.indexOf("\"0.333333333\""), -1);
    // A whole number in a DOUBLE column, without grouping or an exponent.
    EXPECT_NE(csv.indexOf("\"101000\""), -1);
    // The six digits of the fraction survive the default date and time format.
    EXPECT_NE(csv.indexOf("\"2024-01-01 00:00:01.123456\""), -1);
}

TEST_F(ServerExport, DbfValueOutsideItsCodePageIsReportedWithItsRecord)
{
    DbfExporter e;
    e.setDataSet(query.get());
    e.setExportedFields({QStringLiteral("id"), QStringLiteral("name")});
    e.setFileName(dir.filePath(QStringLiteral("far.dbf")));
    try {
        // Rows 1 and 2 fit the code page, so the failure comes after records have already been
        // handled.
        e.runExport();
        FAIL() << "row 3 holds characters that Windows-1252 lacks";
    } catch (const Error& err) {
        EXPECT_EQ(err.message(),
                  QStringLiteral("The value of field name in record 3 holds characters that the "
                                 "dBASE file's code page (Windows-1252) lacks; leave the field out "
                                 "of the export or change the value"));
    }
    // A failed run leaves no half-written table under the target name.
    EXPECT_FALSE(QFile::exists(e.fileName()));

    // Characters of the code page are written one byte each, cut to the field's width.
    westernOnly();
    // The same exporter runs again after its failure, now over the reopened query, so an error
    // must not leave it in a state that blocks the next run.
    e.runExport();
    const QByteArray dbf = readFile(e.fileName());
    EXPECT_EQ(quint8(dbf[29]), 0x03) << "language driver: Windows ANSI";
    // Header and record length are two-byte numbers, low byte first. The casts to quint8 matter
    // because char may be signed, and a byte above 0x7F would turn negative.
    const int headerLength = quint8(dbf[8]) | quint8(dbf[9]) << 8;
    const int recordLength = quint8(dbf[10]) | quint8(dbf[11]) << 8;
    // One byte for the deletion mark, 11 for the integer and 40 for VARCHAR(40), 52 in all.
    EXPECT_EQ(recordLength, 1 + 11 + 40);
    // Records have a fixed length, so the third starts two record lengths after the header.
    const QByteArray third = dbf.mid(headerLength + 2 * recordLength, recordLength);
    // Offset 12 skips the deletion mark and the id. The text has 13 characters of one byte each,
    // so 27 blanks fill the field of 40. The literal is split because the e after \xdf would be
    // read as another hex digit.
    EXPECT_EQ(third.mid(12), QByteArray("Gr\xfc\xdf"
                                        "e \x80 na\xefve") +
                                 QByteArray(27, ' '));
}

// --- big and forward-only sources -------------------------------------------------------------

TEST_F(ServerExport, ForwardOnlyQueryExportsInOnePassWithoutKeepingRows)
{
    db->exec(QStringLiteral("CREATE TABLE many (id INT PRIMARY KEY, v VARCHAR(20))"));
    // seq_1_to_2000 is a virtual table of MariaDB's Sequence engine; it yields the numbers without
    // a loop of INSERT statements.
    db->exec(QStringLiteral("INSERT INTO many SELECT seq, CONCAT('v', seq) FROM seq_1_to_2000"));
    db::Query q(conn.get());
    // Set before open(), so that the query runs as a forward-only one from its first row.
    q.setUnidirectional(true);
    q.setSql(QStringLiteral("SELECT * FROM many ORDER BY id"));
    q.open();
    int fetches = 0;
    int exported = 0;
    // Connected after open(), so the counter covers just what happens during the export.
    QObject::connect(&q, &db::Query::rowsFetched, [&] { ++fetches; });
    TextExporter e;
    e.setLocale(QLocale::c());
    e.setDataSet(&q);
    e.setExportType(TextFormat::Csv);
    e.setOnExportedRecord([&](Exporter&, int) { ++exported; });
    e.setFileName(dir.filePath(QStringLiteral("many.csv")));
    e.runExport();
    // 2000 records and the caption line.
    EXPECT_EQ(readFile(e.fileName()).count('\n'), 2001);
    EXPECT_EQ(exported, 2000);
    EXPECT_EQ(fetches, 0) << "each record goes to the file as the server sends it, none kept";

    // The width pre-scan has to go back: the forward-only query refuses, and no file is left.
    q.close();
    q.open();
    // No type is set, so this is the plain text format with aligned columns, which has to know the
    // widths before it writes the first line.
    TextExporter txt;
    txt.setDataSet(&q);
    txt.setFileName(dir.filePath(QStringLiteral("many.txt")));
    q.next();
    q.next();
    // With the two calls above, the query is 62 steps past its start, and the first records cannot
    // be read again.
    for (int i = 0; i < 60; ++i)
        q.next();
    EXPECT_THROW(txt.runExport(), Error);
    EXPECT_FALSE(QFile::exists(txt.fileName()));
}

// A forward-only script takes each record as the server sends it: no block of rows is kept on
// the way (the query announces none), and the records skipped, counted, aborted and announced
// are those of a run over a query that keeps its rows.
TEST_F(ServerExport, ForwardOnlyScriptTakesEachRecordAsTheServerSendsIt)
{
    // The types cover text with quotes and NULLs, bits and decimals, so several ways of writing a
    // value are compared.
    db->exec(QStringLiteral("CREATE TABLE fwd (id INT PRIMARY KEY, v VARCHAR(20), b BIT(5), "
                            "d DECIMAL(8,2)) DEFAULT CHARSET=utf8mb4"));
    // Every seventh text is NULL, the others hold a quote, as in v'1. The remainder by 32 stays
    // within 0 to 31, the range of BIT(5), and a quarter of the number needs at most two decimals.
    db->exec(QStringLiteral("INSERT INTO fwd SELECT seq, IF(seq % 7 = 0, NULL, "
                            "CONCAT('v''', seq)), seq % 32, seq / 4 FROM seq_1_to_1000"));
    struct Case
    {
        int skip;
        // 0 sets no limit, as the first two cases show.
        int count;
        int abortAt; // OnExportedRecord asks to stop at this record; -1: never
        // Records written. Announced numbers start at 0 and the record that asks for the stop is
        // still written, so a stop at 120 gives 121.
        int exported;
    };
    // Skipping 5 of 1000 leaves 995. Skipping 3 with a count of 100 still gives 100, because the
    // count starts after the skipped records.
    const Case cases[] = {
        {0, 0, -1, 1000}, {5, 0, -1, 995}, {0, 7, -1, 7}, {3, 100, -1, 100}, {0, 0, 120, 121},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "skip " << c.skip << " count " << c.count << " abort at " << c.abortAt);
        struct Run
        {
            QByteArray file;
            QList<int> announced;
            int fetches = 0;
        };
        // Both runs share every setting but the query's mode, so a difference between the files
        // can come from nothing else in this function.
        auto exportOnce = [&](bool forwardOnly) {
            Run run;
            db::Query q(conn.get());
            q.setUnidirectional(forwardOnly);
            q.setSql(QStringLiteral("SELECT * FROM fwd ORDER BY id"));
            q.open();
            QObject::connect(&q, &db::Query::rowsFetched, [&] { ++run.fetches; });
            SqlExporter e;
            e.setLocale(QLocale::c());
            e.setDataSet(&q);
            e.setTableName(QStringLiteral("fwd copy"));
            // Batches of 40 put commits between the records, and these have to fall at the same
            // places in both files.
            e.setCommitRecCount(40);
            e.setSkipRecCount(c.skip);
            e.setExportRecCount(c.count);
            e.setOnExportedRecord([&](Exporter& sender, int recNo) {
                run.announced << recNo;
                if (recNo == c.abortAt)
                    sender.abortExport();
            });
            // The flag prints as 0 or 1, which gives the two runs separate files.
            e.setFileName(dir.filePath(QStringLiteral("fwd-%1.sql").arg(forwardOnly)));
            e.runExport();
            EXPECT_EQ(e.recordCounter(), c.exported);
            // Reaching the count is a normal end; just the stop asked for by the handler counts as
            // aborted.
            EXPECT_EQ(e.aborted(), c.abortAt >= 0);
            run.file = readFile(e.fileName());
            return run;
        };
        // The run over kept rows is the reference for the forward-only one.
        const Run kept = exportOnce(false);
        const Run forward = exportOnce(true);
        EXPECT_EQ(forward.file, kept.file);
        EXPECT_EQ(forward.announced, kept.announced);
        // The handler hears of each written record once, and not of skipped ones.
        EXPECT_EQ(kept.announced.size(), c.exported);
        EXPECT_EQ(forward.fetches, 0) << "rows kept in blocks on the way";
        // One statement per record, so the count in the file agrees with the record counter.
        EXPECT_EQ(kept.file.count("INSERT INTO"), c.exported);
    }
}

TEST_F(ServerExport, NullsGiveTheEscapedNullString)
{
    XmlExporter e;
    plainFormats(e);
    // The replacement text itself needs escaping: put in after the escape step, its < would make
    // the attribute malformed.
    e.formats().setNullString(QStringLiteral("<null>"));
    e.setExportedFields({QStringLiteral("id"), QStringLiteral("amount")});
    e.setFileName(dir.filePath(QStringLiteral("nulls.xml")));
    e.runExport();
    EXPECT_NE(readFile(e.fileName()).indexOf("<ROW id=\"3\" amount=\"&lt;null&gt;\"/>"), -1);
}

TEST_F(ServerExport, EmptyDataSetWritesHeadAndTailOrIsRefused)
{
    db::Query empty(conn.get());
    // No id is negative, so the result has columns but no rows.
    empty.setSql(QStringLiteral("SELECT * FROM awkward WHERE id < 0"));
    empty.open();
    DbfExporter e;
    e.setDataSet(&empty);
    e.setFileName(dir.filePath(QStringLiteral("empty.dbf")));
    e.runExport();
    const QByteArray dbf = readFile(e.fileName());
    // 32 + 320 + 2 = 354 bytes. The field descriptors are written even without rows, which keeps
    // the file a valid table.
    EXPECT_EQ(dbf.size(), 32 + 32 * 10 + 1 + 1) << "header, ten fields, 0x0D and 0x1A";
    // Bytes 4 to 7 of the header hold the number of records.
    EXPECT_EQ(dbf.mid(4, 4), QByteArray(4, '\0'));
    EXPECT_EQ(quint8(dbf[0]), 0x03) << "no memo without BLOB columns";
    // The same exporter and data now have to fail, which shows that this switch alone decides.
    e.setExportEmpty(false);
    try {
        e.runExport();
        FAIL();
    } catch (const Error& err) {
        EXPECT_EQ(err.message(), QStringLiteral("Export source (DataSet) is empty"));
    }
}

TEST_F(ServerExport, BlobThatHoldsTheMemoEndMarkIsReportedNotDropped)
{
    db->exec(QStringLiteral("CREATE TABLE b (id INT, data BLOB)"));
    // Two bytes of 0x1A end a memo in this format, so a reader would cut the second value after
    // its first byte. Record 1 is harmless and shows that the error names the right row.
    db->exec(QStringLiteral("INSERT INTO b VALUES (1, X'41'), (2, X'411A1A42')"));
    db::Query q(conn.get());
    q.setSql(QStringLiteral("SELECT * FROM b ORDER BY id"));
    q.open();
    DbfExporter e;
    e.setDataSet(&q);
    e.setExportedFields({QStringLiteral("id"), QStringLiteral("data")});
    e.setFileName(dir.filePath(QStringLiteral("b.dbf")));
    try {
        e.runExport();
        FAIL();
    } catch (const Error& err) {
        EXPECT_TRUE(err.message().contains(QLatin1String("field data in record 2"))) << err.what();
    }
    EXPECT_FALSE(QFile::exists(e.fileName()));
    // The memo file is a second output, so a failed run has to remove it along with the table.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.dbt"))));
}

} // namespace

// --- values carried from the server's bytes ---------------------------------------------------

// Every kind of value the script and CSV writers carry from the server's bytes straight into
// the file, beside values they must still make as text: the two ways must give the same file,
// and a script must put back the very bytes.
TEST_F(ServerExport, ValuesCarriedAsBytesGiveTheFileOfValuesMadeAsText)
{
    // One column for each kind of value, with a latin1 column inside a utf8mb4 table and a
    // zero-filled integer, whose 42 the server sends as 00042.
    db->exec(QStringLiteral(
        "CREATE TABLE raw (id INT NOT NULL PRIMARY KEY, n DECIMAL(65,30), u BIGINT UNSIGNED, "
        "i BIGINT, dbl DOUBLE, f FLOAT, d DATE, dt DATETIME(6), t TIME(6), flag TINYINT(1), "
        "b BIT(7), s VARCHAR(200), l VARCHAR(60) CHARACTER SET latin1, e ENUM('a', 'b''q'), "
        "bin VARBINARY(300), blb BLOB, txt TEXT, j JSON, z INT(5) UNSIGNED ZEROFILL) "
        "DEFAULT CHARSET=utf8mb4"));
    // Row 1 has extremes and characters that need escapes, among them NUL, 0x1A and a backslash.
    // Row 2 is NULL apart from the key, row 3 has empty and zero values, and row 4 has texts that
    // are a single quote or backslash. C++ halves the backslashes before the server sees them.
    db->exec(QStringLiteral(
        "INSERT INTO raw VALUES "
        "(1, '99999999999999999999999999999999999.999999999999999999999999999999', "
        "18446744073709551615, -9223372036854775808, -1.5e300, 3.4e38, '0001-01-01', "
        "'1581-10-14 23:59:59.999999', '-838:59:59.000001', 1, b'1010101', "
        "'O''Brien \"q\" \\\\ back\\0nul \\Z end\\r\\nCR LF', '\u00e9 \u00ff \u00a3', 'b''q', "
        "X'00', X'0D0A1A5C27225C30FF', "
        "'emoji \U0001F600 \u4E2D\u6587 \u65E5\u672C\u8A9E \uFEFFbom \uFFFD', "
        "'{\"k\": \"\u00fc \\\\\\\" \\\\n\"}', 42),"
        "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, NULL, NULL),"
        "(3, '-0.000000000000000000000000000001', 0, 9007199254740993, 0.1, -0, '1000-01-01', "
        "'0001-01-01 00:00:00', '00:00:00', 0, b'0', '', '', 'a', X'', X'', '\"', '[]', 0),"
        "(4, 0, 1, -1, 1e-300, 1.5, '9999-12-31', '9999-12-31 23:59:59.999999', '838:59:59', "
        "1, b'1111111', '''', '\\\\', 'a', NULL, NULL, '\\\\', 'null', 12345)"));
    // Every byte value, in the byte columns.
    db->exec(QStringLiteral("UPDATE raw SET bin = (SELECT UNHEX(GROUP_CONCAT(LPAD(HEX(seq), 2, "
                            "'0') ORDER BY seq SEPARATOR '')) FROM seq_0_to_255) WHERE id = 3"));

    struct Case
    {
        // The character set of the session, and so the encoding in which text cells arrive from
        // the server.
        const char* charset;
        bool forwardOnly;
        bool sql;
        // TINYINT(1) read as a Boolean ("True", "False"); without it a forward-only CSV takes
        // the server's cells as they come, every column made from its bytes.
        bool booleans = true;
        // The integers' format, where not the default (which leaves them as they are).
        const char* integerFormat = nullptr;
    };
    // The sets differ in how risky a bytewise copy is: in Shift JIS the second byte of a character
    // may be 0x5C, the backslash. With the formats at the end integers cannot be copied as they
    // stand: 12345 becomes 12,345, and 1 becomes 00000001 or 1.0.
    const Case cases[] = {
        {"utf8mb4", false, true},
        {"utf8mb4", true, false},
        {"utf8mb4", true, true},
        {"utf8mb4", false, false},
        {"latin1", false, true},
        {"latin1", true, false},
        {"sjis", true, true},
        {"sjis", false, false},
        {"utf8mb4", true, false, false},
        {"latin1", true, false, false},
        {"sjis", true, false, false},
        {"utf8mb4", true, false, false, "#,##0"},
        {"utf8mb4", true, false, false, "00000000"},
        {"utf8mb4", true, false, false, "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + (c.forwardOnly ? " forward only" : " buffered") +
                     (c.sql ? " SQL" : " CSV") + (c.booleans ? "" : ", TINYINT(1) a number") +
                     (c.integerFormat ? std::string(", integers ") + c.integerFormat : ""));
        db::ConnectionParams p = calvenor::test::serverParams();
        p.database = db->name();
        p.charset = QLatin1String(c.charset);
        // Each case opens its own session, because the character set is part of the connection
        // parameters; the fixture's connection stays as it is.
        db::Connection session;
        session.setParams(p);
        session.open();
        // Runs the same export with or without a value handler. The handler changes nothing, so
        // its mere presence is the difference between the two ways.
        auto exportOnce = [&](bool asText) {
            db::Query q(&session);
            q.setUnidirectional(c.forwardOnly);
            q.setTinyIntAsBoolean(c.booleans);
            q.setSql(QStringLiteral("SELECT * FROM raw ORDER BY id"));
            q.open();
            // Cases with the same character set reuse these names, so a file has to be read before
            // the next case starts.
            const QString file =
                dir.filePath(QStringLiteral("raw-%1-%2.out").arg(c.charset).arg(asText));
            std::unique_ptr<FileExporter> e;
            if (c.sql) {
                auto script = std::make_unique<SqlExporter>();
                script->setTableName(QStringLiteral("raw copy"));
                script->formats().setNullString(QString());
                // Four rows in batches of three put a commit between records and leave a short
                // last batch.
                script->setCommitRecCount(3);
                e = std::move(script);
            } else {
                auto csv = std::make_unique<TextExporter>();
                csv->setExportType(TextFormat::Csv);
                csv->setCSVComma(QLatin1Char(','));
                e = std::move(csv);
            }
            e->setLocale(QLocale::c());
            if (c.integerFormat)
                e->formats().setIntegerFormat(QLatin1String(c.integerFormat));
            e->setDataSet(&q);
            e->setFileName(file);
            // Text and BLOB columns go only when named.
            e->setExportedFields({QStringLiteral("id"), QStringLiteral("n"), QStringLiteral("u"),
                                  QStringLiteral("i"), QStringLiteral("dbl"), QStringLiteral("f"),
                                  QStringLiteral("d"), QStringLiteral("dt"), QStringLiteral("t"),
                                  QStringLiteral("flag"), QStringLiteral("b"), QStringLiteral("s"),
                                  QStringLiteral("l"), QStringLiteral("e"), QStringLiteral("bin"),
                                  QStringLiteral("blb"), QStringLiteral("txt"), QStringLiteral("j"),
                                  QStringLiteral("z")});
            // A handler that looks at each value has it made as text first.
            if (asText)
                e->setOnGetExportText([](Exporter&, int, QString&) {});
            e->runExport();
            EXPECT_EQ(e->recordCounter(), 4);
            return file;
        };
        const QString fromBytes = exportOnce(false);
        // Both files are read whole and compared as bytes, so a difference in encoding counts as
        // well.
        const QByteArray bytes = readFile(fromBytes);
        const QByteArray text = readFile(exportOnce(true));
        EXPECT_EQ(bytes, text) << "from bytes:\n"
                               << bytes.toStdString() << "\nas text:\n"
                               << text.toStdString();
        // A session in latin1 or Shift JIS cannot carry every character of the table, and the
        // server replaces those it lacks. Such a script cannot restore the rows, so just the
        // utf8mb4 ones go on to the restore.
        if (!c.sql || QLatin1String(c.charset) != QLatin1String("utf8mb4"))
            continue;
        // More than one case gets this far, and the rows of the earlier restore would clash with
        // the primary key.
        db->exec(QStringLiteral("DROP TABLE IF EXISTS `raw copy`"));
        db->exec(QStringLiteral("CREATE TABLE `raw copy` LIKE raw"));
        ASSERT_EQ(restore(fromBytes, db->name()), QString()) << bytes.toStdString();
        // Hex shows the stored bytes of text and binary columns, so the comparison depends neither
        // on a collation nor on the character set of this connection.
        const QString select = QStringLiteral(
            "SELECT id, n, u, i, dbl, f, d, dt, t, flag, b + 0, HEX(s), HEX(l), e, HEX(bin), "
            "HEX(blb), HEX(txt), j, z FROM %1 ORDER BY id");
        const QStringList original =
            calvenor::test::queryRows(db->admin(), select.arg(QStringLiteral("raw")));
        ASSERT_EQ(original.size(), 4);
        EXPECT_EQ(calvenor::test::queryRows(db->admin(), select.arg(QStringLiteral("`raw copy`"))),
                  original);
    }
}

// --- a script of many buffers -----------------------------------------------------------------

// A script of several megabytes leaves the writer in many full buffers: the file holds each
// statement once, in order; a file that takes no more than 3 MiB fails the export with the
// device's error and leaves no file behind.
TEST_F(ServerExport, ALongScriptIsWrittenWholeOrFailsWithTheDevicesError)
{
    db->exec(QStringLiteral("CREATE TABLE longt (id INT NOT NULL PRIMARY KEY, s VARCHAR(200)) "
                            "DEFAULT CHARSET=utf8mb4"));
    // The quotes in each value have to be doubled in the script, and the tail of 0 to 96 letters
    // varies the length, so statements meet buffer ends at different places.
    db->exec(QStringLiteral("INSERT INTO longt SELECT seq, CONCAT('row ''', seq, ''' ', "
                            "REPEAT('x', seq % 97)) FROM seq_1_to_60000"));
    // Built without the exporter. For id 1 the values are (1,'row ''1'' x'), and the last part is
    // empty when the id is a multiple of 97.
    QByteArray expected;
    for (int id = 1; id <= 60000; ++id)
        expected += "INSERT INTO `longt copy`\r\n  (`id`,`s`)\r\nVALUES(" + QByteArray::number(id) +
                    ",'row ''" + QByteArray::number(id) + "'' " + QByteArray(id % 97, 'x') +
                    "');\r\n\r\n";
    // Makes sure that the script is well beyond the 3 MiB limit used later; a shorter one would
    // never reach it.
    ASSERT_GT(expected.size(), 5 * 1024 * 1024);

    auto exportTo = [&](const QString& file) {
        db::Query q(conn.get());
        q.setUnidirectional(true);
        q.setSql(QStringLiteral("SELECT * FROM longt ORDER BY id"));
        q.open();
        SqlExporter e;
        e.setTableName(QStringLiteral("longt copy"));
        e.setLocale(QLocale::c());
        e.setDataSet(&q);
        e.setFileName(file);
        e.runExport();
        // Reached after a whole run; in the second use below, runExport throws before this line.
        EXPECT_EQ(e.recordCounter(), 60000);
    };
    const QString whole = dir.filePath(QStringLiteral("long.sql"));
    exportTo(whole);
    const QByteArray script = readFile(whole);
    // The script may begin with lines of its own, so the statements are looked for at the end of
    // the file.
    ASSERT_TRUE(script.endsWith(expected)) << "size " << script.size();
    // Nothing before the expected part is an INSERT, so no record was written twice.
    EXPECT_FALSE(script.left(script.size() - expected.size()).contains("INSERT"));

    // The file may grow to 3 MiB; a write beyond fails with EFBIG instead of a signal.
    struct rlimit old
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Starts from the current limits and lowers the soft one, leaving the hard limit alone so that
    // the old value can be set again.
    struct rlimit small = old;
    small.rlim_cur = 3 * 1024 * 1024;
    // The default action of SIGXFSZ ends the process, so it is ignored before the limit takes
    // effect.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString refused = dir.filePath(QStringLiteral("refused.sql"));
    QString failure;
    try {
        exportTo(refused);
    } catch (const Error& err) {
        failure = err.message();
    }
    // Limit and handler belong to the whole process, so they are put back before anything is
    // checked; later tests write files too. The limit goes first, while the signal is still
    // ignored.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // Just the start is compared, because the system's own reason follows the path.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Cannot write the file \"%1\"").arg(refused)))
        << failure.toStdString();
    EXPECT_FALSE(QFile::exists(refused));
    // Looks for leftovers under longer names as well, such as a temporary file beside the target.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("refused*")}, QDir::Files).isEmpty());
}
