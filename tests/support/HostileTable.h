#pragma once

// A table of the values that writers lose most easily, for exports read back by outside
// readers: NULL in every column, the widest DECIMAL, BIGINT UNSIGNED's maximum, a BIGINT just
// above 2^53, the first and last DATE, DATETIME(6), one second after the epoch, a 20-digit
// number held as text, quotes, backslashes, tabs, CR LF, emoji and Chinese and Japanese text.
#include "TestServer.h"

#include "db/Query.h"

#include <QStringList>

namespace calvenor::test {

// Column names, in table order.
inline const QStringList& hostileColumns()
{
    static const QStringList names = {"id",   "n",     "big",   "ubig", "amount", "ratio",
                                      "born", "stamp", "clock", "flag", "digits", "txt"};
    return names;
}

inline constexpr int kHostileRows = 6;

// Creates `table` in the test database: six rows, id 1 to 6; row 3 is NULL in every column
// but id.
inline void createHostileTable(TestDatabase& db, const QString& table = QStringLiteral("hostile"))
{
    db.exec(
        QStringLiteral(
            "CREATE TABLE %1 (id INT NOT NULL PRIMARY KEY, n INT, big BIGINT, "
            "ubig BIGINT UNSIGNED, amount DECIMAL(65,30), ratio DOUBLE, born DATE, "
            "stamp DATETIME(6), clock TIME, flag TINYINT(1), digits VARCHAR(30), txt VARCHAR(400)) "
            "DEFAULT CHARSET=utf8mb4")
            .arg(table));
    db.exec(QStringLiteral(
                "INSERT INTO %1 VALUES "
                "(1, -2147483648, 9007199254740993, 18446744073709551615, "
                "'12345678901234567890123456789012345.123456789012345678901234567890', 0.1, "
                "'1000-01-01', '1970-01-01 00:00:01', '00:00:01', 1, '12345678901234567890', "
                "'O''Brien \"quoted\" `tick` back\\\\slash'),"
                "(2, 2147483647, -9223372036854775808, 0, '-99.000000000000000000000000000001', "
                "-1.5e300, '9999-12-31', '9999-12-31 23:59:59.999999', '838:59:59', 0, "
                "'00000000000000000001', 'tab\\there\\r\\nCR LF\\r\\nend'),"
                "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
                "(4, 0, 1, 1, "
                "'-99999999999999999999999999999999999.999999999999999999999999999999', 2.5, "
                "'2024-02-29', '2024-02-29 12:34:56.123456', '-838:59:59', 1, "
                "'-12345678901234567890', 'emoji \U0001F600 \u4E2D\u6587 \u65E5\u672C\u8A9E "
                "\u3072\u3089\u304C\u306A \u30AB\u30BF\u30AB\u30CA'),"
                "(5, 1, 2, 3, '0.000000000000000000000000000001', 1e-300, '1970-01-01', "
                "'1970-01-01 00:00:01.000001', '12:00:00', 0, '1e5', "
                "'comma, semi; \"quote\" line\\nbreak'),"
                "(6, -1, -2, 9007199254740993, '1234.5', -0.25, '1900-03-01', "
                "'1900-03-01 00:00:00', '00:00:00', 1, ' padded ', '')")
                .arg(table));
}

// The rows as the server gives them (text of each value, a null QString for NULL), by id.
inline QList<QStringList> hostileRows(db::Connection& connection,
                                      const QString& table = QStringLiteral("hostile"))
{
    QList<QStringList> rows;
    db::Query q(&connection);
    q.setMacroCheck(false);
    q.setFetchAll(true);
    q.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
    q.open();
    for (int r = 0; r < q.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c)
            cells.append(q.isNull(r, c) ? QString() : q.text(r, c));
        rows.append(cells);
    }
    return rows;
}

} // namespace calvenor::test
