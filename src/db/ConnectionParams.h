#pragma once

#include <QString>

namespace calvenor::db {

struct SslParams
{
    bool enabled = false;
    QString key;    // client key file
    QString cert;   // client certificate file
    QString ca;     // certificate authority file: when given, the server's certificate is verified
    QString caPath; // folder of CA certificates
    QString cipher; // allowed cipher list
};

struct ConnectionParams
{
    QString server = QStringLiteral("127.0.0.1");
    unsigned port = 3306;
    QString user;
    QString password;
    QString database;
    QString unixSocket;      // used instead of TCP when set and server is "localhost"
    int connectTimeout = 15; // seconds
    QString charset = QStringLiteral("utf8mb4");
    bool unicode = true; // kept with the account; text always travels in `charset`
    bool compress = false;
    SslParams ssl;
};

} // namespace calvenor::db
