#pragma once

// Helpers of the export, text-transfer and transfer tests: the second test server, the
// mariadb client, and what a database holds, table by table.

#include "TestServer.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace calvenor::test {

#ifdef CALVENOR_SECOND_SERVER_DIR
// The account of the second private server (started by the CTest fixture "second_server").
inline std::optional<db::ConnectionParams> secondServerParams()
{
    QFile env(QStringLiteral(CALVENOR_SECOND_SERVER_DIR "/env"));
    if (!env.open(QIODevice::ReadOnly))
        return std::nullopt;
    db::ConnectionParams p;
    for (const QByteArray& raw : env.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).remove(QStringLiteral("export ")).trimmed();
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const QString value = line.section(QLatin1Char('='), 1);
        if (key == QLatin1String("CALVENOR_TEST_HOST"))
            p.server = value;
        else if (key == QLatin1String("CALVENOR_TEST_PORT"))
            p.port = value.toUInt();
        else if (key == QLatin1String("CALVENOR_TEST_USER"))
            p.user = value;
        else if (key == QLatin1String("CALVENOR_TEST_PASSWORD"))
            p.password = value;
    }
    return p;
}
#endif

// Runs the mariadb client on a script file in `database` of the server of `params`.
// With `force` it goes on after failing statements, and their errors do not count.
inline void runClient(const db::ConnectionParams& p, const QString& database, const QString& script,
                      bool force = false)
{
    QTemporaryDir dir;
    const QString options = dir.filePath(QStringLiteral("client.cnf"));
    {
        QFile file(options);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(QStringLiteral("[client]\nhost=%1\nport=%2\nuser=%3\npassword=%4\n")
                       .arg(p.server)
                       .arg(p.port)
                       .arg(p.user, p.password)
                       .toUtf8());
    }
    QProcess client;
    client.setStandardInputFile(script);
    QStringList args = {QStringLiteral("--defaults-extra-file=") + options,
                        QStringLiteral("--default-character-set=utf8mb4"),
                        QStringLiteral("--comments")};
    if (force)
        args.append(QStringLiteral("--force"));
    if (!database.isEmpty())
        args.append(database);
    client.start(QStringLiteral("mariadb"), args);
    ASSERT_TRUE(client.waitForFinished(120000));
    if (!force) {
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
    }
}

// Fills a database with the hostile fixture.
inline void loadHostileFixture(const QString& database)
{
    runClient(serverParams(), database, fixturePath(QStringLiteral("admin/hostile.sql")));
}

// What a database holds: per table its SHOW CREATE text and its extended checksum; per view
// its definition.
inline QMap<QString, QStringList> contentsOf(db::Connection& c)
{
    QMap<QString, QStringList> out;
    for (const QString& row : queryRows(c, QStringLiteral("SHOW FULL TABLES"))) {
        const QString name = row.section(QLatin1Char('|'), 0, -2);
        const bool view = row.endsWith(QLatin1String("|VIEW"));
        const QString q = db::quoteIdentifier(name);
        QStringList facts;
        if (view) {
            facts.append(queryRows(c, QStringLiteral("SHOW CREATE VIEW ") + q).value(0));
        } else {
            facts.append(queryRows(c, QStringLiteral("SHOW CREATE TABLE ") + q).value(0));
            // The first column names the database.
            facts.append(queryRows(c, QStringLiteral("CHECKSUM TABLE %1 EXTENDED").arg(q))
                             .value(0)
                             .section(QLatin1Char('|'), -1));
        }
        out.insert(name, facts);
    }
    return out;
}

} // namespace calvenor::test
