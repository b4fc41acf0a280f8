// The export dialog as a user drives it: from a table window's grid on the test server, each
// format chosen and started, and the file read back by an outside reader.
#include "DriveExportData.h"
#include "../ExportTestSupport.h"
#include "../XlsLibreOffice.h"
#include "../XlsTestSupport.h"
#include "MainWindowFixture.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "export/ExportTexts.h"
#include "export/ui/ExportDialog.h"
#include "export/ui/ExportProgressWindow.h"
#include "export/ui/XlsColorPicker.h"
#include "export/xls/XlsConstants.h"
#include "export/xls/XlsExporter.h"
#include "export/writers/HtmlExporter.h"
#include "export/ui/GridExport.h"
#include "sqledit/QueryTableModel.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/GridExportHook.h"
#include "sqledit/ui/TableWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/mount.h>

using namespace calvenor;
using namespace calvenor::exporter;
using calvenor::exporter::test::readFile;
using calvenor::exporter::test::writeFile;
using calvenor::test::waitUntil;

namespace {

constexpr int kRows = 10000;

// Runs a reader of readers.py; its error output, empty when the file read back right.
QString runReader(const QString& kind, const QString& file, const QJsonObject& expected,
                  const QString& dir)
{
    const QString expectedPath =
        dir + QStringLiteral("/expected-") + kind + QStringLiteral(".json");
    writeFile(expectedPath, QJsonDocument(expected).toJson());
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(CALVENOR_EXPORT_TESTS_DIR "/readers.py"), kind, file, expectedPath});
    if (!p.waitForFinished(120000))
        return QStringLiteral("reader did not finish");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    return {};
}

QString nameOf(int id)
{
    return id % 1000 == 0 ? QString() : QStringLiteral("name %1").arg(id);
}

// Table exported_rows: id 1..10000, name "name <id>" (NULL every thousandth), born 2000-01-01 + id
// days.
QJsonObject expectedRows()
{
    QJsonArray rows;
    const QDate start(2000, 1, 1);
    for (int id = 1; id <= kRows; ++id) {
        const QString name = nameOf(id);
        rows.append(QJsonArray{QString::number(id),
                               name.isEmpty() ? QJsonValue() : QJsonValue(name),
                               start.addDays(id).toString(Qt::ISODate)});
    }
    return QJsonObject{{QStringLiteral("kinds"), QJsonArray{"i", "s", "d"}},
                       {QStringLiteral("rows"), rows}};
}

class ExportDialogTest : public calvenor::test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (IsSkipped())
            return;
        m_database->execAll({
            QStringLiteral(
                "CREATE TABLE exported_rows (id INT PRIMARY KEY, name VARCHAR(40), born DATE)"),
            QStringLiteral("INSERT INTO exported_rows SELECT seq, IF(seq % 1000 = 0, NULL, "
                           "CONCAT('name ', seq)), DATE '2000-01-01' + INTERVAL seq DAY "
                           "FROM seq_1_to_%1")
                .arg(kRows),
        });
        registerGridExport();
        ASSERT_TRUE(m_dir.isValid());
    }

    void TearDown() override
    {
        sqledit::setGridExport({});
        MainWindowFixture::TearDown();
    }

    // The data grid of a table's window (exported_rows by default). A test that runs beside
    // the others gives its grid a copy of its own, so the server log shows whose rows came.
    sqledit::DataGridFrame* openGrid(const QString& table = QStringLiteral("exported_rows"))
    {
        if (table != QLatin1String("exported_rows")) {
            m_database->execAll(
                {QStringLiteral("CREATE TABLE %1 LIKE exported_rows").arg(table),
                 QStringLiteral("INSERT INTO %1 SELECT * FROM exported_rows").arg(table)});
        }
        sqledit::TableWindow* window =
            sqledit::openTableWindow(m_window->tableWindowContext(), m_database->name(), table);
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        auto* frame = window->findChild<sqledit::DataGridFrame*>();
        EXPECT_NE(frame, nullptr);
        if (frame) {
            EXPECT_TRUE(waitUntil(
                [frame] { return frame->mySqlTable() && frame->mySqlTable()->isActive(); }));
        }
        return frame;
    }

    // "Export Data" of the grid; `drive` gets the dialog once it shows and closes it.
    void exportData(sqledit::DataGridFrame& frame, const std::function<void(ExportDialog&)>& drive)
    {
        exporter::test::driveExportData(frame, drive);
    }

    // Chooses a format as a click on the list does, gives the file name and starts; waits for
    // the run and presses the progress window's OK. Returns the run's error text.
    static QString runFormat(ExportDialog& dialog, ExportFormat format, const QString& file)
    {
        auto* button =
            dialog.findChild<QRadioButton*>(QStringLiteral("rbExportType%1").arg(int(format)));
        EXPECT_NE(button, nullptr);
        if (!button)
            return QStringLiteral("no format button");
        button->click();
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("edFileName"));
        if (edit->isEnabled())
            edit->setText(file);
        QString error = QStringLiteral("not finished");
        QMetaObject::Connection c = QObject::connect(
            &dialog, &ExportDialog::exportFinished, [&](const QString& e, bool aborted) {
                error = aborted ? QStringLiteral("aborted") : e;
            });
        dialog.findChild<QPushButton*>(QStringLiteral("bStart"))->click();
        EXPECT_TRUE(waitUntil([&] { return error != QLatin1String("not finished"); }, 600000));
        QObject::disconnect(c);
        ExportProgressWindow* progress = dialog.progressWindow();
        EXPECT_NE(progress, nullptr);
        if (progress && error.isEmpty()) {
            // The file is not opened after a grid's export: the window waits for OK.
            EXPECT_EQ(progress->state(), ExportProgressWindow::State::Finished);
            EXPECT_TRUE(progress->isVisible());
            EXPECT_EQ(progress->findChild<QLabel*>(QStringLiteral("laExportedValue"))->text(),
                      QString::number(kRows));
            auto* ok = progress->findChild<QPushButton*>(QStringLiteral("bButton"));
            EXPECT_EQ(ok->text(), QStringLiteral("OK"));
            ok->click();
            EXPECT_FALSE(progress->isVisible());
        }
        return error;
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The export dialog on a snapshot of the grid's rows, made with `settings` (their events
    // too) as the grid's "Export Data" makes it.
    static std::unique_ptr<ExportDialog> snapshotDialog(sqledit::DataGridFrame& frame,
                                                        const ExportDialogSettings& settings)
    {
        std::shared_ptr<RowSnapshot> snapshot =
            gridSnapshot(*frame.cxdbgrData(), *frame.mySqlTable());
        return std::make_unique<ExportDialog>(
            settings, dialogColumns(*snapshot, settings),
            [snapshot](Exporter& writer, Job&) -> std::shared_ptr<void> {
                auto s = std::make_shared<RowSnapshotSource>(snapshot);
                writer.setExportSource(SourceKind::DBGrid);
                writer.setDBGrid(s.get());
                return s;
            },
            &frame);
    }

    // The error messages shown (the dialog's "Error Manager"), each closed as it comes.
    struct ErrorMessages
    {
        QStringList texts;
        QTimer timer;
        ErrorMessages()
        {
            QObject::connect(&timer, &QTimer::timeout, [this] {
                QWidget* w = QApplication::activeModalWidget();
                if (w && w->windowTitle() == QLatin1String("Error Manager")) {
                    texts.append(
                        w->findChild<QPlainTextEdit*>(QStringLiteral("memoError"))->toPlainText());
                    w->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
                }
            });
            timer.start(20);
        }
    };

    // Not the default template: it holds the application's name, and LibreOffice takes no
    // blank in its profile's URL.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/calvenor-export-XXXXXX")};
};

TEST_F(ExportDialogTest, EveryFormatExportsTheWholeResultOfTheGrid)
{
    auto log = calvenor::test::connect();
    const QString since = calvenor::test::queryRows(*log, QStringLiteral("SELECT NOW(6)")).value(0);
    sqledit::DataGridFrame* frame = openGrid(QStringLiteral("grid_rows"));
    ASSERT_NE(frame, nullptr);
    // The grid shows the first rows only; the export takes all of them.
    EXPECT_LT(frame->tableModel()->rowCount(), kRows);

    QStringList formatsSeen;
    exportData(*frame, [&](ExportDialog& dialog) {
        // The grid's export file is named after its table, in the backup folder.
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export dialog -- Export to [%1.xls]")
                                            .arg(QFileInfo(frame->exportFileName()).fileName()));
        for (QRadioButton* b : dialog.findChildren<QRadioButton*>()) {
            if (b->objectName().startsWith(QStringLiteral("rbExportType")))
                formatsSeen << b->text();
        }
        const struct
        {
            ExportFormat format;
            const char* file;
        } runs[] = {
            {ExportFormat::Csv, "out.csv"},   {ExportFormat::Xml, "out.xml"},
            {ExportFormat::Html, "out.html"}, {ExportFormat::Xls, "out.xls"},
            {ExportFormat::Txt, "out.txt"},   {ExportFormat::Sql, "out.sql"},
            {ExportFormat::Rtf, "out.rtf"},   {ExportFormat::Word, "out.doc"},
            {ExportFormat::Dbf, "out.dbf"},   {ExportFormat::Latex, "out.tex"},
            {ExportFormat::Dif, "out.dif"},   {ExportFormat::Sylk, "out.slk"},
            {ExportFormat::Pdf, "out.pdf"},   {ExportFormat::Clipboard, ""},
        };
        for (const auto& r : runs) {
            SCOPED_TRACE(exportTypeName(r.format).toStdString());
            const QString error = runFormat(dialog, r.format, path(QLatin1String(r.file)));
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
    });
    EXPECT_EQ(formatsSeen.join(QLatin1Char('|')),
              QStringLiteral("MS Excel|MS Word|RTF|HTML|XML|DBF|PDF|Text File|CSV File|DIF File|"
                             "SYLK File|LaTeX|SQL|Windows Clipboard"));

    const QJsonObject expected = expectedRows();
    EXPECT_EQ(
        runReader(QStringLiteral("csv"), path(QStringLiteral("out.csv")), expected, m_dir.path()),
        QString());
    EXPECT_EQ(
        runReader(QStringLiteral("xml"), path(QStringLiteral("out.xml")), expected, m_dir.path()),
        QString());
    EXPECT_EQ(
        runReader(QStringLiteral("html"), path(QStringLiteral("out.html")), expected, m_dir.path()),
        QString());

    // The workbook as LibreOffice reads it: the caption row and every row.
    const QList<QList<QStringList>> sheets = calvenor::exporter::test::libreOfficeCsv(
        path(QStringLiteral("out.xls")), path(QStringLiteral("lo")), 1);
    ASSERT_EQ(sheets.size(), 1);
    ASSERT_EQ(sheets[0].size(), kRows + 1);
    EXPECT_EQ(sheets[0][0].value(0), QStringLiteral("id"));
    for (int id : {1, 999, 1000, 5000, kRows}) {
        EXPECT_EQ(sheets[0][id].value(0), QString::number(id));
        EXPECT_EQ(sheets[0][id].value(1), nameOf(id));
    }

    // The other files hold the last rows too.
    for (const char* file :
         {"out.txt", "out.sql", "out.rtf", "out.doc", "out.dbf", "out.tex", "out.dif", "out.slk"}) {
        EXPECT_TRUE(readFile(path(QLatin1String(file))).contains("name 9999")) << file;
    }
    // The PDF as poppler reads it back: the first and the last rows.
    // In the order drawn: a name wider than its column goes on on the cell's next line.
    QProcess pdf;
    pdf.start(QStringLiteral("pdftotext"),
              {QStringLiteral("-raw"), path(QStringLiteral("out.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(pdf.waitForFinished(120000));
    const QString pdfText = QString::fromUtf8(pdf.readAllStandardOutput());
    EXPECT_TRUE(pdfText.contains(QStringLiteral("\n1 name 1 2000-01-02\n")))
        << pdfText.left(3000).toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("\n9999 name (9999 2027-05-18|2027-05-18\n9999)\n"))
            .match(pdfText)
            .hasMatch())
        << pdfText.right(3000).toStdString();
    const QString clip = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(clip.contains(QStringLiteral("name 9999")));
    EXPECT_TRUE(clip.contains(QStringLiteral("name 1\t")) ||
                clip.contains(QStringLiteral("name 1")));

    // The grid keeps the rows it showed: each run read the table window's statement again,
    // forward only, on a connection of its own (never the session's main one), after the
    // grid's own read; the runs read in the binary protocol, which the server logs as Execute.
    const QStringList reads = calvenor::test::queryRows(
        *log,
        QStringLiteral("SELECT thread_id, command_type FROM mysql.general_log WHERE command_type "
                       "IN ('Query', 'Execute') AND argument LIKE 'select * from `grid_rows`%' "
                       "AND event_time >= '%1' ORDER BY event_time")
            .arg(since));
    ASSERT_EQ(reads.size(), 1 + formatsSeen.size()) << reads.join(QLatin1Char(',')).toStdString();
    QStringList threads;
    for (const QString& read : reads)
        threads.append(read.section(QLatin1Char('|'), 0, 0));
    EXPECT_EQ(reads.filter(QStringLiteral("|Execute")).size(), formatsSeen.size())
        << reads.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(threads.count(QString::number(session().threadId())), 0);
    EXPECT_EQ(threads.count(threads[0]), 1);
    EXPECT_LT(frame->tableModel()->rowCount(), kRows);
}

TEST_F(ExportDialogTest, InsideATransactionTheGridReadsTheRowsForTheExport)
{
    auto log = calvenor::test::connect();
    const QString since = calvenor::test::queryRows(*log, QStringLiteral("SELECT NOW(6)")).value(0);
    sqledit::DataGridFrame* frame = openGrid(QStringLiteral("txn_rows"));
    ASSERT_NE(frame, nullptr);
    // A second session could not see what this one changes in its transaction: the export
    // takes the rows the grid reads on to the end.
    session().startTransaction();
    exportData(*frame, [&](ExportDialog& dialog) {
        const QString error = runFormat(dialog, ExportFormat::Csv, path(QStringLiteral("t.csv")));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    });
    session().rollback();
    EXPECT_EQ(runReader(QStringLiteral("csv"), path(QStringLiteral("t.csv")), expectedRows(),
                        m_dir.path()),
              QString());
    EXPECT_EQ(frame->tableModel()->rowCount(), kRows);
    const QStringList threads = calvenor::test::queryRows(
        *log, QStringLiteral("SELECT thread_id FROM mysql.general_log WHERE command_type = "
                             "'Query' AND argument LIKE 'select * from `txn_rows`%' AND "
                             "event_time >= '%1'")
                  .arg(since));
    EXPECT_EQ(threads.size(), 1) << threads.join(QLatin1Char(',')).toStdString();
}

TEST_F(ExportDialogTest, AbortAsksOnceAndPutsTheRowsWrittenSoFarInPlace)
{
    sqledit::DataGridFrame* frame = openGrid();
    ASSERT_NE(frame, nullptr);
    // Every row read first, as "Export Data" does.
    frame->action(QStringLiteral("actLast"))->trigger();
    ASSERT_TRUE(waitUntil([frame] { return !frame->isBusy(); }));
    ASSERT_TRUE(frame->mySqlTable()->isFetchComplete());

    ExportDialogSettings settings = ExportDialogSettings::forDataGrid();
    settings.fileName = path(QStringLiteral("aborted"));
    std::atomic<bool> reached{false};
    std::atomic<bool> released{false};
    // The run holds at record 4000 until the user has answered.
    settings.events.onExportedRecord = [&](Exporter& writer, int recNo) {
        if (recNo == 4000) {
            reached = true;
            while (!released && !writer.aborted())
                QThread::msleep(1);
        }
    };
    std::unique_ptr<ExportDialog> made = snapshotDialog(*frame, settings);
    ExportDialog& dialog = *made;
    int questions = 0;
    dialog.setAbortQuestion([&] {
        ++questions;
        // While the question is asked the window shows the pause.
        EXPECT_EQ(dialog.progressWindow()->state(), ExportProgressWindow::State::Paused);
        return true;
    });
    dialog.show();
    for (ExportFormat format : {ExportFormat::Csv, ExportFormat::Xls}) {
        SCOPED_TRACE(exportTypeName(format).toStdString());
        reached = false;
        released = false;
        questions = 0;
        dialog.chooseFormat(format);
        const QString target = dialog.model().values().fileName;
        bool ended = false;
        bool wasAborted = false;
        QMetaObject::Connection c =
            QObject::connect(&dialog, &ExportDialog::exportFinished, [&](const QString&, bool a) {
                ended = true;
                wasAborted = a;
            });
        dialog.findChild<QPushButton*>(QStringLiteral("bStart"))->click();
        ASSERT_TRUE(waitUntil([&] { return bool(reached); }));
        // The dialog stays responsive and refuses a second start meanwhile.
        EXPECT_TRUE(dialog.isExporting());
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("bStart"))->isEnabled());
        ExportProgressWindow* progress = dialog.progressWindow();
        auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("bButton"));
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        cancel->click();
        released = true;
        ASSERT_TRUE(waitUntil([&] { return ended; }));
        QObject::disconnect(c);
        EXPECT_TRUE(wasAborted);
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(progress->state(), ExportProgressWindow::State::Aborted);
        EXPECT_EQ(cancel->text(), QStringLiteral("OK"));
        // The file is finished with the rows written before the abort, and nothing else is
        // left in the folder.
        EXPECT_TRUE(QFile::exists(target));
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
                  QStringList{QFileInfo(target).fileName()});
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("bStart"))->isEnabled());
        if (format == ExportFormat::Csv) {
            const QList<QByteArray> lines = readFile(target).split('\n');
            // The caption line, rows 1 to 4000 or 4001 (the row on its way), and the last
            // line end.
            EXPECT_GE(lines.size(), 4002);
            EXPECT_LE(lines.size(), 4003);
            EXPECT_EQ(lines.value(1), QByteArray("\"1\",\"name 1\",\"2000-01-02\"\r"));
            EXPECT_TRUE(lines.value(lines.size() - 2).startsWith("\"400"));
            // The window counts the rows the file holds, those written after the abort was
            // shown too.
            EXPECT_EQ(progress->findChild<QLabel*>(QStringLiteral("laExportedValue"))->text(),
                      QString::number(lines.size() - 2));
        } else {
            // A whole workbook, as LibreOffice reads it: the captions and the rows so far.
            const QList<QList<QStringList>> sheets =
                calvenor::exporter::test::libreOfficeCsv(target, path(QStringLiteral("lo")), 1);
            ASSERT_EQ(sheets.size(), 1);
            EXPECT_GE(sheets[0].size(), 4001);
            EXPECT_LE(sheets[0].size(), 4002);
            // Row 4000 is the last one written; its name is NULL (every thousandth is).
            EXPECT_EQ(sheets[0].value(3999).value(1), QStringLiteral("name 3999"));
            EXPECT_EQ(sheets[0].value(4000).value(0), QStringLiteral("4000"));
            EXPECT_EQ(sheets[0].value(4000).value(1), QString());
            EXPECT_EQ(progress->findChild<QLabel*>(QStringLiteral("laExportedValue"))->text(),
                      QString::number(sheets[0].size() - 1));
        }
        QFile::remove(target);
        QDir(path(QStringLiteral("lo"))).removeRecursively();
    }

    // Closing the dialog during a run ends it the same way: the file holds the rows so far.
    // The dialog goes at once; the run puts the file in place on its own.
    reached = false;
    released = false;
    dialog.chooseFormat(ExportFormat::Csv);
    const QString target = dialog.model().values().fileName;
    dialog.setAbortQuestion([] { return true; });
    dialog.findChild<QPushButton*>(QStringLiteral("bStart"))->click();
    ASSERT_TRUE(waitUntil([&] { return bool(reached); }));
    dialog.reject();
    EXPECT_FALSE(dialog.isExporting());
    EXPECT_FALSE(dialog.isVisible());
    released = true;
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(target); }));
    Job::waitForDetached();
    const QList<QByteArray> lines = readFile(target).split('\n');
    EXPECT_GE(lines.size(), 4002);
    EXPECT_LE(lines.size(), 4003);
}

// A disk that fills up fails the run: the window shows "Failed" with the system's reason, the
// message names the file and the reason, and nothing is left on the disk.
TEST_F(ExportDialogTest, AFullDiskFailsTheRunWithTheSystemsReason)
{
    const QString full = path(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(full));
    if (::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    struct Unmount
    {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(full)};
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));

    sqledit::DataGridFrame* frame = openGrid();
    ASSERT_NE(frame, nullptr);
    ErrorMessages errors;
    QStringList& messages = errors.texts;
    exportData(*frame, [&](ExportDialog& dialog) {
        for (const auto& [format, name] :
             {std::pair{ExportFormat::Csv, "out.csv"}, std::pair{ExportFormat::Html, "out.html"},
              std::pair{ExportFormat::Xls, "out.xls"}, std::pair{ExportFormat::Dbf, "out.dbf"},
              std::pair{ExportFormat::Sql, "out.sql"}}) {
            SCOPED_TRACE(exportTypeName(format).toStdString());
            messages.clear();
            const QString file = full + QLatin1Char('/') + QLatin1String(name);
            const QString error = runFormat(dialog, format, file);
            EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write the file \"%1").arg(full)))
                << error.toStdString();
            EXPECT_TRUE(error.endsWith(reason)) << error.toStdString();
            EXPECT_EQ(messages, QStringList{error});
            ExportProgressWindow* progress = dialog.progressWindow();
            ASSERT_NE(progress, nullptr);
            EXPECT_EQ(progress->state(), ExportProgressWindow::State::Failed);
            EXPECT_EQ(progress->findChild<QLabel*>(QStringLiteral("laStatusValue"))->text(),
                      QStringLiteral("Failed"));
            EXPECT_EQ(progress->reason(), error);
            progress->findChild<QPushButton*>(QStringLiteral("bButton"))->click();
            EXPECT_FALSE(progress->isVisible());
            EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    });

    // Aborted at row 4000, the run finishes its file with the rows so far; when the disk takes
    // them no more, the run has failed and says so, where it showed "Aborted" without a word.
    frame->action(QStringLiteral("actLast"))->trigger();
    ASSERT_TRUE(waitUntil([frame] { return !frame->isBusy(); }));
    ExportDialogSettings settings = ExportDialogSettings::forDataGrid();
    settings.fileName = full + QStringLiteral("/aborted.csv");
    std::atomic<bool> reached{false};
    settings.events.onExportedRecord = [&](Exporter& writer, int recNo) {
        if (recNo == 4000) {
            reached = true;
            while (!writer.aborted())
                QThread::msleep(1);
        }
    };
    std::unique_ptr<ExportDialog> made = snapshotDialog(*frame, settings);
    ExportDialog& dialog = *made;
    dialog.setAbortQuestion([] { return true; });
    dialog.show();
    dialog.chooseFormat(ExportFormat::Csv);
    QString error = QStringLiteral("not finished");
    QObject::connect(&dialog, &ExportDialog::exportFinished, [&](const QString& e, bool aborted) {
        error = aborted ? QStringLiteral("aborted") : e;
    });
    messages.clear();
    dialog.findChild<QPushButton*>(QStringLiteral("bStart"))->click();
    ASSERT_TRUE(waitUntil([&] { return bool(reached); }));
    dialog.progressWindow()->findChild<QPushButton*>(QStringLiteral("bButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return error != QLatin1String("not finished"); }));
    EXPECT_TRUE(error.endsWith(reason)) << error.toStdString();
    EXPECT_EQ(messages, QStringList{error});
    EXPECT_EQ(dialog.progressWindow()->state(), ExportProgressWindow::State::Failed);
    EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A failure and an abort that meet: the run that failed is told as failed, with its reason,
// whether the user confirmed the abort before the failure or answered the question after it;
// the file is left as a failed run leaves it (nothing on the disk).
TEST_F(ExportDialogTest, AFailureMeetingAnAbortIsToldAsTheFailure)
{
    // The name of record 5000 is longer than a workbook's cell holds: the XLS run fails there.
    m_database->execAll({
        QStringLiteral("ALTER TABLE exported_rows MODIFY name VARCHAR(40000) CHARACTER SET latin1"),
        QStringLiteral("UPDATE exported_rows SET name = REPEAT('x', 40000) WHERE id = 5000"),
    });
    sqledit::DataGridFrame* frame = openGrid();
    ASSERT_NE(frame, nullptr);
    frame->action(QStringLiteral("actLast"))->trigger();
    ASSERT_TRUE(waitUntil([frame] { return !frame->isBusy(); }));
    ErrorMessages errors;
    const QString reason = QStringLiteral("The value of field name in record 5000 is longer than "
                                          "the 32767 characters an Excel cell holds; leave the "
                                          "field out of the export");

    const struct
    {
        const char* name;
        bool failsWhileAsked; // else the abort is confirmed before the row fails
        bool answer;
    } cases[] = {{"the run fails while the user is asked, then Yes", true, true},
                 {"the run fails while the user is asked, then No", true, false},
                 {"the abort is confirmed, then the row fails", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> reached{false};
        std::atomic<bool> asked{false};
        ExportDialogSettings settings = ExportDialogSettings::forDataGrid();
        settings.fileName = path(QStringLiteral("failed.xls"));
        // The run holds at the long name, just before the writer refuses it, until the user is
        // asked (or has confirmed the abort).
        settings.events.onGetExportText = [&](Exporter& writer, int, QString& text) {
            if (text.size() <= XlsExporter::kMaxCellText)
                return;
            reached = true;
            while (!(c.failsWhileAsked ? asked.load() : writer.aborted()))
                QThread::msleep(1);
        };
        std::unique_ptr<ExportDialog> made = snapshotDialog(*frame, settings);
        ExportDialog& dialog = *made;
        bool ended = false;
        bool aborted = false;
        QString error;
        QObject::connect(&dialog, &ExportDialog::exportFinished, [&](const QString& e, bool a) {
            ended = true;
            error = e;
            aborted = a;
        });
        dialog.setAbortQuestion([&] {
            asked = true;
            // The question runs the event loop: the run's end may come meanwhile.
            if (c.failsWhileAsked) {
                EXPECT_TRUE(waitUntil([&] { return ended; }));
            }
            return c.answer;
        });
        dialog.show();
        dialog.chooseFormat(ExportFormat::Xls);
        errors.texts.clear();
        dialog.findChild<QPushButton*>(QStringLiteral("bStart"))->click();
        ASSERT_TRUE(waitUntil([&] { return bool(reached); }));
        ExportProgressWindow* progress = dialog.progressWindow();
        auto* button = progress->findChild<QPushButton*>(QStringLiteral("bButton"));
        button->click();
        ASSERT_TRUE(waitUntil([&] { return ended; }));
        EXPECT_FALSE(aborted);
        EXPECT_EQ(error, reason);
        EXPECT_EQ(errors.texts, QStringList{reason});
        EXPECT_EQ(progress->state(), ExportProgressWindow::State::Failed);
        EXPECT_EQ(progress->findChild<QLabel*>(QStringLiteral("laStatusValue"))->text(),
                  QStringLiteral("Failed"));
        EXPECT_EQ(progress->reason(), reason);
        EXPECT_EQ(button->text(), QStringLiteral("OK"));
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        button->click();
        EXPECT_FALSE(progress->isVisible());
    }
}

// The run ends while the user is asked whether to abort it: its end stands whatever the answer,
// and the file it finished is in place, whole.
TEST_F(ExportDialogTest, AnAbortConfirmedAfterTheRunEndedChangesNothing)
{
    sqledit::DataGridFrame* frame = openGrid();
    ASSERT_NE(frame, nullptr);
    frame->action(QStringLiteral("actLast"))->trigger();
    ASSERT_TRUE(waitUntil([frame] { return !frame->isBusy(); }));
    std::atomic<bool> reached{false};
    std::atomic<bool> asked{false};
    ExportDialogSettings settings = ExportDialogSettings::forDataGrid();
    settings.fileName = path(QStringLiteral("whole.csv"));
    // The run holds after its last record, where nothing stops it any more, until the user is
    // asked.
    settings.events.onEndExport = [&](Exporter&) {
        reached = true;
        while (!asked)
            QThread::msleep(1);
    };
    std::unique_ptr<ExportDialog> made = snapshotDialog(*frame, settings);
    ExportDialog& dialog = *made;
    bool ended = false;
    bool aborted = true;
    QString error = QStringLiteral("not finished");
    QObject::connect(&dialog, &ExportDialog::exportFinished, [&](const QString& e, bool a) {
        ended = true;
        error = e;
        aborted = a;
    });
    dialog.setAbortQuestion([&] {
        asked = true;
        EXPECT_TRUE(waitUntil([&] { return ended; }));
        return true;
    });
    dialog.show();
    dialog.chooseFormat(ExportFormat::Csv);
    dialog.findChild<QPushButton*>(QStringLiteral("bStart"))->click();
    ASSERT_TRUE(waitUntil([&] { return bool(reached); }));
    ExportProgressWindow* progress = dialog.progressWindow();
    progress->findChild<QPushButton*>(QStringLiteral("bButton"))->click();
    ASSERT_TRUE(ended);
    EXPECT_EQ(error, QString());
    EXPECT_FALSE(aborted);
    EXPECT_EQ(progress->state(), ExportProgressWindow::State::Finished);
    EXPECT_EQ(progress->findChild<QLabel*>(QStringLiteral("laStatusValue"))->text(),
              QStringLiteral("Finished"));
    EXPECT_EQ(progress->findChild<QLabel*>(QStringLiteral("laExportedValue"))->text(),
              QString::number(kRows));
    // The caption line, every row and the empty rest after the last line end.
    EXPECT_EQ(readFile(settings.fileName).split('\n').size(), kRows + 2);
}

// A header or extra cell text longer than a workbook's cell holds fails the run naming the
// cell, where it was cut in silence; nothing is left on the disk.
TEST_F(ExportDialogTest, AnXlsCellTextTooLongFailsTheRunNamingTheCell)
{
    sqledit::DataGridFrame* frame = openGrid();
    ASSERT_NE(frame, nullptr);
    const QString longText(XlsExporter::kMaxCellText + 1, u'y');
    const QString target = path(QStringLiteral("long.xls"));
    ErrorMessages errors;
    auto tooLong = [](int row, int col) {
        return QStringLiteral("The text of the cell in row %1, column %2 is too long for a "
                              "workbook: at most 32767 characters fit.")
            .arg(row)
            .arg(col);
    };
    auto failed = [&](ExportDialog& dialog, const QString& expected) {
        errors.texts.clear();
        const QString error = runFormat(dialog, ExportFormat::Xls, target);
        EXPECT_EQ(error, expected);
        EXPECT_EQ(errors.texts, QStringList{expected});
        ExportProgressWindow* progress = dialog.progressWindow();
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->state(), ExportProgressWindow::State::Failed);
        EXPECT_EQ(progress->reason(), expected);
        progress->findChild<QPushButton*>(QStringLiteral("bButton"))->click();
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    };
    exportData(*frame, [&](ExportDialog& dialog) {
        // The header page's second line, its second cell (cells of a line part at tabs).
        auto* header = dialog.findChild<QPlainTextEdit*>(QStringLiteral("memHeader"));
        ASSERT_NE(header, nullptr);
        header->setPlainText(QStringLiteral("Title\nfirst\t") + longText);
        failed(dialog, tooLong(2, 2));
        header->clear();

        // An extra cell of the Extensions page at column 3, row 2, its text pasted (the edit
        // takes it whole). Focus moves, and so edits are left, only in the active window on
        // the page shown.
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* extensions = dialog.findChild<QWidget*>(QStringLiteral("tshXLSExtensions"));
        ASSERT_NE(extensions, nullptr);
        for (QWidget* w = extensions; w->parentWidget(); w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()))
                tabs->setCurrentWidget(w);
        ASSERT_TRUE(extensions->isVisible());
        auto* view = extensions->findChild<QTreeWidget*>(QStringLiteral("tvXLSExtensions"));
        // The tree is built anew after every Add.
        auto cells = [view] {
            return view->findItems(QStringLiteral("Cells"), Qt::MatchExactly).value(0);
        };
        ASSERT_NE(cells(), nullptr);
        view->setCurrentItem(cells());
        extensions->findChild<QToolButton*>(QStringLiteral("tbtAddXLSExtension"))->click();
        auto edit = [&](const char* name) {
            return extensions->findChild<QLineEdit*>(QLatin1String(name));
        };
        // Typed, then left with Tab (Enter would press the dialog's default button).
        for (const auto& [name, typed] : {std::pair{"edXLSCellCol", "3"}, {"edXLSCellRow", "2"}}) {
            edit(name)->setFocus();
            edit(name)->selectAll();
            QTest::keyClicks(edit(name), QLatin1String(typed));
            QTest::keyClick(edit(name), Qt::Key_Tab);
        }
        ASSERT_EQ(cells()->childCount(), 1);
        EXPECT_EQ(cells()->child(0)->text(0), QStringLiteral("Cell(Col: 3 Row: 2)"));
        QApplication::clipboard()->setText(longText);
        edit("edXLSCellValue")->paste();
        EXPECT_EQ(edit("edXLSCellValue")->text().size(), longText.size());
        failed(dialog, tooLong(2, 3));
    });
}

TEST_F(ExportDialogTest, PagesAndOptionsFileThroughTheControls)
{
    sqledit::DataGridFrame* frame = openGrid();
    ASSERT_NE(frame, nullptr);
    exportData(*frame, [&](ExportDialog& dialog) {
        auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("Pages"));
        ASSERT_NE(pages, nullptr);
        auto visible = [&](const char* name) {
            return pages->isTabVisible(
                pages->indexOf(dialog.findChild<QWidget*>(QLatin1String(name))));
        };
        dialog
            .findChild<QRadioButton*>(QStringLiteral("rbExportType%1").arg(int(ExportFormat::Sql)))
            ->click();
        EXPECT_TRUE(visible("tshSQL"));
        EXPECT_FALSE(visible("tshFormats"));
        EXPECT_FALSE(visible("tshCaptions"));
        EXPECT_EQ(dialog.model().values().fileName,
                  frame->exportFileName() + QStringLiteral(".sql"));
        dialog
            .findChild<QRadioButton*>(QStringLiteral("rbExportType%1").arg(int(ExportFormat::Csv)))
            ->click();
        EXPECT_TRUE(visible("tshASCII"));
        EXPECT_FALSE(visible("tshSQL"));

        // Typed options reach the run: ";" as the comma, only two fields.
        auto* comma = dialog.findChild<QLineEdit*>(QStringLiteral("edCSVComma"));
        comma->setText(QStringLiteral(";"));
        dialog.model().addExportedField(1); // name
        dialog.model().addExportedField(0); // id
        const QString error = runFormat(dialog, ExportFormat::Csv, path(QStringLiteral("two.csv")));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        const QList<QByteArray> lines = readFile(path(QStringLiteral("two.csv"))).split('\n');
        EXPECT_EQ(lines.value(0), QByteArray("\"name\";\"id\"\r"));
        EXPECT_EQ(lines.value(2), QByteArray("\"name 2\";\"2\"\r"));

        // Saved and loaded back into a fresh dialog.
        dialog.saveOptionsTo(path(QStringLiteral("opts.cfg")));
        EXPECT_TRUE(readFile(path(QStringLiteral("opts.cfg"))).contains("Comma=;\r\n"));
    });
    ExportDialogSettings settings = ExportDialogSettings::forDataGrid();
    settings.optionsFileName = path(QStringLiteral("opts.cfg"));
    settings.autoLoadOptions = true;
    std::shared_ptr<RowSnapshot> snapshot =
        gridSnapshot(*frame->cxdbgrData(), *frame->mySqlTable());
    ExportDialog loaded(settings, dialogColumns(*snapshot, settings), {}, frame);
    EXPECT_EQ(loaded.model().exportType(), ExportFormat::Csv);
    EXPECT_EQ(loaded.findChild<QLineEdit*>(QStringLiteral("edCSVComma"))->text(),
              QStringLiteral(";"));
    EXPECT_TRUE(loaded.findChild<QRadioButton*>(QStringLiteral("rbExportType9"))->isChecked());
    EXPECT_EQ(loaded.findChild<QLineEdit*>(QStringLiteral("edFileName"))->text(),
              path(QStringLiteral("two.csv")));
}

// The grid's dialog offers the Tools menu: its options file is saved and loaded back through
// the menu's file dialogs.
TEST_F(ExportDialogTest, ToolsMenuSavesAndLoadsTheOptionsFile)
{
    sqledit::DataGridFrame* frame = openGrid();
    ASSERT_NE(frame, nullptr);
    const QString file = path(QStringLiteral("tools.cfg"));
    exportData(*frame, [&](ExportDialog& dialog) {
        auto* tools = dialog.findChild<QPushButton*>(QStringLiteral("bTools"));
        ASSERT_NE(tools, nullptr);
        ASSERT_TRUE(tools->isVisibleTo(&dialog));
        ASSERT_TRUE(tools->isEnabled());
        auto* save = dialog.findChild<QAction*>(QStringLiteral("miSaveOptions"));
        auto* load = dialog.findChild<QAction*>(QStringLiteral("miLoadOptions"));
        ASSERT_TRUE(save->isVisible() && load->isVisible());
        dialog
            .findChild<QRadioButton*>(QStringLiteral("rbExportType%1").arg(int(ExportFormat::Csv)))
            ->click();
        auto* comma = dialog.findChild<QLineEdit*>(QStringLiteral("edCSVComma"));
        comma->setText(QStringLiteral(";"));

        // The menu's file dialogs, answered as a user types the name.
        dialog.setProperty("answeredByTest", true);
        calvenor::test::DialogDriver driver;
        const auto typeName = [](const QString& name) {
            return [name](QDialog* d) {
                auto* files = qobject_cast<QFileDialog*>(d);
                ASSERT_NE(files, nullptr);
                files->setDirectory(QFileInfo(name).absolutePath());
                files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                    ->setText(QFileInfo(name).fileName());
                d->accept();
                if (d->isVisible())
                    d->done(QDialog::Accepted);
            };
        };
        driver.on(QStringLiteral("Save As"), typeName(path(QStringLiteral("tools"))));
        save->trigger();
        EXPECT_TRUE(readFile(file).contains("Comma=;\r\n"));

        comma->setText(QStringLiteral(","));
        driver.on(QStringLiteral("Open"), typeName(file));
        load->trigger();
        EXPECT_EQ(comma->text(), QStringLiteral(";"));
        EXPECT_EQ(driver.titles, (QStringList{QStringLiteral("Save As"), QStringLiteral("Open")}));
        EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
    });
}

TEST_F(ExportDialogTest, HtmlPagesThroughTheControls)
{
    sqledit::DataGridFrame* frame = openGrid(QStringLiteral("html_rows"));
    ASSERT_NE(frame, nullptr);
    const QString cfg = path(QStringLiteral("html.cfg"));
    exportData(*frame, [&](ExportDialog& dialog) {
        dialog
            .findChild<QRadioButton*>(QStringLiteral("rbExportType%1").arg(int(ExportFormat::Html)))
            ->click();
        auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("Pages"));
        pages->setCurrentWidget(dialog.findChild<QWidget*>(QStringLiteral("tshHTML")));
        const ExportDialogModel& model = dialog.model();
        auto swatch = [&](const QString& name) {
            QWidget* w = dialog.findChild<QWidget*>(name);
            EXPECT_NE(w, nullptr) << name.toStdString();
            return w;
        };

        // Colour picks: the chooser answers one colour, then cancels.
        std::optional<QColor> answer = QColor(0x12, 0x34, 0x56);
        QList<QColor> asked;
        dialog.setColorChooser([&](const QColor& current) {
            asked << current;
            return answer;
        });
        auto* templates = dialog.findChild<QComboBox*>(QStringLiteral("cbxHTMLTemplate"));
        ASSERT_NE(templates, nullptr);
        QTest::mouseClick(swatch(QStringLiteral("paHTMLOddRowCol_4")), Qt::LeftButton);
        EXPECT_EQ(model.values().htmlTable.oddRowBgColor, exportColor(0x12, 0x34, 0x56));
        EXPECT_EQ(templates->currentText(), QStringLiteral("Custom"));
        // Every swatch of the kind shows it.
        for (int i = 1; i <= 6; ++i) {
            EXPECT_EQ(swatch(QStringLiteral("paHTMLOddRowCol_%1").arg(i))
                          ->palette()
                          .color(QPalette::Window),
                      QColor(0x12, 0x34, 0x56));
        }
        // A click on a data label picks the data colour, not its cell's.
        answer = QColor(0xab, 0xcd, 0xef);
        QTest::mouseClick(swatch(QStringLiteral("laHTMLData_12")), Qt::LeftButton);
        EXPECT_EQ(model.values().htmlTable.tableFontColor, exportColor(0xab, 0xcd, 0xef));
        EXPECT_EQ(swatch(QStringLiteral("laHTMLData_1"))->palette().color(QPalette::WindowText),
                  QColor(0xab, 0xcd, 0xef));
        QTest::mouseClick(swatch(QStringLiteral("laHTMLVLink")), Qt::LeftButton);
        EXPECT_EQ(model.values().htmlPage.vLinkColor, exportColor(0xab, 0xcd, 0xef));

        // A template chosen in the list gives its colours; a cancelled pick changes nothing,
        // not even the template choice.
        templates->setFocus();
        for (int i = 0; i < 10 && templates->currentText() != QLatin1String("Gray"); ++i)
            QTest::keyClick(templates, Qt::Key_Down);
        HtmlExporter gray;
        gray.setHTMLTemplate(HtmlTemplate::Gray);
        EXPECT_EQ(model.htmlTemplate(), HtmlTemplate::Gray);
        EXPECT_EQ(model.values().htmlTable.oddRowBgColor, gray.tableOptions().oddRowBgColor);
        EXPECT_EQ(swatch(QStringLiteral("paHTMLColumnHead_2"))->palette().color(QPalette::Window),
                  QColor(HtmlExporter::colorText(gray.tableOptions().headersRowBgColor)));
        answer.reset();
        asked.clear();
        QTest::mouseClick(swatch(QStringLiteral("paHTMLBackground")), Qt::LeftButton);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0], QColor(HtmlExporter::colorText(gray.htmlOptions().backgroundColor)));
        EXPECT_EQ(templates->currentText(), QStringLiteral("Gray"));
        EXPECT_EQ(model.values().htmlPage.backgroundColor, gray.htmlOptions().backgroundColor);

        // Save as template, pick another colour, load it back: Custom with the saved colours.
        QStringList buttons;
        QStringList starts;
        QString fileAnswer = path(QStringLiteral("mine"));
        dialog.setFileChooser([&](const QString& button, const QString& start, const QString&) {
            buttons << button;
            starts << start;
            return fileAnswer;
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("bHTMLSaveTemplate")),
                          Qt::LeftButton);
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("mine.htf"))));
        answer = QColor(0, 0, 0xff);
        QTest::mouseClick(swatch(QStringLiteral("paHTMLEvenRowCol_3")), Qt::LeftButton);
        EXPECT_EQ(model.values().htmlTable.tableBgColor, exportColor(0, 0, 0xff));
        fileAnswer = path(QStringLiteral("mine.htf"));
        templates->setCurrentIndex(int(HtmlTemplate::Plain)); // shown, not chosen
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("bHTMLLoadTemplate")),
                          Qt::LeftButton);
        EXPECT_EQ(model.values().htmlTable.tableBgColor, gray.tableOptions().tableBgColor);
        EXPECT_EQ(templates->currentText(), QStringLiteral("Custom"));
        answer = QColor(0xab, 0xcd, 0xef);
        QTest::mouseClick(swatch(QStringLiteral("laHTMLData_3")), Qt::LeftButton);

        // The style sheet's "..." works only for an external one.
        auto* cssButton = dialog.findChild<QPushButton*>(QStringLiteral("btnHTMLCSSFileName"));
        ASSERT_NE(cssButton, nullptr);
        EXPECT_FALSE(cssButton->isEnabled());
        dialog.findChild<QRadioButton*>(QStringLiteral("rbExternal"))->click();
        EXPECT_TRUE(cssButton->isEnabled());
        fileAnswer = path(QStringLiteral("style"));
        cssButton->click();
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("edHTMLCSSFileName"))->text(),
                  path(QStringLiteral("style.css")));
        EXPECT_EQ(model.values().htmlPage.cssFileName, path(QStringLiteral("style.css")));

        // Pictures: the second dialog starts where the first one chose.
        QDir(m_dir.path()).mkdir(QStringLiteral("pics"));
        fileAnswer = path(QStringLiteral("pics/back.gif"));
        starts.clear();
        dialog.findChild<QPushButton*>(QStringLiteral("btnHTMLBackground"))->click();
        fileAnswer = path(QStringLiteral("pics/table.jpg"));
        dialog.findChild<QPushButton*>(QStringLiteral("btnHTMLTableBackground"))->click();
        EXPECT_EQ(starts, QStringList({QString(), path(QStringLiteral("pics"))}));
        EXPECT_EQ(model.values().htmlPage.backgroundFileName,
                  path(QStringLiteral("pics/back.gif")));
        EXPECT_EQ(model.values().htmlTable.backgroundFileName,
                  path(QStringLiteral("pics/table.jpg")));

        // The advanced attributes as typed.
        auto* body = dialog.findChild<QLineEdit*>(QStringLiteral("edHTMLBodyAdvanced"));
        auto* table = dialog.findChild<QLineEdit*>(QStringLiteral("edHTMLTableAdvanced"));
        ASSERT_NE(body, nullptr);
        ASSERT_NE(table, nullptr);
        QTest::keyClicks(body, QStringLiteral("leftmargin=0"));
        QTest::keyClicks(table, QStringLiteral("width=\"100%\""));
        EXPECT_EQ(model.values().htmlPage.advancedAttributes, QStringList{"leftmargin=0"});
        EXPECT_EQ(model.values().htmlTable.advancedAttributes, QStringList{"width=\"100%\""});

        // An emptied cell padding is 0.
        auto* padding = dialog.findChild<QLineEdit*>(QStringLiteral("edHTMLCellPadding"));
        ASSERT_NE(padding, nullptr);
        padding->selectAll();
        QTest::keyClick(padding, Qt::Key_Delete);
        EXPECT_EQ(model.values().htmlTable.cellPadding, 0);
        QTest::keyClicks(padding, QStringLiteral("7"));
        EXPECT_EQ(model.values().htmlTable.cellPadding, 7);

        // The run writes the page with the chosen colours and the external style sheet.
        const QString error =
            runFormat(dialog, ExportFormat::Html, path(QStringLiteral("colours.html")));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        const QByteArray css = readFile(path(QStringLiteral("style.css"))).toLower();
        EXPECT_TRUE(css.contains(
            HtmlExporter::colorText(gray.tableOptions().oddRowBgColor).toLatin1().toLower()));
        EXPECT_TRUE(css.contains("#abcdef")) << css.constData();
        EXPECT_TRUE(readFile(path(QStringLiteral("colours.html"))).contains("name 9999"));
        dialog.saveOptionsTo(cfg);
    });
    const QByteArray saved = readFile(cfg);
    EXPECT_TRUE(saved.contains("BodyAdvanced=leftmargin=0\r\n")) << saved.constData();
    EXPECT_TRUE(saved.contains("DataFontColor=$00EFCDAB\r\n")) << saved.constData();

    // Loaded into a fresh dialog: the controls show it again.
    ExportDialogSettings settings = ExportDialogSettings::forDataGrid();
    settings.optionsFileName = cfg;
    settings.autoLoadOptions = true;
    std::shared_ptr<RowSnapshot> snapshot =
        gridSnapshot(*frame->cxdbgrData(), *frame->mySqlTable());
    ExportDialog loaded(settings, dialogColumns(*snapshot, settings), {}, frame);
    EXPECT_EQ(loaded.findChild<QLineEdit*>(QStringLiteral("edHTMLTableAdvanced"))->text(),
              QStringLiteral("width=\"100%\""));
    EXPECT_EQ(loaded.findChild<QWidget*>(QStringLiteral("laHTMLData_5"))
                  ->palette()
                  .color(QPalette::WindowText),
              QColor(0xab, 0xcd, 0xef));
    EXPECT_EQ(loaded.findChild<QComboBox*>(QStringLiteral("cbxHTMLTemplate"))->currentText(),
              QStringLiteral("Custom"));
}

// Drags the entry at `row` of `from` and drops it on the entry at `targetRow` of `onto` (below
// its last entry when -1), as the mouse does.
void dragField(QListWidget* from, int row, QListWidget* onto, int targetRow)
{
    std::unique_ptr<QMimeData> data(from->model()->mimeData({from->model()->index(row, 0)}));
    ASSERT_NE(data, nullptr);
    const QPoint at = targetRow >= 0 ? onto->visualItemRect(onto->item(targetRow)).center()
                                     : QPoint(5, onto->viewport()->height() - 2);
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onto->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onto->viewport(), &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onto->viewport(), &drop);
}

QStringList entries(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

TEST_F(ExportDialogTest, FieldsDragCaptionRowAndHelp)
{
    sqledit::DataGridFrame* frame = openGrid(QStringLiteral("dragged_rows"));
    ASSERT_NE(frame, nullptr);
    // Help shipped beside the program: the button shows it.
    const QString helpDir = QCoreApplication::applicationDirPath() + QStringLiteral("/help");
    QDir().mkpath(helpDir);
    writeFile(helpDir + QStringLiteral("/ZIvividDlg.html"), "<html>help</html>");
    exportData(*frame, [&](ExportDialog& dialog) {
        auto* help = dialog.findChild<QPushButton*>(QStringLiteral("bHelp"));
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisibleTo(&dialog));
        QList<QUrl> opened;
        dialog.setUrlOpener([&](const QUrl& url) { opened << url; });
        help->click();
        EXPECT_EQ(opened,
                  QList<QUrl>{QUrl::fromLocalFile(helpDir + QStringLiteral("/ZIvividDlg.html"))});

        dialog
            .findChild<QRadioButton*>(QStringLiteral("rbExportType%1").arg(int(ExportFormat::Csv)))
            ->click();
        auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("Pages"));
        pages->setCurrentWidget(dialog.findChild<QWidget*>(QStringLiteral("tshFields")));
        auto* available = dialog.findChild<QListWidget*>(QStringLiteral("lstAvailableFields"));
        auto* exported = dialog.findChild<QListWidget*>(QStringLiteral("lstExportedFields"));
        ASSERT_EQ(entries(available), QStringList({"id", "name", "born"}));
        // "id" onto "born": after it; then "born" onto "name": before it.
        dragField(available, 0, available, 2);
        EXPECT_EQ(entries(available), QStringList({"name", "born", "id"}));
        EXPECT_EQ(available->currentItem()->text(), QStringLiteral("id"));
        dragField(available, 1, available, 0);
        EXPECT_EQ(entries(available), QStringList({"born", "name", "id"}));
        // Onto the exported list and back.
        dragField(available, 2, exported, -1);
        dragField(available, 0, exported, 0);
        EXPECT_EQ(entries(exported), QStringList({"id", "born"}));
        dragField(exported, 0, available, 0);
        EXPECT_EQ(entries(available), QStringList({"id", "name"}));
        EXPECT_EQ(entries(exported), QStringList({"born"}));

        // The run exports the dragged field only.
        const QString error =
            runFormat(dialog, ExportFormat::Csv, path(QStringLiteral("born.csv")));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        const QList<QByteArray> lines = readFile(path(QStringLiteral("born.csv"))).split('\n');
        EXPECT_EQ(lines.value(0), QByteArray("\"born\"\r"));
        EXPECT_TRUE(lines.value(1).contains("2000")) << lines.value(1).constData();
        EXPECT_FALSE(lines.value(1).contains("name"));
    });
    QFile::remove(helpDir + QStringLiteral("/ZIvividDlg.html"));
    QDir().rmdir(helpDir);

    // A string grid source: its caption row read through the edit.
    ExportDialogSettings settings = ExportDialogSettings::forDataGrid();
    settings.exportSource = SourceKind::StringGrid;
    settings.captionRow = 0;
    settings.stringGrid.rowCount = 3;
    settings.stringGrid.cell = [](int column, int row) {
        return QStringLiteral("r%1c%2").arg(row).arg(column);
    };
    QList<DialogColumn> columns;
    for (const char* name : {"0", "1"}) {
        DialogColumn c;
        c.name = c.caption = QLatin1String(name);
        columns << c;
    }
    ExportDialog dialog(settings, columns, {}, frame);
    dialog.findChild<QTabWidget*>(QStringLiteral("Pages"))
        ->setCurrentWidget(dialog.findChild<QWidget*>(QStringLiteral("tshCaptions")));
    // Without a shipped help there is no Help button.
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("bHelp"))->isVisibleTo(&dialog));
    auto* grid = dialog.findChild<QTableWidget*>(QStringLiteral("sgrCaptions"));
    auto* row = dialog.findChild<QLineEdit*>(QStringLiteral("edCaptionRow"));
    ASSERT_TRUE(row->isVisibleTo(&dialog));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("r0c1"));
    row->selectAll();
    QTest::keyClicks(row, QStringLiteral("2"));
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("r2c0"));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("r2c1"));
    EXPECT_EQ(dialog.model().values().captionRow, 2);
    row->selectAll();
    QTest::keyClicks(row, QStringLiteral("x"));
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(row->text(), QStringLiteral("2"));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("r2c1"));
}

} // namespace

// The Excel page's cell-format editor: a caption format and a strip style chosen with the
// controls reach the workbook's FONT and XF records and its data cells.
TEST_F(ExportDialogTest, ExcelCellFormatsAndStripStylesReachTheWorkbook)
{
    using namespace calvenor::exporter::test;
    sqledit::DataGridFrame* frame = openGrid(QStringLiteral("styled_rows"));
    ASSERT_NE(frame, nullptr);
    // A swatch of the palette picker that `button` opens is clicked, then OK.
    auto choose = [](QToolButton* button, XlsColor color) {
        bool seen = false;
        QTimer::singleShot(0, [&seen, color] {
            auto* picker = qobject_cast<XlsColorPicker*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            seen = true;
            const int cell = int(color);
            QTest::mouseClick(picker->grid(), Qt::LeftButton, {},
                              QPoint(22 * (cell % 8) + 11, 22 * (cell / 8) + 11));
            picker->findChild<QPushButton*>(QStringLiteral("bOk"))->click();
        });
        button->click();
        EXPECT_TRUE(seen);
    };
    auto clickRow = [](QTreeWidget* tree, int row) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(tree->topLevelItem(row)).center());
    };
    exportData(*frame, [&](ExportDialog& dialog) {
        dialog
            .findChild<QRadioButton*>(QStringLiteral("rbExportType%1").arg(int(ExportFormat::Xls)))
            ->click();
        auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("Pages"));
        QWidget* xlsPage = dialog.findChild<QWidget*>(QStringLiteral("tshXLS"));
        ASSERT_TRUE(pages->isTabVisible(pages->indexOf(xlsPage)));
        pages->setCurrentWidget(xlsPage);
        auto* xlsTabs = dialog.findChild<QTabWidget*>(QStringLiteral("pcXLS"));
        QWidget* dataFormat = dialog.findChild<QWidget*>(QStringLiteral("tshXLSDataFormat"));
        ASSERT_NE(dataFormat, nullptr);
        xlsTabs->setCurrentWidget(dataFormat);
        auto* lists = dialog.findChild<QTabWidget*>(QStringLiteral("pcXLSFormats"));
        auto child = [&](const char* name) {
            return dialog.findChild<QToolButton*>(QLatin1String(name));
        };

        // The caption row: italic and red.
        lists->setCurrentIndex(1);
        auto* options = dialog.findChild<QTreeWidget*>(QStringLiteral("lstXLSOptions"));
        ASSERT_EQ(options->topLevelItem(1)->text(0), QStringLiteral("CAPTION"));
        clickRow(options, 1);
        child("btnFontItalic")->click();
        choose(child("btnFontColor"), clrRed);

        // Two strip styles, the second yellow, one per column.
        lists->setCurrentIndex(2);
        child("tbtAddXLSStyle")->click();
        child("tbtAddXLSStyle")->click();
        choose(child("btnFillBackground"), clrYellow);
        dialog.findChild<QRadioButton*>(QStringLiteral("rgXLSStripType_1"))->click();

        const QString error =
            runFormat(dialog, ExportFormat::Xls, path(QStringLiteral("styled.xls")));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    });

    const std::vector<BiffRecord> records =
        parseRecords(readWorkbookStream(path(QStringLiteral("styled.xls"))));
    ASSERT_FALSE(records.empty());
    // FONT and XF records in file order; font index 4 is never used.
    QList<QByteArray> fonts, xfs;
    for (const BiffRecord& r : records) {
        if (r.id == 0x0031)
            fonts << r.body;
        else if (r.id == 0x00E0)
            xfs << r.body;
    }
    int italicRed = -1;
    for (int i = 0; i < fonts.size(); ++i)
        if ((u16At(fonts[i], 2) & 0x02) && u16At(fonts[i], 4) == xlsColorIndex(clrRed))
            italicRed = i < 4 ? i : i + 1;
    ASSERT_GE(italicRed, 0) << "no italic red font";
    int captionXf = -1, yellowXf = -1;
    for (int i = 0; i < xfs.size(); ++i) {
        if (u16At(xfs[i], 0) == italicRed)
            captionXf = i;
        if ((u32At(xfs[i], 14) >> 26) == 1 &&
            (u16At(xfs[i], 18) & 0x7F) == xlsColorIndex(clrYellow))
            yellowXf = i;
    }
    ASSERT_GE(captionXf, 0);
    ASSERT_GE(yellowXf, 0);
    // Cells: row, column and XF index lead every cell record.
    int captions = 0, yellowCells = 0, otherCells = 0;
    for (const BiffRecord& r : records) {
        if (r.id != 0x00FD && r.id != 0x0203 && r.id != 0x027E && r.id != 0x0201)
            continue;
        const int row = u16At(r.body, 0), col = u16At(r.body, 2), xf = u16At(r.body, 4);
        if (xf == captionXf)
            ++captions;
        else if (row > 0 && row < 50 && col == 1)
            yellowCells += xf == yellowXf;
        else if (row > 0 && row < 50 && col != 1)
            otherCells += xf == yellowXf;
    }
    EXPECT_EQ(captions, 3);
    EXPECT_GT(yellowCells, 40);
    EXPECT_EQ(otherCells, 0);
}

// A chart with two series from columns, set up in the Extensions tab, reaches the workbook
// beside the rows it draws.
TEST_F(ExportDialogTest, ChartOfTheExtensionsTabReachesTheWorkbook)
{
    using namespace calvenor::exporter::test;
    sqledit::DataGridFrame* frame = openGrid(QStringLiteral("charted_rows"));
    ASSERT_NE(frame, nullptr);
    auto click = [](QTreeWidget* view, QTreeWidgetItem* item) {
        view->scrollToItem(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualItemRect(item).center());
    };
    // An entry of a combo box's list clicked.
    auto pick = [](QComboBox* box, const QString& text) {
        box->showPopup();
        QAbstractItemView* list = box->view();
        const QModelIndex at = box->model()->index(box->findText(text), 0);
        ASSERT_TRUE(at.isValid()) << text.toStdString();
        list->scrollTo(at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(at).center());
        EXPECT_FALSE(list->isVisible()) << "popup still open";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(box->window()));
        EXPECT_EQ(box->currentText(), text);
    };
    // Typed, then left with Tab (Enter would press the dialog's default button).
    auto type = [](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    };
    exportData(*frame, [&](ExportDialog& dialog) {
        // Focus moves, and so edits are left, only in the active window.
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog
            .findChild<QRadioButton*>(QStringLiteral("rbExportType%1").arg(int(ExportFormat::Xls)))
            ->click();
        auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("Pages"));
        pages->setCurrentWidget(dialog.findChild<QWidget*>(QStringLiteral("tshXLS")));
        auto* xlsTabs = dialog.findChild<QTabWidget*>(QStringLiteral("pcXLS"));
        QWidget* extensions = dialog.findChild<QWidget*>(QStringLiteral("tshXLSExtensions"));
        ASSERT_NE(extensions, nullptr);
        xlsTabs->setCurrentWidget(extensions);
        // The tab holding the extensions page is up, so its edits take the focus.
        for (QWidget* w = extensions; w->parentWidget(); w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()))
                tabs->setCurrentWidget(w);
        ASSERT_TRUE(extensions->isVisible());
        auto* view = extensions->findChild<QTreeWidget*>(QStringLiteral("tvXLSExtensions"));
        auto* add = extensions->findChild<QToolButton*>(QStringLiteral("tbtAddXLSExtension"));
        auto edit = [&](const char* name) {
            return extensions->findChild<QLineEdit*>(QLatin1String(name));
        };
        // The tree is built anew after every Add.
        auto charts = [view] {
            return view->findItems(QStringLiteral("Charts"), Qt::MatchExactly).value(0);
        };
        ASSERT_NE(charts(), nullptr);
        click(view, charts());
        ASSERT_TRUE(charts()->isSelected());
        add->click();
        ASSERT_EQ(charts()->childCount(), 1);
        ASSERT_TRUE(edit("edXLSChartTitle")->isEnabled());
        type(edit("edXLSChartTitle"), QStringLiteral("Ids"));
        auto* style = extensions->findChild<QComboBox*>(QStringLiteral("cbXLSChartStyle"));
        pick(style, QStringLiteral("Line"));
        ASSERT_EQ(style->currentText(), QStringLiteral("Line"));

        // The first series takes the id column, the second the name column.
        click(view, charts()->child(0)->child(0));
        ASSERT_TRUE(charts()->child(0)->child(0)->isSelected());
        add->click();
        auto* column = extensions->findChild<QComboBox*>(QStringLiteral("cbXLSSeriesColumn"));
        ASSERT_EQ(column->count(), 3);
        pick(column, QStringLiteral("id"));
        ASSERT_EQ(column->currentText(), QStringLiteral("id"));
        add->click();
        pick(column, QStringLiteral("name"));
        ASSERT_EQ(charts()->child(0)->child(0)->childCount(), 2);

        const QString error =
            runFormat(dialog, ExportFormat::Xls, path(QStringLiteral("charted.xls")));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    });

    const std::vector<BiffRecord> records =
        parseRecords(readWorkbookStream(path(QStringLiteral("charted.xls"))));
    ASSERT_FALSE(records.empty());
    // The sheet holds a chart substream: one line chart, two series, the title as typed.
    int chartBofs = 0, lines = 0, series = 0;
    QStringList texts;
    // The cells of each series' values: first row, last row, first column, last column.
    QList<QList<int>> ranges;
    for (const BiffRecord& r : records) {
        if (r.id == 0x0809 && u16At(r.body, 2) == 0x0020)
            ++chartBofs;
        lines += r.id == 0x1018 ? 1 : 0;
        series += r.id == 0x1003 ? 1 : 0;
        if (r.id == 0x100D) // SERIESTEXT: the chart's and the series' titles
            texts << QString::fromUtf16(reinterpret_cast<const char16_t*>(r.body.constData() + 4),
                                        quint8(r.body[2]));
        // BRAI of values with a 3-D area reference.
        if (r.id == 0x1051 && r.body[0] == 1 && r.body.size() >= 19 && r.body[8] == 0x3B)
            ranges << QList<int>{u16At(r.body, 11), u16At(r.body, 13), u16At(r.body, 15),
                                 u16At(r.body, 17)};
    }
    EXPECT_EQ(chartBofs, 1);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(series, 2);
    EXPECT_EQ(texts, (QStringList{"Series_1", "Series_2", "Ids"}));
    ASSERT_EQ(ranges.size(), 2);
    // The id and name columns under their caption row.
    EXPECT_EQ(ranges[0], (QList<int>{1, kRows, 0, 0}));
    EXPECT_EQ(ranges[1], (QList<int>{1, kRows, 1, 1}));
}
