#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

// The priority word of LOAD DATA.
enum class BackupPriority
{
    Default,
    LowPriority,
    Concurrent,
};

// What LOAD DATA does with a row whose key is taken.
enum class RestoreDuplicates
{
    Ignore,
    Replace,
    Error,
};

// The characters a separator written as MySQL string-literal text stands for: "\t" (back-slash,
// t) is a tab, "\\" one back-slash, "\n", "\r", "\0", "\Z", "\b" and the escaped quotes as in a
// literal; a back-slash before any other character, or at the end, stands for itself.
QString decodeLiteralText(const QString& text);

// Has the server copy tables into text files of a folder and back: one
// SELECT ... INTO OUTFILE per table, one LOAD DATA ... INFILE per table.
//
// Names are separate names (never a joined list), back-quoted when sent. The folder, the file
// of each table and every separator are sent as string literals escaped by the connection; the
// folder keeps its own "/". The file of table t is the folder + "/" + t (a "/" inside the name
// becomes "_").
//
// `local` loads read the file on this computer: the connection must have been opened with
// Connection::enableLocalFiles(true), and each statement may read only its own table's file.
//
// Threads: runs on the thread of its connection; cancel() may be called from any thread.
class ServerBackup
{
public:
    explicit ServerBackup(db::Connection* connection = nullptr);

    db::Connection* connection() const { return m_connection; }
    void setConnection(db::Connection* connection) { m_connection = connection; }

    // Bare table names; empty: every table (not view) of the connection's current database.
    QStringList tableNames;
    // Bare column names in file order; empty: every column of each table.
    QStringList fields;
    QString path;
    BackupPriority priority = BackupPriority::Default;
    bool local = false;
    RestoreDuplicates duplicates = RestoreDuplicates::Error;
    int ignoreLines = 0;
    // Separators as MySQL string-literal text.
    QString fieldsTerminatedBy = QStringLiteral("\\t");
    QString enclosedBy;
    QString escapedBy = QStringLiteral("\\\\");
    QString linesTerminatedBy = QStringLiteral("\\n");

    // After each load: the table and the server's info text ("Records: 3  Deleted: 0 ...").
    std::function<void(const QString& table, const QString& info)> onTableMsg;
    // Before each table: its number (from 0) and the count.
    std::function<void(const QString& table, int num, int count)> onProgress;

    // The data file of one table.
    QString dataFilePath(const QString& table) const;
    // The statements, as sent.
    QString backupStatement(const QString& table) const;
    QString restoreStatement(const QString& table) const;

    // Throws calvenor::Error (db::DbError for the server's); the tables before a failing one are
    // written or loaded.
    void backup();
    void restore();

    // Stops the running statement and the loop over tables; the run throws soon after.
    void cancel();

private:
    db::Connection& checkedConnection() const;
    QStringList tables() const;
    QString fieldClauses(bool withEscape) const;
    void checkCancel() const;

    QPointer<db::Connection> m_connection;
    std::atomic<bool> m_cancelled{false};
};

} // namespace calvenor::admin
