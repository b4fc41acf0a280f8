// Data definition: CREATE TABLE with its constraints, indexes, views, sequences, ALTER TABLE,
// COMMENT ON, and triggers.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

PrintTask TreePrinter::printCreateTable(const ParseNode& n)
{
    co_await printChild(n, 0);
    printKeyword("TABLE", true, true);
    co_await printChild(n, 1);
    printSymbol("(", true, false);
    {
        Indented in(*this);
        Pushed<int> width(m_widths, childOf(n, 2).firstWidth);
        co_await printChild(n, 2);
    }
    newLine();
    printSymbol(")", false, false);
}

PrintTask TreePrinter::printConstraint(const ParseNode& n)
{
    printKeyword("CONSTRAINT", false, true);
    co_await printChild(n, 0);
    Indented in(*this);
    switch (n.kind) {
    case Kind::ConstraintPk:
        printKeyword("PRIMARY", false, false);
        printKeyword("KEY", true, false);
        co_await printChild(n, 1);
        break;
    case Kind::ConstraintFk: {
        printKeyword("FOREIGN", false, false);
        printKeyword("KEY", true, false);
        co_await printChild(n, 1);
        Indented references(*this);
        printKeyword("REFERENCES", false, true);
        co_await printChild(n, 2);
        co_await printChild(n, 3);
        break;
    }
    default:
        printKeyword(n.kind == Kind::ConstraintUn ? "UNIQUE" : "CHECK", false, false);
        co_await printChild(n, 1);
        break;
    }
}

PrintTask TreePrinter::printCreateIndex(const ParseNode& n)
{
    co_await printChild(n, 0);
    co_await printChild(n, 1);
    printKeyword("INDEX", true, true);
    co_await printChild(n, 2);
    Indented in(*this);
    printKeyword("ON", false, true);
    co_await printChild(n, 3);
}

PrintTask TreePrinter::printCreateView(const ParseNode& n)
{
    co_await printChild(n, 0);
    printKeyword("VIEW", true, true);
    co_await printChild(n, 1);
    co_await printChild(n, 2);
    co_await printChild(n, 3);
    Indented in(*this);
    co_await printChild(n, 4);
}

PrintTask TreePrinter::printAlterTable(const ParseNode& n)
{
    printKeyword("ALTER", false, true);
    printKeyword("TABLE", false, true);
    co_await printChild(n, 0);
    co_await printChild(n, 1);
}

PrintTask TreePrinter::printAddTarget(const ParseNode& n)
{
    printKeyword("ADD", true, true);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printCommentOn(const ParseNode& n)
{
    printKeyword("COMMENT", false, true);
    printKeyword("ON", false, true);
    printKeyword(n.kind == Kind::CommentOnTable ? "TABLE" : "COLUMN", false, true);
    co_await printChild(n, 0);
    co_await printChild(n, 1);
    printBlank();
    co_await printChild(n, 2);
}

PrintTask TreePrinter::printCreateSequence(const ParseNode& n)
{
    co_await printChild(n, 0);
    printKeyword("SEQUENCE", true, true);
    co_await printChild(n, 1);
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

PrintTask TreePrinter::printCreateTrigger(const ParseNode& n)
{
    co_await printChild(n, 0);
    printKeyword("TRIGGER", true, true);
    co_await printChild(n, 1);
    {
        Indented in(*this);
        co_await printChild(n, 2);
        co_await printChild(n, 3);
        if (!isEmptyNode(childOf(n, 4))) {
            newLine();
            co_await printChild(n, 4);
            newLine();
        }
    }
    co_await printChild(n, 5);
    co_await printChild(n, 6);
    if (!isEmptyNode(childOf(n, 7))) {
        printBlank();
        co_await printChild(n, 7);
    }
}

// The events of a trigger ON a table, or ON DATABASE.
PrintTask TreePrinter::printTriggerTarget(const ParseNode& n)
{
    co_await printChild(n, 0);
    printKeyword("ON", true, true);
    if (n.kind == Kind::TriggerConditionOnName)
        co_await printChild(n, 1);
    else
        printKeyword("DATABASE", false, false);
}

PrintTask TreePrinter::printUpdateEvent(const ParseNode& n)
{
    printKeyword("UPDATE", false, false);
    printKeyword("OF", true, true);
    co_await printChild(n, 0);
}

} // namespace calvenor::formatter
