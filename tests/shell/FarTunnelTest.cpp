#include "LoopbackPorts.h"
#include "ConnectWindow.h"
#include "DelayProxy.h"
#include "GapMeter.h"
#include "SentByThread.h"
#include "SilentServer.h"
#include "SshTestServer.h"
#include "TestServer.h"
#include "WidgetTestSupport.h"

#include "db/Connection.h"
#include "session/Session.h"
#include "session/SshTunnel.h"
#include "shell/ConnectDialog.h"
#include "shell/MainWindow.h"
#include "shell/ObjectNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace calvenor;
using calvenor::test::DialogDriver;
using calvenor::test::SilentServer;
using calvenor::test::waitUntil;

namespace {

const QString ConnectCaption = QStringLiteral("Connection Manager");
const QString HostKeyCaption = QStringLiteral("SSH host key");

// The Connect dialog of a main window with settings and a home folder (its known_hosts) of its
// own, connecting through the test SSH server 100 ms away (a delaying proxy in front of it).
class FarTunnel : public testing::Test
{
protected:
    static constexpr int RoundTripMs = 100;

    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        m_ssh = test::SshServer::get(QStringLiteral(CALVENOR_SSHD_SCRIPT),
                                     QStringLiteral(CALVENOR_SSHD_DIR));
        ASSERT_TRUE(m_ssh.valid()) << "the test SSH server did not start";
        ASSERT_TRUE(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path());
        m_proxy =
            std::make_unique<test::DelayProxy>(m_ssh.host, quint16(m_ssh.port), RoundTripMs / 2);
        m_database = std::make_unique<test::TestDatabase>(QStringLiteral("fartun"));
        m_window = std::make_unique<shell::MainWindow>();
        m_window->show();
        m_driver = std::make_unique<DialogDriver>();
        m_localPort = test::freeLoopbackPort();
    }

    void TearDown() override
    {
        m_driver.reset();
        m_window.reset();
        m_database.reset();
        m_proxy.reset();
        qputenv("HOME", m_oldHome);
    }

    QString knownHosts() const { return m_home.filePath(QStringLiteral(".ssh/known_hosts")); }
    // The known_hosts line of the SSH server as the program reaches it (through the proxy).
    QByteArray knownHostsLine() const
    {
        return QStringLiteral("[%1]:%2 %3\n")
            .arg(m_ssh.host)
            .arg(m_proxy->port())
            .arg(m_ssh.hostKey)
            .toUtf8();
    }
    void trustServer()
    {
        QDir(m_home.path()).mkpath(QStringLiteral(".ssh"));
        QFile file(knownHosts());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(knownHostsLine());
    }
    bool knownHostsHoldTheKey() const
    {
        QFile file(knownHosts());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(knownHostsLine());
    }

    // The "SSH tunnel" tab to the SSH server on `sshPort`, the connection fields to the tunnel's
    // local port ("Server" is the database host as seen from the SSH server).
    void typeTunnel(QDialog* dialog, unsigned sshPort)
    {
        const db::ConnectionParams p = test::serverParams();
        auto type = [dialog](const char* name, const QString& text) {
            if (auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name)))
                edit->setText(text);
            else
                dialog->findChild<QComboBox*>(QString::fromLatin1(name))->setEditText(text);
        };
        dialog->findChild<QCheckBox*>(QStringLiteral("chktunnel"))->setChecked(true);
        type("edSSHServer", m_ssh.host);
        type("edSSHPort", QString::number(sshPort));
        type("edSSHUsername", m_ssh.user);
        type("edSSHPass", m_ssh.password);
        type("edToPort", QString::number(m_localPort));
        type("edForwardPort", QString::number(p.port));
        type("edLogin", p.user);
        type("edPassword", p.password);
        type("cobohost", QStringLiteral("localhost"));
        type("edPort", QString::number(m_localPort));
        type("cobodb", m_database->name());
    }

    // Shows the dialog as the main window does; `user` plays the user's part in it.
    void showDialog(DialogDriver::Handler user)
    {
        m_driver->on(ConnectCaption, std::move(user));
        m_window->showConnectDialog();
    }

    // What the dialog shows while its connect (the tunnel's start first) is on its way.
    static void expectConnectingState(QDialog* dialog, bool connecting)
    {
        test::expectConnectingState(dialog, connecting, QStringLiteral("edSSHServer"));
    }

    // The session works through the tunnel: a statement reaches the server on its thread.
    void expectSessionThroughTheTunnel()
    {
        ASSERT_TRUE(session().isConnected());
        ASSERT_NE(session().tunnel(), nullptr);
        EXPECT_TRUE(session().tunnel()->isActive());
        EXPECT_EQ(session().tunnel()->localPort(), m_localPort);
        db::Connection& connection = session().connection();
        EXPECT_EQ(test::queryRows(connection, QStringLiteral("SELECT 'tunnel', DATABASE()")),
                  QStringList{QStringLiteral("tunnel|") + m_database->name()});
        EXPECT_TRUE(test::loggedStatements(connection.threadId())
                        .contains(QStringLiteral("SELECT 'tunnel', DATABASE()")));
    }

    session::Session& session() { return m_window->session(); }

    test::SshServer m_ssh;
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    unsigned m_localPort = 0;
    std::unique_ptr<test::DelayProxy> m_proxy;
    std::unique_ptr<test::TestDatabase> m_database;
    std::unique_ptr<shell::MainWindow> m_window;
    std::unique_ptr<DialogDriver> m_driver;
};

TEST_F(FarTunnel, ConnectsThroughTheTunnelInTheBackgroundAndFillsTheNavigator)
{
    trustServer();
    test::SentByThread sent(session().connection().monitor());
    double tunnelGapMs = 0, tunnelMs = 0, longestGapMs = 0, connectMs = 0;
    bool closed = false;
    showDialog([&](QDialog* dialog) {
        typeTunnel(dialog, m_proxy->port());
        test::GapMeter meter, rest;
        QElapsedTimer elapsed;
        meter.start();
        elapsed.start();
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        expectConnectingState(dialog, true);
        // The tunnel's start (SSH connect, key exchange, login), then the database's login
        // through it.
        EXPECT_TRUE(waitUntil([&] { return session().tunnel() || !dialog->isVisible(); }));
        tunnelMs = double(elapsed.nsecsElapsed()) / 1e6;
        tunnelGapMs = meter.stop();
        rest.start();
        closed = waitUntil([&] { return !dialog->isVisible(); });
        connectMs = double(elapsed.nsecsElapsed()) / 1e6;
        longestGapMs = std::max(tunnelGapMs, rest.stop());
    });
    ASSERT_TRUE(closed);
    EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
    EXPECT_FALSE(m_driver->titles.contains(HostKeyCaption));
    EXPECT_GE(tunnelMs, 3 * RoundTripMs);
    EXPECT_LT(tunnelGapMs, tunnelMs / 2)
        << "the GUI thread stood still for most of the tunnel's start (" << tunnelMs << " ms)";
    EXPECT_LT(longestGapMs, connectMs / 2)
        << "the GUI thread stood still for most of the connect (" << connectMs << " ms)";
    EXPECT_TRUE(session().tunnelActive());

    // The navigator lists the typed database; nothing was sent from the GUI thread.
    QTreeWidgetItem* root = m_window->trvObjects()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !m_window->objectNavigator()->isLoading(root); }));
    EXPECT_TRUE(test::childTexts(root).contains(m_database->name()))
        << test::childTexts(root).join(' ').toStdString();
    EXPECT_TRUE(sent.fromGui.isEmpty()) << sent.fromGui.join('\n').toStdString();
    expectSessionThroughTheTunnel();
}

// An unknown host key is asked about while the dialog shows its connect on its way; No leaves
// nothing connected and the dialog usable, Yes connects and keeps the key.
TEST_F(FarTunnel, UnknownHostKeyIsAskedWhileTheTunnelStarts)
{
    for (const bool trust : {false, true}) {
        SCOPED_TRACE(trust ? "Yes" : "No");
        QFile::remove(knownHosts());
        m_driver = std::make_unique<DialogDriver>();
        QPointer<shell::ConnectDialog> connectDialog;
        bool askedWhileConnecting = false;
        QString question;
        m_driver->on(HostKeyCaption, [&](QDialog* dialog) {
            auto* box = static_cast<QMessageBox*>(dialog);
            question = box->text();
            askedWhileConnecting = connectDialog && connectDialog->isConnecting();
            box->button(trust ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        bool open = false;
        showDialog([&](QDialog* dialog) {
            connectDialog = qobject_cast<shell::ConnectDialog*>(dialog);
            typeTunnel(dialog, m_proxy->port());
            test::clickConnect(dialog);
            open = dialog->isVisible();
            if (open) {
                expectConnectingState(dialog, false);
                EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("edSSHPass"))->text(),
                          m_ssh.password);
                dialog->reject();
            }
        });
        EXPECT_TRUE(askedWhileConnecting);
        EXPECT_TRUE(question.contains(QStringLiteral("%1:%2").arg(m_ssh.host).arg(m_proxy->port())))
            << question.toStdString();
        EXPECT_TRUE(question.contains(QLatin1String("SHA256:")));
        EXPECT_EQ(m_driver->titles.count(HostKeyCaption), 1);
        EXPECT_EQ(open, !trust);
        EXPECT_EQ(knownHostsHoldTheKey(), trust);
        if (trust) {
            EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
            expectSessionThroughTheTunnel();
            m_window->closeConnection();
        } else {
            ASSERT_EQ(m_driver->errors.size(), 1);
            EXPECT_TRUE(
                m_driver->errors[0].contains(QLatin1String("113:ERROR_SSH_AUTH_CANCELLED_BY_USER")))
                << m_driver->errors[0].toStdString();
            EXPECT_FALSE(session().isConnected());
            EXPECT_EQ(session().tunnel(), nullptr);
        }
        // The tunnel closes once its connections did, in the background.
        EXPECT_TRUE(test::waitUntil([&] { return !test::acceptsOnLoopback(m_localPort); }));
    }
}

// An SSH server that never answers: Cancel, or closing the dialog, stops the tunnel's start at
// once; its connection is cut and nothing listens or connects. Another try then connects on the
// same local port.
TEST_F(FarTunnel, ACancelledTunnelStartLeavesNothingAndAnotherTryConnects)
{
    trustServer();
    struct Case
    {
        const char* what;
        std::function<void(QDialog*)> stop;
        bool dialogStays;
    };
    const Case cases[] = {
        {"Cancel",
         [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); },
         true},
        {"closing the dialog", [](QDialog* d) { d->close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SilentServer silent;
        ASSERT_NE(silent.port(), 0);
        m_driver = std::make_unique<DialogDriver>();
        bool visible = false;
        showDialog([&](QDialog* dialog) {
            typeTunnel(dialog, silent.port());
            dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
            QTest::qWait(RoundTripMs); // connected; the server's greeting never comes
            expectConnectingState(dialog, true);
            c.stop(dialog); // returns at once, the start abandoned
            EXPECT_FALSE(m_window->isConnecting());
            visible = dialog->isVisible();
            if (visible) {
                expectConnectingState(dialog, false);
                EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("edSSHPort"))->text(),
                          QString::number(silent.port()));
                // Another try, through the real SSH server, connects.
                typeTunnel(dialog, m_proxy->port());
                test::clickConnect(dialog);
                EXPECT_FALSE(dialog->isVisible());
            }
        });
        EXPECT_EQ(visible, c.dialogStays);
        EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
        EXPECT_FALSE(m_window->isConnecting());
        EXPECT_TRUE(silent.nextConnectionClosed()) << "the SSH connection stayed open";
        EXPECT_EQ(session().isConnected(), c.dialogStays);
        if (c.dialogStays) {
            expectSessionThroughTheTunnel();
            m_window->closeConnection();
        }
        // The tunnel closes once its connections did, in the background.
        EXPECT_TRUE(test::waitUntil([&] { return !test::acceptsOnLoopback(m_localPort); }));
    }
}

} // namespace
