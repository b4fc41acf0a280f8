// bench_import_csv generate FILE ROWS   writes a CSV file of ROWS rows (id, name, amount, date)
//                                       and prints "ROWS SUM": SUM is what the server gives for
//                                       SUM(CRC32(CONCAT_WS('|', id, name, amount, created)))
//                                       over the rows once they are imported
// bench_import_csv import FILE DB TABLE imports it in Insert All mode into DB.TABLE
// bench_import_csv wizard FILE DB TABLE the same through the import wizard's run (its settings,
//                                       a worker thread with its own connection, progress
//                                       messages to the main thread); prints the longest time
//                                       the main thread's event loop was kept from running
// The server account comes from CALVENOR_TEST_HOST, _PORT, _USER and _PASSWORD.
#include "BenchServer.h"
#include "import/ImportWizardRun.h"
#include "import/readers/TextImporter.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>

#include <array>
#include <cstdio>

using namespace calvenor;

namespace {

// CRC-32 (the polynomial of zlib and of the server's CRC32()).
quint32 crc32(const QByteArray& bytes)
{
    // The lambda fills the table on the first call only; later calls reuse the static array.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            // One shift for each bit of the index, lowest bit first. For i = 128 seven plain
            // shifts bring the bit down to 1 and the eighth applies the polynomial, so t[128] is
            // 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFU;
    for (const char ch : bytes)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    // The register starts as all ones and is inverted at the end, so empty input gives 0.
    return c ^ 0xFFFFFFFFU;
}

// The seed is fixed, so the same ROWS gives the same file and the same sum on each run. The sum
// matches the server's only while the text hashed here is exactly how the server prints the stored
// values: two decimals in the amount, zero-padded dates.
int generate(const QString& path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    QByteArray block;
    quint64 seed = 12345;
    quint64 sum = 0;
    for (int i = 1; i <= rows; ++i) {
        // A linear congruential step that relies on unsigned 64-bit wraparound. The low bits of
        // such a generator repeat quickly, so the amount is taken from the high ones.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // From 0 to 9999999, which makes amounts from 0.00 to 99999.99.
        const quint64 cents = (seed >> 33) % 10000000;
        const QByteArray id = QByteArray::number(i);
        const QByteArray name =
            "name " + QByteArray::number(i) + ", the " + QByteArray::number(seed % 997) + "th";
        // Built from whole cents, so no floating-point rounding gets in. The padding matters: 1205
        // cents become 12.05, not 12.5.
        const QByteArray amount = QByteArray::number(cents / 100) + '.' +
                                  QByteArray::number(cents % 100).rightJustified(2, '0');
        // Years run from 2010 to 2024 and days stop at 28, so the date exists in every month. Row
        // 1 gets 2011-02-02.
        const QByteArray date = "20" + QByteArray::number(10 + i % 15) + '-' +
                                QByteArray::number(1 + i % 12).rightJustified(2, '0') + '-' +
                                QByteArray::number(1 + i % 28).rightJustified(2, '0');
        // The name holds a comma and so has to be quoted; it never holds a quote itself, so
        // nothing needs escaping. There is no header line.
        block += id + ",\"" + name + "\"," + amount + ',' + date + '\n';
        // Hashes the bare values joined by '|', without the CSV quotes. 64 bits hold the total for
        // any int number of rows.
        sum += crc32(id + '|' + name + '|' + amount + '|' + date);
        // Writes out about 1 MiB at a time, so memory stays level however many rows are asked for.
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    std::printf("%d %llu\n", rows, static_cast<unsigned long long>(sum));
    return 0;
}

// Runs the text importer directly on this thread, with an open query on the destination table as
// its data set.
int import(const QString& path, const QString& database, const QString& table)
{
    const db::ConnectionParams p = bench::benchServerParams(database);
    db::Connection connection;
    connection.setParams(p);
    connection.open();
    db::Query query(&connection);
    query.setSql(QStringLiteral("SELECT * FROM ") + db::quoteIdentifier(table));
    query.open();

    importer::TextImporter reader;
    reader.setDataSet(&query);
    reader.setFileName(path);
    reader.setComma(QLatin1Char(','));
    reader.setQuote(QLatin1Char('"'));
    // Pairs each table column with its position in the file, counted from 1, in the order generate
    // writes them.
    reader.setMap({QStringLiteral("id=1"), QStringLiteral("name=2"), QStringLiteral("amount=3"),
                   QStringLiteral("created=4")});
    importer::ImportFormats& f = reader.formats();
    f.decimalSeparator = QLatin1Char('.');
    f.thousandSeparator = QLatin1Char(',');
    // Here mm is the month, as in the dates generate writes; in Qt's own date formats it would
    // mean minutes.
    f.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    f.dateSeparator = QLatin1Char('-');
    reader.setImportMode(importer::ImportMode::InsertAll);

    // Started after the connection and query are open, so the rate covers the import alone.
    QElapsedTimer timer;
    timer.start();
    reader.execute();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%s in %.2f s (%.0f rows/s)\n", qPrintable(reader.resultText()), seconds,
                reader.processedCount() / seconds);
    // Succeeds only if every processed row was inserted and there was at least one; an import of
    // nothing counts as a failure.
    return reader.insertedCount() == reader.processedCount() && reader.processedCount() > 0 ? 0 : 1;
}

int wizard(const QString& path, const QString& database, const QString& table)
{
    const db::ConnectionParams p = bench::benchServerParams(database);
    // The destination's columns, as the wizard takes them from the grid's query.
    QStringList columns;
    {
        db::Connection connection;
        connection.setParams(p);
        connection.open();
        db::Query query(&connection);
        // LIMIT 0 returns the column names without reading rows.
        query.setSql(QStringLiteral("SELECT * FROM ") + db::quoteIdentifier(table) +
                     QStringLiteral(" LIMIT 0"));
        query.open();
        for (const db::Field& f : query.fields())
            columns.append(f.name);
    }
    importer::ImportWizardSettings settings;
    settings.allowedImports = importer::AllowedImports::all();
    settings.fileName = path;
    importer::ImportWizardModel model(settings, columns);
    model.setImportType(importer::SourceType::Csv);
    model.setSourceFileName(path);
    model.setComma(QLatin1Char(','));
    model.setQuote(QLatin1Char('"'));
    model.csvAutoFill(int(columns.size()));
    model.baseFormats.decimalSeparator = QLatin1Char('.');
    model.baseFormats.thousandSeparator = QLatin1Char(',');
    model.baseFormats.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    model.baseFormats.dateSeparator = QLatin1Char('-');

    importer::ImportWizardRun::Target target{p, database, table};
    importer::ImportWizardRun run(model, target);
    qint64 messages = 0;
    QObject::connect(&run, &importer::ImportWizardRun::message, [&](int, qint64) { ++messages; });
    QObject::connect(&run, &importer::ImportWizardRun::records,
                     [&](qint64, qint64, qint64, qint64, qint64) { ++messages; });
    // The main thread's event loop ticks every 10 ms; the longest gap is how long it was kept
    // from running.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    // restart() returns the time since the previous tick and begins the next gap. An idle loop
    // therefore shows about 10 ms, not 0.
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
    QString error;
    // Connected before the run starts; quitting here is what lets exec() below return. An empty
    // text means success.
    QObject::connect(&run, &importer::ImportWizardRun::finished, [&](const QString& e) {
        error = e;
        QCoreApplication::quit();
    });
    QElapsedTimer timer;
    timer.start();
    // Has to run before the first tick, since restart() on a timer never started is undefined.
    sinceTick.start();
    ticker.start();
    run.start();
    QCoreApplication::exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d rows imported through the wizard's run in %.2f s (%.0f rows/s), %lld "
                "progress messages, main thread blocked at most %lld ms\n",
                run.inserted(), seconds, run.inserted() / seconds, static_cast<long long>(messages),
                static_cast<long long>(longestGap));
    // The same rule as in import: all processed rows inserted, and at least one.
    return run.inserted() == run.processed() && run.processed() > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    try {
        // A ROWS that is not a number converts to 0, which leaves an empty file and prints "0 0".
        if (mode == QLatin1String("generate") && argc == 4)
            return generate(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
        if (mode == QLatin1String("wizard") && argc == 5) {
            return wizard(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]));
        }
        if (mode == QLatin1String("import") && argc == 5) {
            return import(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]));
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Reached by an unknown mode and also by a known one with the wrong number of arguments.
    // Status 2 keeps this apart from a failed run, which returns 1.
    std::fprintf(stderr,
                 "usage: %s generate FILE ROWS | import FILE DB TABLE | wizard FILE DB TABLE\n",
                 argv[0]);
    return 2;
}
