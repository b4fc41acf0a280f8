#pragma once

#include <QList>
#include <QString>

class QChart;
class QChartView;

namespace calvenor::admin {

// A bar chart of sizes: one bar set per item (its own colour, its name in the legend at the
// bottom), each bar labelled with its share of the total.
struct StorageBar
{
    QString label;
    qint64 kb = 0;
};
QChartView* makeStorageChart(const QString& title, const QList<StorageBar>& bars);

} // namespace calvenor::admin
