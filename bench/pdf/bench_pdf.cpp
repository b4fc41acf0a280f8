// Writes ROWS rows of six columns to PDF with the PDF writer, or the same rows as CSV for an
// outside converter, and prints one line of figures.
//   bench_pdf pdf ROWS FILE
//   bench_pdf csv ROWS FILE

#include "export/CallbackSource.h"
#include "export/writers/PdfExporter.h"
#include "platform/Error.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstring>

using namespace calvenor::exporter;

namespace {

// The text depends on row and column alone, so both modes write the same values. Row 7 gives 7, 顧客
// 7 お客様, 1.0000, 2020-01-08, Straße 7 (Köln) and 8.75.
QString cell(int row, int column)
{
    switch (column) {
    case 0:
        return QString::number(row);
    case 1: {
        // Latin, Greek, Cyrillic and CJK names in turn: the text that needs fonts beyond the
        // standard ones, embedded.
        static const QString names[] = {QStringLiteral("customer name %1"),
                                        QStringLiteral("πελάτης %1"), QStringLiteral("клиент %1"),
                                        QStringLiteral("顧客 %1 お客様")};
        // The index stays within the array as long as row is not negative; row 5 takes the Greek
        // name.
        return names[row % 4].arg(row);
    }
    case 2:
        return QString::number(row / 7.0, 'f', 4);
    case 3:
        // The day runs from 01 to 28: row 27 gives 28 and row 28 starts again at 01.
        return QStringLiteral("2020-01-%1").arg(row % 28 + 1, 2, 10, QLatin1Char('0'));
    case 4:
        return QStringLiteral("Straße %1 (Köln)").arg(row % 1000);
    default:
        // The remainder is taken before the product, so row 250 gives 50 * 1.25 = 62.50 and no
        // price exceeds 123.75.
        return QString::number(row % 100 * 1.25, 'f', 2);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_pdf pdf|csv ROWS FILE\n");
        return 2;
    }
    const int rows = std::atoi(argv[2]);
    const QString file = QString::fromLocal8Bit(argv[3]);
    QElapsedTimer timer;
    // The clock starts before the mode is looked at, so opening the CSV file or setting up the
    // exporter counts in the figure.
    timer.start();
    if (!std::strcmp(argv[1], "csv")) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write("id,name,amount,created,street,price\n");
        for (int r = 1; r <= rows; ++r) {
            QStringList cells;
            // Only the street is quoted. No text from cell() holds a comma or a quote, so nothing
            // has to be doubled.
            for (int c = 0; c < 6; ++c)
                cells.append(c == 4 ? QLatin1Char('"') + cell(r, c) + QLatin1Char('"')
                                    : cell(r, c));
            out.write(cells.join(QLatin1Char(',')).toUtf8() + '\n');
        }
        std::printf("csv rows=%d ms=%.1f\n", rows, timer.nsecsElapsed() / 1e6);
        return 0;
    }
    try {
        CallbackSource source;
        const char* names[] = {"id", "name", "amount", "created", "street", "price"};
        // cell() returns text for every column; id alone is declared a number.
        const ColumnType types[] = {ColumnType::Integer, ColumnType::String, ColumnType::String,
                                    ColumnType::String,  ColumnType::String, ColumnType::String};
        for (int c = 0; c < 6; ++c) {
            CallbackColumn& column = source.columns().add();
            column.setColumnName(QLatin1String(names[c]));
            column.setCaption(QLatin1String(names[c]));
            column.setColumnType(types[c]);
        }
        source.setOnGetNextRecord(
            [rows](CallbackSource&, int recNo, bool& eof) { eof = recNo >= rows; });
        // column.index() is the position in which the loop above added the column, so that order
        // must match the cases of cell().
        source.setOnGetColumnValue([](CallbackSource&, int recNo, const CallbackColumn& column,
                                      QVariant& value) { value = cell(recNo, column.index()); });
        PdfExporter e;
        e.setLocale(QLocale::c());
        e.setExportSource(SourceKind::Custom);
        // The exporter gets a pointer to source, which is declared first and so is destroyed after
        // it.
        e.setCustomSource(&source);
        // Each width is tied to its column by the name set above; renaming a column means changing
        // its entry here too.
        e.setColumnsWidth({QStringLiteral("id=7"), QStringLiteral("name=20"),
                           QStringLiteral("amount=10"), QStringLiteral("created=10"),
                           QStringLiteral("street=16"), QStringLiteral("price=7")});
        e.setFileName(file);
        e.runExport();
    } catch (const calvenor::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("pdf rows=%d ms=%.1f\n", rows, timer.nsecsElapsed() / 1e6);
    return 0;
}
