#pragma once

#include "db/SqlMonitor.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

#include <execinfo.h>

namespace calvenor::test {

// A survey of what still waits on the server: with CALVENOR_GUI_STATEMENT_LOG naming a file,
// every statement a session sends from the GUI thread is appended to it as one line, "test
// name<TAB>statement<TAB>return addresses of the sending call" (module(+offset), for addr2line
// in a build configured with CALVENOR_TEST_DEBUG_INFO=ON). Without it nothing changes. The fixtures
// call it on their session's monitor once connected, so what their set-up sends is not listed.
inline void logGuiStatements(db::SqlMonitor* monitor)
{
    const QString path = qEnvironmentVariable("CALVENOR_GUI_STATEMENT_LOG");
    if (path.isEmpty() || monitor->property("guiStatementsLogged").toBool())
        return;
    monitor->setProperty("guiStatementsLogged", true);
    monitor->setActive(true);
    QObject::connect(
        monitor, &db::SqlMonitor::statementSentOnThread, monitor,
        [path](const QString& sql, QThread* thread) {
            if (!qApp || thread != qApp->thread())
                return;
            const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
            QByteArray line = info ? QByteArray(info->test_suite_name()) + '.' + info->name()
                                   : QByteArray("(outside a test)");
            line += '\t' + sql.simplified().toUtf8() + '\t';
            void* frames[24];
            const int count = backtrace(frames, 24);
            if (char** names = backtrace_symbols(frames, count)) {
                for (int i = 0; i < count; ++i)
                    line += QByteArray(names[i]) + ' ';
                free(names);
            }
            QFile file(path);
            if (file.open(QIODevice::Append))
                file.write(line + '\n');
        },
        Qt::DirectConnection);
}

} // namespace calvenor::test
