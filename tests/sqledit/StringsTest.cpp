#include "resources/sqledit/SqlEditStrings.h"

#include <gtest/gtest.h>

using namespace calvenor::sqledit;

TEST(SqlEditStrings, EveryIdHasItsText)
{
    for (int id = 0; id <= int(TextId::HistoryNotSaved); ++id) {
        const TextId t = TextId(id);
        EXPECT_NE(text(t), textKey(t)) << textKey(t).toStdString();
        EXPECT_FALSE(text(t).isEmpty());
    }
    EXPECT_EQ(text(TextId::RecordPosition), QStringLiteral("Record  %1 / %2"));
}
