/*
 * Writes a table view to a grid writer as a sheet of output columns and lines. prepare() expands
 * rows if asked, builds the column map and runs exportRows(), which picks the rows, sizes the
 * table and fills it from the top down; execute() adds the right edge and has the writer produce
 * its output. The map cuts the view's columns at the grouping indents, so that indent cells and
 * data fit on one line. The line number r passes by reference through the helpers, and rowCount()
 * has to match the lines they write.
 */
#include "sqledit/gridexport/TableViewWalker.h"

#include <algorithm>

namespace calvenor::sqledit {

namespace {

constexpr int Indent = 16;

GridCellStyle plainFace()
{
    return plainFaceStyle();
}

GridCellStyle centredFace()
{
    return centredFaceStyle();
}

} // namespace

// --- table view -----------------------------------------------------------------------------

bool TableViewWalker::previewShown() const
{
    return m_view.previewVisible() && m_view.previewColumn() >= 0;
}

// Makes an output column end at x, unless one does already. With widths 100 and 50, x = 100
// changes nothing, x = 16 splits the first column into 16 and 84, and x = 180 appends a column of
// 30.
void TableViewWalker::addBoundary(int x)
{
    x = std::max(x, 0);
    int sum = 0;
    for (size_t i = 0; i < m_widths.size(); ++i) {
        sum += m_widths[i];
        if (x == sum)
            return;
        if (x < sum) {
            const int right = sum - x;
            m_widths[i] -= right;
            m_widths.insert(m_widths.begin() + qsizetype(i) + 1, right);
            return;
        }
    }
    if (x > sum)
        m_widths.push_back(x - sum);
}

// Finds the first output column whose left edge is at or beyond pixel. Widths 16, 84 and 50 have
// left edges 0, 16 and 100, so pixel 100 gives 2.
int TableViewWalker::columnAt(int pixel) const
{
    int sum = 0;
    for (size_t i = 0; i < m_widths.size(); ++i) {
        if (sum >= pixel)
            return int(i);
        sum += m_widths[i];
    }
    return std::max(int(m_widths.size()) - (pixel > sum ? 1 : 0), 0);
}

// The items are placed only after all cuts are made, because each cut shifts the column numbers.
// Columns of 100 and 50 with one grouping level and no details give widths 16, 84 and 50; the
// first item starts at 0 and spans 2, the second starts at 2 and spans 1.
void TableViewWalker::buildColumnMap()
{
    m_widths.clear();
    m_items.clear();
    int sum = 0;
    for (int i = 0; i < m_view.columnCount(); ++i) {
        sum += m_view.columnWidth(i);
        addBoundary(sum);
    }
    if (m_view.columnCount() > 0) {
        const int k = m_view.groupingLevels();
        for (int level = 1; level <= k; ++level)
            addBoundary(Indent * level);
        if (m_view.hasDetails())
            addBoundary(Indent * (k + 1));
    }
    int left = 0;
    for (int i = 0; i < m_view.columnCount(); ++i) {
        const int width = m_view.columnWidth(i);
        MapItem item;
        item.viewColumn = m_view.viewColumn(i);
        item.caption = m_view.caption(i);
        item.first = columnAt(left);
        // The number of output columns whose running sum is reached before the right edge.
        int count = 0, running = 0;
        for (int w : m_widths) {
            if (running >= left + width)
                break;
            running += w;
            ++count;
        }
        item.span = std::max(count - item.first, 1);
        m_items.push_back(item);
        left += width;
    }
}

// Has to follow the same conditions as exportRows(), since the table is sized by this number
// before the first cell is written. A group's footer is counted at the group row, though it is
// written after the group's last row. With one line per record, a header, an expanded group with a
// footer and three data rows without previews give 1 + 1 + 1 + 3 = 6.
int TableViewWalker::rowCount() const
{
    const int lines = linesPerRecord();
    int n = headerLines();
    const auto mode = m_view.groupFooters();
    for (int row : m_rows) {
        switch (m_view.rowKind(row)) {
        case GridExportView::RowKind::Group:
            n += 1;
            if (m_saveAll && (mode == GridExportView::GroupFooters::AlwaysVisible ||
                              (mode == GridExportView::GroupFooters::VisibleWhenExpanded &&
                               m_view.rowExpanded(row))))
                n += lines;
            break;
        case GridExportView::RowKind::Master:
            n += lines + (m_view.rowExpanded(row) ? 1 : 0) + (previewShown() ? 1 : 0);
            break;
        case GridExportView::RowKind::Data:
            n += lines + (previewShown() ? 1 : 0);
            break;
        }
    }
    if (m_saveAll && m_view.footerShown())
        n += lines;
    return n;
}

GridCellStyle TableViewWalker::gridLineBorders(GridCellStyle s) const
{
    const auto lines = m_view.gridLines();
    const bool horizontal =
        lines == GridExportView::GridLines::Both || lines == GridExportView::GridLines::Horizontal;
    const bool vertical =
        lines == GridExportView::GridLines::Both || lines == GridExportView::GridLines::Vertical;
    s.borders[GridCellStyle::Up].width = horizontal ? 1 : 0;
    s.borders[GridCellStyle::Down].width = horizontal ? 1 : 0;
    s.borders[GridCellStyle::Left].width = vertical ? 1 : 0;
    s.borders[GridCellStyle::Right].width = vertical ? 1 : 0;
    return s;
}

GridCellStyle TableViewWalker::cellStyle(int row, int viewColumn) const
{
    GridCellStyle s = gridLineBorders(defaultCellStyle());
    s.align = m_view.contentAlign(viewColumn);
    return applyParams(s, m_view.contentParams(row, viewColumn));
}

GridCellStyle TableViewWalker::previewStyle(int row) const
{
    GridCellStyle s = defaultCellStyle();
    s.fontColor = exportRgb(0, 0, 255);
    s = gridLineBorders(s);
    const int column = m_view.previewColumn();
    s.align = column >= 0 ? m_view.contentAlign(column) : CellAlign::Left;
    return applyParams(s, column >= 0 ? m_view.contentParams(row, column) : m_view.previewParams());
}

// Styles width columns of line r and puts the content in the first of them. A width below 1 writes
// nothing at all, as for a group row on the last output column, where columns - level - 1 is 0.
void TableViewWalker::putArea(int col, int r, int width, const GridCellStyle& style,
                              const QString& text, const QVariant& value, bool useValue)
{
    if (width < 1)
        return;
    m_writer->styleArea(col, r, 1, width, m_writer->addStyle(style));
    if (useValue)
        m_writer->putValue(col, r, value);
    else
        m_writer->putWideText(col, r, text);
}

// Styles the first n columns without writing text. Column i takes the group parameters of level i,
// so each indent step follows its own level.
void TableViewWalker::indentCells(int r, int n, int row)
{
    const auto lines = m_view.gridLines();
    const bool keepSides =
        lines == GridExportView::GridLines::Both || lines == GridExportView::GridLines::Horizontal;
    for (int i = 0; i < n; ++i) {
        GridCellStyle s = plainFace();
        s.borders[GridCellStyle::Up].width = 0;
        s.borders[GridCellStyle::Down].width = 0;
        if (!keepSides) {
            s.borders[GridCellStyle::Left].width = 0;
            s.borders[GridCellStyle::Right].width = 0;
        }
        s = applyParams(s, m_view.groupParams(row, i));
        m_writer->applyStyleIndex(i, r, m_writer->addStyle(s));
    }
}

// An override has to agree with writeHeaderArea(): rowCount() sizes the table by this number,
// while the first row is written where writeHeaderArea() leaves r.
int TableViewWalker::headerLines() const
{
    return m_view.headerShown() ? linesPerRecord() : 0;
}

void TableViewWalker::writeHeaderArea(int& r)
{
    if (m_view.headerShown()) {
        writeLine(LineKind::Header, r);
        r += linesPerRecord();
    }
}

// Writes one area for each header item. The first item contains the grouping indent, so for
// records and group footers its area moves right with the level, and indentCells() fills the
// columns before it.
void TableViewWalker::writeLine(LineKind kind, int r, int row, int level)
{
    const int k = m_view.groupingLevels();
    const bool office = m_view.office11GroupRows();
    const int details = m_view.hasDetails() ? 1 : 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const MapItem& item = m_items[i];
        const int a = item.viewColumn;
        switch (kind) {
        case LineKind::Header: {
            GridCellStyle s = plainFace();
            s.align = m_view.headerAlign(a);
            s = applyParams(s, m_view.headerParams(a));
            putArea(item.first, r, item.span, s, item.caption, {}, false);
            break;
        }
        case LineKind::Record: {
            int start = item.first, width = 1;
            // At level 2 columns 0 and 1 are indent and the record starts at 2. With office rows
            // it starts at 1 and is one column wider, taking over the last indent cell, so it has
            // to be written after indentCells().
            if (i == 0 && item.first == 0) {
                indentCells(r, level, row);
                start = level;
                if (office && level > 0) {
                    start = level - 1;
                    width = 2;
                }
                width += details;
            }
            // In native mode a column without a native editor passes its display text as the
            // value, because putArea() then ignores the text argument. Otherwise the value stays
            // null and only the text is written.
            const bool native = m_native && m_view.nativeEditor(a);
            const QVariant value =
                m_native ? (native ? m_view.value(row, a) : QVariant(m_view.displayText(row, a)))
                         : QVariant();
            putArea(start, r, width, cellStyle(row, a), m_view.displayText(row, a), value,
                    m_native);
            break;
        }
        case LineKind::Footer:
        case LineKind::GroupFooter: {
            const bool group = kind == LineKind::GroupFooter;
            int start = item.first, width = i == 0 ? item.span : 1;
            // The variants differ in where they start and all end on column k, or k + 1 with
            // details. With k = 2, level 0 and no details, the footer covers columns 1 to 2 if
            // shown for expanded groups only, and 0 to 2 if always visible.
            if (group && i == 0 && item.first == 0) {
                if (m_view.groupFooters() == GridExportView::GroupFooters::VisibleWhenExpanded) {
                    if (office && level + 1 == k) {
                        start = level;
                        width = k - level + 1;
                    } else {
                        start = level + 1;
                        width = k - level;
                    }
                    indentCells(r, level + 1, row);
                } else {
                    start = level;
                    width = k - level + 1;
                    indentCells(r, level, row);
                }
                width += details;
            } else if (!group) {
                width = item.span;
            }
            const QString text =
                group ? m_view.groupFooterText(row, level, int(i)) : m_view.footerText(int(i));
            const QVariant value =
                group ? m_view.groupFooterValue(row, level, int(i)) : m_view.footerValue(int(i));
            GridCellStyle s = plainFace();
            if (text.isEmpty() && value.isNull()) {
                s = applyParams(s, m_view.viewFooterParams());
            } else {
                s.align = m_view.footerAlign(a);
                const GridStyleParams p =
                    group ? m_view.groupFooterParams(a, level) : m_view.footerParams(a);
                s = applyParams(s, p.valid ? p : m_view.viewFooterParams());
            }
            putArea(start, r, width, s, text, value, m_native);
            break;
        }
        }
    }
}

// The area reaches the last output column in both layouts. With 5 columns at level 2 it starts at
// 2 and is 3 wide; with office rows it starts at 1 and is 4 wide.
void TableViewWalker::previewLine(int& r, int row, int level)
{
    if (!previewShown())
        return;
    const int columns = int(m_widths.size());
    const bool shift = m_view.office11GroupRows() && level > 0;
    const int s = shift ? level - 1 : level;
    const int extra = shift ? 1 : 0;
    indentCells(r, s, row);
    putArea(s, r, columns - level + extra, previewStyle(row),
            m_view.displayText(row, m_view.previewColumn()), {}, false);
    ++r;
}

// The text starts one column to the right of the row's expand mark, and the cell in the mark's
// column gets the content style. With 5 columns at level 1 the text covers 2 to 4, with office
// rows 1 to 4.
void TableViewWalker::masterPreviewLine(int& r, int row, int level)
{
    if (!previewShown())
        return;
    const int columns = int(m_widths.size());
    int s = level + 1, span = columns - level - 1;
    if (m_view.office11GroupRows()) {
        s = level == 0 ? 1 : level;
        span = level == 0 ? columns - 1 : columns - level;
    }
    if (s > 0) {
        indentCells(r, s - 1, row);
        GridCellStyle detail = defaultCellStyle();
        detail.align = CellAlign::Left;
        detail = applyParams(detail, m_view.contentParams(row, -1));
        m_writer->applyStyleIndex(s - 1, r, m_writer->addStyle(detail));
    }
    putArea(s, r, span, previewStyle(row), m_view.displayText(row, m_view.previewColumn()), {},
            false);
    ++r;
}

// The innermost open group is on top of the stack, so inner footers come before outer ones.
// remaining is how many outer groups stay open: with levels 0 and 1 pending, a new group at level
// 1 writes one footer, a new one at level 0 writes both.
void TableViewWalker::flushGroupFooters(int& r, int remaining)
{
    while (int(m_pendingFooters.size()) > remaining) {
        const auto [level, row] = m_pendingFooters.back();
        m_pendingFooters.pop_back();
        writeLine(LineKind::GroupFooter, r, row, level);
        r += linesPerRecord();
    }
}

// A partial export flags rows first and collects them afterwards. A row reached both by its own
// selection and through its group is thus exported once, and the view's order is kept.
void TableViewWalker::pickRows()
{
    m_rows.clear();
    const int count = m_view.rowCount();
    if (m_saveAll) {
        for (int i = 0; i < count; ++i)
            m_rows.push_back(i);
        return;
    }
    std::vector<bool> picked(size_t(count), false);
    for (int i = 0; i < count; ++i) {
        if (!m_view.rowSelected(i))
            continue;
        picked[size_t(i)] = true;
        // Its enclosing group rows.
        int level = m_view.rowLevel(i);
        // Each group found lowers the level to look for. From a data row at level 2 this takes the
        // nearest group of level 1, then the nearest of level 0 above it, and stops.
        for (int j = i - 1; j >= 0 && level > 0; --j) {
            if (m_view.rowKind(j) == GridExportView::RowKind::Group && m_view.rowLevel(j) < level) {
                picked[size_t(j)] = true;
                level = m_view.rowLevel(j);
            }
        }
        // A group row takes every deeper row after it.
        if (m_view.rowKind(i) == GridExportView::RowKind::Group) {
            for (int j = i + 1; j < count && m_view.rowLevel(j) > m_view.rowLevel(i); ++j)
                picked[size_t(j)] = true;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (picked[size_t(i)])
            m_rows.push_back(i);
    }
}

void TableViewWalker::exportRows()
{
    m_writer->setBaseStyle(defaultCellStyle());
    pickRows();
    if (!hasContent())
        return;
    if (!m_saveAll && m_rows.empty() && !m_view.headerShown() && !m_view.footerShown())
        return;
    const int columns = int(m_widths.size());
    // The size has to reach the writer before any cell does: GridXlsWriter starts with -1 columns
    // and rows, so its inside() accepts no position until then.
    m_tableRows = rowCount();
    if (columns > 0 && m_tableRows > 0)
        m_writer->setTableSize(columns, m_tableRows, false);
    else
        return;
    for (int c = 0; c < columns; ++c)
        m_writer->setColSize(c, m_widths[size_t(c)]);

    const auto mode = m_view.groupFooters();
    int r = 0;
    m_pendingFooters.clear();
    writeHeaderArea(r);
    for (int row : m_rows) {
        const int level = m_view.rowLevel(row);
        switch (m_view.rowKind(row)) {
        case GridExportView::RowKind::Group: {
            // This row ends the open groups of its own level and deeper, so their footers go out
            // before its line.
            if (m_saveAll)
                flushGroupFooters(r, level);
            const bool expanded = m_view.rowExpanded(row);
            indentCells(r, level, row);
            putArea(level, r, 1, centredFace(),
                    expanded ? QStringLiteral("-") : QStringLiteral("+"), {}, false);
            m_writer->setColSize(level, 17);
            GridCellStyle s = plainFace();
            s.align = CellAlign::Left;
            s = applyParams(gridLineBorders(s), m_view.groupParams(row, level));
            // When groups are always expanded, the text area starts on the mark's column and
            // replaces the mark. With 5 columns at level 1 it covers 1 to 4, otherwise 2 to 4.
            if (m_view.groupsAlwaysExpanded())
                putArea(level, r, columns - level, s, m_view.groupText(row), {}, false);
            else
                putArea(level + 1, r, columns - level - 1, s, m_view.groupText(row), {}, false);
            r += 1;
            if (m_saveAll &&
                (mode == GridExportView::GroupFooters::AlwaysVisible ||
                 (mode == GridExportView::GroupFooters::VisibleWhenExpanded && expanded)))
                m_pendingFooters.emplace_back(level, row);
            break;
        }
        case GridExportView::RowKind::Master: {
            if (m_view.previewOnTop())
                masterPreviewLine(r, row, level);
            writeLine(LineKind::Record, r, row, level);
            const int e = m_view.office11GroupRows() && level > 0 ? level - 1 : level;
            const bool expanded = m_view.rowExpanded(row);
            indentCells(r, e, row);
            putArea(e, r, 1, centredFace(), expanded ? QStringLiteral("-") : QStringLiteral("+"),
                    {}, false);
            m_writer->setColSize(e, 17);
            r += linesPerRecord();
            if (!m_view.previewOnTop())
                masterPreviewLine(r, row, level);
            // The line for the details is styled but gets no text; rowCount() adds 1 for it when
            // the master row is expanded.
            if (expanded) {
                indentCells(r, e, row);
                GridCellStyle detail = defaultCellStyle();
                detail.align = CellAlign::Left;
                detail = applyParams(detail, m_view.contentParams(row, -1));
                const int index = m_writer->addStyle(detail);
                m_writer->applyStyleIndex(e, r, index);
                if (columns - e - 1 >= 1)
                    m_writer->styleArea(e + 1, r, 1, columns - e - 1, index);
                r += 1;
            }
            break;
        }
        case GridExportView::RowKind::Data:
            if (m_view.previewOnTop())
                previewLine(r, row, level);
            writeLine(LineKind::Record, r, row, level);
            r += linesPerRecord();
            if (!m_view.previewOnTop())
                previewLine(r, row, level);
            break;
        }
    }
    flushGroupFooters(r, 0);
    if (m_saveAll && m_view.footerShown()) {
        writeLine(LineKind::Footer, r);
        r += linesPerRecord();
    }
    if (r > 0) {
        const int last = r - 1;
        for (int c = 0; c < int(m_items.size()) && c < columns; ++c) {
            const GridCellStyle* current = m_writer->cellStyleAt(c, last);
            if (!current)
                continue;
            if (current->borders[GridCellStyle::Down].width > 0)
                break;
            // Cells refer to styles by index and may share one, so the border goes into a copy
            // that is added as a style for this cell.
            GridCellStyle s = *current;
            s.borders[GridCellStyle::Down].width = 1;
            m_writer->applyStyleIndex(c, last, m_writer->addStyle(s));
        }
    }
}

// Expanding can change the row numbers, and exportRows() addresses rows by number, so it has to be
// finished before rows are picked.
void TableViewWalker::prepare()
{
    passSeparators();
    if (m_expand) {
        m_view.beginUpdate();
        try {
            if (m_saveAll) {
                m_view.expandAll();
            } else {
                // The count is read again on each pass, so that rows added by an expansion are
                // visited as well.
                for (int i = 0; i < m_view.rowCount(); ++i) {
                    if (m_view.rowSelected(i))
                        m_view.expandRow(i);
                }
            }
        } catch (...) {
            m_view.endUpdate();
            throw;
        }
        m_view.endUpdate();
    }
    buildColumnMap();
    exportRows();
}

// The right border waits until prepare() has styled the lines, since it changes the styles found
// there. The output is written even when the view gave no lines.
void TableViewWalker::execute()
{
    prepare();
    const auto lines = m_view.gridLines();
    const int columns = int(m_widths.size());
    if ((lines == GridExportView::GridLines::Both ||
         lines == GridExportView::GridLines::Vertical) &&
        columns > 0) {
        for (int r = 0; r < m_tableRows; ++r) {
            const GridCellStyle* current = m_writer->cellStyleAt(columns - 1, r);
            if (!current)
                continue;
            GridCellStyle s = *current;
            s.borders[GridCellStyle::Right].width = 1;
            m_writer->applyStyleIndex(columns - 1, r, m_writer->addStyle(s));
        }
    }
    m_writer->writeOutput();
}

} // namespace calvenor::sqledit
