#include "db/Connection.h"

#include "db/LocalInfile.h"
#include "db/Query.h"
#include "db/SqlMonitor.h"
#include "db/SqlText.h"
#include "db/TextCodec.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QLocale>
#include <QDateTime>
#include <QRegularExpression>
#include <QThread>
#include <QTime>

#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <poll.h>
#include <time.h>

namespace calvenor::db {

namespace {

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

QByteArray orNull(const QString& s)
{
    return s.isEmpty() ? QByteArray() : s.toUtf8();
}

const char* cstr(const QByteArray& b)
{
    return b.isNull() ? nullptr : b.constData();
}

DbError errorOf(MYSQL* m, const TextCodec* codec = nullptr,
                LiteralReading reading = LiteralReading::Either)
{
    // A syntax error quotes the statement near its fault, passwords and all.
    return DbError(mysql_errno(m), maskPasswords(TextCodec::decode(codec, mysql_error(m)), reading),
                   QString::fromLatin1(mysql_sqlstate(m)));
}

// SET statements that may change character_set_client: SET NAMES, SET CHARACTER SET, SET
// CHARSET, SET character_set_client (the server reports such a change as a rule; these are asked
// about in case it does not).
bool mayChangeCharset(const QString& sql)
{
    static const QRegularExpression words(
        QStringLiteral("^\\s*(/\\*.*?\\*/\\s*)*set\\b.*\\b(names|charset|character\\s+set|"
                       "character_set_client)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return words.match(sql).hasMatch();
}

// A streamed result may sit unread while the user looks at the first page; without this the
// server gives up on the client after net_write_timeout (60 s by default).
const char* const KeepStreamsOpen = "net_write_timeout = 31536000";

// Waits, in slices of a few milliseconds, for what a non-blocking call of the client library
// waits for; returns what came (MYSQL_WAIT_ bits), or 0 as soon as `cancelled` holds.
int awaitSocket(MYSQL* m, int waitingFor, const std::function<bool()>& cancelled)
{
    constexpr qint64 SliceMs = 20;
    pollfd socket{mysql_get_socket(m), 0, 0};
    if (waitingFor & MYSQL_WAIT_READ)
        socket.events |= POLLIN;
    if (waitingFor & MYSQL_WAIT_WRITE)
        socket.events |= POLLOUT;
    if (waitingFor & MYSQL_WAIT_EXCEPT)
        socket.events |= POLLPRI;
    const QDeadlineTimer deadline = (waitingFor & MYSQL_WAIT_TIMEOUT)
                                        ? QDeadlineTimer(qint64(mysql_get_timeout_value_ms(m)))
                                        : QDeadlineTimer(QDeadlineTimer::Forever);
    const int socketEvents = waitingFor & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
    for (;;) {
        if (cancelled())
            return 0;
        const qint64 left = deadline.remainingTime(); // -1: no time limit
        if (left == 0)
            return MYSQL_WAIT_TIMEOUT;
        const int slice = int(left < 0 ? SliceMs : std::min(left, SliceMs));
        const int n = ::poll(&socket, 1, slice);
        if (n > 0) {
            int ready = 0;
            if (socket.revents & POLLIN)
                ready |= MYSQL_WAIT_READ;
            if (socket.revents & POLLOUT)
                ready |= MYSQL_WAIT_WRITE;
            if (socket.revents & POLLPRI)
                ready |= MYSQL_WAIT_EXCEPT;
            if (socket.revents & (POLLERR | POLLHUP | POLLNVAL))
                ready |= socketEvents; // the library finds the failure when it goes on
            if (ready)
                return ready;
        } else if (n < 0 && errno != EINTR && socketEvents) {
            return socketEvents;
        }
    }
}

// The socket wait of a connection in batched reads (Connection::setBatchedReads): a read that
// finds nothing naps once before it waits on the socket, a write waits at once. Returns as the
// library's own wait: above 0 ready, 0 timed out, below 0 failed.
int napThenWait(my_socket socket, my_bool isRead, int timeoutMs)
{
    // Long enough for a server that streams a big table to send a few hundred kilobytes; the
    // kernel's receive buffer of a busy socket grows well past that.
    constexpr long NapNs = 2'000'000;
    pollfd p{socket, short(isRead ? POLLIN : POLLOUT), 0};
    if (isRead) {
        const timespec nap{0, NapNs};
        nanosleep(&nap, nullptr);
        const int n = ::poll(&p, 1, 0);
        if (n != 0)
            return n;
    }
    int n;
    do
        n = ::poll(&p, 1, timeoutMs > 0 ? timeoutMs : -1); // 0: no time limit, as the library's
    while (n < 0 && errno == EINTR);
    return n;
}

// Runs a non-blocking call of the client library to its end: `step(ready)` goes on with it and
// returns what it waits for next (0: done). Once `cancelled` holds, the session is cut off
// (every read and write fails from then on) and the call runs to its failing end. False when
// it was cancelled; the handle may then still be inside the call if it would not end (closing
// it is all that is left).
bool runToEnd(MYSQL* m, int waitingFor, const std::function<int(int ready)>& step,
              const std::function<bool()>& cancelled)
{
    bool stopped = false;
    int rounds = 0;
    while (waitingFor) {
        int ready = stopped ? waitingFor : awaitSocket(m, waitingFor, cancelled);
        if (!ready) {
            stopped = true;
            mariadb_cancel(m);
            continue;
        }
        if (stopped && ++rounds > 100)
            break;
        waitingFor = step(ready);
    }
    return !stopped;
}

const DbError& cancelledConnect()
{
    static const DbError error(2013, QStringLiteral("The connect was cancelled"));
    return error;
}

enum class NameKind
{
    User,
    Database
};

// A name of the login in the bytes of the session's character set, or an error before anything
// is sent when the set cannot hold it (the server would read another name).
QByteArray loginName(const TextCodec* codec, const QString& name, NameKind kind)
{
    const QByteArray bytes = codec->encode(name);
    if (codec->decode(bytes) == name && !name.contains(QChar(0)))
        return bytes;
    const QString what =
        kind == NameKind::User ? QStringLiteral("user name") : QStringLiteral("database name");
    throw DbError(0, QStringLiteral("The %1 %2 cannot be written in the character set %3 of "
                                    "this connection; nothing was sent to the server. Choose a "
                                    "character set that holds it, such as utf8mb4.")
                         .arg(what, name, codec->serverName()));
}

ServerDialect dialectOf(MYSQL* m)
{
    return ServerDialect(mariadb_connection(m) ? ServerKind::MariaDb : ServerKind::MySql,
                         mysql_get_server_version(m));
}

// Runs one call of the client library on a new session: `blocking` alone, or with `cancelled`
// the non-blocking `start` and `resume` (which take the library's wait bits) to their end,
// giving up once it holds (the session is then cut off). False when it was cancelled.
bool runCall(MYSQL* m, const std::function<bool()>* cancelled,
             const std::function<void()>& blocking, const std::function<int()>& start,
             const std::function<int(int ready)>& resume)
{
    if (!cancelled) {
        blocking();
        return true;
    }
    return runToEnd(m, start(), resume, *cancelled);
}

// Runs one statement on a new session; with `cancelled`, gives up once it holds (the session is
// then cut off). False when it failed or was cancelled.
bool runOnNewSession(MYSQL* m, const QByteArray& sql, const std::function<bool()>* cancelled)
{
    const auto length = static_cast<unsigned long>(sql.size());
    int failed = 1;
    const bool ran = runCall(
        m, cancelled, [&] { failed = mysql_real_query(m, sql.constData(), length); },
        [&] { return mysql_real_query_start(&failed, m, sql.constData(), length); },
        [&](int ready) { return mysql_real_query_cont(&failed, m, ready); });
    return ran && failed == 0;
}

// Sends one statement without waiting for its answer (readAnswer takes it): statements sent in
// a row reach the server together and their answers come back together, one round trip for all.
bool sendOnNewSession(MYSQL* m, const QByteArray& sql, const std::function<bool()>* cancelled)
{
    const auto length = static_cast<unsigned long>(sql.size());
    int failed = 1;
    const bool ran = runCall(
        m, cancelled, [&] { failed = mysql_send_query(m, sql.constData(), length); },
        [&] { return mysql_send_query_start(&failed, m, sql.constData(), length); },
        [&](int ready) { return mysql_send_query_cont(&failed, m, ready); });
    return ran && failed == 0;
}

// The answer of the oldest statement sendOnNewSession sent that returns no rows. False when it
// failed (the server's error stays on the handle) or was cancelled.
bool readAnswer(MYSQL* m, const std::function<bool()>* cancelled)
{
    my_bool failed = 1;
    const bool ran = runCall(
        m, cancelled, [&] { failed = mysql_read_query_result(m); },
        [&] { return mysql_read_query_result_start(&failed, m); },
        [&](int ready) { return mysql_read_query_result_cont(&failed, m, ready); });
    return ran && !failed;
}

// The session variables a reader takes from its main connection, as the server names them.
constexpr const char* FollowedVariables[] = {"sql_mode", "time_zone", "character_set_client",
                                             "character_set_results", "character_set_connection"};

// Asks the server to report every change of the followed variables with its answer, so readers
// can follow the session without asking it.
QString trackingSetting()
{
    QString setting = QStringLiteral("session_track_system_variables = '");
    for (const char* name : FollowedVariables)
        setting += QLatin1String(name) + QLatin1Char(',');
    setting.chop(1);
    return setting + QLatin1Char('\'');
}

// The server reported a change of the session variable `name` with its last answer.
bool reportsChange(MYSQL* m, QByteArrayView name)
{
    const char* data = nullptr;
    size_t length = 0;
    if (mysql_session_track_get_first(m, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length))
        return false;
    // Names and values come in turn.
    do {
        if (QByteArrayView(data, qsizetype(length)).compare(name, Qt::CaseInsensitive) == 0)
            return true;
        if (mysql_session_track_get_next(m, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length))
            break;
    } while (mysql_session_track_get_next(m, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length) == 0);
    return false;
}

enum class SessionRole
{
    Main,   // the user's session: followed by readers, and refused while its password expired
    Helper, // a reader or another session of the program's own
};

// Throws the error of the last call on `m` (or that the connect was cancelled), closing it.
[[noreturn]] void closeAndThrow(MYSQL* m, const std::function<bool()>* cancelled)
{
    DbError e = cancelled && (*cancelled)() ? cancelledConnect() : errorOf(m);
    mysql_close(m);
    throw e;
}

// Sets up a new session in one round trip: one SET of everything it needs (streams kept open,
// what this server needs of every session, ServerDialect::sessionSettings, and on a main
// session the tracking of the followed variables, where the server can), and on a main session
// a statement of no effect sent with it. An account whose password has expired is let in, but
// its session takes nothing except SET statements and the password change until it set one:
// the second statement's refusal (error 1820) tells that, and is thrown. Returns whether the
// server reports changes of the followed variables (not before MariaDB 10.2.2 or MySQL 5.7.7,
// nor where it refused to). Throws the server's error, closing the handle.
bool setUpSession(MYSQL* m, SessionRole role, const std::function<bool()>* cancelled = nullptr)
{
    const ServerDialect dialect = dialectOf(m);
    QStringList settings{QLatin1String(KeepStreamsOpen)};
    settings += dialect.sessionSettings();
    const bool main = role == SessionRole::Main;
    const bool track = main && dialect.tracksSessionVariables();
    if (track)
        settings.append(trackingSetting());
    const QByteArray set =
        (QStringLiteral("SET SESSION ") + settings.join(QStringLiteral(", "))).toLatin1();
    if (!sendOnNewSession(m, set, cancelled) || (main && !sendOnNewSession(m, "DO 0", cancelled)))
        closeAndThrow(m, cancelled);
    const bool setDone = readAnswer(m, cancelled);
    std::optional<DbError> setError;
    if (!setDone) {
        if (cancelled && (*cancelled)())
            closeAndThrow(m, cancelled);
        setError = errorOf(m);
    }
    if (main && !readAnswer(m, cancelled))
        closeAndThrow(m, cancelled); // an expired password, or the session lost
    if (!setError)
        return track;
    // Without the tracking, which a server may refuse, the settings alone must go through.
    if (!track || setError->isConnectionLost()) {
        mysql_close(m);
        throw *setError;
    }
    settings.removeLast();
    const QByteArray untracked =
        (QStringLiteral("SET SESSION ") + settings.join(QStringLiteral(", "))).toLatin1();
    if (!runOnNewSession(m, untracked, cancelled))
        closeAndThrow(m, cancelled);
    return false;
}

// Opens a handle with the given parameters or throws the client's error. With `cancelled`
// the handshake runs on the library's non-blocking calls and gives up once it holds. An
// account whose password has expired is let in to set a new one, no more. The session is not
// set up yet (setUpSession).
MYSQL* connectWith(const ConnectionParams& p, const QString& database, Connection* localFiles,
                   const std::function<bool()>* cancelled = nullptr)
{
    const QByteArray charset = p.charset.isEmpty() ? QByteArray("utf8mb4") : p.charset.toLatin1();
    // The server reads the user and database names in the session's character set; the
    // password goes as every client sends it (and as this program sets it): in UTF-8.
    const TextCodec* codec = TextCodec::forCharset(QString::fromLatin1(charset));
    const QByteArray user = loginName(codec, p.user, NameKind::User);
    const QByteArray db =
        database.isEmpty() ? QByteArray() : loginName(codec, database, NameKind::Database);
    initLibrary();
    mysql_thread_init();
    MYSQL* m = mysql_init(nullptr);
    if (!m)
        throw DbError(2008, QStringLiteral("MySQL client ran out of memory"));
    // The library runs a non-blocking call on a stack of its own: room for TLS and the
    // authentication plugins.
    size_t callStack = 512 * 1024;
    if (cancelled && mysql_options(m, MYSQL_OPT_NONBLOCK, &callStack)) {
        mysql_close(m);
        throw DbError(2008, QStringLiteral("MySQL client ran out of memory"));
    }

    unsigned timeout = unsigned(qMax(0, p.connectTimeout));
    if (timeout)
        mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, charset.constData());
    if (p.compress)
        mysql_optionsv(m, MYSQL_OPT_COMPRESS, nullptr);
    my_bool off = 0;
    mysql_optionsv(m, MYSQL_OPT_RECONNECT, &off);
    unsigned localInfile = localFiles ? 1 : 0; // else a server may not ask for our files
    mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &localInfile);
    if (localFiles)
        installLocalInfileGate(m, localFiles);
    my_bool expiredPasswords = 1;
    mysql_optionsv(m, MYSQL_OPT_CAN_HANDLE_EXPIRED_PASSWORDS, &expiredPasswords);

    const QByteArray key = orNull(p.ssl.key), cert = orNull(p.ssl.cert), ca = orNull(p.ssl.ca),
                     caPath = orNull(p.ssl.caPath), cipher = orNull(p.ssl.cipher);
    if (p.ssl.enabled) {
        mysql_ssl_set(m, cstr(key), cstr(cert), cstr(ca), cstr(caPath), cstr(cipher));
        my_bool on = 1;
        // Never fall back to a plain connection when SSL was asked for.
        mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
        if (!ca.isNull() || !caPath.isNull())
            mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    }

    const QByteArray host = p.server.toUtf8(), password = p.password.toUtf8(),
                     socket = orNull(p.unixSocket);
    MYSQL* connected = nullptr;
    if (cancelled) {
        const int first = mysql_real_connect_start(&connected, m, host.constData(),
                                                   user.constData(), password.constData(), cstr(db),
                                                   p.port, cstr(socket), CLIENT_MULTI_RESULTS);
        const bool ran = runToEnd(
            m, first, [&](int ready) { return mysql_real_connect_cont(&connected, m, ready); },
            *cancelled);
        if (!ran) {
            mysql_close(m);
            throw cancelledConnect();
        }
    } else {
        connected = mysql_real_connect(m, host.constData(), user.constData(), password.constData(),
                                       cstr(db), p.port, cstr(socket), CLIENT_MULTI_RESULTS);
    }
    if (!connected) {
        DbError e = errorOf(m, codec); // it names the account in the session's character set
        mysql_close(m);
        throw e;
    }
    // This client library may still fall back to a plain session when the server has no SSL;
    // asking for SSL means never talking in the clear.
    if (p.ssl.enabled && !mysql_get_ssl_cipher(m)) {
        mysql_close(m);
        throw DbError(2026, QStringLiteral("TLS/SSL error: SSL is required, but the server does "
                                           "not support it"));
    }
    return m;
}

} // namespace

LoggedInSession::LoggedInSession(LoggedInSession&& other) noexcept
    : m_mysql(std::exchange(other.m_mysql, nullptr)), m_params(std::move(other.m_params)),
      m_tracksVariables(other.m_tracksVariables)
{
}

LoggedInSession& LoggedInSession::operator=(LoggedInSession&& other) noexcept
{
    if (this != &other) {
        if (m_mysql)
            mysql_close(m_mysql);
        m_mysql = std::exchange(other.m_mysql, nullptr);
        m_params = std::move(other.m_params);
        m_tracksVariables = other.m_tracksVariables;
    }
    return *this;
}

LoggedInSession::~LoggedInSession()
{
    if (m_mysql)
        mysql_close(m_mysql);
}

Connection::Connection(QObject* parent)
    : QObject(parent), m_codec(TextCodec::utf8()), m_monitor(new SqlMonitor(this))
{
    initLibrary();
}

Connection::~Connection()
{
    blockSignals(true);
    close();
}

void Connection::connectHandle()
{
    LoggedInSession session;
    session.m_params = currentParams();
    try {
        MYSQL* m =
            connectWith(session.m_params, m_database, m_localFiles && !m_main ? this : nullptr);
        session.m_tracksVariables =
            setUpSession(m, m_main ? SessionRole::Helper : SessionRole::Main); // closes m if not
        session.m_mysql = m;
    } catch (const DbError& e) {
        raise(e);
    }
    takeSession(std::move(session));
}

ConnectionParams Connection::currentParams() const
{
    std::lock_guard lock((m_main ? m_main : this)->m_poolMutex);
    return m_params;
}

LoggedInSession Connection::login(const ConnectionParams& params, Connection* localFiles,
                                  const std::function<bool()>& cancelled)
{
    LoggedInSession session;
    session.m_params = params;
    MYSQL* m = connectWith(params, params.database, localFiles, &cancelled);
    session.m_tracksVariables = setUpSession(m, SessionRole::Main, &cancelled); // closes m if not
    session.m_mysql = m;
    if (cancelled())
        throw cancelledConnect(); // the session closes with `session`
    return session;
}

void Connection::open(LoggedInSession session)
{
    if (m_mysql)
        close();
    m_params = session.m_params;
    m_database = m_params.database;
    takeSession(std::move(session));
    emit afterConnect();
}

void Connection::takeSession(LoggedInSession session)
{
    m_mysql = std::exchange(session.m_mysql, nullptr);
    m_lost = false;
    m_codecSource = nullptr;
    m_charsetUnsure = false;
    followClientCharset();
    {
        std::lock_guard lock(m_cancelMutex);
        m_cancelParams = m_params;
        m_cancelThreadId = mysql_thread_id(m_mysql);
    }
    if (m_main) {
        // A new session starts from the server's defaults: take the main session's settings.
        m_followedVariables.clear();
        m_main->followSession(*this);
        return;
    }
    m_tracksVariables = session.m_tracksVariables;
    std::lock_guard lock(m_poolMutex);
    m_poolOpen = true;
    m_sessionParams = m_params;
    m_sessionDatabase = m_database;
    m_sessionVariables.clear();
}

void Connection::dropSession()
{
    closeHandle();
    m_lost = true;
}

void Connection::open()
{
    if (m_mysql)
        close();
    m_database = m_params.database;
    connectHandle();
    emit afterConnect();
}

Connection::SessionCopy Connection::sessionCopy() const
{
    const Connection& main = m_main ? *m_main : *this;
    SessionCopy copy{main.currentParams(), main.m_database, QString(), QString(), {}};
    if (!main.m_tracksVariables)
        return copy;
    {
        std::lock_guard lock(main.m_poolMutex);
        copy.variables = main.m_sessionVariables;
    }
    const auto mode = copy.variables.find("sql_mode");
    copy.sqlMode = mode != copy.variables.end() ? mode->second : QStringLiteral("");
    const auto zone = copy.variables.find("time_zone");
    copy.timeZone = zone != copy.variables.end() ? zone->second : QStringLiteral("");
    return copy;
}

void Connection::openAs(const SessionCopy& session)
{
    if (m_mysql)
        close();
    m_params = session.params;
    m_database = session.database;
    connectHandle();
    QStringList assignments;
    for (const auto& [name, value] : session.variables) {
        const bool null = name == "character_set_results" &&
                          (value.isEmpty() || value.compare(u"NULL", Qt::CaseInsensitive) == 0);
        assignments.append(QString::fromLatin1(name) + QStringLiteral(" = ") +
                           (null ? QStringLiteral("NULL") : quoteString(value)));
    }
    if (!assignments.isEmpty())
        execute(QStringLiteral("SET SESSION ") + assignments.join(QStringLiteral(", ")));
    emit afterConnect();
}

void Connection::waitIdle()
{
    if (m_busyWait) {
        const std::function<void()> wait = std::move(m_busyWait);
        m_busyWait = nullptr;
        wait();
    }
}

bool Connection::supportsBulkBinding() const
{
    return m_mysql && dialect().bindsArrays();
}

void Connection::closeHandle()
{
    waitIdle();
    m_pending = false;
    m_pendingError.reset();
    releaseStream();
    if (m_mysql) {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
    std::lock_guard lock(m_cancelMutex);
    m_cancelThreadId = 0;
}

void Connection::releaseStream()
{
    if (m_streamOwner) {
        Query* owner = m_streamOwner;
        m_streamOwner = nullptr;
        owner->abandonStream();
    }
}

void Connection::close()
{
    if (!m_mysql)
        return;
    emit beforeDisconnect();
    closeReaders(true);
    closeHandle();
    m_lost = false;
    emit afterDisconnect();
}

void Connection::reconnect()
{
    closeReaders(false);
    closeHandle();
    connectHandle();
    emit reconnected();
}

void Connection::ping()
{
    if (!m_mysql || m_lost)
        reconnect();
    if (mysql_ping(m_mysql))
        raiseLastError();
}

QString Connection::serverVersion() const
{
    return m_mysql ? QString::fromUtf8(mysql_get_server_info(m_mysql)) : QString();
}

void Connection::changeExpiredPassword(const ConnectionParams& params, const QString& password,
                                       const std::function<bool()>& cancelled)
{
    const std::function<bool()> never = [] { return false; };
    const std::function<bool()>& stop = cancelled ? cancelled : never;
    // The password literal reaches the server as UTF-8, as a login sends it.
    ConnectionParams p = params;
    p.charset = QStringLiteral("utf8mb4");
    MYSQL* m = connectWith(p, QString(), nullptr, &stop); // sends nothing but the change
    const QByteArray bytes = password.toUtf8();
    QByteArray escaped(bytes.size() * 2 + 1, Qt::Uninitialized);
    escaped.resize(
        qsizetype(mysql_real_escape_string(m, escaped.data(), bytes.constData(), bytes.size())));
    const QByteArray sql =
        dialectOf(m)
            .expiredPasswordStatement(QLatin1Char('\'') + QString::fromUtf8(escaped) +
                                      QLatin1Char('\''))
            .toUtf8();
    // Stopped before the statement went out, the password stays as it was.
    if (stop() || !runOnNewSession(m, sql, &stop))
        closeAndThrow(m, &stop);
    mysql_close(m);
}

ServerDialect Connection::dialect() const
{
    return m_mysql ? dialectOf(m_mysql) : m_offlineDialect;
}

QString Connection::clientVersion()
{
    return QString::fromUtf8(mysql_get_client_info());
}

unsigned long Connection::threadId() const
{
    return m_mysql ? mysql_thread_id(m_mysql) : 0;
}

bool Connection::decodesUtf8() const
{
    return codec()->isUtf8();
}

const TextCodec* Connection::codec() const
{
    followClientCharset();
    return m_codec;
}

QByteArray Connection::encode(QStringView text) const
{
    return codec()->encode(text);
}

QString Connection::decode(QByteArrayView bytes) const
{
    return codec()->decode(bytes);
}

DbError Connection::lastError() const
{
    return errorOf(m_mysql, codec(), literalReading());
}

LiteralReading Connection::literalReading() const
{
    return noBackslashEscapes() ? LiteralReading::NoBackslashEscapes
                                : LiteralReading::BackslashEscapes;
}

bool Connection::noBackslashEscapes() const
{
    if (!m_mysql)
        return false;
    unsigned int status = 0;
    if (mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &status))
        return false;
    return status & SERVER_STATUS_NO_BACKSLASH_ESCAPES;
}

void Connection::readyToSend()
{
    if (!m_main && isHeldByWorker() && QThread::currentThread() == thread())
        raise(DbError(2000, QStringLiteral("The connection is busy with another statement")));
    if (m_lost)
        reconnect();
    if (!m_mysql)
        raise(DbError(2006, QStringLiteral("Not connected to a MySQL server")));
    waitIdle();
    completePending();
    if (m_streamOwner) {
        Query* owner = m_streamOwner;
        owner->drainStream(); // clears m_streamOwner
        m_streamOwner = nullptr;
    }
}

void Connection::send(const QString& sql)
{
    readyToSend();
    checkClientCharset();
    notifyMonitor(sql);
    const QByteArray bytes = encode(sql);
    m_charsetUnsure = mayChangeCharset(sql);
    if (mysql_real_query(m_mysql, bytes.constData(), static_cast<unsigned long>(bytes.size())))
        raiseLastError();
}

st_mysql_stmt* Connection::prepareUnsent(const QString& sql)
{
    readyToSend();
    checkClientCharset();
    const QByteArray bytes = encode(sql);
    MYSQL_STMT* stmt = mysql_stmt_init(m_mysql);
    if (!stmt)
        return nullptr;
    if (mysql_stmt_prepare(stmt, bytes.constData(), static_cast<unsigned long>(bytes.size()))) {
        mysql_stmt_close(stmt);
        return nullptr;
    }
    return stmt;
}

DbError Connection::statementError(st_mysql_stmt* stmt) const
{
    if (mysql_stmt_errno(stmt))
        return DbError(
            mysql_stmt_errno(stmt),
            maskPasswords(TextCodec::decode(codec(), mysql_stmt_error(stmt)), literalReading()),
            QString::fromLatin1(mysql_stmt_sqlstate(stmt)));
    if (m_mysql && mysql_errno(m_mysql))
        return lastError();
    return DbError(CR_SERVER_LOST, QStringLiteral("Lost connection to server during query"),
                   QStringLiteral("HY000"));
}

void Connection::notifyMonitor(const QString& sql)
{
    SqlMonitor* monitor = mainConnection()->m_monitor;
    if (monitor->isActive())
        monitor->notify(maskPasswords(sql, literalReading()));
}

void Connection::rememberOutcome()
{
    // The server told the new character set with its answer: no need to ask.
    if (m_charsetUnsure && reportsChange(m_mysql, "character_set_client"))
        m_charsetUnsure = false;
    m_lastInsertId = mysql_insert_id(m_mysql);
    const char* info = mysql_info(m_mysql);
    m_lastInfo = info ? decode(info) : QString();
    const char* data = nullptr;
    size_t length = 0;
    if (mysql_session_track_get_first(m_mysql, SESSION_TRACK_SCHEMA, &data, &length) == 0) {
        m_database = decode(QByteArrayView(data, qsizetype(length)));
        publishDatabase();
    }
    trackSessionChanges();
}

void Connection::raiseLastError()
{
    raise(lastError());
}

void Connection::raise(const DbError& error)
{
    if (error.isConnectionLost() && m_mysql) {
        // The session is gone: the next statement opens a new one.
        m_lost = true;
        releaseStream();
    }
    DbError copy = error;
    // The handler shows the error: only on the thread of the main connection (a reader lent to
    // a worker reports through the work's own end).
    Connection* main = mainConnection();
    const ErrorHandler& handler = main->m_errorHandler;
    if (handler && !main->isErrorHandlerPaused() && QThread::currentThread() == main->thread() &&
        handler(copy))
        copy.setReported();
    throw copy;
}

quint64 Connection::execute(const QString& sql)
{
    send(sql);
    quint64 affected = 0;
    int status = 0;
    do {
        MYSQL_RES* res = mysql_use_result(m_mysql);
        if (res) {
            mysql_free_result(res); // reads and drops the rows
            if (mysql_errno(m_mysql))
                raiseLastError();
        } else if (mysql_field_count(m_mysql) != 0) {
            raiseLastError();
        } else {
            affected = mysql_affected_rows(m_mysql);
            rememberOutcome();
        }
        status = mysql_next_result(m_mysql);
        if (status > 0)
            raiseLastError();
    } while (status == 0);
    return affected;
}

void Connection::setDatabase(const QString& name)
{
    if (name.isEmpty())
        return;
    execute(QStringLiteral("USE ") + quoteIdentifier(name));
    m_database = name;
    publishDatabase();
}

void Connection::setAutoCommit(bool on)
{
    execute(on ? QStringLiteral("SET autocommit = 1") : QStringLiteral("SET autocommit = 0"));
}

void Connection::startTransaction(bool consistentSnapshot)
{
    execute(consistentSnapshot ? QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT")
                               : QStringLiteral("START TRANSACTION"));
}

bool Connection::inTransaction() const
{
    if (!m_mysql)
        return false;
    unsigned int status = 0;
    if (mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &status))
        return false;
    return status & SERVER_STATUS_IN_TRANS;
}

void Connection::commit()
{
    execute(QStringLiteral("COMMIT"));
}

void Connection::rollback()
{
    execute(QStringLiteral("ROLLBACK"));
}

void Connection::appendEscaped(QByteArray& out, QByteArrayView in) const
{
    followClientCharset();
    if (!m_mysql) {
        out += encode(escapedLiteralBody(decode(in), QuoteStyle::Doubled));
        return;
    }
    if (noBackslashEscapes()) {
        // A back-slash is a plain character now: only the quote needs doubling. No character
        // set the server takes from a client has 0x27 inside a multi-byte character.
        out.reserve(out.size() + in.size() + 8);
        for (char c : in) {
            out += c;
            if (c == '\'')
                out += c;
        }
        return;
    }
    // The client library escapes by characters of the connection's character set, so a
    // multi-byte character ending in 0x5C stays one character.
    const qsizetype start = out.size();
    out.resize(start + in.size() * 2 + 1);
    const unsigned long n = mysql_real_escape_string(m_mysql, out.data() + start, in.data(),
                                                     static_cast<unsigned long>(in.size()));
    out.resize(start + qsizetype(n));
}

QString Connection::escapeString(const QString& value) const
{
    QByteArray out;
    appendEscaped(out, encode(value));
    return decode(out);
}

void Connection::appendQuoted(QByteArray& out, QStringView value) const
{
    appendQuotedBytes(out, encode(value));
}

void Connection::appendQuotedBytes(QByteArray& out, QByteArrayView in) const
{
    out += '\'';
    appendEscaped(out, in);
    out += '\'';
}

void Connection::beginExecute(const QByteArray& sql)
{
    readyToSend();
    checkClientCharset();
    if (m_pendingError) {
        // The outcome of the statement before this one was never collected: report it first.
        const DbError error = *m_pendingError;
        m_pendingError.reset();
        raise(error);
    }
    SqlMonitor* monitor = mainConnection()->m_monitor;
    if (monitor->isActive()) {
        monitor->notify(maskPasswords(decode(sql), literalReading()));
    }
    if (mysql_send_query(m_mysql, sql.constData(), static_cast<unsigned long>(sql.size())))
        raiseLastError();
    m_pending = true;
    m_pendingAffected = 0;
}

void Connection::completePending()
{
    if (!m_pending)
        return;
    m_pending = false;
    if (mysql_read_query_result(m_mysql)) {
        m_pendingError = lastError();
        if (m_pendingError->isConnectionLost()) {
            m_lost = true;
            releaseStream();
        }
        return;
    }
    if (MYSQL_RES* res = mysql_use_result(m_mysql))
        mysql_free_result(res);
    m_pendingAffected = mysql_affected_rows(m_mysql);
    rememberOutcome();
    while (mysql_more_results(m_mysql) && mysql_next_result(m_mysql) == 0) {
        if (MYSQL_RES* res = mysql_use_result(m_mysql))
            mysql_free_result(res);
    }
}

quint64 Connection::endExecute()
{
    completePending();
    if (m_pendingError) {
        const DbError error = *m_pendingError;
        m_pendingError.reset();
        raise(error);
    }
    const quint64 affected = m_pendingAffected;
    m_pendingAffected = 0;
    return affected;
}

QString Connection::quoteString(const QString& value) const
{
    return QLatin1Char('\'') + escapeString(value) + QLatin1Char('\'');
}

QString Connection::literal(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return QStringLiteral("NULL");
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return bytes.isEmpty()
                   ? QStringLiteral("''")
                   : QStringLiteral("X'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\'');
    }
    case QMetaType::QDate:
        return QLatin1Char('\'') + value.toDate().toString(Qt::ISODate) + QLatin1Char('\'');
    case QMetaType::QTime:
        return QLatin1Char('\'') + value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")) +
               QLatin1Char('\'');
    case QMetaType::QDateTime:
        return QLatin1Char('\'') +
               value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
               QLatin1Char('\'');
    default:
        return quoteString(value.toString());
    }
}

void Connection::setBatchedReads(bool on)
{
    if (!m_mysql)
        return;
    int (*wait)(my_socket, my_bool, int) = on ? napThenWait : nullptr;
    mysql_optionsv(m_mysql, MARIADB_OPT_IO_WAIT, wait);
}

bool Connection::batchedReads() const
{
    int (*wait)(my_socket, my_bool, int) = nullptr;
    return m_mysql && mysql_get_optionv(m_mysql, MARIADB_OPT_IO_WAIT, &wait) == 0 &&
           wait == napThenWait;
}

void Connection::cancelRunningStatement()
{
    ConnectionParams params;
    unsigned long threadId;
    {
        std::lock_guard lock(m_cancelMutex);
        params = m_cancelParams;
        threadId = m_cancelThreadId;
    }
    if (!threadId)
        return;
    MYSQL* m = nullptr;
    try {
        m = connectWith(params, QString(), nullptr);
    } catch (const DbError&) {
        return; // nothing more can be done from here
    }
    const QByteArray kill = "KILL QUERY " + QByteArray::number(quint64(threadId));
    mysql_real_query(m, kill.constData(), static_cast<unsigned long>(kill.size()));
    mysql_close(m);
}

// --- Readers ----------------------------------------------------------------------------------

namespace {

constexpr size_t MaxReadersPerThread = 8; // readerConnection: streams open at once on one thread
constexpr size_t MaxLentReaders = 8;      // lendReader: readers lent at once

bool isFollowed(const QByteArray& name)
{
    return std::any_of(std::begin(FollowedVariables), std::end(FollowedVariables),
                       [&](const char* v) { return name == v; });
}

void* currentThread()
{
    return QThread::currentThreadId();
}

} // namespace

void Connection::takeNewPassword(const QString& password)
{
    if (m_main) {
        m_main->takeNewPassword(password);
        return;
    }
    {
        std::lock_guard lock(m_cancelMutex);
        m_cancelParams.password = password;
    }
    // A worker may log in again with this connection meanwhile (a reconnect, a copy of the
    // session): the parameters change under the lock its reads take (currentParams).
    std::lock_guard lock(m_poolMutex);
    m_params.password = password;
    m_sessionParams.password = password;
    for (ReaderSlot& slot : m_readers) {
        {
            std::lock_guard cancel(slot.reader->m_cancelMutex);
            slot.reader->m_cancelParams.password = password;
        }
        // A reader nobody holds, or one this thread keeps, is touched by nobody else; one in
        // use elsewhere is not reused.
        if (slot.lent || (slot.thread && slot.thread != currentThread()))
            slot.stale = true;
        else
            slot.reader->m_params.password = password;
    }
}

ReaderLease::ReaderLease(ReaderLease&& other) noexcept
    : m_main(std::exchange(other.m_main, nullptr)), m_reader(std::move(other.m_reader))
{
}

ReaderLease& ReaderLease::operator=(ReaderLease&& other) noexcept
{
    if (this != &other) {
        release();
        m_main = std::exchange(other.m_main, nullptr);
        m_reader = std::move(other.m_reader);
    }
    return *this;
}

void ReaderLease::release()
{
    if (!m_reader)
        return;
    const std::shared_ptr<Connection> reader = std::move(m_reader);
    m_reader.reset();
    m_main->giveBack(reader);
}

void ReaderLease::keepForThread(void* thread)
{
    if (!m_reader)
        return;
    const std::shared_ptr<Connection> reader = std::move(m_reader);
    m_reader.reset();
    m_main->keepReader(reader, thread);
}

void Connection::trackSessionChanges()
{
    if (m_main || !m_tracksVariables)
        return;
    const char* data = nullptr;
    size_t length = 0;
    if (mysql_session_track_get_first(m_mysql, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length))
        return;
    // Names and values come in turn.
    std::vector<std::pair<QByteArray, QString>> changes;
    do {
        const QByteArray name = QByteArray(data, qsizetype(length)).toLower();
        if (mysql_session_track_get_next(m_mysql, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length))
            break;
        if (isFollowed(name))
            changes.emplace_back(name, decode(QByteArrayView(data, qsizetype(length))));
    } while (
        mysql_session_track_get_next(m_mysql, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length) == 0);
    if (changes.empty())
        return;
    std::lock_guard lock(m_poolMutex);
    for (auto& [name, value] : changes)
        m_sessionVariables[name] = std::move(value);
}

QString Connection::sessionDatabase() const
{
    if (m_main)
        return m_database;
    std::lock_guard lock(m_poolMutex);
    return m_sessionDatabase;
}

void Connection::publishDatabase()
{
    if (m_main)
        return;
    std::lock_guard lock(m_poolMutex);
    m_sessionDatabase = m_database;
}

void Connection::followSession(Connection& reader)
{
    QString database;
    std::map<QByteArray, QString> variables;
    {
        std::lock_guard lock(m_poolMutex);
        database = m_sessionDatabase;
        variables = m_sessionVariables;
    }
    std::vector<std::pair<QByteArray, QString>> changed;
    for (const auto& [name, value] : variables) {
        const auto followed = reader.m_followedVariables.find(name);
        if (followed == reader.m_followedVariables.end() || followed->second != value)
            changed.emplace_back(name, value);
    }
    if (!changed.empty()) {
        const QString client = variables.count("character_set_client")
                                   ? variables.at("character_set_client")
                                   : QString();
        // SET NAMES as the client library knows it, so it escapes by the new character set.
        const bool names = !client.isEmpty() && variables.count("character_set_results") &&
                           variables.count("character_set_connection") &&
                           variables.at("character_set_results") == client &&
                           variables.at("character_set_connection") == client &&
                           std::any_of(changed.begin(), changed.end(), [](const auto& c) {
                               return c.first.startsWith("character_set_");
                           });
        if (names) {
            reader.readyToSend();
            if (mysql_set_character_set(reader.m_mysql, client.toLatin1().constData()))
                reader.raiseLastError();
        }
        QStringList assignments;
        for (const auto& [name, value] : changed) {
            if (names && name.startsWith("character_set_"))
                continue;
            // character_set_results may be NULL: results as stored.
            const bool null = name == "character_set_results" &&
                              (value.isEmpty() || value.compare(u"NULL", Qt::CaseInsensitive) == 0);
            assignments.append(QString::fromLatin1(name) + QStringLiteral(" = ") +
                               (null ? QStringLiteral("NULL") : reader.quoteString(value)));
        }
        if (!assignments.isEmpty())
            reader.execute(QStringLiteral("SET SESSION ") + assignments.join(QStringLiteral(", ")));
        // The reader's own codec follows its client library's character set.
        for (auto& [name, value] : changed)
            reader.m_followedVariables[name] = std::move(value);
    }
    if (!database.isEmpty() && reader.m_database != database)
        reader.setDatabase(database);
}

ReaderLease Connection::lendReader()
{
    if (m_main)
        return m_main->lendReader();
    void* const self = currentThread();
    std::shared_ptr<Connection> reader;
    bool fresh = false;
    {
        std::unique_lock lock(m_poolMutex);
        for (;;) {
            if (!m_poolOpen)
                throw DbError(2006, QStringLiteral("Not connected to a MySQL server"));
            const auto free = std::find_if(m_readers.begin(), m_readers.end(), [](const auto& s) {
                return !s.lent && !s.stale && !s.thread;
            });
            if (free != m_readers.end()) {
                free->lent = true;
                free->lender = self;
                reader = free->reader;
                break;
            }
            const auto lent = std::count_if(m_readers.begin(), m_readers.end(),
                                            [](const auto& s) { return s.lent; });
            if (size_t(lent) < MaxLentReaders) {
                reader = std::make_shared<Connection>();
                reader->m_main = this;
                reader->m_params = m_sessionParams;
                reader->m_database = m_sessionDatabase;
                m_readers.push_back(ReaderSlot{reader, true, false, nullptr, self});
                fresh = true;
                break;
            }
            m_poolChanged.wait(lock);
        }
    }
    if (fresh && reader->thread() != thread())
        reader->moveToThread(thread()); // outlives the worker that opened it
    ReaderLease lease(this, reader);    // gives the reader back when what follows fails
    if (fresh)
        reader->connectHandle(); // takes the session's settings
    else
        followSession(*reader);
    return lease;
}

ReaderLease Connection::lendKeptReader()
{
    if (!m_main)
        return {};
    Connection& main = *m_main;
    void* const self = currentThread();
    std::lock_guard lock(main.m_poolMutex);
    const auto slot = std::find_if(main.m_readers.begin(), main.m_readers.end(),
                                   [&](const auto& s) { return s.reader.get() == this; });
    if (slot == main.m_readers.end() || slot->lent || slot->stale || slot->thread != self)
        return {};
    slot->thread = nullptr;
    slot->lent = true;
    slot->lender = nullptr; // whichever thread ends the lease
    return ReaderLease(m_main, slot->reader);
}

void Connection::giveBack(const std::shared_ptr<Connection>& reader)
{
    // An unread rest of rows is not worth reading: the session goes, the next use opens another.
    if (reader->m_streamOwner || reader->m_pending)
        reader->dropSession();
    bool keep = false;
    {
        std::lock_guard lock(m_poolMutex);
        const auto slot = std::find_if(m_readers.begin(), m_readers.end(),
                                       [&](const auto& s) { return s.reader == reader; });
        if (slot != m_readers.end()) {
            keep = m_poolOpen && !slot->stale && (reader->m_mysql || reader->m_lost);
            if (keep) {
                slot->lent = false;
                slot->lender = nullptr;
            } else {
                m_readers.erase(slot);
            }
        }
        // Under the lock: once it is released, a close() waiting for this reader may return
        // and the pool be gone.
        m_poolChanged.notify_all();
    }
    if (!keep)
        reader->closeHandle();
}

void Connection::keepReader(const std::shared_ptr<Connection>& reader, void* thread)
{
    bool kept = false;
    {
        std::lock_guard lock(m_poolMutex);
        const auto slot = std::find_if(m_readers.begin(), m_readers.end(),
                                       [&](const auto& s) { return s.reader == reader; });
        if (slot != m_readers.end() && m_poolOpen && !slot->stale && reader->m_mysql) {
            slot->lent = false;
            slot->lender = nullptr;
            slot->thread = thread;
            kept = true;
            m_poolChanged.notify_all();
        }
    }
    if (!kept)
        giveBack(reader); // the session closes: its rows go with it
}

void Connection::closeReaders(bool waitForLent)
{
    void* const self = currentThread();
    std::vector<std::shared_ptr<Connection>> closing;
    std::vector<std::shared_ptr<Connection>> working;
    {
        std::unique_lock lock(m_poolMutex);
        if (waitForLent) {
            m_poolOpen = false;
            m_poolChanged.notify_all(); // a worker waiting for a reader gives up
        }
        for (auto& slot : m_readers) {
            if (slot.lent && slot.lender != self)
                working.push_back(slot.reader);
        }
    }
    if (waitForLent) {
        // Readers lent to workers use this connection until they come back: stop what they run
        // and wait for them.
        for (const auto& reader : working)
            reader->cancelRunningStatement();
        std::unique_lock lock(m_poolMutex);
        m_poolChanged.wait(lock, [&] {
            return std::none_of(m_readers.begin(), m_readers.end(),
                                [&](const auto& s) { return s.lent && s.lender != self; });
        });
    }
    {
        std::lock_guard lock(m_poolMutex);
        for (auto it = m_readers.begin(); it != m_readers.end();) {
            if (it->lent && !waitForLent) {
                it->stale = true; // closed when it comes back
                ++it;
                continue;
            }
            if (!it->lent)
                closing.push_back(it->reader);
            it = m_readers.erase(it);
        }
    }
    for (const auto& reader : closing) {
        // A worker still reads a grid's rows on it (nobody stopped that read): its statement is
        // stopped first, so the wait for the worker is short.
        if (waitForLent && reader->m_busyWait)
            reader->cancelRunningStatement();
        reader->closeHandle();
    }
}

Connection* Connection::readerConnection()
{
    if (m_main)
        return this;
    if (!m_mysql)
        raise(DbError(2006, QStringLiteral("Not connected to a MySQL server")));
    void* const self = currentThread();
    std::shared_ptr<Connection> reader;
    {
        std::lock_guard lock(m_poolMutex);
        size_t mine = 0;
        for (const auto& slot : m_readers) {
            if (slot.thread != self || slot.stale)
                continue;
            ++mine;
            if (!slot.reader->m_streamOwner) {
                reader = slot.reader;
                break;
            }
        }
        if (!reader && mine >= MaxReadersPerThread) {
            // Every reader of this thread streams for an open grid: the longest-open one reads
            // its rest now and goes to the end of the line.
            const auto oldest =
                std::find_if(m_readers.begin(), m_readers.end(),
                             [&](const auto& s) { return s.thread == self && !s.stale; });
            ReaderSlot slot = std::move(*oldest);
            m_readers.erase(oldest);
            reader = slot.reader;
            m_readers.push_back(std::move(slot));
        }
    }
    if (reader) {
        if (Query* owner = reader->m_streamOwner) {
            owner->drainStream();
            reader->m_streamOwner = nullptr;
        }
        followSession(*reader);
        return reader.get();
    }
    reader = std::make_shared<Connection>();
    reader->m_main = this;
    reader->m_params = currentParams();
    reader->m_database = m_database;
    reader->connectHandle();
    std::lock_guard lock(m_poolMutex);
    m_readers.push_back(ReaderSlot{reader, false, false, self, nullptr});
    return reader.get();
}

// --- the session's character set ---

void Connection::followClientCharset() const
{
    if (!m_mysql)
        return;
    const char* name = mysql_character_set_name(m_mysql);
    if (name == m_codecSource)
        return;
    m_codecSource = name;
    m_codec = TextCodec::forCharset(QString::fromLatin1(name));
}

void Connection::checkClientCharset()
{
    if (m_charsetUnsure) {
        // The server may not report its character set (session tracking off): ask it.
        m_charsetUnsure = false;
        const char* ask = "SELECT @@character_set_client";
        if (mysql_real_query(m_mysql, ask, static_cast<unsigned long>(strlen(ask))))
            raiseLastError();
        QByteArray name;
        if (MYSQL_RES* res = mysql_store_result(m_mysql)) {
            if (MYSQL_ROW row = mysql_fetch_row(res); row && row[0])
                name = row[0];
            mysql_free_result(res);
        }
        if (!name.isEmpty() && name != mysql_character_set_name(m_mysql) &&
            mysql_set_character_set(m_mysql, name.constData()))
            raiseLastError();
    }
    const TextCodec* wanted = codec();
    if (wanted->isKnown())
        return;
    // Statements of this program would be written in one character set and read in another.
    const QString unknown = wanted->serverName();
    const TextCodec* previous = TextCodec::forCharset(m_params.charset);
    const QByteArray back = previous->isKnown() ? previous->serverName().toLatin1() : "utf8mb4";
    if (mysql_set_character_set(m_mysql, back.constData()))
        raiseLastError();
    raise(DbError(0, QStringLiteral("The session's character set was changed to %1, which this "
                                    "program cannot write; the session is back to %2 and the "
                                    "statement was not sent.")
                         .arg(unknown, QString::fromLatin1(back))));
}

quint64 Connection::executeInUtf8(const std::function<QString()>& build)
{
    readyToSend();
    checkClientCharset();
    if (codec()->isUtf8() && codec()->isKnown())
        return execute(build());
    // Character sets of the session as they are, to be set back exactly.
    Query saved(this);
    saved.setMacroCheck(false);
    saved.setSql(QStringLiteral("SELECT @@character_set_client, @@character_set_connection, "
                                "@@character_set_results"));
    saved.open();
    const QString client = saved.text(0, 0), connection = saved.text(0, 1),
                  results = saved.text(0, 2);
    saved.close();
    if (mysql_set_character_set(m_mysql, "utf8mb4"))
        raiseLastError();
    auto restore = [&] {
        execute(QStringLiteral("SET character_set_client = %1, character_set_connection = %2, "
                               "character_set_results = %3")
                    .arg(quoteString(client), quoteString(connection),
                         results.isEmpty() ? QStringLiteral("NULL") : quoteString(results)));
        // The library escapes for the client's character set again.
        if (client != QLatin1String(mysql_character_set_name(m_mysql)))
            m_charsetUnsure = true;
        checkClientCharset();
    };
    quint64 affected = 0;
    try {
        affected = execute(build());
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return affected;
}

} // namespace calvenor::db
