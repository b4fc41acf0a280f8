#pragma once

// The export dialog from the grid of a table of hostile values (HostileTable.h) on the test
// server: each format chosen and started as a user does, the file read back by outside readers.
#include "DriveExportData.h"
#include "../ExportTestSupport.h"
#include "HostileTable.h"
#include "MainWindowFixture.h"

#include "export/ExportTexts.h"
#include "export/ui/ExportDialog.h"
#include "export/ui/ExportProgressWindow.h"
#include "export/ui/GridExport.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/GridExportHook.h"
#include "sqledit/ui/TableWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace calvenor::exporter::test {

// An exact decimal number's digits and exponent without leading or trailing zeros ("-15e299"
// for -1.5e300 and -1500...0); the text itself when it is no number.
inline QString canonicalDecimal(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return text;
    QString digits = m.captured(2) + m.captured(3);
    qint64 exponent = m.captured(4).toLongLong() - m.captured(3).size();
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.isEmpty())
        return QStringLiteral("0");
    while (digits.endsWith(QLatin1Char('0'))) {
        digits.chop(1);
        ++exponent;
    }
    return (m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString()) + digits +
           QLatin1Char('e') + QString::number(exponent);
}

class HostileDialogTest : public calvenor::test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (IsSkipped())
            return;
        calvenor::test::createHostileTable(*m_database);
        registerGridExport();
        ASSERT_TRUE(m_dir.isValid());
    }

    void TearDown() override
    {
        sqledit::setGridExport({});
        MainWindowFixture::TearDown();
    }

    // The data grid of the hostile table's window (or of another table's).
    sqledit::DataGridFrame* openGrid(const QString& table = QStringLiteral("hostile"))
    {
        sqledit::TableWindow* window =
            sqledit::openTableWindow(m_window->tableWindowContext(), m_database->name(), table);
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        auto* frame = window->findChild<sqledit::DataGridFrame*>();
        EXPECT_NE(frame, nullptr);
        if (frame) {
            EXPECT_TRUE(calvenor::test::waitUntil(
                [frame] { return frame->mySqlTable() && frame->mySqlTable()->isActive(); }));
        }
        return frame;
    }

    // "Export Data" of the grid; `drive` gets the dialog once it shows, then it is closed.
    static void exportData(sqledit::DataGridFrame& frame,
                           const std::function<void(ExportDialog&)>& drive)
    {
        driveExportData(frame, drive);
    }

    // Chooses a format with its button, gives the file name and presses Start; waits for the
    // run and presses the progress window's OK. Returns the run's error text.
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
        EXPECT_TRUE(calvenor::test::waitUntil(
            [&] { return error != QLatin1String("not finished"); }, 600000));
        QObject::disconnect(c);
        if (ExportProgressWindow* progress = dialog.progressWindow()) {
            if (progress->isVisible())
                progress->findChild<QPushButton*>(QStringLiteral("bButton"))->click();
        }
        return error;
    }

    // The server's rows of the hostile table.
    QList<QStringList> serverRows() { return calvenor::test::hostileRows(m_database->admin()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Not the default template: it holds the application's name, and LibreOffice takes no
    // blank in its profile's URL.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/calvenor-hostile-XXXXXX")};
};

} // namespace calvenor::exporter::test
