#pragma once

#include "db/Field.h"
#include "db/RowSource.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace calvenor::test {

// A data set held in memory, to drive a grid model without a server. The rows given become
// readable as a query's do: open() reads the first block, fetchMore(n) up to n more, and the end
// counts as reached once a read finds fewer rows than it asked for. Cells are QVariants; an
// invalid QVariant is NULL. Every field is text unless given otherwise.
//
// Editing keeps one pending row as a query does. Posts can be refused and fetches made to fail,
// with an Error of a given text; a refused post leaves the pending row as it was.
class FakeRowSource : public db::RowSource
{
public:
    FakeRowSource(const db::FieldList& fields, const QList<QVariantList>& rows);
    // A field of `type` named `name`.
    static db::Field field(const QString& name, db::FieldType type = db::FieldType::String);

    void open(int firstBlock = 50);
    void close();
    void setReadOnly(bool on) { m_readOnly = on; }
    // While `message` is not empty, post() throws Error(message).
    void refusePosts(const QString& message) { m_refusal = message; }
    // The next fetchMore throws Error(message) and ends the rows, as a failed read does.
    void failNextFetch(const QString& message) { m_fetchFailure = message; }
    // The row counts that fetchMore was asked for, in order.
    const QList<int>& fetchRequests() const { return m_requests; }
    // A row as stored (not the pending values).
    const QVariantList& storedRow(int row) const { return m_rows[row]; }

    bool isActive() const override { return m_state != State::Inactive; }
    int fieldCount() const override { return int(m_fields.size()); }
    const db::Field& field(int index) const override { return m_fields[index]; }
    int rowCount() const override { return int(m_rows.size()); }
    bool isFetchComplete() const override { return m_complete; }
    int fetchMore(int rows = -1) override;
    void fetchAllRows() override;
    bool isNull(int row, int col) const override;
    QVariant value(int row, int col) const override;
    QString text(int row, int col) const override;
    int recNo() const override { return m_current; }
    bool moveTo(int row) override;
    State state() const override { return m_state; }
    bool canModify() const override { return isActive() && !m_readOnly; }
    void setValue(int col, const QVariant& value) override;
    void post() override;
    void cancel() override;
    void insert() override;
    void append() override;
    void remove() override;

private:
    int read(int rows);
    const QVariantList* rowAt(int row) const;
    void setState(State state);

    db::FieldList m_fields;
    QList<QVariantList> m_given;
    QList<QVariantList> m_rows; // rows read so far
    int m_unread = 0;           // index into m_given of the next row to read
    bool m_complete = true;
    State m_state = State::Inactive;
    int m_current = -1;
    QVariantList m_pending;
    int m_editIndex = -1;
    bool m_readOnly = false;
    QString m_refusal;
    QString m_fetchFailure;
    QList<int> m_requests;
};

} // namespace calvenor::test
