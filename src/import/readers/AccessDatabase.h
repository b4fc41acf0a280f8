#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace calvenor::importer {

// A Microsoft Access database (.mdb, .accdb) read through mdbtools' library, which runs in a
// helper process (calvenor-access-reader) so that a damaged file cannot bring the program down:
// its tables and saved queries, and the rows of a table or of a query written by the user
// (one-table SELECT statements, which is what the library evaluates). Saved queries are listed,
// but the library cannot run them: opening one throws "not supported by the reader". Date-time
// values are converted here over the whole range Access keeps (years 100 to 9999). Failures
// throw ImportError with the library's message, or say that the reader stopped on a damaged
// file; the database password, which the library does not check, never appears in one.
class AccessDatabase
{
public:
    enum class ObjectKind
    {
        Table,
        Query
    };
    struct Object
    {
        QString name;
        ObjectKind kind = ObjectKind::Table;
    };
    enum class ColumnKind
    {
        Plain,
        DateTime,
        Memo, // memo and OLE values keep their blanks and line breaks
        Boolean,
        Number,
    };
    struct Column
    {
        QString name;
        int type = 0; // the library's column type
        ColumnKind kind = ColumnKind::Plain;
    };

    // Asked while the helper is waited for; when it says stop, the helper is ended and the wait
    // throws ImportError ("... was cancelled").
    using StopCheck = std::function<bool()>;

    // Opens the file; throws when it is missing or not a database.
    explicit AccessDatabase(const QString& fileName, const QString& password = {},
                            StopCheck stop = {});
    ~AccessDatabase();
    AccessDatabase(const AccessDatabase&) = delete;
    AccessDatabase& operator=(const AccessDatabase&) = delete;

    QString fileName() const { return m_fileName; }
    // The user tables (system tables left out), then the saved queries, each in catalog order.
    const QList<Object>& objects() const { return m_objects; }
    QStringList tableNames() const;
    // The kind of the object of that name (ignoring case); false when there is none.
    bool findObject(const QString& name, Object& found) const;

    // Starts reading a table by its name (no SQL is built from it) or a query text.
    void openTable(const QString& name);
    void openQuery(const QString& sql);
    void close();
    const QList<Column>& columns() const { return m_columns; }
    QStringList columnNames() const;
    int columnIndex(const QString& name) const; // ignoring case, -1 when none

    // Moves to the next row; false at the end.
    bool fetch();
    bool isNull(int column) const;
    // The value as text: numbers and texts as the library gives them, date-times as
    // "yyyy-MM-dd HH:mm:ss", memos whole.
    QString text(int column) const;
    // The date-time of a DateTime column (invalid for a null, and for a value that is no
    // date-time of the years Access keeps: text() then gives what the file holds).
    QDateTime dateTime(int column) const;

    // Days since 30 December 1899 (the fraction the time of day) as a date-time in UTC, to the
    // nearest second; invalid outside the years 100 to 9999.
    static QDateTime fromSerial(double serial);

private:
    void openRows(const QStringList& helperArguments);

    struct State;
    std::unique_ptr<State> m_state;
    QString m_fileName;
    StopCheck m_stop;
    QList<Object> m_objects;
    QList<Column> m_columns;
};

} // namespace calvenor::importer
