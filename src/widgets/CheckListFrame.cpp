#include "widgets/CheckListFrame.h"

#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::widgets {

CheckListFrame::CheckListFrame(QWidget* parent) : QWidget(parent), m_liviData(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("frameListViewData"));
    m_liviData->setObjectName(QStringLiteral("liviData"));
    m_liviData->setRootIsDecorated(false);
    m_liviData->setColumnCount(0);
    m_liviData->setProperty("checkBoxes", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_liviData);
}

} // namespace calvenor::widgets
