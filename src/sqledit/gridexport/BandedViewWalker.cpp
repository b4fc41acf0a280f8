/*
 * Lays a banded grid out as export cells and writes its headers and records. buildColumnMap turns
 * pixel positions of columns and bands into output columns, and fills the items, the per-row lists
 * and the two per-column band arrays that the writing methods read, so it has to run first.
 * writeHeaderArea puts the band headers above the column headers; writeLine paints a block's
 * background, lets the table view's walker fill each column row, then draws the frame over the
 * result.
 */
#include "sqledit/gridexport/BandedViewWalker.h"

#include <algorithm>
#include <map>

namespace calvenor::sqledit {

namespace {

constexpr int Indent = 16;

} // namespace

// Counts the band and its ancestors, so a top band gives 1. The limit of 64 ends the walk even if
// the parent links form a loop.
int BandedViewWalker::depth(int band) const
{
    int d = 1;
    for (int p = m_view.bandParent(band); p >= 0 && d < 64; p = m_view.bandParent(p))
        ++d;
    return d;
}

bool BandedViewWalker::isLeaf(int band) const
{
    for (int b = 0; b < m_view.bandCount(); ++b) {
        if (m_view.bandParent(b) == band)
            return false;
    }
    return true;
}

int BandedViewWalker::bandLines() const
{
    int lines = 0;
    for (int b = 0; b < m_view.bandCount(); ++b)
        lines = std::max(lines, depth(b));
    return lines;
}

int BandedViewWalker::headerLines() const
{
    return (m_view.bandHeadersShown() ? bandLines() : 0) + TableViewWalker::headerLines();
}

void BandedViewWalker::buildColumnMap()
{
    m_widths.clear();
    m_items.clear();
    m_bandItems.clear();
    const int rows = linesPerRecord();
    m_lines.assign(size_t(rows), {});
    const int k = m_view.groupingLevels();

    // Boundaries: each column at its place in its band's column row, then the band's edge.
    std::vector<int> columnLeft(size_t(m_view.columnCount()), 0);
    std::map<int, std::pair<int, int>> bandPlace; // leaf band: left, width
    int left = 0;
    bool first = true;
    for (int b = 0; b < m_view.bandCount(); ++b) {
        if (!isLeaf(b))
            continue;
        int width = m_view.bandWidth(b);
        // The group indents are cut from the first leaf band, so it must be wider than they are.
        // With two levels they take 32 pixels: a band of 30 becomes 48 with details, room for one
        // more indent, or 33 without.
        if (first && k * Indent >= width)
            width = k * Indent + (m_view.hasDetails() ? Indent : 1);
        first = false;
        // Each column row keeps its own running offset, so columns on different rows overlap in
        // pixels and their edges together cut the output columns.
        std::vector<int> running(size_t(rows), 0);
        for (int i = 0; i < m_view.columnCount(); ++i) {
            if (m_view.columnBand(i) != b)
                continue;
            const int row = std::clamp(m_view.columnRow(i), 0, rows - 1);
            columnLeft[size_t(i)] = left + running[size_t(row)];
            running[size_t(row)] += m_view.columnWidth(i);
            addBoundary(columnLeft[size_t(i)] + m_view.columnWidth(i));
        }
        addBoundary(left + width);
        bandPlace[b] = {left, width};
        left += width;
    }
    if (!bandPlace.empty() && m_view.columnCount() > 0) {
        for (int level = 1; level <= k; ++level)
            addBoundary(Indent * level);
        if (m_view.hasDetails())
            addBoundary(Indent * (k + 1));
    }
    // Turns a pixel range into output columns by adding up m_widths, so every boundary must be in
    // place first. With widths 16, 34 and 50, a range from 16 that is 84 wide starts at column 1,
    // counts three columns begun before pixel 100, and so spans 2.
    auto place = [this](int pixelLeft, int width, int& firstColumn, int& span) {
        firstColumn = columnAt(pixelLeft);
        int count = 0, running = 0;
        for (int w : m_widths) {
            if (running >= pixelLeft + width)
                break;
            running += w;
            ++count;
        }
        span = std::max(count - firstColumn, 1);
    };
    // Header items, one line per column row.
    for (int i = 0; i < m_view.columnCount(); ++i) {
        MapItem item;
        item.viewColumn = m_view.viewColumn(i);
        item.caption = m_view.caption(i);
        place(columnLeft[size_t(i)], m_view.columnWidth(i), item.first, item.span);
        const int row = std::clamp(m_view.columnRow(i), 0, rows - 1);
        m_lines[size_t(row)].push_back(item);
    }
    for (auto& line : m_lines) {
        std::sort(line.begin(), line.end(),
                  [](const MapItem& a, const MapItem& b) { return a.first < b.first; });
        m_items.insert(m_items.end(), line.begin(), line.end());
    }
    // Which band each output column lies in, and where bands end.
    m_columnBand.assign(m_widths.size(), -1);
    m_bandEnd.assign(m_widths.size(), false);
    const int lines = bandLines();
    std::map<int, std::pair<int, int>> spans; // band: first, span
    for (const auto& [band, where] : bandPlace) {
        BandItem item;
        item.band = band;
        item.caption = m_view.bandCaption(band);
        place(where.first, where.second, item.first, item.span);
        // A leaf band reaches down to the last band line whatever its depth: with three lines, a
        // top-level leaf gets height 3 and one at depth 2 starts at row 1 with height 2.
        item.top = depth(band) - 1;
        item.height = lines - item.top;
        m_bandItems.push_back(item);
        spans[band] = {item.first, item.span};
        for (int c = item.first; c < item.first + item.span && c < int(m_widths.size()); ++c)
            m_columnBand[size_t(c)] = band;
        if (item.first + item.span - 1 < int(m_widths.size()))
            m_bandEnd[size_t(item.first + item.span - 1)] = true;
    }
    // Parent bands whose children all have items, up the tree.
    bool added = true;
    // A parent needs its children's spans, whatever order the bands come in, so passes repeat
    // until one adds nothing. A band whose children never complete gets no item, and the loop
    // still ends.
    while (added) {
        added = false;
        for (int b = 0; b < m_view.bandCount(); ++b) {
            if (spans.count(b) || isLeaf(b))
                continue;
            int firstColumn = -1, span = 0;
            bool complete = true;
            for (int c = 0; c < m_view.bandCount(); ++c) {
                if (m_view.bandParent(c) != b)
                    continue;
                const auto it = spans.find(c);
                if (it == spans.end()) {
                    complete = false;
                    break;
                }
                firstColumn =
                    firstColumn < 0 ? it->second.first : std::min(firstColumn, it->second.first);
                // The children's spans add up to the parent's, which holds while their output
                // columns lie side by side.
                span += it->second.second;
            }
            if (!complete || firstColumn < 0)
                continue;
            BandItem item;
            item.band = b;
            item.caption = m_view.bandCaption(b);
            item.first = firstColumn;
            item.span = span;
            item.top = depth(b) - 1;
            item.height = 1;
            m_bandItems.push_back(item);
            spans[b] = {firstColumn, span};
            added = true;
        }
    }
}

// r moves past the rows written, so the caller can go on below them; with the column headers
// hidden it stops after the band lines.
void BandedViewWalker::writeHeaderArea(int& r)
{
    if (m_view.bandHeadersShown()) {
        for (const BandItem& item : m_bandItems) {
            GridCellStyle s = centredFaceStyle();
            s.align = m_view.bandHeaderAlign(item.band);
            s = applyParams(s, m_view.bandHeaderParams(item.band));
            m_writer->styleArea(item.first, r + item.top, item.height, item.span,
                                m_writer->addStyle(s));
            m_writer->putWideText(item.first, r + item.top, item.caption);
        }
        r += bandLines();
    }
    if (!m_view.headerShown())
        return;
    const int rows = linesPerRecord();
    for (size_t c = 0; c < m_widths.size(); ++c) {
        GridCellStyle s = framelessStyle();
        s.brushBkColor = exportRgb(128, 128, 128);
        // A column in no band keeps the grey fill.
        if (m_columnBand[c] >= 0)
            s = applyParams(s, m_view.bandHeaderParams(m_columnBand[c]));
        s.fontStyle = 0;
        const int index = m_writer->addStyle(s);
        for (int l = 0; l < rows; ++l)
            m_writer->applyStyleIndex(int(c), r + l, index);
    }
    writeLine(LineKind::Header, r);
    r += rows;
}

void BandedViewWalker::writeLine(LineKind kind, int r, int row, int level)
{
    const int rows = linesPerRecord();
    const int columns = int(m_widths.size());
    // Background of the block.
    if (kind != LineKind::Header) {
        for (int c = 0; c < columns; ++c) {
            GridCellStyle s = framelessStyle();
            if (kind == LineKind::Record) {
                if (m_columnBand[size_t(c)] >= 0)
                    s = applyParams(s, m_view.bandContentParams(m_columnBand[size_t(c)]));
            } else {
                s.brushBkColor = exportSystemColors().buttonFace;
                s = applyParams(s, m_view.viewFooterParams());
            }
            s.fontStyle = 0;
            const int index = m_writer->addStyle(s);
            for (int l = 0; l < rows; ++l)
                m_writer->applyStyleIndex(c, r + l, index);
        }
    }
    // The items of each column row, by the table view's rules.
    const std::vector<MapItem> all = m_items;
    // The base method works on m_items, so each column row's list takes its place for one call;
    // the full list is put back afterwards.
    for (int l = 0; l < rows; ++l) {
        m_items = m_lines[size_t(l)];
        TableViewWalker::writeLine(kind, r + l, row, level);
    }
    m_items = all;
    if (kind == LineKind::Header)
        return;
    // The frame: band edges and the block's top and bottom.
    const auto lines = m_view.gridLines();
    const bool vertical =
        lines == GridExportView::GridLines::Both || lines == GridExportView::GridLines::Vertical;
    const bool horizontal =
        lines == GridExportView::GridLines::Both || lines == GridExportView::GridLines::Horizontal;
    const bool record = kind == LineKind::Record;
    // A record's frame starts at its group level; the indent cells to its left are not touched
    // here.
    for (int c = record ? level : 0; c < columns; ++c) {
        for (int l = 0; l < rows; ++l) {
            // Starts from the style already in the cell, so the fill and alignment set above
            // survive and only border widths change.
            const GridCellStyle* current = m_writer->cellStyleAt(c, r + l);
            if (!current)
                continue;
            GridCellStyle s = *current;
            if (record && vertical && m_bandEnd[size_t(c)])
                s.borders[GridCellStyle::Right].width = 1;
            // The edge between two bands is set on both cells that share it.
            if (record && vertical && c > 0 && m_bandEnd[size_t(c - 1)])
                s.borders[GridCellStyle::Left].width = 1;
            // Blocks other than records get their top and bottom lines whatever the grid lines
            // setting; a record needs horizontal lines switched on.
            if (l == 0 && (horizontal || !record))
                s.borders[GridCellStyle::Up].width = 1;
            if (l == rows - 1 && (horizontal || !record))
                s.borders[GridCellStyle::Down].width = 1;
            m_writer->applyStyle(c, r + l, s);
        }
    }
}

} // namespace calvenor::sqledit
