#pragma once

#include "admin/StorageSizes.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <memory>

class QChartView;
class QLabel;
class QSplitter;
class QTreeView;

namespace calvenor {
class Job;
}
namespace calvenor::session {
class Session;
}
namespace calvenor::widgets {
class DocumentHost;
}

namespace calvenor::admin {

// The rows of a table status, kept once: each cell's text is made when the view asks for it, so
// showing thousands of tables costs the view a reset, not an item per table. Until the status
// arrives the model holds one greyed "Loading..." row. Sorting by a column orders numbers by
// value (records, sizes) and texts by their text; a sort by no column (-1) gives back the
// server's order.
class TableStatusModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        Name,
        Engine,
        Records,
        DataSize,
        IndexSize,
        Created,
        Updated,
        Comment
    };

    explicit TableStatusModel(QObject* parent = nullptr);

    void showLoading();
    void clear();
    void setLines(QList<TableStatusLine> lines);
    // Adds the next part of the status: after the rows shown, or in the order of the column the
    // user sorts by.
    void appendLines(const QList<TableStatusLine>& lines);
    qsizetype lineCount() const { return m_lines.size(); }
    const TableStatusLine& line(int row) const { return m_lines[m_order[row]]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QString text(const TableStatusLine& line, int column) const;
    // m_order for the lines by the sort column (the server's order without one).
    void sortOrder();

    QStringList m_headers;
    // As the server sent them; m_order maps a shown row to its line.
    QList<TableStatusLine> m_lines;
    QList<qsizetype> m_order;
    bool m_loading = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// "Table Status": the tables of one database with type, rows, data and index sizes (whole KB),
// dates and comments; five status panels with the totals; a bar chart of each table's data
// plus index size (the 20 largest tables and one bar for the others when there are more).
// The status is read in the background on a reader connection: the list shows "Loading..."
// until the first part arrives, the parts of a database of many tables are added as they come
// (the panels tell the totals once all came), and closing the window stops the read.
class TableStatusWindow : public QWidget
{
    Q_OBJECT
public:
    // An empty database name lists the connection's current database; the window reads it
    // (readTableStatus) and shows it.
    TableStatusWindow(session::Session& session, const QString& databaseName,
                      QWidget* parent = nullptr);

    // Shows a status read by readTableStatus (on any thread) in the list, chart and panels; the
    // lines already shown as parts of it stay.
    void showStatus(TableStatus status);

    static TableStatusWindow* show(session::Session& session, widgets::DocumentHost& host,
                                   const QString& databaseName);

    QTreeView* list() const { return m_list; }
    QChartView* chart() const { return m_chart; }
    QStringList panelTexts() const;
    // The status is still being read.
    bool isLoading() const { return !m_read.isNull(); }

private:
    // Shows the parts the read handed over since the last call.
    void showParts();

    struct Parts;
    std::shared_ptr<Parts> m_parts;
    TableStatusModel* m_model;
    QTreeView* m_list;
    QSplitter* m_splitter = nullptr;
    QChartView* m_chart = nullptr;
    QString m_database;
    QList<QLabel*> m_panels;
    QPointer<Job> m_read;
};

} // namespace calvenor::admin
