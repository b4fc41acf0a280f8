#pragma once

#include "sqledit/gridexport/GridExportProvider.h"
#include "sqledit/gridexport/GridExportView.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace calvenor::sqledit {

// The base of the walkers: reads a view and fills a writer's cell table.
class GridViewWalker
{
public:
    GridViewWalker(std::unique_ptr<GridExportProvider> writer, GridExportView& view);
    virtual ~GridViewWalker();

    void setSaveAll(bool on) { m_saveAll = on; }
    void setExpand(bool on) { m_expand = on; }
    void setNativeFormat(bool on) { m_native = on; }
    void addSeparator(const QString& text) { m_separators.append(text); }

    // Everything but the writer's output.
    virtual void prepare() = 0;
    // prepare(), then the writer's output.
    virtual void execute();
    GridExportProvider& writer() { return *m_writer; }

protected:
    void passSeparators();
    GridCellStyle applyParams(GridCellStyle style, const GridStyleParams& params) const;

    std::unique_ptr<GridExportProvider> m_writer;
    GridExportView& m_view;
    bool m_saveAll = true;
    bool m_expand = true;
    bool m_native = false;
    QStringList m_separators;
};

// Style presets of the walkers: copies of the default style.
GridCellStyle plainFaceStyle();   // button-face background
GridCellStyle centredFaceStyle(); // centred, button-face background
GridCellStyle framelessStyle();   // no borders

} // namespace calvenor::sqledit
