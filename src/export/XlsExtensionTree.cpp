#include "export/XlsExtensionTree.h"

#include "export/xls/XlsExporter.h"

namespace calvenor::exporter {

void XlsExtensionTree::select(Kind kind, int index)
{
    m_selection = {kind, index >= 0 && index < m_nodes[kind].size() ? index : -1};
}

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
        XlsCell c;
        node = {QStringLiteral("Cell(Col: %1 Row: %2)").arg(c.col).arg(c.row), c};
        break;
    }
    case MergedCells: {
        const QString pattern = QStringLiteral("Merged Cells %1");
        node = {pattern.arg(nextFreeNumber(kind, pattern)), XlsMergedCells()};
        break;
    }
    case KindCount:
        return;
    }
    m_nodes[kind].append(node);
    select(kind, int(m_nodes[kind].size() - 1));
}

bool XlsExtensionTree::canDelete() const
{
    return m_selection.index >= 0 || !m_nodes[m_selection.kind].isEmpty();
}

void XlsExtensionTree::remove()
{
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
    m_selection = {};
}

void XlsExtensionTree::apply(XlsExporter& x) const
{
    x.hyperlinks().clear();
    x.notes().clear();
    x.cells().clear();
    x.mergedCells().clear();
    for (const Node& n : m_nodes[Hyperlinks])
        x.hyperlinks().append(std::get<XlsHyperlink>(n.item));
    for (const Node& n : m_nodes[Notes])
        x.notes().append(std::get<XlsNote>(n.item));
    for (const Node& n : m_nodes[Cells])
        x.cells().append(std::get<XlsCell>(n.item));
    for (const Node& n : m_nodes[MergedCells])
        x.mergedCells().append(std::get<XlsMergedCells>(n.item));
}

} // namespace calvenor::exporter
