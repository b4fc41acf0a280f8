// bench_xls_read generate FILE ROWS: writes a workbook of ROWS rows and 9 columns (numbers, texts,
// dates, date-times, booleans) with the program's XLS writer.
// bench_xls_read read FILE: imports every cell of the first sheet through the Excel reader into
// rows handed to the host; prints the row count, the count of cells that hold a value (below the
// header row), a checksum of the values, the time of the read itself (without the process's
// start-up) and the memory it added (peak resident size during the read over the size before).
// bench_xls_read dump FILE: the same import, untimed, printing every value that is not empty as
// "row<TAB>column<TAB>text" (the sheet's row and column from 0; dates as yyyy-mm-dd hh:nn:ss).
#include "export/CallbackSource.h"
#include "export/xls/XlsExporter.h"
#include "import/readers/xls/XlsImporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>

#include <cstdio>
#include <cstring>

using namespace calvenor;

namespace {

int generate(const QString& path, int rows)
{
    using exporter::CallbackColumn;
    using exporter::CallbackSource;
    using exporter::ColumnType;
    const ColumnType types[] = {ColumnType::Integer, ColumnType::String,   ColumnType::Float,
                                ColumnType::Date,    ColumnType::DateTime, ColumnType::Boolean,
                                ColumnType::String,  ColumnType::Float,    ColumnType::Integer};
    CallbackSource source;
    for (int i = 0; i < 9; ++i) {
        CallbackColumn& c = source.columns().add();
        c.setColumnName(QStringLiteral("c%1").arg(i + 1));
        c.setCaption(c.columnName());
        c.setColumnType(types[i]);
    }
    source.setOnGetNextRecord(
        [rows](CallbackSource&, int recNo, bool& eof) { eof = recNo >= rows; });
    source.setOnGetColumnValue([](CallbackSource&, int recNo, const CallbackColumn& column,
                                  QVariant& value) {
        switch (column.index()) {
        case 0:
            value = recNo;
            break;
        case 1:
            value = QStringLiteral("name %1").arg(recNo % 5000);
            break;
        case 2:
            value = recNo * 0.25 - 1000;
            break;
        case 3:
            value = QStringLiteral("2024-%1-%2")
                        .arg(1 + recNo % 12, 2, 10, QLatin1Char('0'))
                        .arg(1 + recNo % 28, 2, 10, QLatin1Char('0'));
            break;
        case 4:
            value = QStringLiteral("2001-02-03 04:%1:06").arg(recNo % 60, 2, 10, QLatin1Char('0'));
            break;
        case 5:
            value = recNo % 2 ? QStringLiteral("true") : QStringLiteral("false");
            break;
        case 6:
            value = QStringLiteral("Grüße %1").arg(recNo);
            break;
        case 7:
            value = recNo / 7.0;
            break;
        default:
            value = -recNo;
            break;
        }
    });
    exporter::XlsExporter x;
    x.setLocale(QLocale::c());
    x.setExportSource(exporter::SourceKind::Custom);
    x.setCustomSource(&source);
    x.setFileName(path);
    x.runExport();
    return 0;
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long long statusKib(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key)) + 1)
                .trimmed()
                .split(' ')
                .value(0)
                .toLongLong();
    }
    return 0;
}

// Starts the peak resident size anew from the current size.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Dates and numbers in one fixed form, whatever the system's locale.
importer::ImportFormats fixedFormats()
{
    importer::ImportFormats f(QLocale::c());
    f.decimalSeparator = u'.';
    f.dateSeparator = u'-';
    f.timeSeparator = u':';
    f.shortDateFormat = QStringLiteral("yyyy/mm/dd");
    f.longTimeFormat = QStringLiteral("hh:nn:ss");
    return f;
}

int read(const QString& path, bool dump)
{
    importer::XlsImporter reader;
    reader.setFormats(fixedFormats());
    reader.setImportDestination(importer::DestinationKind::UserDefined);
    reader.setFileName(path);
    QStringList map;
    for (int i = 0; i < 9; ++i)
        map.append(QStringLiteral("c%1=%2-COLFINISH").arg(i + 1).arg(QChar(u'A' + i)));
    reader.setMap(map);
    reader.setSkipFirstRows(1);
    long long rows = 0;
    long long cells = 0;
    quint64 sum = 0;
    // The row is only read here: through a const view, so that no look at a column goes through
    // the list's check for a copy to detach.
    reader.onUserDefinedImport = [&](importer::Importer&, const importer::ImportRow& row) {
        ++rows;
        for (int i = 0; i < row.count(); ++i) {
            const QString& value = row[i].value;
            sum += quint64(value.size());
            cells += value.isEmpty() ? 0 : 1;
            if (dump && !value.isEmpty())
                std::printf("%lld\t%d\t%s\n", rows, i, value.toUtf8().constData());
        }
    };
    if (dump) {
        reader.execute();
        return 0;
    }
    resetPeak();
    const long long before = statusKib("VmRSS");
    QElapsedTimer timer;
    timer.start();
    reader.execute();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const long long added = statusKib("VmHWM") - before;
    std::printf("%lld rows, %lld cells, %llu characters; read in %.1f ms, %lld KiB added\n", rows,
                cells, static_cast<unsigned long long>(sum), ms, added);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("generate"))
        return generate(args[2], args[3].toInt());
    if (args.size() >= 3 && (args[1] == QLatin1String("read") || args[1] == QLatin1String("dump")))
        return read(args[2], args[1] == QLatin1String("dump"));
    std::fprintf(stderr, "usage: bench_xls_read generate FILE ROWS | read FILE | dump FILE\n");
    return 2;
}
