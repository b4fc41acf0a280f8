/*
 * Shows a bar chart above a list of the server's databases and their sizes. The constructor puts
 * up an empty chart and a loading row, then starts one query in the background. Its rows fill the
 * list and also give the bars of a new chart that takes the place of the empty one; on an error
 * the list is emptied and the session shows the message.
 */
#include "admin/ui/DatabaseSizesWindow.h"

#include "admin/AdminTexts.h"
#include "admin/ResultRows.h"
#include "admin/StorageSizes.h"
#include "admin/ui/LoadingState.h"
#include "admin/ui/StorageChart.h"
#include "platform/Job.h"
#include "admin/ui/BackgroundRead.h"
#include "session/Session.h"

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
    m_chart = makeStorageChart(adminText("reports.databasesChart"), {});
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_chart);
    splitter->addWidget(m_list);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    showLoadingRow(m_list);

    // One statement for every database: whole KB per table, summed per database.
    const QString sql =
        QStringLiteral("SELECT s.SCHEMA_NAME, COUNT(t.TABLE_NAME), "
                       "COALESCE(SUM(COALESCE(t.TABLE_ROWS, 0)), 0), "
                       "COALESCE(SUM(FLOOR(COALESCE(t.DATA_LENGTH, 0) / 1024) + "
                       "FLOOR(COALESCE(t.INDEX_LENGTH, 0) / 1024)), 0) "
                       "FROM information_schema.SCHEMATA s LEFT JOIN information_schema.TABLES t "
                       "ON t.TABLE_SCHEMA = s.SCHEMA_NAME "
                       "GROUP BY s.SCHEMA_NAME ORDER BY s.SCHEMA_NAME");
    // The left join keeps databases without tables: their count is 0, and COALESCE turns their
    // NULL sums into 0. Data and index are rounded down separately, so a table with 1500 bytes of
    // data and 900 of index counts as 1 + 0 = 1 KB. The session is captured by reference below and
    // must outlive the read.
    m_read = readInBackground<ResultRows>(
        session.connection(), this,
        [sql](db::Connection& reader, Job&) { return readRows(reader, sql); },
        [this, splitter](ResultRows query) {
            m_read = nullptr;
            m_list->clear();
            QList<StorageBar> bars;
            QList<QTreeWidgetItem*> items;
            // Result columns by index: 0 name, 1 tables, 2 rows, 3 KB. The number goes to the bar,
            // its formatted text to the list.
            for (int r = 0; r < query.rowCount(); ++r) {
                const qint64 kb = query.text(r, 3).toLongLong();
                items.append(new QTreeWidgetItem(QStringList{query.text(r, 0), query.text(r, 1),
                                                             query.text(r, 2), kilobyteText(kb)}));
                bars.append({query.text(r, 0), kb});
            }
            // The items are made without a parent; this one call hands them to the list, which
            // owns them from here on.
            m_list->addTopLevelItems(items);
            QChartView* chart = makeStorageChart(adminText("reports.databasesChart"), bars);
            // Index 0 is the chart, as it was added to the splitter first. replaceWidget returns
            // the old widget without a parent, so it has to be deleted here. m_chart is set right
            // after, or chart() would return the deleted one.
            delete splitter->replaceWidget(0, chart);
            m_chart = chart;
        },
        [this, &session](const QString& error) {
            m_read = nullptr;
            m_list->clear();
            session.showError(error);
        });
}

DatabaseSizesWindow* DatabaseSizesWindow::show(session::Session& session,
                                               widgets::DocumentHost& host)
{
    auto* window = new DatabaseSizesWindow(session);
    showAsDocument(window, host);
    return window;
}

} // namespace calvenor::admin
