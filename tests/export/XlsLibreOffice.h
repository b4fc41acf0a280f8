#pragma once

// LibreOffice as an outside reader of workbooks: converted headless to CSV, one file a sheet.
#include "ExportTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace calvenor::exporter::test {

// The cells of CSV text, row by row (quoted cells may hold separators, quotes and line ends).
inline QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row.append(cell);
            cell.clear();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            row.append(cell);
            rows.append(row);
            row.clear();
            cell.clear();
            any = false;
        } else if (c != QLatin1Char('\r')) {
            cell += c;
            any = true;
        }
    }
    if (any) {
        row.append(cell);
        rows.append(row);
    }
    return rows;
}

// Every sheet of `xls` as CSV rows (UTF-8, "," and '"', raw values), one list per sheet in
// sheet order; LibreOffice runs headless with a profile of its own in `dir`.
inline QList<QList<QStringList>> libreOfficeCsv(const QString& xls, const QString& dir, int sheets)
{
    QList<QList<QStringList>> out;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    EXPECT_FALSE(soffice.isEmpty()) << "LibreOffice (libreoffice-calc-nogui) is not installed";
    if (soffice.isEmpty())
        return out;
    const QString outDir = dir + QStringLiteral("/csv");
    QDir().mkpath(outDir);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Token 12 "-1": every sheet into a file of its own, named after the sheet.
    p.start(
        soffice,
        {QStringLiteral("-env:UserInstallation=file://") + dir + QStringLiteral("/profile"),
         QStringLiteral("--headless"), QStringLiteral("--norestore"),
         QStringLiteral("--convert-to"),
         QStringLiteral(
             "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,false,false,false,-1"),
         QStringLiteral("--outdir"), outDir, xls});
    EXPECT_TRUE(p.waitForFinished(300000));
    const QByteArray log = p.readAll();
    const QString base = QFileInfo(xls).completeBaseName();
    QStringList files =
        QDir(outDir).entryList({base + QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), sheets)
        << log.toStdString() << files.join(QLatin1Char(' ')).toStdString();
    // LibreOffice names them <base>-<sheet title>.csv; keep the workbook's order.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const QString& f : files) {
        out.append(parseCsv(QString::fromUtf8(readFile(outDir + QLatin1Char('/') + f))));
    }
    return out;
}

} // namespace calvenor::exporter::test
