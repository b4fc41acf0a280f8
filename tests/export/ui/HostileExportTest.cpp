// Hostile values through the export dialog of a table's grid, read back by outside readers:
// the SQL script restored by the mariadb client, CSV and XML read by Python, the clipboard text
// split back into values.
#include "HostileDialog.h"

#include "../XlsLibreOffice.h"

#include "import/ImportFormats.h"
#include "import/readers/XmlPacketImporter.h"
#include "import/readers/xls/XlsImporter.h"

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

// The server's id, digits and txt of a table, NULL as "<null>".
QStringList textColumns(db::Connection& connection, const QString& table)
{
    return calvenor::test::queryRows(
        connection, QStringLiteral("SELECT id, IFNULL(digits, '<null>'), IFNULL(txt, '<null>') "
                                   "FROM %1 ORDER BY id")
                        .arg(table));
}

// XML and XLS tell NULL from the empty text: no attribute and no cell against an empty
// attribute and an empty text cell. Outside readers find them so, and our own readers give
// them back to the server so.
TEST_F(HostileExport, XmlAndXlsKeepNullApartFromTheEmptyText)
{
    sqledit::DataGridFrame* frame = openGrid();
    ASSERT_NE(frame, nullptr);
    exportData(*frame, [&](ExportDialog& dialog) {
        for (const auto& [format, file] : {std::pair{ExportFormat::Xml, "hostile.xml"},
                                           std::pair{ExportFormat::Xls, "hostile.xls"}}) {
            SCOPED_TRACE(exportTypeName(format).toStdString());
            const QString error = runFormat(dialog, format, path(QLatin1String(file)));
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
    });
    const QByteArray xml = readFile(path(QStringLiteral("hostile.xml")));
    EXPECT_TRUE(xml.contains("<ROW id=\"3\"/>")) << xml.toStdString();

    // python3-xlrd: the text columns as they are, the others NULL or not.
    QJsonArray kinds;
    for (const QString& name : calvenor::test::hostileColumns())
        kinds.append(name == QLatin1String("digits") || name == QLatin1String("txt")
                         ? QStringLiteral("s")
                         : QStringLiteral("x"));
    QJsonArray rows;
    for (const QStringList& row : serverRows()) {
        QJsonArray cells;
        for (const QString& c : row)
            cells.append(c.isNull() ? QJsonValue() : QJsonValue(c));
        rows.append(cells);
    }
    const QString expected = path(QStringLiteral("expected-xls.json"));
    writeFile(expected, QJsonDocument(QJsonObject{{QStringLiteral("kinds"), kinds},
                                                  {QStringLiteral("rows"), rows}})
                            .toJson());
    QProcess xlrd;
    xlrd.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(CALVENOR_EXPORT_TESTS_DIR "/readers.py"), QStringLiteral("xls"),
                path(QStringLiteral("hostile.xls")), expected});
    ASSERT_TRUE(xlrd.waitForFinished(60000));
    EXPECT_EQ(xlrd.exitCode(), 0) << xlrd.readAllStandardError().toStdString();

    // Read back by our readers into a table on the server: row 3 NULL, row 6's txt empty.
    m_database->exec(QStringLiteral("CREATE TABLE back_xml (id INT PRIMARY KEY, "
                                    "digits VARCHAR(30), txt VARCHAR(400)) CHARSET utf8mb4"));
    m_database->exec(QStringLiteral("CREATE TABLE back_xls LIKE back_xml"));
    const QStringList want = {
        QStringLiteral("3|<null>|<null>"),
        QStringLiteral("6|padded|"),
    };
    auto readBack = [&](importer::Importer& reader, const QString& table) {
        std::unique_ptr<db::Connection> conn = calvenor::test::connect(m_database->name());
        db::Query query(conn.get());
        query.setMacroCheck(false);
        query.setSql(QStringLiteral("SELECT * FROM ") + table);
        query.open();
        reader.setDataSet(&query);
        reader.setFormats(importer::ImportFormats{QLocale::c()});
        reader.execute();
        EXPECT_EQ(reader.errorCount(), 0);
        const QStringList got = textColumns(m_database->admin(), table);
        ASSERT_EQ(got.size(), calvenor::test::kHostileRows) << got.join(u';').toStdString();
        EXPECT_EQ(QStringList({got[2], got[5]}), want) << got.join(u';').toStdString();
    };
    {
        SCOPED_TRACE("XML");
        importer::XmlPacketImporter reader;
        reader.setFileName(path(QStringLiteral("hostile.xml")));
        reader.setMap(
            {QStringLiteral("id=id"), QStringLiteral("digits=digits"), QStringLiteral("txt=txt")});
        readBack(reader, QStringLiteral("back_xml"));
    }
    {
        SCOPED_TRACE("XLS");
        importer::XlsImporter reader;
        reader.setFileName(path(QStringLiteral("hostile.xls")));
        reader.setSkipFirstRows(1);
        reader.setMap({QStringLiteral("id=A-COLFINISH"), QStringLiteral("digits=K-COLFINISH"),
                       QStringLiteral("txt=L-COLFINISH")});
        readBack(reader, QStringLiteral("back_xls"));
    }
}

// dBASE fields hold every value: a numeric field widens to the digits of its values, a column
// of values no numeric field holds (DECIMAL(65,30), 1e-300), a DATETIME with times and a text
// longer than a character field become character and memo fields. python3-dbf reads them back
// exactly.
TEST_F(HostileExport, DbfFieldsHoldEveryValueExactly)
{
    m_database->execAll({
        QStringLiteral("CREATE TABLE wide (id INT PRIMARY KEY, amount DECIMAL(65,30), "
                       "tiny DECIMAL(65,30), price DOUBLE, ratio DOUBLE, born DATE, "
                       "stamp DATETIME, note VARCHAR(300))"),
        QStringLiteral(
            "INSERT INTO wide VALUES "
            "(1, '12345678901234567890123456789012345.123456789012345678901234567890', "
            "-1e-30, 3.14159, 1e-300, '1000-01-01', '2024-02-29 12:34:56', REPEAT('x', 300)),"
            "(2, -0.5, 0, 1e-7, -1.5e300, '9999-12-31', '1970-01-01 00:00:00', 'short'),"
            "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(4, 0, 1, 123456789.125, 0.1, '2024-02-29', '2000-01-01 00:00:01', '')"),
    });
    sqledit::DataGridFrame* frame = openGrid(QStringLiteral("wide"));
    ASSERT_NE(frame, nullptr);
    const QString file = path(QStringLiteral("wide.dbf"));
    exportData(*frame, [&](ExportDialog& dialog) {
        const QString error = runFormat(dialog, ExportFormat::Dbf, file);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    });
    // The fields as the header declares them: name, type, width, decimals.
    const QByteArray dbf = readFile(file);
    ASSERT_GT(dbf.size(), 32 + 8 * 32);
    QStringList fields;
    for (int i = 0; i < 8; ++i) {
        const QByteArray d = dbf.mid(32 + 32 * i, 32);
        fields.append(QStringLiteral("%1 %2 %3 %4")
                          .arg(QString::fromLatin1(d.left(10).constData()))
                          .arg(QLatin1Char(d[11]))
                          .arg(quint8(d[16]))
                          .arg(quint8(d[17])));
    }
    EXPECT_EQ(fields, QStringList({"ID N 11 0", "AMOUNT C 66 0", "TINY C 33 0", "PRICE N 17 7",
                                   "RATIO C 8 0", "BORN D 8 0", "STAMP C 19 0", "NOTE M 10 0"}));

    QJsonArray rows;
    for (const QString& row : calvenor::test::queryRows(
             m_database->admin(),
             QStringLiteral("SELECT id, IFNULL(amount, '<null>'), IFNULL(tiny, '<null>'), "
                            "IFNULL(price, '<null>'), IFNULL(ratio, '<null>'), "
                            "IFNULL(born, '<null>'), IFNULL(stamp, '<null>'), "
                            "IFNULL(note, '<null>') FROM wide ORDER BY id"))) {
        QJsonArray cells;
        for (const QString& c : row.split(QLatin1Char('|')))
            cells.append(c == QLatin1String("<null>") ? QJsonValue() : QJsonValue(c));
        rows.append(cells);
    }
    const QString expected = path(QStringLiteral("expected-dbf.json"));
    writeFile(expected,
              QJsonDocument(QJsonObject{{QStringLiteral("kinds"),
                                         QJsonArray{"i", "n", "n", "f", "n", "d", "s", "m"}},
                                        {QStringLiteral("rows"), rows}})
                  .toJson());
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(CALVENOR_EXPORT_TESTS_DIR "/readers.py"), QStringLiteral("dbf"),
                  file, expected});
    ASSERT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
}

} // namespace
