#pragma once

#include "platform/Error.h"

namespace calvenor::db {

// A failure reported by the server or the client library: the error number (server codes such as
// 1045, client codes such as 2003), the SQLSTATE and the message as the server wrote it.
class DbError : public Error
{
public:
    DbError(unsigned code, QString message, QString sqlState = {});

    unsigned code() const noexcept { return m_code; }
    const QString& serverMessage() const noexcept { return m_serverMessage; }
    const QString& sqlState() const noexcept { return m_sqlState; }

    // Lost the server (2006 "server has gone away", 2013 "lost connection", and the like).
    bool isConnectionLost() const noexcept;
    // The statement was stopped by KILL QUERY (1317 "Query execution was interrupted").
    bool isQueryInterrupted() const noexcept { return m_code == 1317; }

private:
    unsigned m_code;
    QString m_serverMessage;
    QString m_sqlState;
};

} // namespace calvenor::db
