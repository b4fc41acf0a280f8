// Dumps the tables and data of one database into a file with the dump writer's default
// options (extended inserts, lock statements, client script). The server account comes from
// CALVENOR_TEST_HOST, _PORT, _USER and _PASSWORD.
//   bench_dump DATABASE FILE
#include "admin/DumpWriter.h"
#include "db/Connection.h"

#include <cstdio>
#include <cstdlib>

using namespace calvenor;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_dump DATABASE FILE\n");
        return 2;
    }
    db::ConnectionParams params;
    params.server = QString::fromLocal8Bit(qgetenv("CALVENOR_TEST_HOST"));
    params.port = qEnvironmentVariableIntValue("CALVENOR_TEST_PORT");
    params.user = QString::fromLocal8Bit(qgetenv("CALVENOR_TEST_USER"));
    params.password = QString::fromLocal8Bit(qgetenv("CALVENOR_TEST_PASSWORD"));
    params.database = QString::fromLocal8Bit(argv[1]);
    try {
        db::Connection connection;
        connection.setParams(params);
        connection.open();
        admin::DumpWriter dump(&connection);
        dump.setObjects(admin::DumpObject::Tables | admin::DumpObject::Data);
        dump.backupToFile(QString::fromLocal8Bit(argv[2]));
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
