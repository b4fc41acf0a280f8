#pragma once

#include "db/DataSetState.h"
#include "db/Field.h"
#include "db/Row.h"

#include <deque>

namespace calvenor::db {

// The rows of a data set read so far, in order (row numbers start at 0), with the current row and
// the one row being edited or inserted.
//
// A forward-only reader lets go of rows it has passed: rows before firstKept() are gone, and the
// rows after them keep their numbers. While a row is edited or inserted, rowAt() gives its
// pending copy and storedRow() the row as it was read.
class RowBuffer
{
public:
    // --- fields and rows ---
    const FieldList& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    // Starts over with these fields and rows, no current row and nothing pending (the state stays
    // as it is).
    void reset(FieldList fields, std::deque<Row> rows, bool complete);
    // No fields, no rows, no current row; the state is Inactive.
    void clear();

    int rowCount() const { return m_firstKept + int(m_rows.size()); }
    int firstKept() const { return m_firstKept; }
    // True when no more rows will come.
    bool isComplete() const { return m_complete; }
    void setComplete(bool complete) { m_complete = complete; }

    void append(const RowCells& cells)
    {
        m_rows.emplace_back(cells.cells, cells.lengths, cells.count);
    }
    void append(Row&& row) { m_rows.push_back(std::move(row)); }
    // Lets go of every row kept; the next row read is numbered rowCount().
    void dropKept();
    // Counts one row that was handed on without being kept (only when none are kept).
    void countPassed() { ++m_firstKept; }
    // Lets go of the rows before `row`.
    void dropBefore(int row);

    // The row as shown (the pending copy while it is edited or inserted); nullptr when it is not
    // kept.
    const Row* rowAt(int row) const;
    // The row as read; it must be kept.
    const Row& storedRow(int row) const { return m_rows[size_t(row - m_firstKept)]; }
    void insertRow(int row, Row cells);
    void removeRow(int row);

    // --- current row ---
    int current() const { return m_current; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Makes `row` current, off both ends.
    void setCurrent(int row);
    // The current row number only (after rows went away under it).
    void setCurrentIndex(int row) { m_current = row; }
    void setEof(bool on) { m_eof = on; }
    void setBof(bool on) { m_bof = on; }
    // On the first row (or none), at the start; at the end too when there are no rows.
    void toFirst();

    // --- the row being edited or inserted ---
    DataSetState state() const { return m_state; }
    // False when the state was this one already.
    bool setState(DataSetState state);
    bool isEditing() const
    {
        return m_state == DataSetState::Edit || m_state == DataSetState::Insert;
    }
    int editIndex() const { return m_editIndex; }
    const Row& pendingRow() const { return m_pending; }
    const QList<bool>& changedColumns() const { return m_changed; }
    // `cells` become the pending row for `row`; no column counts as changed yet.
    void beginEdit(int row, Row cells);
    void setPendingNull(int col);
    void setPendingCell(int col, QByteArrayView bytes);
    // Every cell of the pending row at once (the row as read back); the changed columns stay.
    void setPendingRow(Row cells) { m_pending = std::move(cells); }
    // Stores the pending row as the row read and lets go of it (the state stays as it is).
    void keepPending();
    // Lets go of the pending row without storing it.
    void dropPending() { m_editIndex = -1; }

private:
    FieldList m_fields;
    std::deque<Row> m_rows;
    int m_firstKept = 0;
    bool m_complete = true;

    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;

    DataSetState m_state = DataSetState::Inactive;
    Row m_pending;
    int m_editIndex = -1;
    QList<bool> m_changed;
};

} // namespace calvenor::db
