#pragma once

#include "export/ExportSource.h"

#include <QPointer>

class QTableView;
class QTableWidget;
class QTreeWidget;
class QWidget;

namespace calvenor::db {
class Query;
}

namespace calvenor::exporter {

class DataSetSource;

// Width in pixels of `text` in the widget's font; 0 without a widget or for an empty text.
int listViewTextWidth(const QWidget* widget, const QString& text);

// A list view (a flat QTreeWidget with a header) as an export source: one row per top-level
// item, column 0 its text, the further columns its sub-item texts. Created as a child of the
// widget, so it goes with it.
class ListViewSource : public ExportSource
{
    Q_OBJECT
public:
    explicit ListViewSource(QTreeWidget* listView);

    bool isAssigned() const override;
    bool isEmpty() const override;
    int itemCount() const override;
    void savePosition() override;
    void restorePosition() override;
    void first() override;
    void next() override {}
    bool atEnd(int skipCount, int exportCount, int counter) const override;
    QString valueText(int column, int recordNo) const override;
    void disableControls() override;
    void enableControls() override;

    int columnCount() const override;
    int findColumn(const QString& name, bool onlyVisible) const override;
    SourceColumn describeColumn(int index, int captionRow) const override;

private:
    QPointer<QTreeWidget> m_view;
    int m_saved = 0;
};

// A data grid: the columns, titles and widths of a table view, the values of the data set it
// shows. Model column c shows field c of the query unless setFieldOfColumn says otherwise.
class DBGridSource : public ExportSource
{
    Q_OBJECT
public:
    DBGridSource(QTableView* grid, db::Query* query);
    ~DBGridSource() override;

    // Field index for a model column, -1 for a column that shows no field.
    void setFieldOfColumn(std::function<int(int modelColumn)> map) { m_fieldOf = std::move(map); }

    bool isAssigned() const override;
    bool isActive() const override;
    bool isEmpty() const override;
    void savePosition() override;
    void restorePosition() override;
    void releasePosition() override;
    void first() override;
    void next() override;
    bool atEnd(int skipCount, int exportCount, int counter) const override;
    QString valueText(int column, int recordNo) const override;
    bool isNull(int column) const override;
    bool readServerValue(int column, int recordNo, QString& text) const override;
    std::optional<QByteArray> blobBytes(int column) const override;
    bool invariantText() const override { return true; }
    void disableControls() override;
    void enableControls() override;

    int columnCount() const override;
    int findColumn(const QString& name, bool onlyVisible) const override;
    bool acceptsColumn(int index, bool allowBlobs, bool onlyVisible) const override;
    SourceColumn describeColumn(int index, int captionRow) const override;

private:
    int logicalOf(int gridColumn) const;
    int fieldOf(int gridColumn) const;
    bool isHidden(int gridColumn) const;

    QPointer<QTableView> m_grid;
    std::unique_ptr<DataSetSource> m_data;
    std::function<int(int)> m_fieldOf;
};

// A string grid (QTableWidget): the first `fixedRows` rows are headings, the rest are records;
// column n is named by its number.
class StringGridSource : public ExportSource
{
    Q_OBJECT
public:
    explicit StringGridSource(QTableWidget* grid, int fixedRows = 0);

    bool isAssigned() const override;
    bool isEmpty() const override;
    void savePosition() override;
    void restorePosition() override;
    void first() override;
    void next() override;
    bool atEnd(int skipCount, int exportCount, int counter) const override;
    QString valueText(int column, int recordNo) const override;

    int columnCount() const override;
    int findColumn(const QString& name, bool onlyVisible) const override;
    SourceColumn describeColumn(int index, int captionRow) const override;

private:
    QString cell(int row, int column) const;

    QPointer<QTableWidget> m_grid;
    int m_fixedRows;
    int m_saved = 0;
};

} // namespace calvenor::exporter
