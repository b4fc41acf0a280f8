// bench_import_csv generate FILE ROWS   writes a CSV file of ROWS rows (id, name, amount, date)
// bench_import_csv import FILE DB TABLE imports it in Insert All mode into DB.TABLE
// The server account comes from CALVENOR_TEST_HOST, _PORT, _USER and _PASSWORD.
#include "BenchServer.h"
#include "import/readers/TextImporter.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace calvenor;

namespace {

int generate(const QString& path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    QByteArray block;
    quint64 seed = 12345;
    for (int i = 1; i <= rows; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const quint64 cents = (seed >> 33) % 10000000;
        block += QByteArray::number(i) + ",\"name " + QByteArray::number(i) + ", the " +
                 QByteArray::number(seed % 997) + "th\"," + QByteArray::number(cents / 100) + '.' +
                 QByteArray::number(cents % 100).rightJustified(2, '0') + ",20" +
                 QByteArray::number(10 + i % 15) + '-' +
                 QByteArray::number(1 + i % 12).rightJustified(2, '0') + '-' +
                 QByteArray::number(1 + i % 28).rightJustified(2, '0') + '\n';
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return 0;
}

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
    reader.setMap({QStringLiteral("id=1"), QStringLiteral("name=2"), QStringLiteral("amount=3"),
                   QStringLiteral("created=4")});
    importer::ImportFormats& f = reader.formats();
    f.decimalSeparator = QLatin1Char('.');
    f.thousandSeparator = QLatin1Char(',');
    f.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    f.dateSeparator = QLatin1Char('-');
    reader.setImportMode(importer::ImportMode::InsertAll);

    QElapsedTimer timer;
    timer.start();
    reader.execute();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%s in %.2f s (%.0f rows/s)\n", qPrintable(reader.resultText()), seconds,
                reader.processedCount() / seconds);
    return reader.insertedCount() == reader.processedCount() && reader.processedCount() > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    try {
        if (mode == QLatin1String("generate") && argc == 4)
            return generate(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
        if (mode == QLatin1String("import") && argc == 5) {
            return import(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]));
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s generate FILE ROWS | import FILE DB TABLE\n", argv[0]);
    return 2;
}
