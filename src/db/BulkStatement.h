#pragma once

#include "db/Connection.h"
#include "db/DbError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct st_mysql_bind;
struct st_mysql_stmt;

namespace calvenor::db {

// A statement with "?" parameters, prepared once and run for many rows in one round trip
// (array binding, MariaDB 10.2 and later: see Connection::supportsBulkBinding). Each parameter
// of a row takes bytes in the connection's character set (the server converts them to the
// column's type), NULL, or the column's DEFAULT. A failing run leaves nothing of its rows in a
// transactional table, like any one statement.
//
// Used on the connection's thread. beginExecute hands the rows to the statement's sending thread
// (one for the statement's life, started by the first run) and returns at once, so the caller
// goes on adding the next rows while the server works; runs handed off go out one after the
// other in their order, the next one as soon as the server has answered the one before. The
// connection is busy meanwhile (every other statement on it first waits for the runs).
//
// The statement is prepared twice and runs take the two in turn: while the server works on one
// run, beginExecute builds the next run's packet on the caller's thread with the other, so the
// sending thread only writes it once the answer came (the client library builds a packet only
// when it sends, and building one of thousands of rows takes milliseconds the server would
// otherwise wait).
class BulkStatement
{
public:
    enum class Kind : char
    {
        Text = 0,
        Null = 1,
        Default = 2
    }; // the client library's indicators

    explicit BulkStatement(Connection* connection);
    ~BulkStatement();
    BulkStatement(const BulkStatement&) = delete;
    BulkStatement& operator=(const BulkStatement&) = delete;

    // How a parameter's values may travel. The server takes texts (it checks and converts each
    // one), or, for a run whose every value of the parameter is a plain integer of up to 18
    // digits, or a valid date written YYYY-MM-DD, the protocol's binary integers or dates,
    // which it stores as they are; a run holding any other text sends the parameter as texts.
    // Only for a column of that type (an integer column, a DATE column), where both forms store
    // the same value.
    enum class Form : char
    {
        Text,
        Integer,
        Date
    };

    // Throws DbError.
    void prepare(const QString& sql);
    int paramCount() const { return m_paramCount; }
    // After prepare; every parameter starts as Text.
    void setForm(int param, Form form) { m_forms[size_t(param)] = form; }

    // Values in row order: paramCount() of them make a row.
    void addText(QByteArrayView bytes);
    void addNull() { add(Kind::Null, {}); }
    void addDefault() { add(Kind::Default, {}); }
    int rowCount() const { return m_rows.count; }
    // Memory the rows added so far take in the statement's buffers: their values' bytes and the
    // bookkeeping of each value. What a run holds while it waits and goes out grows with it.
    qsizetype bufferedBytes() const { return m_rows.bytes; }

    // Runs the complete rows added so far and takes them out; returns the rows affected. Runs
    // handed off before are taken first (their errors are thrown).
    quint64 execute();
    // Hands the complete rows added so far to the sending thread.
    void beginExecute();
    // Waits for the oldest run handed off and returns its rows affected or throws its error.
    // After a run fails, the runs handed off after it wait: they go out once the caller calls
    // beginExecute or endExecute again, so it can first run the failed rows one at a time.
    quint64 endExecute();
    // Runs handed off whose outcome endExecute has not taken.
    int runsInFlight() const { return int(m_runs.size()); }

    // The rows of the run endExecute took last, to run them again one at a time.
    int sentRowCount() const { return m_sent.count; }
    Kind sentValue(int row, int param, QByteArrayView* bytes) const;

private:
    struct Rows
    {
        std::vector<std::vector<char>> data;         // per parameter, values end to end
        std::vector<std::vector<qsizetype>> offsets; // per parameter, one per row
        std::vector<std::vector<unsigned long>> lengths;
        std::vector<std::vector<char>> indicators;
        // Per parameter: some value is NULL or DEFAULT. A parameter of texts only is bound
        // without its indicators, which the client library then does not read row by row.
        std::vector<char> marked;
        int count = 0;
        int pending = 0;     // values of the row being added
        qsizetype bytes = 0; // see bufferedBytes
        void reset(int params);
    };
    struct Run
    {
        Rows rows;
        int handle = 0;     // in m_handles
        bool built = false; // its packet waits in its handle
        bool done = false;
        std::optional<DbError> error;
        quint64 affected = 0;
    };

    struct Bound; // what one parameter of the last rows bound: their addresses or values

    // One preparation of the statement, with what its last rows bound.
    struct Handle
    {
        st_mysql_stmt* stmt = nullptr;
        std::vector<Bound> params;
    };

    void add(Kind kind, QByteArrayView bytes);
    void sendRuns();
    bool bind(Handle& handle, const Rows& rows);
    // Binds the parameter's values in their binary form, unless some text has none.
    bool bindBinary(Bound& bound, const Rows& rows, size_t param, st_mysql_bind& bind) const;
    bool build(Run& run);
    void runOne(Run& run);
    // The connection's wait: until the sending thread has nothing it may send.
    void waitSent();
    void resume();
    void markBusy();
    void close();
    void recycle(Rows&& rows);

    QPointer<Connection> m_connection;
    Handle m_handles[2];
    int m_nextHandle = 0;
    int m_paramCount = 0;
    std::vector<Form> m_forms; // per parameter
    Rows m_rows;
    Rows m_sent;
    std::vector<Rows> m_spare; // emptied buffers, kept for their room

    // Shared with the sending thread.
    std::mutex m_mutex;
    std::condition_variable m_wake;          // the sending thread: a run or the end
    std::condition_variable m_finished;      // the caller: a run is done
    std::deque<std::unique_ptr<Run>> m_runs; // handed off, oldest first
    size_t m_nextToSend = 0;                 // index in m_runs
    bool m_halted = false;                   // a run failed: send nothing more for now
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace calvenor::db
