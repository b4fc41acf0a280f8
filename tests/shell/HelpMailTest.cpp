#include "MainWindowFixture.h"

#include "session/CodeGenerator.h"
#include "session/OptionsStore.h"
#include "resources/session/OptionNames.h"
#include "shell/ProjectPanel.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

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
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", m_bin.path().toLocal8Bit() + ':' + m_oldPath);
    }
    void TearDown() override
    {
        qputenv("PATH", m_oldPath);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        MainWindowFixture::TearDown();
    }
    QString stub(const QString& name, bool readsInput)
    {
        const QString path = m_bin.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray script = "#!/bin/sh\nout=\"$(dirname \"$0\")/$(basename \"$0\")\"\n";
        if (readsInput)
            script += "cat > \"$out.stdin\"\n";
        script += "printf '%s\\0' \"$@\" > \"$out.tmp\"\nmv \"$out.tmp\" \"$out.argv\"\n";
        file.write(script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // The arguments a stub was started with, once it has run.
    QStringList argumentsOf(const QString& name)
    {
        const QString path = m_bin.filePath(name + QStringLiteral(".argv"));
        EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(path); }));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList out = QString::fromUtf8(file.readAll()).split(QChar(0));
        out.removeLast();
        return out;
    }
    QByteArray inputOf(const QString& name)
    {
        QFile file(m_bin.filePath(name + QStringLiteral(".stdin")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_bin;
    QByteArray m_oldPath;
};

TEST_F(HelpMailTest, HelpOpensTheShippedManualAndWebSiteItsAddress)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    m_window->action("actHelpManual")->trigger();
    m_window->action("actWebSite")->trigger();
    ASSERT_EQ(recorder.urls.size(), 2);
    QFile manual(recorder.urls.at(0).toLocalFile());
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    EXPECT_TRUE(manual.readAll().contains("<h1>MySQL Calvenor</h1>"));
    EXPECT_EQ(recorder.urls.at(1).scheme(), QStringLiteral("https"));
    EXPECT_TRUE(m_window->action("actHelpManual")->isEnabled());
}

TEST_F(HelpMailTest, SupportMailGoesToTheMailProgramWithTheVersions)
{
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
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("memAttachments"))
            ->setPlainText(QStringLiteral("/tmp/one file.sql"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
    });
    m_window->action("actSupport")->trigger();
    EXPECT_TRUE(refusedEmpty);
    EXPECT_EQ(driver.errors, QStringList{QStringLiteral("The receiver is empty, please check")});

    const QStringList arguments = argumentsOf(QStringLiteral("xdg-email"));
    ASSERT_GE(arguments.size(), 8);
    const qsizetype body = arguments.indexOf(QStringLiteral("--body"));
    ASSERT_GE(body, 0);
    const QString version = m_window->session().connection().serverVersion();
    EXPECT_TRUE(arguments.at(body + 1).startsWith(QStringLiteral("MySQL Server   ") + version +
                                                  QLatin1Char('\n')));
    EXPECT_TRUE(arguments.at(body + 1).contains(QStringLiteral("\n\rOS Version     ")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("/tmp/one file.sql")));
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
        EXPECT_TRUE(command->text().isEmpty());
        shown << client->text();
        command->setText(QStringLiteral("no-such-mailer-here"));
        shown << client->text();
        command->setText(own);
        shown << client->text();
        dialog->findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
    });
    m_window->action("actSupport")->trigger();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].contains(desktop)) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("no-such-mailer-here, which is not installed")))
        << shown[1].toStdString();
    EXPECT_TRUE(shown[2].contains(own)) << shown[2].toStdString();
    EXPECT_TRUE(argumentsOf(QStringLiteral("own-mailer")).contains(QStringLiteral("--subject")));
    EXPECT_FALSE(QFile::exists(desktop + QStringLiteral(".argv")));
    // The choice stays for every mail of the program.
    EXPECT_EQ(session::readOptionString(session::opt::MailCommand, QString()), own);
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
}

TEST_F(HelpMailTest, ProjectFilesGoToTheMailProgramAttached)
{
    stub(QStringLiteral("xdg-email"), false);
    const QString first = m_bin.filePath(QStringLiteral("a b.sql"));
    const QString second = m_bin.filePath(QStringLiteral("c.php"));
    const QString project = m_bin.filePath(QStringLiteral("p.myprj"));
    {
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[FILES]\r\n" + first.toUtf8() + "\r\n" + second.toUtf8() + "\r\n");
    }
    m_window->projectPanel()->openProject(project);
    DialogDriver driver;
    m_window->projectPanel()->findChild<QAction*>(QStringLiteral("tbSendMail"))->trigger();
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
    const QString program = stub(QStringLiteral("vantrel"), true);
    session::writeOptionString(QStringLiteral("Code Generator"), program);
    m_window->action("actCodeGenerator")->trigger();
    const QStringList arguments = argumentsOf(QStringLiteral("vantrel"));
    const db::ConnectionParams params = test::serverParams();
    EXPECT_EQ(arguments,
              (QStringList{session::codeGeneratorCode(), params.user, QString::number(params.port),
                           m_database->name(), params.server}));
    EXPECT_EQ(inputOf(QStringLiteral("vantrel")), params.password.toUtf8() + '\n');
    if (!params.password.isEmpty()) {
        for (const QString& argument : arguments)
            EXPECT_FALSE(argument.contains(params.password));
    }
}

TEST_F(HelpMailTest, MissingCodeGeneratorIsReported)
{
    session::writeOptionString(QStringLiteral("Code Generator"),
                               m_bin.filePath(QStringLiteral("absent")));
    DialogDriver driver;
    m_window->action("actCodeGenerator")->trigger();
    EXPECT_EQ(driver.errors,
              QStringList{QStringLiteral("The Vantrel was moved of the working directory !!!")});
}

} // namespace

#include "HelpMailTest.moc"
