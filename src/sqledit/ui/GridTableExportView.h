#pragma once

#include "sqledit/gridexport/GridExportView.h"

class QTableView;

namespace calvenor::sqledit {

// What the grid exports read of the data grid: the table view's visible columns in display
// order, its rows, texts, typed values, selection, fonts and colours. As a card view it gives
// the same records as cards of caption and value (the grid's "&Form" tab).
class GridTableExportView : public GridExportView
{
public:
    explicit GridTableExportView(QTableView* view, bool asCards = false);

    Kind kind() const override { return m_cards ? Kind::Card : Kind::Table; }
    GridLines gridLines() const override;
    int columnCount() const override { return int(m_columns.size()); }
    QString caption(int i) const override;
    int columnWidth(int i) const override;
    int viewColumn(int i) const override { return m_columns[size_t(i)]; }
    CellAlign contentAlign(int viewColumn) const override;
    bool nativeEditor(int viewColumn) const override;
    int rowCount() const override;
    bool rowSelected(int row) const override;
    QString displayText(int row, int viewColumn) const override;
    QVariant value(int row, int viewColumn) const override;
    GridStyleParams headerParams(int viewColumn) const override;
    GridStyleParams contentParams(int row, int viewColumn) const override;
    GridStyleParams backgroundParams() const override;
    int cardsPerColumn() const override { return 100; }

    // The system colours of the export from the application's palette.
    static void takeSystemColors();

private:
    QTableView* m_view;
    bool m_cards;
    std::vector<int> m_columns;
};

} // namespace calvenor::sqledit
