/*
 * Keeps the rows read so far in a deque and the edited row apart from them. A row number less
 * m_firstKept is the deque index, so rows can go from the front without renumbering the rest. An
 * edit runs from beginEdit() through the setPending calls to keepPending() or dropPending(), while
 * the state is set separately with setState().
 */
#include "db/RowBuffer.h"

namespace calvenor::db {

void RowBuffer::reset(FieldList fields, std::deque<Row> rows, bool complete)
{
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    m_firstKept = 0;
    m_complete = complete;
    m_current = -1;
    m_eof = m_bof = true;
    m_editIndex = -1;
    m_changed = QList<bool>(m_fields.size(), false);
}

void RowBuffer::clear()
{
    reset({}, {}, true);
    m_state = DataSetState::Inactive;
}

void RowBuffer::dropKept()
{
    // Taken before clear(), because rowCount() includes the rows still in the deque.
    m_firstKept = rowCount();
    m_rows.clear();
}

void RowBuffer::dropBefore(int row)
{
    while (m_firstKept < row && !m_rows.empty()) {
        m_rows.pop_front();
        ++m_firstKept;
    }
}

const Row* RowBuffer::rowAt(int row) const
{
    if (row == m_editIndex && isEditing())
        return &m_pending;
    // With m_firstKept at 100, row 103 is index 3 and row 99 gives -1, a row let go.
    const int i = row - m_firstKept;
    if (i < 0 || i >= int(m_rows.size()))
        return nullptr;
    return &m_rows[size_t(i)];
}

void RowBuffer::insertRow(int row, Row cells)
{
    m_rows.insert(m_rows.begin() + (row - m_firstKept), std::move(cells));
}

void RowBuffer::removeRow(int row)
{
    m_rows.erase(m_rows.begin() + (row - m_firstKept));
}

void RowBuffer::setCurrent(int row)
{
    m_current = row;
    m_eof = false;
    m_bof = false;
}

void RowBuffer::toFirst()
{
    m_current = rowCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = rowCount() == 0;
}

bool RowBuffer::setState(DataSetState state)
{
    if (m_state == state)
        return false;
    m_state = state;
    return true;
}

void RowBuffer::beginEdit(int row, Row cells)
{
    m_pending = std::move(cells);
    m_editIndex = row;
    m_changed = QList<bool>(m_fields.size(), false);
}

void RowBuffer::setPendingNull(int col)
{
    m_pending.setNull(col);
    m_changed[col] = true;
}

void RowBuffer::setPendingCell(int col, QByteArrayView bytes)
{
    m_pending.setCell(col, bytes);
    m_changed[col] = true;
}

void RowBuffer::keepPending()
{
    // Copied, not moved, so pendingRow() still has its cells afterwards. The edited row must be
    // one that is kept.
    m_rows[size_t(m_editIndex - m_firstKept)] = m_pending;
    m_editIndex = -1;
}

} // namespace calvenor::db
