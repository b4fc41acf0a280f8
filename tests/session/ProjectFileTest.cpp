/*
 * Checks how a list of paths in a text file is created, extended, read and pruned, mostly by
 * comparing the exact bytes on disk. The fixture gives the project a file name in a temporary
 * directory but creates no file, so a test begins with createProjectFile, with write() or with the
 * file missing. Creating and adding answer 0 or -1, removing and deleting answer true or false.
 */
#include "session/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor::session;

namespace {

class ProjectFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_project.setProjectFileName(m_dir.filePath(QStringLiteral("p.myprj")));
    }
    QByteArray bytes() const
    {
        QFile file(m_project.projectFileName());
        // The marker tells a file that can't be opened from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    void write(const QByteArray& content)
    {
        // The file closes when this local goes out of scope, so the bytes are on disk before the
        // project reads them.
        QFile file(m_project.projectFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir m_dir;
    ProjectFile m_project;
};

TEST_F(ProjectFileTest, CreateWritesTheHeaderOnceAndAddAppends)
{
    EXPECT_EQ(m_project.createProjectFile(), 0);
    EXPECT_EQ(bytes(), QByteArray("[FILES]\r\n"));
    EXPECT_EQ(m_project.addProjectFile(QStringLiteral("/a/x.sql")), 0);
    EXPECT_EQ(m_project.addProjectFile(QStringLiteral("/b/[old]/y.php")), 0);
    EXPECT_EQ(bytes(), QByteArray("[FILES]\r\n/a/x.sql\r\n/b/[old]/y.php\r\n"));
    // Over an existing file nothing is written.
    EXPECT_EQ(m_project.createProjectFile(), -1);
    EXPECT_EQ(bytes(), QByteArray("[FILES]\r\n/a/x.sql\r\n/b/[old]/y.php\r\n"));
    // A path holding "[" stays an entry.
    EXPECT_EQ(m_project.projectFiles(),
              (QStringList{QStringLiteral("/a/x.sql"), QStringLiteral("/b/[old]/y.php")}));
}

TEST_F(ProjectFileTest, RemoveByNameTakesEverySameNamedLineExactly)
{
    // The name is compared with the part after the last slash, case included: /a/x.sql and
    // /c/x.sql go, /b/X.sql stays. removeProjectPath compares the whole path.
    write("[FILES]\r\n/a/x.sql\r\n/b/X.sql\r\n/c/x.sql\r\n/d/y.sql\r\n");
    EXPECT_TRUE(m_project.removeProjectFile(QStringLiteral("x.sql")));
    EXPECT_EQ(bytes(), QByteArray("[FILES]\r\n/b/X.sql\r\n/d/y.sql\r\n"));
    EXPECT_TRUE(m_project.removeProjectPath(QStringLiteral("/d/y.sql")));
    EXPECT_EQ(bytes(), QByteArray("[FILES]\r\n/b/X.sql\r\n"));
    // Nothing is left beside the project file.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("p.myprj")});
}

TEST_F(ProjectFileTest, MissingFileWritesNothing)
{
    // Adding needs an existing file and does not create one.
    EXPECT_EQ(m_project.addProjectFile(QStringLiteral("/a/x.sql")), -1);
    EXPECT_FALSE(m_project.removeProjectFile(QStringLiteral("x.sql")));
    EXPECT_FALSE(m_project.deleteProjectFile());
    EXPECT_TRUE(m_project.projectFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(m_project.projectFileName()));
}

TEST_F(ProjectFileTest, ReadsLfFilesSkippingSectionLinesAndKeepingEmptyEntries)
{
    // [OTHER] does not end the list, as entries after it are still read, and the blank line comes
    // back as an empty entry. c[2].sql, with its bracket at the second character, is left out,
    // while /a/b[1].sql is kept.
    write("[FILES]\n/a/x.sql\n[OTHER]\n\n/a/b[1].sql\nc[2].sql\n[FILES]\n/no/line/end.txt");
    EXPECT_EQ(m_project.projectFiles(),
              (QStringList{QStringLiteral("/a/x.sql"), QString(), QStringLiteral("/a/b[1].sql"),
                           QStringLiteral("/no/line/end.txt")}));
    EXPECT_EQ(m_project.addProjectFile(QStringLiteral("/z.sql")), 0);
    // The last line had no line end, so one is written before the new path; otherwise the two
    // would join into one entry.
    EXPECT_TRUE(bytes().endsWith("/no/line/end.txt\r\n/z.sql\r\n"));
    EXPECT_TRUE(m_project.deleteProjectFile());
    EXPECT_FALSE(QFile::exists(m_project.projectFileName()));
}

} // namespace
