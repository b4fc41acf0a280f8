#include "sqledit/ui/ForeignKeyLookups.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "sqledit/ForeignKeyColumns.h"
#include "sqledit/QueryTableModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace calvenor::sqledit {

ForeignKeyCombo::ForeignKeyCombo(db::Query* list, int keyColumn, QWidget* parent)
    : QComboBox(parent), m_list(list), m_model(new sqledit::QueryTableModel(this)),
      m_keyColumn(keyColumn)
{
    setObjectName(QStringLiteral("cmbLookup"));
    // Every column of the referenced table shows in the drop-down; the key column is the value.
    auto* popup = new QTableView(this);
    popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    popup->verticalHeader()->hide();
    popup->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The rows are in the model before the combo sees it, so it does not take the first one
    // as current on its own.
    m_model->setQuery(list);
    setModel(m_model);
    setView(popup);
    setModelColumn(keyColumn);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setCurrentIndex(-1);
}

ForeignKeyCombo::~ForeignKeyCombo()
{
    m_model->setQuery(nullptr);
}

bool ForeignKeyCombo::selectValue(const QVariant& value)
{
    if (value.isNull() || !value.isValid()) {
        setCurrentIndex(-1);
        return false;
    }
    const QString wanted = value.toString();
    for (int row = 0;; ++row) {
        while (row >= m_model->rowCount() && m_model->canFetchMore({}))
            m_model->fetchMore({});
        if (row >= m_model->rowCount())
            break;
        if (m_model->index(row, m_keyColumn).data(Qt::DisplayRole).toString() == wanted) {
            setCurrentIndex(row);
            return true;
        }
    }
    setCurrentIndex(-1);
    return false;
}

QVariant ForeignKeyCombo::keyValue() const
{
    if (currentIndex() < 0)
        return {};
    return m_model->index(currentIndex(), m_keyColumn).data(Qt::EditRole);
}

void ForeignKeyCombo::showPopup()
{
    // Rows of the referenced table may have changed since the list was read.
    if (m_list) {
        const QVariant current = keyValue();
        m_list->close();
        m_list->open();
        selectValue(current);
    }
    // The list is as wide as its columns need.
    auto* table = static_cast<QTableView*>(view());
    table->setMinimumWidth(table->horizontalHeader()->length() + 2 * table->frameWidth() +
                           table->verticalScrollBar()->sizeHint().width());
    QComboBox::showPopup();
}

ForeignKeyDelegate::ForeignKeyDelegate(db::Query* list, int keyColumn, QObject* parent)
    : QStyledItemDelegate(parent), m_list(list), m_keyColumn(keyColumn)
{
}

QWidget* ForeignKeyDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (!m_list)
        return QStyledItemDelegate::createEditor(parent, option, index);
    return new ForeignKeyCombo(m_list, m_keyColumn, parent);
}

void ForeignKeyDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<ForeignKeyCombo*>(editor))
        combo->selectValue(index.data(Qt::EditRole));
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void ForeignKeyDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const
{
    auto* combo = qobject_cast<ForeignKeyCombo*>(editor);
    if (!combo) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QVariant value = combo->keyValue();
    if (value.isValid() && value != index.data(Qt::EditRole))
        model->setData(index, value, Qt::EditRole);
}

void attachForeignKeyLookups(QTableView* View, const QString& Table, const QString& Database,
                             db::Connection& Connection,
                             std::vector<std::unique_ptr<db::Query>>& queries)
{
    // Read beside whatever an SQL editor still streams on the session's connection.
    const sqledit::TMyFKS keys =
        sqledit::loadForeignKeys(*Connection.readerConnection(), Table, Database);
    if (keys.empty() || !View || !View->model())
        return;
    QAbstractItemModel* model = View->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString name = model->headerData(column, Qt::Horizontal).toString();
        const int found = sqledit::findForeignKey(keys, name);
        if (found < 0)
            continue;
        const sqledit::ForeignKeyColumn& key = keys[size_t(found)];
        auto list = std::make_unique<db::Query>(&Connection);
        list->setMacroCheck(false);
        list->setReadOnly(true);
        list->setStreamOnReader(true);
        list->setSql(sqledit::lookupSql(key));
        list->open();
        View->setItemDelegateForColumn(
            column, new ForeignKeyDelegate(list.get(), key.ReferencedColumnIndex, View));
        queries.push_back(std::move(list));
    }
}

} // namespace calvenor::sqledit
