#pragma once

#include "export/xls/XlsChart.h"
#include "export/xls/XlsSheetItems.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <array>
#include <utility>
#include <variant>

namespace calvenor::exporter {

class XlsExporter;

// The extensions of an Excel export as the dialog's tree holds them, without widgets: a folder
// per kind with one node per item, each node owning a copy of its item, and the selected node.
class XlsExtensionTree
{
public:
    enum Kind
    {
        Hyperlinks,
        Notes,
        Cells,
        MergedCells,
        Charts,
        KindCount
    };
    using Item = std::variant<XlsHyperlink, XlsNote, XlsCell, XlsMergedCells, XlsChart>;
    struct Node
    {
        Node() = default;
        Node(QString caption, Item item, QStringList seriesCaptions = {})
            : caption(std::move(caption)), item(std::move(item)),
              seriesCaptions(std::move(seriesCaptions))
        {
        }
        QString caption;
        Item item;
        // A chart's series nodes, one caption per series (missing ones read as the series'
        // title, or "Series_<n>" when it has none).
        QStringList seriesCaptions;
    };
    // Inside a chart node: the chart itself, its "Series" folder, or one of its series.
    static constexpr int kChartNode = -2;
    static constexpr int kSeriesFolder = -1;
    // A folder (index -1) or one of its nodes; for a chart also its series folder or a series.
    struct Selection
    {
        Kind kind = Hyperlinks;
        int index = -1;
        int series = kChartNode;
        bool operator==(const Selection&) const = default;
    };

    const QList<Node>& nodes(Kind kind) const { return m_nodes[kind]; }
    QList<Node>& nodes(Kind kind) { return m_nodes[kind]; }
    const Selection& selection() const { return m_selection; }
    void select(Kind kind, int index = -1, int series = kChartNode);
    // The caption of series `i` of chart node `node`.
    static QString seriesCaption(const Node& node, int i);
    // The selected series (a series node selected), or null.
    XlsChartSeries* selectedSeries();

    // The smallest k from 1 whose caption (`pattern` with "%1") no node of the folder has.
    int nextFreeNumber(Kind kind, const QString& pattern) const;
    // Adds an item of the selected kind and selects it.
    void add();
    // Deletes the selected node (or every node of a selected folder).
    void remove();
    bool canDelete() const;
    // Adds a series titled "Series_<k>" (the lowest k from 1 no series of the chart has) to
    // the chart of node `chartIndex`.
    XlsChartSeries& addSeries(int chartIndex);

    // The format hyperlinks carry: new ones copy it, and setting it changes every one.
    void setHyperlinkFormat(const XlsFormat& format);
    const XlsFormat& hyperlinkFormat() const { return m_hyperlinkFormat; }

    // Takes the writer's items (captioned with their display names) and hands them back.
    void fill(XlsExporter& exporter);
    void apply(XlsExporter& exporter) const;
    void clear(Kind kind) { m_nodes[kind].clear(); }

private:
    std::array<QList<Node>, KindCount> m_nodes;
    Selection m_selection;
    XlsFormat m_hyperlinkFormat;
};

} // namespace calvenor::exporter
