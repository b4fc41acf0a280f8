#include "admin/ui/StorageChart.h"

#include "admin/StorageSizes.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLegend>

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

} // namespace calvenor::admin
