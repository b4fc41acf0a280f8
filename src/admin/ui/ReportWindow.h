#pragma once

#include <QPointer>
#include <QTextFrame>
#include <QWidget>

#include <memory>

class QTabWidget;
class QTemporaryFile;
class QTextDocument;
class QTextBrowser;
class QsciScintilla;

namespace calvenor {
class Job;
}
namespace calvenor::db {
class Connection;
}
namespace calvenor::session {
class Session;
}
namespace calvenor::widgets {
class DocumentHost;
}

namespace calvenor::admin {

// The server reports, by type: tables and columns, table statistics, tables and indexes,
// processes, server status, procedures, functions, triggers.
enum class ReportType
{
    Tables = 0,
    TableStatistics = 1,
    Indexes = 2,
    Processes = 3,
    ServerStatus = 4,
    Procedures = 5,
    Functions = 6,
    Triggers = 7,
};

// The report's rows as an XML data packet, read on this connection (on its own thread); empty
// when the report has no rows. Throws db::DbError.
QByteArray buildReportXml(db::Connection& connection, ReportType type);
// Resource path of the report's stylesheet.
QString reportStylesheet(ReportType type);

struct ReportPages;

// "Report viewer": one report built at once as XML (the "XML report" tab) and turned into HTML by
// its stylesheet (the "HTML report" tab, a browser that runs no scripts and loads nothing).
// The HTML is also written to a file of its own in the user's cache folder, removed when the
// window closes. The rows are read in the background on a reader connection, and the XML, the
// HTML and the browser's document are built there too; until they arrive the page says
// "Loading...", and closing the window stops the read. The browser gets its page in slices, each
// laid out in a step of its own; the XML page gets its text when it is first shown.
class ReportWindow : public QWidget
{
    Q_OBJECT
public:
    ReportWindow(session::Session& session, ReportType type, QWidget* parent = nullptr);
    ~ReportWindow() override;

    static ReportWindow* show(session::Session& session, widgets::DocumentHost& host,
                              ReportType type);

    ReportType reportType() const { return m_type; }
    // The XML tab's text and the HTML of the report (empty when the report had no rows).
    QString xmlText() const;
    const QByteArray& htmlText() const { return m_html; }
    QString htmlFileName() const;
    // The report is still being read, built or handed to the browser.
    bool isLoading() const { return !m_read.isNull() || m_source != nullptr; }

private:
    void build(session::Session& session);
    void showReport(ReportPages& pages, session::Session& session);
    void fillXmlPage();
    void appendPageSlice();
    void dropSource();

    ReportType m_type;
    QTabWidget* m_pages;
    QTextBrowser* m_browser;
    QsciScintilla* m_xml;
    QByteArray m_html;
    QString m_xmlPending; // the XML page's text until the page is first shown
    std::unique_ptr<QTemporaryFile> m_file;
    QPointer<Job> m_read;
    // The browser's page as it was built off the GUI thread: its parts are copied into the
    // browser's page a slice at a time, so that the browser lays them out in steps.
    std::unique_ptr<QTextDocument> m_source;
    QTextFrame::iterator m_nextPart;
    bool m_lastPartWasBlock = false;
};

} // namespace calvenor::admin
