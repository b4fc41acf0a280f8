// Procedures, functions, packages and cursor declarations, with their argument and
// parameter lists.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

// PROCEDURE or FUNCTION with a body; the "with start" kinds have CREATE [OR REPLACE] first.
PrintTask TreePrinter::printRoutineBody(const ParseNode& n)
{
    const bool procedure = n.kind == Kind::ProcedureBody || n.kind == Kind::ProcedureBodyWithStart;
    newLine();
    // Kinds with a start hold one more child in front, so the name moves from position 0 to 1 and
    // the tail from 1 to 2.
    if (n.kind == Kind::ProcedureBody || n.kind == Kind::FunctionBody) {
        printKeyword(procedure ? "PROCEDURE" : "FUNCTION", false, true);
        co_await printChild(n, 0);
        co_await printRoutineTail(n, 1);
    } else {
        co_await printChild(n, 0);
        printKeyword(procedure ? "PROCEDURE" : "FUNCTION", true, true);
        co_await printChild(n, 1);
        co_await printRoutineTail(n, 2);
    }
}

// The children from `first` on: arguments, return, IS/AS, declarations, body, END name, ";", "/".
PrintTask TreePrinter::printRoutineTail(const ParseNode& n, int first)
{
    // Positions are the same for procedures and functions, so an unused slot must still exist as a
    // node: childOf throws ShortNode for a missing one. The error is rethrown at the co_await in
    // printRoutineBody and ends that handler too.
    for (int i = first; i < first + 5; ++i)
        co_await printChild(n, i);
    printKeyword("END", false, true);
    co_await printChild(n, first + 5);
    // If the name after END prints nothing, the blank written with END is still last; dropping it
    // lets the next child follow END directly.
    dropTrailingBlank();
    co_await printChild(n, first + 6);
    co_await printChild(n, first + 7);
}

PrintTask TreePrinter::printProcedureSpec(const ParseNode& n)
{
    newLine();
    printKeyword("PROCEDURE", false, true);
    co_await printChild(n, 0);
    co_await printChild(n, 1);
    dropTrailingBlank();
    co_await printChild(n, 2);
}

PrintTask TreePrinter::printFunctionSpec(const ParseNode& n)
{
    newLine();
    printKeyword("FUNCTION", false, true);
    co_await printChild(n, 0);
    co_await printChild(n, 1);
    co_await printChild(n, 2);
    dropTrailingBlank();
    co_await printChild(n, 3);
}

PrintTask TreePrinter::printPackageBody(const ParseNode& n)
{
    printKeyword("PACKAGE", false, true);
    if (n.kind == Kind::PackageBodyWithBody)
        printKeyword("BODY", false, true);
    co_await printChild(n, 0);
    co_await printChild(n, 1);
    co_await printChild(n, 2);
    {
        // Starts child 3 on a new line, one step deeper. The guard must end before END is printed:
        // its destructor cuts a line of mere padding back to the outer indentation (3 blanks
        // become 0 with indentSize 3), but it breaks no line itself.
        Indented in(*this);
        co_await printChild(n, 3);
    }
    printKeyword("END", false, true);
    co_await printChild(n, 4);
    dropTrailingBlank();
}

PrintTask TreePrinter::printCursorSpec(const ParseNode& n)
{
    printKeyword("CURSOR", false, true);
    co_await printChild(n, 0);
    co_await printChild(n, 1);
    co_await printChild(n, 2);
    co_await printChild(n, 3);
}

PrintTask TreePrinter::printReturnType(const ParseNode& n)
{
    // RETURN gets a line of its own, one step deeper. When the guard ends, that line stays as
    // written and later lines use the outer indentation.
    Indented in(*this);
    printKeyword("RETURN", false, true);
    co_await printChild(n, 0);
}

void TreePrinter::printIsOrAs(const ParseNode& n)
{
    newLineOrBlank(m_settings.newLineBeforeIsAs);
    printKeyword(n.kind == Kind::Is ? "IS" : "AS", false, false);
}

PrintTask TreePrinter::printArgumentList(const ParseNode& n)
{
    Pushed<bool> stacked(m_stacked, m_settings.argumentsStacked);
    Pushed<bool> align(m_alignLeft, m_settings.argumentsAligned);
    // The name width has to go on last: innerWidth() then gives firstWidth, and outerWidth(), the
    // entry below it, gives secondWidth.
    Pushed<int> second(m_widths, n.secondWidth);
    Pushed<int> first(m_widths, n.firstWidth);
    printSymbol("(", m_settings.spaceBeforeParens, false);
    {
        Indented in(*this);
        co_await printCommaList(n);
    }
    newLine();
    printSymbol(")", false, false);
}

// An argument with mode words: the gap for them is padded to the widest modes of the list.
PrintTask TreePrinter::printArgumentWithMode(const ParseNode& n)
{
    // The width counts the words and the single blanks between them: IN OUT NOCOPY is 2 + 1 + 3 +
    // 1 + 6 = 13. It must change with the words, or the types lose their common column.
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
    co_await printChild(n, 0);
    if (m_settings.argumentsAligned)
        writePad(innerWidth() - leadingWidth(n));
    printKeyword(modes.words[0], true, true);
    for (int i = 1; i < 3; ++i)
        if (!modes.words[i].empty())
            printKeyword(modes.words[i], false, true);
    if (m_settings.argumentsAligned)
        writePad(outerWidth() - modes.width);
    co_await printChild(n, 1);
    co_await printChild(n, 2);
}

PrintTask TreePrinter::printArgument(const ParseNode& n)
{
    co_await printChild(n, 0);
    // The extra 1 stands for the blank before a mode word, so types line up with those of
    // printArgumentWithMode. With firstWidth 8, secondWidth 6 and a name of 4, the type starts at
    // 4 + 5 + 1 + 6 = 16 here, and at 4 + 4 + 1 + 2 + 1 + 4 = 16 after IN.
    if (m_settings.argumentsAligned)
        writePad(innerWidth() - leadingWidth(n) + 1);
    printBlank();
    if (m_settings.argumentsAligned)
        writePad(outerWidth());
    co_await printChild(n, 1);
    co_await printChild(n, 2);
}

// "DEFAULT value" or ":= DEFAULT value"
PrintTask TreePrinter::printArgumentDefault(const ParseNode& n)
{
    if (n.kind == Kind::ArgumentDefaultWithAssignment) {
        printSymbol(":=", true, true);
        printKeyword("DEFAULT", false, true);
    } else {
        printKeyword("DEFAULT", true, true);
    }
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printParameterList(const ParseNode& n)
{
    Pushed<bool> stacked(m_stacked, m_settings.parametersStacked);
    Pushed<bool> align(m_alignLeft, m_settings.parametersAligned);
    // Just one width is pushed, so in printParameter outerWidth() would give an entry of the
    // enclosing construct.
    Pushed<int> width(m_widths, n.firstWidth);
    ParenBlock block(*this, false);
    co_await printChildren(n);
    block.close();
}

PrintTask TreePrinter::printParameter(const ParseNode& n)
{
    co_await printChild(n, 0);
    if (m_settings.parametersAligned)
        writePad(innerWidth() - leadingWidth(n));
    // Past the right margin this breaks the line and still writes the blank, where printBlank
    // would only break it.
    printText("", false, true);
    co_await printChild(n, 1);
}

} // namespace calvenor::formatter
