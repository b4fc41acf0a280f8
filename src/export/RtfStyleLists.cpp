/*
 * Keeps a working copy of the RTF styles: taken from RtfOptions, edited here and written back by
 * applyTo(). The base list has a selection flag for each row and a separate current row, while the
 * strip list has one selected row, held in m_strips, that is also the current one. Editing goes to
 * the list set by setCurrentList(), finds its rows with currentRow() and selectedRows(), and
 * reaches the styles through style().
 */
#include "export/RtfStyleLists.h"

namespace calvenor::exporter {

void RtfStyleLists::setOptions(const RtfOptions& o)
{
    // The order is fixed: 0 header, 1 caption, 2 data, 3 footer. assignData(), applyTo(),
    // baseCaption() and kCaptionRow depend on the same order.
    m_base = {o.headerStyle, o.captionStyle, o.dataStyle, o.footerStyle};
    m_baseSelected = {};
    m_baseCurrent = -1;
    m_strips.setRows(o.stripStyles);
}

void RtfStyleLists::assignData(const RtfOptions& o)
{
    m_base = {o.headerStyle, o.captionStyle, o.dataStyle, o.footerStyle};
    if (o.stripStyles.size() != m_strips.rows().size()) {
        m_strips.setRows(o.stripStyles);
        return;
    }
    // With equal counts only the styles are replaced, so the strip rows and their selection stay.
    for (int i = 0; i < o.stripStyles.size(); ++i)
        m_strips.row(i).style = o.stripStyles[i];
}

void RtfStyleLists::applyTo(RtfOptions& o) const
{
    o.headerStyle = m_base[0];
    o.captionStyle = m_base[1];
    o.dataStyle = m_base[2];
    o.footerStyle = m_base[3];
    o.stripStyles = m_strips.styles();
}

QString RtfStyleLists::baseCaption(int row)
{
    static const char* const names[] = {"HEADER", "CAPTION", "DATA", "FOOTER"};
    return row >= 0 && row < kBaseCount ? QLatin1String(names[row]) : QString();
}

int RtfStyleLists::rowCount(List list) const
{
    return list == Base ? kBaseCount : int(m_strips.rows().size());
}

QString RtfStyleLists::caption(List list, int row) const
{
    return list == Base ? baseCaption(row) : m_strips.rows()[row].caption;
}

RtfStyle& RtfStyleLists::style(List list, int row)
{
    return list == Base ? m_base[size_t(row)] : m_strips.row(row).style;
}

const RtfStyle& RtfStyleLists::style(List list, int row) const
{
    return const_cast<RtfStyleLists*>(this)->style(list, row);
}

// A row out of range counts as not selected, so m_baseCurrent can be passed even when it is -1.
bool RtfStyleLists::isSelected(List list, int row) const
{
    if (row < 0 || row >= rowCount(list))
        return false;
    return list == Base ? m_baseSelected[size_t(row)] : m_strips.selected() == row;
}

QList<int> RtfStyleLists::selectedRows(List list) const
{
    QList<int> out;
    for (int r = 0; r < rowCount(list); ++r)
        if (isSelected(list, r))
            out << r;
    return out;
}

void RtfStyleLists::setSelected(List list, int row, bool selected)
{
    if (row < 0 || row >= rowCount(list))
        return;
    if (list == Strips) {
        if (selected)
            m_strips.select(row);
        else if (m_strips.selected() == row)
            m_strips.select(-1);
        return;
    }
    m_baseSelected[size_t(row)] = selected;
    if (selected) {
        m_baseCurrent = row;
    } else if (row == m_baseCurrent || !isSelected(Base, m_baseCurrent)) {
        // The lowest selected row takes over. With rows 1 and 3 selected and 3 current,
        // deselecting 3 makes 1 current; deselecting 1 as well leaves -1. Deselecting a row that
        // is not current changes nothing here as long as the current row is still selected.
        const QList<int> rows = selectedRows(Base);
        m_baseCurrent = rows.isEmpty() ? -1 : rows.first();
    }
}

void RtfStyleLists::selectOnly(List list, int row)
{
    // A row past the end becomes -1, which matches no row and so clears the selection.
    if (row >= rowCount(list))
        row = -1;
    if (list == Strips) {
        m_strips.select(row);
        return;
    }
    for (int r = 0; r < kBaseCount; ++r)
        m_baseSelected[size_t(r)] = r == row;
    m_baseCurrent = row;
}

int RtfStyleLists::currentRow(List list) const
{
    if (list == Strips)
        return m_strips.selected();
    return isSelected(Base, m_baseCurrent) ? m_baseCurrent : -1;
}

RtfStyle* RtfStyleLists::currentStyle()
{
    const int row = currentRow();
    return row >= 0 ? &style(m_list, row) : nullptr;
}

const RtfStyle* RtfStyleLists::currentStyle() const
{
    return const_cast<RtfStyleLists*>(this)->currentStyle();
}

// Font names are compared ignoring case, unlike shared(), which uses ==. The spelling of the
// current row is returned.
std::optional<QString> RtfStyleLists::sharedFontName() const
{
    const RtfStyle* cur = currentStyle();
    if (!cur)
        return std::nullopt;
    for (int r : selectedRows(m_list))
        if (style(m_list, r).font.name.compare(cur->font.name, Qt::CaseInsensitive) != 0)
            return std::nullopt;
    return cur->font.name;
}

// Changes the current row first and then the other selected rows. The loop skips the current row
// so that the change runs once on each style, which matters for one that builds on the old value,
// such as size + 1.
void RtfStyleLists::edit(const std::function<void(RtfStyle&)>& change)
{
    RtfStyle* cur = currentStyle();
    if (!cur)
        return;
    change(*cur);
    const int current = currentRow();
    for (int r : selectedRows(m_list))
        if (r != current)
            change(style(m_list, r));
}

void RtfStyleLists::setFontSizeText(const QString& text)
{
    bool ok = false;
    int size = text.trimmed().toInt(&ok);
    if (!ok)
        size = 10;
    edit([size](RtfStyle& s) { s.font.size = size; });
}

void RtfStyleLists::pressAlignment(RtfTextAlignment button, bool down)
{
    const RtfTextAlignment value =
        button == RtfTextAlignment::Left || !down ? RtfTextAlignment::Left : button;
    edit([value](RtfStyle& s) { s.alignment = value; });
}

void RtfStyleLists::resetRow(List list, int row)
{
    RtfStyle& s = style(list, row);
    if (list == Base && row == kCaptionRow)
        resetCaptionStyle(s);
    else
        s.setDefault();
}

void RtfStyleLists::resetItem()
{
    if (currentRow() < 0)
        return;
    for (int r : selectedRows(m_list))
        resetRow(m_list, r);
}

void RtfStyleLists::resetAll()
{
    if (rowCount(m_list) == 0)
        return;
    // Resetting styles does not touch the selection, but selectOnly() at the end reduces it to one
    // row: the former current row, or row 0 when there was none.
    const int former = currentRow();
    for (int r = 0; r < rowCount(m_list); ++r)
        resetRow(m_list, r);
    selectOnly(m_list, former >= 0 ? former : 0);
}

void RtfStyleLists::resetAllLists()
{
    for (List list : {Base, Strips})
        for (int r = 0; r < rowCount(list); ++r)
            resetRow(list, r);
}

} // namespace calvenor::exporter
