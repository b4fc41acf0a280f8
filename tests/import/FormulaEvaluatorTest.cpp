// The formula evaluator of the workbook preview: every operator and function it computes on a
// workbook whose cached results LibreOffice computed, and token streams built by hand.
#include "BiffBuilder.h"

#include "import/ImportTexts.h"
#include "import/readers/xls/BiffRecords.h"
#include "import/readers/xls/FormulaEvaluator.h"
#include "import/readers/xls/Workbook.h"

#include <QSet>

#include <cmath>

#include <gtest/gtest.h>

using namespace calvenor::importer::xls;

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(CALVENOR_FIXTURES_DIR "/import/xls/") + QLatin1String(name);
}

// The cached result of a formula cell in the evaluator's terms.
QVariant cached(const Cell& c)
{
    // The results have the types the evaluator returns: double, QString or bool. An error becomes
    // its text, such as #DIV/0!, and an empty cell an invalid QVariant.
    switch (c.type) {
    case ValueType::Number:
        return c.number;
    case ValueType::Text:
        return c.text;
    case ValueType::Boolean:
        return c.boolean;
    case ValueType::Error:
        return errorCodeText(c.errorCode);
    case ValueType::Empty:
        break;
    }
    return {};
}

// The types have to agree as well as the values, so false does not pass for 0.0 and an int does
// not pass for a double. Two invalid variants count as equal. Doubles may differ by 1e-12 of the
// wanted value b, or by 1e-12 outright when b is below 1 in size; for 40000.5 that is about 4e-8.
bool same(const QVariant& a, const QVariant& b)
{
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double)
        return std::abs(a.toDouble() - b.toDouble()) <=
               1e-12 * std::max(1.0, std::abs(b.toDouble()));
    return a.typeId() == b.typeId() && a == b;
}

// The operator and function ids a token stream uses (functions as 0x100 + id).
void collectIds(QByteArrayView t, QSet<int>& ids)
{
    // Walks the stream token by token: each round works out the full length of the token at pos
    // and steps over it, so operand bytes are not taken for ids.
    qsizetype pos = 0;
    while (pos < t.size()) {
        const quint8 id = quint8(t[pos]);
        // Operand tokens come in three classes that differ in the high bits; folding them gives
        // one id, so 0x44 and 0x64 both become 0x24.
        const quint8 base = id >= 0x20 ? quint8((id & 0x1F) | 0x20) : id;
        qsizetype size = 1;
        if (base >= 0x03 && base <= 0x14)
            ids.insert(base);
        switch (base) {
        case 0x17:
            // A text token is its id, a length, a flag byte and the characters, two bytes each
            // when the flag is set. 1702006162 has length 2 and flag 0, so 3 + 2 * 1 = 5 bytes.
            size = 3 + quint8(t[pos + 1]) * (t[pos + 2] ? 2 : 1);
            break;
        case 0x19:
            size = 4;
            if (quint8(t[pos + 1]) & 0x10)
                ids.insert(0x100 + 4); // SUM over one argument
            // The jump table of CHOOSE follows the four fixed bytes, with one entry more than the
            // count: a count of 3 adds 2 * 4 = 8 bytes.
            if (quint8(t[pos + 1]) & 0x04)
                size += 2 * (u16At(t, pos + 2) + 1);
            break;
        case 0x1C:
        case 0x1D:
            size = 2;
            break;
        case 0x1E:
            size = 3;
            break;
        case 0x21:
            // The fixed form carries no argument count, so the function id follows the token id
            // directly.
            ids.insert(0x100 + u16At(t, pos + 1));
            size = 3;
            break;
        case 0x22:
            // Here the argument count sits between the token id and the function id, whose top bit
            // is a flag and is masked off. 22010400 is function 4 with one argument and is kept as
            // 0x104.
            ids.insert(0x100 + (u16At(t, pos + 2) & 0x7FFF));
            size = 4;
            break;
        case 0x1F:
        case 0x25:
        case 0x2B:
        case 0x2D:
            size = 9;
            break;
        case 0x24:
        case 0x2A:
        case 0x2C:
        case 0x23:
            size = 5;
            break;
        case 0x3B:
            size = 11;
            break;
        case 0x3A:
            size = 7;
            break;
        // Any other token counts as one byte. One that has operands needs a case above, or the
        // walk would read its operands as tokens.
        default:
            break;
        }
        pos += size;
    }
}

} // namespace

// Column D of the sheet Data holds one formula per row over the numbers and texts of columns A
// and B; LibreOffice stored what it computed. Each row must compute to that value.
TEST(FormulaEvaluator, FormulasComputeWhatLibreOfficeComputed)
{
    Workbook wb;
    wb.open(fixture("formulas.xls"));
    const Worksheet& sheet = wb.sheet(0);
    FormulaEvaluator evaluator(wb);
    QSet<int> ids;
    int checked = 0;
    for (int r = 0; r < 31; ++r) {
        const Cell* cell = sheet.cellAt(r, 3);
        // Stops the test on a missing cell, since the pointer is dereferenced below.
        ASSERT_TRUE(cell && cell->formula) << "row " << r + 1;
        collectIds(cell->tokens, ids);
        const QVariant got = evaluator.evaluate(sheet, *cell);
        const QVariant want = cached(*cell);
        EXPECT_TRUE(same(got, want))
            << "D" << r + 1 << ": " << got.toString().toStdString() << " (" << got.typeName()
            << "), LibreOffice: " << want.toString().toStdString() << " (" << want.typeName()
            << ")";
        ++checked;
    }
    EXPECT_EQ(checked, 31);
    // The rows above use every operator and function the evaluator computes.
    for (int op = 0x03; op <= 0x0E; ++op)
        EXPECT_TRUE(ids.contains(op)) << "operator " << op;
    EXPECT_TRUE(ids.contains(0x13)); // unary minus
    // The offset keeps functions apart from operators: SUM is 0x104 and cannot stand in for
    // operator 0x04.
    for (int f : {0, 1, 2, 3, 4, 5, 6, 7, 15, 16, 17})
        EXPECT_TRUE(ids.contains(0x100 + f)) << "function " << f;

    // A function it does not compute, and an area on another sheet.
    EXPECT_EQ(evaluator.evaluate(sheet, *sheet.cellAt(31, 3)),
              QVariant(QStringLiteral("[Unknown func VLOOKUP]")));
    // What the evaluator cannot compute comes back as a text naming the function or the token id
    // in hexadecimal.
    EXPECT_EQ(evaluator.evaluate(sheet, *sheet.cellAt(32, 3)),
              QVariant(QStringLiteral("Unknown ptg[3B]")));
}

// Evaluates raw token bytes without a file, which allows streams that are cut short or hold
// unknown ids.
TEST(FormulaEvaluator, HandBuiltTokens)
{
    // A1 = 1, A2 empty, A3 = 2, A5 a date serial, B1..B3 texts.
    Workbook wb;
    Worksheet sheet;
    auto add = [&sheet](quint16 row, quint16 column, ValueType type, double n, QString text) {
        Cell c;
        c.row = row;
        c.column = column;
        c.type = type;
        c.number = n;
        c.text = std::move(text);
        sheet.addCell(std::move(c));
    };
    add(0, 0, ValueType::Number, 1, {});
    // A5 goes in ahead of A3, so the cells reach finish() out of row order.
    add(4, 0, ValueType::Number, 40000.5, {});
    add(2, 0, ValueType::Number, 2, {});
    for (quint16 r = 0; r < 3; ++r)
        add(r, 1, ValueType::Text, 0, QStringLiteral("t%1").arg(r));
    // Comes after the last addCell() and before the first evaluation.
    sheet.finish();
    FormulaEvaluator evaluator(wb);
    // After the id come first row, last row, first column and last column, two bytes each with the
    // low byte first: rows 0 to 2, column 0.
    const QByteArray area = QByteArray::fromHex("2500000200"
                                                "00000000"); // A1:A3
    const QByteArray textArea = QByteArray::fromHex("2500000200"
                                                    "01000100"); // B1:B3
    struct Case
    {
        const char* name;
        // Operands come before their operator: 1e0200 pushes 2, 1e0300 pushes 3, and 03 adds them.
        QByteArray tokens;
        // The type matters to same(), so a number is written 5.0 and not 5.
        QVariant expected;
    };
    // In IF(1>0, 10, 20) the bytes 22030100 call function 1 with three arguments, and both
    // branches are already on the stack when it picks one. IF without an else part gives false.
    // COUNT takes A1, A3 and TRUE but neither the empty A2 nor the text in B1, hence 3.
    const Case cases[] = {
        {"2 + 3", QByteArray::fromHex("1e02001e030003"), 5.0},
        {"2 ^ 3", QByteArray::fromHex("1e02001e030007"), 8.0},
        {"SUM(A1:A3) skips the empty cell",
         area + QByteArray::fromHex("220104"
                                    "00"),
         3.0},
        {"SUM over one area by the attribute token", area + QByteArray::fromHex("19100000"), 3.0},
        {"SUM(B1:B3) of texts", textArea + QByteArray::fromHex("22010400"), 0.0},
        {"IF(1>0, 10, 20)",
         QByteArray::fromHex("1e01001e00000d1e0a001e1400220301"
                             "00"),
         10.0},
        {"IF(1<0, 10)", QByteArray::fromHex("1e01001e0000091e0a0022020100"), false},
        {"a reference to a date cell gives its serial", QByteArray::fromHex("2404000000"), 40000.5},
        {"ab & cd",
         QByteArray::fromHex("1702006162"
                             "1702006364"
                             "08"),
         QStringLiteral("abcd")},
        {"ab & 1",
         QByteArray::fromHex("1702006162"
                             "1e0100"
                             "08"),
         QStringLiteral("ab1")},
        {"VLOOKUP is not computed",
         QByteArray::fromHex("1e01002500000200000001001e0200") + QByteArray::fromHex("22036600"),
         QStringLiteral("[Unknown func VLOOKUP]")},
        {"a 3-D area", QByteArray::fromHex("3b0000000001000000000000"),
         QStringLiteral("Unknown ptg[3B]")},
        {"MIN(3, 2, 1)", QByteArray::fromHex("1e03001e02001e010022030600"), 1.0},
        {"MAX(A1:A3, 10)", area + QByteArray::fromHex("1e0a0022020700"), 10.0},
        {"COUNT(A1:A3, B1, TRUE)",
         area + QByteArray::fromHex("2400000100"
                                    "1d01"
                                    "22030000"),
         3.0},
        {"ISNA(#N/A) written with the fixed token",
         QByteArray::fromHex("1c2a"
                             "210200"),
         true},
        {"ISERROR(1/0)",
         QByteArray::fromHex("1e01001e000006"
                             "210300"),
         true},
        {"1/0", QByteArray::fromHex("1e01001e000006"), QStringLiteral("#DIV/0!")},
        {"-A3", QByteArray::fromHex("240200000013"), -2.0},
        {"unknown token", QByteArray::fromHex("1e01001802"), QStringLiteral("Unknown ptg[18]")},
        {"number cut short", QByteArray::fromHex("1f0000"), QStringLiteral("Unknown ptg[1F]")},
        {"function beyond the table", QByteArray::fromHex("21f401"), QStringLiteral("?<500>?")},
        {"reference error", QByteArray::fromHex("2a00000000"), QStringLiteral("#REF!")},
        {"shared formula", QByteArray::fromHex("0100000000"), QStringLiteral("<Shared>")},
        {"relative reference four rows down",
         QByteArray::fromHex("2c0400"
                             "0080"),
         40000.5},
        {"empty", QByteArray(), QVariant()},
    };
    for (const Case& c : cases) {
        // Row 0 and column 4 are the cell the formula stands in. The relative reference 2c04000080
        // adds 4 to that row, while its column is absolute, so it reads A5.
        const QVariant got = evaluator.evaluate(sheet, 0, 4, c.tokens);
        EXPECT_TRUE(same(got, c.expected))
            << c.name << ": " << got.toString().toStdString() << " (" << got.typeName() << ")";
    }
}

// Formulas filled down are stored once, as a shared formula, and each cell points at it: every
// cell computes what LibreOffice computed for it. A cell that points at a shared formula the
// sheet does not hold stops the load with the reader's error.
TEST(FormulaEvaluator, SharedFormulasAreExpandedForEachCell)
{
    Workbook wb;
    wb.open(fixture("shared.xls"));
    const Worksheet& sheet = wb.sheet(0);
    FormulaEvaluator evaluator(wb);
    // Columns B and C, six rows each.
    for (int column : {1, 2}) {
        for (int r = 0; r < 6; ++r) {
            const Cell* cell = sheet.cellAt(r, column);
            ASSERT_TRUE(cell && cell->formula) << "row " << r + 1 << " column " << column;
            const QVariant got = evaluator.evaluate(sheet, *cell);
            EXPECT_TRUE(same(got, cached(*cell)))
                << "row " << r + 1 << " column " << column << ": " << got.toString().toStdString()
                << ", LibreOffice: " << cached(*cell).toString().toStdString();
        }
    }
    // Fixed numbers for B6 and C6 guard the loop above, which would also accept an empty result
    // against an empty cached one.
    EXPECT_TRUE(same(evaluator.evaluate(sheet, *sheet.cellAt(5, 1)), QVariant(130.0)));
    EXPECT_TRUE(same(evaluator.evaluate(sheet, *sheet.cellAt(5, 2)), QVariant(210.0)));

    // B2 points at a shared formula starting at B1, which is not there.
    using namespace calvenor::importer::test;
    // A formula record for B2: the cell head, eight bytes of cached result, the flags, four more
    // bytes, the token length 5, then the token 01 with row 0 and column 1.
    const QByteArray pointer = cellHead(1, 1, 0) + le64(0) + le16(0) + le32(0) + le16(5) +
                               QByteArray("\x01", 1) + le16(0) + le16(1);
    Workbook broken;
    try {
        // The shared formula is looked up during the load, so the error comes before anything is
        // evaluated.
        broken.load(buildWorkbook({{QStringLiteral("S"), record(0x0006, pointer)}}, {}));
        // Reached when load() does not throw.
        ADD_FAILURE() << "loaded";
    } catch (const calvenor::importer::ImportError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Shared Formula not found"));
    }
}
