/*
 * Implements the importer's Destination on plain lists, so a test can set how writes behave and
 * then read back what arrived. insertRow or editRow opens the buffer m_row, writeValue fills it,
 * and postRow writes it to rows or, for inserts with batchSize set, puts it in m_queue. flush
 * empties that queue into rows and notes an Outcome per row, which takeCompleted hands over.
 * locate picks the row that editRow and deleteRow work on, so it has to succeed before either of
 * them.
 */
#pragma once

#include "import/ImportDestination.h"

#include <QStringList>

namespace calvenor::importer::test {

// A destination table in memory: named columns and rows of texts, for running the importer
// without a server. It can queue inserts in batches and keep them only at commits, the way a
// server table behaves, and fail chosen rows.
class MemoryDestination : public Destination
{
public:
    explicit MemoryDestination(QStringList columns) : m_columns(std::move(columns)) {}

    QList<QStringList> rows;    // the rows as they stand
    int batchSize = 0;          // >0: inserts are queued and written this many at a time
    bool transactional = false; // rows count as kept only after commit() / endRun(true)
    QString failValue;          // a row holding this value fails when written
    // Edits, deletes and inserts share this count. With 2, the first two writes pass and the third
    // throws.
    int fatalAfterWrites = -1;  // >=0: the write after this many fails the whole destination
    int commits = 0;
    int keptRows = 0; // rows at the last commit
    bool began = false, ended = false, endedKeep = false;
    int disabled = 0;

    int columnIndex(const QString& name) const override
    {
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    int columnCount() const override { return int(m_columns.size()); }
    QString columnName(int index) const override { return m_columns.value(index); }

    void beginRun(const RunSettings&) override { began = true; }
    void endRun(bool keep) override
    {
        ended = true;
        endedKeep = keep;
        if (keep) {
            flush();
            keptRows = int(rows.size());
        } else if (transactional) {
            rows = rows.mid(0, m_keptAtCommit);
        }
    }
    void disableUpdates() override { ++disabled; }
    void enableUpdates() override { --disabled; }
    bool hasTransactions() const override { return transactional; }

    bool locate(const QList<int>& columns, const QStringList& values, bool caseSensitive) override
    {
        // Queued inserts must be in rows before the search, or a key inserted earlier in the same
        // batch would not be found.
        flush();
        const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (int r = 0; r < rows.size(); ++r) {
            bool match = true;
            // With no columns given the loop does not run, so the first row matches.
            for (int k = 0; k < columns.size() && match; ++k)
                match = rows[r].value(columns[k]).compare(values.value(k), cs) == 0;
            if (match) {
                m_current = r;
                return true;
            }
        }
        return false;
    }
    void insertRow() override
    {
        m_row = QStringList(m_columns.size());
        // The value -1 tells postRow that this is an insert; cells not written stay null strings.
        m_editing = -1;
        m_active = true;
    }
    void editRow() override
    {
        m_row = rows.value(m_current);
        m_editing = m_current;
        m_active = true;
    }
    void deleteRow() override
    {
        failIfFatal();
        rows.removeAt(m_current);
    }
    void writeValue(int column, const QString& text) override
    {
        if (m_active && column >= 0 && column < m_row.size())
            m_row[column] = text;
    }
    PostResult postRow() override
    {
        // Closed before the checks below can throw, so a refused row takes no further writeValue.
        m_active = false;
        if (m_editing >= 0) {
            failIfFatal();
            if (!failValue.isEmpty() && m_row.contains(failValue))
                throw ImportError(QStringLiteral("refused: ") + m_row.join(QLatin1Char(',')));
            rows[m_editing] = m_row;
            return PostResult::Done;
        }
        // The result is Queued even when this row fills the batch and is written at once, so a
        // refusal does not throw here but comes through takeCompleted. With batchSize 3, the third
        // insert writes all three.
        if (batchSize > 0) {
            m_queue.append(m_row);
            if (m_queue.size() >= batchSize)
                flush();
            return PostResult::Queued;
        }
        failIfFatal();
        if (!failValue.isEmpty() && m_row.contains(failValue))
            throw ImportError(QStringLiteral("refused: ") + m_row.join(QLatin1Char(',')));
        rows.append(m_row);
        return PostResult::Done;
    }
    void cancelRow() override { m_active = false; }
    void commit() override
    {
        flush();
        ++commits;
        m_keptAtCommit = int(rows.size());
        keptRows = m_keptAtCommit;
    }
    QList<Outcome> takeCompleted() override { return std::exchange(m_completed, {}); }
    void flush() override
    {
        // The queue is emptied before the first write, so if failIfFatal throws midway the rest of
        // the batch is gone and a later flush does not write it again.
        for (const QStringList& row : std::exchange(m_queue, {})) {
            failIfFatal();
            if (!failValue.isEmpty() && row.contains(failValue)) {
                m_completed.append(
                    Outcome{false, QStringLiteral("refused: ") + row.join(QLatin1Char(','))});
            } else {
                rows.append(row);
                m_completed.append(Outcome{});
            }
        }
    }

private:
    void failIfFatal()
    {
        if (fatalAfterWrites >= 0 && m_writes++ >= fatalAfterWrites) {
            // A lost connection takes back the rows appended since the last commit, as a server
            // would roll back an open transaction.
            if (transactional)
                rows = rows.mid(0, m_keptAtCommit);
            throw DestinationFailure(QStringLiteral("2013 Lost connection to server during query"));
        }
    }

    QStringList m_columns;
    QStringList m_row;
    bool m_active = false;
    int m_editing = -1;
    int m_current = -1;
    int m_writes = 0;
    int m_keptAtCommit = 0;
    QList<QStringList> m_queue;
    QList<Outcome> m_completed;
};

} // namespace calvenor::importer::test
