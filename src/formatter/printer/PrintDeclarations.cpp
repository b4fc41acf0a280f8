// Declarations of variables, constants, exceptions, types and cursors, and data types.
//
// Aligned declarations pad each name to the widest name of the section (the inner width), and
// the gap for mode words to the widest of those (the outer width).

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

PrintTask TreePrinter::printVariable(const ParseNode& n)
{
    co_await printChild(n, 0);
    if (m_settings.variablesAligned)
        writePad(innerWidth() + outerWidth() - leadingWidth(n));
    printText("", false, true);
    co_await printChildren(n, 1);
}

PrintTask TreePrinter::printConstant(const ParseNode& n)
{
    co_await printChild(n, 0);
    if (m_settings.variablesAligned)
        writePad(innerWidth() - leadingWidth(n));
    printKeyword("CONSTANT", true, true);
    co_await printChildren(n, 1);
}

PrintTask TreePrinter::printExceptionDeclaration(const ParseNode& n)
{
    co_await printChild(n, 0);
    if (m_settings.variablesAligned)
        writePad(innerWidth() + outerWidth() - leadingWidth(n));
    printKeyword("EXCEPTION", true, false);
    co_await printChild(n, 1);
}

// ":= value" or "DEFAULT value" after a declared type.
PrintTask TreePrinter::printInitialValue(const ParseNode& n)
{
    if (n.kind == Kind::OptVariableDeclarationAssignment)
        printSymbol(":=", true, false);
    else
        printKeyword("DEFAULT", true, false);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printSubtype(const ParseNode& n)
{
    printKeyword("SUBTYPE", false, true);
    co_await printChild(n, 0);
    printKeyword("IS", true, true);
    co_await printChild(n, 1);
    co_await printChild(n, 2);
}

PrintTask TreePrinter::printTableType(const ParseNode& n)
{
    printKeyword("TYPE", false, true);
    co_await printChild(n, 0);
    printKeyword("IS", true, true);
    printKeyword("TABLE", false, true);
    printKeyword("OF", false, true);
    co_await printChild(n, 1);
    {
        Indented in(*this);
        printKeyword("INDEX", false, true);
        printKeyword("BY", false, true);
        printKeyword("BINARY_INTEGER", false, false);
    }
    co_await printChild(n, 2);
    newLine();
}

PrintTask TreePrinter::printRecordType(const ParseNode& n)
{
    printKeyword("TYPE", false, true);
    co_await printChild(n, 0);
    printKeyword("IS", true, true);
    printKeyword("RECORD", false, !m_settings.spaceBeforeParens);
    co_await printChild(n, 1);
    co_await printChild(n, 2);
}

PrintTask TreePrinter::printRefCursorType(const ParseNode& n)
{
    printKeyword("TYPE", false, true);
    co_await printChild(n, 0);
    printKeyword("IS", true, true);
    printKeyword("REF", false, true);
    printKeyword("CURSOR", false, false);
    co_await printChild(n, 1);
    co_await printChild(n, 2);
    newLine();
}

PrintTask TreePrinter::printCursorDeclaration(const ParseNode& n)
{
    printKeyword("CURSOR", false, true);
    co_await printChild(n, 0);
    co_await printChild(n, 1);
    co_await printChild(n, 2);
    {
        Indented in(*this);
        co_await printChild(n, 3);
    }
    co_await printChild(n, 4);
    newLine();
}

PrintTask TreePrinter::printExceptionPragma(const ParseNode& n)
{
    printKeyword("PRAGMA", false, false);
    printKeyword("EXCEPTION_INIT", true, false);
    {
        Pushed<bool> stacked(m_stacked, false);
        co_await printChild(n, 0);
    }
    co_await printChild(n, 1);
}

// name%TYPE, name%ROW, name%ROWTYPE
PrintTask TreePrinter::printTypeAttribute(const ParseNode& n)
{
    co_await printChild(n, 0);
    printSymbol("%", false, false);
    printKeyword(n.kind == Kind::TypeSpecType  ? "TYPE"
                 : n.kind == Kind::TypeSpecRow ? "ROW"
                                               : "ROWTYPE",
                 false, false);
}

// A character or time type with an optional length.
void TreePrinter::printSizedType(const ParseNode& n)
{
    std::string_view word;
    switch (n.kind) {
    case Kind::DatatypeChar:
        word = "CHAR";
        break;
    case Kind::DatatypeCharacter:
        word = "CHARACTER";
        break;
    case Kind::DatatypeVarchar:
        word = "VARCHAR";
        break;
    case Kind::DatatypeVarchar2:
        word = "VARCHAR2";
        break;
    case Kind::DatatypeNchar:
        word = "NCHAR";
        break;
    case Kind::DatatypeNvarchar2:
        word = "NVARCHAR2";
        break;
    default:
        word = "TIMESTAMP";
        break;
    }
    printKeyword(word, false, false);
    if (n.childCount() > 0) {
        openParen();
        printChildText(n, 0);
        closeParen();
    }
}

// NUMBER with an optional precision and scale.
void TreePrinter::printNumberType(const ParseNode& n)
{
    printKeyword("NUMBER", false, false);
    if (n.childCount() > 0) {
        openParen();
        printChildText(n, 0);
        if (n.childCount() > 1) {
            printSymbol(",", m_settings.spaceBeforeParens, m_settings.spaceInsideParens);
            printChildText(n, 1);
        }
        closeParen();
    }
}

} // namespace calvenor::formatter
