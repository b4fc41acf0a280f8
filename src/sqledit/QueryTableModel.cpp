#include "sqledit/QueryTableModel.h"

#include "db/Connection.h" // before Query.h, which needs it complete
#include "db/Query.h"
#include "platform/Error.h"
#include "resources/sqledit/SqlEditStrings.h"

namespace calvenor::sqledit {

QueryTableModel::QueryTableModel(QObject* parent) : QAbstractTableModel(parent)
{
}

QueryTableModel::~QueryTableModel() = default;

void QueryTableModel::setQuery(db::Query* query)
{
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_query = query;
    if (query) {
        using db::Query;
        m_connections = {
            connect(query, &Query::opened, this, &QueryTableModel::reset),
            connect(query, &Query::closed, this, &QueryTableModel::reset),
            connect(query, &Query::rowsFetched, this, &QueryTableModel::takeFetchedRows),
            connect(query, &Query::rowAboutToBeInserted, this,
                    &QueryTableModel::onRowAboutToBeInserted),
            connect(query, &Query::rowInserted, this, &QueryTableModel::onRowInserted),
            connect(query, &Query::rowAboutToBeRemoved, this,
                    &QueryTableModel::onRowAboutToBeRemoved),
            connect(query, &Query::rowRemoved, this, &QueryTableModel::onRowRemoved),
            connect(query, &Query::rowChanged, this, &QueryTableModel::onRowChanged),
            connect(query, &QObject::destroyed, this, &QueryTableModel::reset),
        };
    }
    reset();
}

db::Query* QueryTableModel::query() const
{
    return m_query;
}

// m_change stays set until the end signal has been emitted: a listener that asks for more rows
// (or edits) while a change is announced gets nothing, and the rows stay in step.

void QueryTableModel::reset()
{
    const Change outer = m_change;
    m_change = Change::Resetting;
    beginResetModel();
    ++m_generation;
    m_open = m_query && m_query->isActive();
    m_columns = m_open ? m_query->fieldCount() : 0;
    m_rows = m_open ? m_query->rowCount() : 0;
    endResetModel();
    m_change = outer;
}

void QueryTableModel::takeFetchedRows()
{
    if (!m_open || !m_query || m_change != Change::None)
        return;
    const int now = m_query->rowCount();
    if (now <= m_rows)
        return;
    m_change = Change::Fetching;
    beginInsertRows(QModelIndex(), m_rows, now - 1);
    m_rows = now;
    endInsertRows();
    m_change = Change::None;
}

void QueryTableModel::onRowAboutToBeInserted(int row)
{
    if (!m_open || !m_query || m_change != Change::None || row < 0 || row > m_rows)
        return;
    m_change = Change::Inserting;
    beginInsertRows(QModelIndex(), row, row);
}

void QueryTableModel::onRowInserted(int row)
{
    if (m_change != Change::Inserting) {
        if (m_open && m_change == Change::None)
            reset(); // an insertion nobody announced: show the rows as they are now
        return;
    }
    ++m_rows;
    endInsertRows();
    m_change = Change::None;
}

void QueryTableModel::onRowAboutToBeRemoved(int row)
{
    if (!m_open || !m_query || m_change != Change::None || row < 0 || row >= m_rows)
        return;
    m_change = Change::Removing;
    beginRemoveRows(QModelIndex(), row, row);
}

void QueryTableModel::onRowRemoved(int row)
{
    if (m_change != Change::Removing) {
        if (m_open && m_change == Change::None)
            reset();
        return;
    }
    --m_rows;
    endRemoveRows();
    m_change = Change::None;
}

void QueryTableModel::onRowChanged(int row)
{
    if (m_open && row >= 0 && row < m_rows && m_columns > 0)
        emit dataChanged(index(row, 0), index(row, m_columns - 1));
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QueryTableModel::CellState QueryTableModel::cellState(int row, int column) const
{
    if (!m_open || !m_query || row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return CellState::NotLoaded;
    return m_query->isNull(row, column) ? CellState::Null : CellState::Value;
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const CellState state = cellState(index.row(), index.column());
    switch (role) {
    case CellStateRole:
        return int(state);
    case Qt::DisplayRole:
        if (state != CellState::Value)
            return {};
        return QVariant(m_query->text(index.row(), index.column()));
    case Qt::EditRole:
        if (state != CellState::Value)
            return {};
        return m_query->value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (state == CellState::NotLoaded || !m_query->field(index.column()).isNumeric())
            return {};
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_columns)
        return m_query->field(section).name;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QueryTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_open && m_query && m_query->canModify())
        f |= Qt::ItemIsEditable;
    return f;
}

bool QueryTableModel::isEditing() const
{
    return m_query && (m_query->state() == db::Query::State::Edit ||
                       m_query->state() == db::Query::State::Insert);
}

template <typename Action>
bool QueryTableModel::guarded(Action action)
{
    if (!m_query || !m_open || m_change != Change::None)
        return false;
    try {
        return action();
    } catch (const Error& e) {
        emit editFailed(e.message(), e.isReported());
        return false;
    }
}

bool QueryTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows)
        return false;
    return guarded([&] {
        const int row = index.row();
        if (isEditing() && m_query->recNo() != row)
            m_query->post();
        if (m_query->recNo() != row && !m_query->moveTo(row))
            return false;
        m_query->setValue(index.column(), value);
        return true;
    });
}

bool QueryTableModel::submit()
{
    if (!isEditing())
        return true;
    return guarded([&] {
        m_query->post();
        return true;
    });
}

void QueryTableModel::revert()
{
    if (isEditing())
        m_query->cancel();
}

bool QueryTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count != 1 || row < 0 || row > m_rows)
        return false;
    return guarded([&] {
        if (isEditing())
            m_query->post();
        if (row == m_rows) {
            m_query->append();
        } else {
            m_query->moveTo(row);
            m_query->insert();
        }
        return true;
    });
}

bool QueryTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count != 1 || row < 0 || row >= m_rows)
        return false;
    return guarded([&] {
        if (isEditing() && m_query->recNo() != row)
            m_query->post();
        m_query->moveTo(row);
        m_query->remove();
        return true;
    });
}

bool QueryTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_open && m_query && m_change == Change::None &&
           !m_fetchPaused && !m_query->isFetchComplete();
}

void QueryTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_fetchPaused)
        return;
    guarded([&] {
        m_query->fetchMore(FetchBlock);
        return true;
    });
}

void QueryTableModel::fetchAll()
{
    if (m_fetchPaused)
        return;
    guarded([&] {
        m_query->fetchAllRows();
        return true;
    });
}

QString QueryTableModel::recordText() const
{
    if (!m_query || !m_query->isActive() || m_query->recNo() < 0)
        return text(TextId::RecordUnknown);
    return text(TextId::RecordPosition)
        .arg(QString::number(m_query->recNo() + 1), QString::number(m_query->rowCount()));
}

} // namespace calvenor::sqledit
