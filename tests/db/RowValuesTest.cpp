/*
 * Checks that a Row keeps raw cells exactly, with NULL distinct from empty, and that cells convert
 * to Qt values and back without loss. The conversions take a Field along with the bytes, because
 * the same bytes mean different things for different server types; fieldOf builds that Field.
 * Where a Qt type cannot hold a value exactly, the expected result is the server's text.
 */
#include "db/Row.h"
#include "db/Values.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace calvenor::db;

TEST(Row, KeepsNullEmptyAndBytes)
{
    // Cells 1 and 2 both have length 0, so the null pointer alone marks NULL. The last cell has a
    // zero byte inside, so its end is known only from the length 3.
    const char* cells[] = {"abc", nullptr, "", "a\0b"};
    unsigned long lengths[] = {3, 0, 0, 3};
    Row row(cells, lengths, 4);
    EXPECT_EQ(row.cell(0), QByteArrayView("abc"));
    EXPECT_TRUE(row.isNull(1));
    EXPECT_FALSE(row.isNull(2));
    EXPECT_TRUE(row.cell(2).isEmpty());
    EXPECT_EQ(row.cell(3).toByteArray(), QByteArray("a\0b", 3));

    // Filling a NULL cell and clearing another changes the size of the data, and the last cell
    // must come through untouched.
    row.setCell(1, "xy");
    row.setNull(0);
    EXPECT_TRUE(row.isNull(0));
    EXPECT_EQ(row.cell(1), QByteArrayView("xy"));
    EXPECT_EQ(row.cell(3).toByteArray(), QByteArray("a\0b", 3));
}

namespace {
Field fieldOf(ServerType type, bool isUnsigned = false, bool binary = false, int length = 10)
{
    Field f;
    f.serverType = type;
    f.isUnsigned = isUnsigned;
    f.binary = binary;
    f.length = length;
    // The last argument asks for a one-digit Tiny to be a Boolean; it is off here, so tests that
    // want that call fieldTypeFor themselves.
    f.type = fieldTypeFor(type, binary, length, false);
    return f;
}
} // namespace

TEST(Values, ConvertWithoutLoss)
{
    // Thirty digits are more than a double can hold, so the decimal stays text.
    EXPECT_EQ(cellToVariant(fieldOf(ServerType::NewDecimal), "12345678901234567890.0123456789"),
              QVariant(QStringLiteral("12345678901234567890.0123456789")));
    EXPECT_EQ(cellToVariant(fieldOf(ServerType::LongLong, true), "18446744073709551615"),
              QVariant(quint64(18446744073709551615ull)));
    EXPECT_EQ(cellToVariant(fieldOf(ServerType::LongLong), "-9223372036854775808"),
              QVariant(qint64(std::numeric_limits<qint64>::min())));
    // BIT cells are raw bytes, not digits: 0x81 is 128 + 1 = 129.
    EXPECT_EQ(cellToVariant(fieldOf(ServerType::Bit, false, false, 8), "\x81"),
              QVariant(quint64(129)));
    EXPECT_EQ(cellToText(fieldOf(ServerType::Bit, false, false, 8), "\x81"), QStringLiteral("129"));
    EXPECT_EQ(cellToVariant(fieldOf(ServerType::Blob, false, true), QByteArrayView("\0\xff", 2)),
              QVariant(QByteArray("\0\xff", 2)));
    // Microseconds do not fit QDateTime: the exact text comes back.
    EXPECT_EQ(cellToVariant(fieldOf(ServerType::DateTime), "2024-02-29 23:59:59.123456"),
              QVariant(QStringLiteral("2024-02-29 23:59:59.123456")));
    // .120000 is exactly 120 milliseconds, which QTime can hold, unlike the .123456 above.
    EXPECT_EQ(cellToVariant(fieldOf(ServerType::DateTime), "2024-02-29 23:59:59.120000"),
              QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 120), QTimeZone::utc())));
    EXPECT_EQ(cellToVariant(fieldOf(ServerType::Date), "0000-00-00"),
              QVariant(QStringLiteral("0000-00-00")));
    // Beyond the 23:59:59 that QTime can hold, so it stays text, as the zero date does.
    EXPECT_EQ(cellToVariant(fieldOf(ServerType::Time), "838:59:59"),
              QVariant(QStringLiteral("838:59:59")));
    EXPECT_EQ(cellToVariant(fieldOf(ServerType::VarString), "\xf0\x9f\x98\x80"),
              QVariant(QString::fromUtf8("\xf0\x9f\x98\x80")));
}

TEST(Values, TinyIntOneIsBooleanOnlyWhenAsked)
{
    Field f = fieldOf(ServerType::Tiny, false, false, 1);
    EXPECT_EQ(f.type, FieldType::SmallInt);
    EXPECT_EQ(cellToVariant(f, "1"), QVariant(qlonglong(1)));
    EXPECT_EQ(fieldTypeFor(ServerType::Tiny, false, 1, true), FieldType::Boolean);
    EXPECT_EQ(fieldTypeFor(ServerType::Tiny, false, 4, true), FieldType::SmallInt);
}

TEST(Values, EditedValuesKeepTheServerForm)
{
    // The high byte comes first, and 16 bits make two bytes: 0x0102 becomes 01 02.
    EXPECT_EQ(variantToCell(fieldOf(ServerType::Bit, false, false, 16), QVariant(quint64(0x0102))),
              QByteArray("\x01\x02", 2));
    EXPECT_EQ(variantToCell(fieldOf(ServerType::Double), QVariant(0.1)), QByteArray("0.1"));
    EXPECT_EQ(variantToCell(fieldOf(ServerType::VarString), QVariant(QStringLiteral("ä"))),
              QByteArray("\xc3\xa4"));
}
