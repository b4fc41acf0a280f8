#include "admin/ui/TableStatusWindow.h"

#include "admin/AdminTexts.h"
#include "admin/StorageSizes.h"
#include "admin/ui/StorageChart.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "session/Session.h"
#include "session/SessionQueries.h"
#include "widgets/DocumentHost.h"
#include "widgets/WaitCursor.h"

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

namespace {

QString field(const db::Query& query, int row, QStringView name)
{
    const int col = query.fieldIndex(name);
    return col >= 0 ? query.text(row, col) : QString();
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
    widgets::WaitCursor wait;
    const auto query = session::openQuery(
        session, QStringLiteral("SHOW TABLE STATUS") +
                     (databaseName.isEmpty()
                          ? QString()
                          : QStringLiteral(" FROM ") + db::quoteIdentifier(databaseName)));
    qint64 rows = 0, dataKb = 0, indexKb = 0;
    QList<StorageBar> bars;
    for (int r = 0; r < query->rowCount(); ++r) {
        const QString name = field(*query, r, u"Name");
        const qint64 data = wholeKilobytes(field(*query, r, u"Data_length"));
        const qint64 index = wholeKilobytes(field(*query, r, u"Index_length"));
        const qint64 count = field(*query, r, u"Rows").toLongLong();
        m_list->addTopLevelItem(new QTreeWidgetItem(
            QStringList{name, field(*query, r, u"Engine"), QString::number(count),
                        kilobyteText(data), kilobyteText(index), field(*query, r, u"Create_time"),
                        field(*query, r, u"Update_time"), field(*query, r, u"Comment")}));
        bars.append({name, data + index});
        rows += count;
        dataKb += data;
        indexKb += index;
    }
    m_chart = makeStorageChart(adminText("reports.tablesChart"), bars);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("stbaTables"));
    status->setSizeGripEnabled(false);
    const QString database = databaseName.isEmpty() ? session.currentDatabase() : databaseName;
    for (const QString& text :
         {adminText("reports.panelDatabase") + database,
          adminText("reports.panelTables") + QString::number(query->rowCount()),
          adminText("reports.panelRecords") + QString::number(rows),
          adminText("reports.panelTableSize") + kilobyteText(dataKb),
          adminText("reports.panelIndexSize") + kilobyteText(indexKb)}) {
        auto* label = new QLabel(text, status);
        status->addWidget(label, 1);
        m_panels.append(label);
    }
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_chart);
    splitter->addWidget(m_list);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    layout->addWidget(status);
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
