#pragma once

#include "db/Connection.h"
#include "db/DbError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPointer>
#include <QString>

#include <optional>
#include <thread>
#include <vector>

struct st_mysql_stmt;

namespace calvenor::db {

// A statement with "?" parameters, prepared once and run for many rows in one round trip
// (array binding, MariaDB 10.2 and later: see Connection::supportsBulkBinding). Each parameter
// of a row takes bytes in the connection's character set (the server converts them to the
// column's type), NULL, or the column's DEFAULT. A failing run leaves nothing of its rows in a
// transactional table, like any one statement.
//
// Used on the connection's thread. beginExecute runs the rows on a helper thread while the caller
// goes on adding the next ones; the connection is busy until then (every other statement on it
// first waits for this one).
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

    // Throws DbError.
    void prepare(const QString& sql);
    int paramCount() const { return m_paramCount; }

    // Values in row order: paramCount() of them make a row.
    void addText(QByteArrayView bytes);
    void addNull() { add(Kind::Null, {}); }
    void addDefault() { add(Kind::Default, {}); }
    int rowCount() const { return m_rows.count; }

    // Runs the complete rows added so far and takes them out; returns the rows affected.
    quint64 execute();
    void beginExecute();
    quint64 endExecute();
    bool isExecuting() const { return m_thread.joinable(); }

    // The rows of the last run, to run them again one at a time.
    int sentRowCount() const { return m_sent.count; }
    Kind sentValue(int row, int param, QByteArrayView* bytes) const;

private:
    struct Rows
    {
        std::vector<QByteArray> data;                // per parameter, values end to end
        std::vector<std::vector<qsizetype>> offsets; // per parameter, one per row
        std::vector<std::vector<unsigned long>> lengths;
        std::vector<std::vector<char>> indicators;
        int count = 0;
        int pending = 0; // values of the row being added
        void reset(int params);
    };

    void add(Kind kind, QByteArrayView bytes);
    void send();
    void wait();
    void close();

    QPointer<Connection> m_connection;
    st_mysql_stmt* m_stmt = nullptr;
    int m_paramCount = 0;
    Rows m_rows;
    Rows m_sent;
    std::vector<std::vector<char*>> m_pointers;
    std::thread m_thread;
    std::optional<DbError> m_error;
    quint64 m_affected = 0;
};

} // namespace calvenor::db
