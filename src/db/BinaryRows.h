#pragma once

#include "db/Row.h"

#include <memory>

struct st_mysql_stmt;
struct st_mysql_res;

namespace calvenor::db {

// The rows of a prepared SELECT, read in the binary protocol and handed out as the texts the
// server sends for them in the text protocol, byte for byte. The server then sends numbers and
// dates as they are stored instead of writing each as text (for DOUBLE columns, about half of
// its work for the whole row); the texts are made here, on the reading thread.
//
// Only a result whose every column's text is made alike here is read so (see accepts()):
// integers, DOUBLE without fixed decimals, dates and times, and everything sent as bytes.
class BinaryRows
{
public:
    enum class Fetch
    {
        Row,
        End,
        Failed
    };

    // Takes a prepared statement (not run) and runs it; null, with the statement left as it is,
    // when a column of its result is not read so.
    static std::unique_ptr<BinaryRows> take(st_mysql_stmt* stmt);
    // Closes the statement: an unread rest of rows is read and dropped.
    ~BinaryRows();
    BinaryRows(const BinaryRows&) = delete;
    BinaryRows& operator=(const BinaryRows&) = delete;

    // Runs the statement; false on an error (Connection::statementError of statement()).
    bool execute();
    // The result's columns, as the text protocol's result has them.
    st_mysql_res* metadata() const;
    // The next row, valid until the next call.
    Fetch fetch(RowCells& row);
    st_mysql_stmt* statement() const;
    // The connection is about to close: the statement is freed without reading the rest.
    void release();

private:
    struct State;
    explicit BinaryRows(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
};

} // namespace calvenor::db
