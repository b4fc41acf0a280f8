#include "session/Session.h"

#include "session/ReaderJob.h"

#include "db/Connection.h"
#include "db/MemTable.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "platform/WorkEnd.h"
#include "session/AppTexts.h"
#include "session/MacroTemplate.h"
#include "session/ServerRoutines.h"
#include "session/SessionQueue.h"
#include "session/SqlHistory.h"
#include "session/SshTunnel.h"

namespace calvenor::session {

Session::Session(QObject* parent)
    : QObject(parent), m_connection(new db::Connection(this)),
      m_queue(new SessionQueue(*m_connection, this)), m_historyTable(new db::MemTable(this)),
      m_sqlHistory(new SqlHistory(this))
{
    m_connection->setObjectName(QStringLiteral("MydacSession"));
    m_historyTable->setObjectName(QStringLiteral("vitaSQL"));
    m_historyTable->setFields(SqlHistory::fieldDefs());
    m_sqlHistory->setTable(m_historyTable);
    m_connection->setErrorHandler([this](const db::DbError& error) {
        if (m_closing)
            return true; // the statements that the close stops fail: the user asked for it
        if (!m_errorDisplay)
            return false;
        m_errorDisplay(error.message()); // the code, a blank and the server's message
        return true;
    });
    // The session announces its disconnects itself (close()): the connection closes later.
    connect(m_connection, &db::Connection::afterConnect, this, &Session::afterConnect);
}

Session::~Session()
{
    // Quietly: nobody listens any more.
    blockSignals(true);
    disconnect(m_connection, nullptr, this, nullptr);
    cancelOpen();
    close();
    waitForClose();
    Job::waitForDetached(); // reads of closed windows that may still reach for the connection
    closeTunnel();
}

bool Session::isConnected() const
{
    return !m_closing && m_connection->isConnected();
}

void Session::open(const db::ConnectionParams& params)
{
    close();
    waitForClose();
    m_connection->setParams(params);
    m_connection->open();
}

void Session::openInBackground(const db::ConnectionParams& params,
                               std::function<void(const Error* error)> done)
{
    cancelOpen();
    if (isConnected())
        close();
    auto session = std::make_shared<db::LoggedInSession>();
    auto failure = std::make_shared<std::optional<db::DbError>>();
    db::Connection* localFiles = m_connection->localFilesEnabled() ? m_connection : nullptr;
    auto* job = new Job(
        [params, localFiles, session, failure](Job& job) {
            try {
                *session =
                    db::Connection::login(params, localFiles, [&job] { return job.isCancelled(); });
            } catch (const db::DbError& e) {
                *failure = e;
            }
        },
        this);
    // Cancelled or dropped with the session, it leaves at once; its worker closes what it made.
    job->setDetachable(true);
    m_openJob = job;
    connect(job, &Job::finished, this,
            [this, job, session, failure, done = std::move(done)](const QString&) {
                job->deleteLater();
                if (job->isCancelled())
                    return;
                m_openJob = nullptr;
                if (m_closing) { // the new session waits for the old one's close
                    m_openAfterClose = [this, session, failure, done] {
                        takeLogin(session, failure, done);
                    };
                    return;
                }
                takeLogin(session, failure, done);
            });
    job->start();
}

void Session::takeLogin(const std::shared_ptr<db::LoggedInSession>& session,
                        const std::shared_ptr<std::optional<db::DbError>>& failure,
                        const std::function<void(const Error*)>& done)
{
    try {
        // An expired password is the caller's to handle (it offers to set a new one).
        if (*failure && db::ServerDialect::mustChangePassword((*failure)->code())) {
            if (done)
                done(&**failure);
            return;
        }
        if (*failure)
            m_connection->failOpen(**failure);
        m_connection->open(std::move(*session));
    } catch (const Error& e) {
        if (done)
            done(&e);
        return;
    }
    if (done)
        done(nullptr);
}

void Session::cancelOpen()
{
    m_openAfterClose = nullptr; // a session logged in and not taken closes with it
    if (Job* job = m_openJob) {
        m_openJob = nullptr;
        job->cancel();
        delete job; // detachable: returns at once, the worker closes its half-made session
    }
}

void Session::close()
{
    if (m_closing || !m_connection->isConnected())
        return;
    // Work the user confirmed and that still waits its turn is not done (its window may go
    // first): the user is told.
    const QStringList notDone = m_queue->waitingWork();
    emit aboutToDisconnect(); // the windows go while the connection still works
    m_closing = true;
    QPointer<Job> names = m_tableNamesJob;
    clearTableNames();
    delete names.data(); // detachable: ends on its own worker, waited for below
    // The tunnel goes with the connection that runs through it, once that has closed.
    m_closingTunnel = std::move(m_tunnel);
    // Nothing may use the connection while it closes: the queue's work is cancelled and the
    // GUI thread's statements are refused. A statement that no cancel hook stops (the rest of a
    // grid's result read on the session, rows handed back) is killed here.
    // A running job with a cancel hook has its statement killed by its cancel: once is enough.
    const bool stopsItself = m_queue->runningStopsOnCancel();
    std::vector<WorkEnd> ends = m_queue->stopAll();
    db::Connection* connection = m_connection;
    const bool kill = (!ends.empty() && !stopsItself) || connection->streamOwner();
    waitThenCloseWhenFree([connection, kill, ends = std::move(ends)] {
        if (kill)
            connection->cancelRunningStatement();
        for (const WorkEnd& end : ends)
            end.wait();
    });
    emit disconnected();
    if (!notDone.isEmpty())
        showError(mainText("session.workNotDone").arg(notDone.join(QLatin1Char('\n'))));
}

// The windows that went with the close have been deleted by now: what they and the navigator
// left running was cancelled (their statements killed) and ends on its own workers, with the
// readers lent to it; the connections close after it.
void Session::closeWhenFree()
{
    std::vector<WorkEnd> ends = WorkEnd::ofCancelled();
    if (ends.empty()) {
        finishClose();
        return;
    }
    waitThenCloseWhenFree([ends = std::move(ends)] {
        for (const WorkEnd& end : ends)
            end.wait();
    });
}

void Session::waitThenCloseWhenFree(std::function<void()> wait)
{
    auto* job = new Job([wait = std::move(wait)](Job&) { wait(); }, this);
    m_closeJob = job;
    connect(job, &Job::finished, this, [this, job] {
        job->deleteLater();
        m_closeJob = nullptr;
        closeWhenFree();
    });
    job->start();
}

void Session::finishClose()
{
    m_connection->close(); // no worker uses it or its readers any more: nothing waits here
    m_closing = false;
    m_queue->resume();
    if (m_closingTunnel) {
        // Its forwarding thread is joined on a worker.
        auto tunnel = std::make_shared<std::unique_ptr<SshTunnel>>(std::move(m_closingTunnel));
        auto* job = new Job([tunnel](Job&) { tunnel->reset(); }, this);
        job->setDetachable(true);
        connect(job, &Job::finished, job, &QObject::deleteLater);
        job->start();
    }
    if (std::function<void()> open = std::exchange(m_openAfterClose, nullptr))
        open();
}

void Session::waitForClose()
{
    if (!m_closing)
        return;
    if (Job* job = m_closeJob) {
        m_closeJob = nullptr;
        disconnect(job, nullptr, this, nullptr);
        delete job; // waits for its worker: the kill and the queue's work
    }
    Job::waitForDetached();
    finishClose();
}

void Session::setPendingTunnel(std::unique_ptr<SshTunnel> tunnel)
{
    m_pendingTunnel = std::move(tunnel);
}

SshTunnel* Session::tunnel() const
{
    return m_tunnel ? m_tunnel.get() : m_pendingTunnel.get();
}

void Session::closeTunnel()
{
    m_pendingTunnel.reset();
    m_tunnel.reset();
}

void Session::afterConnect()
{
    if (m_pendingTunnel)
        m_tunnel = std::move(m_pendingTunnel);
    try {
        readServerVersion();
    } catch (const Error&) {
        // the navigator reads it again and shows why
        m_serverMajorVersion = 0;
        m_serverVersion.clear();
        m_dialect = m_connection->dialect();
    }
    emit connected();
}

void Session::readServerVersion()
{
    const QString text = m_connection->serverVersion();
    const std::optional<int> major = majorVersionOf(text);
    if (!major)
        throw Error(appText(AppText::NotAnInteger).arg(text.left(1)));
    m_serverMajorVersion = *major;
    m_serverVersion = versionDigits(text);
    m_dialect = m_connection->dialect();
}

QString Session::currentDatabase() const
{
    return m_connection->sessionDatabase();
}

void Session::setCurrentDatabase(const QString& name)
{
    m_connection->setDatabase(name);
    clearTableNames();
}

void Session::changeDatabase(const QString& name, QObject* context,
                             std::function<void(const QString&)> done)
{
    clearTableNames();
    m_queue->run(
        context, [name](db::Connection& main, Job&) { main.setDatabase(name); }, std::move(done));
}

void Session::loadTableNames()
{
    clearTableNames();
    if (!isConnected() || currentDatabase().isEmpty())
        return;
    using Lists = std::pair<QStringList, QStringList>;
    m_tableNamesJob = readOnReader<Lists>(
        *m_connection, this,
        [](db::Connection& reader, Job&) {
            Lists lists;
            getTableNames(reader, QString(), lists.first, lists.second);
            return lists;
        },
        [this](Lists lists) {
            m_tableNamesJob = nullptr;
            m_tableNames = std::move(lists.first);
            m_tableKinds = std::move(lists.second);
            emit tableNamesReadChanged();
            emit tableNamesLoaded();
        },
        [this](const QString& error) {
            m_tableNamesJob = nullptr;
            emit tableNamesReadChanged();
            showError(error);
        });
    emit tableNamesReadChanged();
}

void Session::clearTableNames()
{
    if (m_tableNamesJob) {
        m_tableNamesJob->cancel(); // names of the database that was current
        m_tableNamesJob = nullptr;
        emit tableNamesReadChanged();
    }
    m_tableNames.clear();
    m_tableKinds.clear();
}

std::optional<ReportConnectionInfo> Session::reportConnectionInfo() const
{
    if (!isConnected())
        return std::nullopt;
    return ReportConnectionInfo{m_connection->serverVersion(), db::Connection::clientVersion(),
                                m_connection->params().charset};
}

void Session::showError(const Error& error) const
{
    if (!error.isReported())
        showError(error.message());
}

void Session::showError(const QString& message) const
{
    if (m_errorDisplay)
        m_errorDisplay(message);
}

QString Session::askParameterValue(const QString& name) const
{
    return m_parameterAsker ? m_parameterAsker(name) : QString();
}

} // namespace calvenor::session
