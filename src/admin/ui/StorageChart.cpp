#include "admin/ui/StorageChart.h"

#include "admin/AdminTexts.h"
#include "admin/StorageSizes.h"
#include "widgets/DocumentHost.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

namespace calvenor::admin {

QChartView* makeStorageChart(const QString& title, const QList<StorageBar>& bars)
{
    qint64 total = 0;
    for (const StorageBar& bar : bars)
        total += bar.kb;
    auto* series = new QBarSeries;
    for (const StorageBar& bar : bars) {
        // The legend names each bar with its share of the total.
        auto* set = new QBarSet(bar.label + QStringLiteral(" (") + percentText(bar.kb, total) +
                                QLatin1Char(')'));
        set->append(double(bar.kb));
        series->append(set);
    }
    series->setLabelsVisible(true);
    series->setLabelsFormat(QStringLiteral("@value KB"));
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->addSeries(series);
    chart->createDefaultAxes();
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new QChartView(chart);
    view->setObjectName(QStringLiteral("chart"));
    return view;
}

QTreeWidget* makeSizeList(QWidget* parent, const QList<std::pair<const char*, int>>& columns)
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

void showAsDocument(QWidget* window, widgets::DocumentHost& host)
{
    QMdiSubWindow* sub = host.documentArea()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
}

} // namespace calvenor::admin
