/*
 * Checks the text of an error report and the lookups in lists of file paths. The report is built
 * from a message, optional connection details and the system's name; without a connection its
 * three lines drop out. The list functions take either a bare file name or a whole path, and the
 * tests pin down which.
 */
#include "session/ErrorReport.h"
#include "session/FileLists.h"

#include <gtest/gtest.h>

using namespace calvenor::session;

namespace {

TEST(errorReport, WithoutConnectionHoldsMessageAndOs)
{
    EXPECT_EQ(buildErrorReport(QStringLiteral("1064 bad\nsecond line"), std::nullopt,
                               QStringLiteral("Linux 6.1")),
              QStringLiteral("1064 bad\nsecond line\rOS Version     Linux 6.1"));
}

TEST(errorReport, WhileConnectedAddsVersionsAndCharset)
{
    const ReportConnectionInfo info{QStringLiteral("10.11.6-MariaDB"), QStringLiteral("3.3.8"),
                                    QStringLiteral("utf8mb4")};
    // Labels are padded to 15 columns. Lines end in a carriage return, except that the charset
    // line ends in a line feed followed by one.
    EXPECT_EQ(buildErrorReport(QStringLiteral("boom"), info, QStringLiteral("os")),
              QStringLiteral("boom\r"
                             "MySQL Server   10.11.6-MariaDB\r"
                             "MySQL Client   3.3.8\r"
                             "Charset        utf8mb4\n\r"
                             "OS Version     os"));
}

TEST(FileLists, MatchFileNamesExactly)
{
    QStringList list{QStringLiteral("/a/x.sql"), QStringLiteral("/b/x.sql"),
                     QStringLiteral("/b/y.sql")};
    QString path = QStringLiteral("none");
    // Case matters, and a failed search leaves the output argument as it was.
    findFileByName(list, QStringLiteral("X.sql"), path);
    EXPECT_EQ(path, QStringLiteral("none"));
    findFileByName(list, QStringLiteral("x.sql"), path);
    EXPECT_EQ(path, QStringLiteral("/a/x.sql"));
    EXPECT_TRUE(listContains(list, QStringLiteral("/b/y.sql")));
    // Here the whole entry is compared, not its last part.
    EXPECT_FALSE(listContains(list, QStringLiteral("y.sql")));
    EXPECT_TRUE(removeFileByName(list, QStringLiteral("x.sql")));
    // Two entries end in x.sql; one call removes just the first.
    EXPECT_EQ(list, (QStringList{QStringLiteral("/b/x.sql"), QStringLiteral("/b/y.sql")}));
    EXPECT_FALSE(removeFileByName(list, QStringLiteral("z.sql")));
}

} // namespace
