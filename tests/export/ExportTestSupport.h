/*
 * Turns literal rows into a callback-driven row source, and reads and writes whole files as bytes,
 * so a test can feed an export and compare its output. Column order in the table fixes the index
 * by which cells are later looked up. The printers only affect how failed assertions display Qt
 * strings.
 */
#pragma once

#include "export/CallbackSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <ostream>
#include <utility>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// Both overloads sit in the global namespace beside the Qt types, where GoogleTest's
// argument-dependent lookup finds them.
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}

namespace calvenor::exporter::test {

// Short names of the column types, for tables of rows in tests.
namespace coltype {
inline constexpr auto I = ColumnType::Integer;
inline constexpr auto BI = ColumnType::Bigint;
inline constexpr auto F = ColumnType::Float;
inline constexpr auto D = ColumnType::Date;
inline constexpr auto DT = ColumnType::DateTime;
inline constexpr auto T = ColumnType::Time;
inline constexpr auto S = ColumnType::String;
inline constexpr auto B = ColumnType::Boolean;
} // namespace coltype

// A custom row source over fixed rows: record n (from 1) is rows[n - 1].
struct Rows
{
    QList<std::pair<QString, ColumnType>> columns;
    QList<QVariantList> rows;
};

inline std::unique_ptr<CallbackSource> makeSource(const Rows& table)
{
    auto source = std::make_unique<CallbackSource>();
    for (const auto& [name, type] : table.columns) {
        CallbackColumn& c = source->columns().add();
        c.setColumnName(name);
        c.setCaption(name);
        c.setColumnType(type);
    }
    // The lambdas capture this copy by value, so the source can outlive the table passed in.
    const QList<QVariantList> rows = table.rows;
    source->setOnGetNextRecord(
        [rows](CallbackSource&, int recNo, bool& eof) { eof = recNo >= rows.size(); });
    // With two rows, eof above turns true at recNo 2, while here recNo 2 reads rows[1]. A row
    // shorter than the column list yields an invalid QVariant, not an out-of-range access.
    source->setOnGetColumnValue(
        [rows](CallbackSource&, int recNo, const CallbackColumn& column, QVariant& value) {
            value = rows.value(recNo - 1).value(column.index());
        });
    return source;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unopenable file and an empty one give the same result.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // WriteOnly truncates, so earlier content is replaced.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace calvenor::exporter::test
