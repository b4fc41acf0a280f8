/*
 * Runs a server report on a worker and shows it as HTML and as XML. build() starts the background
 * read, whose worker queries the rows, builds the XML, applies the stylesheet and lays the HTML
 * into a QTextDocument; showReport() then takes these pages on the GUI thread. From there
 * appendPageSlice() copies the finished document into the browser's own one in short steps, with
 * m_source and m_nextPart holding the position between them. The GUI thread alone touches the
 * widgets and members: the worker gets copies of what it needs.
 */
#include "admin/ui/ReportWindow.h"

#include "admin/AdminTexts.h"
#include "admin/ReportXml.h"
#include "admin/ResultRows.h"
#include "admin/ui/ReportTransform.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "admin/ui/BackgroundRead.h"
#include "platform/Job.h"
#include "session/Session.h"
#include "widgets/DocumentHost.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTimer>
#include <QThread>
#include <QThreadPool>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>
#include <Qsci/qscilexerxml.h>

namespace calvenor::admin {

namespace {

// One report: the master query, the record name its rows get in the XML, an optional query run for
// each master row with the record name of its rows, and the stylesheet's file name. A null
// detailSql means the report has no detail rows, and detail is then not read.
struct ReportDef
{
    const char* sql;
    const char* record;
    const char* detailSql; // per table, followed by the back-quoted table name
    const char* detail;
    const char* stylesheet;
};

// Indexed by the value of ReportType, so the rows must stay in the order of that enum. Column
// names become the XML field names, so the aliases in the routine queries are part of what the
// stylesheets get to see.
const ReportDef Reports[] = {
    {"SHOW TABLE STATUS", "TABLE", "SHOW COLUMNS FROM ", "COLUMN", "table_report.xsl"},
    {"SHOW TABLE STATUS", "TABLE", nullptr, nullptr, "tables_statictis_report.xsl"},
    {"SHOW TABLE STATUS", "TABLE", "SHOW INDEX FROM ", "INDEX", "index_report.xsl"},
    {"SHOW PROCESSLIST", "PROCESS", nullptr, nullptr, "process_report.xsl"},
    {"SHOW STATUS", "STATUS", nullptr, nullptr, "status_report.xsl"},
    {"SELECT ROUTINE_SCHEMA AS db, ROUTINE_NAME AS name, ROUTINE_BODY AS language, "
     "SECURITY_TYPE AS security_type, IS_DETERMINISTIC AS is_deterministic, CREATED AS created, "
     "LAST_ALTERED AS modified, ROUTINE_COMMENT AS comment FROM information_schema.ROUTINES "
     "WHERE ROUTINE_TYPE = 'PROCEDURE' ORDER BY ROUTINE_SCHEMA, ROUTINE_NAME",
     "PROCEDURE", nullptr, nullptr, "proc_report.xsl"},
    {"SELECT ROUTINE_SCHEMA AS db, ROUTINE_NAME AS name, ROUTINE_BODY AS language, "
     "SECURITY_TYPE AS security_type, IS_DETERMINISTIC AS is_deterministic, "
     "DTD_IDENTIFIER AS `returns`, CREATED AS created, LAST_ALTERED AS modified, "
     "ROUTINE_COMMENT AS comment FROM information_schema.ROUTINES "
     "WHERE ROUTINE_TYPE = 'FUNCTION' ORDER BY ROUTINE_SCHEMA, ROUTINE_NAME",
     "FUNCTION", nullptr, nullptr, "func_report.xsl"},
    {"SHOW TRIGGERS", "TRIGGER", nullptr, nullptr, "trg_report.xsl"},
};

// A value outside the table is pulled to its nearest end: with eight rows, 9 gives row 7 and -1
// gives row 0.
const ReportDef& definition(ReportType type)
{
    return Reports[std::clamp(int(type), 0, int(std::size(Reports)) - 1)];
}

} // namespace

QString reportStylesheet(ReportType type)
{
    return QStringLiteral(":/admin/reports/") + QLatin1String(definition(type).stylesheet);
}

// Issues one query for the master rows and, where the report has details, one more for each of
// them: 100 tables take 101 queries. With no master rows the result is empty bytes and not an
// empty packet, which build() and showReport() take as "nothing to show".
QByteArray buildReportXml(db::Connection& connection, ReportType type)
{
    const ReportDef& def = definition(type);
    const ResultRows master = readRows(connection, QLatin1String(def.sql));
    if (master.rowCount() == 0)
        return {};
    ReportXml xml;
    const QStringList& columns = master.columns;
    // The process list shows other sessions' statements, which may carry passwords.
    const int infoColumn = type == ReportType::Processes ? master.column(u"Info") : -1;
    for (const QStringList& row : master.rows) {
        xml.beginRecord(QLatin1String(def.record));
        // A copy, because the rows of the result are const and the statement text has to be masked
        // before it reaches the XML.
        QStringList values = row;
        if (infoColumn >= 0)
            values[infoColumn] = db::maskPasswords(values[infoColumn]);
        for (int c = 0; c < columns.size(); ++c)
            xml.addField(columns[c], values[c]);
        if (def.detailSql) {
            // The first column of the master row names the table: a row for orders asks SHOW
            // COLUMNS FROM `orders`. The detail rows are added before endRecord(), while the
            // master record is still open.
            const ResultRows detail = readRows(
                connection, QLatin1String(def.detailSql) + db::quoteIdentifier(values.value(0)));
            for (const QStringList& detailRow : detail.rows)
                xml.addRecord(QLatin1String(def.detail), detail.columns, detailRow);
        }
        xml.endRecord();
    }
    return xml.finish();
}

ReportWindow::ReportWindow(session::Session& session, ReportType type, QWidget* parent)
    : QWidget(parent), m_type(type), m_pages(new QTabWidget(this)), m_browser(new QTextBrowser),
      m_xml(new QsciScintilla)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(adminText("reports.viewerCaption"));
    m_pages->setObjectName(QStringLiteral("pacoReport"));
    m_browser->setObjectName(QStringLiteral("webReport"));
    // Data pages: no links followed, nothing fetched.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_xml->setObjectName(QStringLiteral("fraXML"));
    m_xml->setReadOnly(true);
    m_xml->setLexer(new QsciLexerXML(m_xml));
    m_pages->addTab(m_browser, adminText("reports.htmlTab"));
    m_pages->addTab(m_xml, adminText("reports.xmlTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    // Connected after both tabs are added, so that adding them does not run it. This is where a
    // waiting XML text gets into its editor, on the first visit to the page.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_pages->widget(index) == m_xml)
            fillXmlPage();
        m_pages->widget(index)->setFocus();
    });
    // Comes last, since it writes to the browser and starts a read whose callbacks use the widgets
    // set up above.
    build(session);
    m_browser->setFocus();
}

ReportWindow::~ReportWindow()
{
    dropSource();
}

void ReportWindow::dropSource()
{
    // Taking a large page apart is a pause of its own: it goes on a worker.
    if (QTextDocument* source = m_source.release()) {
        // A QObject has to be let go by the thread it lives in. Without a thread of its own it may
        // then be deleted on the worker. m_nextPart still points into the document, but it is not
        // used again once m_source is empty.
        source->moveToThread(nullptr);
        QThreadPool::globalInstance()->start([source] { delete source; });
    }
}

ReportWindow* ReportWindow::show(session::Session& session, widgets::DocumentHost& host,
                                 ReportType type)
{
    auto* window = new ReportWindow(session, type);
    QMdiSubWindow* sub = host.documentArea()->addSubWindow(window);
    // Closing the sub-window deletes the report in it, and with that the temporary HTML file, so
    // the returned pointer holds only until then.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The shared editor actions (save, copy, find...) work on the report while it is active.
    QObject::connect(sub, &QMdiSubWindow::aboutToActivate, window,
                     [&host] { host.setEditorActionsEnabled(true); });
    QObject::connect(window, &QObject::destroyed, window,
                     [&host] { host.setEditorActionsEnabled(false); });
    // A sub-window added to an active area may be active before it is shown: then showing it
    // activates nothing, and its actions are turned on here.
    bool activatedOnShow = false;
    // Watches only the showMaximized() call. The lambda writes to a local variable by reference,
    // so the connection has to be cut before this function returns.
    const QMetaObject::Connection probe = QObject::connect(
        sub, &QMdiSubWindow::aboutToActivate, [&activatedOnShow] { activatedOnShow = true; });
    sub->showMaximized();
    QObject::disconnect(probe);
    if (!activatedOnShow && host.documentArea()->activeSubWindow() == sub)
        host.setEditorActionsEnabled(true);
    return window;
}

QString ReportWindow::xmlText() const
{
    // A text still waiting for the XML page counts as its content, so callers get the same answer
    // whether or not the page was visited.
    return m_xmlPending.isNull() ? m_xml->text() : m_xmlPending;
}

QString ReportWindow::htmlFileName() const
{
    // Empty before showReport() has made the file, and for a report that had no rows or ended in
    // an error.
    return m_file ? m_file->fileName() : QString();
}

void ReportWindow::fillXmlPage()
{
    if (m_xmlPending.isNull())
        return;
    m_xml->setText(m_xmlPending);
    // Null, not merely empty, is the mark for "nothing waiting" that xmlText() and the check above
    // test.
    m_xmlPending = QString();
}

// Everything of a report that is built off the GUI thread: its XML, the XML indented for the
// XML page, the HTML and the browser's document made from it (already handed to the window's
// thread). A document that never reaches the window is deleted on its own thread.
struct ReportPages
{
    struct PageDeleter
    {
        void operator()(QTextDocument* page) const
        {
            // The document may already belong to the GUI thread while the worker drops the last
            // reference; deleteLater() then leaves the deletion to that thread's event loop.
            if (page->thread() == QThread::currentThread())
                delete page;
            else
                page->deleteLater();
        }
    };

    QByteArray xml;
    QString indentedXml;
    QByteArray html;
    std::unique_ptr<QTextDocument, PageDeleter> page;
    QString error;
};

void ReportWindow::build(session::Session& session)
{
    initXmlProcessing(); // once, on the GUI thread, before workers parse
    m_browser->setPlainText(adminText("window.loading"));
    // The stylesheet is read here and passed on as bytes. A missing one does not stop the read:
    // the worker raises the error after the XML is indented, so the XML page still gets its text.
    QFile sheet(reportStylesheet(m_type));
    const QByteArray stylesheet = sheet.open(QIODevice::ReadOnly) ? sheet.readAll() : QByteArray();
    const QString sheetError = stylesheet.isEmpty() ? sheet.errorString() : QString();
    // The worker captures copies (type, stylesheet, font, target thread) and not the window. The
    // result travels in a shared pointer because ReportPages holds a unique_ptr and cannot be
    // copied.
    m_read = readInBackground<std::shared_ptr<ReportPages>>(
        session.connection(), this,
        [type = m_type, stylesheet, sheetError, font = m_browser->font(),
         gui = thread()](db::Connection& reader, Job& job) {
            auto pages = std::make_shared<ReportPages>();
            pages->xml = buildReportXml(reader, type);
            // Cancellation is looked at between the long steps, so a closed window saves the
            // transformation and the layout, but a step already running is finished.
            if (pages->xml.isEmpty() || job.isCancelled())
                return pages;
            // An XML or stylesheet fault goes to the error display; the read itself succeeded.
            try {
                pages->indentedXml = QString::fromUtf8(prettyXml(pages->xml));
                if (stylesheet.isEmpty())
                    throw Error(QStringLiteral("XSL: ") + sheetError);
                pages->html = applyStylesheet(stylesheet, pages->xml);
            } catch (const Error& e) {
                // Keeps what was done so far: if only the stylesheet failed, indentedXml is
                // already filled and is shown beside the error.
                pages->error = e.message();
                return pages;
            }
            if (job.isCancelled())
                return pages;
            pages->page.reset(new QTextDocument);
            pages->page->setDefaultFont(font);
            pages->page->setHtml(QString::fromUtf8(pages->html));
            // Must be the last use of the document here: only the thread that owns it may hand it
            // over, and after this it belongs to the GUI thread.
            pages->page->moveToThread(gui);
            return pages;
        },
        [this, &session](std::shared_ptr<ReportPages> pages) {
            m_read = nullptr;
            showReport(*pages, session);
        },
        [this, &session](const QString& error) {
            m_read = nullptr;
            m_browser->clear();
            session.showError(error);
        });
}

void ReportWindow::showReport(ReportPages& pages, session::Session& session)
{
    m_browser->clear();
    if (pages.xml.isEmpty())
        return;
    // The text goes straight into the editor only if the user is already on the XML page;
    // otherwise it waits for the tab change.
    m_xmlPending = pages.indentedXml;
    if (m_pages->currentWidget() == m_xml)
        fillXmlPage();
    if (!pages.error.isEmpty()) {
        session.showError(pages.error);
        return;
    }
    m_html = pages.html;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(folder);
    // QTemporaryFile replaces the XXXXXX with characters that make the name unique, so several
    // open reports do not share a file.
    m_file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/report_tmp_XXXXXX.html"));
    if (m_file->open()) {
        m_file->write(m_html);
        // The file stays open as long as the window, so without the flush a reader opening it by
        // name could miss the buffered end.
        m_file->flush();
    }
    // An empty page of the same look; the parts follow slice by slice.
    m_source.reset(pages.page.release());
    // The look is copied from the source by hand, because the fragments inserted later bring the
    // content but not these document-wide settings. Undo is off so that the inserted slices are
    // not recorded as edits.
    auto* page = new QTextDocument(m_browser);
    page->setUndoRedoEnabled(false);
    page->setDefaultFont(m_source->defaultFont());
    page->setDefaultTextOption(m_source->defaultTextOption());
    page->setDocumentMargin(m_source->documentMargin());
    page->setMetaInformation(QTextDocument::DocumentTitle,
                             m_source->metaInformation(QTextDocument::DocumentTitle));
    page->rootFrame()->setFrameFormat(m_source->rootFrame()->frameFormat());
    m_browser->setDocument(page);
    m_nextPart = m_source->rootFrame()->begin();
    m_lastPartWasBlock = false;
    appendPageSlice();
}

void ReportWindow::appendPageSlice()
{
    if (!m_source)
        return;
    // A part is a paragraph or a table of the page's top level.
    constexpr qint64 SliceMs = 20;
    // The time is checked before each part, so a slice can run past 20 ms by the length of one
    // part: a single huge table is still inserted in one go.
    QElapsedTimer slice;
    slice.start();
    QTextCursor to(m_browser->document());
    to.movePosition(QTextCursor::End);
    QTextFrame::iterator& part = m_nextPart;
    for (; !part.atEnd() && slice.elapsed() < SliceMs; ++part) {
        QTextCursor from(m_source.get());
        if (QTextFrame* frame = part.currentFrame()) {
            // One position before the first and one after the last take in the frame's own
            // boundary marks, so that the table itself is copied and not just its text. A table
            // whose cells span positions 5 to 20 is selected from 4 to 21.
            from.setPosition(frame->firstPosition() - 1);
            from.setPosition(frame->lastPosition() + 1, QTextCursor::KeepAnchor);
            to.insertFragment(from.selection());
            m_lastPartWasBlock = false;
            continue;
        }
        const QTextBlock block = part.currentBlock();
        // A paragraph after a paragraph starts a block of its own; the first one, and one after
        // a table, fill the block that is already there.
        if (m_lastPartWasBlock)
            to.insertBlock(block.blockFormat(), block.charFormat());
        else {
            to.setBlockFormat(block.blockFormat());
            to.setBlockCharFormat(block.charFormat());
        }
        // block.length() counts the paragraph separator, which is left out since the target block
        // has one already. A block at 10 with length 6 selects 10 to 15, five characters; an empty
        // paragraph has length 1, selects nothing and contributes only its format.
        from.setPosition(block.position());
        from.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        if (from.hasSelection())
            to.insertFragment(from.selection());
        m_lastPartWasBlock = true;
    }
    if (part.atEnd()) {
        // Besides freeing the source this ends the loading state, as isLoading() looks at
        // m_source.
        dropSource();
        return;
    }
    // Goes back through the event loop, so painting and input get their turn between slices. With
    // the window as context, a pending call dies with it.
    QTimer::singleShot(0, this, &ReportWindow::appendPageSlice);
}

} // namespace calvenor::admin
