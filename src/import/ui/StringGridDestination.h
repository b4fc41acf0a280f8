#pragma once

#include "import/ImportDestination.h"

#include <QPointer>

class QTableWidget;

namespace calvenor::importer {

// Imports into a grid of texts. A column is named by its number, or by its cell in the caption
// row (exactly) when the grid has one. Rows are written downwards from the run's start row (-1:
// from the grid's last row), the grid growing as needed; a located row is written in place.
class StringGridDestination : public Destination
{
    Q_OBJECT
public:
    explicit StringGridDestination(QTableWidget* grid);

    QTableWidget* grid() const;
    int currentRow() const { return m_row; }

    int columnIndex(const QString& name) const override;
    int columnCount() const override;
    QString columnName(int index) const override;
    void setCaptionRow(int row) override { m_captionRow = row; }
    void beginRun(const RunSettings& settings) override;
    bool locate(const QList<int>& columns, const QStringList& values, bool caseSensitive) override;
    void insertRow() override;
    void editRow() override {}
    void deleteRow() override;
    void writeValue(int column, const QString& text) override;
    PostResult postRow() override;
    void cancelRow() override {}

private:
    QString cell(int row, int column) const;

    QPointer<QTableWidget> m_grid;
    int m_captionRow = -1;
    int m_row = -1;
};

} // namespace calvenor::importer
