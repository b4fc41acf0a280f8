#pragma once

#include <QWidget>

class QTreeWidget;

namespace calvenor::widgets {

// An embedded check-box list: one list view `liviData` filling the frame; the window that
// embeds it adds the columns (addListColumn) and the items (addListItem, with check boxes).
class CheckListFrame : public QWidget
{
    Q_OBJECT
public:
    explicit CheckListFrame(QWidget* parent = nullptr);
    QTreeWidget* liviData() const { return m_liviData; }

private:
    QTreeWidget* m_liviData;
};

} // namespace calvenor::widgets
