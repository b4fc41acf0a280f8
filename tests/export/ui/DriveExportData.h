#pragma once

#include "WidgetTestSupport.h"

#include "export/ui/ExportDialog.h"
#include "sqledit/ui/DataGridFrame.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace calvenor::exporter::test {

// "Export Data" of the grid as the user starts it; `drive` gets the dialog once it shows, and
// the dialog is closed after it unless `drive` closed it. Returns when the dialog has gone.
inline void driveExportData(sqledit::DataGridFrame& frame,
                            const std::function<void(ExportDialog&)>& drive)
{
    bool done = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<ExportDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        drive(*dialog);
        if (dialog->isVisible())
            dialog->reject();
        done = true;
    });
    poll.start(20);
    QAction* act = frame.action(QStringLiteral("actExportData"));
    ASSERT_TRUE(act->isEnabled());
    act->trigger();
    ASSERT_TRUE(calvenor::test::waitUntil([&] { return done; }, 600000));
}

} // namespace calvenor::exporter::test
