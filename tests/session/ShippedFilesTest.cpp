/*
 * Checks how a description is picked out of the lines of a template file, and that the code and
 * file templates are built into the program under the names expected here.
 */
#include "session/ShippedFiles.h"

#include <gtest/gtest.h>

using namespace calvenor::session;

namespace {

TEST(ShippedFiles, TextAfterKeyStopsAtTheBar)
{
    const QString key = QStringLiteral("Description: ");
    // The first line lacks the key and is passed over, the second gives "Insert rows|v2" cut at
    // the bar, and the third shows that the first match wins.
    EXPECT_EQ(
        textAfterKey({QStringLiteral("select 1;"), QStringLiteral("-- Description: Insert rows|v2"),
                      QStringLiteral("-- Description: second")},
                     key),
        QStringLiteral("Insert rows"));
    EXPECT_EQ(textAfterKey({QStringLiteral("// Description: no bar")}, key),
              QStringLiteral("no bar"));
    EXPECT_EQ(textAfterKey({QStringLiteral("nothing here")}, key), QString());
}

TEST(ShippedFiles, CodeAndFileTemplatesShip)
{
    const QStringList names = shippedFileNames();
    EXPECT_TRUE(names.contains(QStringLiteral("Utils/sql.dci")));
    EXPECT_TRUE(names.contains(QStringLiteral("Utils/php.dci")));
    EXPECT_TRUE(names.contains(QStringLiteral("templates/SQL/Insert.sql")));
    EXPECT_TRUE(textAfterKeyInFile(QStringLiteral(":/session/templates/SQL/Insert.sql"),
                                   QStringLiteral("Description: ")) ==
                QStringLiteral("Insert rows"));
}

} // namespace
