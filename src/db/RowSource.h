#pragma once

#include "db/DataSetState.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace calvenor::db {

struct Field;

// A data set as a grid shows and edits it: fields, the rows read so far (more on demand), a
// current row, and one pending row while a row is edited or inserted. Query is the one over the
// server; a grid model reads only through this. Row numbers start at 0.
//
// failures (a refused post, a fetch that fails) are thrown as Error; a refused post leaves the
// pending row in Edit or Insert with the typed values.
class RowSource : public QObject
{
    Q_OBJECT
public:
    using State = DataSetState;

    using QObject::QObject;
    ~RowSource() override;

    virtual bool isActive() const = 0;
    virtual int fieldCount() const = 0;
    virtual const Field& field(int index) const = 0;

    // --- rows read so far ---
    virtual int rowCount() const = 0;
    virtual bool isFetchComplete() const = 0;
    // Reads up to `rows` more rows (the source's block when -1); returns how many came.
    virtual int fetchMore(int rows = -1) = 0;
    virtual void fetchAllRows() = 0;
    // Cells of a row (the pending values for the row being edited); a row or column out of
    // range counts as NULL.
    virtual bool isNull(int row, int col) const = 0;
    virtual QVariant value(int row, int col) const = 0;
    virtual QString text(int row, int col) const = 0;

    // --- current row and editing ---
    virtual int recNo() const = 0;
    // Makes `row` current, reading rows up to it when needed; false when there is no such row.
    virtual bool moveTo(int row) = 0;
    virtual State state() const = 0;
    virtual bool canModify() const = 0;
    // Puts a value into the current row's pending copy, starting an edit when browsing.
    virtual void setValue(int col, const QVariant& value) = 0;
    // True while the pending row has a value set since the edit or insert began.
    virtual bool isModified() const { return state() == State::Edit || state() == State::Insert; }
    // Writes the pending row; on failure it stays pending and the error is thrown.
    virtual void post() = 0;
    virtual void cancel() = 0;
    // A new row before the current one; append: after the last one (reading all rows first).
    virtual void insert() = 0;
    virtual void append() = 0;
    // Deletes the current row.
    virtual void remove() = 0;

signals:
    void opened();
    void closed();
    void rowsFetched(int first, int count);
    void fetchCompleted();
    void rowChanged(int row);
    // Each insertion and removal of a row is announced before the rows change and reported
    // after, so that a model can keep its views in step.
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void currentRowChanged(int row);
    void stateChanged(calvenor::db::DataSetState state);
    void controlsEnabled();
};

} // namespace calvenor::db
