#pragma once

#include "import/ImportRow.h"
#include "import/ImportTexts.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace calvenor::importer {

struct ImportFormats;

// Where imported rows go, and what is done with each row.
enum class DestinationKind
{
    DataSet,
    DBGrid,
    ListView,
    StringGrid,
    UserDefined
};
enum class ImportMode
{
    InsertAll,
    InsertNew,
    Update,
    UpdateOrInsert,
    Delete,
    DeleteOrInsert
};
enum class AddType
{
    Append,
    Insert
};

// A failure after which the destination cannot go on (the session was lost, or the server
// undid the open transaction): the run stops instead of going on with rows that would be lost.
class DestinationFailure : public ImportError
{
public:
    using ImportError::ImportError;
};

// The columns and the row operations of one import destination. The importer calls these on its
// own thread, one row at a time: insertRow/editRow/deleteRow start a row's action (edit and
// delete apply to the row the last locate found), writeValue gives the values, postRow writes
// the row and cancelRow drops it.
//
// A destination may queue written rows (postRow returns Queued) and write them in batches; it
// then tells each queued row's outcome, in posting order, through takeCompleted. flush writes
// everything queued and waits for the outcomes.
class Destination : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Settings of one run, given before its first row.
    struct RunSettings
    {
        const ImportFormats* formats = nullptr;
        ImportMode mode = ImportMode::InsertAll;
        AddType addType = AddType::Insert;
        int gridStartRow = -1;
        // Destination columns that the rows write, in row order.
        QList<int> columns;
    };
    enum class PostResult
    {
        Done,
        Queued
    };
    struct Outcome
    {
        bool ok = true;
        QString error; // the row's error text when not ok
    };

    // The destination's column of that name, -1 when none.
    virtual int columnIndex(const QString& name) const = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int index) const = 0;
    // False while the destination cannot take rows (a data set that is not open).
    virtual bool isActive() const { return true; }
    // The row of a string grid that holds the column names, -1 none (other kinds ignore it).
    virtual void setCaptionRow(int row) { Q_UNUSED(row) }

    // Starts and ends a run. endRun(true) writes what is queued and keeps it (commit); false after
    // a DestinationFailure, when nothing more can be written.
    virtual void beginRun(const RunSettings& settings) { Q_UNUSED(settings) }
    virtual void endRun(bool keep) { Q_UNUSED(keep) }
    // Screens showing the destination stop following its changes (for the length of a run).
    virtual void disableUpdates() {}
    virtual void enableUpdates() {}

    // Finds the first row whose columns hold the values; case decides letter case for texts.
    virtual bool locate(const QList<int>& columns, const QStringList& values,
                        bool caseSensitive) = 0;
    // The same with the values as the row holds them (see ImportColumn: kind and NULL), so that
    // a key is read as its writes read it. Destinations that keep texts compare the texts (a
    // NULL as the empty text).
    virtual bool locate(const QList<int>& columns, const QList<ImportColumn>& values,
                        bool caseSensitive)
    {
        QStringList texts;
        texts.reserve(values.size());
        for (const ImportColumn& v : values)
            texts.append(v.isNull ? QString() : v.value);
        return locate(columns, texts, caseSensitive);
    }
    virtual void insertRow() = 0;
    virtual void editRow() = 0;
    virtual void deleteRow() = 0;
    // Throws ImportError when the text cannot be stored in the column.
    virtual void writeValue(int column, const QString& text) = 0;
    // A NULL from a source that tells it from the empty text; destinations without NULL take
    // the empty text.
    virtual void writeNull(int column) { writeValue(column, QString()); }
    // A value read with its type (see ValueKind). Destinations that keep texts take its text.
    virtual void writeTypedValue(int column, const QString& text, ValueKind kind)
    {
        Q_UNUSED(kind)
        writeValue(column, text);
    }
    virtual PostResult postRow() = 0;
    virtual void cancelRow() = 0;

    // True when written rows are kept only by commit() and endRun(true).
    virtual bool hasTransactions() const { return false; }
    // Keeps what was written so far (a commit point of the run).
    virtual void commit() {}
    virtual QList<Outcome> takeCompleted() { return {}; }
    virtual void flush() {}
};

// The destination routines on one destination: its column lookups and the check that it is set.
// `kind` decides the text of the check's error.
void CheckDestination(DestinationKind kind, const Destination* destination);

} // namespace calvenor::importer
