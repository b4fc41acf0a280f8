#include "widgets/FileDialogFilter.h"

#include <gtest/gtest.h>

namespace calvenor::widgets {
namespace {

TEST(FileDialogFilter, StringTableFiltersBecomeQtNameFilters)
{
    const struct
    {
        const char* table;
        const char* dialog;
    } cases[] = {
        {"SQL files (*.sql)|*.sql|All files|*.*", "SQL files (*.sql);;All files (*)"},
        // Several patterns: Qt separates them with blanks.
        {"Editor files (*.sql;*.txt)|*.sql;*.txt", "Editor files (*.sql *.txt)"},
        {"Access (*.mdb)|*.mdb; *.accdb|", "Access (*.mdb *.accdb)"},
        // A label without its own pattern list, and a dangling label.
        {"Projects|*.prj|Other", "Projects (*.prj)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileDialogFilter(QString::fromUtf8(c.table)), QString::fromUtf8(c.dialog))
            << c.table;
}

} // namespace
} // namespace calvenor::widgets
