#pragma once
// The server a benchmark talks to: the one its run.sh started with scripts/test-server.sh,
// whose env file it sourced.

#include "db/ConnectionParams.h"

#include <QString>
#include <QtGlobal>

namespace calvenor::bench {

inline db::ConnectionParams benchServerParams(const QString& database = {})
{
    db::ConnectionParams p;
    p.server = qEnvironmentVariable("CALVENOR_TEST_HOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariableIntValue("CALVENOR_TEST_PORT");
    p.user = qEnvironmentVariable("CALVENOR_TEST_USER");
    p.password = qEnvironmentVariable("CALVENOR_TEST_PASSWORD");
    p.database = database;
    return p;
}

} // namespace calvenor::bench
