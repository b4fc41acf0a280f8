#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace calvenor::db {
struct Field;
}

namespace calvenor::sqledit {

// The data grid's cell editors by column kind: a memo editor for long texts, a date editor
// showing date and time for date-time columns, and for BLOB columns a button that asks for the
// BLOB viewer (their cells show "(BLOB)" instead of the bytes). Other columns get the standard
// editors.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // field gives the field of a view column (null when unknown).
    using FieldOf = std::function<const db::Field*(int column)>;
    explicit GridDelegate(FieldOf fieldOf, QObject* parent = nullptr);

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // Cell hints: a cell whose text does not fit shows it whole as a tooltip.
    void setCellHints(bool on) { m_cellHints = on; }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    static constexpr char DateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

signals:
    // The button of a BLOB cell was pressed.
    void blobViewRequested(const QModelIndex& index) const;

private:
    enum class Kind
    {
        Plain,
        Memo,
        DateTime,
        Blob
    };
    Kind kindOf(int column) const;

    FieldOf m_fieldOf;
    bool m_cellHints = false;
};

} // namespace calvenor::sqledit
