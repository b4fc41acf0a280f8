/*
 * Checks the text table of the sqledit subsystem against the ids used to look texts up, in both
 * directions: each id has an entry, and the table has no entry without an id.
 */
#include "platform/TextTable.h"
#include "sqledit/EditorStrings.h"
#include "sqledit/GridTexts.h"
#include "sqledit/SqlEditStrings.h"

#include <gtest/gtest.h>

using namespace calvenor::sqledit;

TEST(SqlEditStrings, EveryIdHasItsText)
{
    // The loop relies on NullCell being the last TextId; an id placed after it would go unchecked.
    for (int id = 0; id <= int(TextId::NullCell); ++id) {
        const TextId t = TextId(id);
        EXPECT_NE(text(t), textKey(t)) << textKey(t).toStdString();
        EXPECT_FALSE(text(t).isEmpty());
    }
    EXPECT_EQ(text(TextId::RecordPosition), QStringLiteral("Record  %1 / %2"));
}

TEST(SqlEditStrings, EveryIdResolvesAndTheTableHoldsNoOthers)
{
    const calvenor::TextTable& table = calvenor::TextTable::forSubsystem(QStringLiteral("sqledit"));
    QStringList ids;
    for (int id = 0; id <= int(TextId::NullCell); ++id)
        ids.append(textKey(TextId(id)));
    for (int id = 0; id < int(EditorText::Count); ++id)
        ids.append(textKey(EditorText(id)));
    ids.append(gridTextKeys());
    for (const QString& id : ids)
        EXPECT_TRUE(table.contains(id)) << id.toStdString();
    // As each id was found above, equal counts rule out extra entries, provided that no id is
    // listed twice.
    EXPECT_EQ(ids.size(), table.size());
}
