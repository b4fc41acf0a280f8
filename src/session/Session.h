#pragma once

#include "db/ServerDialect.h"
#include "session/ErrorReport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace calvenor {
class Error;
class Job;
} // namespace calvenor

namespace calvenor::db {
class Connection;
class DbError;
class LoggedInSession;
class MemTable;
struct ConnectionParams;
} // namespace calvenor::db

namespace calvenor::session {

class SessionQueue;
class SqlHistory;
class SshTunnel;

// The one server connection of the program and what is known about it: the server's version,
// whether it runs through the SSH tunnel, the current database and the names of its tables, the
// database filter of the navigator and the SQL history. The main window owns it and hands it to
// every window that works on the server. GUI thread only.
//
// Errors: every server error of the connection, and every failure a query helper reports, goes
// to the error display the program installs (none installed: nothing is shown). Macro values
// are asked through the installed parameter asker (none: an empty value).
class Session : public QObject
{
    Q_OBJECT
public:
    explicit Session(QObject* parent = nullptr);
    ~Session() override;

    db::Connection& connection() const { return *m_connection; }
    // The one way work on the user's session reaches the connection off the GUI thread.
    SessionQueue& queue() const { return *m_queue; }
    // Connected and not closing.
    bool isConnected() const;
    // Connects with these settings, after a close in progress has ended (waited for). Throws
    // calvenor::Error; the server's error has then been shown through the error display.
    void open(const db::ConnectionParams& params);
    // The same off the GUI thread: the open session is closed first, then the login and the
    // session's set-up run on a worker, and the connection takes the new session back on the
    // GUI thread as open() does (connected() comes from there), once a close in progress has
    // ended. `done` gets nullptr once connected, else the error (the server's error has been
    // shown through the error display, except an expired password's, which `done` handles);
    // after cancelOpen(), or another openInBackground, it is not called.
    void openInBackground(const db::ConnectionParams& params,
                          std::function<void(const Error* error)> done);
    bool isOpening() const { return !m_openJob.isNull() || m_openAfterClose != nullptr; }
    // Stops the connect in progress: the half-made session is closed and dropped on the worker,
    // the connection stays closed.
    void cancelOpen();
    // Disconnects when connected, without waiting for the server: aboutToDisconnect (the
    // connection still works) and disconnected come at once, the session is no longer
    // connected, and its work is cancelled. The close goes on in the background: the running
    // statements are killed and, once every work that may use the connections has returned, the
    // connections and the SSH tunnel close. Nothing is sent from this thread meanwhile.
    void close();
    // A close goes on in the background.
    bool isClosing() const { return m_closing; }

    // The integer before the first "." of the server's version text (10 for MariaDB 10.11) and
    // the version text with only digits and "." kept; read at every connect.
    int serverMajorVersion() const { return m_serverMajorVersion; }
    const QString& serverVersion() const { return m_serverVersion; }
    // What the server takes (read at every connect, with the version).
    const db::ServerDialect& dialect() const { return m_dialect; }
    // Reads both again from the connection. Throws calvenor::Error when the text does not start
    // with a number (the values stay as they were).
    void readServerVersion();

    // The connection runs through the SSH tunnel: data windows then read every row.
    bool tunnelActive() const { return m_tunnelActive; }
    void setTunnelActive(bool value) { m_tunnelActive = value; }

    // The SSH tunnel the next connect runs through: it becomes the connection's tunnel when the
    // connect succeeds, and is closed with that connection. A tunnel that no connection took
    // stays pending until closeTunnel() or the next one.
    void setPendingTunnel(std::unique_ptr<SshTunnel> tunnel);
    // The tunnel of the open connection, or else the pending one; nullptr when none.
    SshTunnel* tunnel() const;
    // Closes both: the listener stops and every forwarded connection ends.
    void closeTunnel();

    // The connection's current database; "" when none.
    QString currentDatabase() const;
    // Makes name the current database and forgets the table names. Throws calvenor::Error
    // (also while a queued job holds the connection).
    void setCurrentDatabase(const QString& name);
    // The same through the queue, after the work queued before it: `done` gets "" or the
    // error's message on the thread of `context` (the table names are forgotten first).
    void changeDatabase(const QString& name, QObject* context,
                        std::function<void(const QString& error)> done);

    // Names of the current database's tables and views for completion, and "Table" for each;
    // filled by loadTableNames, emptied when the current database changes.
    const QStringList& tableNames() const { return m_tableNames; }
    const QStringList& tableKinds() const { return m_tableKinds; }
    // Reads the names anew on a reader in the background: they are there once tableNamesLoaded
    // came (nothing comes when the database changed or the names were cleared meanwhile; a
    // failure is shown through the error display).
    void loadTableNames();
    bool isLoadingTableNames() const { return !m_tableNamesJob.isNull(); }
    void clearTableNames();

    // The one database the navigator shows when only the account's database is to be shown.
    const std::optional<QString>& databaseFilter() const { return m_databaseFilter; }
    void setDatabaseFilter(const std::optional<QString>& database) { m_databaseFilter = database; }

    // The SQL history the SQL editors record their statements in (its table is "vitaSQL").
    SqlHistory& sqlHistory() const { return *m_sqlHistory; }

    // What the error report tells about the connection; nothing while disconnected.
    std::optional<ReportConnectionInfo> reportConnectionInfo() const;

    // Where errors are shown; installed by the program's top.
    using ErrorDisplay = std::function<void(const QString& message)>;
    void setErrorDisplay(ErrorDisplay display) { m_errorDisplay = std::move(display); }
    // Shows the error's message unless it has been shown already.
    void showError(const Error& error) const;
    void showError(const QString& message) const;

    // Asks the value of one "&name" macro as an SQL literal; empty when the user gave none.
    using ParameterAsker = std::function<QString(const QString& name)>;
    void setParameterAsker(ParameterAsker asker) { m_parameterAsker = std::move(asker); }
    QString askParameterValue(const QString& name) const;

signals:
    // After a connect, with the server's version read.
    void connected();
    // Before the connection goes, while it still works.
    void aboutToDisconnect();
    void disconnected();
    // loadTableNames has filled the table names.
    void tableNamesLoaded();
    // A read of the table names started or ended (isLoadingTableNames tells which).
    void tableNamesReadChanged();

private:
    void afterConnect();
    // The close's steps on this thread: waits in the background for the work that may still
    // use the connections, then closes them.
    void closeWhenFree();
    // Runs `wait` on a worker, then closeWhenFree() here.
    void waitThenCloseWhenFree(std::function<void()> wait);
    void finishClose();
    // Blocks until a close in progress has ended (a synchronous open, the session's end).
    void waitForClose();
    void takeLogin(const std::shared_ptr<db::LoggedInSession>& session,
                   const std::shared_ptr<std::optional<db::DbError>>& failure,
                   const std::function<void(const Error*)>& done);

    db::Connection* m_connection;
    SessionQueue* m_queue;
    QPointer<Job> m_tableNamesJob;      // loadTableNames' read
    QPointer<Job> m_openJob;            // openInBackground's connect
    QPointer<Job> m_closeJob;           // the close's wait for the work that uses the connections
    std::atomic<bool> m_closing{false}; // also read by workers' error reports
    // A login that ended while the close ran: taken once the close has ended.
    std::function<void()> m_openAfterClose;
    db::MemTable* m_historyTable;
    SqlHistory* m_sqlHistory;
    int m_serverMajorVersion = 0;
    QString m_serverVersion;
    db::ServerDialect m_dialect;
    bool m_tunnelActive = false;
    std::unique_ptr<SshTunnel> m_tunnel;
    std::unique_ptr<SshTunnel> m_pendingTunnel;
    std::unique_ptr<SshTunnel> m_closingTunnel; // the closing connection's
    QStringList m_tableNames;
    QStringList m_tableKinds;
    std::optional<QString> m_databaseFilter;
    ErrorDisplay m_errorDisplay;
    ParameterAsker m_parameterAsker;
};

} // namespace calvenor::session
