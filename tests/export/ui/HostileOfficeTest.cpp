// Hostile values through the export dialog of a table's grid into the spreadsheet formats
// (XLS, SYLK, DIF), read back by LibreOffice headless.
#include "HostileDialog.h"

#include "../XlsLibreOffice.h"

#include <QStandardPaths>
#include <QUrl>

#include <cmath>

using namespace calvenor;
using namespace calvenor::exporter;
using namespace calvenor::exporter::test;

namespace {

// Converts `files` to CSV with LibreOffice headless (`filter` as the input filter when given);
// the rows of each file's first sheet, by file.
QList<QList<QStringList>> officeRows(const QStringList& files, const QString& dir,
                                     const QString& filter = {})
{
    QList<QList<QStringList>> out;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    EXPECT_FALSE(soffice.isEmpty()) << "LibreOffice (libreoffice-calc-nogui) is not installed";
    if (soffice.isEmpty())
        return out;
    const QString outDir = dir + QStringLiteral("/csv");
    QDir().mkpath(outDir);
    QStringList args{
        QStringLiteral("-env:UserInstallation=") +
            QUrl::fromLocalFile(dir + QStringLiteral("/profile")).toString(QUrl::FullyEncoded),
        QStringLiteral("--headless"), QStringLiteral("--norestore")};
    if (!filter.isEmpty())
        args << QStringLiteral("--infilter=") + filter;
    args << QStringLiteral("--convert-to")
         << QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033")
         << QStringLiteral("--outdir") << outDir << files;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, args);
    EXPECT_TRUE(p.waitForFinished(300000));
    const QByteArray log = p.readAll();
    for (const QString& f : files) {
        const QString csv =
            outDir + QLatin1Char('/') + QFileInfo(f).completeBaseName() + QStringLiteral(".csv");
        EXPECT_TRUE(QFile::exists(csv)) << log.toStdString();
        out.append(parseCsv(QString::fromUtf8(readFile(csv))));
    }
    return out;
}

int column(const char* name)
{
    return int(calvenor::test::hostileColumns().indexOf(QLatin1String(name)));
}

using HostileOffice = HostileDialogTest;

TEST_F(HostileOffice, SpreadsheetFormatsKeepEveryValueTheyCanHold)
{
    sqledit::DataGridFrame* frame = openGrid();
    ASSERT_NE(frame, nullptr);
    exportData(*frame, [&](ExportDialog& dialog) {
        for (const auto& [format, file] : {std::pair{ExportFormat::Xls, "hostile.xls"},
                                           std::pair{ExportFormat::Sylk, "hostile-sylk.slk"},
                                           std::pair{ExportFormat::Dif, "hostile.dif"}}) {
            SCOPED_TRACE(exportTypeName(format).toStdString());
            const QString error = runFormat(dialog, format, path(QLatin1String(file)));
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
    });
    const QList<QStringList> rows = serverRows();
    // The files as LibreOffice reads them: the workbook and the SYLK file in one start; DIF
    // has no place for a character set, so it is read as the UTF-8 it is written in.
    const QList<QList<QStringList>> sheets =
        officeRows({path(QStringLiteral("hostile.xls")), path(QStringLiteral("hostile-sylk.slk"))},
                   m_dir.path());
    const QList<QList<QStringList>> dif =
        officeRows({path(QStringLiteral("hostile.dif"))}, m_dir.path(), QStringLiteral("DIF:76"));
    ASSERT_EQ(sheets.size(), 2);
    ASSERT_EQ(dif.size(), 1);
    const QList<QStringList>& xls = sheets[0];
    const QList<QStringList>& slk = sheets[1];
    for (const auto* read : {&xls, &slk, &dif[0]})
        ASSERT_EQ(read->size(), calvenor::test::kHostileRows + 1);
    auto cell = [](const QList<QStringList>& read, int id, const char* name) {
        return read[id].value(column(name));
    };

    // XLS: numbers a double cannot hold keep every digit; dates read back to the second;
    // dates before the workbook's first day stay text.
    // Numbers compare as exact decimals: a reader shows 1E-30 for 0.000...001 and leaves off
    // the trailing zeros of the server's scale.
    for (int id : {1, 2, 4, 5}) {
        EXPECT_EQ(canonicalDecimal(cell(xls, id, "amount")),
                  canonicalDecimal(rows[id - 1][column("amount")]))
            << id;
        EXPECT_EQ(cell(xls, id, "digits"), rows[id - 1][column("digits")]) << id;
    }
    EXPECT_EQ(cell(xls, 1, "ubig"), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(cell(xls, 1, "big"), QStringLiteral("9007199254740993"));
    EXPECT_EQ(cell(xls, 6, "ubig"), QStringLiteral("9007199254740993"));
    EXPECT_EQ(cell(xls, 1, "stamp"), QStringLiteral("1970-01-01 00:00:01"));
    EXPECT_EQ(cell(xls, 1, "born"), QStringLiteral("1000-01-01"));
    EXPECT_EQ(cell(xls, 2, "born"), QStringLiteral("9999-12-31"));
    EXPECT_EQ(cell(xls, 4, "txt"), rows[3][column("txt")]);

    // SYLK: line breaks and semicolons inside a value (CR LF reads back as one line end).
    for (int id : {1, 2, 4, 5}) {
        QString want = rows[id - 1][column("txt")];
        want.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(cell(slk, id, "txt"), want) << id;
    }

    // DIF: NULL is empty, not an error value; wide numbers keep their digits; text keeps its
    // characters; a date is a serial that reads back as the same second.
    for (const QString& v : dif[0][3].mid(1))
        EXPECT_EQ(v, QString());
    EXPECT_EQ(cell(dif[0], 1, "ubig"), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(cell(dif[0], 1, "big"), QStringLiteral("9007199254740993"));
    EXPECT_EQ(canonicalDecimal(cell(dif[0], 1, "amount")),
              canonicalDecimal(rows[0][column("amount")]));
    EXPECT_EQ(canonicalDecimal(cell(dif[0], 2, "amount")),
              canonicalDecimal(rows[1][column("amount")]));
    EXPECT_EQ(cell(dif[0], 4, "txt"), rows[3][column("txt")]);
    bool ok = false;
    const double serial = cell(dif[0], 1, "stamp").toDouble(&ok);
    ASSERT_TRUE(ok) << cell(dif[0], 1, "stamp").toStdString();
    EXPECT_EQ(std::floor(serial), 25569);
    EXPECT_EQ(int((serial - std::floor(serial)) * 86400), 1);
}

} // namespace
