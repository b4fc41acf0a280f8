// The export dialog of a table window's grid against a server 100 ms away whose rows are slow:
// Cancel in the progress window and closing the dialog during the run answer at once, the
// run's statement is killed soon after, no file is left under the export's name, and the next
// run works.
#include "DriveExportData.h"
#include "FarSessionFixture.h"

#include "export/ui/ExportDialog.h"
#include "export/ui/ExportProgressWindow.h"
#include "export/ui/GridExport.h"
#include "platform/Job.h"
#include "sqledit/TableSql.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/GridExportHook.h"
#include "sqledit/ui/TableWindow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace calvenor;
using namespace calvenor::exporter;
using calvenor::test::waitUntil;

namespace {

class FarExport : public calvenor::test::FarSessionFixture
{
protected:
    void SetUp() override
    {
        calvenor::test::FarSessionFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        registerGridExport();
        // View v: rows 1..1000; the row whose id gate.late names comes 30 s late (none when
        // 0). The gate is read as the row is made, so a statement already past it is quick.
        m_database->execAll({
            QStringLiteral("CREATE TABLE gate (late INT)"),
            QStringLiteral("INSERT INTO gate VALUES (0)"),
            QStringLiteral("CREATE FUNCTION pause_at(id INT) RETURNS INT NOT DETERMINISTIC "
                           "READS SQL DATA RETURN IF(id = (SELECT late FROM gate), SLEEP(30), 0)"),
            QStringLiteral("CREATE VIEW v AS SELECT seq AS id, REPEAT(CHAR(65 + seq % 26), 30) "
                           "AS wide, pause_at(seq) AS pause FROM seq_1_to_1000"),
        });
    }

    void TearDown() override
    {
        m_table.reset();
        sqledit::setGridExport({});
        Job::waitForDetached();
        calvenor::test::FarSessionFixture::TearDown();
    }

    void setLateRow(int late)
    {
        m_database->exec(QStringLiteral("UPDATE gate SET late = %1").arg(late));
    }

    // A statement of the test's database waits for its late row.
    bool waitingForLateRow() { return statementInState(QStringLiteral("User sleep")); }

    // A table window on view v with its first rows shown (the rest not read: the export reads
    // the view again on a connection of its own).
    sqledit::DataGridFrame* openView()
    {
        m_table = std::make_unique<sqledit::TableWindow>(m_session, nullptr,
                                                         sqledit::TableScriptSource{});
        const QString database = m_database->name();
        m_table->setTable(sqledit::TableSql(database, QStringLiteral("v"), database));
        m_table->setViewMode();
        m_table->resize(700, 400);
        m_table->show();
        m_table->openData();
        sqledit::DataGridFrame* frame = m_table->fraData();
        if (!waitUntil(
                [&] { return !frame->isBusy() && m_table->dataView()->model()->rowCount(); }))
            return nullptr;
        return frame;
    }

    // "Export Data" of the grid; `drive` gets the dialog once it shows. Returns when the
    // dialog has gone.
    void exportData(sqledit::DataGridFrame& frame, const std::function<void(ExportDialog&)>& drive)
    {
        exporter::test::driveExportData(frame, drive);
    }

    // Chooses CSV into `file` and starts.
    static void start(ExportDialog& dialog, const QString& file)
    {
        dialog.chooseFormat(ExportFormat::Csv);
        dialog.findChild<QLineEdit*>(QStringLiteral("edFileName"))->setText(file);
        dialog.findChild<QPushButton*>(QStringLiteral("bStart"))->click();
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/calvenor-far-export-XXXXXX")};
    std::unique_ptr<sqledit::TableWindow> m_table;
};

TEST_F(FarExport, CancelAndCloseDuringASlowRowAnswerAtOnceAndLeaveNoFile)
{
    sqledit::DataGridFrame* frame = openView();
    ASSERT_NE(frame, nullptr);
    // From here on the first row of the view is slow: the export waits for it on the server.
    setLateRow(1);

    const struct
    {
        const char* name;
        bool closeDialog; // else the progress window's Cancel, answered Yes
    } steps[] = {{"Cancel", false}, {"close the dialog", true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const QString target = m_dir.filePath(QStringLiteral("out.csv"));
        calvenor::test::GapMeter meter;
        exportData(*frame, [&](ExportDialog& dialog) {
            bool ended = false;
            bool aborted = false;
            QObject::connect(&dialog, &ExportDialog::exportFinished, [&](const QString&, bool a) {
                ended = true;
                aborted = a;
            });
            dialog.setAbortQuestion([] { return true; });
            start(dialog, target);
            ASSERT_TRUE(waitUntil([&] { return waitingForLateRow(); }));
            ASSERT_TRUE(dialog.isExporting());
            meter.start();
            if (step.closeDialog) {
                dialog.reject();
                EXPECT_FALSE(dialog.isVisible());
            } else {
                ExportProgressWindow* progress = dialog.progressWindow();
                progress->findChild<QPushButton*>(QStringLiteral("bButton"))->click();
                // The window shows the abort at once; the run's end follows the kill.
                EXPECT_EQ(progress->state(), ExportProgressWindow::State::Aborted);
                EXPECT_TRUE(waitUntil([&] { return ended; }, 10000));
                EXPECT_TRUE(aborted);
                EXPECT_FALSE(dialog.isExporting());
                dialog.reject();
            }
        });
        // The kill and the end of the run come while the event loop runs; the test's own look
        // at the process list (on the GUI thread) comes after the measure.
        waitUntil([] { return false; }, 8 * RoundTripMs);
        EXPECT_LT(meter.stop(), RoundTripMs / 2.0);
        // The late row is 30 s away: the statement goes long before it comes.
        EXPECT_TRUE(waitUntil([&] { return !waitingForLateRow(); }, 10000));
        // What the run had started is gone with it: nothing under the export's name, no
        // temporary file beside it.
        Job::waitForDetached();
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());
    }

    // The next run works: every row of the view in the file.
    setLateRow(0);
    const QString target = m_dir.filePath(QStringLiteral("all.csv"));
    exportData(*frame, [&](ExportDialog& dialog) {
        QString error = QStringLiteral("not finished");
        QObject::connect(&dialog, &ExportDialog::exportFinished, [&](const QString& e, bool a) {
            error = a ? QStringLiteral("aborted") : e;
        });
        start(dialog, target);
        ASSERT_TRUE(waitUntil([&] { return error != QLatin1String("not finished"); }));
        EXPECT_EQ(error, QString());
        dialog.reject();
    });
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The caption line, 1000 rows and the empty rest after the last line end.
    EXPECT_EQ(lines.size(), 1002);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

} // namespace
