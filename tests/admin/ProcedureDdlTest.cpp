/*
 * Checks on a live server that the DDL fetched for a stored procedure is its bare CREATE text, and
 * that a missing routine raises an exception.
 */
#include "admin/ProcedureDdl.h"

#include "TestServer.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace calvenor;

namespace {

TEST(ProcedureDdl, GivesTheCreateTextAlone)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase database(QStringLiteral("ddl"));
    database.exec(QStringLiteral("CREATE PROCEDURE p(IN a INT) SELECT a + 1"));
    const auto connection = test::connect(database.name());
    int shown = 0;
    connection->setErrorHandler([&shown](const db::DbError&) {
        ++shown;
        return true;
    });
    const QString ddl = admin::getProcedureDDL(*connection, QStringLiteral("p"));
    EXPECT_TRUE(ddl.contains(QStringLiteral("PROCEDURE `p`"))) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("SELECT a + 1"))) << ddl.toStdString();
    EXPECT_FALSE(ddl.contains(QStringLiteral("DROP"))) << ddl.toStdString();
    EXPECT_FALSE(ddl.contains(QStringLiteral("DELIMITER"))) << ddl.toStdString();
    EXPECT_EQ(shown, 0);
    EXPECT_THROW(admin::getProcedureDDL(*connection, QStringLiteral("no_such_routine")),
                 calvenor::Error);
    // The counter is not reset after the successful call, so from 0 it may rise to 1: the missing
    // routine may reach the handler once, not twice.
    EXPECT_LE(shown, 1);
}

} // namespace
