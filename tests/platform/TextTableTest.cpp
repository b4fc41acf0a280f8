/*
 * Loads tables of texts from JSON files and checks that each string comes back unchanged, while a
 * file that is missing or does not parse gives an empty table instead of an error. The JSON goes
 * to a temporary file that is closed before loading, so the bytes are on disk when the table opens
 * it by name.
 */
#include "platform/TextTable.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

using calvenor::TextTable;
using namespace Qt::StringLiterals;

namespace {

TEST(TextTable, KeepsTextsExactly)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(R"({
    "blanks": "  two before, one after ",
    "lines": "a\r\nb\nc\rd",
    "empty": "",
    "34014": "Export source (%s) is not assigned",
    "utf8": "Grüße € 😀 \"quoted\" \\ back-slash",
    "number": 5
})");
    file.close();
    const TextTable table = TextTable::fromFile(file.fileName());
    struct Case
    {
        const char* id;
        QString text;
    };
    const Case cases[] = {
        {"blanks", u"  two before, one after "_s},
        {"lines", u"a\r\nb\nc\rd"_s},
        {"empty", u""_s},
        {"34014", u"Export source (%s) is not assigned"_s},
        {"utf8", u"Grüße € 😀 \"quoted\" \\ back-slash"_s},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(table.contains(QString::fromLatin1(c.id))) << c.id;
        EXPECT_EQ(table.text(QString::fromLatin1(c.id)), c.text) << c.id;
    }
    // QString compares null and empty as equal, so the loop above cannot tell them apart; null is
    // the sign of a missing id.
    EXPECT_FALSE(table.text(u"empty").isNull());
    // Members that are not texts, and ids the file lacks, are not in the table.
    EXPECT_FALSE(table.contains(u"number"));
    EXPECT_TRUE(table.text(u"missing").isNull());
    // Six members less the numeric one.
    EXPECT_EQ(table.size(), 5);
}

TEST(TextTable, AMissingOrBrokenFileIsEmpty)
{
    EXPECT_EQ(TextTable::fromFile(u"/nonexistent/strings.json"_s).size(), 0);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(R"({"a": "unterminated)");
    file.close();
    EXPECT_EQ(TextTable::fromFile(file.fileName()).size(), 0);
    EXPECT_EQ(TextTable::forSubsystem(u"no-such-subsystem"_s).size(), 0);
}

} // namespace
