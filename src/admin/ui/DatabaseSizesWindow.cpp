#include "admin/ui/DatabaseSizesWindow.h"

#include "admin/AdminTexts.h"
#include "admin/StorageSizes.h"
#include "admin/ui/StorageChart.h"
#include "db/Query.h"
#include "session/Session.h"
#include "session/SessionQueries.h"
#include "widgets/WaitCursor.h"

#include <QChartView>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::admin {

DatabaseSizesWindow::DatabaseSizesWindow(session::Session& session, QWidget* parent)
    : QWidget(parent), m_list(makeSizeList(this, {{"reports.database", 100},
                                                  {"reports.tables", 45},
                                                  {"reports.records", 45},
                                                  {"reports.size", 45}}))
{
    setObjectName(QStringLiteral("frmDatabaseSizes"));
    setWindowTitle(adminText("reports.databaseSizesCaption"));
    widgets::WaitCursor wait;
    // One statement for every database: whole KB per table, summed per database.
    const auto query = session::openQuery(
        session,
        QStringLiteral("SELECT s.SCHEMA_NAME, COUNT(t.TABLE_NAME), "
                       "COALESCE(SUM(COALESCE(t.TABLE_ROWS, 0)), 0), "
                       "COALESCE(SUM(FLOOR(COALESCE(t.DATA_LENGTH, 0) / 1024) + "
                       "FLOOR(COALESCE(t.INDEX_LENGTH, 0) / 1024)), 0) "
                       "FROM information_schema.SCHEMATA s LEFT JOIN information_schema.TABLES t "
                       "ON t.TABLE_SCHEMA = s.SCHEMA_NAME "
                       "GROUP BY s.SCHEMA_NAME ORDER BY s.SCHEMA_NAME"));
    QList<StorageBar> bars;
    for (int r = 0; r < query->rowCount(); ++r) {
        const qint64 kb = query->text(r, 3).toLongLong();
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{
            query->text(r, 0), query->text(r, 1), query->text(r, 2), kilobyteText(kb)}));
        bars.append({query->text(r, 0), kb});
    }
    m_chart = makeStorageChart(adminText("reports.databasesChart"), bars);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_chart);
    splitter->addWidget(m_list);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

DatabaseSizesWindow* DatabaseSizesWindow::show(session::Session& session,
                                               widgets::DocumentHost& host)
{
    auto* window = new DatabaseSizesWindow(session);
    showAsDocument(window, host);
    return window;
}

} // namespace calvenor::admin
