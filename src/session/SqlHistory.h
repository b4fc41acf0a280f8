#pragma once

#include "db/MemTable.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>

namespace calvenor::session {

// The SQL history: the statements run in SQL editors, newest last, in the in-memory table the
// session owns, saved as a whole to "history.vtd" in the history's folder (readable by its
// owner alone). Recording loads the file, trims it to the newest MaxRows rows, drops an older
// copy of the statement, appends it and saves; so the file holds at most MaxRows + 1 rows.
//
// A history that cannot be read or written never stops a statement: addStatement reports the
// failure by its result and by historyFailed, which is emitted once until recording works again.
class SqlHistory : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxRows = 100;
    static constexpr int OwnerLength = 20;
    static constexpr int DateLength = 20;

    // The fields of the history table: "sql" (memo), "owner" (20), "date" (20).
    static QList<db::MemTable::FieldDef> fieldDefs();
    static QString fileNameOf(const QString& directory);

    explicit SqlHistory(QObject* parent = nullptr);

    // The folder of history.vtd; the program's data folder until set.
    void setDirectory(const QString& directory);
    const QString& directory() const { return m_directory; }
    QString fileName() const { return fileNameOf(m_directory); }
    void setTable(db::MemTable* table);
    db::MemTable* table() const { return m_table; }
    // Recording is on ("SQL Trace"); off, addStatement touches nothing.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // Date and time texts of new rows follow this locale (default: the system's).
    void setLocale(const QLocale& locale) { m_locale = locale; }

    // Records sql (trimmed) for owner when enabled. False when the file could not be read or
    // written; lastError() then says why. Never throws for file errors.
    bool addStatement(const QString& sql, const QString& owner);
    QString lastError() const { return m_lastError; }

    // Reads the file into the table (creating an empty file first when there is none).
    // Throws calvenor::Error.
    void loadHistory();
    // Writes the table to the file. Throws calvenor::Error.
    void saveHistory();
    // Deletes the oldest rows until MaxRows remain.
    void trimHistory();
    // Deletes the first row whose "sql", trimmed, equals text (case-sensitive); true when one was.
    bool deleteDuplicate(const QString& text);
    // Replaces an older copy of the statement by a new row at the end.
    void appendStatement(const QString& sql, const QString& owner);

    // The text a new row's "date" gets: short date and long time of the locale, without zone.
    static QString dateText(const QDateTime& when, const QLocale& locale);

signals:
    void historyFailed(const QString& message);

private:
    db::MemTable& checkedTable() const;

    QString m_directory;
    QPointer<db::MemTable> m_table;
    bool m_enabled = false;
    QLocale m_locale = QLocale::system();
    QString m_lastError;
    bool m_failing = false;
};

} // namespace calvenor::session
