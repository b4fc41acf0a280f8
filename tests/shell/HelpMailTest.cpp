/*
 * Triggers the main window's help, mail and code generator actions and checks what reaches the
 * outside: the URLs opened and the arguments and input of the programs started. The fixture writes
 * small shell scripts into a temporary folder at the front of PATH; each leaves its arguments in a
 * file there, which the tests wait for and compare. Dialogs are answered by handlers, registered
 * before the action that opens the dialog. PATH, the desktop variables and the URL handlers belong
 * to the whole process, so tear-down puts them back for the next test.
 */
#include "MainWindowFixture.h"

#include "session/CodeGenerator.h"
#include "session/OptionsStore.h"
#include "resources/session/OptionNames.h"
#include "shell/ExtraTexts.h"
#include "shell/ProjectPanel.h"
#include "widgets/ErrorDialog.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QUrlQuery>

using namespace calvenor;
using calvenor::test::DialogDriver;

namespace {

// Records the URLs the desktop is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // It has to stay a slot (or be otherwise invokable), because setUrlHandler() is given its name
    // as text and looks it up at run time.
    void open(const QUrl& url) { urls.append(url); }
};

// Stub programs in a folder put first on PATH: each writes its arguments (NUL-separated) and
// what it read on its input beside itself.
class HelpMailTest : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_bin.isValid());
        // Read before the change below, which builds on it. With the stub folder in front, a stub
        // named xdg-email is found before an installed program of that name.
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", m_bin.path().toLocal8Bit() + ':' + m_oldPath);
    }
    void TearDown() override
    {
        // Filled by setDesktop() and empty in the other tests. A variable that was not set before
        // comes back as an empty one, which the XDG rules treat the same.
        for (const auto& [name, value] : m_savedEnv)
            qputenv(name, value);
        qputenv("PATH", m_oldPath);
        // A handler points to a recorder on the stack of a test, so it must not stay registered.
        // In tests that set none these calls change nothing.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        MainWindowFixture::TearDown();
    }
    // Writes an executable script called `name` and returns its full path. The script takes the
    // names of its output files from its own path: "xdg-email" leaves xdg-email.argv, and with
    // `readsInput` also xdg-email.stdin.
    QString stub(const QString& name, bool readsInput)
    {
        const QString path = m_bin.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray script = "#!/bin/sh\nout=\"$(dirname \"$0\")/$(basename \"$0\")\"\n";
        // The input is read to its end before the arguments are written, so once the .argv file
        // exists the .stdin file is complete.
        if (readsInput)
            script += "cat > \"$out.stdin\"\n";
        // The rename makes the .argv file appear only when it is complete, as the test polls for
        // its existence and reads it at once. An argument cannot contain a NUL, so blanks and line
        // breaks inside a mail body survive the separator.
        script += "printf '%s\\0' \"$@\" > \"$out.tmp\"\nmv \"$out.tmp\" \"$out.argv\"\n";
        file.write(script);
        // Closed before use: the text has to reach the disk, and Linux refuses to run a file that
        // is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // The arguments a stub was started with, once it has run.
    QStringList argumentsOf(const QString& name)
    {
        const QString path = m_bin.filePath(name + QStringLiteral(".argv"));
        // The action may return before the program has run, so its file is waited for. If it never
        // appears, the failure is recorded here and the list comes back empty.
        EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(path); }));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList out = QString::fromUtf8(file.readAll()).split(QChar(0));
        // A NUL follows each argument, so the split leaves an empty piece at the end: "a", NUL,
        // "b", NUL gives "a", "b" and "". A start without arguments prints a single NUL and so
        // reads as one empty argument.
        out.removeLast();
        return out;
    }
    // A desktop of the test's own: these mail clients (desktop id, name, Exec line) and the
    // default one in its mimeapps.list.
    struct Client
    {
        const char* id;
        const char* name;
        // Goes into the desktop file as it is, so quotes around a path with blanks and the %u or
        // %U placeholder are up to the caller.
        QString exec;
    };
    // Call it once in a test, before the dialog opens. A second call would save the values set
    // here, and TearDown, going through the list in order, would leave those in place.
    void setDesktop(const QList<Client>& clients, const char* defaultId)
    {
        for (const char* name : {"XDG_DATA_DIRS", "XDG_DATA_HOME"})
            m_savedEnv.append({name, qgetenv(name)});
        const QString applications = m_bin.filePath(QStringLiteral("share/applications"));
        QDir().mkpath(applications);
        // The variable names the folder above "applications". XDG_DATA_HOME points to a folder
        // that is not created here, which keeps the mail clients of the user running the tests out
        // of the list.
        qputenv("XDG_DATA_DIRS", m_bin.filePath(QStringLiteral("share")).toUtf8());
        qputenv("XDG_DATA_HOME", m_bin.filePath(QStringLiteral("home")).toUtf8());
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile file(QDir(applications).filePath(name));
            // A failed assertion leaves only this lambda; the test is marked as failed and the
            // remaining files are still written.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // The MimeType line makes the entry a mail client, since x-scheme-handler/mailto is the
        // type under which a desktop files programs for mailto links.
        for (const Client& client : clients)
            write(QLatin1String(client.id),
                  "[Desktop Entry]\nType=Application\nName=" + QByteArray(client.name) + "\nExec=" +
                      client.exec.toUtf8() + "\nMimeType=text/html;x-scheme-handler/mailto;\n");
        write(QStringLiteral("mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/mailto=" + QByteArray(defaultId) + "\n");
    }
    // Creates an empty file beside the stubs, to be attached to a mail.
    QString makeFile(const char* name)
    {
        const QString path = m_bin.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    // Does not wait. Call argumentsOf() for the same stub first, which returns once the input has
    // been stored. A missing file reads as empty input.
    QByteArray inputOf(const QString& name)
    {
        QFile file(m_bin.filePath(name + QStringLiteral(".stdin")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_bin;
    QByteArray m_oldPath;
    // The environment as it was before setDesktop(). The names are string literals, so keeping the
    // bare pointers is enough.
    QList<std::pair<const char*, QByteArray>> m_savedEnv;
};

TEST_F(HelpMailTest, HelpOpensTheShippedManualAndWebSiteItsAddress)
{
    UrlRecorder recorder;
    // From here on opening a URL with one of these schemes calls the recorder directly, so no
    // browser starts and both URLs are there when trigger() returns.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    m_window->action("actHelpManual")->trigger();
    m_window->action("actWebSite")->trigger();
    ASSERT_EQ(recorder.urls.size(), 2);
    // Reading the file behind the URL shows that the manual is really on disk, which the URL alone
    // would not.
    QFile manual(recorder.urls.at(0).toLocalFile());
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    EXPECT_TRUE(manual.readAll().contains("<h1>MySQL Calvenor</h1>"));
    EXPECT_EQ(recorder.urls.at(1).scheme(), QStringLiteral("https"));
    EXPECT_TRUE(m_window->action("actHelpManual")->isEnabled());
}

TEST_F(HelpMailTest, SupportMailGoesToTheMailProgramWithTheVersions)
{
    // Takes the place of the desktop's mail command, so no real mail window opens.
    stub(QStringLiteral("xdg-email"), false);
    DialogDriver driver;
    bool refusedEmpty = false;
    driver.on(QStringLiteral("Mail Manager"), [&](QDialog* dialog) {
        auto* to = dialog->findChild<QLineEdit*>(QStringLiteral("edtTo"));
        const QString address = to->text();
        EXPECT_FALSE(address.isEmpty());
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("edtSubject"))->text(),
                  QStringLiteral("MySQL Calvenor 3.4.1.0 - Bugs and Suggestions"));
        // An empty receiver is refused and the dialog stays.
        to->clear();
        dialog->findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
        refusedEmpty = dialog->isVisible();
        to->setText(address);
        // The field holds one path per line. The blank in the name must not split it into two
        // arguments; the stub only records the name, so the file need not exist.
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("memAttachments"))
            ->setPlainText(QStringLiteral("/tmp/one file.sql"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
    });
    m_window->action("actSupport")->trigger();
    // Starts as false, so this also fails if the Mail Manager never opened and the handler never
    // ran.
    EXPECT_TRUE(refusedEmpty);
    EXPECT_EQ(driver.errors, QStringList{QStringLiteral("The receiver is empty, please check")});

    const QStringList arguments = argumentsOf(QStringLiteral("xdg-email"));
    ASSERT_GE(arguments.size(), 8);
    const qsizetype body = arguments.indexOf(QStringLiteral("--body"));
    // indexOf() gives -1 for a missing flag, and body + 1 would then point to the first argument
    // instead of the text after --body.
    ASSERT_GE(body, 0);
    const QString version = m_window->session().connection().serverVersion();
    EXPECT_TRUE(arguments.at(body + 1).startsWith(QStringLiteral("MySQL Server   ") + version +
                                                  QLatin1Char('\n')));
    EXPECT_TRUE(arguments.at(body + 1).contains(QStringLiteral("\n\rOS Version     ")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("/tmp/one file.sql")));
    // An empty CC field leaves the flag out instead of passing an empty address.
    EXPECT_FALSE(arguments.contains(QStringLiteral("--cc")));
}

TEST_F(HelpMailTest, MailClientPageSaysWhichProgramTakesTheMailAndChangesIt)
{
    const QString desktop = stub(QStringLiteral("xdg-email"), false);
    const QString own = stub(QStringLiteral("own-mailer"), false);
    QStringList shown;
    DialogDriver driver;
    driver.on(QStringLiteral("Mail Manager"), [&](QDialog* dialog) {
        auto* command = dialog->findChild<QLineEdit*>(QStringLiteral("edtMailCommand"));
        auto* client = dialog->findChild<QLabel*>(QStringLiteral("lblMailClient"));
        ASSERT_TRUE(command && client);
        // Empty means that no program was chosen, so the label read next has to name the xdg-email
        // stub found on PATH.
        EXPECT_TRUE(command->text().isEmpty());
        shown << client->text();
        // The label is read straight after each change of the field, so it has to follow the text
        // without a send or a restart of the dialog.
        command->setText(QStringLiteral("no-such-mailer-here"));
        shown << client->text();
        command->setText(own);
        shown << client->text();
        dialog->findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
    });
    m_window->action("actSupport")->trigger();
    // The handler returns early when a widget is missing, so the size is checked before the
    // entries are read.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].contains(desktop)) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("no-such-mailer-here, which is not installed")))
        << shown[1].toStdString();
    EXPECT_TRUE(shown[2].contains(own)) << shown[2].toStdString();
    EXPECT_TRUE(argumentsOf(QStringLiteral("own-mailer")).contains(QStringLiteral("--subject")));
    // The wait for own-mailer comes first, so the mail has already gone out when the other stub is
    // checked.
    EXPECT_FALSE(QFile::exists(desktop + QStringLiteral(".argv")));
    // The choice stays for every mail of the program.
    EXPECT_EQ(session::readOptionString(session::opt::MailCommand, QString()), own);
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
}

// The "Mail client" page lists the desktop's mail clients; "Direct" starts the one picked with
// every part of the mail, "Automatic" leaves the choice to the desktop's mail command.
TEST_F(HelpMailTest, TheClientTypeChoosesWhichProgramGetsEveryPartOfTheMail)
{
    const QString alpha = stub(QStringLiteral("alpha-mail"), false);
    const QString beta = stub(QStringLiteral("beta-mail"), false);
    // The name matters here: this client is expected to take a sender and to get its mail in
    // another form than the mailto URL of the others.
    const QString takesSender = stub(QStringLiteral("thunderbird"), false);
    stub(QStringLiteral("xdg-email"), false);
    // The stubs' folder name holds a blank.
    setDesktop({{"alpha.desktop", "Alpha Mail", '"' + alpha + "\" --compose %u"},
                {"beta.desktop", "Beta Mail", '"' + beta + "\" %U"},
                {"gone.desktop", "Gone Mail", QStringLiteral("/no/such/gone-mail %u")},
                {"tb.desktop", "Thunderbird", '"' + takesSender + "\" %u"}},
               "beta.desktop");
    // The blank would split a badly quoted command line, and the ampersand would end a value in
    // the mailto URL if it were not encoded.
    const QStringList files{makeFile("first file.sql"), makeFile("second&more.txt")};

    QStringList rows;
    QStringList labels;
    QColor inactive, goneColour, alphaColour;
    bool stayedWithItsText = false;
    DialogDriver driver;
    driver.on(QStringLiteral("Mail Manager"), [&](QDialog* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("lvClients"));
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("lblMailClient"));
        auto* automatic = dialog->findChild<QRadioButton*>(QStringLiteral("rbAutomatic"));
        auto* mapi = dialog->findChild<QRadioButton*>(QStringLiteral("rbMapi"));
        auto* direct = dialog->findChild<QRadioButton*>(QStringLiteral("rbDirect"));
        ASSERT_TRUE(list && label && automatic && mapi && direct);
        QStringList header;
        for (int column = 0; column < list->columnCount(); ++column)
            header.append(list->headerItem()->text(column));
        rows.append(header.join('|'));
        // Each row becomes one text, such as "beta.desktop|Beta Mail|" with the path and
        // "|current", so a single comparison covers the order, the columns and the selected row.
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            rows.append(row->text(0) + '|' + row->text(1) + '|' + row->text(2) +
                        (row == list->currentItem() ? "|current" : ""));
        }
        EXPECT_TRUE(automatic->isChecked());
        EXPECT_FALSE(mapi->isEnabled());
        EXPECT_TRUE(mapi->toolTip().contains(QStringLiteral("Linux has no Simple MAPI")));
        // Taken from the dialog's own palette, so the comparison does not depend on the desktop's
        // colours.
        inactive = dialog->palette().color(QPalette::Disabled, QPalette::Text);
        // Row 2 is Gone Mail, whose program does not exist; row 0 is Alpha Mail, which can be
        // started.
        goneColour = list->topLevelItem(2)->foreground(1).color();
        alphaColour = list->topLevelItem(0)->foreground(1).color();
        labels.append(label->text());

        // Direct to a client that cannot be started: told, and the dialog keeps what was typed.
        list->setCurrentItem(list->topLevelItem(2));
        direct->click();
        labels.append(label->text());
        dialog->findChild<QLineEdit*>(QStringLiteral("edtCC"))->setText(QStringLiteral("cc@x.org"));
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("memMessage"))
            ->setPlainText(QStringLiteral("first line\nsecond & last"));
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("memAttachments"))
            ->setPlainText(files.join('\n'));
        // The first send goes to Gone Mail and fails.
        dialog->findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
        // Read between the two sends, while the dialog is still expected to be open after the
        // failure.
        stayedWithItsText =
            dialog->isVisible() &&
            dialog->findChild<QLineEdit*>(QStringLiteral("edtCC"))->text() ==
                QStringLiteral("cc@x.org") &&
            dialog->findChild<QPlainTextEdit*>(QStringLiteral("memMessage"))->toPlainText() ==
                QStringLiteral("first line\nsecond & last");
        // The mode is still Direct, so choosing another row is enough to change the label and the
        // program that gets the mail.
        list->setCurrentItem(list->topLevelItem(0));
        labels.append(label->text());
        // Alpha takes no sender from its command line.
        EXPECT_FALSE(dialog->findChild<QLineEdit*>(QStringLiteral("edtFrom"))->isEnabled());
        // The second send takes the same text to Alpha Mail without anything being typed again.
        dialog->findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
    });
    m_window->action("actSupport")->trigger();

    EXPECT_EQ(rows, (QStringList{"KeyValue|Client|Path", "alpha.desktop|Alpha Mail|" + alpha,
                                 "beta.desktop|Beta Mail|" + beta + "|current",
                                 "gone.desktop|Gone Mail|/no/such/gone-mail",
                                 "tb.desktop|Thunderbird|" + takesSender}))
        << rows.join('\n').toStdString();
    // A client that cannot be started is listed in the colour of disabled text.
    EXPECT_EQ(goneColour, inactive);
    EXPECT_NE(alphaColour, inactive);
    ASSERT_EQ(labels.size(), 3);
    EXPECT_TRUE(labels[0].contains(QStringLiteral("Beta Mail"))) << labels[0].toStdString();
    EXPECT_TRUE(labels[1].contains(QStringLiteral("Gone Mail, which cannot be started")))
        << labels[1].toStdString();
    EXPECT_TRUE(labels[2].contains(QStringLiteral("Alpha Mail (") + alpha))
        << labels[2].toStdString();
    EXPECT_TRUE(stayedWithItsText);
    // Exactly one error: the first send told it and the second added none.
    EXPECT_EQ(driver.errors, QStringList{QStringLiteral(
                                 "The mail program \"/no/such/gone-mail\" could not be started.")});

    const QStringList arguments = argumentsOf(QStringLiteral("alpha-mail"));
    // The Exec line ends in "--compose %u", and %u becomes one argument holding the whole mailto
    // URL, whatever blanks and line breaks the mail contains.
    ASSERT_EQ(arguments.size(), 2);
    EXPECT_EQ(arguments[0], QStringLiteral("--compose"));
    const QUrl url(arguments[1]);
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), shell::extraText("main.supportAddress"));
    // The query is taken encoded, so the ampersand of "second & last" is still %26 when QUrlQuery
    // splits the items at "&". Decoding comes afterwards, value by value.
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("cc"), QUrl::FullyDecoded),
              QStringLiteral("cc@x.org"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("MySQL Calvenor 3.4.1.0 - Bugs and Suggestions"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("first line\nsecond & last"));
    // One "attach" item for each file, in the order in which they were typed.
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("attach"), QUrl::FullyDecoded), files);
    // Beta is the desktop's default and was the row selected at first, yet a Direct mail goes only
    // to the client picked.
    EXPECT_FALSE(QFile::exists(m_bin.filePath(QStringLiteral("beta-mail.argv"))));
    EXPECT_FALSE(QFile::exists(m_bin.filePath(QStringLiteral("xdg-email.argv"))));

    // Automatic: the desktop's mail command, never a client's own command line.
    driver.on(QStringLiteral("Mail Manager"), [&](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("edtCC"))->setText(QStringLiteral("cc@x.org"));
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("memAttachments"))
            ->setPlainText(files.join('\n'));
        dialog->findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
    });
    m_window->action("actSupport")->trigger();
    const QStringList automatic = argumentsOf(QStringLiteral("xdg-email"));
    EXPECT_EQ(automatic.mid(0, 3), (QStringList{"--utf8", "--cc", "cc@x.org"}));
    EXPECT_EQ(automatic.last(), shell::extraText("main.supportAddress"));
    // The receiver comes last, so the final five arguments are a flag and a path for each of the
    // two files, then the address. Starting at size - 5 and taking four leaves the address out.
    EXPECT_EQ(automatic.mid(automatic.size() - 5, 4),
              (QStringList{"--attach", files[0], "--attach", files[1]}));
    EXPECT_FALSE(QFile::exists(m_bin.filePath(QStringLiteral("beta-mail.argv"))));

    // A client that takes a sender gets the one of the page, which stays for the next mail.
    driver.on(QStringLiteral("Mail Manager"), [&](QDialog* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("lvClients"));
        // Row 3 is Thunderbird. The row and the mode are chosen before the sender is typed,
        // because the field is disabled for a client that takes none.
        list->setCurrentItem(list->topLevelItem(3));
        dialog->findChild<QRadioButton*>(QStringLiteral("rbDirect"))->click();
        auto* sender = dialog->findChild<QLineEdit*>(QStringLiteral("edtFrom"));
        EXPECT_TRUE(sender->isEnabled());
        sender->setText(QStringLiteral("me@x.org"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
    });
    m_window->action("actSupport")->trigger();
    const QStringList compose = argumentsOf(QStringLiteral("thunderbird"));
    // The whole mail is one argument after -compose, a list of name='value' parts. Only its two
    // ends are compared, the receiver with the start of the subject and the sender.
    ASSERT_EQ(compose.size(), 2);
    EXPECT_EQ(compose[0], QStringLiteral("-compose"));
    EXPECT_TRUE(
        compose[1].startsWith("to='" + shell::extraText("main.supportAddress") + "',subject='"));
    EXPECT_TRUE(compose[1].endsWith(QStringLiteral("',from='me@x.org'")));
    EXPECT_EQ(session::readOptionString(session::opt::MailSender, QString()),
              QStringLiteral("me@x.org"));
    // Still the one error from Gone Mail: the same driver served all the mails, so the later ones
    // added none.
    EXPECT_EQ(driver.errors.size(), 1);
}

// "Automatic" whose mail command cannot start, or starts and finds no mail client: the error is
// told and the Mail Manager stays open with what the user typed.
TEST_F(HelpMailTest, AMailCommandThatFailsKeepsTheMailManagerOpen)
{
    // Unlike the scripts of stub(), this one starts, prints a reason on its error output and ends
    // with a non-zero exit code.
    const QString givesUp = m_bin.filePath(QStringLiteral("gives-up"));
    {
        QFile file(givesUp);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho \"xdg-email: no method available for opening 'mailto:'\" >&2\n"
                   "exit 3\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The first command never starts, the second starts and fails. The error for the second quotes
    // what the program printed, without the line break that echo adds.
    const struct
    {
        QString command;
        QString error;
    } cases[] = {
        {m_bin.filePath(QStringLiteral("not-there")),
         "The mail program \"" + m_bin.filePath(QStringLiteral("not-there")) +
             "\" could not be started."},
        {givesUp, "The mail program \"" + givesUp +
                      "\" gave up: xdg-email: no method available for opening 'mailto:'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        bool stayed = false;
        // A driver for each case, so the comparison below sees the errors of one command only.
        DialogDriver driver;
        driver.on(QStringLiteral("Mail Manager"), [&](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("edtMailCommand"))->setText(c.command);
            dialog->findChild<QLineEdit*>(QStringLiteral("edtCC"))->setText(QStringLiteral("c@x"));
            dialog->findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
            // Read before reject(), which hides the dialog itself.
            stayed = dialog->isVisible() &&
                     dialog->findChild<QLineEdit*>(QStringLiteral("edtCC"))->text() ==
                         QStringLiteral("c@x");
            // A failed send leaves the dialog open, so the handler has to close it.
            dialog->reject();
        });
        m_window->action("actSupport")->trigger();
        EXPECT_TRUE(stayed);
        EXPECT_EQ(driver.errors, QStringList{c.error});
    }
}

// The error display's "Send " opens the Mail Manager with the report for the user to see and
// change; the mail command gets it as the user left it.
TEST_F(HelpMailTest, TheErrorDisplaysSendOpensTheMailManagerWithTheReport)
{
    stub(QStringLiteral("xdg-email"), false);
    // Stored before the dialog opens, so the receiver checked below must come from this option and
    // not from the built-in address.
    session::writeOptionString(session::opt::SupportAddress, QStringLiteral("help@example.org"));
    QString to;
    QString subject;
    DialogDriver driver;
    driver.on(QStringLiteral("Mail Manager"), [&](QDialog* dialog) {
        to = dialog->findChild<QLineEdit*>(QStringLiteral("edtTo"))->text();
        subject = dialog->findChild<QLineEdit*>(QStringLiteral("edtSubject"))->text();
        dialog->findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
    });
    widgets::ErrorDialog error;
    error.setMessage(QStringLiteral("1146 Table 'x.t' doesn't exist\nsecond line"));
    // Shown with show() and not exec(), so the test keeps control and can press the button itself.
    error.show();
    error.findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
    // The Mail Manager is the one dialog that may appear; pressing the button must not send at
    // once or ask anything else.
    EXPECT_EQ(driver.titles, QStringList{QStringLiteral("Mail Manager")});
    EXPECT_EQ(to, QStringLiteral("help@example.org"));
    EXPECT_EQ(subject, QStringLiteral("MySQL Calvenor 3.4.1.0 - Bugs and Suggestions"));
    const QStringList arguments = argumentsOf(QStringLiteral("xdg-email"));
    const qsizetype body = arguments.indexOf(QStringLiteral("--body"));
    ASSERT_GE(body, 0);
    // The handler changed nothing, so the body has to equal the whole report. value() gives an
    // empty string, not a failed assertion, should nothing follow the flag.
    EXPECT_EQ(arguments.value(body + 1), error.errorReport());
    // Without this check two empty texts would pass the comparison above.
    EXPECT_TRUE(error.errorReport().contains(QStringLiteral("MySQL Server   ")));
    EXPECT_EQ(arguments.last(), QStringLiteral("help@example.org"));
}

TEST_F(HelpMailTest, ProjectFilesGoToTheMailProgramAttached)
{
    stub(QStringLiteral("xdg-email"), false);
    const QString first = m_bin.filePath(QStringLiteral("a b.sql"));
    const QString second = m_bin.filePath(QStringLiteral("c.php"));
    const QString project = m_bin.filePath(QStringLiteral("p.myprj"));
    {
        // The block ends the life of the QFile, which writes out its buffer before openProject()
        // reads the project.
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A section header and then one path per line with CR LF ends. The first path holds a
        // blank and still has to arrive as one argument.
        file.write("[FILES]\r\n" + first.toUtf8() + "\r\n" + second.toUtf8() + "\r\n");
    }
    m_window->projectPanel()->openProject(project);
    // No handler is registered, as this mail goes out without the Mail Manager; the driver is here
    // for its error list.
    DialogDriver driver;
    m_window->projectPanel()->findChild<QAction*>(QStringLiteral("tbSendMail"))->trigger();
    // The full list is compared, so a change in the order of the flags or an additional argument
    // fails too.
    EXPECT_EQ(
        argumentsOf(QStringLiteral("xdg-email")),
        (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                     QStringLiteral("Send Project Files "), QStringLiteral("--body"),
                     QStringLiteral("Attach Files"), QStringLiteral("--attach"), first,
                     QStringLiteral("--attach"), second, QStringLiteral("someone@example.com")}));
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
}

TEST_F(HelpMailTest, CodeGeneratorGetsThePasswordOnItsInputOnly)
{
    // The stub also keeps its input, where the password is expected.
    const QString program = stub(QStringLiteral("vantrel"), true);
    session::writeOptionString(QStringLiteral("Code Generator"), program);
    m_window->action("actCodeGenerator")->trigger();
    // Has to come before inputOf(): the script stores its input first, so both files are complete
    // once this returns.
    const QStringList arguments = argumentsOf(QStringLiteral("vantrel"));
    const db::ConnectionParams params = test::serverParams();
    EXPECT_EQ(arguments,
              (QStringList{session::codeGeneratorCode(), params.user, QString::number(params.port),
                           m_database->name(), params.server}));
    // The input is the password and one line break, or the line break alone when the test server
    // has no password.
    EXPECT_EQ(inputOf(QStringLiteral("vantrel")), params.password.toUtf8() + '\n');
    // Each string contains the empty string, so with an empty password the check inside would fail
    // for every argument.
    if (!params.password.isEmpty()) {
        for (const QString& argument : arguments)
            EXPECT_FALSE(argument.contains(params.password));
    }
}

TEST_F(HelpMailTest, MissingCodeGeneratorIsReported)
{
    // A path in the stub folder at which this test creates no program, so the start has to fail.
    session::writeOptionString(QStringLiteral("Code Generator"),
                               m_bin.filePath(QStringLiteral("absent")));
    DialogDriver driver;
    m_window->action("actCodeGenerator")->trigger();
    EXPECT_EQ(driver.errors,
              QStringList{QStringLiteral("The Vantrel was moved of the working directory !!!")});
}

} // namespace

#include "HelpMailTest.moc"
