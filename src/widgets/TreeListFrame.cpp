/*
 * Sets up the embedded tree list, edge to edge in its frame and with no columns of its own.
 */
#include "widgets/TreeListFrame.h"

#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::widgets {

TreeListFrame::TreeListFrame(QWidget* parent) : QWidget(parent), m_dxtrData(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("framedxList"));
    m_dxtrData->setObjectName(QStringLiteral("dxtrData"));
    m_dxtrData->setRootIsDecorated(false);
    // A new QTreeWidget already has one column.
    m_dxtrData->setColumnCount(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_dxtrData);
}

} // namespace calvenor::widgets
