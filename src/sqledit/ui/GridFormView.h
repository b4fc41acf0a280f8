#pragma once

#include <QScrollArea>

class QAbstractItemModel;
class QDataWidgetMapper;
class QFormLayout;
class QLineEdit;

namespace calvenor::sqledit {

// The data grid's "&Form" tab: one record at a time, a caption and an editor per column, on the
// same model as the grid (so edits go to the same pending row). GUI thread only.
class GridFormView : public QScrollArea
{
    Q_OBJECT
public:
    explicit GridFormView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model);
    // Rebuilds the editors from the model's columns (read-only ones for columns that cannot
    // be edited, none of them when the model has no columns).
    void rebuild();
    bool hasColumns() const { return !m_editors.isEmpty(); }
    // Shows the record of the model's row; -1 empties the editors.
    void setCurrentRow(int row);
    int currentRow() const;
    // The editor of a column, for hosts and tests.
    QLineEdit* editor(int column) const;

private:
    QAbstractItemModel* m_model = nullptr;
    QDataWidgetMapper* m_mapper;
    QWidget* m_page;
    QFormLayout* m_layout;
    QList<QLineEdit*> m_editors;
};

} // namespace calvenor::sqledit
