/*
 * Turns a grid view into a file in two steps: prepare(), supplied by the derived walker, fills the
 * writer, and execute() then has the writer put out its result. The base owns the writer but only
 * refers to the view, which must outlive it. The helpers copy the default style with small changes
 * or lay a view's colours and font over a given style.
 */
#include "sqledit/gridexport/GridViewWalker.h"

namespace calvenor::sqledit {

GridCellStyle plainFaceStyle()
{
    GridCellStyle s = defaultCellStyle();
    s.brushBkColor = exportSystemColors().buttonFace;
    return s;
}

GridCellStyle centredFaceStyle()
{
    GridCellStyle s = plainFaceStyle();
    s.align = CellAlign::Center;
    return s;
}

GridCellStyle framelessStyle()
{
    GridCellStyle s = defaultCellStyle();
    for (CellBorder& b : s.borders)
        b.width = 0;
    return s;
}

// --- base -----------------------------------------------------------------------------------

GridViewWalker::GridViewWalker(std::unique_ptr<GridExportProvider> writer, GridExportView& view)
    : m_writer(std::move(writer)), m_view(view)
{
}

GridViewWalker::~GridViewWalker() = default;

void GridViewWalker::execute()
{
    prepare();
    m_writer->writeOutput();
}

void GridViewWalker::passSeparators()
{
    // A writer without a receiver gets none of the collected texts.
    if (GridSeparatorReceiver* receiver = m_writer->separatorReceiver()) {
        for (const QString& text : m_separators)
            receiver->addSeparator(text);
    }
}

GridCellStyle GridViewWalker::applyParams(GridCellStyle style, const GridStyleParams& p) const
{
    if (!p.valid)
        return style;
    style.brushBkColor = p.background;
    style.fontColor = p.text;
    // An empty font name keeps the face the style already has.
    if (!p.fontName.isEmpty())
        style.setFaceName(p.fontName);
    style.fontStyle = p.fontStyle;
    style.fontSize = p.fontSize;
    style.fontCharset = p.fontCharset;
    return style;
}

} // namespace calvenor::sqledit
