#pragma once

#include "import/readers/xls/Workbook.h"

#include <QByteArrayView>
#include <QVariant>

#include <vector>

namespace calvenor::importer::xls {

// Computes a formula cell from its BIFF8 tokens for the workbook preview: operators, constants,
// references and areas on the formula's own sheet, defined names (shown by name) and the
// functions COUNT, IF, ISNA, ISERROR, SUM, AVERAGE, MIN, MAX, SIN, COS and TAN. Other functions
// show "[Unknown func NAME]", tokens it does not know "Unknown ptg[XX]". The import itself reads
// the cached result of a formula, never this.
class FormulaEvaluator
{
public:
    explicit FormulaEvaluator(const Workbook& workbook) : m_workbook(workbook) {}

    // The result: invalid (null) for none, a bool, a double or a text. An error value is its
    // text ("#DIV/0!").
    QVariant evaluate(const Worksheet& sheet, int row, int column, QByteArrayView tokens);
    QVariant evaluate(const Worksheet& sheet, const Cell& cell)
    {
        return evaluate(sheet, cell.row, cell.column, cell.tokens);
    }
    // The result as the preview shows it: numbers in general format with the formats' decimal
    // separator, booleans "true" and "false", null as the empty text.
    QString displayText(const Worksheet& sheet, const Cell& cell, const ImportFormats& formats);

    struct Value
    {
        enum class Kind
        {
            Null,
            Boolean,
            Number,
            Text,
            Error,
            Reference
        };
        Kind kind = Kind::Null;
        bool boolean = false;
        double number = 0;
        QString text; // a text, or an error's text
        // A reference, 0-based on the formula's sheet: one cell has first == last.
        int firstColumn = 0;
        int firstRow = 0;
        int lastColumn = 0;
        int lastRow = 0;
    };

private:
    void push(Value v) { m_stack.push_back(std::move(v)); }
    Value pop();
    Value cellValue(int row, int column) const;
    Value dereference(const Value& v) const;
    void binary(quint8 op);
    void function(int id, int argc);
    // SUM, MIN or MAX of the number cells of the reference on top, in its place.
    void reduce(int id);
    // The number cells of a reference, column by column; positions off the sheet are passed over.
    template <typename F> void forEachNumber(const Value& ref, F&& f) const;

    const Workbook& m_workbook;
    const Worksheet* m_sheet = nullptr;
    std::vector<Value> m_stack;
};

} // namespace calvenor::importer::xls
