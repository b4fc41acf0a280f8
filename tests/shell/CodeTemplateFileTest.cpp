/*
 * Tests how code templates are written to a file and read back, using real files in temporary
 * folders. Templates must survive the round trip, and the text written must have the layout the
 * reader expects. Names or bodies that would break that layout are refused with the old file left
 * intact, and a missing file is told apart from one that cannot be read.
 */
#include "platform/Error.h"
#include "shell/CodeTemplateFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using calvenor::Error;
using calvenor::sqledit::CodeTemplate;
using namespace calvenor::shell;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened from passing for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT leaves just this helper, which must return void for it; the calling test
    // goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(CodeTemplateFile, WrittenTemplatesReadBackAsTheyWere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sql.dci"));
    // The format's own signs stand where they are allowed: "|" and "]" in a description, "["
    // inside a body line.
    const QList<CodeTemplate> templates = {
        {QStringLiteral("sel"), QStringLiteral("SELECT | all ] columns"),
         QStringLiteral("SELECT *\n  FROM t -- [note\nWHERE a = ']'")},
        {QStringLiteral("empty"), QString(), QString()},
        {QStringLiteral("ünï"), QStringLiteral("Ümläut"), QStringLiteral("SELECT 'ä';")},
    };
    writeCodeTemplateFile(path, templates);
    const QList<CodeTemplate> back = readCodeTemplateFile(path);
    // Has to stop the test on a mismatch, since the loop indexes both lists up to the size of one.
    ASSERT_EQ(back.size(), templates.size());
    for (qsizetype i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].shortcut, templates[i].shortcut) << i;
        EXPECT_EQ(back[i].description, templates[i].description) << i;
        EXPECT_EQ(back[i].body, templates[i].body) << i;
    }
}

TEST(CodeTemplateFile, HeaderAndTextLinesAreTheReadersFormat)
{
    const QByteArray text =
        codeTemplateFileText({{QStringLiteral(" ins "), QStringLiteral(" INSERT a row"),
                               QStringLiteral("INSERT\r\nVALUES")}});
    // The + 1 skips the line break, so the text begins at the "[" of the first header.
    const QByteArray templates = text.mid(text.indexOf("\n[") + 1);
    // The blanks around the name and before the description are gone, CRLF has become LF, and the
    // body ends with a line break it did not have.
    EXPECT_EQ(templates.toStdString(), "[ins | INSERT a row]\nINSERT\nVALUES\n");
    // What precedes the first template is comment lines only.
    for (const QByteArray& line : text.left(text.indexOf("\n[")).split('\n'))
        EXPECT_TRUE(line.startsWith(';')) << line.toStdString();
}

struct Unstorable
{
    const char* name;
    const char* body;
    friend void PrintTo(const Unstorable& u, std::ostream* os) { *os << '"' << u.name << '"'; }
};

class UnstorableTemplate : public testing::TestWithParam<Unstorable>
{
};

TEST_P(UnstorableTemplate, IsRefusedAndTheFileStays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sql.dci"));
    writeBytes(path, "[old | kept]\nSELECT 1\n");
    const QList<CodeTemplate> templates = {
        {QString::fromUtf8(GetParam().name), QString(), QString::fromUtf8(GetParam().body)}};
    EXPECT_THROW(writeCodeTemplateFile(path, templates), Error);
    EXPECT_EQ(fileBytes(path).toStdString(), "[old | kept]\nSELECT 1\n");
}

// In the last case a body line, blanks aside, has the form of a header and would be read back as
// the start of another template.
INSTANTIATE_TEST_SUITE_P(Cases, UnstorableTemplate,
                         testing::Values(Unstorable{"a|b", "x"}, Unstorable{"a[b", "x"},
                                         Unstorable{"a]", "x"}, Unstorable{"  ", "x"},
                                         Unstorable{"ok",
                                                    "SELECT 1\n  [looks | like a header]  "}));

TEST(CodeTemplateFile, AMissingFileHasNoTemplatesAndAnUnreadableOneIsAnError)
{
    QTemporaryDir dir;
    EXPECT_TRUE(readCodeTemplateFile(dir.filePath(QStringLiteral("none.dci"))).isEmpty());
    const QString folder = dir.filePath(QStringLiteral("sql.dci"));
    // A folder in the file's place exists but cannot be read as a file, whatever rights the test
    // runs with.
    ASSERT_TRUE(QDir().mkpath(folder));
    try {
        readCodeTemplateFile(folder);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid Autocomplete File: \"%1\".").arg(folder));
    }
}

TEST(CodeTemplateFile, StorableNames)
{
    EXPECT_TRUE(isStorableTemplateName(QStringLiteral(" sel ")));
    EXPECT_FALSE(isStorableTemplateName(QString()));
    EXPECT_FALSE(isStorableTemplateName(QStringLiteral("a|b")));
}

} // namespace
