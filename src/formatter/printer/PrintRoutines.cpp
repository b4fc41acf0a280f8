// Procedures, functions, packages and cursor specifications, with their argument and
// parameter lists.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

// PROCEDURE or FUNCTION with a body; the "with start" kinds have CREATE [OR REPLACE] first.
void TreePrinter::printRoutineBody(const ParseNode& n)
{
    const bool procedure = n.kind == Kind::ProcedureBody || n.kind == Kind::ProcedureBodyWithStart;
    newLine();
    if (n.kind == Kind::ProcedureBody || n.kind == Kind::FunctionBody) {
        printKeyword(procedure ? "PROCEDURE" : "FUNCTION", false, true);
        printChild(n, 0);
        printRoutineTail(n, 1);
    } else {
        printChild(n, 0);
        printKeyword(procedure ? "PROCEDURE" : "FUNCTION", true, true);
        printChild(n, 1);
        printRoutineTail(n, 2);
    }
}

// The children from `first` on: arguments, return, IS/AS, declarations, body, END name, ";", "/".
void TreePrinter::printRoutineTail(const ParseNode& n, int first)
{
    for (int i = first; i < first + 5; ++i)
        printChild(n, i);
    printKeyword("END", false, true);
    printChild(n, first + 5);
    dropTrailingBlank();
    printChild(n, first + 6);
    printChild(n, first + 7);
}

void TreePrinter::printProcedureSpec(const ParseNode& n)
{
    newLine();
    printKeyword("PROCEDURE", false, true);
    printChild(n, 0);
    printChild(n, 1);
    dropTrailingBlank();
    printChild(n, 2);
}

void TreePrinter::printFunctionSpec(const ParseNode& n)
{
    newLine();
    printKeyword("FUNCTION", false, true);
    printChild(n, 0);
    printChild(n, 1);
    printChild(n, 2);
    dropTrailingBlank();
    printChild(n, 3);
}

void TreePrinter::printPackageBody(const ParseNode& n)
{
    printKeyword("PACKAGE", false, true);
    if (n.kind == Kind::PackageBodyWithBody)
        printKeyword("BODY", false, true);
    printChild(n, 0);
    printChild(n, 1);
    printChild(n, 2);
    {
        Indented in(*this);
        printChild(n, 3);
    }
    printKeyword("END", false, true);
    printChild(n, 4);
    dropTrailingBlank();
}

void TreePrinter::printCursorSpec(const ParseNode& n)
{
    printKeyword("CURSOR", false, true);
    printChild(n, 0);
    printChild(n, 1);
    printChild(n, 2);
    printChild(n, 3);
}

void TreePrinter::printReturnType(const ParseNode& n)
{
    Indented in(*this);
    printKeyword("RETURN", false, true);
    printChild(n, 0);
}

void TreePrinter::printIsOrAs(const ParseNode& n)
{
    newLineOrBlank(m_settings.newLineBeforeIsAs);
    printKeyword(n.kind == Kind::Is ? "IS" : "AS", false, false);
}

void TreePrinter::printArgumentList(const ParseNode& n)
{
    Pushed<bool> stacked(m_stacked, m_settings.argumentsStacked);
    Pushed<bool> align(m_alignLeft, m_settings.argumentsAligned);
    Pushed<int> second(m_widths, n.secondWidth);
    Pushed<int> first(m_widths, n.firstWidth);
    printSymbol("(", m_settings.spaceBeforeParens, false);
    {
        Indented in(*this);
        printCommaList(n);
    }
    newLine();
    printSymbol(")", false, false);
}

// An argument with mode words: the gap for them is padded to the widest modes of the list.
void TreePrinter::printArgumentWithMode(const ParseNode& n)
{
    struct Modes
    {
        std::string_view words[3];
        int width;
    };
    Modes modes;
    switch (n.kind) {
    case Kind::ArgumentIn:
        modes = {{"IN", "", ""}, 2};
        break;
    case Kind::ArgumentOut:
        modes = {{"OUT", "", ""}, 3};
        break;
    case Kind::ArgumentInOut:
        modes = {{"IN", "OUT", ""}, 6};
        break;
    case Kind::ArgumentInOutNocopy:
        modes = {{"IN", "OUT", "NOCOPY"}, 13};
        break;
    default:
        modes = {{"OUT", "NOCOPY", ""}, 10};
        break; // OUT NOCOPY
    }
    printChild(n, 0);
    if (m_settings.argumentsAligned)
        writePad(innerWidth() - leadingWidth(n));
    printKeyword(modes.words[0], true, true);
    for (int i = 1; i < 3; ++i)
        if (!modes.words[i].empty())
            printKeyword(modes.words[i], false, true);
    if (m_settings.argumentsAligned)
        writePad(outerWidth() - modes.width);
    printChild(n, 1);
    printChild(n, 2);
}

void TreePrinter::printArgument(const ParseNode& n)
{
    printChild(n, 0);
    if (m_settings.argumentsAligned)
        writePad(innerWidth() - leadingWidth(n) + 1);
    printBlank();
    if (m_settings.argumentsAligned)
        writePad(outerWidth());
    printChild(n, 1);
    printChild(n, 2);
}

// "DEFAULT value" or ":= DEFAULT value"
void TreePrinter::printArgumentDefault(const ParseNode& n)
{
    if (n.kind == Kind::ArgumentDefaultWithAssignment) {
        printSymbol(":=", true, true);
        printKeyword("DEFAULT", false, true);
    } else {
        printKeyword("DEFAULT", true, true);
    }
    printChild(n, 0);
}

void TreePrinter::printParameterList(const ParseNode& n)
{
    Pushed<bool> stacked(m_stacked, m_settings.parametersStacked);
    Pushed<bool> align(m_alignLeft, m_settings.parametersAligned);
    Pushed<int> width(m_widths, n.firstWidth);
    printParenBlock([&] { printChildren(n); }, false);
}

void TreePrinter::printParameter(const ParseNode& n)
{
    printChild(n, 0);
    if (m_settings.parametersAligned)
        writePad(innerWidth() - leadingWidth(n));
    printText("", false, true);
    printChild(n, 1);
}

} // namespace calvenor::formatter
