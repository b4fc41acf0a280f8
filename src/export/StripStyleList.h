#pragma once

#include "export/writers/RtfExporter.h"
#include "export/xls/XlsFormat.h"

#include <QList>
#include <QString>

namespace calvenor::exporter {

// The rows of a strip-style list of the export dialog, without widgets: styles that the
// writers apply in turn to successive columns or rows, captioned "ITEM_" and a number, with
// their selection, the focused row, the toolbar's state and the style files.
template <typename Style> struct StripStyleRow
{
    QString caption;
    Style style;
    bool selected = false;
    // A row added with the toolbar: the Excel file also stores its (empty) aggregate.
    bool added = false;
};

// The Excel list: several rows may be selected; moves exchange the styles and the selection.
class XlsStripStyleList
{
public:
    using Row = StripStyleRow<XlsFormat>;

    const QList<Row>& rows() const { return m_rows; }
    Row& row(int index) { return m_rows[index]; }
    int focused() const { return m_focused; }
    void setRows(const QList<XlsFormat>& styles);
    QList<XlsFormat> styles() const;
    // Selects `index` only and focuses it; -1 clears the selection.
    void selectOnly(int index);
    void setSelected(int index, bool selected);
    void setFocused(int index) { m_focused = index; }

    // Appends a row with a new default style, selected and focused alone.
    void add();
    // Appends a row as it stands (an options file's style), selecting nothing.
    void append(const QString& caption, const XlsFormat& style)
    {
        m_rows.append({caption, style, false, false});
    }
    // Deletes the selected rows and selects the row at the focused row's former place.
    void removeSelected();
    void moveUp();
    void moveDown();
    // Captions "ITEM_" and the position counted from 1; the first selected row is focused.
    void renumber();

    bool canDelete() const;
    bool canMoveUp() const;
    bool canMoveDown() const;
    bool canSave() const { return !m_rows.isEmpty(); }

    // The "*.xst" file: its sections are replaced by "XLS_STYLE_0", "XLS_STYLE_1", ...
    void save(const QString& path) const;
    // Replaces the rows by the file's "XLS_STYLE_" sections in file order.
    void load(const QString& path);

private:
    void exchange(int a, int b);
    QList<Row> m_rows;
    int m_focused = -1;
};

// The RTF list: one row selected at a time.
class RtfStripStyleList
{
public:
    using Row = StripStyleRow<RtfStyle>;

    const QList<Row>& rows() const { return m_rows; }
    Row& row(int index) { return m_rows[index]; }
    // The selected (and focused) row, or -1.
    int selected() const { return m_selected; }
    void setRows(const QList<RtfStyle>& styles);
    QList<RtfStyle> styles() const;
    void select(int index) { m_selected = index >= 0 && index < m_rows.size() ? index : -1; }

    void add();
    void remove();
    void moveUp();
    void moveDown();
    void renumber();

    bool canDelete() const { return m_selected >= 0; }
    bool canMoveUp() const { return m_selected > 0 && m_rows.size() > 1; }
    bool canMoveDown() const { return m_selected >= 0 && m_selected < m_rows.size() - 1; }
    bool canSave() const { return !m_rows.isEmpty(); }

    // The "*.rst" file: sections "RTF_STRIP_STYLE_0", "RTF_STRIP_STYLE_1", ...
    void save(const QString& path) const;
    void load(const QString& path);

private:
    QList<Row> m_rows;
    int m_selected = -1;
};

} // namespace calvenor::exporter
