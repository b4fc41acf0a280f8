#pragma once

#include <QWidget>

class QTreeWidget;

namespace calvenor::app {

// An embedded list: one tree list `dxtrData` without root lines filling the frame; the window
// that embeds it adds the columns (AddTreeListColumn) and the rows.
class TframedxList : public QWidget
{
    Q_OBJECT
public:
    explicit TframedxList(QWidget* parent = nullptr);
    QTreeWidget* dxtrData() const { return m_dxtrData; }

private:
    QTreeWidget* m_dxtrData;
};

} // namespace calvenor::app
