/*
 * Holds editable copies of a spreadsheet export's hyperlinks, notes, cells, merged cells and
 * charts, in one node list per kind. fill copies the items out of the writer, the editing calls
 * change the copies, and apply replaces the writer's lists with them, so edits wait in the tree
 * until then. add, remove and canDelete act on the shared selection, which select keeps within
 * range. Each list must hold only items of its own type, because std::get throws on another one.
 */
#include "export/XlsExtensionTree.h"

#include "export/xls/XlsExporter.h"

#include <algorithm>

namespace calvenor::exporter {

namespace {

XlsChart& chartOf(XlsExtensionTree::Node& node)
{
    return std::get<XlsChart>(node.item);
}

// Gives every series of the chart node its caption.
void completeSeriesCaptions(XlsExtensionTree::Node& node)
{
    // Brings the captions to one per series, so that adding and removing can use the same index in
    // both lists. Captions already set are kept.
    const XlsChart& chart = chartOf(node);
    node.seriesCaptions.resize(chart.series.size());
    for (int i = 0; i < chart.series.size(); ++i)
        if (node.seriesCaptions[i].isEmpty())
            node.seriesCaptions[i] = XlsExtensionTree::seriesCaption(node, i);
}

} // namespace

// An index out of range selects the folder. For a chart, a series out of range selects its series
// folder: with two series, 1 stays 1 and 5 becomes kSeriesFolder. Other kinds ignore the series
// argument.
void XlsExtensionTree::select(Kind kind, int index, int series)
{
    m_selection = {kind, index >= 0 && index < m_nodes[kind].size() ? index : -1, kChartNode};
    if (kind != Charts || m_selection.index < 0 || series == kChartNode)
        return;
    const XlsChart& chart = std::get<XlsChart>(m_nodes[kind][m_selection.index].item);
    m_selection.series = series >= 0 && series < chart.series.size() ? series : kSeriesFolder;
}

// Takes the stored caption, then the series' title, then the position counted from 1, so an
// untitled series at i = 2 reads "Series_3".
QString XlsExtensionTree::seriesCaption(const Node& node, int i)
{
    if (i < node.seriesCaptions.size() && !node.seriesCaptions[i].isEmpty())
        return node.seriesCaptions[i];
    const XlsChart* chart = std::get_if<XlsChart>(&node.item);
    if (chart && i < chart->series.size() && !chart->series[i].title.isEmpty())
        return chart->series[i].title;
    return QStringLiteral("Series_%1").arg(i + 1);
}

// The pointer leads into the tree's own chart, so changes through it are kept, but adding or
// removing series can leave it dangling.
XlsChartSeries* XlsExtensionTree::selectedSeries()
{
    if (m_selection.kind != Charts || m_selection.index < 0 || m_selection.series < 0)
        return nullptr;
    XlsChart& chart = chartOf(m_nodes[Charts][m_selection.index]);
    return m_selection.series < chart.series.size() ? &chart.series[m_selection.series] : nullptr;
}

// The loop ends because n nodes can occupy at most n numbers. With "Note_1" and "Note_3" present
// the result is 2.
int XlsExtensionTree::nextFreeNumber(Kind kind, const QString& pattern) const
{
    for (int k = 1;; ++k) {
        const QString caption = pattern.arg(k);
        bool taken = false;
        for (const Node& n : m_nodes[kind])
            if (n.caption == caption) {
                taken = true;
                break;
            }
        if (!taken)
            return k;
    }
}

void XlsExtensionTree::add()
{
    const Kind kind = m_selection.kind;
    if (kind == Charts && m_selection.index >= 0 && m_selection.series != kChartNode) {
        // A series folder or a series selected: a series of the same chart.
        const int chart = m_selection.index;
        addSeries(chart);
        select(Charts, chart, int(chartOf(m_nodes[Charts][chart]).series.size() - 1));
        return;
    }
    Node node;
    switch (kind) {
    case Hyperlinks: {
        const QString pattern = QStringLiteral("Hyperlink_%1");
        XlsHyperlink h;
        h.format.assign(m_hyperlinkFormat);
        h.title = pattern.arg(nextFreeNumber(kind, pattern));
        node = {h.title, h};
        break;
    }
    case Notes: {
        const QString pattern = QStringLiteral("Note_%1");
        node = {pattern.arg(nextFreeNumber(kind, pattern)), XlsNote()};
        break;
    }
    case Cells: {
        // The caption comes from the new cell's default position and not from a free number, so
        // two added cells can read the same.
        XlsCell c;
        node = {QStringLiteral("Cell(Col: %1 Row: %2)").arg(c.col).arg(c.row), c};
        break;
    }
    case MergedCells: {
        const QString pattern = QStringLiteral("Merged Cells %1");
        node = {pattern.arg(nextFreeNumber(kind, pattern)), XlsMergedCells()};
        break;
    }
    case Charts: {
        const QString pattern = QStringLiteral("Chart_%1");
        XlsChart c;
        c.title = pattern.arg(nextFreeNumber(kind, pattern));
        node = {c.title, c};
        break;
    }
    case KindCount:
        return;
    }
    m_nodes[kind].append(node);
    select(kind, int(m_nodes[kind].size() - 1));
}

// chartIndex must name an existing chart node, as it is not checked. The returned reference holds
// until the chart's series list next changes.
XlsChartSeries& XlsExtensionTree::addSeries(int chartIndex)
{
    Node& node = m_nodes[Charts][chartIndex];
    // Must come before the search. One untitled series without a stored caption gets "Series_1"
    // here, so the new one becomes "Series_2"; otherwise the new one would take "Series_1" and its
    // caption would land at the old series' index.
    completeSeriesCaptions(node);
    XlsChart& chart = chartOf(node);
    int k = 1;
    while (node.seriesCaptions.contains(QStringLiteral("Series_%1").arg(k)))
        ++k;
    XlsChartSeries& s = chart.addSeries();
    s.title = QStringLiteral("Series_%1").arg(k);
    node.seriesCaptions.append(s.title);
    return s;
}

// A chart's series folder counts as deletable only while the chart has series. Elsewhere a
// selected node is enough, or a folder that holds nodes.
bool XlsExtensionTree::canDelete() const
{
    if (m_selection.kind == Charts && m_selection.index >= 0 && m_selection.series == kSeriesFolder)
        return !std::get<XlsChart>(m_nodes[Charts][m_selection.index].item).series.isEmpty();
    return m_selection.index >= 0 || !m_nodes[m_selection.kind].isEmpty();
}

void XlsExtensionTree::remove()
{
    if (m_selection.kind == Charts && m_selection.index >= 0 && m_selection.series != kChartNode) {
        Node& node = m_nodes[Charts][m_selection.index];
        completeSeriesCaptions(node);
        XlsChart& chart = chartOf(node);
        if (m_selection.series == kSeriesFolder) {
            // The folder stays; the chart loses every series.
            chart.series.clear();
            node.seriesCaptions.clear();
            return;
        }
        chart.series.removeAt(m_selection.series);
        node.seriesCaptions.removeAt(m_selection.series);
        // The selection keeps its place, now the next series, or steps back to the last: after
        // removing index 2 of three, qMin(2, 1) gives 1. An emptied chart falls back to its series
        // folder.
        if (chart.series.isEmpty())
            m_selection.series = kSeriesFolder;
        else
            m_selection.series = qMin(m_selection.series, int(chart.series.size() - 1));
        return;
    }
    QList<Node>& list = m_nodes[m_selection.kind];
    if (m_selection.index < 0) {
        list.clear();
        return;
    }
    list.removeAt(m_selection.index);
    if (list.isEmpty())
        m_selection.index = -1;
    else
        m_selection.index = qMin(m_selection.index, int(list.size() - 1));
}

void XlsExtensionTree::setHyperlinkFormat(const XlsFormat& format)
{
    m_hyperlinkFormat.assign(format);
    for (Node& n : m_nodes[Hyperlinks])
        std::get<XlsHyperlink>(n.item).format.assign(format);
}

void XlsExtensionTree::fill(XlsExporter& x)
{
    for (auto& list : m_nodes)
        list.clear();
    m_hyperlinkFormat.assign(x.options().hyperlinkFormat);
    for (const XlsHyperlink& h : x.hyperlinks())
        m_nodes[Hyperlinks].append({h.displayName(), h});
    // Notes have no title: they are numbered as the ones the user adds.
    for (const XlsNote& n : x.notes())
        m_nodes[Notes].append({QStringLiteral("Note_%1").arg(m_nodes[Notes].size() + 1), n});
    for (const XlsCell& c : x.cells())
        m_nodes[Cells].append({c.displayName(), c});
    for (const XlsMergedCells& m : x.mergedCells())
        m_nodes[MergedCells].append({m.displayName(), m});
    for (const XlsChart& c : x.charts())
        m_nodes[Charts].append({c.displayName().isEmpty()
                                    ? QStringLiteral("Chart_%1").arg(m_nodes[Charts].size() + 1)
                                    : c.displayName(),
                                c});
    // Back to the hyperlinks folder, since the old indexes may not fit the new lists.
    m_selection = {};
}

void XlsExtensionTree::apply(XlsExporter& x) const
{
    // Clearing first means that a second call does not add the items twice. Node captions stay in
    // the tree; only the items are handed over.
    x.hyperlinks().clear();
    x.notes().clear();
    x.cells().clear();
    x.mergedCells().clear();
    x.charts().clear();
    for (const Node& n : m_nodes[Hyperlinks])
        x.hyperlinks().append(std::get<XlsHyperlink>(n.item));
    for (const Node& n : m_nodes[Notes])
        x.notes().append(std::get<XlsNote>(n.item));
    for (const Node& n : m_nodes[Cells])
        x.cells().append(std::get<XlsCell>(n.item));
    for (const Node& n : m_nodes[MergedCells])
        x.mergedCells().append(std::get<XlsMergedCells>(n.item));
    for (const Node& n : m_nodes[Charts])
        x.charts().append(std::get<XlsChart>(n.item));
}

} // namespace calvenor::exporter
