// Declarations of variables, constants, exceptions, types and cursors, and data types.
//
// Aligned declarations pad each name to the widest name of the section (the inner width), and
// the gap for mode words to the widest of those (the outer width).

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

void TreePrinter::printVariable(const ParseNode& n)
{
    printChild(n, 0);
    if (m_settings.variablesAligned)
        writePad(innerWidth() + outerWidth() - leadingWidth(n));
    printText("", false, true);
    printChildren(n, 1);
}

void TreePrinter::printConstant(const ParseNode& n)
{
    printChild(n, 0);
    if (m_settings.variablesAligned)
        writePad(innerWidth() - leadingWidth(n));
    printKeyword("CONSTANT", true, true);
    printChildren(n, 1);
}

void TreePrinter::printExceptionDeclaration(const ParseNode& n)
{
    printChild(n, 0);
    if (m_settings.variablesAligned)
        writePad(innerWidth() + outerWidth() - leadingWidth(n));
    printKeyword("EXCEPTION", true, false);
    printChild(n, 1);
}

// ":= value" or "DEFAULT value" after a declared type.
void TreePrinter::printInitialValue(const ParseNode& n)
{
    if (n.kind == Kind::OptVariableDeclarationAssignment)
        printSymbol(":=", true, false);
    else
        printKeyword("DEFAULT", true, false);
    printChild(n, 0);
}

void TreePrinter::printSubtype(const ParseNode& n)
{
    printKeyword("SUBTYPE", false, true);
    printChild(n, 0);
    printKeyword("IS", true, true);
    printChild(n, 1);
    printChild(n, 2);
}

void TreePrinter::printTableType(const ParseNode& n)
{
    printKeyword("TYPE", false, true);
    printChild(n, 0);
    printKeyword("IS", true, true);
    printKeyword("TABLE", false, true);
    printKeyword("OF", false, true);
    printChild(n, 1);
    {
        Indented in(*this);
        printKeyword("INDEX", false, true);
        printKeyword("BY", false, true);
        printKeyword("BINARY_INTEGER", false, false);
    }
    printChild(n, 2);
    newLine();
}

void TreePrinter::printRecordType(const ParseNode& n)
{
    printKeyword("TYPE", false, true);
    printChild(n, 0);
    printKeyword("IS", true, true);
    printKeyword("RECORD", false, !m_settings.spaceBeforeParens);
    printChild(n, 1);
    printChild(n, 2);
}

void TreePrinter::printRefCursorType(const ParseNode& n)
{
    printKeyword("TYPE", false, true);
    printChild(n, 0);
    printKeyword("IS", true, true);
    printKeyword("REF", false, true);
    printKeyword("CURSOR", false, false);
    printChild(n, 1);
    printChild(n, 2);
    newLine();
}

void TreePrinter::printCursorDeclaration(const ParseNode& n)
{
    printKeyword("CURSOR", false, true);
    printChild(n, 0);
    printChild(n, 1);
    printChild(n, 2);
    {
        Indented in(*this);
        printChild(n, 3);
    }
    printChild(n, 4);
    newLine();
}

void TreePrinter::printExceptionPragma(const ParseNode& n)
{
    printKeyword("PRAGMA", false, false);
    printKeyword("EXCEPTION_INIT", true, false);
    {
        Pushed<bool> stacked(m_stacked, false);
        printChild(n, 0);
    }
    printChild(n, 1);
}

// name%TYPE, name%ROW, name%ROWTYPE
void TreePrinter::printTypeAttribute(const ParseNode& n)
{
    printChild(n, 0);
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
