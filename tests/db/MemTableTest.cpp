/*
 * Exercises a table kept in memory: saving to a file and loading it back, refusing bad files, and
 * filtering, sorting and removing rows. The fields are set before rows are appended or a file is
 * loaded. With a filter on, row numbers and rowCount() refer to the rows that pass it, and the
 * others come back once it is cleared.
 */
#include "db/MemTable.h"

#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::db;

namespace {
QList<MemTable::FieldDef> historyFields()
{
    return {{QStringLiteral("sql"), MemTable::Type::Memo, 0},
            {QStringLiteral("owner"), MemTable::Type::String, 20},
            {QStringLiteral("date"), MemTable::Type::String, 20}};
}
} // namespace

TEST(MemTable, SavesAndLoadsRowsInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.vtd"));
    MemTable table;
    table.setFields(historyFields());
    table.append({QStringLiteral("select 1"), QStringLiteral("a-very-long-owner-name-cut"),
                  QStringLiteral("2026-01-01")});
    table.append({QStringLiteral("select 'ü'\nfrom t"), QStringLiteral("root"), QVariant()});
    // The owner given has 26 characters and the field holds 20, so it is cut to
    // "a-very-long-owner-na" on append, before any saving.
    EXPECT_EQ(table.value(0, u"owner").toString().size(), 20);
    table.save(path);

    // The saved file must not be readable by the group or by others.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    MemTable loaded;
    loaded.setFields(historyFields());
    loaded.load(path);
    ASSERT_EQ(loaded.rowCount(), 2);
    EXPECT_EQ(loaded.value(1, u"sql").toString(), QStringLiteral("select 'ü'\nfrom t"));
    // A null value survives the file as null and does not turn into an empty string.
    EXPECT_TRUE(loaded.value(1, u"date").isNull());
}

TEST(MemTable, RejectsMalformedFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.vtd"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a table");
    f.close();
    MemTable table;
    table.setFields(historyFields());
    EXPECT_THROW(table.load(path), Error);
    // A missing file throws like a malformed one and is not taken for an empty table.
    EXPECT_THROW(table.load(dir.filePath(QStringLiteral("missing.vtd"))), Error);
}

TEST(MemTable, FiltersIgnoringCaseAndSorts)
{
    MemTable table;
    table.setFields(historyFields());
    for (const char* s : {"SELECT b", "update x", "select a"})
        table.append({QString::fromUtf8(s), QString(), QString()});
    table.setTextFilter(u"sql", QStringLiteral("select"));
    ASSERT_EQ(table.rowCount(), 2);
    table.sort(u"sql");
    // Unlike the filter, the sort minds case: 'S' comes before 's', so "SELECT b" precedes "select
    // a". Ignoring case would turn them round.
    EXPECT_EQ(table.value(0, u"sql").toString(), QStringLiteral("SELECT b"));
    table.first();
    table.remove();
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.value(0, u"sql").toString(), QStringLiteral("select a"));
    table.setTextFilter(u"sql", QString());
    // Three rows less the one removed: "update x" was hidden by the filter, not dropped.
    EXPECT_EQ(table.rowCount(), 2);
}
