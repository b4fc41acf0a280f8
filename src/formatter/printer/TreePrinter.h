#pragma once
// The tree printer: lays a parsed text out again under the layout settings.
//
// Handlers write their words in order through a few primitives (line breaks, indentation,
// alignment entries, back-alignment into the padding, margin-tested words); comments come back
// at the anchor word they followed. Two rules hold whatever the tree: two words are never glued
// together, and every comment is written exactly once.
//
// Every node kind has one handler, a private member below; the handlers of one area of the
// language live in a file of their own (PrintQueries.cpp, PrintDml.cpp, ...), and
// PrintDispatch.cpp maps each kind to its handler.

#include "formatter/ParseTree.h"

#include <string>
#include <string_view>
#include <vector>

namespace calvenor::formatter {

// How the words of one class are cased. A settings file may hold any number: values outside
// these four leave the words as written, like AsWritten.
enum class CaseStyle : int
{
    Upper = 0,
    Lower = 1,
    Capitalized = 2,
    AsWritten = 3
};

struct PrinterSettings
{
    int rightMargin = 82;
    int indentSize = 3;
    int tabSize = 3;
    int commentsMargin = 82;
    bool useTabs = false;
    bool spaceBeforeParens = false;
    bool spaceInsideParens = true;
    bool conditionsWrapped = false;    // AND/OR conditions run on in one line
    bool conditionsAlignRight = false; // AND/OR end the line instead of starting the next one
    bool commaTrailing = false;
    bool commaLeadingInPadding = true; // a leading comma stands in the padding before the items
    bool newLineBeforeIsAs = true;
    bool newLineBeforeLoop = true;
    bool newLineBeforeThen = true;
    bool selectStacked = true;
    bool insertStacked = true;
    bool updateStacked = true;
    bool deleteStacked = true;
    bool orderStacked = true;
    bool intoStacked = true;
    bool selectAlignLeft = false;
    bool insertAlignLeft = false;
    bool updateAlignLeft = false;
    bool deleteAlignLeft = false;
    bool parenListsStacked = true; // call arguments and IN lists, one per line
    bool parametersStacked = true;
    bool argumentsStacked = true;
    bool parametersAligned = false; // names padded to the widest, so what follows lines up
    bool argumentsAligned = true;
    bool variablesAligned = true;
    bool assignmentsAligned = true;
    CaseStyle keywordCase = CaseStyle::Upper;
    CaseStyle builtinCase = CaseStyle::Upper;
    CaseStyle packageCase = CaseStyle::Upper;
    CaseStyle exceptionCase = CaseStyle::Upper;
    CaseStyle otherCase = CaseStyle::Upper;
};

class TreePrinter
{
public:
    explicit TreePrinter(const ParsedText& tree) : m_tree(tree) {}

    PrinterSettings& settings() { return m_settings; }
    const PrinterSettings& settings() const { return m_settings; }
    void setSettings(const PrinterSettings& settings) { m_settings = settings; }

    // Lays the whole tree out afresh with the current settings.
    void run();
    // The result of the last run; line ends are CR LF.
    const std::string& text() const { return m_buf; }

    // Layout primitives, used by the handlers.
    void writeText(std::string_view text);
    void writePad(int n);
    void newLine();
    void increaseIndent(); // and starts a new line
    void decreaseIndent();
    void pushAlign(std::string_view text);
    void popAlign();
    void backAlign(std::string_view text, bool useTop);
    void printKeyword(std::string_view upperText, bool blankBefore, bool blankAfter);
    void printSymbol(std::string_view symbol, bool blankBefore, bool blankAfter);
    void printText(std::string_view text, bool blankBefore, bool blankAfter);
    void printCased(std::string_view text, CaseStyle style);
    void dropTrailingBlank();
    void flushComments(int anchor);
    void printNode(const ParseNode& node);

    int column() const { return m_column; }
    int indentation() const { return m_indentation; }
    void setIndentation(int value) { m_indentation = value; }
    int lineCount() const { return m_lineCount; }
    int lineLength() const { return static_cast<int>(m_pos - m_lineStart); }
    char lastChar() const { return m_pos > 0 ? m_buf[m_pos - 1] : '\0'; }

private:
    using Handler = void (TreePrinter::*)(const ParseNode&);
    static Handler handlerOf(Kind kind);

    void pullBack(int oldIndentation);
    bool pastMargin() const { return lineLength() > m_settings.rightMargin; }
    void writeRaw(std::string_view text);
    void writeLeftoverComments();

    // Helpers shared by the handlers (PrintSupport.cpp, PrintSupport.h).
    void printChild(const ParseNode& n, int i);
    void printChildren(const ParseNode& n, int from = 0);
    void printChildText(const ParseNode& n, int i); // a token child as written, then its comments
    void printBlank();
    void startClause(std::string_view text, bool useTop); // new line, backed into the padding
    void openParen();
    void closeParen();
    void newLineOrBlank(bool newLine);
    bool lastIsBlank() const { return lastChar() == ' ' || lastChar() == '\t'; }
    bool alignedLeft() const { return m_alignLeft.back(); }
    int innerWidth() const { return m_widths.back(); }
    int outerWidth() const { return m_widths.size() > 1 ? m_widths[m_widths.size() - 2] : 0; }
    void separateItems(bool leadingBlank);
    void printCommaList(const ParseNode& list);
    template <typename Inside> void printParenBlock(const Inside& inside, bool call);

    // Words that stand alone: keywords, data types without a length, trigger events
    // (PrintWords.cpp).
    void printFixedWords(const ParseNode& n);
    void printNothing(const ParseNode&) {}

    // queries (PrintQueries.cpp).
    void printSelect(const ParseNode& n);
    void printInto(const ParseNode& n);
    void printFrom(const ParseNode& n);
    void printWhere(const ParseNode& n);
    void printConnectBy(const ParseNode& n);
    void printStartWith(const ParseNode& n);
    void printGroupBy(const ParseNode& n);
    void printHaving(const ParseNode& n);
    void printOrderBy(const ParseNode& n);
    void printForUpdate(const ParseNode& n);
    void printSelectPrefix(const ParseNode& n);
    void printAlias(const ParseNode& n);
    void printSetOperator(const ParseNode& n);

    // Lists, parentheses and calls (PrintLists.cpp).
    void printCommaListNode(const ParseNode& n);
    void printPairList(const ParseNode& n);
    void printAndList(const ParseNode& n);
    void printOrList(const ParseNode& n);
    void printConditionList(const ParseNode& n, std::string_view word, std::string_view back);
    void printSequence(const ParseNode& n);
    void printDotList(const ParseNode& n);
    void printList(const ParseNode& n);
    void printParens(const ParseNode& n);
    void printFunctionCall(const ParseNode& n);
    void printOuterJoinMark(const ParseNode& n);

    // Statements that change data (PrintDml.cpp).
    void printInsert(const ParseNode& n);
    void printUpdate(const ParseNode& n);
    void printDelete(const ParseNode& n);
    void printReturning(const ParseNode& n);
    void printLockTable(const ParseNode& n);
    void printRemoteTable(const ParseNode& n);

    // Cursors, dynamic SQL and transactions (PrintCursors.cpp).
    void printOpen(const ParseNode& n);
    void printFetch(const ParseNode& n);
    void printClose(const ParseNode& n);
    void printExecute(const ParseNode& n);
    void printForClause(const ParseNode& n);
    void printUsing(const ParseNode& n);
    void printBindArgument(const ParseNode& n);
    void printRollback(const ParseNode& n);
    void printRollbackTarget(const ParseNode& n);
    void printSavepoint(const ParseNode& n);

    // Names, literals and expressions (PrintExpressions.cpp).
    void printIdentifier(const ParseNode& n);
    void printLiteral(const ParseNode& n);
    void printBuiltin(const ParseNode& n);
    void printOperatorText(const ParseNode& n);
    void printAsterisk(const ParseNode& n);
    void printBinaryOperator(const ParseNode& n);
    void printPrefixOperator(const ParseNode& n);
    void printAttribute(const ParseNode& n);
    void printNotCondition(const ParseNode& n);
    void printExists(const ParseNode& n);
    void printInCondition(const ParseNode& n);
    void printLike(const ParseNode& n);
    void printEscape(const ParseNode& n);
    void printBetween(const ParseNode& n);
    void printIsNull(const ParseNode& n);
    void printQuantified(const ParseNode& n);
    void printIsNullSuffix(const ParseNode& n);
    void printLikeSuffix(const ParseNode& n);
    void printBetweenSuffix(const ParseNode& n);
    void printInSuffix(const ParseNode& n);

    // Blocks and their terminators (PrintBlocks.cpp).
    void printSemicolon(const ParseNode& n);
    void printSlash(const ParseNode& n);
    void printBegin(const ParseNode& n);
    void printBody(const ParseNode& n);
    void printDeclareSection(const ParseNode& n);
    void printDeclarationList(const ParseNode& n);
    void printExceptionSection(const ParseNode& n);
    void printExceptionHandler(const ParseNode& n);

    // Control statements (PrintControl.cpp).
    void printIf(const ParseNode& n);
    void printLoop(const ParseNode& n);
    void printWhileOrForLoop(const ParseNode& n);
    void printLoopLabel(const ParseNode& n);
    void printNumericLoopRange(const ParseNode& n);
    void printCursorLoopRange(const ParseNode& n);
    void printExit(const ParseNode& n);
    void printWhenCondition(const ParseNode& n);
    void printKeywordAndChild(const ParseNode& n);
    void printAssignment(const ParseNode& n);

    // Declarations and data types (PrintDeclarations.cpp).
    void printVariable(const ParseNode& n);
    void printConstant(const ParseNode& n);
    void printExceptionDeclaration(const ParseNode& n);
    void printInitialValue(const ParseNode& n);
    void printSubtype(const ParseNode& n);
    void printTableType(const ParseNode& n);
    void printRecordType(const ParseNode& n);
    void printRefCursorType(const ParseNode& n);
    void printCursorDeclaration(const ParseNode& n);
    void printExceptionPragma(const ParseNode& n);
    void printTypeAttribute(const ParseNode& n);
    void printSizedType(const ParseNode& n);
    void printNumberType(const ParseNode& n);

    // Routines and packages (PrintRoutines.cpp).
    void printRoutineBody(const ParseNode& n);
    void printRoutineTail(const ParseNode& n, int first);
    void printProcedureSpec(const ParseNode& n);
    void printFunctionSpec(const ParseNode& n);
    void printPackageBody(const ParseNode& n);
    void printCursorSpec(const ParseNode& n);
    void printReturnType(const ParseNode& n);
    void printIsOrAs(const ParseNode& n);
    void printArgumentList(const ParseNode& n);
    void printArgumentWithMode(const ParseNode& n);
    void printArgument(const ParseNode& n);
    void printArgumentDefault(const ParseNode& n);
    void printParameterList(const ParseNode& n);
    void printParameter(const ParseNode& n);

    // Data definition and triggers (PrintDdl.cpp).
    void printCreateTable(const ParseNode& n);
    void printConstraint(const ParseNode& n);
    void printCreateIndex(const ParseNode& n);
    void printCreateView(const ParseNode& n);
    void printAlterTable(const ParseNode& n);
    void printAddTarget(const ParseNode& n);
    void printCommentOn(const ParseNode& n);
    void printCreateSequence(const ParseNode& n);
    void printCreateTrigger(const ParseNode& n);
    void printTriggerTarget(const ParseNode& n);
    void printUpdateEvent(const ParseNode& n);

    const ParsedText& m_tree;
    PrinterSettings m_settings;
    std::string m_buf;
    std::size_t m_pos = 0;
    std::size_t m_lineStart = 0;
    int m_column = 0;
    int m_indentation = 0;
    int m_lineCount = 0;
    std::vector<std::string_view> m_alignStack;
    std::vector<std::string_view> m_pendingLineEnd;
    std::vector<std::string_view> m_pendingOwnLine;
    std::vector<bool> m_flushed; // by anchor: its comments were written in this run
    // What the enclosing constructs hand down: whether comma lists are stacked, whether clauses
    // align left, and the widths names are padded to (innermost last).
    std::vector<bool> m_stacked;
    std::vector<bool> m_alignLeft;
    std::vector<int> m_widths;
    int m_depth = 0;
};

} // namespace calvenor::formatter
