// Hostile values through the export dialog of a table's grid, read back by outside readers:
// the SQL script restored by the mariadb client, CSV and XML read by Python, the clipboard text
// split back into values.
#include "HostileDialog.h"

#include "../XlsLibreOffice.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

using namespace calvenor;
using namespace calvenor::exporter;
using namespace calvenor::exporter::test;

namespace {

// Runs an SQL script through the mariadb client in `database`; its error output on failure.
QString restore(const QString& script, const QString& database)
{
    const db::ConnectionParams p = calvenor::test::serverParams();
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), p.password);
    client.setProcessEnvironment(env);
    client.setStandardInputFile(script);
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--no-defaults"),
                  QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("-h"), p.server,
                  QStringLiteral("-P"), QString::number(p.port), QStringLiteral("-u"), p.user,
                  database});
    if (!client.waitForFinished(60000))
        return QStringLiteral("the client did not finish");
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        return QString::fromUtf8(client.readAllStandardError());
    return {};
}

// The columns of numbers that are not whole: the exports write them in their shortest exact
// form (no trailing zeros of the server's scale, no exponent), so they compare as exact
// decimal numbers, every digit.
bool decimalColumn(int column)
{
    const QString& name = calvenor::test::hostileColumns()[column];
    return name == QLatin1String("amount") || name == QLatin1String("ratio");
}

// Runs a reader of readers.py, the decimal columns compared as exact numbers and every other
// column as text; its error output, empty when the file read back right.
QString runReader(const QString& kind, const QString& file, const QList<QStringList>& rows,
                  const QString& dir)
{
    QJsonArray kinds;
    for (int i = 0; i < calvenor::test::hostileColumns().size(); ++i)
        kinds.append(decimalColumn(i) ? QStringLiteral("n") : QStringLiteral("s"));
    QJsonArray jsonRows;
    for (const QStringList& row : rows) {
        QJsonArray cells;
        for (const QString& c : row)
            cells.append(c.isNull() ? QJsonValue() : QJsonValue(c));
        jsonRows.append(cells);
    }
    const QString expected = dir + QStringLiteral("/expected-") + kind + QStringLiteral(".json");
    writeFile(expected, QJsonDocument(QJsonObject{{QStringLiteral("kinds"), kinds},
                                                  {QStringLiteral("rows"), jsonRows}})
                            .toJson());
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(CALVENOR_EXPORT_TESTS_DIR "/readers.py"), kind, file, expected});
    if (!p.waitForFinished(120000))
        return QStringLiteral("reader did not finish");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    return {};
}

using HostileExport = HostileDialogTest;

TEST_F(HostileExport, SqlScriptRestoresEveryValueAndNullIntoTheSourceTable)
{
    sqledit::DataGridFrame* frame = openGrid();
    ASSERT_NE(frame, nullptr);
    const QString script = path(QStringLiteral("hostile.sql"));
    exportData(*frame, [&](ExportDialog& dialog) {
        // The file starts in the user's documents folder, not beside the program.
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("edFileName"))
                        ->text()
                        .startsWith(documents + QLatin1Char('/')))
            << dialog.findChild<QLineEdit*>(QStringLiteral("edFileName"))->text().toStdString();
        dialog
            .findChild<QRadioButton*>(QStringLiteral("rbExportType%1").arg(int(ExportFormat::Sql)))
            ->click();
        // The script inserts into the table the rows came from; the NULL box is empty.
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("edSQLTableName"))->text(),
                  QStringLiteral("hostile"));
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("edSQLNullString"))->text(),
                  QString());
        const QString error = runFormat(dialog, ExportFormat::Sql, script);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    });
    const QByteArray text = readFile(script);
    EXPECT_TRUE(text.contains("INSERT INTO `hostile`")) << text.toStdString();
    EXPECT_FALSE(text.contains(",,")) << text.toStdString();

    // Restored by the mariadb client into an empty copy of the table: every row, every value.
    calvenor::test::TestDatabase target(QStringLiteral("restore"));
    target.exec(QStringLiteral("CREATE TABLE hostile LIKE `%1`.hostile").arg(m_database->name()));
    EXPECT_EQ(restore(script, target.name()), QString());
    const QList<QStringList> restored = calvenor::test::hostileRows(target.admin());
    const QList<QStringList> original = serverRows();
    ASSERT_EQ(restored.size(), calvenor::test::kHostileRows);
    for (int r = 0; r < original.size(); ++r) {
        for (int c = 0; c < original[r].size(); ++c) {
            EXPECT_EQ(restored[r][c].isNull(), original[r][c].isNull())
                << calvenor::test::hostileColumns()[c].toStdString() << " row " << r + 1;
            EXPECT_EQ(restored[r][c], original[r][c])
                << calvenor::test::hostileColumns()[c].toStdString() << " row " << r + 1;
        }
    }
}

TEST_F(HostileExport, CsvXmlAndClipboardKeepEveryValue)
{
    sqledit::DataGridFrame* frame = openGrid();
    ASSERT_NE(frame, nullptr);
    exportData(*frame, [&](ExportDialog& dialog) {
        for (const auto& [format, file] : {std::pair{ExportFormat::Csv, "hostile.csv"},
                                           std::pair{ExportFormat::Xml, "hostile.xml"},
                                           std::pair{ExportFormat::Clipboard, ""}}) {
            SCOPED_TRACE(exportTypeName(format).toStdString());
            const QString error = runFormat(dialog, format, path(QLatin1String(file)));
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
    });
    const QList<QStringList> rows = serverRows();
    EXPECT_EQ(
        runReader(QStringLiteral("csv"), path(QStringLiteral("hostile.csv")), rows, m_dir.path()),
        QString());
    QProcess lint;
    lint.start(QStringLiteral("xmllint"),
               {QStringLiteral("--noout"), path(QStringLiteral("hostile.xml"))});
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    EXPECT_EQ(
        runReader(QStringLiteral("xml"), path(QStringLiteral("hostile.xml")), rows, m_dir.path()),
        QString());

    // The clipboard's text splits back into the values (NULL as an empty value).
    const QList<QStringList> clip = parseCsv(QGuiApplication::clipboard()->text());
    ASSERT_EQ(clip.size(), rows.size() + 1) << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(clip[0], calvenor::test::hostileColumns());
    for (int r = 0; r < rows.size(); ++r) {
        QStringList got = clip[r + 1];
        QStringList expected = rows[r];
        for (int c = 0; c < expected.size() && c < got.size(); ++c) {
            if (decimalColumn(c)) {
                got[c] = canonicalDecimal(got[c]);
                expected[c] = canonicalDecimal(expected[c]);
            }
        }
        EXPECT_EQ(got, expected) << "row " << r + 1;
    }
}

} // namespace
