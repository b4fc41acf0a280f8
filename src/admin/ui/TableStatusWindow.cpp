#include "admin/ui/TableStatusWindow.h"

#include "admin/AdminTexts.h"
#include "admin/StorageSizes.h"
#include "admin/ui/BackgroundRead.h"
#include "admin/ui/LoadingState.h"
#include "admin/ui/StorageChart.h"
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

#include <algorithm>
#include <numeric>

namespace calvenor::admin {

namespace {

// A bar with a colour and a legend entry of its own per table is drawn and read up to a few
// dozen tables; a chart of thousands takes minutes to draw and shows nothing. Beyond
// ChartedTables tables the chart shows the largest ones, in the status's order, and one bar
// for all the others.
constexpr int ChartedTables = 20;

QList<StorageBar> chartBars(const TableStatus& status)
{
    const qsizetype count = status.tables.size();
    QList<bool> charted(count, count <= ChartedTables);
    if (count > ChartedTables) {
        QList<qsizetype> bySize(count);
        std::iota(bySize.begin(), bySize.end(), 0);
        const auto kb = [&status](qsizetype i) {
            return status.tables[i].dataKb + status.tables[i].indexKb;
        };
        std::stable_sort(bySize.begin(), bySize.end(),
                         [&kb](qsizetype a, qsizetype b) { return kb(a) > kb(b); });
        for (int i = 0; i < ChartedTables; ++i)
            charted[bySize[i]] = true;
    }
    QList<StorageBar> bars;
    qint64 othersKb = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const TableStatusLine& t = status.tables[i];
        if (charted[i])
            bars.append({t.name, t.dataKb + t.indexKb});
        else
            othersKb += t.dataKb + t.indexKb;
    }
    if (count > ChartedTables)
        bars.append({adminText("reports.otherTables").arg(count - ChartedTables), othersKb});
    return bars;
}

} // namespace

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
    m_database = databaseName.isEmpty() ? session.currentDatabase() : databaseName;

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("stbaTables"));
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(status);
        status->addWidget(label, 1);
        m_panels.append(label);
    }
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->addWidget(m_list);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    layout->addWidget(status);

    m_panels[0]->setText(adminText("reports.panelDatabase") + m_database);
    showLoadingRow(m_list);
    m_read = readInBackground<TableStatus>(
        session.connection(), this,
        [databaseName](db::Connection& reader, Job&) {
            return readTableStatus(reader, databaseName);
        },
        [this](TableStatus status) {
            m_read = nullptr;
            showStatus(status);
        },
        [this, &session](const QString& error) {
            m_read = nullptr;
            m_list->clear();
            session.showError(error);
        });
}

void TableStatusWindow::showStatus(const TableStatus& status)
{
    // The rows go in at once: one insertion lays the list out once.
    QList<QTreeWidgetItem*> items;
    items.reserve(status.tables.size());
    for (const TableStatusLine& t : status.tables) {
        items.append(new QTreeWidgetItem(
            QStringList{t.name, t.engine, QString::number(t.rows), kilobyteText(t.dataKb),
                        kilobyteText(t.indexKb), t.created, t.updated, t.comment}));
    }
    m_list->clear();
    m_list->addTopLevelItems(items);

    delete m_chart;
    m_chart = makeStorageChart(adminText("reports.tablesChart"), chartBars(status));
    m_splitter->insertWidget(0, m_chart);

    const QStringList texts{adminText("reports.panelDatabase") + m_database,
                            adminText("reports.panelTables") +
                                QString::number(status.tables.size()),
                            adminText("reports.panelRecords") + QString::number(status.rows),
                            adminText("reports.panelTableSize") + kilobyteText(status.dataKb),
                            adminText("reports.panelIndexSize") + kilobyteText(status.indexKb)};
    for (int i = 0; i < m_panels.size(); ++i)
        m_panels[i]->setText(texts[i]);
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
