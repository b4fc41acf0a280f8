// The export dialog as a user drives it: from a table window's grid on the test server, each
// format chosen and started, and the file read back by an outside reader.
#include "../ExportTestSupport.h"
#include "../XlsLibreOffice.h"
#include "MainWindowFixture.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "export/ExportTexts.h"
#include "export/ui/ExportDialog.h"
#include "export/ui/ExportProgressWindow.h"
#include "export/ui/GridExport.h"
#include "sqledit/QueryTableModel.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/GridExportHook.h"
#include "sqledit/ui/TableWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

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

    // The data grid of exported_rows' table window.
    sqledit::DataGridFrame* openGrid()
    {
        sqledit::TableWindow* window = sqledit::openTableWindow(
            m_window->tableWindowContext(), m_database->name(), QStringLiteral("exported_rows"));
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        auto* frame = window->findChild<sqledit::DataGridFrame*>();
        EXPECT_NE(frame, nullptr);
        if (frame) {
            EXPECT_TRUE(waitUntil([frame] { return frame->mySqlTable()->isActive(); }));
        }
        return frame;
    }

    // "Export Data" of the grid; `drive` gets the dialog once it shows and closes it.
    void exportData(sqledit::DataGridFrame& frame, const std::function<void(ExportDialog&)>& drive)
    {
        bool done = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<ExportDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            drive(*dialog);
            dialog->reject();
            done = true;
        });
        poll.start(20);
        QAction* act = frame.action(QStringLiteral("actExportData"));
        ASSERT_TRUE(act->isEnabled());
        act->trigger();
        ASSERT_TRUE(waitUntil([&] { return done; }, 600000));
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

    // Not the default template: it holds the application's name, and LibreOffice takes no
    // blank in its profile's URL.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/calvenor-export-XXXXXX")};
};

TEST_F(ExportDialogTest, EveryFormatExportsTheWholeResultOfTheGrid)
{
    auto log = calvenor::test::connect();
    const QString since = calvenor::test::queryRows(*log, QStringLiteral("SELECT NOW(6)")).value(0);
    sqledit::DataGridFrame* frame = openGrid();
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
    QProcess pdf;
    pdf.start(QStringLiteral("pdftotext"),
              {QStringLiteral("-layout"), path(QStringLiteral("out.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(pdf.waitForFinished(120000));
    const QString pdfText = QString::fromUtf8(pdf.readAllStandardOutput());
    EXPECT_TRUE(pdfText.contains(QStringLiteral("name 1 ")) &&
                pdfText.contains(QStringLiteral("name 9999")));
    const QString clip = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(clip.contains(QStringLiteral("name 9999")));
    EXPECT_TRUE(clip.contains(QStringLiteral("name 1\t")) ||
                clip.contains(QStringLiteral("name 1")));

    // The rows came once, from the table window's own statement on a reader connection (not
    // the session's main one).
    const QStringList threads = calvenor::test::queryRows(
        *log, QStringLiteral("SELECT thread_id FROM mysql.general_log WHERE command_type = "
                             "'Query' AND argument LIKE 'select * from `exported_rows`%' AND "
                             "event_time >= '%1'")
                  .arg(since));
    ASSERT_EQ(threads.size(), 1) << threads.join(QLatin1Char(',')).toStdString();
    EXPECT_NE(threads[0], QString::number(session().threadId()));
    EXPECT_EQ(frame->tableModel()->rowCount(), kRows);
}

TEST_F(ExportDialogTest, AbortAsksOnceAndLeavesNoFile)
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
    settings.events.onExportedRecord = [&](Exporter&, int recNo) {
        if (recNo == 4000) {
            reached = true;
            while (!released)
                QThread::msleep(1);
        }
    };
    std::shared_ptr<RowSnapshot> snapshot =
        gridSnapshot(*frame->cxdbgrData(), *frame->mySqlTable());
    ExportDialog dialog(
        settings, dialogColumns(*snapshot, settings),
        [snapshot](Exporter& writer, Job&) -> std::shared_ptr<void> {
            auto s = std::make_shared<RowSnapshotSource>(snapshot);
            writer.setExportSource(SourceKind::DBGrid);
            writer.setDBGrid(s.get());
            return s;
        },
        frame);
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
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("bStart"))->isEnabled());
    }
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

} // namespace
