/*
 * Plays a query over rows held in memory: reads copy rows from the given list into the readable
 * list and signal each step as a real data set would. An edit or insert works on one pending row,
 * which reads return in place of the stored one until post() writes it back or cancel() drops it.
 * The given list is never changed, so opening again starts from the original rows and loses
 * earlier edits.
 */
#include "FakeRowSource.h"

#include "platform/Error.h"

#include <climits>
#include <utility>

namespace calvenor::test {

FakeRowSource::FakeRowSource(const db::FieldList& fields, const QList<QVariantList>& rows)
    : m_fields(fields), m_given(rows)
{
}

db::Field FakeRowSource::field(const QString& name, db::FieldType type)
{
    db::Field f;
    f.name = name;
    f.originalName = name;
    f.type = type;
    return f;
}

void FakeRowSource::open(int firstBlock)
{
    close();
    m_unread = 0;
    m_complete = false;
    setState(State::Browse);
    read(firstBlock);
    m_current = m_rows.isEmpty() ? -1 : 0;
    emit opened();
}

void FakeRowSource::close()
{
    const bool wasActive = isActive();
    m_rows.clear();
    m_complete = true;
    m_current = -1;
    m_editIndex = -1;
    m_state = State::Inactive;
    if (wasActive)
        emit closed();
}

// Reaching the end shows only when a read falls short. With 100 rows and blocks of 50, two reads
// leave the set incomplete and a third, finding 0 rows, completes it; with 120 rows the third
// finds 20 and completes it.
int FakeRowSource::read(int rows)
{
    const int first = rowCount();
    const int count = qMin<qsizetype>(rows, m_given.size() - m_unread);
    for (int i = 0; i < count; ++i)
        m_rows.append(m_given[m_unread++]);
    if (count < rows) {
        m_complete = true;
        emit fetchCompleted();
    }
    if (count)
        emit rowsFetched(first, count);
    return count;
}

int FakeRowSource::fetchMore(int rows)
{
    // Recorded before the checks, so requests made after the end, or ones that fail, are listed
    // too.
    m_requests.append(rows);
    if (m_complete)
        return 0;
    if (!m_fetchFailure.isEmpty()) {
        // Cleared as it is taken, so the failure happens once; later calls return 0 because the
        // rows count as complete.
        const QString message = std::exchange(m_fetchFailure, QString());
        m_complete = true;
        emit fetchCompleted();
        throw Error(message);
    }
    return read(rows < 0 ? 50 : rows);
}

// Reads directly instead of through fetchMore, so it neither records a request nor triggers a
// prepared failure.
void FakeRowSource::fetchAllRows()
{
    if (!m_complete)
        read(INT_MAX);
}

// The returned pointer holds only until the rows or the pending row change; null means there is no
// such row.
const QVariantList* FakeRowSource::rowAt(int row) const
{
    if (row == m_editIndex && (m_state == State::Edit || m_state == State::Insert))
        return &m_pending;
    return row >= 0 && row < rowCount() ? &m_rows[row] : nullptr;
}

bool FakeRowSource::isNull(int row, int col) const
{
    const QVariantList* r = rowAt(row);
    return !r || col < 0 || col >= r->size() || !r->at(col).isValid();
}

QVariant FakeRowSource::value(int row, int col) const
{
    return isNull(row, col) ? QVariant() : rowAt(row)->at(col);
}

QString FakeRowSource::text(int row, int col) const
{
    return isNull(row, col) ? QString() : rowAt(row)->at(col).toString();
}

bool FakeRowSource::moveTo(int row)
{
    // Fetches 50 rows at a time until the row is there or the rows end: with 50 read, row 120
    // takes two fetches, to 100 and 150.
    while (row >= rowCount() && !m_complete)
        fetchMore();
    if (row < 0 || row >= rowCount())
        return false;
    m_current = row;
    emit currentRowChanged(row);
    return true;
}

void FakeRowSource::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void FakeRowSource::setValue(int col, const QVariant& value)
{
    if (m_state == State::Browse) {
        if (!canModify() || m_current < 0)
            throw Error(QStringLiteral("This data set cannot be modified"));
        // The first change to a browsed row starts the edit on a copy, leaving the stored row
        // intact for cancel().
        m_pending = m_rows[m_current];
        m_editIndex = m_current;
        setState(State::Edit);
    }
    if (m_state != State::Edit && m_state != State::Insert)
        throw Error(QStringLiteral("The data set is not in edit or insert mode"));
    // Nulls of any type become an invalid QVariant, the one form isNull() recognises.
    m_pending[col] = value.isNull() ? QVariant() : value;
    emit rowChanged(m_editIndex);
}

void FakeRowSource::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // Checked before anything changes, so a refused row stays pending and can be posted again or
    // cancelled.
    if (!m_refusal.isEmpty())
        throw Error(m_refusal);
    m_rows[m_editIndex] = m_pending;
    const int row = std::exchange(m_editIndex, -1);
    setState(State::Browse);
    emit rowChanged(row);
}

void FakeRowSource::cancel()
{
    const int row = std::exchange(m_editIndex, -1);
    if (m_state == State::Insert) {
        emit rowAboutToBeRemoved(row);
        m_rows.removeAt(row);
        setState(State::Browse);
        emit rowRemoved(row);
        // Keeps the current row in range: cancelling a row appended to 3 rows moves it from 3 to
        // 2, and with no rows left it becomes -1.
        m_current = qMin(m_current, rowCount() - 1);
    } else if (m_state == State::Edit) {
        setState(State::Browse);
        emit rowChanged(row);
    }
}

void FakeRowSource::insert()
{
    if (!canModify())
        throw Error(QStringLiteral("This data set cannot be modified"));
    // Stores an open edit first; if that is refused, the exception stops the insert before any row
    // is added.
    post();
    const int at = m_current < 0 ? rowCount() : m_current;
    emit rowAboutToBeInserted(at);
    // An all-null placeholder holds the row's place, so row numbers and count already include it
    // while its values are pending.
    m_rows.insert(at, QVariantList(fieldCount()));
    m_pending = m_rows[at];
    m_editIndex = at;
    setState(State::Insert);
    emit rowInserted(at);
    m_current = at;
}

void FakeRowSource::append()
{
    post();
    fetchAllRows();
    // With no current row, insert() places the new one after the last, which is why the remaining
    // rows are fetched first.
    m_current = -1;
    insert();
}

void FakeRowSource::remove()
{
    // A row never posted is removed by cancelling it; going on would delete a stored row as well.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (m_current < 0)
        throw Error(QStringLiteral("There is no row to delete"));
    const int row = m_current;
    emit rowAboutToBeRemoved(row);
    m_rows.removeAt(row);
    emit rowRemoved(row);
    m_current = qMin(m_current, rowCount() - 1);
}

} // namespace calvenor::test
