#pragma once

#include "sqledit/gridexport/GridCellStyle.h"

#include <QString>
#include <QVariant>

namespace calvenor::sqledit {

// Font and colours of one element of a grid (header, cell, footer, group row…); unset fields
// leave a style as it is.
struct GridStyleParams
{
    bool valid = false;
    ExportRgb background = 0;
    ExportRgb text = 0;
    QString fontName;
    std::uint8_t fontStyle = 0;
    int fontSize = 8;
    int fontCharset = 0;
};

// What the export walkers read of a grid view: its options, column headers in display order, the
// rows as shown (data, group and master rows), footers and the style of every element. The data
// grid frame gives its table and its form through it; tests give their own.
class GridExportView
{
public:
    enum class Kind
    {
        Table,
        Banded,
        Card,
        Other
    };
    enum class GridLines
    {
        Both,
        None,
        Vertical,
        Horizontal
    };
    enum class GroupFooters
    {
        Invisible,
        VisibleWhenExpanded,
        AlwaysVisible
    };
    enum class RowKind
    {
        Data,
        Group,
        Master
    };

    virtual ~GridExportView() = default;

    virtual Kind kind() const { return Kind::Table; }
    virtual bool headerShown() const { return true; }
    virtual bool footerShown() const { return false; }
    virtual GroupFooters groupFooters() const { return GroupFooters::Invisible; }
    virtual bool office11GroupRows() const { return false; }
    virtual GridLines gridLines() const { return GridLines::Both; }
    virtual bool previewVisible() const { return false; }
    // The view column whose text the preview line shows; -1 for none.
    virtual int previewColumn() const { return -1; }
    virtual bool previewOnTop() const { return false; }
    virtual bool groupsAlwaysExpanded() const { return false; }
    // Detail relations and child levels: the detail expand column.
    virtual bool hasDetails() const { return false; }

    // Visible columns in display order: caption, width in pixels, index in the view.
    virtual int columnCount() const = 0;
    virtual QString caption(int i) const = 0;
    virtual int columnWidth(int i) const = 0;
    virtual int viewColumn(int i) const { return i; }
    virtual CellAlign headerAlign(int /*viewColumn*/) const { return CellAlign::Left; }
    virtual CellAlign contentAlign(int /*viewColumn*/) const { return CellAlign::Left; }
    virtual CellAlign footerAlign(int /*viewColumn*/) const { return CellAlign::Left; }
    // Date, number and time editors: the native format hands over the value, not the text.
    virtual bool nativeEditor(int /*viewColumn*/) const { return false; }
    virtual int groupingLevels() const { return 0; }

    // Rows as shown. A data row's level is the number of grouping levels in use.
    virtual int rowCount() const = 0;
    virtual RowKind rowKind(int /*row*/) const { return RowKind::Data; }
    virtual int rowLevel(int /*row*/) const { return 0; }
    virtual bool rowExpanded(int /*row*/) const { return false; }
    virtual bool rowSelected(int /*row*/) const { return false; }
    virtual QString groupText(int /*row*/) const { return {}; }
    virtual QString displayText(int row, int viewColumn) const = 0;
    virtual QVariant value(int row, int viewColumn) const { return displayText(row, viewColumn); }

    // Footer of the view (i: the column shown i-th) and of a group row at a level.
    virtual QString footerText(int /*i*/) const { return {}; }
    virtual QVariant footerValue(int /*i*/) const { return {}; }
    virtual QString groupFooterText(int /*row*/, int /*level*/, int /*i*/) const { return {}; }
    virtual QVariant groupFooterValue(int /*row*/, int /*level*/, int /*i*/) const { return {}; }

    virtual GridStyleParams headerParams(int /*viewColumn*/) const { return {}; }
    virtual GridStyleParams contentParams(int /*row*/, int /*viewColumn*/) const { return {}; }
    virtual GridStyleParams footerParams(int /*viewColumn*/) const { return {}; }
    virtual GridStyleParams groupFooterParams(int /*viewColumn*/, int /*level*/) const
    {
        return {};
    }
    virtual GridStyleParams groupParams(int /*row*/, int /*level*/) const { return {}; }
    virtual GridStyleParams viewFooterParams() const { return {}; }
    virtual GridStyleParams previewParams() const { return {}; }

    // Expanding before the export, bracketed by begin/end update.
    virtual void beginUpdate() {}
    virtual void endUpdate() {}
    virtual void expandAll() {}
    virtual void expandRow(int /*row*/) {}
    // Paged reading of the rows ("grid mode"): switched off while every row is exported.
    virtual bool pagedMode() const { return false; }
    virtual void setPagedMode(bool /*on*/) {}

    // Banded views: bands in display order (caption, displayed width, parent band or -1), the
    // band of each visible column (i: display order) and the column row it lies in, the column
    // rows of a record.
    virtual int bandCount() const { return 0; }
    virtual QString bandCaption(int /*band*/) const { return {}; }
    virtual int bandWidth(int /*band*/) const { return 0; }
    virtual int bandParent(int /*band*/) const { return -1; }
    virtual bool bandHeadersShown() const { return true; }
    virtual CellAlign bandHeaderAlign(int /*band*/) const { return CellAlign::Center; }
    virtual GridStyleParams bandHeaderParams(int /*band*/) const { return {}; }
    virtual GridStyleParams bandContentParams(int /*band*/) const { return {}; }
    virtual int columnBand(int /*i*/) const { return 0; }
    virtual int columnRow(int /*i*/) const { return 0; }
    virtual int columnRows() const { return 1; }

    // Card views: the cards' rows (caption and value per visible column of a record), the
    // cards per column of cards on screen, the caption width option (0: measured).
    virtual int cardsPerColumn() const { return 1; }
    virtual int captionWidth() const { return 0; }
    virtual int cardWidth() const { return 200; }
    virtual bool cardLayoutVertical() const { return false; }
    virtual GridStyleParams backgroundParams() const { return {}; }
};

} // namespace calvenor::sqledit
