/*
 * Presents a data set as a flat Qt table and routes the view's edits back to it. The row and
 * column counts shown are the model's own copies, changed only between Qt's begin and end calls,
 * so a view never sees a count it was not told about. The data set's signals drive those changes,
 * with m_change marking the one under way. Edits, inserts, deletes and fetches run through
 * guarded, which refuses them during a change or a background write and turns an Error into
 * editFailed. With a writer set, startWrite sends the work off and endWrite applies the answer.
 */
#include "sqledit/QueryTableModel.h"

#include "db/Field.h"
#include "db/Query.h"
#include "db/RowSource.h"
#include "platform/Error.h"
#include "sqledit/SqlEditStrings.h"

#include <algorithm>

namespace calvenor::sqledit {

QueryTableModel::QueryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

QueryTableModel::~QueryTableModel() = default;

void QueryTableModel::setSource(db::RowSource* source)
{
    // The old data set's signals are cut first; otherwise its row reports would still alter the
    // counts of the new one, and setting the same source twice would deliver each signal twice.
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        using db::RowSource;
        m_connections = {
            connect(source, &RowSource::opened, this, &QueryTableModel::reset),
            connect(source, &RowSource::closed, this, &QueryTableModel::reset),
            connect(source, &RowSource::rowsFetched, this, &QueryTableModel::takeFetchedRows),
            connect(source, &RowSource::rowAboutToBeInserted, this,
                    &QueryTableModel::onRowAboutToBeInserted),
            connect(source, &RowSource::rowInserted, this, &QueryTableModel::onRowInserted),
            connect(source, &RowSource::rowAboutToBeRemoved, this,
                    &QueryTableModel::onRowAboutToBeRemoved),
            connect(source, &RowSource::rowRemoved, this, &QueryTableModel::onRowRemoved),
            connect(source, &RowSource::rowChanged, this, &QueryTableModel::onRowChanged),
            connect(source, &QObject::destroyed, this, &QueryTableModel::reset),
        };
    }
    reset();
}

db::RowSource* QueryTableModel::source() const
{
    return m_source;
}

void QueryTableModel::setQuery(db::Query* query)
{
    setSource(query);
}

db::Query* QueryTableModel::query() const
{
    return qobject_cast<db::Query*>(m_source.data());
}

// m_change stays set until the end signal has been emitted: a listener that asks for more rows
// (or edits) while a change is announced gets nothing, and the rows stay in step.

void QueryTableModel::reset()
{
    // A reset can start while a listener is still handling another change, so the earlier state is
    // put back at the end instead of None.
    const Change outer = m_change;
    m_change = Change::Resetting;
    beginResetModel();
    ++m_generation;
    // When the data set is being destroyed, m_source is already null here, so the model empties
    // without touching the dying object.
    m_open = m_source && m_source->isActive();
    m_columns = m_open ? m_source->fieldCount() : 0;
    m_rows = m_open ? m_source->rowCount() : 0;
    endResetModel();
    m_change = outer;
}

void QueryTableModel::takeFetchedRows()
{
    if (!m_open || !m_source || m_change != Change::None)
        return;
    const int now = m_source->rowCount();
    if (now <= m_rows)
        return;
    m_change = Change::Fetching;
    // With 50 rows shown and 100 read, rows 50 to 99 are announced; Qt takes both ends as
    // inclusive.
    beginInsertRows(QModelIndex(), m_rows, now - 1);
    m_rows = now;
    endInsertRows();
    m_change = Change::None;
}

void QueryTableModel::onRowAboutToBeInserted(int row)
{
    // row may equal m_rows here, which is an insertion at the end; a removal has to name an
    // existing row.
    if (!m_open || !m_source || m_change != Change::None || row < 0 || row > m_rows)
        return;
    // The state stays Inserting until onRowInserted closes the pair, so fetched rows reported in
    // between are not taken up.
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
    if (!m_open || !m_source || m_change != Change::None || row < 0 || row >= m_rows)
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
    // The count falls between the begin and end calls, as Qt requires, and only for a removal that
    // was announced.
    --m_rows;
    endRemoveRows();
    m_change = Change::None;
}

void QueryTableModel::onRowChanged(int row)
{
    // Without columns, the right-hand index would be built from column -1 and be invalid.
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
    // The check is against the rows announced, so a row the data set has read but the model has
    // not taken up yet is NotLoaded.
    if (!m_open || !m_source || row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return CellState::NotLoaded;
    return m_source->isNull(row, column) ? CellState::Null : CellState::Value;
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
        return QVariant(m_source->text(index.row(), index.column()));
    case Qt::EditRole:
        if (state != CellState::Value)
            return {};
        return m_source->value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // A NULL in a numeric column is still right-aligned; only a cell that is not loaded has no
        // alignment.
        if (state == CellState::NotLoaded || !m_source->field(index.column()).isNumeric())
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
        return m_source->field(section).name;
    // Vertical headers come from Qt's default, which numbers rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QueryTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_open && m_source && !m_writing && m_source->canModify())
        f |= Qt::ItemIsEditable;
    return f;
}

bool QueryTableModel::isEditing() const
{
    return m_source && (m_source->state() == db::RowSource::State::Edit ||
                        m_source->state() == db::RowSource::State::Insert);
}

// Runs an action on the data set and passes on its result. Only Error is caught; any other
// exception goes through to the caller.
template <typename Action> bool QueryTableModel::guarded(Action action)
{
    if (!m_source || !m_open || m_change != Change::None || m_writing)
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
        // A copy, because leavePending may lower it: if an untouched new row 2 is dropped, the
        // target row 5 becomes 4.
        int row = index.row();
        if (isEditing() && m_source->recNo() != row && !leavePending(row))
            return false;
        if (m_source->recNo() != row && !m_source->moveTo(row))
            return false;
        m_source->setValue(index.column(), value);
        return true;
    });
}

bool QueryTableModel::submit()
{
    if (!isEditing() || m_source->state() == db::RowSource::State::Insert)
        return true;
    return post();
}

bool QueryTableModel::post()
{
    if (!isEditing())
        return true;
    return guarded([&] { return postPending(); });
}

bool QueryTableModel::leaveRow(int* row)
{
    if (!isEditing())
        return true;
    // Without a row from the caller, -1 is never below the dropped row, so leavePending leaves it
    // alone.
    int at = row ? *row : -1;
    const bool done = guarded([&] { return leavePending(at); });
    if (row)
        *row = at;
    return done;
}

// Called inside guarded: posts the pending row, or drops a new row nothing was typed into,
// moving `row` up when it was below the dropped one. False when the post went to the
// background writer.
bool QueryTableModel::leavePending(int& row)
{
    if (m_source->state() == db::RowSource::State::Insert && !m_source->isModified()) {
        // The number is read before cancel, since the row is gone afterwards. A target equal to it
        // is not moved and then names the row that took its place.
        const int dropped = m_source->recNo();
        m_source->cancel();
        if (row > dropped)
            --row;
        return true;
    }
    return postPending();
}

// Called inside guarded: posts the row being edited, through the background writer when there
// is one (false: the post is on its way).
bool QueryTableModel::postPending()
{
    if (db::Query* query = backgroundQuery()) {
        std::shared_ptr<db::RowWrite> write = query->beginPost();
        // No write object means there is nothing to send, so the row counts as left.
        if (!write)
            return true;
        startWrite({std::move(write)});
        // Nothing has failed, but the callers must stop here: the row is still pending until
        // endWrite.
        return false;
    }
    m_source->post();
    return true;
}

db::Query* QueryTableModel::backgroundQuery() const
{
    return m_writer ? qobject_cast<db::Query*>(m_source.data()) : nullptr;
}

void QueryTableModel::startWrite(std::vector<std::shared_ptr<db::RowWrite>> writes)
{
    // Set before the signal and the writer call, so a listener that tries to edit at once is
    // refused.
    m_writing = true;
    emit writingChanged(true);
    // Model and query may both be gone when the answer comes, so they are held weakly; the
    // captured copy of writes keeps the write objects alive until then.
    QPointer<QueryTableModel> self(this);
    QPointer<db::Query> query(backgroundQuery());
    m_writer(writes, [self, query, writes](int written, const QString& error) {
        if (self)
            self->endWrite(query, writes, written, error);
    });
}

void QueryTableModel::endWrite(const QPointer<db::Query>& query,
                               const std::vector<std::shared_ptr<db::RowWrite>>& writes,
                               int written, const QString& error)
{
    // Ignores a second answer to the same write.
    if (!m_writing)
        return;
    m_writing = false;
    // If another data set was shown meanwhile, the results are not applied, but the end of writing
    // and an error are still announced.
    if (query && query == m_source) {
        // With three writes and written at 2, the first two are applied and the third is left as
        // it was.
        for (int i = 0; i < written && i < int(writes.size()); ++i)
            query->endWrite(*writes[size_t(i)]);
    }
    emit writingChanged(false);
    if (!error.isEmpty())
        emit editFailed(error, false);
}

void QueryTableModel::revert()
{
    if (isEditing())
        m_source->cancel();
}

bool QueryTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count != 1 || row < 0 || row > m_rows)
        return false;
    return guarded([&] {
        // Leaving comes before the comparison with m_rows, because dropping a new row can lower
        // both numbers.
        if (isEditing() && !leavePending(row))
            return false;
        if (row == m_rows) {
            m_source->append();
        } else {
            m_source->moveTo(row);
            m_source->insert();
        }
        return true;
    });
}

bool QueryTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count != 1 || row < 0 || row >= m_rows)
        return false;
    return removeRowList({row});
}

bool QueryTableModel::removeRowList(QList<int> rows)
{
    // Highest first, so that a delete does not shift the rows still to go: 2, 5, 3, 5 becomes 5,
    // 3, 2.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // After the sort, first is the highest row and last the lowest.
    if (rows.isEmpty() || rows.first() >= m_rows || rows.last() < 0)
        return false;
    return guarded([&] {
        if (isEditing()) {
            if (rows.size() > 1)
                return false; // the pending row is left first
            // Deleting the pending row itself needs no post first. For another row, leavePending
            // corrects the number in the list.
            if (m_source->recNo() != rows.first() && !leavePending(rows.first()))
                return false;
        }
        db::Query* query = backgroundQuery();
        if (!query) {
            for (int row : std::as_const(rows)) {
                // A refused delete throws out of the loop into guarded; the rows deleted before it
                // stay deleted.
                m_source->moveTo(row);
                m_source->remove();
            }
            return true;
        }
        std::vector<std::shared_ptr<db::RowWrite>> writes;
        for (int row : std::as_const(rows)) {
            query->moveTo(row);
            if (std::shared_ptr<db::RowWrite> write = query->beginRemove())
                writes.push_back(std::move(write));
        }
        // An empty batch must not start a write, or the model would block edits with nothing to
        // send.
        if (!writes.empty())
            startWrite(std::move(writes));
        return true;
    });
}

bool QueryTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_open && m_source && m_change == Change::None && !m_fetchPaused &&
           !m_writing && !m_source->isFetchComplete();
}

void QueryTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_fetchPaused)
        return;
    guarded([&] {
        // The reader serves queries only; any other data set is read here, on the calling thread.
        if (m_reader && query())
            m_reader(fetchBlock);
        else
            m_source->fetchMore(fetchBlock);
        return true;
    });
}

void QueryTableModel::fetchAll()
{
    if (m_fetchPaused)
        return;
    guarded([&] {
        // Reads directly even when a background reader is set, so the caller has the rows on
        // return.
        m_source->fetchAllRows();
        return true;
    });
}

QString QueryTableModel::recordText() const
{
    if (!m_source || !m_source->isActive() || m_source->recNo() < 0)
        return text(TextId::RecordUnknown);
    // recNo counts from 0: the first of 50 rows read gives 1 and 50.
    return text(TextId::RecordPosition)
        .arg(QString::number(m_source->recNo() + 1), QString::number(m_source->rowCount()));
}

} // namespace calvenor::sqledit
