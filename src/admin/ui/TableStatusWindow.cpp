#include "admin/ui/TableStatusWindow.h"

#include "admin/AdminTexts.h"
#include "admin/ResultRows.h"
#include "admin/StorageSizes.h"
#include "admin/ui/LoadingState.h"
#include "admin/ui/StorageChart.h"
#include "db/SqlText.h"
#include "platform/Job.h"
#include "admin/ui/BackgroundRead.h"
#include "session/Session.h"
#include "widgets/DocumentHost.h"

#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::admin {

TableStatusWindow::TableStatusWindow(session::Session& session, const QString& databaseName,
                                     QWidget* parent)
    : QWidget(parent), m_list(makeSizeList(this, {{"reports.tableName", 100},
                                                  {"reports.type", 60},
                                                  {"reports.records", 60},
                                                  {"reports.tableSize", 60},
                                                  {"reports.indexSize", 60},
                                                  {"reports.createDate", 60},
                                                  {"reports.updateDate", 60},
                                                  {"reports.comments", 150}}))
{
    setObjectName(QStringLiteral("frmTableStatus"));
    setWindowTitle(adminText("reports.tableStatusCaption"));
    m_chart = makeStorageChart(adminText("reports.tablesChart"), {});
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("stbaTables"));
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(status);
        status->addWidget(label, 1);
        m_panels.append(label);
    }
    const QString database = databaseName.isEmpty() ? session.currentDatabase() : databaseName;
    m_panels[0]->setText(adminText("reports.panelDatabase") + database);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_chart);
    splitter->addWidget(m_list);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    layout->addWidget(status);
    showLoadingRow(m_list);

    const QString sql =
        QStringLiteral("SHOW TABLE STATUS") +
        (databaseName.isEmpty() ? QString()
                                : QStringLiteral(" FROM ") + db::quoteIdentifier(databaseName));
    m_read = readInBackground<ResultRows>(
        session.connection(), this,
        [sql](db::Connection& reader, Job&) { return readRows(reader, sql); },
        [this, database, splitter](ResultRows query) {
            m_list->clear();
            qint64 rows = 0, dataKb = 0, indexKb = 0;
            QList<StorageBar> bars;
            QList<QTreeWidgetItem*> items;
            for (int r = 0; r < query.rowCount(); ++r) {
                const QString name = query.text(r, u"Name");
                const qint64 data = wholeKilobytes(query.text(r, u"Data_length"));
                const qint64 index = wholeKilobytes(query.text(r, u"Index_length"));
                const qint64 count = query.text(r, u"Rows").toLongLong();
                items.append(new QTreeWidgetItem(QStringList{
                    name, query.text(r, u"Engine"), QString::number(count), kilobyteText(data),
                    kilobyteText(index), query.text(r, u"Create_time"),
                    query.text(r, u"Update_time"), query.text(r, u"Comment")}));
                bars.append({name, data + index});
                rows += count;
                dataKb += data;
                indexKb += index;
            }
            m_list->addTopLevelItems(items);
            QChartView* chart = makeStorageChart(adminText("reports.tablesChart"), bars);
            delete splitter->replaceWidget(0, chart);
            m_chart = chart;
            const QString texts[] = {adminText("reports.panelDatabase") + database,
                                     adminText("reports.panelTables") +
                                         QString::number(query.rowCount()),
                                     adminText("reports.panelRecords") + QString::number(rows),
                                     adminText("reports.panelTableSize") + kilobyteText(dataKb),
                                     adminText("reports.panelIndexSize") + kilobyteText(indexKb)};
            for (int i = 0; i < 5; ++i)
                m_panels[i]->setText(texts[i]);
        },
        [this, &session](const QString& error) {
            m_list->clear();
            session.showError(error);
        });
}

TableStatusWindow* TableStatusWindow::show(session::Session& session, widgets::DocumentHost& host,
                                           const QString& databaseName)
{
    auto* window = new TableStatusWindow(session, databaseName);
    showAsDocument(window, host);
    return window;
}

QStringList TableStatusWindow::panelTexts() const
{
    QStringList out;
    for (const QLabel* label : m_panels)
        out.append(label->text());
    return out;
}

} // namespace calvenor::admin
