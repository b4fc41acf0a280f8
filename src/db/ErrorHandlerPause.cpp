/*
 * Pairs one pauseErrorHandler() call at construction with one resumeErrorHandler() call at
 * destruction, skipped if the connection is gone.
 */
#include "db/ErrorHandlerPause.h"

#include "db/Connection.h"

namespace calvenor::db {

ErrorHandlerPause::ErrorHandlerPause(Connection& connection) : m_connection(&connection)
{
    connection.pauseErrorHandler();
}

ErrorHandlerPause::~ErrorHandlerPause()
{
    if (m_connection)
        m_connection->resumeErrorHandler();
}

} // namespace calvenor::db
