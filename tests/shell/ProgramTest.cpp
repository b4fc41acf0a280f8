/*
 * Runs the built program as real child processes that share one temporary home, and checks that a
 * start with a file argument passes the file to an earlier process and ends by itself. A helper
 * owns each child, points its settings and runtime folders into that home and gathers its output.
 * The test has no other view into the children, so logged lines and exit states both order its
 * steps and decide its result. The first process must report that it takes files before the one
 * with the file starts.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A started program with its own runtime and settings folders, logging its windows.
class Program
{
public:
    Program(const QTemporaryDir& home, const QStringList& arguments, const QString& workDir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Enables info messages for categories that start with "calvenor.", so they reach the
        // output that waitForOutput searches.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("calvenor.*.info=true"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(workDir);
        // Qt normally logs to standard error; merging the channels lets one readAll return log
        // lines and standard output together.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(CALVENOR_PROGRAM), arguments);
    }

    ~Program()
    {
        // A failed ASSERT leaves the test early with children still running. Waiting after the
        // kill ensures they have ended before the temporary home, declared earlier and so
        // destroyed later, is removed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Waits until the program wrote a line holding `text`.
    bool waitForOutput(const QString& text, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            // Output is kept over calls, so a text split between two reads is found, and one seen
            // by an earlier call matches at once.
            m_output += QString::fromUtf8(m_process.readAll());
            if (m_output.contains(text))
                return true;
            // This check follows the read, so the last words of an ended process are still
            // searched.
            if (m_process.state() == QProcess::NotRunning)
                return false;
            // No event loop runs here, so this call also brings in new data and state changes. Its
            // 100 ms limit bounds how far the loop can overrun timeoutMs.
            m_process.waitForReadyRead(100);
        }
        return false;
    }

    QProcess& process() { return m_process; }
    const QString& output() const { return m_output; }

private:
    QProcess m_process;
    QString m_output;
};

TEST(Program, ASecondStartHandsItsFileToTheFirstAndEnds)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char* sub : {"runtime", "config", "data", "work"})
        QDir(home.path()).mkpath(QString::fromLatin1(sub));
    // The XDG rules want the runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString work = home.filePath(QStringLiteral("work"));
    QFile script(work + QStringLiteral("/a.sql"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("SELECT 1;\n");
    script.close();

    Program first(home, {}, work);
    ASSERT_TRUE(first.waitForOutput(QStringLiteral("taking files from other starts")))
        << first.output().toStdString();

    // A start without a file starts a second main window of its own.
    Program plain(home, {}, work);
    ASSERT_TRUE(plain.waitForOutput(QStringLiteral("main window: MySQL Calvenor")))
        << plain.output().toStdString();

    Program second(home, {QStringLiteral("a.sql")}, work);
    ASSERT_TRUE(second.process().waitForFinished(15000));
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    // Nothing called waitForOutput on this program, so its output is still unread in the process
    // and output() would be empty.
    const QString secondOutput = QString::fromUtf8(second.process().readAll());
    EXPECT_FALSE(secondOutput.contains(QStringLiteral("main window")))
        << secondOutput.toStdString();

    // The argument was the relative "a.sql", but the awaited line holds the full path with
    // symbolic links in the temporary folder resolved.
    const QString opened =
        QStringLiteral("document window: ") + QDir(work).canonicalPath() + QStringLiteral("/a.sql");
    EXPECT_TRUE(first.waitForOutput(opened)) << first.output().toStdString();
    EXPECT_FALSE(plain.output().contains(QStringLiteral("document window")));

    // The program ends cleanly on SIGTERM.
    first.process().terminate();
    ASSERT_TRUE(first.process().waitForFinished(10000));
    EXPECT_EQ(first.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process().exitCode(), 0);
}

} // namespace
