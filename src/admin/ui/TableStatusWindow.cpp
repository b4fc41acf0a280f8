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

QTreeWidget* sizeList(QWidget* parent, const QList<std::pair<const char*, int>>& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("dxtrData"));
    list->setRootIsDecorated(false);
    QStringList headers;
    for (const auto& c : columns)
        headers.append(adminText(c.first));
    list->setHeaderLabels(headers);
    for (int i = 0; i < columns.size(); ++i)
        list->setColumnWidth(i, columns[i].second);
    return list;
}

template <typename Window> Window* addMaximized(Window* window, widgets::DocumentHost& host)
{
    QMdiSubWindow* sub = host.documentArea()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
    return window;
}

QString field(const db::Query& query, int row, QStringView name)
{
    const int col = query.fieldIndex(name);
    return col >= 0 ? query.text(row, col) : QString();
}

} // namespace

TableStatusWindow::TableStatusWindow(session::Session& session, const QString& databaseName,
                                     QWidget* parent)
    : QWidget(parent), m_list(sizeList(this, {{"reports.tableName", 100},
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
    return addMaximized(new TableStatusWindow(session, databaseName), host);
}

QStringList TableStatusWindow::panelTexts() const
{
    QStringList out;
    for (const QLabel* label : m_panels)
        out.append(label->text());
    return out;
}

DatabaseSizesWindow::DatabaseSizesWindow(session::Session& session, QWidget* parent)
    : QWidget(parent), m_list(sizeList(this, {{"reports.database", 100},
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
    return addMaximized(new DatabaseSizesWindow(session), host);
}

} // namespace calvenor::admin
