#include "admin/ui/ReportWindow.h"

#include "admin/AdminTexts.h"
#include "admin/ReportXml.h"
#include "admin/ResultRows.h"
#include "admin/ui/ReportTransform.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "admin/ui/BackgroundRead.h"
#include "session/Session.h"
#include "widgets/DocumentHost.h"

#include <QDir>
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

struct ReportDef
{
    const char* sql;
    const char* record;
    const char* detailSql; // per table, followed by the back-quoted table name
    const char* detail;
    const char* stylesheet;
};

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

const ReportDef& definition(ReportType type)
{
    return Reports[std::clamp(int(type), 0, int(std::size(Reports)) - 1)];
}

} // namespace

QString reportStylesheet(ReportType type)
{
    return QStringLiteral(":/admin/reports/") + QLatin1String(definition(type).stylesheet);
}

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
        QStringList values = row;
        if (infoColumn >= 0)
            values[infoColumn] = db::maskPasswords(values[infoColumn]);
        for (int c = 0; c < columns.size(); ++c)
            xml.addField(columns[c], values[c]);
        if (def.detailSql) {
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
    connect(m_pages, &QTabWidget::currentChanged, this,
            [this](int index) { m_pages->widget(index)->setFocus(); });
    build(session);
    m_browser->setFocus();
}

ReportWindow::~ReportWindow() = default;

ReportWindow* ReportWindow::show(session::Session& session, widgets::DocumentHost& host,
                                 ReportType type)
{
    auto* window = new ReportWindow(session, type);
    QMdiSubWindow* sub = host.documentArea()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The shared editor actions (save, copy, find...) work on the report while it is active.
    QObject::connect(sub, &QMdiSubWindow::aboutToActivate, window,
                     [&host] { host.setEditorActionsEnabled(true); });
    QObject::connect(window, &QObject::destroyed, window,
                     [&host] { host.setEditorActionsEnabled(false); });
    sub->showMaximized();
    return window;
}

QString ReportWindow::xmlText() const
{
    return m_xml->text();
}

QString ReportWindow::htmlFileName() const
{
    return m_file ? m_file->fileName() : QString();
}

void ReportWindow::build(session::Session& session)
{
    m_browser->setPlainText(adminText("window.loading"));
    m_read = readInBackground<QByteArray>(
        session.connection(), this,
        [type = m_type](db::Connection& reader, Job&) { return buildReportXml(reader, type); },
        [this, &session](QByteArray xml) {
            m_read = nullptr;
            showReport(xml, session);
        },
        [this, &session](const QString& error) {
            m_read = nullptr;
            m_browser->clear();
            session.showError(error);
        });
}

void ReportWindow::showReport(const QByteArray& xml, session::Session& session)
{
    m_browser->clear();
    if (xml.isEmpty())
        return;
    try {
        m_xml->setText(QString::fromUtf8(prettyXml(xml)));
        QFile sheet(reportStylesheet(m_type));
        if (!sheet.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("XSL: ") + sheet.errorString());
        m_html = applyStylesheet(sheet.readAll(), xml);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir().mkpath(folder);
        m_file =
            std::make_unique<QTemporaryFile>(folder + QStringLiteral("/report_tmp_XXXXXX.html"));
        if (m_file->open()) {
            m_file->write(m_html);
            m_file->flush();
        }
        m_browser->setHtml(QString::fromUtf8(m_html));
    } catch (const Error& e) {
        session.showError(e);
    }
}

} // namespace calvenor::admin
