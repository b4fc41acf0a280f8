/*
 * Finds the installed mail programs and works out how to start one with a finished message.
 * Discovery reads desktop entries and default lists from the XDG folders, which the fixture
 * redirects into a temporary tree through environment variables. The entry's Exec line is split
 * into arguments, and the launch step then puts the message into them as a mailto: URL or in a
 * form that the particular client understands. The discovery tests need the fixture, while
 * splitting, URL building and launching work on plain values.
 */
#include "session/MailClients.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace calvenor::session;

namespace {

// A desktop of its own: data folders (home and one system folder) and a config folder.
class DesktopMailClients : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // The old values are saved before the first one is changed, so TearDown can put them back.
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME",
                                 "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"})
            m_saved.append({name, qgetenv(name)});
        qputenv("XDG_DATA_HOME", m_root.filePath("home").toUtf8());
        qputenv("XDG_DATA_DIRS", m_root.filePath("system").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_root.filePath("config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_root.filePath("config-system").toUtf8());
        // The first name, in lower case, is the prefix of test-mimeapps.list, the list written for
        // this desktop.
        qputenv("XDG_CURRENT_DESKTOP", "Test:Other");
    }
    // The environment belongs to the whole process, so later tests would otherwise look in a
    // deleted folder. If SetUp stopped early, the list is empty and nothing is changed.
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved)
            qputenv(name, value);
    }
    // Takes a path below the temporary root and creates its folders. The assertion leaves only
    // this function, not the calling test.
    void write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_root.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A desktop entry; `extra`: more lines of its main group.
    QByteArray entry(const char* name, const QByteArray& exec, const QByteArray& extra = {},
                     const char* mime = "text/html;x-scheme-handler/mailto;")
    {
        // The last group is a decoy: a reader that runs past the main group would take Name=Other.
        // `extra` must come before that group's header, or its keys would not belong to the main
        // group.
        return "# comment\n[Desktop Entry]\nType=Application\nName=" + QByteArray(name) +
               "\nName[de]=Post\nExec=" + exec + "\nMimeType=" + mime + "\n" + extra +
               "[Desktop Action New]\nName=Other\n";
    }

    QTemporaryDir m_root;
    // The names point to string literals, so the pointers stay valid until TearDown.
    QList<std::pair<const char*, QByteArray>> m_saved;
};

TEST_F(DesktopMailClients, HandlersOfMailtoWithTheDefaultAndWhatCanStart)
{
    write("system/applications/alpha.desktop", entry("Alpha", "sh -c true %u"));
    // An entry in a subfolder gets an id with a dash for the slash: kde/beta.desktop becomes
    // kde-beta.desktop. The quoted program path contains a blank and must stay one argument.
    write("system/applications/kde/beta.desktop", entry("beta", "\"/no such/beta mail\" %U"));
    write("system/applications/gone.desktop", entry("Gone", "/no/such/mailer %u"));
    // This entry does not handle mailto and the next is marked hidden, so both are missing from
    // the result. A program or TryExec that cannot be found keeps its entry in the list, marked as
    // unable to start.
    write("system/applications/viewer.desktop", entry("Viewer", "sh %f", {}, "text/plain;"));
    write("system/applications/hidden.desktop", entry("Hidden", "sh %u", "Hidden=true\n"));
    write("system/applications/tried.desktop",
          entry("Tried", "sh %u", "TryExec=/no/such/helper\n"));
    // The home folder's entry of an id hides the system's.
    write("system/applications/mine.desktop", entry("System copy", "sh %u"));
    write("home/applications/mine.desktop", entry("Home copy", "sh %u"));
    // The desktop's own list comes first; a default that is not installed is passed over.
    write("config/mimeapps.list",
          "[Default Applications]\nx-scheme-handler/mailto=alpha.desktop\n");
    write("config/test-mimeapps.list",
          "[Added Associations]\nx-scheme-handler/mailto=gone.desktop;\n"
          "[Default Applications]\nx-scheme-handler/mailto=missing.desktop;kde-beta.desktop;\n");

    const MailClientList list = desktopMailClients();
    QStringList rows;
    for (const MailClient& client : list.clients)
        rows.append(client.desktopId + '|' + client.name + '|' + client.exec.join(',') + '|' +
                    (client.startable ? "starts" : "cannot start"));
    // Rows are ordered by name without regard to case: beta stands before Gone, though a capital G
    // sorts before a small b by code.
    EXPECT_EQ(rows, (QStringList{"alpha.desktop|Alpha|sh,-c,true,%u|starts",
                                 "kde-beta.desktop|beta|/no such/beta mail,%U|cannot start",
                                 "gone.desktop|Gone|/no/such/mailer,%u|cannot start",
                                 "mine.desktop|Home copy|sh,%u|starts",
                                 "tried.desktop|Tried|sh,%u|cannot start"}));
    // missing.desktop is skipped and kde-beta.desktop taken, at index 1. Being unable to start
    // does not disqualify a default.
    EXPECT_EQ(list.defaultIndex, 1);
    EXPECT_EQ(list.clients.at(0).program, QStandardPaths::findExecutable("sh"));
    EXPECT_TRUE(list.clients.at(1).program.isEmpty());

    // Removing the lists one by one shows the fallback: first the general list's alpha.desktop at
    // index 0, then -1 for no default.
    QFile::remove(m_root.filePath("config/test-mimeapps.list"));
    EXPECT_EQ(desktopMailClients().defaultIndex, 0);
    QFile::remove(m_root.filePath("config/mimeapps.list"));
    EXPECT_EQ(desktopMailClients().defaultIndex, -1);
}

TEST(ExecLine, QuotingRulesOfDesktopEntries)
{
    // Runs of blanks and tabs separate arguments and yield no empty ones.
    EXPECT_EQ(splitExecLine(QStringLiteral("  mail  --compose\t%u ")),
              (QStringList{"mail", "--compose", "%u"}));
    // A backslash inside quotes protects the next character, and a quoted part joins the text it
    // touches, so x"y z" is one argument.
    EXPECT_EQ(splitExecLine(QStringLiteral("\"/opt/my mail/run\" \"a \\\"b\\\" \\$c\" x\"y z\"")),
              (QStringList{"/opt/my mail/run", "a \"b\" $c", "xy z"}));
    // An empty pair of quotes is still an argument.
    EXPECT_EQ(splitExecLine(QStringLiteral("run \"\"")), (QStringList{"run", ""}));
}

// The texts hold characters with a meaning in URLs or argument lists (& ? = % # and the comma), so
// a missing escape shows up as a changed or split value.
MailMessage fullMessage()
{
    MailMessage message;
    message.recipients = {QStringLiteral("a@example.org"), QStringLiteral("b@example.org")};
    message.copyTo = {QStringLiteral("c@example.org")};
    message.blindCopyTo = {QStringLiteral("d@example.org")};
    message.subject = QStringLiteral("Bugs & more?");
    message.body = QStringLiteral("line 1\nline=2 50%\n\r#end");
    message.attachedFiles = {QStringLiteral("/tmp/one file.sql"), QStringLiteral("/tmp/b,c.txt")};
    return message;
}

TEST(MailtoUrl, CarriesEveryPartEncoded)
{
    const QString url = mailtoUrl(fullMessage());
    EXPECT_TRUE(url.startsWith(QStringLiteral("mailto:a@example.org,b@example.org?")))
        << url.toStdString();
    // The query is taken in encoded form so that it splits only at real separators; decoding it
    // first would cut the subject at its own &.
    const QUrlQuery query(QUrl(url).query(QUrl::FullyEncoded));
    EXPECT_EQ(query.queryItemValue("cc", QUrl::FullyDecoded), QStringLiteral("c@example.org"));
    EXPECT_EQ(query.queryItemValue("bcc", QUrl::FullyDecoded), QStringLiteral("d@example.org"));
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), fullMessage().subject);
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), fullMessage().body);
    // Each file has its own attach item, in the message's order.
    EXPECT_EQ(query.allQueryItemValues("attach", QUrl::FullyDecoded), fullMessage().attachedFiles);
    MailMessage bare;
    bare.recipients = {QStringLiteral("a@example.org")};
    // With nothing but a recipient, no question mark is added.
    EXPECT_EQ(mailtoUrl(bare), QStringLiteral("mailto:a@example.org"));
}

struct LaunchCase
{
    const char* name;
    QStringList exec;
    QStringList arguments; // URL stands for the message's mailto: URL, NOFILES for it without files
};

void PrintTo(const LaunchCase& c, std::ostream* os)
{
    *os << c.name;
}

class DirectLaunch : public testing::TestWithParam<LaunchCase>
{
};

TEST_P(DirectLaunch, TakesTheMessageAsTheClientDoes)
{
    MailClient client;
    client.name = QStringLiteral("Post");
    client.entryPath = QStringLiteral("/apps/post.desktop");
    client.exec = GetParam().exec;
    // The last path section is used, so both "geary" and "/usr/bin/kmail" give a program below
    // /usr/bin.
    client.program = QStringLiteral("/usr/bin/") + client.exec.first().section('/', -1);
    const MailMessage message = fullMessage();
    MailMessage withoutFiles = message;
    // Clients that get the files through their own option must receive a URL without them, or the
    // files would be named twice.
    withoutFiles.attachedFiles.clear();
    QStringList expected;
    for (const QString& argument : GetParam().arguments) {
        QString out = argument;
        out.replace(QStringLiteral("NOFILES"), mailtoUrl(withoutFiles));
        out.replace(QStringLiteral("URL"), mailtoUrl(message));
        expected.append(out);
    }
    // Only a client that takes a sender gets one.
    EXPECT_EQ(mailClientTakesSender(client), GetParam().arguments.value(0) == "-compose");
    const MailLaunch launch = directMailLaunch(client, message, QStringLiteral("me@example.org"));
    EXPECT_EQ(launch.program, client.program);
    EXPECT_EQ(launch.arguments, expected);
}

// In the second case %i vanishes, %%x becomes %x, %c the client's name and %k the entry's path.
// The -compose form packs the message into one argument; there a comma separates attachments, so
// the one in b,c.txt is written %2C. The --attach forms differ: one repeats the option with file
// URLs, the other gives it once, after the URL, followed by plain paths.
INSTANTIATE_TEST_SUITE_P(
    Clients, DirectLaunch,
    testing::Values(
        LaunchCase{"UrlInPlaceOfTheFieldCode", {"geary", "--new", "%u"}, {"--new", "URL"}},
        LaunchCase{"CodeInsideAnArgument",
                   {"mailer", "--to=%U", "%i", "%%x", "%c", "%k"},
                   {"--to=URL", "%x", "Post", "/apps/post.desktop"}},
        LaunchCase{"NoFieldCodeAppendsTheUrl", {"evolution"}, {"URL"}},
        LaunchCase{"ThunderbirdCompose",
                   {"thunderbird", "%u"},
                   {"-compose",
                    "to='a@example.org,b@example.org',cc='c@example.org',bcc='d@example.org',"
                    "subject='Bugs & more?',body='line 1\nline=2 50%\n\r#end',attachment='file:///"
                    "tmp/one%20file.sql,file:///tmp/b%2Cc.txt',from='me@example.org'"}},
        LaunchCase{"KmailAttachOptions",
                   {"/usr/bin/kmail", "%u"},
                   {"--attach", "file:///tmp/one%20file.sql", "--attach", "file:///tmp/b%2Cc.txt",
                    "NOFILES"}},
        LaunchCase{"ClawsAttachAfterTheUrl",
                   {"claws-mail", "--compose", "%u"},
                   {"--compose", "NOFILES", "--attach", "/tmp/one file.sql", "/tmp/b,c.txt"}}),
    [](const testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

} // namespace
