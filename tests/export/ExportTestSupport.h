#pragma once

#include "export/ZIvivid3CustomSource.h"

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
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}

namespace calvenor::exporter::test {

// Short names of the column types, for tables of rows in tests.
namespace coltype {
inline constexpr auto I = TZIvividColType::ectInteger;
inline constexpr auto BI = TZIvividColType::ectBigint;
inline constexpr auto F = TZIvividColType::ectFloat;
inline constexpr auto D = TZIvividColType::ectDate;
inline constexpr auto DT = TZIvividColType::ectDateTime;
inline constexpr auto T = TZIvividColType::ectTime;
inline constexpr auto S = TZIvividColType::ectString;
inline constexpr auto B = TZIvividColType::ectBoolean;
} // namespace coltype

// A custom row source over fixed rows: record n (from 1) is rows[n - 1].
struct Rows
{
    QList<std::pair<QString, TZIvividColType>> columns;
    QList<QVariantList> rows;
};

inline std::unique_ptr<TqeCustomSource> makeSource(const Rows& table)
{
    auto source = std::make_unique<TqeCustomSource>();
    for (const auto& [name, type] : table.columns) {
        TqeCustomColumn& c = source->columns().add();
        c.setColumnName(name);
        c.setCaption(name);
        c.setColumnType(type);
    }
    const QList<QVariantList> rows = table.rows;
    source->setOnGetNextRecord([rows](TqeCustomSource&, int recNo, bool& eof) {
        eof = recNo >= rows.size();
    });
    source->setOnGetColumnValue(
        [rows](TqeCustomSource&, int recNo, const TqeCustomColumn& column, QVariant& value) {
            value = rows.value(recNo - 1).value(column.index());
        });
    return source;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace calvenor::exporter::test
