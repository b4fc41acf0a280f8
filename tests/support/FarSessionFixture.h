#pragma once

#include "DelayProxy.h"
#include "GapMeter.h"
#include "GuiStatementLog.h"
#include "TestServer.h"
#include "WidgetTestSupport.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Job.h"
#include "session/SessionQueue.h"
#include "session/Session.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace calvenor::test {

// A session connected to the test server through a delaying proxy, as a server RoundTripMs
// away, in a database of its own; the messages it shows are collected in m_errors.
//
// load() opens a window the way the test says while the gap meter runs on the GUI thread and
// keeps the event loop running until the window shows what it read. A window that reads on
// the GUI thread stands frozen for every round trip it needs: its longest gap is then about
// its whole load time. A window that reads in the background answers all along.
class FarSessionFixture : public testing::Test
{
protected:
    static constexpr int RoundTripMs = 100;

    struct Load
    {
        bool loaded = false;
        double longestGapMs = 0;
        double loadMs = 0;
    };

    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        m_database = std::make_unique<TestDatabase>(QStringLiteral("far"));
        const db::ConnectionParams server = serverParams();
        m_proxy =
            std::make_unique<DelayProxy>(server.server, quint16(server.port), RoundTripMs / 2);
        m_session.setErrorDisplay([this](const QString& message) { m_errors.append(message); });
        db::ConnectionParams params = server;
        params.server = QStringLiteral("127.0.0.1");
        params.port = m_proxy->port();
        params.database = m_database->name();
        m_session.open(params);
        logGuiStatements(m_session.connection().monitor());
    }

    void TearDown() override
    {
        m_session.close();
        m_proxy.reset();
        m_database.reset();
    }

    // Runs `open`, then the event loop until `loaded` holds (at most a minute).
    Load load(const std::function<void()>& open, const std::function<bool()>& loaded)
    {
        Load out;
        GapMeter meter;
        QElapsedTimer elapsed;
        meter.start();
        elapsed.start();
        open();
        out.loaded = waitUntil(loaded);
        out.loadMs = double(elapsed.nsecsElapsed()) / 1e6;
        out.longestGapMs = meter.stop();
        return out;
    }

    // A statement of the test's database is in process-list state `state` ("User sleep",
    // "User lock") now, seen from the test's own connection.
    bool statementInState(const QString& state)
    {
        db::Connection& admin = m_database->admin();
        return queryRows(admin,
                         QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                        "WHERE DB = %1 AND STATE = %2")
                             .arg(admin.quoteString(m_database->name()),
                                  admin.quoteString(state))) != QStringList{"0"};
    }

    // The statements the session's main connection sent, oldest first.
    QStringList sentOnMain() { return loggedStatements(m_session.connection().threadId()); }

    // Runs `sql` as the session queue's next job and gives the first column it read, once the
    // job ended; `error` gets its error text ("" when it ran through).
    QStringList queryThroughQueue(const QString& sql, QString& error)
    {
        QObject context;
        QStringList answer;
        bool ended = false;
        m_session.queue().run(
            &context,
            [&answer, sql](db::Connection& main, Job&) {
                answer = db::queryFirstColumn(main, sql);
            },
            [&error, &ended](const QString& e) {
                error = e;
                ended = true;
            });
        if (!waitUntil([&] { return ended; }))
            error = QStringLiteral("the job did not end");
        return answer;
    }

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<DelayProxy> m_proxy;
    session::Session m_session;
    QStringList m_errors;
};

// The window loaded and answered while it read: its longest gap is well below its load time,
// which holds at least one round trip. (How long the gaps are exactly is measured by
// bench/latency, not here.)
#define EXPECT_ANSWERED_WHILE_LOADING(load)                                                        \
    do {                                                                                           \
        EXPECT_TRUE((load).loaded);                                                                \
        EXPECT_LT((load).longestGapMs, (load).loadMs / 2)                                          \
            << "the GUI thread stood still for most of the load (" << (load).loadMs << " ms)";     \
    } while (0)

} // namespace calvenor::test
