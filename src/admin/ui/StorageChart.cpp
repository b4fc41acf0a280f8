#include "admin/ui/StorageChart.h"

#include "admin/AdminTexts.h"
#include "admin/StorageSizes.h"
#include "widgets/DocumentHost.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedBarSeries>
#include <QTreeView>
#include <QTreeWidget>
#include <QValueAxis>

namespace calvenor::admin {

namespace {
constexpr qsizetype LabelledBars = 10;
}

QChartView* makeStorageChart(const QString& title, const QList<StorageBar>& bars)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new QChartView(chart);
    view->setObjectName(QStringLiteral("chart"));
    // Room for the title, the bars, the axis names and a legend of a few lines.
    view->setMinimumHeight(260);
    if (!bars.isEmpty())
        showStorageBars(view, bars);
    return view;
}

void showStorageBars(QChartView* view, const QList<StorageBar>& bars)
{
    QChart* chart = view->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    qint64 total = 0;
    for (const StorageBar& bar : bars)
        total += bar.kb;
    // Each item has a category of its own on the axis and a bar set (colour, legend entry) that
    // is empty in every other category: the bars stand side by side, full width, and each label
    // sits on its own bar. A series of one category holding every set would squeeze the bars into
    // one slot and pile their labels on each other.
    // The chart draws its legend and axis labels as rich text: names (a table's, a database's)
    // are escaped so that each shows as the server has it.
    auto* series = new QStackedBarSeries;
    QStringList categories;
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const StorageBar& bar = bars[i];
        // The legend names each bar with its share of the total.
        auto* set = new QBarSet(bar.label.toHtmlEscaped() + QStringLiteral(" (") +
                                percentText(bar.kb, total) + QLatin1Char(')'));
        for (qsizetype j = 0; j < bars.size(); ++j)
            set->append(j == i ? double(bar.kb) : 0.0);
        set->setLabelColor(Qt::black);
        series->append(set);
        categories.append(bar.label.toHtmlEscaped());
    }
    series->setBarWidth(0.8);
    // Each bar set holds a value (and a label) in every category: the labels grow with the
    // square of the bars, and laying out a few hundred of them costs the GUI thread more than the
    // rest of the window. Beyond LabelledBars the value axis and the list tell the sizes.
    series->setLabelsVisible(bars.size() <= LabelledBars);
    series->setLabelsFormat(QStringLiteral("@value KB"));
    chart->addSeries(series);
    auto* names = new QBarCategoryAxis;
    names->append(categories);
    chart->addAxis(names, Qt::AlignBottom);
    series->attachAxis(names);
    auto* sizes = new QValueAxis;
    sizes->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(sizes, Qt::AlignLeft);
    series->attachAxis(sizes);
    sizes->applyNiceNumbers();
}

QTreeWidget* makeSizeList(QWidget* parent, const QList<std::pair<const char*, int>>& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("dxtrData"));
    list->setRootIsDecorated(false);
    // One line of text per row: the view lays out thousands of rows without measuring each.
    list->setUniformRowHeights(true);
    QStringList headers;
    for (const auto& c : columns)
        headers.append(adminText(c.first));
    list->setHeaderLabels(headers);
    for (int i = 0; i < columns.size(); ++i)
        list->setColumnWidth(i, columns[i].second);
    return list;
}

QTreeView* makeSizeView(QWidget* parent, QAbstractItemModel* model, const QList<int>& widths)
{
    auto* view = new QTreeView(parent);
    view->setObjectName(QStringLiteral("dxtrData"));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setModel(model);
    for (int i = 0; i < widths.size(); ++i)
        view->setColumnWidth(i, widths[i]);
    return view;
}

void showAsDocument(QWidget* window, widgets::DocumentHost& host)
{
    QMdiSubWindow* sub = host.documentArea()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
}

} // namespace calvenor::admin
