#include "db/DbError.h"

namespace calvenor::db {

// The text a user sees is "<code> <message>", the form the connection error event reports.
DbError::DbError(unsigned code, QString message, QString sqlState)
    : Error(code ? QString::number(code) + QLatin1Char(' ') + message : message), m_code(code),
      m_serverMessage(std::move(message)), m_sqlState(std::move(sqlState))
{
}

bool DbError::isConnectionLost() const noexcept
{
    // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, CR_CONNECTION_ERROR, CR_CONN_HOST_ERROR,
    // ER_CONNECTION_KILLED (1927) and the server's shutdown codes.
    switch (m_code) {
    case 2006:
    case 2013:
    case 2002:
    case 2003:
    case 2055:
    case 1927:
    case 1053:
        return true;
    default:
        return false;
    }
}

} // namespace calvenor::db
