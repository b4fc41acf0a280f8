// The deepest texts the parser accepts are laid out on a thread with a small stack, and one
// level more is refused with a line, never a crash.

#include "FormatterTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>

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
    const int created = pthread_create(&thread, &attr, run, const_cast<void*>(static_cast<const void*>(&work)));
    pthread_attr_destroy(&attr);
    ASSERT_EQ(created, 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

struct DeepCase
{
    const char* name;
    std::function<std::string(int)> text; // the text nested the given number of times
    int deepest;                          // the most the parser accepts
    int refusedLine;                      // the error line one level deeper
};

std::vector<DeepCase> deepCases()
{
    return {
        {"parentheses", [](int n) { return "select " + repeated("(", n) + "1" + repeated(")", n) + " from t;"; }, 1000, 1},
        {"conditions", [](int n) { return "select a from t where " + repeated("(", n) + "a = 1" + repeated(")", n) + ";"; }, 1000, 1},
        {"calls", [](int n) { return "begin\nx := " + repeated("f(", n) + "1" + repeated(")", n) + ";\nend;"; }, 1000, 2},
        {"subqueries", [](int n) { return "select a from " + repeated("(select a from ", n) + "t" + repeated(")", n) + ";"; }, 1000, 1},
        {"blocks", [](int n) { return repeated("begin\n", n) + "null;\n" + repeated("end;\n", n); }, 2498, 2499},
        {"if statements", [](int n) { return "begin\n" + repeated("if a then\n", n) + "null;\n" + repeated("end if;\n", n) + "end;"; }, 2496, 2498},
        {"unions", [](int n) { return "select a from t" + repeated(" union select a from t", n - 1) + ";"; }, 2498, 1},
        {"sums", [](int n) { return "begin\nx := 1" + repeated(" + 1", n - 1) + ";\nend;"; }, 4990, 2},
        {"concatenations", [](int n) { return "begin\nx := 'a'" + repeated(" || 'a'", n - 1) + ";\nend;"; }, 4991, 2},
        {"negations", [](int n) { return "select a from t where " + repeated("not ", n) + "a = 1;"; }, 4992, 1},
    };
}

TEST(DeepTexts, AreLaidOutOnASmallStackUpToTheLimitAndRefusedBeyondIt)
{
    for (const DeepCase& c : deepCases()) {
        const std::string deepest = c.text(c.deepest);
        const std::string beyond = c.text(c.deepest + 1);
        std::string laidOut;
        std::string refused;
        int deepestLine = 0;
        int beyondLine = 0;
        onSmallStack([&] {
            laidOut = format(deepest, "", &deepestLine);
            refused = format(beyond, "", &beyondLine);
        });
        EXPECT_EQ(deepestLine, -1) << c.name;
        EXPECT_EQ(normalisedTokens(laidOut), normalisedTokens(deepest)) << c.name;
        EXPECT_EQ(beyondLine, c.refusedLine) << c.name;
        EXPECT_EQ(refused, beyond) << c.name;
    }
}

} // namespace
} // namespace calvenor::formatter::test
