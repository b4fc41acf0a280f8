// Data definition: CREATE TABLE with its constraints, indexes, views, sequences, ALTER TABLE,
// COMMENT ON, and triggers.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

void TreePrinter::printCreateTable(const ParseNode& n)
{
    printChild(n, 0);
    printKeyword("TABLE", true, true);
    printChild(n, 1);
    printSymbol("(", true, false);
    {
        Indented in(*this);
        Pushed<int> width(m_widths, childOf(n, 2).firstWidth);
        printChild(n, 2);
    }
    newLine();
    printSymbol(")", false, false);
}

void TreePrinter::printConstraint(const ParseNode& n)
{
    printKeyword("CONSTRAINT", false, true);
    printChild(n, 0);
    Indented in(*this);
    switch (n.kind) {
    case Kind::ConstraintPk:
        printKeyword("PRIMARY", false, false);
        printKeyword("KEY", true, false);
        printChild(n, 1);
        break;
    case Kind::ConstraintFk: {
        printKeyword("FOREIGN", false, false);
        printKeyword("KEY", true, false);
        printChild(n, 1);
        Indented references(*this);
        printKeyword("REFERENCES", false, true);
        printChild(n, 2);
        printChild(n, 3);
        break;
    }
    default:
        printKeyword(n.kind == Kind::ConstraintUn ? "UNIQUE" : "CHECK", false, false);
        printChild(n, 1);
        break;
    }
}

void TreePrinter::printCreateIndex(const ParseNode& n)
{
    printChild(n, 0);
    printChild(n, 1);
    printKeyword("INDEX", true, true);
    printChild(n, 2);
    Indented in(*this);
    printKeyword("ON", false, true);
    printChild(n, 3);
}

void TreePrinter::printCreateView(const ParseNode& n)
{
    printChild(n, 0);
    printKeyword("VIEW", true, true);
    printChild(n, 1);
    printChild(n, 2);
    printChild(n, 3);
    Indented in(*this);
    printChild(n, 4);
}

void TreePrinter::printAlterTable(const ParseNode& n)
{
    printKeyword("ALTER", false, true);
    printKeyword("TABLE", false, true);
    printChild(n, 0);
    printChild(n, 1);
}

void TreePrinter::printAddTarget(const ParseNode& n)
{
    printKeyword("ADD", true, true);
    printChild(n, 0);
}

void TreePrinter::printCommentOn(const ParseNode& n)
{
    printKeyword("COMMENT", false, true);
    printKeyword("ON", false, true);
    printKeyword(n.kind == Kind::CommentOnTable ? "TABLE" : "COLUMN", false, true);
    printChild(n, 0);
    printChild(n, 1);
    printBlank();
    printChild(n, 2);
}

void TreePrinter::printCreateSequence(const ParseNode& n)
{
    printChild(n, 0);
    printKeyword("SEQUENCE", true, true);
    printChild(n, 1);
    Indented in(*this);
    printKeyword("START", false, false);
    printKeyword("WITH", true, true);
    printChildText(n, 2);
    newLine();
    printKeyword("MINVALUE", false, true);
    printChildText(n, 3);
    newLine();
    printKeyword("MAXVALUE", false, true);
    printChildText(n, 4);
    newLine();
    printKeyword("INCREMENT", false, false);
    printKeyword("BY", true, true);
    printChildText(n, 5);
    newLine();
    printKeyword("CACHE", false, true);
    printChildText(n, 6);
}

void TreePrinter::printCreateTrigger(const ParseNode& n)
{
    printChild(n, 0);
    printKeyword("TRIGGER", true, true);
    printChild(n, 1);
    {
        Indented in(*this);
        printChild(n, 2);
        printChild(n, 3);
        if (!isEmptyNode(childOf(n, 4))) {
            newLine();
            printChild(n, 4);
            newLine();
        }
    }
    printChild(n, 5);
    printChild(n, 6);
    if (!isEmptyNode(childOf(n, 7))) {
        printBlank();
        printChild(n, 7);
    }
}

// The events of a trigger ON a table, or ON DATABASE.
void TreePrinter::printTriggerTarget(const ParseNode& n)
{
    printChild(n, 0);
    printKeyword("ON", true, true);
    if (n.kind == Kind::TriggerConditionOnName)
        printChild(n, 1);
    else
        printKeyword("DATABASE", false, false);
}

void TreePrinter::printUpdateEvent(const ParseNode& n)
{
    printKeyword("UPDATE", false, false);
    printKeyword("OF", true, true);
    printChild(n, 0);
}

} // namespace calvenor::formatter
