#pragma once

#include "export/StripStyleList.h"
#include "export/xls/XlsFormat.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace calvenor::exporter {

enum class XlsBorderSide
{
    Top,
    Bottom,
    Left,
    Right
};
XlsBorder& xlsBorder(XlsFormat& format, XlsBorderSide side);
const XlsBorder& xlsBorder(const XlsFormat& format, XlsBorderSide side);

// The three format lists of the Excel "Data format" tab without widgets: a format per exported
// field, the five option formats (header lines, caption row, aggregate row, footer lines,
// hyperlinks) and the strip styles, with the rows selected in each list and the row being
// edited. An edit goes into the current row's format and, when several rows are selected, the
// same property (and nothing else) into every other selected row.
class XlsFormatLists
{
public:
    enum List
    {
        Fields,
        Options,
        Styles,
        // The format of an extra cell of the extensions tab, edited with the same controls.
        Cell,
    };
    static constexpr int kOptionCount = 5;
    static constexpr int kCaptionRow = 1;
    static constexpr int kHyperlinkRow = 4;

    struct FieldRow
    {
        QString caption;
        XlsFieldFormat format;
        bool exported = true;
        bool isBlob = false;
        bool selected = false;
    };

    // --- filling ---
    // One row per column, its format taken from `given` (matched by field name) or new.
    void setColumns(const QStringList& names, const QList<bool>& blobs,
                    const TxlsFieldFormats& given = {});
    void setOptions(const XlsOptions& options);
    void setStripStyles(const TxlsFormats& styles) { m_styles.setRows(styles); }
    // The extra cell's format the Cell list holds (one row, always selected), or none.
    void setCellFormat(XlsFormat* format) { m_cell = format; }

    // Takes other formats and styles, keeping the rows' order and selection: each field row
    // the format of its field (a new one when `fieldFormats` has none), the strip rows the
    // styles in turn (the list is filled anew when their number differs).
    void assignData(const XlsOptions& options, const TxlsFieldFormats& fieldFormats,
                    const TxlsFormats& stripStyles);

    // "HEADER", "CAPTION", "AGGREGATE", "FOOTER", "HYPERLINK".
    static QString optionCaption(int row);
    const QList<FieldRow>& fieldRows() const { return m_fields; }
    XlsStripStyleList& strips() { return m_styles; }
    const XlsStripStyleList& strips() const { return m_styles; }
    const XlsFormat& optionFormat(int row) const { return m_options[size_t(row)]; }

    // --- rows and selection ---
    int rowCount(List list) const;
    QString caption(List list, int row) const;
    XlsFormat& format(List list, int row);
    const XlsFormat& format(List list, int row) const;
    bool isSelected(List list, int row) const;
    QList<int> selectedRows(List list) const;
    // Selecting a row makes it current; deselecting the current row makes the first selected
    // row current (none when no row stays selected). Fields takes several rows, the other two
    // lists one at a time.
    void setSelected(List list, int row, bool selected);
    void selectOnly(List list, int row);

    List currentList() const { return m_list; }
    void setCurrentList(List list) { m_list = list; }
    // The current row of the current list, -1 for none.
    int currentRow() const;
    int currentRow(List list) const;
    // The format being edited: the current row's when a row of the current list is selected.
    XlsFormat* currentFormat();
    const XlsFormat* currentFormat() const;
    // The aggregate of the current row; only rows of the Fields list have one.
    std::optional<XlsAggregate> currentAggregate() const;

    // The value of `get` on the current row when every selected row has it, else nothing.
    template <typename T>
    std::optional<T> shared(const std::function<T(const XlsFormat&)>& get) const
    {
        const XlsFormat* cur = currentFormat();
        if (!cur)
            return std::nullopt;
        const T value = get(*cur);
        for (int r : selectedRows(m_list))
            if (!(get(format(m_list, r)) == value))
                return std::nullopt;
        return value;
    }
    std::optional<QString> sharedFontName() const;
    std::optional<XlsAggregate> sharedAggregate() const;

    // --- editing (nothing happens without a current format) ---
    // Writes one property into the current format and every other selected row.
    void edit(const std::function<void(XlsFormat&)>& change);
    // The size box's text: a number, else 10.
    void setFontSizeText(const QString& text);
    // A toggle pressed down on a border without style gives it style 1 (thin); otherwise 0.
    void toggleBorder(XlsBorderSide side, bool down);
    // A coloured background on a format without pattern makes the pattern solid.
    void setFillBackground(XlsColor color);
    // Pattern 0 on a coloured background makes the background white.
    void setPattern(XlsPattern pattern);
    // Only on the Fields list with a selected row.
    void setAggregate(XlsAggregate aggregate);
    // The selected rows to the defaults of their kind (the CAPTION option row also bold).
    void resetItem();
    // Every row of the current list, then the row at the current row's place selected again.
    void resetAll();
    // Every row of the three lists, without changing the selection.
    void resetAllLists();

    // The field rows follow the exported fields: those in their order first (shown as
    // exported), the others after them (not exported). With no exported field every non-BLOB
    // row is shown as exported.
    void updateFieldRows(const QStringList& exported);

    // Called with the HYPERLINK format whenever an edit or reset changes it.
    std::function<void(const XlsFormat&)> onHyperlinkFormat;

    // What the writer takes: the option formats, the field formats that differ from a new one
    // and the strip styles.
    void applyTo(XlsOptions& options, TxlsFieldFormats& fieldFormats,
                 TxlsFormats& stripStyles) const;

private:
    void resetRow(List list, int row);
    void hyperlinkChanged();
    std::array<XlsFormat, kOptionCount> m_options;
    int m_optionSelected = -1;
    QList<FieldRow> m_fields;
    int m_fieldCurrent = -1;
    XlsStripStyleList m_styles;
    XlsFormat* m_cell = nullptr;
    List m_list = Fields;
};

} // namespace calvenor::exporter
