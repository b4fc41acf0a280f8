#pragma once

#include "db/Query.h"
#include "platform/Job.h"

#include <QComboBox>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

class QTableView;

namespace calvenor::sqledit {
class QueryTableModel;
}

namespace calvenor::sqledit {

// Drop-down lists for the foreign-key columns of a grid: each such column edits through a combo
// box that lists the rows of the referenced table (every column shown) and stores the
// referenced column's value.

// The drop-down of one lookup column: the list is read anew, in the background on a reader,
// each time it opens; meanwhile the box shows "Loading..." and the list opens once the rows came.
// The rows read go to a list of the drop-down's own (the lookup's list keeps what it holds), so
// a drop-down closed during its read goes at once and the read ends on its own.
class ForeignKeyCombo : public QComboBox
{
    Q_OBJECT
public:
    ForeignKeyCombo(db::Query* list, int keyColumn, QWidget* parent = nullptr);
    ~ForeignKeyCombo() override;

    // Makes the row whose key equals value current (reading rows until it comes); false when
    // no row holds it.
    bool selectValue(const QVariant& value);
    // The key value of the current row; invalid when none is current.
    QVariant keyValue() const;
    void showPopup() override;
    // Whether the rows are on their way.
    bool isReading() const { return m_read; }

private:
    void openList();

    QPointer<db::Query> m_list;
    std::shared_ptr<db::Query> m_readList; // the rows its last read brought; null before
    sqledit::QueryTableModel* m_model;
    int m_keyColumn;
    QPointer<Job> m_read;
};

// Editor of one lookup column.
class ForeignKeyDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ForeignKeyDelegate(db::Query* list, int keyColumn, QObject* parent = nullptr);

    db::Query* list() const { return m_list; }
    int keyColumn() const { return m_keyColumn; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    QPointer<db::Query> m_list;
    int m_keyColumn;
};

// Makes every foreign-key column of the grid View (columns matched by their header text, the
// data set's field name, case included) a lookup column over its referenced table; Table and
// Database name the table the grid shows (bare). The keys and the rows of every list are read
// in the background on a reader of Connection (the session's main connection); once they came,
// the columns get their lookups on the GUI thread and `attached` gets the list queries, which
// the caller owns from then on. A table whose keys cannot be read gets no lookups; an error
// reading a list goes to `failed` and no column gets one. The returned job is a child of View:
// closing the grid stops the read and neither callback comes.
Job* attachForeignKeyLookups(
    QTableView* View, const QString& Table, const QString& Database, db::Connection& Connection,
    std::function<void(std::vector<std::unique_ptr<db::Query>> queries)> attached,
    std::function<void(const QString& error)> failed);

} // namespace calvenor::sqledit
