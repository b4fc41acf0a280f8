#pragma once

#include "db/ConnectionParams.h"
#include "db/DbError.h"
#include "db/ServerDialect.h"
#include "db/SqlText.h"

#include <QObject>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct st_mysql;
struct st_mysql_stmt;

namespace calvenor::db {

class Connection;
class Query;
class SqlMonitor;
class TextCodec;

// A reader connection lent to one user until the lease ends (destroyed, moved over or
// release()d), when it goes back to its main connection's pool. Only the thread that took the
// lease uses the reader meanwhile; the lease may end on that thread only.
class ReaderLease
{
public:
    ReaderLease() = default;
    ReaderLease(ReaderLease&& other) noexcept;
    ReaderLease& operator=(ReaderLease&& other) noexcept;
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;
    ~ReaderLease() { release(); }

    Connection* get() const { return m_reader.get(); }
    Connection& operator*() const { return *m_reader; }
    Connection* operator->() const { return m_reader.get(); }
    explicit operator bool() const { return m_reader != nullptr; }
    // Gives the reader back now.
    void release();
    // The reader stays with the thread whose id is `thread` as one of the readers that
    // readerConnection gives there (a stream opened on it is paged on that thread); the lease
    // ends. For a worker that opens a grid's query for the GUI thread (Query::openOn).
    void keepForThread(void* thread);

private:
    friend class Connection;
    ReaderLease(Connection* main, std::shared_ptr<Connection> reader)
        : m_main(main), m_reader(std::move(reader))
    {
    }

    Connection* m_main = nullptr;
    std::shared_ptr<Connection> m_reader;
};

// A session that Connection::login logged in and set up on some thread, not yet any
// connection's: Connection::open(LoggedInSession) makes it one's. Destroyed before that, it is
// closed (from whatever thread destroys it).
class LoggedInSession
{
public:
    LoggedInSession() = default;
    LoggedInSession(LoggedInSession&& other) noexcept;
    LoggedInSession& operator=(LoggedInSession&& other) noexcept;
    LoggedInSession(const LoggedInSession&) = delete;
    LoggedInSession& operator=(const LoggedInSession&) = delete;
    ~LoggedInSession();

    explicit operator bool() const { return m_mysql != nullptr; }

private:
    friend class Connection;
    st_mysql* m_mysql = nullptr;
    ConnectionParams m_params;
    bool m_tracksVariables = false;
};

// One session with a MySQL or MariaDB server over MariaDB Connector/C. Used by one thread at a
// time; only cancelRunningStatement and lendReader may be called from any thread.
//
// Streamed results: a Query that pages its rows keeps a result open on its connection. Before the
// connection sends anything else it reads that result to its end into the query (drain), so the
// session stays usable and no row is lost. Grids that the program builds stream on a reader
// connection instead (readerConnection), so the main connection stays free.
class Connection : public QObject
{
    Q_OBJECT
    friend class ReaderLease;

public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    const ConnectionParams& params() const { return m_params; }
    void setParams(const ConnectionParams& params) { m_params = params; }
    // The session's account now logs in with another password (the user changed it on the
    // server): what logs in from now on for this session (readers, a cancel's KILL, a
    // reconnect, copies of the session) uses it. Open sessions stay as they are; a reader lent
    // meanwhile is closed when it comes back. On the main connection's thread, also while a
    // worker uses the connection.
    void takeNewPassword(const QString& password);

    // Connects with params(); throws DbError (code and message of the server or client library).
    void open();
    // The two halves of open(), for a connect that must not hold the connection's thread.
    // login, on any thread, makes the session with `params`: the login and the session's
    // set-up; `localFiles` is the connection that will take it when that one enables local
    // files (else nullptr; only remembered). It gives up soon after `cancelled` returns true
    // (asked every few milliseconds while it waits for the server), closing what it opened.
    // Throws DbError (nothing is shown).
    static LoggedInSession login(const ConnectionParams& params, Connection* localFiles,
                                 const std::function<bool()>& cancelled);
    // On the connection's thread: closes the session that was open and goes on with this one,
    // as open() does (afterConnect is emitted).
    void open(LoggedInSession session);
    // A login that failed, reported as open() reports it (the error handler is called): throws
    // the error.
    [[noreturn]] void failOpen(const DbError& error) { raise(error); }
    // disconnects; emits beforeDisconnect and afterDisconnect when it was connected.
    void close();
    bool isConnected() const { return m_mysql != nullptr; }
    // Opens the session again with the same parameters and current database.
    void reconnect();
    void ping();

    QString serverVersion() const;
    // Sets a new password for the account of `params`, whose password has expired (the login
    // failed with ServerDialect::mustChangePassword), on a session of its own that sends
    // nothing else. Gives up soon after `cancelled` returns true (asked every few milliseconds
    // while it waits for the server); the password is then unchanged unless the statement had
    // gone out. Throws DbError.
    static void changeExpiredPassword(const ConnectionParams& params, const QString& password,
                                      const std::function<bool()>& cancelled = {});
    // What this server takes: every choice that depends on the server is asked of it. While
    // not connected, the server set by setOfflineDialect (a current MariaDB unless set).
    ServerDialect dialect() const;
    // The server statements are made for while there is no session (tests of statements).
    void setOfflineDialect(const ServerDialect& dialect) { m_offlineDialect = dialect; }
    static QString clientVersion();
    unsigned long threadId() const;
    QString userName() const { return m_params.user; }

    // The current database ("" when none). setDatabase switches the session's database.
    QString database() const { return m_database; }
    // The same, safe from any thread while another uses the connection.
    QString sessionDatabase() const;
    void setDatabase(const QString& name);

    void setAutoCommit(bool on);
    void startTransaction(bool consistentSnapshot = false);
    // True while the session is inside a transaction (one it started, or autocommit off after a
    // statement), as the server reported with its last answer.
    bool inTransaction() const;
    void commit();
    void rollback();

    // Runs one statement and discards whatever rows it returns (also every result set of a CALL).
    // Returns the rows affected by the last statement.
    quint64 execute(const QString& sql);
    // Runs the statement `build` makes while the session reads UTF-8, whatever its character set:
    // for literals that must reach the server as the very bytes other clients send, such as a
    // password (a login sends it in UTF-8). `build` quotes with this connection; the session's
    // character sets are back as they were afterwards.
    quint64 executeInUtf8(const std::function<QString()>& build);
    quint64 lastInsertId() const { return m_lastInsertId; }
    // The server's info text of the last statement ("Rows matched: 1  Changed: 1  Warnings: 0").
    QString lastInfo() const { return m_lastInfo; }

    // Every string literal the program sends is made here. Escapes for the session as it is
    // now: in the connection's character set, with back-slashes, or with doubled quotes alone
    // while the session's sql_mode holds NO_BACKSLASH_ESCAPES (the server reports its sql_mode
    // with every answer, so a SET sql_mode sent through this connection counts at once).
    // Without a session, quotes are doubled and back-slashes escaped, which no sql_mode can
    // read as the end of the literal. No quotes added.
    QString escapeString(const QString& value) const;
    // 'value' escaped by the connection.
    QString quoteString(const QString& value) const;
    // True while the session's sql_mode holds NO_BACKSLASH_ESCAPES.
    bool noBackslashEscapes() const;
    // How the session reads a back-slash in a literal now (for masking passwords in its text).
    LiteralReading literalReading() const;

    // The session's character_set_client as it is now (set at connect, and followed whenever a
    // statement changes it, such as SET NAMES run in an editor): statements are encoded and
    // literals escaped with it, and text results decoded with it.
    const TextCodec* codec() const;
    QByteArray encode(QStringView text) const;
    QString decode(QByteArrayView bytes) const;
    // An SQL literal for a value: NULL, a number, 'text', X'bytes', 'date'.
    QString literal(const QVariant& value) const;
    // Appends 'value' escaped by the connection to statement bytes in the connection's encoding
    // (for statements built as bytes, such as multi-row inserts).
    void appendQuoted(QByteArray& out, QStringView value) const;
    // The same for bytes already in the connection's encoding.
    void appendQuotedBytes(QByteArray& out, QByteArrayView bytes) const;

    // Pipelined execution: beginExecute sends one statement that returns no rows and returns at
    // once, so the caller can build the next statement while the server works; endExecute waits
    // for it and returns its affected rows or throws its DbError. Anything else sent meanwhile
    // first waits for the pending statement and keeps its outcome for endExecute.
    void beginExecute(const QByteArray& sql);
    quint64 endExecute();
    bool hasPendingExecute() const { return m_pending; }

    // For a read of many rows that the caller takes as fast as they come (a dump's table): while
    // on, a read that finds no bytes waiting naps a moment (2 ms) before it waits on the socket,
    // so the server's packets pile up and are taken in one go. Otherwise every packet wakes the
    // reader, the kernel runs the woken reader on the CPU of the server's thread that sent it,
    // and that thread, which the read is waiting on, waits its turn. Each wait for the first
    // row or the end may take the nap too: for big results only. On the connection's thread.
    void setBatchedReads(bool on);
    bool batchedReads() const;

    // Stops the statement running on this connection by sending KILL QUERY from a short-lived
    // second connection. Safe from any thread; does nothing when not connected.
    void cancelRunningStatement();

    SqlMonitor* monitor() const { return m_monitor; }

    // LOAD DATA LOCAL. A session opened while enableLocalFiles(true) tells the server that it
    // may ask for a file of this computer, but it is handed exactly one file: the one named to
    // executeLocalLoad, while that statement runs. Any other request is refused.
    void enableLocalFiles(bool on) { m_localFiles = on; }
    bool localFilesEnabled() const { return m_localFiles; }
    // Runs one LOAD DATA LOCAL statement that may read `path` (as written in the statement) and
    // nothing else; returns the rows affected. Throws DbError.
    quint64 executeLocalLoad(const QString& sql, const QString& path);
    // The one file the running statement may read ("" when none).
    const QByteArray& allowedLocalFile() const { return m_allowedLocalFile; }

    // Called for every server error before it is thrown; returns true when it has shown the
    // error to the user (the thrown DbError then counts as reported). Reader connections use
    // the handler of their main connection.
    using ErrorHandler = std::function<bool(const DbError&)>;
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }
    // While paused, errors are thrown without calling the handler: work that reports its own
    // errors (a row that an import could not write goes to the import's error log) pauses it.
    // Pauses nest and may end in any order (runs of two windows overlap): the handler is off
    // while any holds. Held through ErrorHandlerPause.
    void pauseErrorHandler() { ++m_errorHandlerPauses; }
    void resumeErrorHandler() { --m_errorHandlerPauses; }
    bool isErrorHandlerPaused() const { return m_errorHandlerPauses > 0; }

    // A connection for streaming a program-built grid on the calling thread: same account,
    // current database, character set, sql_mode and time zone as this one; opened on first need,
    // closed with this one. It stays with the calling thread. A reader busy with another open
    // stream is never handed out while another can be opened.
    Connection* readerConnection();
    // Lends a reader to the calling thread (any thread; a Job's worker) until the lease ends.
    // Before it is handed out the reader takes this session's current database, sql_mode,
    // character set (client, results, connection) and time zone; only what changed since its
    // last lending is sent. A reader is opened on the calling thread when none is free; while
    // eight are lent the call waits for one to come back. Throws DbError.
    ReaderLease lendReader();
    // This reader, which readerConnection keeps for the calling thread, is lent instead, to the
    // thread that ends the returned lease (a worker still reading a stream of it that nobody
    // wants any more). An empty lease when this is no such reader.
    ReaderLease lendKeptReader();
    bool isReader() const { return m_main != nullptr; }

    // What a connection of another thread needs to read as this session does: the account,
    // the current database and the session variables changed since connect (sql_mode, time
    // zone, character sets). sqlMode is null when the server does not report those changes
    // (the session's settings are not known), else the session's sql_mode when it was changed
    // ("" when not). Sends nothing.
    struct SessionCopy
    {
        ConnectionParams params;
        QString database;
        QString sqlMode;
        QString timeZone;
        std::map<QByteArray, QString> variables;
    };
    SessionCopy sessionCopy() const;
    // Connects as a copy of a session (on the thread that will own this connection): its
    // account and database, then its sql_mode and time zone when known. Throws DbError.
    void openAs(const SessionCopy& session);
    Connection* mainConnection() { return m_main ? m_main : this; }

    // While a worker owns the main connection (the session's queue runs a job on it), a
    // statement sent from the connection's own thread fails at once: DbError 2000 "The
    // connection is busy with another statement", instead of going out beside the worker's.
    void setHeldByWorker(bool held) { m_heldByWorker.store(held, std::memory_order_release); }
    bool isHeldByWorker() const { return m_heldByWorker.load(std::memory_order_acquire); }

    // --- for the data-access classes of this folder ---
    st_mysql* handle() const { return m_mysql; }
    // Sends one statement (drains an open stream first, tells the monitor). Throws DbError.
    void send(const QString& sql);
    // Prepares one statement as send() would send it, without running it or telling the
    // monitor; null (the server's refusal forgotten) when the server does not prepare it.
    // Throws DbError when nothing can be sent.
    st_mysql_stmt* prepareUnsent(const QString& sql);
    // The error of a failed call on a prepared statement of this connection, read as
    // lastError() reads the connection's; a connection lost during a fetch is told on the
    // connection alone, and when the library kept nothing the error is a lost connection.
    DbError statementError(st_mysql_stmt* stmt) const;
    // Tells the monitor of a statement about to run (send() does so itself).
    void notifyMonitor(const QString& sql);
    // Throws the DbError of the last failed call on this connection.
    [[noreturn]] void raiseLastError();
    [[noreturn]] void raise(const DbError& error);
    void setStreamOwner(Query* owner) { m_streamOwner = owner; }
    Query* streamOwner() const { return m_streamOwner; }
    void rememberOutcome();
    // A statement runs on a helper thread (BulkStatement) until `wait` returns: every other use
    // of the session calls waitIdle() first.
    void setBusy(std::function<void()> wait) { m_busyWait = std::move(wait); }
    void waitIdle();
    // Array binding (BulkStatement) works with MariaDB 10.2 and later.
    bool supportsBulkBinding() const;
    // Closes the session at once; the next statement opens a new one (abandoned reader streams).
    void dropSession();
    // The connection's character set is a UTF-8 one.
    bool decodesUtf8() const;
    // A server error with its message in the connection's character set and passwords masked.
    DbError lastError() const;

signals:
    void afterConnect();
    void beforeDisconnect();
    void afterDisconnect();
    void reconnected();

private:
    void connectHandle();
    // params(), read where a worker may log in with them: takeNewPassword changes them from the
    // main connection's thread.
    ConnectionParams currentParams() const;
    void takeSession(LoggedInSession session);
    void closeHandle();
    void releaseStream();
    // --- reader pool (Connection.cpp, "Readers") ---
    void followSession(Connection& reader);
    void giveBack(const std::shared_ptr<Connection>& reader);
    void keepReader(const std::shared_ptr<Connection>& reader, void* thread);
    void closeReaders(bool waitForLent);
    void trackSessionChanges();
    void publishDatabase();
    void completePending();
    void readyToSend();

    void appendEscaped(QByteArray& out, QByteArrayView in) const;
    // Takes the codec of the character set the client library escapes for; the library follows
    // the server's reports of character_set_client.
    void followClientCharset() const;
    // Before a statement is sent: a session that went over to a character set this program
    // cannot write goes back to the last one it could, and the statement is refused; one whose
    // character set changed without the server reporting it is asked for it.
    void checkClientCharset();

    ConnectionParams m_params;
    ServerDialect m_offlineDialect;
    st_mysql* m_mysql = nullptr;
    mutable const TextCodec* m_codec;
    mutable const char* m_codecSource = nullptr; // the library's name of m_codec's character set
    bool m_charsetUnsure = false; // the last statement may have changed it unreported
    QString m_database;
    bool m_lost = false;
    quint64 m_lastInsertId = 0;
    QString m_lastInfo;
    Query* m_streamOwner = nullptr;
    SqlMonitor* m_monitor;
    ErrorHandler m_errorHandler;
    std::atomic<int> m_errorHandlerPauses{0};
    std::function<void()> m_busyWait;
    bool m_pending = false; // a beginExecute statement awaits its outcome
    std::optional<DbError> m_pendingError;
    quint64 m_pendingAffected = 0;

    Connection* m_main = nullptr; // set on reader connections
    // The pool and what its readers follow, guarded by m_poolMutex: written by the main
    // connection's user, read by every thread that lends a reader.
    struct ReaderSlot
    {
        std::shared_ptr<Connection> reader;
        bool lent = false;
        bool stale = false;     // of an earlier session: closed when it comes back
        void* thread = nullptr; // readerConnection: the thread it stays with
        void* lender = nullptr; // lendReader: the thread that holds it
    };
    mutable std::mutex m_poolMutex;
    std::condition_variable m_poolChanged;
    std::vector<ReaderSlot> m_readers;
    bool m_poolOpen = false;
    ConnectionParams m_sessionParams;
    QString m_sessionDatabase;
    // Session variables changed since connect (name in lower case, value as the server gave it).
    std::map<QByteArray, QString> m_sessionVariables;
    bool m_tracksVariables = false;
    // On readers: the values this session has taken (same names).
    std::map<QByteArray, QString> m_followedVariables;

    bool m_localFiles = false;
    QByteArray m_allowedLocalFile;
    std::atomic<bool> m_heldByWorker{false};

    mutable std::mutex m_cancelMutex; // guards the two copies below
    ConnectionParams m_cancelParams;
    unsigned long m_cancelThreadId = 0;
};

} // namespace calvenor::db
