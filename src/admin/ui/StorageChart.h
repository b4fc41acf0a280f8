#pragma once

#include <QList>
#include <QString>

#include <utility>

class QChart;
class QAbstractItemModel;
class QChartView;
class QTreeView;
class QTreeWidget;
class QWidget;

namespace calvenor::widgets {
class DocumentHost;
}

namespace calvenor::admin {

// A bar chart of sizes: one bar per item, each under its name on the axis, in its own colour and
// labelled with its size; the legend at the bottom names each with its share of the total.
struct StorageBar
{
    QString label;
    qint64 kb = 0;
};
QChartView* makeStorageChart(const QString& title, const QList<StorageBar>& bars);
// Puts these bars in place of what the chart showed.
void showStorageBars(QChartView* view, const QList<StorageBar>& bars);

// The list of a storage window (`dxtrData`): columns by string-table id and width.
QTreeWidget* makeSizeList(QWidget* parent, const QList<std::pair<const char*, int>>& columns);
// The same list over a model that names its columns: the columns' widths in their order.
QTreeView* makeSizeView(QWidget* parent, QAbstractItemModel* model, const QList<int>& widths);

// Shows a storage window as a maximised document window of the host, freed when closed.
void showAsDocument(QWidget* window, widgets::DocumentHost& host);

} // namespace calvenor::admin
