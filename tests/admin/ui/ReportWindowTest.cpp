/*
 * Checks the database reports from the server's rows to the page on screen. The fixture fills a
 * database with names and comments full of markup characters, so a missing escape breaks the
 * parsing or changes a value. A window loads while the event loop runs: a test calls show(), waits
 * until isLoading() is false and only then reads the XML, the page or the file name. Parsed reads
 * the output back with libxml2, so most checks concern structure instead of raw text. Two tests
 * skip the window and call buildReportXml directly, and the last one measures how long loading
 * holds up the event loop.
 */
#include "admin/ReportXml.h"
#include "admin/ui/ReportWindow.h"
#include "db/Connection.h"
#include "GapMeter.h"
#include "SessionFixture.h"
#include "WidgetTestSupport.h"
#include "widgets/DocumentHost.h"

#include <QElapsedTimer>
#include <QSizeF>
#include <QFile>
#include <QTextBrowser>
#include <QTextDocument>

#include <future>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

using namespace calvenor;
using namespace calvenor::test;

namespace {

// The smallest host a report window can open in: one MDI area serves as both host widget and
// document area. Calls to setEditorActionsEnabled are recorded in order, so a test can tell what
// opening and closing a window did.
class TestHost : public widgets::DocumentHost
{
public:
    QWidget* hostWidget() override { return &m_area; }
    QMdiArea* documentArea() override { return &m_area; }
    void setEditorActionsEnabled(bool value) override { m_editorActions.append(value); }
    void updateEditorRunActions() override {}
    QMdiArea m_area;
    QList<bool> m_editorActions;
};

// A parsed document with XPath on it.
class Parsed
{
public:
    // The XML parser returns null for input that is not well formed, so ok() is a real check
    // there. The HTML parser repairs what it reads, so for a page ok() says little and the XPath
    // queries do the checking. HTML is read as UTF-8 by force, while XML follows its own
    // declaration. NONET keeps both parsers off the network.
    Parsed(const QByteArray& bytes, bool html)
    {
        m_doc = html ? htmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                                      HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING)
                     : xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    }
    ~Parsed()
    {
        if (m_doc)
            xmlFreeDoc(m_doc);
    }
    bool ok() const { return m_doc != nullptr; }
    // Gives the trimmed text of each matching node, including the text of its descendants.
    // Attributes work too, as in td/@colspan. Because of the trimming, blanks around a value
    // cannot be checked with it.
    QStringList texts(const char* xpath) const
    {
        QStringList out;
        xmlXPathContext* context = xmlXPathNewContext(m_doc);
        xmlXPathObject* result =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), context);
        // An invalid expression gives no result, and one that yields no node set leaves nodesetval
        // null. Both end as an empty list.
        if (result && result->nodesetval)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                // libxml2 allocates this text for the caller, so it has to go back through xmlFree
                // once copied.
                xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
                out.append(QString::fromUtf8(reinterpret_cast<const char*>(text)).trimmed());
                xmlFree(text);
            }
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
        return out;
    }

private:
    // Owned by this object. Null when parsing failed, which ok() reports and the destructor allows
    // for.
    xmlDoc* m_doc = nullptr;
};

// One report and what its page must show. The title follows a fixed prefix in the title element,
// the heading is the whole h1, and columns is a comma-separated list whose order counts.
struct ReportCase
{
    admin::ReportType type;
    const char* title;
    const char* heading;
    const char* columns;
    const char* fixtureValues; // "|"-separated values the page must show
};

// GoogleTest finds this by argument-dependent lookup and names the case by its heading. Without it
// a failure would print the struct as raw bytes.
void PrintTo(const ReportCase& c, std::ostream* os)
{
    *os << c.heading;
}

// The name as the server stores it. SetUp has to write its backtick doubled inside the quoted
// identifier.
const QString HostileTable = QStringLiteral("t<&>\"'`x");
// Each part tests a different slip: the literal &amp; must not be decoded once too often, ]]>
// would end a CDATA section, and the umlaut and euro sign show a wrong encoding.
const QString Comment = QStringLiteral("Grüße <b>&amp; ]]> €");

// TEST_P bodies run once for each ReportCase. The TEST_F tests get the same database objects but
// have no parameter, so they must not call GetParam().
class ReportWindowTest : public SessionFixture, public testing::WithParamInterface<ReportCase>
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A skip inside the base SetUp only returns from that function, so it has to be asked for
        // here before the database is used.
        if (IsSkipped())
            return;
        m_database->execAll({
            QStringLiteral("CREATE TABLE `t<&>\"'``x` (id INT PRIMARY KEY COMMENT 'Grüße "
                           "<b>&amp; ]]> €', v VARCHAR(10), KEY `k<&>` (v)) "
                           "COMMENT 'Grüße <b>&amp; ]]> €'"),
            QStringLiteral("CREATE TRIGGER `trg<&>` BEFORE INSERT ON `t<&>\"'``x` FOR EACH ROW "
                           "SET NEW.v = 'ü<&>'"),
            QStringLiteral("CREATE PROCEDURE `proc<&>`() COMMENT 'Grüße <b>&amp; ]]> €' "
                           "SELECT 1"),
            QStringLiteral("CREATE FUNCTION `func<&>`() RETURNS INT DETERMINISTIC "
                           "COMMENT 'Grüße <b>&amp; ]]> €' RETURN 1"),
        });
    }
};

TEST_P(ReportWindowTest, BuildsWellFormedXmlAndItsPage)
{
    const ReportCase c = GetParam();
    TestHost host;
    host.m_area.show();
    admin::ReportWindow* window = admin::ReportWindow::show(m_session, host, c.type);
    ASSERT_TRUE(waitUntil([&] { return !window->isLoading(); }));
    ASSERT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();

    const QByteArray xml = window->xmlText().toUtf8();
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const Parsed data(xml, false);
    ASSERT_TRUE(data.ok()) << xml.toStdString();

    const QByteArray html = window->htmlText();
    const Parsed page(html, true);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page.texts("//title"), QStringList{QStringLiteral("Drovane - MySQL Calvenor - ") +
                                                 QString::fromUtf8(c.title)});
    EXPECT_EQ(page.texts("//h1"), QStringList{QString::fromUtf8(c.heading)});
    EXPECT_EQ(page.texts("//span[@class='fontGreen']"),
              QStringList{QStringLiteral("MySQL Calvenor")});
    // The parentheses make [1] pick the first such row of the whole page. Without them it would
    // pick the first under each parent.
    EXPECT_EQ(page.texts("(//tr[@class='TableHeadingColor1'])[1]/td"),
              QString::fromLatin1(c.columns).split(QLatin1Char(',')));
    // A table's name row spans its columns and no more: no empty columns at the right.
    for (const QString& span : page.texts("//tr[@class='TableHeadingColor']/td/@colspan"))
        EXPECT_EQ(span, QString::number(QString::fromLatin1(c.columns).count(u',') + 1));
    EXPECT_TRUE(html.contains("charset=UTF-8"));

    const QStringList cells = page.texts("//tr[@class='TableRowColor']/td");
    const QString cellText = cells.join(QLatin1Char('\n'));
    for (const QString& value :
         QString::fromUtf8(c.fixtureValues).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // The page puts an underscore straight after a value, so id is looked for as id_.
        EXPECT_TRUE(cellText.contains(value + QLatin1Char('_'))) << value.toStdString();
        // The XML carries no such underscore. Parent elements repeat the text of their children in
        // this join, which does no harm to a search.
        EXPECT_TRUE(data.texts("//*").join(QString()).contains(value)) << value.toStdString();
    }
    // Markup in values stays text: nothing of it became an element of the page.
    EXPECT_FALSE(html.contains("<b>&amp;"));
    EXPECT_TRUE(page.texts("//b").filter(QStringLiteral("amp")).isEmpty());

    // The page's file lives in the cache folder as long as the window.
    const QString file = window->htmlFileName();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(QFile::exists(file));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), html);
    written.close();
    // Exactly one call so far: opening the window switched the editor actions on.
    EXPECT_EQ(host.m_editorActions, QList<bool>{true});
    host.m_area.closeAllSubWindows();
    // The removal may come after the close itself, so the event loop gets up to five seconds for
    // it.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(file); }, 5000));
    EXPECT_EQ(host.m_editorActions.last(), false);
}

// Procedures, Functions and Triggers share one page title, so only the heading tells them apart.
// The process report finds SHOW PROCESSLIST because the list includes the query that reads it. The
// int(11) values need a server that reports the display width.
INSTANTIATE_TEST_SUITE_P(
    EightReports, ReportWindowTest,
    testing::Values(
        ReportCase{admin::ReportType::Tables, "Table Report", "Database Table Report",
                   "Field,Null,Type,Key,Default,Extra", "id|v|int(11)|varchar(10)"},
        ReportCase{admin::ReportType::TableStatistics, "Tables Report", "Tables Report",
                   "Name,Type,Row_format,Rows,Avg_row_length,Data_length,Max_data_length,"
                   "Index_length,Data_free,Collation,Comment",
                   "t<&>\"'`x|InnoDB|Grüße <b>&amp; ]]> €"},
        ReportCase{admin::ReportType::Indexes, "Index Report", "Database Index Report",
                   "Column_name,Index_type,Non_unique,Key_name,Null,Comment", "PRIMARY|k<&>|BTREE"},
        ReportCase{admin::ReportType::Processes, "Database Process Report", "Process Report",
                   "Id,User,Host,db,Command,Time,State,Info", "SHOW PROCESSLIST"},
        ReportCase{admin::ReportType::ServerStatus, "Database Server Status Report",
                   "Database Server Status Report", "Variable_name,Value", "Uptime"},
        ReportCase{admin::ReportType::Procedures, "Procedures Report", "Procedures Report",
                   "db,name,language,is_deterministic,security_type,created,modified,comment",
                   "proc<&>|Grüße <b>&amp; ]]> €"},
        ReportCase{admin::ReportType::Functions, "Procedures Report", "Functions Report",
                   "db,name,language,is_deterministic,returns,security_type,created,modified,"
                   "comment",
                   "func<&>|Grüße <b>&amp; ]]> €|int(11)"},
        ReportCase{admin::ReportType::Triggers, "Procedures Report", "Triggers Report",
                   "Trigger,Event,Table,Timing,Statement,Created,sql_mode",
                   "trg<&>|INSERT|t<&>\"'`x|BEFORE|SET NEW.v = 'ü<&>'"}));

TEST_F(ReportWindowTest, TableReportsNestEachTablesRowsAndNameTheTable)
{
    TestHost host;
    admin::ReportWindow* window =
        admin::ReportWindow::show(m_session, host, admin::ReportType::Tables);
    ASSERT_TRUE(waitUntil([&] { return !window->isLoading(); }));
    const Parsed page(window->htmlText(), true);
    // SetUp makes a single table, so one name row is expected, spanning the six columns.
    EXPECT_EQ(page.texts("//tr[@class='TableHeadingColor']/td"), QStringList{HostileTable});
    EXPECT_EQ(page.texts("//tr[@class='TableHeadingColor']/td/@colspan"),
              QStringList{QStringLiteral("6")});
    const Parsed data(window->xmlText().toUtf8(), false);
    EXPECT_EQ(data.texts("/DATAPACKET/TABLE/Name"), QStringList{HostileTable});
    EXPECT_EQ(data.texts("/DATAPACKET/TABLE/COLUMN/Field"),
              (QStringList{QStringLiteral("id"), QStringLiteral("v")}));
    EXPECT_EQ(data.texts("/DATAPACKET/TABLE/Comment"), QStringList{Comment});
}

// A second session runs a slow statement with a password in it while the report is built. The
// statement must still be listed, but without the password.
TEST_F(ReportWindowTest, TheProcessReportMasksPasswordsOfOtherSessions)
{
    // Declared before the future of the thread that uses it. If an assertion leaves early, that
    // future's destructor waits for the thread while the promise still exists.
    std::promise<unsigned long> started;
    auto id = started.get_future();
    auto done = std::async(std::launch::async, [&started] {
        auto other = connect();
        // The id is handed over first, because execute() blocks for the two seconds of the sleep.
        started.set_value(other->threadId());
        other->execute(QStringLiteral("SELECT SLEEP(2), PASSWORD('Zq8secret')"));
    });
    const unsigned long otherId = id.get();
    auto admin = connect();
    // Knowing the id does not mean the statement has started. Without this wait the report could
    // be built too early and the password check would pass on an empty entry.
    ASSERT_TRUE(waitUntil([&] {
        return !queryRows(*admin, QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                                 "WHERE ID = %1 AND INFO LIKE 'SELECT SLEEP%'")
                                      .arg(otherId))
                    .isEmpty();
    }));
    const QByteArray xml = admin::buildReportXml(connection(), admin::ReportType::Processes);
    done.wait();
    EXPECT_TRUE(xml.contains("SELECT SLEEP(2)"));
    EXPECT_FALSE(xml.contains("Zq8secret"));
}

// Column names come from the server, but an XML name cannot hold a blank, start with a digit or be
// empty, and names starting with xml are reserved. A blank turns into an underscore, while 1st,
// the empty name and xmlns get one in front.
TEST_F(ReportWindowTest, TriggerColumnsWithBlanksBecomeElementNames)
{
    const QByteArray xml = admin::buildReportXml(connection(), admin::ReportType::Triggers);
    EXPECT_TRUE(xml.contains("<Database_Collation>"));
    EXPECT_EQ(admin::ReportXml::elementName(QStringLiteral("Database Collation")),
              QStringLiteral("Database_Collation"));
    EXPECT_EQ(admin::ReportXml::elementName(QStringLiteral("1st")), QStringLiteral("_1st"));
    EXPECT_EQ(admin::ReportXml::elementName(QString()), QStringLiteral("_"));
    EXPECT_EQ(admin::ReportXml::elementName(QStringLiteral("xmlns")), QStringLiteral("_xmlns"));
}

TEST_F(ReportWindowTest, AnEmptyReportLeavesTheWindowBlankAndWritesNoFile)
{
    // This is the only trigger SetUp makes, so the report has no rows left.
    m_database->exec(QStringLiteral("DROP TRIGGER `trg<&>`"));
    TestHost host;
    admin::ReportWindow* window =
        admin::ReportWindow::show(m_session, host, admin::ReportType::Triggers);
    ASSERT_TRUE(waitUntil([&] { return !window->isLoading(); }));
    // No rows means no XML at all, not a document with an empty root. Loading still has to finish,
    // or the wait above would fail.
    EXPECT_TRUE(window->xmlText().isEmpty());
    EXPECT_TRUE(window->htmlText().isEmpty());
    EXPECT_TRUE(window->htmlFileName().isEmpty());
}

} // namespace

// A report of many tables: the browser gets its page in slices while the window answers (no
// pause as long as half of what making and laying out the page takes at once), and the page it
// ends with is the one the HTML makes.
TEST_F(ReportWindowTest, ALargeReportReachesTheBrowserInStepsAndWhole)
{
    QStringList tables;
    // Five columns in each of 150 tables give 750 rows, and the fixture's own table adds two.
    for (int i = 0; i < 150; ++i)
        tables.append(QStringLiteral("CREATE TABLE wide%1 (id INT PRIMARY KEY, a VARCHAR(20), "
                                     "b TEXT, c DATETIME, d DECIMAL(10,2), KEY (a))")
                          .arg(i));
    m_database->execAll(tables);
    TestHost host;
    host.m_area.resize(1000, 700);
    host.m_area.show();
    // Started before show(), so that building the report counts as well as filling the browser.
    GapMeter meter;
    meter.start();
    admin::ReportWindow* window =
        admin::ReportWindow::show(m_session, host, admin::ReportType::Tables);
    ASSERT_TRUE(waitUntil([&] { return !window->isLoading(); }));
    const double longestGapMs = meter.stop();
    ASSERT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();

    auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("webReport"));
    QElapsedTimer atOnce;
    atOnce.start();
    // Does the same work in one go, with the browser's font and width so that the layout is
    // comparable. The limit thus scales with the machine: if this takes 400 ms, no pause while
    // loading may reach 200 ms.
    QTextDocument expected;
    expected.setDefaultFont(browser->font());
    expected.setHtml(QString::fromUtf8(window->htmlText()));
    expected.setTextWidth(browser->viewport()->width());
    expected.size(); // laid out
    const double atOnceMs = double(atOnce.elapsed());
    EXPECT_LT(longestGapMs, atOnceMs / 2);
    EXPECT_EQ(browser->toPlainText(), expected.toPlainText());
    // Stricter than the plain text, since it compares formats and table structure too. A slice
    // inserted with the wrong format would show here.
    EXPECT_EQ(browser->document()->toHtml(), expected.toHtml());
    delete window->parentWidget(); // its sub-window, while the host is whole
}
