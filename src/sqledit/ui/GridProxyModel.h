#pragma once

#include "sqledit/GridSql.h"

#include <QSortFilterProxyModel>

namespace calvenor::sqledit {

// What the data grid puts between its table model and its views: sorting and filtering of the
// rows read so far, for grids that do not send them to the server (fetch-all grids, the SQL
// editor's grid). Sorting follows a list of columns in sort-index order (NULL first, then by
// value); filtering keeps the rows that meet every column's conditions. With no sort columns and
// no filters the rows keep the server's order. GUI thread only.
class GridProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit GridProxyModel(QObject* parent = nullptr);

    // Sorts by the columns (source column numbers); an empty list restores the server's order.
    void setSortColumns(const QList<std::pair<int, Qt::SortOrder>>& columns);
    // Keeps the rows that meet the filters (source column numbers); empty keeps every row.
    void setColumnFilters(const QList<std::pair<int, ColumnFilter>>& filters);

    // True when the value meets the condition, as the server would judge it for simple values
    // (LIKE with % and _, case-insensitive text comparison).
    static bool matches(const QVariant& value, const FilterCondition& condition);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QList<std::pair<int, Qt::SortOrder>> m_sort;
    QList<std::pair<int, ColumnFilter>> m_filters;
};

} // namespace calvenor::sqledit
