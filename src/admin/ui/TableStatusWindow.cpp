/*
 * Shows one database's tables with their sizes and row counts while a background job is still
 * reading them. The read callback queues each part behind a mutex and reports progress; the window
 * answers by taking the queue and appending its lines to the list model. When the whole status has
 * come, the parts still queued are shown first, then the chart and the total panels are filled.
 * The model keeps the lines as they arrived and sorts an index over them, so sorting never moves a
 * line and the arrival order can be restored.
 */
#include "admin/ui/TableStatusWindow.h"

#include "admin/AdminTexts.h"
#include "admin/StorageSizes.h"
#include "admin/ui/BackgroundRead.h"
#include "admin/ui/StorageChart.h"
#include "platform/Job.h"
#include "session/Session.h"
#include "widgets/DocumentHost.h"

#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>
#include <numeric>

namespace calvenor::admin {

// The parts of the status the reader handed over and the window has not shown yet.
struct TableStatusWindow::Parts
{
    // Guards waiting, which the read callback fills and showParts() empties.
    std::mutex mutex;
    // One entry per call of the read callback, in the order of arrival; showParts() must keep that
    // order, as it is the server's order the model falls back to.
    QList<QList<TableStatusLine>> waiting;
};

namespace {

// A bar with a colour and a legend entry of its own per table is drawn and read up to a few
// dozen tables; a chart of thousands takes minutes to draw and shows nothing. Beyond
// ChartedTables tables the chart shows the largest ones, in the status's order, and one bar
// for all the others.
constexpr int ChartedTables = 20;

// Marks the tables that get a bar of their own, then walks the status once in its own order. With
// 25 tables the result is 21 bars: the 20 largest and one labelled with the count 5 that holds the
// sum of the rest. With exactly 20 there is no bar for the others.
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
        // Stable, so when tables of equal size meet at the cut, the one that comes earlier in the
        // status gets the bar.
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

TableStatusModel::TableStatusModel(QObject* parent)
    : QAbstractTableModel(parent), m_headers{adminText("reports.tableName"),
                                             adminText("reports.type"),
                                             adminText("reports.records"),
                                             adminText("reports.tableSize"),
                                             adminText("reports.indexSize"),
                                             adminText("reports.createDate"),
                                             adminText("reports.updateDate"),
                                             adminText("reports.comments")}
{
}

// The sort column is left alone here, so a choice made before or during loading still holds when
// the lines come.
void TableStatusModel::showLoading()
{
    beginResetModel();
    m_lines.clear();
    m_order.clear();
    m_loading = true;
    endResetModel();
}

void TableStatusModel::clear()
{
    beginResetModel();
    m_lines.clear();
    m_order.clear();
    m_loading = false;
    endResetModel();
}

// Replaces all lines by a model reset, which drops the view's selection; appendLines() is the way
// that keeps it.
void TableStatusModel::setLines(QList<TableStatusLine> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    // sortOrder() only refills and sorts m_order, so the index must have one entry per line before
    // it is called.
    m_order.resize(m_lines.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    m_loading = false;
    // In the order of a column the user chose while the status was on its way.
    sortOrder();
    endResetModel();
}

// The first part takes the place of the "Loading..." row through setLines(); later parts are
// inserted as rows, so the selection survives.
void TableStatusModel::appendLines(const QList<TableStatusLine>& lines)
{
    if (m_loading) {
        setLines(lines);
        return;
    }
    if (lines.isEmpty())
        return;
    // At the end first, then in the user's order: the chosen rows follow their tables.
    const int first = int(m_order.size());
    // The last row is inclusive: with 40 rows shown and 10 lines added, rows 40 to 49 are
    // announced. The announcement must come before m_lines and m_order grow.
    beginInsertRows({}, first, first + int(lines.size()) - 1);
    m_lines.append(lines);
    for (qsizetype i = first; i < m_lines.size(); ++i)
        m_order.append(i);
    endInsertRows();
    // The new rows stand at the end until this moves them to their sorted place; without a sort
    // column they are already where they belong.
    if (m_sortColumn >= 0)
        sort(m_sortColumn, m_sortOrder);
}

// The rows have no children, so a valid parent gets 0. While loading, the single row has no line
// behind it.
int TableStatusModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_loading ? 1 : int(m_order.size());
}

int TableStatusModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

// Also gives the sort its keys for the text columns, so a change to those texts changes their
// order too.
QString TableStatusModel::text(const TableStatusLine& line, int column) const
{
    switch (column) {
    case Name:
        return line.name;
    case Engine:
        return line.engine;
    case Records:
        return QString::number(line.rows);
    case DataSize:
        return kilobyteText(line.dataKb);
    case IndexSize:
        return kilobyteText(line.indexKb);
    case Created:
        return line.created;
    case Updated:
        return line.updated;
    case Comment:
        return line.comment;
    }
    return {};
}

QVariant TableStatusModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    // Must come before line() is used: m_order is empty while loading, although rowCount() reports
    // one row.
    if (m_loading)
        return index.column() == 0 ? QVariant(adminText("window.loading")) : QVariant();
    return text(line(index.row()), index.column());
}

QVariant TableStatusModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TableStatusModel::flags(const QModelIndex& index) const
{
    // The "Loading..." row is greyed and cannot be chosen.
    return m_loading ? Qt::NoItemFlags : QAbstractTableModel::flags(index);
}

// Starts from the server's order each time rather than from the last sort, so ties do not depend
// on which columns were clicked before.
void TableStatusModel::sortOrder()
{
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_sortColumn < 0)
        return;
    const int column = m_sortColumn;
    const auto less = [this, column](qsizetype a, qsizetype b) {
        const TableStatusLine& x = m_lines[a];
        const TableStatusLine& y = m_lines[b];
        switch (column) {
        case Records:
            return x.rows < y.rows;
        case DataSize:
            return x.dataKb < y.dataKb;
        case IndexSize:
            return x.indexKb < y.indexKb;
        default: {
            const QString s = text(x, column);
            const QString t = text(y, column);
            const int c = s.compare(t, Qt::CaseInsensitive);
            // Texts that differ only in case are ordered by their exact characters: "Orders" and
            // "orders" compare equal at first, then "Orders" comes first because capitals have the
            // lower codes.
            return c != 0 ? c < 0 : s < t;
        }
        }
    };
    // Equal values keep the server's order, in either direction.
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(), less);
    else
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&less](qsizetype a, qsizetype b) { return less(b, a); });
}

// Reorders the index and moves the view's persistent indexes along with it. The order of steps
// matters: announce the change, note the lines behind the old rows, sort, then map those lines to
// their new rows.
void TableStatusModel::sort(int column, Qt::SortOrder order)
{
    // Stored even while loading, so that setLines() can apply it. A column out of range becomes
    // -1, the server's order.
    m_sortColumn = column >= 0 && column < columnCount() ? column : -1;
    m_sortOrder = order;
    if (m_loading)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection and current row follow their tables.
    const QModelIndexList before = persistentIndexList();
    // Row numbers lose their meaning in the sort, line numbers do not, so each persistent index is
    // remembered by its line.
    QList<qsizetype> linesBefore;
    linesBefore.reserve(before.size());
    for (const QModelIndex& i : before)
        linesBefore.append(m_order[i.row()]);

    sortOrder();

    QList<int> rowOfLine(m_order.size());
    for (qsizetype r = 0; r < m_order.size(); ++r)
        rowOfLine[m_order[r]] = int(r);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(rowOfLine[linesBefore[i]], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

TableStatusWindow::TableStatusWindow(session::Session& session, const QString& databaseName,
                                     QWidget* parent)
    : QWidget(parent), m_model(new TableStatusModel(this)),
      m_list(makeSizeView(this, m_model, {100, 60, 60, 60, 60, 60, 60, 150}))
{
    setObjectName(QStringLiteral("frmTableStatus"));
    setWindowTitle(adminText("reports.tableStatusCaption"));
    m_database = databaseName.isEmpty() ? session.currentDatabase() : databaseName;
    // A click on a column's title sorts by it; until then the tables come in the server's
    // order.
    m_list->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling this sorts at once by the header's current indicator, which is why the indicator is
    // set to -1 first.
    m_list->setSortingEnabled(true);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("stbaTables"));
    status->setSizeGripEnabled(false);
    // The panels' order is fixed by position: database, tables, records, table size, index size.
    // showStatus() fills them by the same indexes.
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(status);
        label->setTextFormat(Qt::PlainText); // the database's name as it is
        status->addWidget(label, 1);
        m_panels.append(label);
    }
    // The chart is made while the status is read and shown when it came.
    m_chart = makeStorageChart(adminText("reports.tablesChart"), {});
    m_chart->hide();
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->addWidget(m_chart);
    m_splitter->addWidget(m_list);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    layout->addWidget(status);

    m_panels[0]->setText(adminText("reports.panelDatabase") + m_database);
    m_panels[1]->setText(adminText("reports.panelTables") + adminText("window.loading"));
    m_model->showLoading();
    // The reader hands each part over here and tells the window by the job's progress.
    std::shared_ptr<Parts> parts = m_parts = std::make_shared<Parts>();
    // The job's function gets copies of the name and of the shared queue and does not touch the
    // window, which may be closed while the read goes on.
    const QString database = m_database;
    m_read = readInBackground<TableStatus>(
        session.connection(), this,
        [database, parts](db::Connection& reader, Job& job) {
            return readTableStatus(reader, database,
                                   [&job, parts](const QList<TableStatusLine>& lines) {
                                       {
                                           // Held for the append only; the inner block releases it
                                           // before progress is reported.
                                           std::lock_guard lock(parts->mutex);
                                           parts->waiting.append(lines);
                                       }
                                       // Carries no figures; it only tells the window that
                                       // something is waiting in the queue.
                                       job.reportProgress(0, 0, {}, true);
                                   });
        },
        [this](TableStatus status) {
            // Cleared first, so isLoading() is already false when the status is shown.
            m_read = nullptr;
            showStatus(std::move(status));
        },
        [this, &session](const QString& error) {
            m_read = nullptr;
            // A failed read also removes the parts already shown. The loop below starts at 1
            // because panel 0, the database name, still holds.
            m_model->clear();
            for (int i = 1; i < m_panels.size(); ++i)
                m_panels[i]->clear();
            session.showError(error);
        });
    connect(m_read, &Job::progress, this, [this] { showParts(); });
}

// Swapping the queue out keeps the lock short, so the reader does not wait while the model inserts
// rows. An empty queue is normal: one call can take several parts, and the progress signals that
// follow then find nothing.
void TableStatusWindow::showParts()
{
    QList<QList<TableStatusLine>> parts;
    {
        std::lock_guard lock(m_parts->mutex);
        parts.swap(m_parts->waiting);
    }
    for (const QList<TableStatusLine>& lines : parts)
        m_model->appendLines(lines);
}

void TableStatusWindow::showStatus(TableStatus status)
{
    // Parts still on their way to the window come first; a status that is not the parts shown
    // (one read at once) replaces them.
    showParts();
    if (m_model->lineCount() != status.tables.size())
        m_model->setLines(status.tables);
    // The chart has to wait for the complete status, since the largest tables are not known
    // before.
    showStorageBars(m_chart, chartBars(status));
    m_chart->show();

    // One text per panel, in the order the constructor made them; the loop below indexes both
    // lists alike, so a panel added there needs a text here.
    const QStringList texts{adminText("reports.panelDatabase") + m_database,
                            adminText("reports.panelTables") +
                                QString::number(status.tables.size()),
                            adminText("reports.panelRecords") + QString::number(status.rows),
                            adminText("reports.panelTableSize") + kilobyteText(status.dataKb),
                            adminText("reports.panelIndexSize") + kilobyteText(status.indexKb)};
    for (int i = 0; i < m_panels.size(); ++i)
        m_panels[i]->setText(texts[i]);
}

// The constructor has already started the read when the host receives the window. This static
// function hides QWidget::show(), so a TableStatusWindow pointer needs the qualified name to call
// the inherited one.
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
