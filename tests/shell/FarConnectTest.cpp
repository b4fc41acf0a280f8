#include "ConnectWindow.h"
#include "FarMainWindowFixture.h"
#include "GapMeter.h"
#include "SentByThread.h"
#include "SilentServer.h"
#include "TestServer.h"
#include "WidgetTestSupport.h"

#include "db/Connection.h"
#include "session/Session.h"
#include "shell/ConnectDialog.h"
#include "shell/MainWindow.h"
#include "shell/ObjectNavigator.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace calvenor;
using calvenor::test::DialogDriver;
using calvenor::test::SilentServer;
using calvenor::test::waitUntil;

namespace {

const QString ConnectCaption = QStringLiteral("Connection Manager");

// The Connect dialog of a main window with settings of its own, against the test server 100 ms
// away (a delaying proxy in between).
class FarConnect : public test::FarMainWindowFixture
{
protected:
    QString databasePrefix() const override { return QStringLiteral("farconn"); }
    bool connectsAtSetUp() const override { return false; }

    void SetUp() override
    {
        test::FarMainWindowFixture::SetUp();
        m_driver = std::make_unique<DialogDriver>();
    }

    void TearDown() override
    {
        m_driver.reset();
        test::FarMainWindowFixture::TearDown();
    }

    void typeAccount(QDialog* dialog, quint16 port, const QString& password)
    {
        dialog->findChild<QLineEdit*>(QStringLiteral("edLogin"))
            ->setText(test::serverParams().user);
        dialog->findChild<QLineEdit*>(QStringLiteral("edPassword"))->setText(password);
        dialog->findChild<QComboBox*>(QStringLiteral("cobohost"))
            ->setEditText(QStringLiteral("127.0.0.1"));
        dialog->findChild<QLineEdit*>(QStringLiteral("edPort"))->setText(QString::number(port));
        dialog->findChild<QComboBox*>(QStringLiteral("cobodb"))->setEditText(m_database->name());
    }

    // Shows the dialog as the main window does; `user` plays the user's part in it.
    void showDialog(DialogDriver::Handler user)
    {
        m_driver->on(ConnectCaption, std::move(user));
        m_window->showConnectDialog();
    }

    // What the dialog shows while its connect is on its way.
    static void expectConnectingState(QDialog* dialog, bool connecting)
    {
        test::expectConnectingState(dialog, connecting, QStringLiteral("edLogin"));
    }

    session::Session& session() { return m_window->session(); }

    std::unique_ptr<DialogDriver> m_driver;
};

TEST_F(FarConnect, ConnectsInTheBackgroundAndFillsTheNavigator)
{
    test::SentByThread sent(session().connection().monitor());
    double longestGapMs = 0, connectMs = 0;
    bool closed = false;
    showDialog([&](QDialog* dialog) {
        typeAccount(dialog, m_proxy->port(), test::serverParams().password);
        test::GapMeter meter;
        QElapsedTimer elapsed;
        meter.start();
        elapsed.start();
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        expectConnectingState(dialog, true);
        closed = waitUntil([&] { return !dialog->isVisible(); });
        connectMs = double(elapsed.nsecsElapsed()) / 1e6;
        longestGapMs = meter.stop();
    });
    ASSERT_TRUE(closed);
    EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
    ASSERT_TRUE(session().isConnected());
    // The login and the session's set-up take several round trips: the window answered all along.
    EXPECT_GE(connectMs, 2 * RoundTripMs);
    EXPECT_LT(longestGapMs, connectMs / 2)
        << "the GUI thread stood still for most of the connect (" << connectMs << " ms)";

    // The navigator lists the typed database; nothing was sent from the GUI thread.
    QTreeWidgetItem* root = m_window->trvObjects()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !m_window->objectNavigator()->isLoading(root); }));
    bool listed = false;
    for (int i = 0; i < root->childCount(); ++i)
        listed = listed || root->child(i)->text(0) == m_database->name();
    EXPECT_TRUE(listed);
    EXPECT_TRUE(sent.fromGui.isEmpty()) << sent.fromGui.join('\n').toStdString();

    // The session is usable, in the typed database, and was set up as every session is.
    EXPECT_EQ(test::queryRows(session().connection(), QStringLiteral("SELECT DATABASE()")),
              QStringList{m_database->name()});
    const QStringList logged = test::loggedStatements(session().connection().threadId());
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("SET SESSION net_write_timeout = 31536000, ")))
        << logged.join('\n').toStdString();
    EXPECT_EQ(logged.filter(QStringLiteral("session_track_system_variables")).size(), 1)
        << logged.join('\n').toStdString();
}

TEST_F(FarConnect, AWrongPasswordShowsTheErrorAndKeepsWhatWasTyped)
{
    bool open = false;
    showDialog([&](QDialog* dialog) {
        typeAccount(dialog, m_proxy->port(), QStringLiteral("not the password"));
        test::clickConnect(dialog);
        open = dialog->isVisible();
        expectConnectingState(dialog, false);
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("edPassword"))->text(),
                  QStringLiteral("not the password"));
        dialog->reject();
    });
    EXPECT_TRUE(open);
    ASSERT_EQ(m_driver->errors.size(), 1);
    EXPECT_TRUE(m_driver->errors[0].startsWith(QLatin1String("1045 Access denied")))
        << m_driver->errors[0].toStdString();
    EXPECT_FALSE(session().isConnected());
    EXPECT_FALSE(m_window->isConnecting());
}

// A server that never answers: Cancel, or closing the dialog, stops the connect at once; the
// half-made session is closed and nothing stays connected. Another connect then works.
TEST_F(FarConnect, ACancelledConnectLeavesNoSession)
{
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
            typeAccount(dialog, silent.port(), test::serverParams().password);
            dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
            QTest::qWait(RoundTripMs); // the connection is made; the greeting never comes
            expectConnectingState(dialog, true);
            c.stop(dialog); // returns at once, the connect stopped
            EXPECT_FALSE(m_window->isConnecting());
            visible = dialog->isVisible();
            if (visible) {
                expectConnectingState(dialog, false);
                EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("edPort"))->text(),
                          QString::number(silent.port()));
                // Another try, at the real server, connects.
                typeAccount(dialog, m_proxy->port(), test::serverParams().password);
                test::clickConnect(dialog);
                EXPECT_FALSE(dialog->isVisible());
            }
        });
        EXPECT_EQ(visible, c.dialogStays);
        EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
        EXPECT_FALSE(m_window->isConnecting());
        EXPECT_TRUE(silent.nextConnectionClosed()) << "the half-made session stayed open";
        EXPECT_EQ(session().isConnected(), c.dialogStays);
        if (session().isConnected()) {
            EXPECT_EQ(session().connection().params().port, m_proxy->port());
            m_window->closeConnection();
        }
    }
}

} // namespace
