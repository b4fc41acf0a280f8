// Writes 65,535 rows x 9 mixed columns (integer, big integer, decimal, double, date, date-time,
// text with some quotes, separators and non-ASCII, Boolean, text with NULLs) to an XLS
// workbook, and the same rows to an XLSX workbook with libxlsxwriter in its constant-memory
// mode. Both start from the same rows as text, the form a server sends; each writer runs in a
// process of its own so that its peak memory is its own.
//
//   bench_xls [rows [folder]]     both, side by side; with a folder the last two workbooks
//                                 stay there as bench.xls and bench.xlsx
// The XLSX file is a deflate-compressed zip (libxlsxwriter has no way to store it
// uncompressed); the BIFF8 workbook is not compressed: the XLSX time includes compression.
//   bench_xls --child xls|xlsx rows file
// With XLS_BENCH_STATUS set, a child also prints its resident memory split into heap and
// mapped files (library code) when it is done.
#include "export/CallbackSource.h"
#include "export/xls/XlsExporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace calvenor::exporter;

namespace {

// The names, the types, the order of the pushes in makeRows and the cases in writeXlsx all go by
// the same column index; moving a column means changing all four.
constexpr int kColumns = 9;
const char* const kNames[kColumns] = {"id",    "big",  "amount", "ratio", "day",
                                      "stamp", "name", "flag",   "note"};
const ColumnType kTypes[kColumns] = {
    ColumnType::Integer, ColumnType::Bigint,  ColumnType::Float,
    ColumnType::Float,   ColumnType::Date,    ColumnType::DateTime,
    ColumnType::String,  ColumnType::Boolean, ColumnType::String,
};

// Row r as the server would send it; an empty text is NULL.
std::vector<QString> makeRows(int rows)
{
    // One flat list, row after row: column c of row r (from 1) lies at (r - 1) * kColumns + c, so
    // the ratio of row 2 is element 12.
    std::vector<QString> cells;
    cells.reserve(size_t(rows) * kColumns);
    for (int r = 1; r <= rows; ++r) {
        // Every seventh row gets a value above 2^53, which a double cannot hold exactly in
        // general: row 7 gives 9007199254741000. The other rows are multiplied as 64-bit numbers,
        // since the product outgrows 32 bits from row 2148 on.
        const qint64 big = (r % 7 == 0) ? 9007199254740993LL + r : qint64(r) * 1000003LL;
        cells.push_back(QString::number(r));
        cells.push_back(QString::number(big));
        // The amount is put together from two integers, so no floating-point rounding gets into
        // the text: row 205 gives 7585 and 05, that is 7585.05.
        cells.push_back(QString::number((r * 37) % 100000) + QStringLiteral(".") +
                        QString::number(r % 100).rightJustified(2, u'0'));
        cells.push_back(QString::number(r / 7.0, 'g', 15));
        // Years run from 2010 to 2024 and days stop at 28, so every date exists in every month.
        // Row 14 gives 2024-03-15.
        cells.push_back(QStringLiteral("20%1-%2-%3")
                            .arg(10 + r % 15)
                            .arg(1 + r % 12, 2, 10, QChar(u'0'))
                            .arg(1 + r % 28, 2, 10, QChar(u'0')));
        cells.push_back(QStringLiteral("2023-%1-%2 %3:%4:%5")
                            .arg(1 + r % 12, 2, 10, QChar(u'0'))
                            .arg(1 + r % 28, 2, 10, QChar(u'0'))
                            .arg(r % 24, 2, 10, QChar(u'0'))
                            .arg(r % 60, 2, 10, QChar(u'0'))
                            .arg((r * 7) % 60, 2, 10, QChar(u'0')));
        QString name = QStringLiteral("customer %1").arg(r % 5000);
        if (r % 20 == 0)
            name += QStringLiteral(" \"Grüße\"; a, b\\ c");
        cells.push_back(name);
        cells.push_back(r % 3 == 0 ? QStringLiteral("true") : QStringLiteral("false"));
        // Every tenth row has no note. This is the only column that can be empty, and so the only
        // one that yields NULL.
        cells.push_back(r % 10 == 0 ? QString() : QStringLiteral("note %1").arg(r % 977));
    }
    return cells;
}

// On Linux ru_maxrss is in KiB. It is a high-water mark that does not fall when memory is freed,
// so the cost of a step is the difference between a reading before it and one after it.
long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The value callback holds a reference to cells, which is enough because the export runs to its
// end before this function returns.
void writeXls(const std::vector<QString>& cells, int rows, const QString& path)
{
    CallbackSource source;
    for (int c = 0; c < kColumns; ++c) {
        CallbackColumn& col = source.columns().add();
        col.setColumnName(QString::fromLatin1(kNames[c]));
        col.setCaption(QString::fromLatin1(kNames[c]));
        col.setColumnType(kTypes[c]);
    }
    source.setOnGetNextRecord(
        [rows](CallbackSource&, int recNo, bool& eof) { eof = recNo >= rows; });
    source.setOnGetColumnValue(
        [&cells](CallbackSource&, int recNo, const CallbackColumn& c, QVariant& v) {
            // Record numbers start at 1 and the list at 0, hence the subtraction; size_t keeps the
            // product from overflowing an int.
            const QString& text = cells[size_t(recNo - 1) * kColumns + size_t(c.index())];
            // A null variant stands for NULL here; writeXlsx leaves the same cell out.
            v = text.isEmpty() ? QVariant() : QVariant(text);
        });
    XlsExporter x;
    x.setLocale(QLocale::c());
    x.setExportSource(SourceKind::Custom);
    x.setCustomSource(&source);
    x.setFileName(path);
    x.runExport();
}

// Serves both date columns: on a text without a time sscanf stops after the day, and the hour,
// minute and second keep the zeros they were initialised with. The seconds are a double in
// lxw_datetime, hence %lf.
lxw_datetime parseDateTime(const QString& text)
{
    lxw_datetime d{};
    const QByteArray b = text.toLatin1();
    std::sscanf(b.constData(), "%d-%d-%d %d:%d:%lf", &d.year, &d.month, &d.day, &d.hour, &d.min,
                &d.sec);
    return d;
}

void writeXlsx(const std::vector<QString>& cells, int rows, const QString& path)
{
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory and writes it out when a
    // later one begins, so cells must arrive in row order. The header comes first and the loops
    // below go row by row for that reason.
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* stamp = workbook_add_format(wb);
    format_set_num_format(stamp, "yyyy-mm-dd hh:mm:ss");
    lxw_format* number = workbook_add_format(wb);
    format_set_num_format(number, "#,##0.00");
    lxw_format* integer = workbook_add_format(wb);
    format_set_num_format(integer, "#,##0");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), kNames[c], bold);
    for (int r = 0; r < rows; ++r) {
        // Sheet row 0 holds the header, so list row r goes to sheet row r + 1.
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < kColumns; ++c) {
            const QString& text = cells[size_t(r) * kColumns + size_t(c)];
            if (text.isEmpty())
                continue;
            const QByteArray b = text.toUtf8();
            switch (c) {
            case 0:
                worksheet_write_number(ws, row, lxw_col_t(c), std::strtod(b.constData(), nullptr),
                                       integer);
                break;
            case 1: {
                const long long v = std::strtoll(b.constData(), nullptr, 10);
                // XLSX numbers are doubles, exact for every integer only up to 2^53 =
                // 9007199254740992. Values beyond that go in as text to keep all their digits,
                // which happens in every seventh row.
                if (v > 9007199254740992LL || v < -9007199254740992LL)
                    worksheet_write_string(ws, row, lxw_col_t(c), b.constData(), nullptr);
                else
                    worksheet_write_number(ws, row, lxw_col_t(c), double(v), integer);
                break;
            }
            // The format only rounds what is displayed to two decimals; the ratio is stored with
            // all the digits of its text.
            case 2:
            case 3:
                worksheet_write_number(ws, row, lxw_col_t(c), std::strtod(b.constData(), nullptr),
                                       number);
                break;
            case 4: {
                lxw_datetime d = parseDateTime(text);
                worksheet_write_datetime(ws, row, lxw_col_t(c), &d, date);
                break;
            }
            case 5: {
                lxw_datetime d = parseDateTime(text);
                worksheet_write_datetime(ws, row, lxw_col_t(c), &d, stamp);
                break;
            }
            case 7:
                worksheet_write_boolean(ws, row, lxw_col_t(c), text == QLatin1String("true"),
                                        nullptr);
                break;
            // Columns 6 and 8, the name and the note, are plain text.
            default:
                worksheet_write_string(ws, row, lxw_col_t(c), b.constData(), nullptr);
                break;
            }
        }
    }
    // Closing is what assembles and compresses the file, so it belongs to the timed part. A
    // failure ends the child with code 1, which the parent reports.
    if (workbook_close(wb) != LXW_NO_ERROR) {
        std::fprintf(stderr, "libxlsxwriter failed\n");
        std::exit(1);
    }
}

int child(const QString& kind, int rows, const QString& path)
{
    const std::vector<QString> cells = makeRows(rows);
    // Read after the rows are built, so that their memory is part of the base and not charged to
    // the writer. The timer starts later still.
    const long base = peakKiB();
    QElapsedTimer t;
    t.start();
    if (kind == QLatin1String("xls"))
        writeXls(cells, rows, path);
    else
        writeXlsx(cells, rows, path);
    const qint64 ms = t.elapsed();
    // These lines go to stderr because the parent splits stdout into fields.
    if (qEnvironmentVariableIsSet("XLS_BENCH_STATUS")) {
        QFile f(QStringLiteral("/proc/self/status"));
        f.open(QIODevice::ReadOnly);
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("Rss") || line.startsWith("VmHWM"))
                std::fprintf(stderr, "%s %s\n", qPrintable(kind), line.constData());
    }
    // The parent reads these four fields by position: milliseconds, peak before, peak after and
    // file size.
    std::printf("%lld %ld %ld %lld\n", static_cast<long long>(ms), base, peakKiB(),
                static_cast<long long>(QFileInfo(path).size()));
    return 0;
}

} // namespace

// The program plays two roles: called with --child it runs one writer and prints raw figures,
// otherwise it starts itself once per writer and round and prints the table.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3].toInt(), args[4]);
    const int rows = args.size() > 1 ? args[1].toInt() : 65535;
    // Removed with its contents when main returns, so workbooks remain only when a folder was
    // given.
    QTemporaryDir temporary;
    const QDir dir(args.size() > 2 ? args[2] : temporary.path());
    std::printf("%d rows x %d columns, writer only (rows prepared as text before timing)\n", rows,
                kColumns);
    std::printf("%-34s %9s %14s %14s %12s\n", "writer", "ms", "peak RSS KiB", "added KiB",
                "file bytes");
    // The writers take turns within each round, and each round overwrites the files of the one
    // before.
    for (int round = 0; round < 3; ++round) {
        for (const char* kind : {"xls", "xlsx"}) {
            QProcess p;
            const QString file = dir.filePath(QStringLiteral("bench.") + QString::fromLatin1(kind));
            p.start(app.applicationFilePath(),
                    {QStringLiteral("--child"), QString::fromLatin1(kind), QString::number(rows),
                     file});
            // -1 waits without a time limit, as large row counts may take long.
            p.waitForFinished(-1);
            const QStringList f =
                QString::fromLatin1(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
            // The field count also catches a child that never started, which leaves no output to
            // split.
            if (p.exitCode() != 0 || f.size() < 4) {
                std::fprintf(stderr, "%s failed: %s\n", kind, p.readAllStandardError().constData());
                return 1;
            }
            // kind[3] is the terminating zero of "xls" but the last letter of "xlsx", so it tells
            // the two apart. The added memory is the peak after minus the peak before.
            std::printf("%-34s %9s %14s %14ld %12s\n",
                        kind[3] ? "libxlsxwriter XLSX (constant mem)" : "our XLS export",
                        qPrintable(f[0]), qPrintable(f[2]), f[2].toLong() - f[1].toLong(),
                        qPrintable(f[3].trimmed()));
        }
    }
    return 0;
}
