#pragma once

#include "WidgetTestSupport.h"
#include "ConnectWindow.h"
#include "GuiStatementLog.h"
#include "SettingsFolder.h"
#include "TestServer.h"

#include "shell/MainWindow.h"
#include "shell/ObjectNavigator.h"
#include "db/Connection.h"
#include "session/Session.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace calvenor::test {

// A main window with settings of its own, connected to the test server in a database of its
// own (connect() again to change that).
class MainWindowFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        ASSERT_TRUE(m_settings.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        m_database = std::make_unique<TestDatabase>(QStringLiteral("app"));
        m_window = std::make_unique<shell::MainWindow>();
        m_window->show();
        ASSERT_TRUE(connectTo(m_database->name()));
    }

    void TearDown() override
    {
        m_window.reset();
        m_database.reset();
    }

    bool connectTo(const QString& database)
    {
        db::ConnectionParams params = serverParams();
        params.database = database;
        if (!connectWindow(*m_window, params))
            return false;
        logGuiStatements(m_window->session().connection().monitor());
        waitForDatabases();
        return true;
    }

    // Fills the navigator anew and waits for the server's databases.
    void refillTree()
    {
        m_window->fillObjectTree();
        waitForDatabases();
    }

    void waitForDatabases()
    {
        QTreeWidgetItem* root = m_window->trvObjects()->topLevelItem(0);
        EXPECT_TRUE(waitUntil([&] { return !m_window->objectNavigator()->isLoading(root); }));
    }

    db::Connection& session() { return m_window->session().connection(); }

    // Expands a node of the navigator as a user does and waits until a folder's objects came
    // from the server (they are read in the background).
    void expandNode(QTreeWidgetItem* node)
    {
        node->setExpanded(true);
        EXPECT_TRUE(waitUntil([&] { return !m_window->objectNavigator()->isLoading(node); }));
    }

    QTemporaryDir m_settings{settingsFolderTemplate()};
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<shell::MainWindow> m_window;
};

} // namespace calvenor::test
