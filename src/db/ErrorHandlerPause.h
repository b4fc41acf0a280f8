#pragma once

#include <QPointer>

namespace calvenor::db {

class Connection;

// Pauses a connection's error handler for the life of a scope (or of the object that holds
// it) and ends that pause on every way out; the handler works again once no pause holds. Work that
// reports its own errors, or that runs on a worker thread where the handler must not show anything,
// holds one. A connection destroyed meanwhile is left alone.
class ErrorHandlerPause
{
public:
    explicit ErrorHandlerPause(Connection& connection);
    ~ErrorHandlerPause();
    ErrorHandlerPause(const ErrorHandlerPause&) = delete;
    ErrorHandlerPause& operator=(const ErrorHandlerPause&) = delete;

private:
    QPointer<Connection> m_connection;
};

} // namespace calvenor::db
