// Transfers the tables of one database to a database of a second server, structure and data,
// as the "Transfer database" dialog does. The source account comes from CALVENOR_TEST_HOST,
// _PORT, _USER and _PASSWORD, the target's from CALVENOR_TARGET_HOST, _PORT, _USER, _PASSWORD.
//   bench_transfer SOURCE_DATABASE TARGET_DATABASE TABLE...
#include "admin/DatabaseTransfer.h"
#include "admin/DumpWriter.h"
#include "db/Connection.h"

#include <cstdio>

using namespace calvenor;

namespace {

db::ConnectionParams account(const char* prefix, const char* database)
{
    auto env = [prefix](const char* name) {
        return qgetenv((QByteArray(prefix) + name).constData());
    };
    db::ConnectionParams params;
    params.server = QString::fromLocal8Bit(env("HOST"));
    params.port = env("PORT").toUInt();
    params.user = QString::fromLocal8Bit(env("USER"));
    params.password = QString::fromLocal8Bit(env("PASSWORD"));
    params.database = QString::fromLocal8Bit(database);
    return params;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_transfer SOURCE_DATABASE TARGET_DATABASE TABLE...\n");
        return 2;
    }
    try {
        db::Connection source;
        source.setParams(account("CALVENOR_TEST_", argv[1]));
        source.open();
        db::Connection target;
        target.setParams(account("CALVENOR_TARGET_", argv[2]));
        target.open();
        admin::DumpWriter dump(&source);
        admin::prepareTransferDump(dump, true, true);
        dump.setStatementLength(admin::transferStatementLength(target));
        QStringList tables;
        for (int i = 3; i < argc; ++i)
            tables << QString::fromLocal8Bit(argv[i]);
        const auto result = admin::transferTable(dump, target, tables);
        if (!result.ok) {
            std::fprintf(stderr, "%s\n", result.error.toLocal8Bit().constData());
            return 1;
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
