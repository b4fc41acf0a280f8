#pragma once

#include "db/ServerDialect.h"

#include <QByteArray>
#include <QFlags>
#include <QPointer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class QIODevice;

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

// The sections a dump writes, in this fixed order: database, users, stored routines, then the
// tables (structure, data and triggers of each; views after the tables).
enum class DumpObject : unsigned
{
    Database = 1,
    Users = 2,
    StoredProcs = 4,
    Tables = 8,
    Data = 16,
};
Q_DECLARE_FLAGS(TMyDumpObjects, DumpObject)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMyDumpObjects)

// What each section holds.
struct DumpOptions
{
    bool AddDrop = true;        // DROP before CREATE, USE in the database section, TRUNCATE
                                // before data when the structure is not written
    bool AddLock = true;        // LOCK TABLES ... WRITE / UNLOCK TABLES around a table's rows
    bool DisableKeys = false;   // ALTER TABLE ... DISABLE KEYS / ENABLE KEYS around the rows
    bool UseExtSyntax = true;   // many rows per INSERT
    bool UseDelayedIns = false; // INSERT DELAYED, where the table's engine takes it
    bool GenerateHeader = true; // the script header and a comment block before each object
    // A script that a plain command-line client restores: it sets the character set, the time
    // zone its TIMESTAMP values are written in, the sql_mode and the checks at the start and
    // puts them back at the end, and wraps routines and triggers in DELIMITER lines with their
    // own sql_mode. Off: the bare CREATE texts, for showing an object's definition.
    bool ClientScript = true;
    // The script makes the dumped database (Database(), else the connection's current one) the
    // current one before its routines and tables, so a restore fills that database and no
    // other. Without it the objects go into whatever database the restoring session is in.
    bool UseDatabase = false;

    bool operator==(const DumpOptions&) const = default;
};

class DumpWriter;
class DumpOutput;
class DumpRun;

// Progress of a dump: the object being written, its number (from 0) and the count of objects
// of its section, and how far through its rows the dump is (0..100).
using TMyBackupProgressEvent = std::function<void(DumpWriter& sender, const QString& tableName,
                                                  int tableNum, int tableCount, int percent)>;

// Writes databases, users, stored routines, tables, views, triggers and table data of one
// server as an SQL script.
//
// All reads run through the connection given; a dump that writes data reads inside one
// transaction started WITH CONSISTENT SNAPSHOT (unless the session already has one open), so the
// tables are dumped as of one moment. While it runs, the session's sql_mode (and, for a client
// script, its time zone) are switched and then put back.
//
// Threads: a dump runs on the thread that owns its connection; cancel() may be called from any
// other thread and stops the running statement. The progress callback runs on the dump's thread.
class DumpWriter
{
public:
    explicit DumpWriter(db::Connection* connection = nullptr);
    ~DumpWriter();
    DumpWriter(const DumpWriter&) = delete;
    DumpWriter& operator=(const DumpWriter&) = delete;

    // The connection to dump from; cleared when that connection is destroyed.
    db::Connection* Connection() const;
    void setConnection(db::Connection* connection);

    TMyDumpObjects objects() const { return m_objects; }
    void setObjects(TMyDumpObjects objects) { m_objects = objects; }

    DumpOptions& options() { return m_options; }
    const DumpOptions& options() const { return m_options; }
    void setOptions(const DumpOptions& options) { m_options = options; }

    // The script of the last backup() into the list, one item per line; a definition read from
    // the server is one item with its own line breaks.
    const QStringList& SQL() const { return m_sql; }
    // Takes the lines of `lines` unless the texts are the same already.
    void setSQL(const QStringList& lines);
    // The script as one text, lines joined with lineBreak().
    QString Text() const;

    // Names of tables (and views) to dump, "name" or "db.name", each part bare or quoted with
    // back-quotes, double or single quotes. Empty: every table and view of Database().
    QString tableNames() const;
    void setTableNames(const QString& names);
    // Names of stored procedures and functions, as tableNames. Empty: every routine of
    // Database().
    QString storedProcNames() const;
    void setStoredProcNames(const QString& names);
    // The same lists as separate names, each given as its parts ({"t"} or {"db", "t"}, bare):
    // a name holding "," or ";" stays one name.
    const QList<QStringList>& tableNameList() const { return m_tableNames; }
    void setTableNameList(const QList<QStringList>& names) { m_tableNames = names; }
    const QList<QStringList>& storedProcNameList() const { return m_procNames; }
    void setStoredProcNameList(const QList<QStringList>& names) { m_procNames = names; }

    // The database the script is about: its database section, and where the tables and
    // routines are listed when no names are given. Empty: the connection's current database.
    QString Database() const { return m_database; }
    void setDatabase(const QString& name) { m_database = name; }

    bool debug() const { return m_debug; }
    void setDebug(bool on) { m_debug = on; }

    void setOnBackupProgress(TMyBackupProgressEvent event) { m_onProgress = std::move(event); }

    // A script that replaces each table only once its copy is complete, for a transfer whose
    // run may stop half way. With the structure, the table is created and filled under
    // stagingName() (without its foreign keys, whose names are unique in a database), then the
    // old table is dropped, the copy renamed to the table's name and the foreign keys added,
    // then its triggers are created. With the rows alone, the old rows are deleted and the new
    // ones written in one transaction (autocommit off, no DISABLE KEYS, which would commit).
    bool replaceWhenComplete() const { return m_replaceWhenComplete; }
    void setReplaceWhenComplete(bool on) { m_replaceWhenComplete = on; }
    // The name a table is copied under before it replaces `table`: the one given for it (by a
    // caller that made sure the target holds no table of that name), else "#copy#<table>". The
    // script creates it without dropping anything of that name first: a table that is there
    // already stops the copy.
    QString stagingName(const QString& table) const;
    void setStagingNames(QHash<QString, QString> names) { m_stagingNames = std::move(names); }

    // The server the script is written for, when known (a transfer's target): sql_mode names
    // it does not know are left out, collations it lacks are mapped to its nearest ones and,
    // where CHECK names are unique in a database, a staged table gets its checks after the
    // swap as it gets its foreign keys. Unknown (a script file): a routine's or trigger's
    // modes that MySQL 8 removed are set for MariaDB alone.
    void setTargetServer(std::optional<db::ServerDialect> target) { m_target = target; }
    // Told of every change made for the target server ("from -> to" of a collation mapped),
    // on the dump's thread.
    void setOnNote(std::function<void(const QString& note)> note) { m_onNote = std::move(note); }

    // The length in bytes a multi-row INSERT grows to before the next one starts (a single row
    // longer than that still makes one statement). The server that runs the script must take
    // statements of this length (its max_allowed_packet).
    qint64 statementLength() const { return m_statementLength; }
    void setStatementLength(qint64 bytes) { m_statementLength = qMax<qint64>(bytes, 1024); }

    // Line end of Text() and of the bytes written to a device or file.
    QByteArray lineBreak() const { return m_lineBreak; }
    void setLineBreak(const QByteArray& lineBreak) { m_lineBreak = lineBreak; }

    // Copies the connection, the script, debug, objects, options, the name lists, Database and
    // lineBreak.
    void assign(const DumpWriter& other);

    // Writes the script into SQL() (cleared first). Throws calvenor::Error (a db::DbError for
    // the server's errors); the lines written before a failure stay.
    void backup();
    // Streams the script to an open device, without keeping it. Throws as backup().
    void backup(QIODevice& device);
    // Writes the script to a file: under a temporary name that replaces `path` only when the
    // whole dump succeeded; readable by its owner alone when it holds the users section.
    void backupToFile(const QString& path);

    // Stops a running backup from any thread: it throws the "cancelled" error soon after.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    // The quoting rule for every name of the script: split at the dots that stand outside
    // quotes, each part back-quoted with inner back-quotes doubled. A part that arrives
    // enclosed in back-quotes, double or single quotes (its own quote doubled inside) is
    // unquoted first. An empty name stays empty.
    static QString quoteName(const QString& name);

    // The CREATE text of one stored procedure or function and nothing else. Names are bare
    // (not quoted); an empty database is the connection's current one.
    static QString procedureDDL(db::Connection& connection, const QString& database,
                                const QString& name);
    // The DROP and CREATE statements of one table or view and of its triggers, for showing.
    static QString tableScript(db::Connection& connection, const QString& database,
                               const QString& table);

private:
    friend class DumpRun;
    void run(DumpOutput& out);

    QPointer<db::Connection> m_connection;
    TMyDumpObjects m_objects = DumpObject::Tables | DumpObject::Data;
    DumpOptions m_options;
    QStringList m_sql;
    QList<QStringList> m_tableNames; // each name as its unquoted parts
    QList<QStringList> m_procNames;
    QString m_database;
    bool m_debug = false;
    QByteArray m_lineBreak = "\n";
    TMyBackupProgressEvent m_onProgress;
    bool m_replaceWhenComplete = false;
    QHash<QString, QString> m_stagingNames; // table → its staging name
    std::optional<db::ServerDialect> m_target;
    std::function<void(const QString&)> m_onNote;
    qint64 m_statementLength = 16384;

    std::atomic<bool> m_cancelled{false};
    std::mutex m_cancelMutex; // guards m_running
    db::Connection* m_running = nullptr;
};

} // namespace calvenor::admin
