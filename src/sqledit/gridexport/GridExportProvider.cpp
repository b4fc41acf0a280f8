/*
 * Binds a writer to the style manager it acquires for its file name and releases on destruction;
 * style calls pass straight through to it.
 */
#include "sqledit/gridexport/GridExportProvider.h"

#include "sqledit/gridexport/GridStyleManager.h"

namespace calvenor::sqledit {

// m_fileName is declared before m_styles, so acquire() reads it after the move has filled it.
GridExportProvider::GridExportProvider(QString fileName)
    : m_fileName(std::move(fileName)), m_styles(GridStyleManager::acquire(m_fileName))
{
}

GridExportProvider::~GridExportProvider()
{
    GridStyleManager::release(m_styles);
}

const GridCellStyle& GridExportProvider::styleAt(int index)
{
    return m_styles->style(index);
}

int GridExportProvider::addStyle(const GridCellStyle& style)
{
    return m_styles->addStyle(style);
}

} // namespace calvenor::sqledit
