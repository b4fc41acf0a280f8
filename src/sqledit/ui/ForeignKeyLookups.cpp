#include "sqledit/ui/ForeignKeyLookups.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Error.h"
#include "session/ReaderJob.h"
#include "sqledit/ForeignKeyColumns.h"
#include "sqledit/GridTexts.h"
#include "sqledit/QueryTableModel.h"
#include "widgets/ErrorDisplay.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QThread>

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
    m_model->setQuery(nullptr); // before the list it showed may go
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
    // Rows of the referenced table may have changed since the list was read: they are read
    // again, and the list opens when they came.
    if (!m_list || !m_list->connection()) {
        openList();
        return;
    }
    if (m_read)
        return;
    const QVariant current = keyValue();
    // The model lets go of the query while a worker reads it.
    m_model->setQuery(nullptr);
    setPlaceholderText(gridText("grid.Loading", "Loading..."));
    setCurrentIndex(-1);
    // A list of the read's own, like the lookup's; it goes on this thread whoever lets go last.
    std::shared_ptr<db::Query> fresh(new db::Query(m_list->connection()),
                                     [](db::Query* q) { q->deleteLater(); });
    fresh->setMacroCheck(false);
    fresh->setReadOnly(true);
    fresh->setStreamOnReader(true);
    fresh->setFetchAll(true); // every row: the list is read whole
    fresh->setSql(m_list->sql());
    const auto shown = [this] { return m_readList ? m_readList.get() : m_list.data(); };
    m_read = session::readOnReader<std::shared_ptr<db::Query>>(
        *m_list->connection(), this,
        [fresh](db::Connection& reader, Job& job) {
            if (!job.isCancelled())
                fresh->openOn(reader);
            return fresh;
        },
        [this, current, shown](std::shared_ptr<db::Query> list) {
            m_read = nullptr;
            setPlaceholderText(QString());
            m_model->setQuery(nullptr);
            m_readList = std::move(list);
            m_model->setQuery(shown());
            selectValue(current);
            openList();
        },
        [this, current, shown](const QString& error) {
            m_read = nullptr;
            setPlaceholderText(QString());
            m_model->setQuery(shown());
            selectValue(current);
            widgets::showErrorMessage(error);
        });
}

void ForeignKeyCombo::openList()
{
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

namespace {

// One grid column that gets a lookup, with its list read.
struct LookupColumn
{
    int column = 0;
    int keyColumn = 0;
    std::unique_ptr<db::Query> list;
};

} // namespace

Job* attachForeignKeyLookups(
    QTableView* View, const QString& Table, const QString& Database, db::Connection& Connection,
    std::function<void(std::vector<std::unique_ptr<db::Query>> queries)> attached,
    std::function<void(const QString& error)> failed)
{
    if (!View || !View->model())
        return nullptr;
    QStringList headers;
    QAbstractItemModel* model = View->model();
    for (int column = 0; column < model->columnCount(); ++column)
        headers.append(model->headerData(column, Qt::Horizontal).toString());
    QPointer<db::Connection> main(&Connection);
    QThread* const owner = QThread::currentThread();
    using Columns = std::vector<LookupColumn>;
    // A shared pointer keeps the result copyable for the job's callbacks.
    using Result = std::shared_ptr<Columns>;
    return session::readOnReader<Result>(
        Connection, View,
        [Table, Database, headers, main, owner](db::Connection& reader, Job& job) {
            auto columns = std::make_shared<Columns>();
            sqledit::TMyFKS keys;
            try {
                keys = sqledit::loadForeignKeys(reader, Table, Database);
            } catch (const Error&) {
                return columns; // no keys read, no lookups
            }
            for (int column = 0; column < headers.size() && !job.isCancelled(); ++column) {
                const int found = sqledit::findForeignKey(keys, headers[column]);
                if (found < 0)
                    continue;
                const sqledit::ForeignKeyColumn& key = keys[size_t(found)];
                // The list reads again later through the session's readers (a popup opened).
                auto list = std::make_unique<db::Query>(main.data());
                list->setMacroCheck(false);
                list->setReadOnly(true);
                list->setStreamOnReader(true);
                list->setFetchAll(true);
                list->setSql(sqledit::lookupSql(key));
                list->openOn(reader);
                list->moveToThread(owner);
                columns->push_back({column, key.ReferencedColumnIndex, std::move(list)});
            }
            return columns;
        },
        [View, attached = std::move(attached)](Result columns) {
            std::vector<std::unique_ptr<db::Query>> queries;
            for (LookupColumn& c : *columns) {
                View->setItemDelegateForColumn(
                    c.column, new ForeignKeyDelegate(c.list.get(), c.keyColumn, View));
                queries.push_back(std::move(c.list));
            }
            if (attached)
                attached(std::move(queries));
        },
        std::move(failed));
}

} // namespace calvenor::sqledit
