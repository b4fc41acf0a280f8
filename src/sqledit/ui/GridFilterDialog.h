#pragma once

#include "sqledit/GridSql.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;

namespace calvenor::sqledit {

// "Custom Filter": up to two conditions on one column of the data grid, joined by "and" or "or".
// The value boxes offer the column's value list and take any typed text. Accepting with no
// condition filled in clears the column's filter.
class GridFilterDialog : public QDialog
{
    Q_OBJECT
public:
    GridFilterDialog(const QString& fieldName, const QStringList& values,
                     const ColumnFilter& current, QWidget* parent = nullptr);

    // The conditions as the dialog shows them (field set to the column's name).
    ColumnFilter filter() const;

    // The operator boxes list these, in this order.
    static QList<FilterOperator> operators();

    QComboBox* operatorBox(int i) const { return m_operator[i]; }
    QComboBox* valueBox(int i) const { return m_value[i]; }
    void setMatchAny(bool any);

private:
    QString m_field;
    QComboBox* m_operator[2];
    QComboBox* m_value[2];
    QButtonGroup* m_join;
};

} // namespace calvenor::sqledit
