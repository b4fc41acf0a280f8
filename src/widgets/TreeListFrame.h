#pragma once

#include <QWidget>

class QTreeWidget;

namespace calvenor::widgets {

// An embedded list: one tree list `dxtrData` without root lines filling the frame; the window
// that embeds it adds the columns (addTreeListColumn) and the rows.
class TreeListFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TreeListFrame(QWidget* parent = nullptr);
    QTreeWidget* dxtrData() const { return m_dxtrData; }

private:
    QTreeWidget* m_dxtrData;
};

} // namespace calvenor::widgets
