// The deepest texts the parser accepts are laid out on a thread with a small stack, and one
// level more is refused with a line, never a crash.

#include "FormatterTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>

namespace calvenor::formatter::test {
namespace {

std::string repeated(const std::string& text, int times)
{
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Runs the work to its end on a thread whose stack holds 256 KB.
void onSmallStack(const std::function<void()>& work)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    const int created =
        pthread_create(&thread, &attr, run, const_cast<void*>(static_cast<const void*>(&work)));
    pthread_attr_destroy(&attr);
    ASSERT_EQ(created, 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

// A text nested n times: the head, n openings, the middle, n closings and the tail.
struct DeepCase
{
    const char* name;
    const char* head;
    const char* opening;
    const char* middle;
    const char* closing;
    const char* tail;
    int deepest;     // the most the parser accepts
    int refusedLine; // the error line one level deeper

    std::string text(int n) const
    {
        return head + repeated(opening, n) + middle + repeated(closing, n) + tail;
    }
};

const DeepCase deepCases[] = {
    {"parentheses", "select ", "(", "1", ")", " from t;", 1000, 1},
    {"conditions", "select a from t where ", "(", "a = 1", ")", ";", 1000, 1},
    {"calls", "begin\nx := ", "f(", "1", ")", ";\nend;", 1000, 2},
    {"subqueries", "select a from ", "(select a from ", "t", ")", ";", 1000, 1},
    {"blocks", "", "begin\n", "null;\n", "end;\n", "", 2498, 2499},
    {"if statements", "begin\n", "if a then\n", "null;\n", "end if;\n", "end;", 2496, 2498},
    {"unions", "select a from t", " union select a from t", "", "", ";", 2497, 1},
    {"sums", "begin\nx := 1", " + 1", "", "", ";\nend;", 4989, 2},
    {"concatenations", "begin\nx := 'a'", " || 'a'", "", "", ";\nend;", 4990, 2},
    {"negations", "select a from t where ", "not ", "a = 1", "", ";", 4992, 1},
};

TEST(DeepTexts, AreLaidOutOnASmallStackUpToTheLimitAndRefusedBeyondIt)
{
    for (const std::string& settings : {std::string(), defaultSettingsPath()})
        for (const DeepCase& c : deepCases) {
            const std::string deepest = c.text(c.deepest);
            const std::string beyond = c.text(c.deepest + 1);
            std::string laidOut;
            std::string refused;
            int deepestLine = 0;
            int beyondLine = 0;
            onSmallStack([&] {
                laidOut = format(deepest, settings, &deepestLine);
                refused = format(beyond, settings, &beyondLine);
            });
            EXPECT_EQ(deepestLine, -1) << c.name;
            EXPECT_EQ(normalisedTokens(laidOut), normalisedTokens(deepest)) << c.name;
            EXPECT_EQ(beyondLine, c.refusedLine) << c.name;
            EXPECT_EQ(refused, beyond) << c.name;
        }
}

} // namespace
} // namespace calvenor::formatter::test
