/*
 * Checks, without a server, how a column value becomes an SQL literal in a dump. A value passes
 * two steps: valueFormFor picks a ValueForm from the field's server type and binary flag, and
 * appendValue writes the value's bytes in that form onto a string. The tests check the second step
 * first, form by form, then appendFloat, and at the end the choice of the form. Expected literals
 * are spelled out byte for byte, so a change in escaping, hex case or digit count shows up.
 */
#include "admin/DumpLiterals.h"

#include "db/Field.h"
#include "db/TextCodec.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <limits>

using namespace calvenor::admin;
using calvenor::db::Field;
using calvenor::db::ServerType;

namespace {

QByteArray literalOf(ValueForm form, QByteArrayView value)
{
    std::string out;
    appendValue(out, form, value);
    return QByteArray::fromStdString(out);
}

TEST(DumpLiterals, EscapesTheSevenSpecialBytesAndKeepsTheRest)
{
    // The length 17 counts the NUL in the middle; without it the array would end there, after 13
    // bytes.
    const QByteArray value("a'b\"c\\d\ne\rf\x1ag\0h\xc3\xa9", 17);
    // The byte 0x1A becomes \Z and NUL becomes \0, while the two bytes of the non-ASCII letter
    // pass through unescaped.
    EXPECT_EQ(literalOf(ValueForm::Escaped, value),
              QByteArray("'a\\'b\\\"c\\\\d\\ne\\rf\\Zg\\0h\xc3\xa9'"));
    EXPECT_EQ(literalOf(ValueForm::Escaped, ""), QByteArray("''"));
}

// Text of a multi-byte session is written in UTF-8: the back-slash byte inside a character is
// no back-slash and gets no escape.
TEST(DumpLiterals, TextOfOtherCharacterSetsIsWrittenInUtf8)
{
    struct Case
    {
        const char* charset;
        QByteArray value;
        QByteArray literal;
    };
    // In the first row 0x83 0x5C is one Shift-JIS character, written as E3 82 BD with no escape,
    // while the quote and the separate back-slash after it get one each. The gbk value needs its
    // explicit length because it ends in a NUL.
    const Case cases[] = {
        {"sjis", "\x83\x5c'\\", "'\xe3\x82\xbd\\'\\\\'"},
        {"cp932", "\x95\x5c", "'\xe8\xa1\xa8'"},
        {"big5", "\xa5\x5c'", "'\xe5\x8a\x9f\\''"},
        {"gbk", QByteArray("\x81\x5c\x00", 3), "'\xe4\xb9\x97\\0'"},
        {"koi8r", "\xc1'", "'\xd0\xb0\\''"},
        {"utf8mb4", "\xe3\x82\xbd\\", "'\xe3\x82\xbd\\\\'"},
    };
    for (const Case& c : cases) {
        std::string out;
        appendValue(out, ValueForm::Escaped, c.value,
                    calvenor::db::TextCodec::forCharset(QString::fromLatin1(c.charset)));
        EXPECT_EQ(QByteArray::fromStdString(out), c.literal) << c.charset;
    }
}

TEST(DumpLiterals, WritesBytesAsHexAndBitsAsBitLiterals)
{
    EXPECT_EQ(literalOf(ValueForm::Hex, QByteArray("\x00\xff\x10", 3)), QByteArray("0x00FF10"));
    // An empty value falls back to an empty string literal, since 0x without digits is no literal.
    EXPECT_EQ(literalOf(ValueForm::Hex, ""), QByteArray("''"));
    // Leading zero bits are dropped: 0x05 is 00000101 and gives 101.
    EXPECT_EQ(literalOf(ValueForm::Bits, QByteArray("\x05", 1)), QByteArray("b'101'"));
    // At least one digit has to stay, or a zero value would give an empty literal.
    EXPECT_EQ(literalOf(ValueForm::Bits, QByteArray("\x00\x00", 2)), QByteArray("b'0'"));
    // With the top bit set nothing is dropped: 1, then 62 zeros, then 1 make the full 64 digits.
    EXPECT_EQ(literalOf(ValueForm::Bits, QByteArray("\x80\x00\x00\x00\x00\x00\x00\x01", 8)),
              QByteArray("b'1" + QByteArray(62, '0') + "1'"));
}

TEST(DumpLiterals, KeepsServerTextOfNumbersAndTimes)
{
    // These 50 digits are more than a double can hold, so the text has to be copied and not
    // parsed.
    EXPECT_EQ(literalOf(ValueForm::Number, "12345678901234567890.123456789012345678901234567890"),
              QByteArray("12345678901234567890.123456789012345678901234567890"));
    EXPECT_EQ(literalOf(ValueForm::Quoted, "2024-02-29 23:59:59.999999"),
              QByteArray("'2024-02-29 23:59:59.999999'"));
    EXPECT_EQ(literalOf(ValueForm::Quoted, "-838:59:59.000000"), QByteArray("'-838:59:59.000000'"));
}

// Every FLOAT read back from its literal is the same FLOAT, the extremes included.
TEST(DumpLiterals, FloatLiteralsGiveTheSameFloatBack)
{
    // 16777217 is 2^24 + 1, which a float cannot hold, so that entry is really 16777216.
    const float values[] = {0.1f,
                            16777217.0f,
                            3.14159274f,
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            1e-10f,
                            0.0f};
    for (float f : values) {
        char text[64];
        // The text is that of the value widened to double, so 0.1f arrives as 0.10000000149011612
        // and appendFloat has to shorten it.
        const auto end = std::to_chars(text, text + sizeof text, double(f));
        std::string out;
        appendFloat(out, QByteArrayView(text, end.ptr - text));
        double back = 0;
        ASSERT_EQ(std::from_chars(out.data(), out.data() + out.size(), back).ec, std::errc())
            << out;
        // Catches what the next check would miss: 3.4028235e38 lies above the largest float, yet
        // converts back to that same float.
        EXPECT_LE(std::abs(back), double(std::numeric_limits<float>::max())) << out;
        EXPECT_EQ(float(back), f) << out;
        EXPECT_LE(out.size(), 24u) << out;
    }
    std::string out;
    appendFloat(out, "0.10000000149011612");
    EXPECT_EQ(out, "0.1");
}

struct FormCase
{
    ServerType type;
    bool binary;
    ValueForm form;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter of a
// failing case.
void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << "server type " << int(c.type) << (c.binary ? " binary" : "");
}

class ValueFormTest : public ::testing::TestWithParam<FormCase>
{
};

TEST_P(ValueFormTest, ChoosesTheLosslessForm)
{
    Field f;
    f.serverType = GetParam().type;
    f.binary = GetParam().binary;
    EXPECT_EQ(valueFormFor(f, false), GetParam().form);
}

// The binary flag decides between Hex and Escaped for Blob, but Json is Escaped even with the flag
// set.
INSTANTIATE_TEST_SUITE_P(
    Columns, ValueFormTest,
    ::testing::Values(FormCase{ServerType::LongLong, false, ValueForm::Number},
                      FormCase{ServerType::NewDecimal, false, ValueForm::Number},
                      FormCase{ServerType::Double, false, ValueForm::Number},
                      FormCase{ServerType::Year, false, ValueForm::Number},
                      FormCase{ServerType::DateTime, false, ValueForm::Quoted},
                      FormCase{ServerType::Time, false, ValueForm::Quoted},
                      FormCase{ServerType::Timestamp, false, ValueForm::Quoted},
                      FormCase{ServerType::Bit, true, ValueForm::Bits},
                      FormCase{ServerType::Blob, true, ValueForm::Hex},
                      FormCase{ServerType::String, true, ValueForm::Hex},
                      FormCase{ServerType::Geometry, true, ValueForm::Hex},
                      FormCase{ServerType::Blob, false, ValueForm::Escaped},
                      FormCase{ServerType::VarString, false, ValueForm::Escaped},
                      FormCase{ServerType::Json, true, ValueForm::Escaped}));

} // namespace
