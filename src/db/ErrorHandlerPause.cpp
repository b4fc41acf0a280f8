#include "db/ErrorHandlerPause.h"

#include "db/Connection.h"

namespace calvenor::db {

ErrorHandlerPause::ErrorHandlerPause(Connection& connection)
    : m_connection(&connection), m_wasPaused(connection.isErrorHandlerPaused())
{
    connection.setErrorHandlerPaused(true);
}

ErrorHandlerPause::~ErrorHandlerPause()
{
    if (m_connection)
        m_connection->setErrorHandlerPaused(m_wasPaused);
}

} // namespace calvenor::db
