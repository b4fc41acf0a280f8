/*
 * Runs a formula's tokens as a postfix program on a stack of Values: operand tokens push,
 * operators and functions pop their arguments and push one result, and the value on top at the end
 * is the answer. References stay unresolved on the stack until dereference() fetches a single cell
 * or forEachNumber() walks an area. Errors travel as ordinary values, and the consumers decide
 * whether to pass them on. The member functions read cells through m_sheet, which evaluate() sets
 * before it touches a token, so they work only under a call of evaluate().
 */
#include "import/readers/xls/FormulaEvaluator.h"

#include "import/readers/xls/BiffRecords.h"
#include "import/readers/xls/FunctionTable.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace calvenor::importer::xls {

namespace {

using Value = FormulaEvaluator::Value;
using Kind = Value::Kind;

// These numbers are compared with the function number read from the tokens, so they must agree
// with the numbering of functionInfo(). A function without a case in function() ends as the
// "[Unknown func" text.
enum Function
{
    Count = 0,
    If = 1,
    IsNa = 2,
    IsError = 3,
    Sum = 4,
    Average = 5,
    Min = 6,
    Max = 7,
    Sin = 15,
    Cos = 16,
    Tan = 17
};

Value number(double n)
{
    Value v;
    v.kind = Kind::Number;
    v.number = n;
    return v;
}

Value text(const QString& s)
{
    Value v;
    v.kind = Kind::Text;
    v.text = s;
    return v;
}

Value error(const QString& s)
{
    Value v;
    v.kind = Kind::Error;
    v.text = s;
    return v;
}

Value boolean(bool b)
{
    Value v;
    v.kind = Kind::Boolean;
    v.boolean = b;
    return v;
}

// Takes column before row at each corner, while cellValue() takes the row first.
Value reference(int c1, int r1, int c2, int r2)
{
    Value v;
    v.kind = Kind::Reference;
    v.firstColumn = c1;
    v.firstRow = r1;
    v.lastColumn = c2;
    v.lastRow = r2;
    return v;
}

const QString ValueError = QStringLiteral("#VALUE!");

// Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3.
QString generalText(double n)
{
    return QString::number(n, 'g', 15);
}

// A value as a number; an error or a text that is not a number gives the error to show.
std::optional<double> toNumber(const Value& v, QString& failure)
{
    switch (v.kind) {
    case Kind::Null:
        return 0.0;
    case Kind::Boolean:
        return v.boolean ? 1.0 : 0.0;
    case Kind::Number:
        return v.number;
    case Kind::Text: {
        bool ok = false;
        // Blanks around the number are accepted, so " 12 " is 12, but an empty text does not
        // convert and gives #VALUE!, unlike an empty cell, which is 0.
        const double n = v.text.trimmed().toDouble(&ok);
        if (ok)
            return n;
        failure = ValueError;
        return std::nullopt;
    }
    case Kind::Error:
        failure = v.text;
        return std::nullopt;
    // Callers dereference first; a reference that still arrives has no single number and ends as
    // #VALUE!.
    case Kind::Reference:
        break;
    }
    failure = ValueError;
    return std::nullopt;
}

// The text an operand has inside a formula. Booleans are upper case here, while displayText()
// shows a boolean result in lower case.
QString toText(const Value& v)
{
    switch (v.kind) {
    case Kind::Boolean:
        return v.boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Number:
        return generalText(v.number);
    case Kind::Text:
    case Kind::Error:
        return v.text;
    case Kind::Null:
    case Kind::Reference:
        break;
    }
    return {};
}

// The order of comparisons: numbers before texts before booleans; texts ignore case.
int compare(const Value& a, const Value& b)
{
    // Rank 0 stands for numbers alone: errors are answered in binary() before the comparison, and
    // empty operands are replaced below before rank is asked.
    auto rank = [](const Value& v) {
        return v.kind == Kind::Text ? 1 : v.kind == Kind::Boolean ? 2 : 0;
    };
    // An empty operand takes the other's kind.
    Value l = a;
    Value r = b;
    // Two empty operands compare equal: the left becomes 0 here, and the right then follows the
    // left's new kind. Against the text "a" an empty operand is "" and sorts first.
    if (l.kind == Kind::Null)
        l = r.kind == Kind::Text ? text({}) : r.kind == Kind::Boolean ? boolean(false) : number(0);
    if (r.kind == Kind::Null)
        r = l.kind == Kind::Text ? text({}) : l.kind == Kind::Boolean ? boolean(false) : number(0);
    if (rank(l) != rank(r))
        return rank(l) < rank(r) ? -1 : 1;
    // The size of this result has no meaning; callers may test only its sign.
    if (l.kind == Kind::Text)
        return l.text.compare(r.text, Qt::CaseInsensitive);
    const double x = l.kind == Kind::Boolean ? l.boolean : l.number;
    const double y = r.kind == Kind::Boolean ? r.boolean : r.number;
    return x < y ? -1 : x > y ? 1 : 0;
}

Value arithmetic(quint8 op, double x, double y)
{
    double n = 0;
    switch (op) {
    case 0x03:
        n = x + y;
        break;
    case 0x04:
        n = x - y;
        break;
    case 0x05:
        n = x * y;
        break;
    case 0x06:
        // Tested before dividing, because the infinity or NaN of a division by zero would
        // otherwise be reported as #NUM! below.
        if (y == 0)
            return error(QStringLiteral("#DIV/0!"));
        n = x / y;
        break;
    // Only 0x07, the power, arrives here: binary() is called for 0x03 to 0x0E and deals with 0x08
    // and above itself.
    default:
        n = std::pow(x, y);
        break;
    }
    // Catches overflow as well as powers without a real result, such as -8 to the power 0.5.
    if (!std::isfinite(n))
        return error(QStringLiteral("#NUM!"));
    return number(n);
}

} // namespace

// An empty stack gives a Null value instead of failing, so a formula with too few operands still
// runs to its end.
Value FormulaEvaluator::pop()
{
    if (m_stack.empty())
        return {};
    Value v = std::move(m_stack.back());
    m_stack.pop_back();
    return v;
}

// Takes a 0-based position and returns the value stored in the cell. A formula in that cell is not
// evaluated in turn, so circular references cannot recurse.
Value FormulaEvaluator::cellValue(int row, int column) const
{
    // A relative reference can step off the grid: an offset of -1 in row 0 gives row -1 and so
    // #REF!. A position on the grid but beyond the sheet's used size is merely empty.
    if (row < 0 || row > 65535 || column < 0 || column > 255)
        return error(QStringLiteral("#REF!"));
    if (row >= m_sheet->rowCount() || column >= m_sheet->columnCount())
        return {};
    const Cell* cell = m_sheet->cellAt(row, column);
    if (!cell)
        return {};
    switch (cell->type) {
    case ValueType::Empty:
        return {};
    case ValueType::Number:
        return number(cell->number);
    case ValueType::Text:
        return text(cell->text);
    case ValueType::Boolean:
        return boolean(cell->boolean);
    case ValueType::Error:
        return error(errorCodeText(cell->errorCode));
    }
    return {};
}

// Turns a reference into its cell's value and passes other values through. An area of one cell
// counts as a cell; a larger one has no single value and gives #VALUE!.
Value FormulaEvaluator::dereference(const Value& v) const
{
    if (v.kind != Kind::Reference)
        return v;
    if (v.firstColumn == v.lastColumn && v.firstRow == v.lastRow)
        return cellValue(v.firstRow, v.firstColumn);
    return error(ValueError);
}

void FormulaEvaluator::binary(quint8 op)
{
    if (m_stack.size() < 2)
        return;
    // The right operand was pushed last and comes off first: 7-2 leaves 2 on top. The two pops
    // must stay separate statements in this order.
    const Value right = dereference(pop());
    const Value left = dereference(pop());
    // 0x08 joins texts. If both sides are errors the left one is passed on; otherwise 1 and TRUE
    // join to "1TRUE".
    if (op == 0x08) {
        if (left.kind == Kind::Error)
            push(left);
        else if (right.kind == Kind::Error)
            push(right);
        else
            push(text(toText(left) + toText(right)));
        return;
    }
    if (op >= 0x09) {
        if (left.kind == Kind::Error || right.kind == Kind::Error) {
            push(left.kind == Kind::Error ? left : right);
            return;
        }
        const int c = compare(left, right);
        // The order follows the token codes from 0x09 to 0x0E: 0x0B picks entry 2, equality.
        // Moving an entry changes what a token means.
        const bool results[] = {c<0, c <= 0, c == 0, c >= 0, c> 0, c != 0};
        push(boolean(results[op - 0x09]));
        return;
    }
    QString failure;
    // The left side is converted first, so its error is the one shown when both sides fail.
    const std::optional<double> x = toNumber(left, failure);
    if (!x) {
        push(error(failure));
        return;
    }
    const std::optional<double> y = toNumber(right, failure);
    if (!y) {
        push(error(failure));
        return;
    }
    push(arithmetic(op, *x, *y));
}

// Visits cells whose stored type is Number; texts that look like numbers, booleans and error cells
// are skipped. Clamping to the sheet's size keeps a whole-column reference from walking 65536 rows
// on a small sheet.
template <typename F> void FormulaEvaluator::forEachNumber(const Value& ref, F&& f) const
{
    const int lastColumn = std::min(ref.lastColumn, m_sheet->columnCount() - 1);
    const int lastRow = std::min(ref.lastRow, m_sheet->rowCount() - 1);
    for (int c = std::max(ref.firstColumn, 0); c <= lastColumn; ++c) {
        for (int r = std::max(ref.firstRow, 0); r <= lastRow; ++r) {
            const Cell* cell = m_sheet->cellAt(r, c);
            if (cell && cell->type == ValueType::Number)
                f(cell->number);
        }
    }
}

// Expects a reference on top of the stack. An id other than Sum or Min is treated as Max, so
// Average has to be passed in as Sum. Without a number cell it leaves Null, not 0, which lets
// function() tell an empty area from a sum of zero.
void FormulaEvaluator::reduce(int id)
{
    const Value ref = pop();
    std::optional<double> acc;
    forEachNumber(ref, [&](double n) {
        if (!acc)
            acc = n;
        else if (id == Sum)
            *acc += n;
        else if (id == Min)
            acc = std::min(*acc, n);
        else
            acc = std::max(*acc, n);
    });
    push(acc ? number(*acc) : Value{});
}

void FormulaEvaluator::function(int id, int argc)
{
    const FunctionInfo* info = functionInfo(id);
    // The arguments, first to last.
    std::vector<Value> args(size_t(std::max(argc, 0)));
    // The last argument is on top, so the array is filled from its end. Arguments the stack does
    // not hold become Null.
    for (int k = argc - 1; k >= 0; --k)
        args[size_t(k)] = pop();
    switch (id) {
    case Sin:
    case Cos:
    case Tan: {
        if (args.empty()) {
            push(error(ValueError));
            return;
        }
        QString failure;
        const std::optional<double> x = toNumber(dereference(args[0]), failure);
        if (!x) {
            push(error(failure));
            return;
        }
        push(number(id == Sin ? std::sin(*x) : id == Cos ? std::cos(*x) : std::tan(*x)));
        return;
    }
    case Count: {
        int count = 0;
        for (const Value& a : args) {
            if (a.kind == Kind::Reference) {
                // Only number cells count.
                forEachNumber(a, [&count](double) { ++count; });
            } else {
                // A number or boolean given directly counts as one; texts, errors and empty
                // arguments do not, so COUNT(5,TRUE,"7") is 2.
                count += a.kind == Kind::Number || a.kind == Kind::Boolean;
            }
        }
        push(number(count));
        return;
    }
    // Both branches were already computed when their tokens ran, and only the chosen one is
    // pushed. An error in the other branch is therefore dropped.
    case If: {
        if (args.size() < 2) {
            push(error(ValueError));
            return;
        }
        const Value condition = dereference(args[0]);
        if (condition.kind == Kind::Error) {
            push(condition);
            return;
        }
        QString failure;
        const std::optional<double> truth = toNumber(condition, failure);
        if (!truth) {
            push(error(failure));
            return;
        }
        if (*truth != 0)
            push(dereference(args[1]));
        else
            push(args.size() > 2 ? dereference(args[2]) : boolean(false));
        return;
    }
    case IsNa:
    case IsError: {
        // An error argument is not passed on as elsewhere; it is what the test looks for.
        const Value a = args.empty() ? Value{} : dereference(args[0]);
        push(boolean(a.kind == Kind::Error && (id == IsError || a.text == QLatin1String("#N/A"))));
        return;
    }
    case Sum:
    case Average:
    case Min:
    case Max: {
        std::optional<double> acc;
        int count = 0;
        for (const Value& a : args) {
            Value v = a;
            if (a.kind == Kind::Reference) {
                // The count serves AVERAGE, which needs the number of cells besides their sum,
                // hence a pass of its own ahead of reduce().
                forEachNumber(a, [&count](double) { ++count; });
                push(a);
                // reduce() works on the top of the stack, so the area is pushed, replaced by its
                // result and taken back. For AVERAGE(A1:A2,6) over 2 and 4 this gives 6 with a
                // count of 2; the direct 6 makes 12 and 3, so the answer is 4.
                reduce(id == Average ? int(Sum) : id);
                v = pop();
                // An area without numbers must not take part as 0, or MIN over it and 5 would give
                // 0 instead of 5.
                if (v.kind == Kind::Null)
                    continue;
            } else {
                // An error given directly ends the function, while error cells inside an area were
                // skipped by forEachNumber().
                if (v.kind == Kind::Error) {
                    push(v);
                    return;
                }
                if (v.kind == Kind::Null)
                    continue;
                QString failure;
                const std::optional<double> n = toNumber(v, failure);
                if (!n) {
                    push(error(failure));
                    return;
                }
                v = number(*n);
                ++count;
            }
            if (!acc)
                acc = v.number;
            else if (id == Min)
                acc = std::min(*acc, v.number);
            else if (id == Max)
                acc = std::max(*acc, v.number);
            else
                *acc += v.number;
        }
        if (id == Average)
            push(count == 0 ? error(QStringLiteral("#DIV/0!")) : number(acc.value_or(0) / count));
        else
            push(number(acc.value_or(0)));
        return;
    }
    default:
        break;
    }
    // The arguments are already off the stack, so this text takes their place as the one result.
    push(text(QStringLiteral("[Unknown func ") + QLatin1String(info ? info->name : "") +
              QLatin1Char(']')));
}

// Row and column are the formula cell's 0-based position and matter only for the relative tokens
// of shared formulas. The sheet is borrowed, not copied.
QVariant FormulaEvaluator::evaluate(const Worksheet& sheet, int row, int column, QByteArrayView t)
{
    m_sheet = &sheet;
    m_stack.clear();
    const qsizetype size = t.size();
    auto u8 = [&t](qsizetype at) { return quint8(t[at]); };
    // Little-endian: the bytes 34 12 read as 0x1234. Neither reader checks bounds; the length test
    // in the loop must come first.
    auto u16 = [&t](qsizetype at) { return quint16(quint8(t[at]) | quint8(t[at + 1]) << 8); };
    // A relative row or column of a shared formula's token.
    auto relativeColumn = [column](quint16 field) {
        // The low byte is a signed offset: 0xFF is -1, so with 0x4000 set a formula in column 3
        // points to column 2.
        const int c = qint8(field & 0xFF);
        return field & 0x4000 ? c + column : c;
    };
    auto relativeRow = [row](quint16 rowField, quint16 columnField) {
        // The row's relative flag sits in the column field. With it set, 0xFFFE is -2 and a
        // formula in row 5 points to row 3.
        const int r = qint16(rowField);
        return columnField & 0x8000 ? r + row : r;
    };
    qsizetype pos = 0;
    bool stopped = false;
    while (pos < size && !stopped) {
        const quint8 id = u8(pos);
        // Operand tokens come in three classes that differ only in the high bits; folding them
        // lets 0x44 and 0x64 be handled as 0x24.
        const quint8 base = id >= 0x20 ? quint8((id & 0x1F) | 0x20) : id;
        // The token's whole length with its id byte. One byte suits the operators, which carry no
        // data.
        qsizetype need = 1;
        switch (base) {
        case 0x01:
        case 0x23:
        case 0x24:
        case 0x2A:
        case 0x2C:
            need = 5;
            break;
        case 0x17:
            // Header of three bytes, then one or two bytes a character: five wide characters need
            // 13. If the header itself is cut off, 3 already exceeds what is left and the check
            // below refuses it.
            need = pos + 3 <= size ? 3 + u8(pos + 1) * (u8(pos + 2) ? 2 : 1) : 3;
            break;
        case 0x19:
            need = 4;
            // A jump table follows this form, one offset more than its count: a count of 2 makes 4
            // + 6 = 10 bytes. Left unskipped, the offsets would be read as tokens.
            if (pos + 4 <= size && (u8(pos + 1) & 0x04))
                need += 2 * (u16(pos + 2) + 1);
            break;
        case 0x1A:
            need = 11;
            break;
        case 0x1B:
            need = 5;
            break;
        case 0x1C:
        case 0x1D:
            need = 2;
            break;
        case 0x1E:
        case 0x21:
            need = 3;
            break;
        case 0x1F:
        case 0x20:
        case 0x25:
        case 0x2B:
        case 0x2D:
            need = base == 0x1F ? 9 : base == 0x20 ? 8 : 9;
            break;
        case 0x22:
            need = 4;
            break;
        case 0x3A:
        case 0x3C:
            need = 7;
            break;
        default:
            break;
        }
        const bool known = base == 0x00 || base == 0x01 || (base >= 0x03 && base <= 0x17) ||
                           (base >= 0x19 && base <= 0x25) || base == 0x2A || base == 0x2B ||
                           base == 0x2C || base == 0x2D || base == 0x3A || base == 0x3C;
        // Without a length the next token cannot be found, so an unknown or cut-off token ends the
        // walk, and its message, now on top, becomes the result.
        if (!known || pos + need > size) {
            push(text(QStringLiteral("Unknown ptg[%1]")
                          .arg(QString::number(id, 16).toUpper().rightJustified(2, u'0'))));
            break;
        }
        switch (base) {
        case 0x00:
            stopped = true;
            break;
        case 0x01:
            push(text(QStringLiteral("<Shared>")));
            break;
        case 0x0F:
        case 0x10:
        case 0x11:
            // Intersection, union and range of references are not computed.
            if (m_stack.size() >= 2) {
                pop();
                pop();
                push(error(ValueError));
            }
            break;
        // Unary plus leaves its operand as it is; a text stays a text.
        case 0x12:
            break;
        case 0x13:
        case 0x14:
            if (!m_stack.empty()) {
                QString failure;
                const std::optional<double> x = toNumber(dereference(pop()), failure);
                push(!x ? error(failure) : number(base == 0x13 ? -*x : *x / 100));
            }
            break;
        case 0x15:
            break;
        case 0x16:
            // An omitted argument still needs a place on the stack, or the arguments around it
            // would shift.
            push({});
            break;
        case 0x17: {
            const int count = u8(pos + 1);
            const bool wide = u8(pos + 2) != 0;
            QString s;
            for (int k = 0; k < count; ++k)
                s += wide ? QChar(u16(pos + 3 + 2 * k)) : QChar(u8(pos + 3 + k));
            push(text(s));
            break;
        }
        // Only the SUM form of this token, flag 0x10, computes anything. Jumps are passed over,
        // which is why both branches of an IF get evaluated.
        case 0x19:
            if ((u8(pos + 1) & 0x10) && !m_stack.empty() && m_stack.back().kind == Kind::Reference)
                reduce(Sum);
            break;
        case 0x1C:
            push(error(errorCodeText(u8(pos + 1))));
            break;
        case 0x1D:
            push(boolean(u8(pos + 1) != 0));
            break;
        case 0x1E:
            push(number(u16(pos + 1)));
            break;
        case 0x1F: {
            double d = 0;
            // Copied bytewise because the number can start at an unaligned address.
            std::memcpy(&d, t.data() + pos + 1, 8);
            push(number(d));
            break;
        }
        case 0x20:
            push({}); // array constants are not computed
            break;
        case 0x21: {
            // This token carries no argument count, so the table's minArgs supplies it below.
            const int f = u16(pos + 1);
            const FunctionInfo* info = functionInfo(f);
            if (!info)
                push(text(QStringLiteral("?<%1>?").arg(f)));
            else
                function(f, info->minArgs);
            break;
        }
        case 0x22: {
            const int argc = u8(pos + 1) & 0x7F;
            const int f = u16(pos + 2) & 0x7FFF;
            if (functionInfo(f))
                function(f, argc);
            else {
                // The unknown function's arguments are removed so that the surrounding expression
                // finds one operand in their place.
                for (int k = 0; k < argc; ++k)
                    pop();
                push(text(QStringLiteral("?<%1>?").arg(f)));
            }
            break;
        }
        case 0x23: {
            const int index = u16(pos + 1);
            const QStringList& names = m_workbook.definedNames();
            // Name indexes start at 1; 0 or one past the list gives an empty text.
            push(text(index >= 1 && index <= names.size() ? names[index - 1] : QString()));
            break;
        }
        case 0x24: {
            const int r = u16(pos + 1);
            // The two top bits are flags, not part of the column: 0xC002 is column 2.
            const int c = u16(pos + 3) & 0x3FFF;
            push(reference(c, r, c, r));
            break;
        }
        case 0x25: {
            const int r1 = u16(pos + 1);
            const int r2 = u16(pos + 3);
            const int c1 = u16(pos + 5) & 0x3FFF;
            const int c2 = u16(pos + 7) & 0x3FFF;
            push(reference(c1, r1, c2, r2));
            break;
        }
        case 0x2A:
        case 0x2B:
            push(error(QStringLiteral("#REF!")));
            break;
        case 0x2C: {
            // Read ahead of the row, since it also holds the flag that makes the row relative.
            const quint16 cf = u16(pos + 3);
            const int c = relativeColumn(cf);
            const int r = relativeRow(u16(pos + 1), cf);
            push(reference(c, r, c, r));
            break;
        }
        case 0x2D: {
            const quint16 cf1 = u16(pos + 5);
            const quint16 cf2 = u16(pos + 7);
            push(reference(relativeColumn(cf1), relativeRow(u16(pos + 1), cf1), relativeColumn(cf2),
                           relativeRow(u16(pos + 3), cf2)));
            break;
        }
        case 0x3A:
        case 0x3C:
            push({}); // references to other sheets are not computed
            break;
        default:
            if (base >= 0x03 && base <= 0x0E)
                binary(base);
            break;
        }
        pos += need;
    }
    // A formula that is just =B2 leaves a reference, which becomes the cell's value here; a larger
    // area becomes #VALUE!.
    const Value result = dereference(pop());
    m_stack.clear();
    switch (result.kind) {
    case Kind::Boolean:
        return result.boolean;
    case Kind::Number:
        return result.number;
    case Kind::Text:
    case Kind::Error:
        return result.text;
    case Kind::Null:
    case Kind::Reference:
        break;
    }
    return {};
}

QString FormulaEvaluator::displayText(const Worksheet& sheet, const Cell& cell,
                                      const ImportFormats& formats)
{
    const QVariant v = evaluate(sheet, cell);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.typeId() == QMetaType::Double) {
        QString out = generalText(v.toDouble());
        // Done for numbers alone, so a point inside a text result stays. With a comma as separator
        // 1.5 shows as "1,5".
        if (formats.decimalSeparator != u'.')
            out.replace(u'.', formats.decimalSeparator);
        return out;
    }
    return v.toString();
}

} // namespace calvenor::importer::xls
