#pragma once

#include "ConnectWindow.h"
#include "DelayProxy.h"
#include "SettingsFolder.h"
#include "TestServer.h"
#include "WidgetTestSupport.h"

#include "db/ConnectionParams.h"
#include "shell/MainWindow.h"
#include "shell/ObjectNavigator.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace calvenor::test {

// A main window with settings of its own and the test server 100 ms away (a delaying proxy in
// between), with a database of its own; unless connectsAtSetUp() says no, the window is
// connected there through its Connect path and the navigator has listed the server's databases.
class FarMainWindowFixture : public testing::Test
{
protected:
    static constexpr int RoundTripMs = 100;

    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        ASSERT_TRUE(m_settings.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        m_database = std::make_unique<TestDatabase>(databasePrefix());
        const db::ConnectionParams server = serverParams();
        m_proxy =
            std::make_unique<DelayProxy>(server.server, quint16(server.port), RoundTripMs / 2);
        m_window = std::make_unique<shell::MainWindow>();
        m_window->show();
        if (!connectsAtSetUp())
            return;
        ASSERT_TRUE(connectWindow(*m_window, farParams()));
        ASSERT_TRUE(waitUntil([&] { return !navigatorLoading(); }));
    }

    void TearDown() override
    {
        m_window.reset();
        m_proxy.reset();
        m_database.reset();
    }

    // The prefix of the test database's name.
    virtual QString databasePrefix() const { return QStringLiteral("far"); }
    virtual bool connectsAtSetUp() const { return true; }

    // The test server's account through the proxy, in the test's database.
    db::ConnectionParams farParams() const
    {
        db::ConnectionParams params = serverParams();
        params.server = QStringLiteral("127.0.0.1");
        params.port = m_proxy->port();
        params.database = m_database->name();
        return params;
    }

    // The navigator still reads the server's databases.
    bool navigatorLoading() const
    {
        QTreeWidgetItem* root = m_window->trvObjects()->topLevelItem(0);
        return !root || m_window->objectNavigator()->isLoading(root);
    }

    QTemporaryDir m_settings{settingsFolderTemplate()};
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<DelayProxy> m_proxy;
    std::unique_ptr<shell::MainWindow> m_window;
};

} // namespace calvenor::test
