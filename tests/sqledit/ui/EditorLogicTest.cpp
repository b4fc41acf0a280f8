/*
 * Checks the editor's text logic at two levels. The plain functions that find the statement block
 * at the caret, format elapsed time and parse code templates are called directly with literal
 * input. The widget behaviour runs on a real frame or editor window, whose QScintilla text,
 * markers and settings are then read back. Options, templates, corrections and dropped files come
 * from temporary directories that vanish with each test. Several tests build on the state their
 * earlier steps left, so the order of calls inside them matters.
 */
#include "sqledit/ui/SqlTextFrame.h"
#include "sqledit/ui/SqlEditorWindow.h"

#include "session/OptionsStore.h"
#include "session/Session.h"

#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QLocale>
#include <QTest>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;

namespace {

struct BlockCase
{
    // Doubles as the test's name suffix, so it must be unique in the suite and made of characters
    // GoogleTest accepts in names.
    const char* name;
    QStringList lines;
    int caretLine;
    // Zero-based like caretLine; when no block is found it equals the caret line and text is
    // empty.
    int firstLine;
    QString text;

    // GoogleTest finds this through argument-dependent lookup and prints the name instead of a
    // dump of the struct's bytes.
    friend void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
};

class CurrentBlockTest : public testing::TestWithParam<BlockCase>
{
};

TEST_P(CurrentBlockTest, RunsTheLinesAroundTheCaretUpToBlankLines)
{
    const BlockCase& c = GetParam();
    const CurrentBlock block = currentSqlBlock(c.lines, c.caretLine);
    EXPECT_EQ(block.firstLine, c.firstLine);
    EXPECT_EQ(block.text, c.text);
}

// Blocks lie at indices 0-1 and 3-4. Index 2 is a blank directly below a block, and 6 a blank
// below another blank, so both blank-line rules can be tried.
const QStringList TwoBlocks = {"select 1", "from dual", "", "select 2", "from dual", "", ""};

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentBlockTest,
    testing::Values(
        BlockCase{"FirstLine", TwoBlocks, 0, 0, "\n\rselect 1\n\rfrom dual"},
        BlockCase{"InsideSecondBlock", TwoBlocks, 4, 3, "\n\rselect 2\n\rfrom dual"},
        BlockCase{"BlankLineBelowABlock", TwoBlocks, 2, 0, "\n\rselect 1\n\rfrom dual"},
        BlockCase{"BlankBelowBlank", TwoBlocks, 6, 6, ""},
        BlockCase{"BlanksOnlyCountAsEmpty", {"select 1", "   ", "select 2"}, 2, 2, "\n\rselect 2"}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// The argument is in milliseconds: 1250 gives 1.25, and zero gives a bare 0 without decimals.
TEST(ElapsedTime, SecondsWithTheLocalesDecimalSeparator)
{
    EXPECT_EQ(elapsedSecondsText(1250, QLocale(QLocale::English)), QStringLiteral("1.25"));
    EXPECT_EQ(elapsedSecondsText(1250, QLocale(QLocale::German)), QStringLiteral("1,25"));
    EXPECT_EQ(elapsedSecondsText(0, QLocale(QLocale::English)), QStringLiteral("0"));
}

TEST(CodeTemplates, HeadersStartTemplatesAndBodiesKeepTheirLines)
{
    // Text before the first header is dropped, spaces around the header's bar are trimmed, and
    // CRLF becomes LF. The bar inside the body stays, while the blank line before the next header
    // does not.
    const QList<CodeTemplate> list = parseCodeTemplates(QStringLiteral(
        "ignored\r\n[sel | select all]\r\nselect *\r\nfrom |\r\n\r\n[ins|insert]\ninsert into\n"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].shortcut, QStringLiteral("sel"));
    EXPECT_EQ(list[0].description, QStringLiteral("select all"));
    EXPECT_EQ(list[0].body, QStringLiteral("select *\nfrom |"));
    EXPECT_EQ(list[1].shortcut, QStringLiteral("ins"));
    EXPECT_EQ(list[1].body, QStringLiteral("insert into"));
}

class SqlFrame : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settings.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    }
    // Declared first so that it is destroyed last, after the frame and the session.
    QTemporaryDir m_settings;
    session::Session m_session;
    SqlTextFrame m_frame{m_session, nullptr};
};

TEST_F(SqlFrame, StoredOptionsAndTheirDefaults)
{
    QsciScintilla* editor = m_frame.sySQLEdit();
    // Reads the defaults while the store is still empty, so this must come before the writes
    // below.
    m_frame.applyEditorOptions();
    EXPECT_GT(editor->marginWidth(1), 0); // gutter visible
    EXPECT_FALSE(editor->marginLineNumbers(0));
    EXPECT_EQ(editor->tabWidth(), 8);
    EXPECT_EQ(editor->edgeMode(), QsciScintilla::EdgeNone);
    EXPECT_EQ(editor->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(editor->font().pointSize(), 10);
    EXPECT_TRUE(editor->autoIndent());

    // A stored number that is not one keeps its default; the options after it still apply.
    session::writeOptionString(session::opt::TabWidth, QStringLiteral("wide"));
    session::writeOptionString(session::opt::RightEdge, QStringLiteral("80"));
    session::writeOptionBool(session::opt::ShowLines, true);
    session::writeOptionBool(session::opt::AutoIndent, false);
    m_frame.applyEditorOptions();
    EXPECT_EQ(editor->tabWidth(), 8);
    EXPECT_EQ(editor->edgeColumn(), 80);
    EXPECT_EQ(editor->edgeMode(), QsciScintilla::EdgeLine);
    EXPECT_TRUE(editor->marginLineNumbers(0));
    EXPECT_FALSE(editor->autoIndent());
}

TEST_F(SqlFrame, CaseCommandsChangeOnlyAsciiLettersAndKeepTheSelection)
{
    QsciScintilla* editor = m_frame.sySQLEdit();
    m_frame.setSQLText(QStringLiteral("select 'café', Ökonom from t"));
    // Index 21 is just past the last letter of Ökonom, so "from t" lies outside the selection and
    // must keep its case.
    editor->setSelection(0, 0, 0, 21);
    const QString before = editor->selectedText();
    m_frame.upperSelection();
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT 'CAFé', ÖKONOM from t"));
    EXPECT_EQ(editor->selectedText().size(), before.size());
    // Works on the selection that upperSelection left, so the text returns to its start only if
    // that selection survived.
    m_frame.lowerSelection();
    EXPECT_EQ(editor->text(), QStringLiteral("select 'café', Ökonom from t"));
}

TEST_F(SqlFrame, OneErrorLineIsPaintedUntilTheNextCall)
{
    QsciScintilla* editor = m_frame.sySQLEdit();
    m_frame.setSQLText(QStringLiteral("select 1;\nselect 2;\nselect 3;\n"));
    auto painted = [&] {
        QList<int> lines;
        for (int line = 0; line < editor->lines(); ++line) {
            // markersAtLine returns a bit mask in which bit 1 stands for marker number 1. Editor
            // lines count from 0 and setErrorLine from 1, hence the added one.
            if (editor->markersAtLine(line) & (1 << 1))
                lines.append(line + 1);
        }
        return lines;
    };
    m_frame.setErrorLine(-1);
    EXPECT_TRUE(painted().isEmpty());
    m_frame.setErrorLine(3);
    EXPECT_EQ(painted(), QList<int>{3});
    m_frame.setErrorLine(2);
    EXPECT_EQ(painted(), QList<int>{2});
    m_frame.setErrorLine(99);
    EXPECT_TRUE(painted().isEmpty());
}

TEST_F(SqlFrame, SqlListOffersTheTemplatesAndInsertsTheBody)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sql.dci"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[sel | select all]\nselect * from \n");
    file.close();
    // A file that does not exist leaves the list empty; this runs first, before any template is
    // loaded.
    m_frame.loadCodeTemplatesFrom(dir.filePath(QStringLiteral("missing.dci")));
    m_frame.showTemplateCompletion();
    EXPECT_TRUE(m_frame.completionItems().isEmpty());

    m_frame.loadCodeTemplatesFrom(path);
    m_frame.showTemplateCompletion();
    EXPECT_EQ(m_frame.completionItems(), QStringList{QStringLiteral("sel\tselect all")});
    m_frame.chooseCompletion(0);
    // The body's trailing space is kept, only its final line end is dropped.
    EXPECT_EQ(m_frame.sySQLEdit()->text(), QStringLiteral("select * from "));
}

TEST_F(SqlFrame, AutoCorrectReplacesWholeWordsTypedExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upperwords.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[AutoCorrect]\nselect=SELECT\nfrom=FROM\n");
    file.close();
    m_frame.loadAutoCorrect(path);
    // The underscore keeps from_x one word, so its "from" stays, and Select differs in case from
    // the entry. Each word is followed by a separator, which marks it as complete.
    QTest::keyClicks(m_frame.sySQLEdit(), QStringLiteral("select a,from_x from t Select;"));
    EXPECT_EQ(m_frame.sySQLEdit()->text(), QStringLiteral("SELECT a,from_x FROM t Select;"));
}

TEST(SqlEditorFiles, DroppedFilesAreAppendedEachAfterALineFeed)
{
    QTemporaryDir dir;
    const QStringList paths = {dir.filePath(QStringLiteral("a.sql")),
                               dir.filePath(QStringLiteral("b.sql"))};
    // Only the second text ends in a line feed, so the expected result shows that one is put
    // before each file and none added after the last.
    const QByteArray texts[] = {"select 1;", "select 2;\n"};
    for (int i = 0; i < 2; ++i) {
        QFile file(paths[i]);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(texts[i]);
    }
    session::Session session;
    // The window is built on the session, so the session is declared first and outlives it.
    SqlEditorWindow editor(session, nullptr);
    editor.fraSQL()->setSQLText(QStringLiteral("-- mine"));
    editor.dropFiles(paths);
    EXPECT_EQ(editor.fraSQL()->sySQLEdit()->text(),
              QStringLiteral("-- mine\nselect 1;\nselect 2;\n"));
}

} // namespace
