#include "TestServer.h"

#include "db/Connection.h"
#include "sqledit/ParameterHistory.h"

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;

namespace {

// A macro value typed into the Parameter Manager reaches the statement as one literal of itself,
// whatever the session's sql_mode.
TEST(ParameterValue, QuotedForTheSessionItIsSentOn)
{
    auto conn = test::connect();
    const QString hostile = QStringLiteral("x\\' AS v, 666 AS pwn -- ");
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        conn->execute(QStringLiteral("SET SESSION sql_mode = '%1'").arg(QLatin1String(mode)));
        const QString literal =
            formatParamValue(hostile, QStringLiteral("String"), QLocale::c(), *conn);
        const QStringList rows = test::queryRows(*conn, QStringLiteral("SELECT ") + literal);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0], hostile);
    }
}

} // namespace
