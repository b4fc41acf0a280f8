#pragma once

#include "GuiStatementLog.h"
#include "TestServer.h"

#include "db/Connection.h"
#include "session/Session.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace calvenor::test {

// A session connected to the test server in a database of its own; the messages it shows are
// collected in m_errors instead.
class SessionFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        m_database = std::make_unique<TestDatabase>(QStringLiteral("session"));
        m_session.setErrorDisplay([this](const QString& message) { m_errors.append(message); });
        db::ConnectionParams params = serverParams();
        params.database = m_database->name();
        m_session.open(params);
        logGuiStatements(m_session.connection().monitor());
    }

    void TearDown() override
    {
        m_session.close();
        m_database.reset();
    }

    db::Connection& connection() { return m_session.connection(); }
    // The statements the session's connection sent, oldest first.
    QStringList sent() { return loggedStatements(connection().threadId()); }

    std::unique_ptr<TestDatabase> m_database;
    session::Session m_session;
    QStringList m_errors;
};

} // namespace calvenor::test
