// The corpus under three settings files: expected texts, and the properties every layout keeps
// (formatting again changes nothing; the same tokens in the same order; every comment once).
//
// CALVENOR_UPDATE_GOLDEN=1 rewrites the expected files from the current output for review.

#include "FormatterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace calvenor::formatter::test {
namespace {

// The name serves twice: as the folder under golden/ that holds the expected texts, and as the
// label in failure messages.
struct Setting
{
    const char* name;
    std::string path;
};

std::vector<Setting> settingsFiles()
{
    return {{"default", defaultSettingsPath()},
            {"compact", testDir() + "/settings/compact.xml"},
            {"tabs", testDir() + "/settings/tabs.xml"}};
}

std::vector<std::string> corpusNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(testDir() + "/corpus"))
        if (entry.path().extension() == ".sql")
            names.push_back(entry.path().stem().string());
    // directory_iterator gives no fixed order. Sorting keeps the test order steady, and
    // MutatedTexts needs it too because it picks sources by index from a seeded generator.
    std::sort(names.begin(), names.end());
    return names;
}

class Corpus : public ::testing::TestWithParam<std::string>
{
};

TEST_P(Corpus, MatchesTheExpectedTextUnderEachSettingsFile)
{
    const std::string source = readFile(testDir() + "/corpus/" + GetParam() + ".sql");
    for (const Setting& setting : settingsFiles()) {
        int errorLine = 0;
        const std::string out = withLf(format(source, setting.path, &errorLine));
        // An error line of -1 means the text parsed. The fatal assertion also stands before the
        // rewrite below, so output of a text that failed to parse never becomes a golden file.
        ASSERT_EQ(errorLine, -1) << GetParam() << " does not parse";
        const std::string goldenPath =
            testDir() + "/golden/" + setting.name + "/" + GetParam() + ".txt";
        if (std::getenv("CALVENOR_UPDATE_GOLDEN")) {
            std::filesystem::create_directories(testDir() + "/golden/" + setting.name);
            // The output has already been through withLf, and binary mode stops the platform from
            // changing it again, so golden files hold LF where the formatter wrote CR LF.
            std::ofstream(goldenPath, std::ios::binary) << out;
            continue;
        }
        EXPECT_EQ(out, readFile(goldenPath)) << GetParam() << " with " << setting.name;
    }
}

TEST_P(Corpus, KeepsEveryTokenAndCommentAndIsStable)
{
    const std::string source = readFile(testDir() + "/corpus/" + GetParam() + ".sql");
    for (const Setting& setting : settingsFiles()) {
        const std::string once = format(source, setting.path);
        int errorLine = 0;
        // The first output is fed back in under the same settings file. Its error line shows
        // whether the formatter can read its own layout, and the comparison below is exact, line
        // ends included.
        const std::string twice = format(once, setting.path, &errorLine);
        EXPECT_EQ(errorLine, -1) << GetParam() << " with " << setting.name << ":\n" << once;
        EXPECT_EQ(twice, once) << GetParam() << " with " << setting.name;
        EXPECT_EQ(normalisedTokens(once), normalisedTokens(source))
            << GetParam() << " with " << setting.name;
        EXPECT_EQ(allComments(once), allComments(source)) << GetParam() << " with " << setting.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Corpus, ::testing::ValuesIn(corpusNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // The file stem becomes the test name as it is, and googletest
                             // accepts only letters, digits and underscores there, so corpus files
                             // must be named accordingly.
                             return info.param;
                         });

// The editor's line ends do not change the result.
TEST(CorpusLineEnds, GiveTheSameLayoutForLfCrLfAndCr)
{
    const std::string source = readFile(testDir() + "/corpus/comments.sql");
    std::string crlf, cr;
    for (char c : source) {
        if (c == '\n') {
            crlf += "\r\n";
            cr += '\r';
        } else {
            crlf += c;
            cr += c;
        }
    }
    // A multi-line block comment keeps its own line ends inside; the rest is CR LF.
    auto flat = [](std::string text) {
        // Blanks are kept, so the indentation and spacing of the three results still have to
        // agree; only the line end characters are left out of the comparison.
        std::string out;
        for (char c : text)
            if (c != '\r' && c != '\n')
                out += c;
        return out;
    };
    const std::string lf = format(source, defaultSettingsPath());
    EXPECT_EQ(flat(format(crlf, defaultSettingsPath())), flat(lf));
    EXPECT_EQ(flat(format(cr, defaultSettingsPath())), flat(lf));
}

// Texts made from the corpus by dropping, repeating and swapping words and adding comments: the
// ones that still parse keep the properties too.
TEST(MutatedTexts, KeepEveryTokenAndAreStable)
{
    std::vector<std::string> sources;
    for (const std::string& name : corpusNames())
        sources.push_back(readFile(testDir() + "/corpus/" + name + ".sql"));
    const std::vector<Setting> settings = settingsFiles();
    // A fixed seed makes each run build the same texts, so a failure can be repeated.
    std::mt19937 rng(7);
    int parsed = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<std::string> words;
        std::string word;
        for (char c : sources[rng() % sources.size()]) {
            if (c == ' ' || c == '\n') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
                // A separator is a word of its own, so joining the words without glue restores the
                // source: "a b\n" splits into "a", " ", "b" and "\n". Changes can therefore hit
                // separators as well, and erasing one joins its neighbours.
                words.emplace_back(1, c);
            } else {
                word += c;
            }
        }
        if (!word.empty())
            words.push_back(word);
        // Makes one to three changes. The check for an empty list is needed because erasing may
        // remove the last word, and the modulo below must not divide by zero.
        for (unsigned change = 0, n = 1 + rng() % 3; change < n && !words.empty(); ++change) {
            const std::size_t i = rng() % words.size();
            switch (rng() % 4) {
            case 0:
                words.erase(words.begin() + static_cast<long>(i));
                break;
            case 1:
                // The inserted value is an element of the same vector, which vector::insert
                // handles correctly even when it reallocates.
                words.insert(words.begin() + static_cast<long>(i), words[i]);
                break;
            case 2:
                std::swap(words[i], words[rng() % words.size()]);
                break;
            default:
                words.insert(words.begin() + static_cast<long>(i),
                             rng() % 2 ? "\n  -- c\n" : " /* k */ ");
            }
        }
        std::string text;
        for (const std::string& w : words)
            text += w;
        // Settings take turns by round: 0, 1 and 2 use default, compact and tabs, and 3 starts
        // again with default.
        const Setting& setting = settings[static_cast<std::size_t>(round) % settings.size()];
        int errorLine = 0;
        const std::string once = format(text, setting.path, &errorLine);
        // Many changes break the syntax. Such a text makes no promise about its output, so it is
        // skipped and not counted.
        if (errorLine != -1)
            continue;
        ++parsed;
        EXPECT_EQ(normalisedTokens(once), normalisedTokens(text)) << text;
        EXPECT_EQ(allComments(once), allComments(text)) << text;
        EXPECT_EQ(format(once, setting.path), once) << text;
    }
    // Keeps the test from passing on nothing: more than 300 of the 1500 texts must have parsed and
    // been checked.
    EXPECT_GT(parsed, 300);
}

} // namespace
} // namespace calvenor::formatter::test
