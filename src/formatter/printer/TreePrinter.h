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
#include "formatter/printer/PrintTask.h"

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
    // The node's handler, to be awaited by the handler of its parent.
    PrintTask printNode(const ParseNode& node);

    int column() const { return m_column; }
    int indentation() const { return m_indentation; }
    void setIndentation(int value) { m_indentation = value; }
    int lineCount() const { return m_lineCount; }
    int lineLength() const { return static_cast<int>(m_pos - m_lineStart); }
    char lastChar() const { return m_pos > 0 ? m_buf[m_pos - 1] : '\0'; }

private:
    friend class ParenBlock;
    // A handler prints its children (a coroutine) or only words of its own (called at once).
    using Handler = PrintTask (TreePrinter::*)(const ParseNode&);
    using WordsHandler = void (TreePrinter::*)(const ParseNode&);
    struct Handlers
    {
        Handler handler = nullptr;
        WordsHandler words = nullptr;
    };
    static Handlers handlerOf(Kind kind);

    void pullBack(int oldIndentation);
    bool pastMargin() const { return lineLength() > m_settings.rightMargin; }
    void writeRaw(std::string_view text);
    void writeLeftoverComments();
    void writeCommentsOnly();

    // Helpers shared by the handlers (PrintSupport.cpp, PrintSupport.h).
    PrintTask printChild(const ParseNode& n, int i);
    PrintTask printChildren(const ParseNode& n, int from = 0);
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
    PrintTask printCommaList(const ParseNode& list);

    // Words that stand alone: keywords, data types without a length, trigger events
    // (PrintWords.cpp).
    void printFixedWords(const ParseNode& n);
    void printNothing(const ParseNode&) {}

    // queries (PrintQueries.cpp).
    PrintTask printSelect(const ParseNode& n);
    PrintTask printInto(const ParseNode& n);
    PrintTask printFrom(const ParseNode& n);
    PrintTask printWhere(const ParseNode& n);
    PrintTask printConnectBy(const ParseNode& n);
    PrintTask printStartWith(const ParseNode& n);
    PrintTask printGroupBy(const ParseNode& n);
    PrintTask printHaving(const ParseNode& n);
    PrintTask printOrderBy(const ParseNode& n);
    PrintTask printForUpdate(const ParseNode& n);
    void printSelectPrefix(const ParseNode& n);
    PrintTask printAlias(const ParseNode& n);
    PrintTask printSetOperator(const ParseNode& n);

    // Lists, parentheses and calls (PrintLists.cpp).
    PrintTask printCommaListNode(const ParseNode& n);
    PrintTask printPairList(const ParseNode& n);
    PrintTask printAndList(const ParseNode& n);
    PrintTask printOrList(const ParseNode& n);
    PrintTask printConditionList(const ParseNode& n, std::string_view word, std::string_view back);
    PrintTask printSequence(const ParseNode& n);
    PrintTask printDotList(const ParseNode& n);
    PrintTask printList(const ParseNode& n);
    PrintTask printParens(const ParseNode& n);
    PrintTask printFunctionCall(const ParseNode& n);
    PrintTask printOuterJoinMark(const ParseNode& n);

    // Statements that change data (PrintDml.cpp).
    PrintTask printInsert(const ParseNode& n);
    PrintTask printUpdate(const ParseNode& n);
    PrintTask printDelete(const ParseNode& n);
    PrintTask printReturning(const ParseNode& n);
    PrintTask printLockTable(const ParseNode& n);
    PrintTask printRemoteTable(const ParseNode& n);

    // Cursors, dynamic SQL and transactions (PrintCursors.cpp).
    PrintTask printOpen(const ParseNode& n);
    PrintTask printFetch(const ParseNode& n);
    PrintTask printClose(const ParseNode& n);
    PrintTask printExecute(const ParseNode& n);
    PrintTask printForClause(const ParseNode& n);
    PrintTask printUsing(const ParseNode& n);
    PrintTask printBindArgument(const ParseNode& n);
    PrintTask printRollback(const ParseNode& n);
    PrintTask printRollbackTarget(const ParseNode& n);
    PrintTask printSavepoint(const ParseNode& n);

    // Names, literals and expressions (PrintExpressions.cpp).
    void printIdentifier(const ParseNode& n);
    void printLiteral(const ParseNode& n);
    void printBuiltin(const ParseNode& n);
    void printOperatorText(const ParseNode& n);
    void printAsterisk(const ParseNode& n);
    PrintTask printBinaryOperator(const ParseNode& n);
    PrintTask printPrefixOperator(const ParseNode& n);
    PrintTask printAttribute(const ParseNode& n);
    PrintTask printNotCondition(const ParseNode& n);
    PrintTask printExists(const ParseNode& n);
    PrintTask printInCondition(const ParseNode& n);
    PrintTask printLike(const ParseNode& n);
    void printEscape(const ParseNode& n);
    PrintTask printBetween(const ParseNode& n);
    PrintTask printIsNull(const ParseNode& n);
    PrintTask printQuantified(const ParseNode& n);
    PrintTask printIsNullSuffix(const ParseNode& n);
    PrintTask printLikeSuffix(const ParseNode& n);
    PrintTask printBetweenSuffix(const ParseNode& n);
    PrintTask printInSuffix(const ParseNode& n);

    // Blocks and their terminators (PrintBlocks.cpp).
    void printSemicolon(const ParseNode& n);
    void printSlash(const ParseNode& n);
    void printBegin(const ParseNode& n);
    PrintTask printBody(const ParseNode& n);
    PrintTask printDeclareSection(const ParseNode& n);
    PrintTask printDeclarationList(const ParseNode& n);
    PrintTask printExceptionSection(const ParseNode& n);
    PrintTask printExceptionHandler(const ParseNode& n);

    // Control statements (PrintControl.cpp).
    PrintTask printIf(const ParseNode& n);
    PrintTask printLoop(const ParseNode& n);
    PrintTask printWhileOrForLoop(const ParseNode& n);
    PrintTask printLoopLabel(const ParseNode& n);
    PrintTask printNumericLoopRange(const ParseNode& n);
    PrintTask printCursorLoopRange(const ParseNode& n);
    PrintTask printExit(const ParseNode& n);
    PrintTask printWhenCondition(const ParseNode& n);
    PrintTask printKeywordAndChild(const ParseNode& n);
    PrintTask printAssignment(const ParseNode& n);

    // Declarations and data types (PrintDeclarations.cpp).
    PrintTask printVariable(const ParseNode& n);
    PrintTask printConstant(const ParseNode& n);
    PrintTask printExceptionDeclaration(const ParseNode& n);
    PrintTask printInitialValue(const ParseNode& n);
    PrintTask printSubtype(const ParseNode& n);
    PrintTask printTableType(const ParseNode& n);
    PrintTask printRecordType(const ParseNode& n);
    PrintTask printRefCursorType(const ParseNode& n);
    PrintTask printCursorDeclaration(const ParseNode& n);
    PrintTask printExceptionPragma(const ParseNode& n);
    PrintTask printTypeAttribute(const ParseNode& n);
    void printSizedType(const ParseNode& n);
    void printNumberType(const ParseNode& n);

    // Routines and packages (PrintRoutines.cpp).
    PrintTask printRoutineBody(const ParseNode& n);
    PrintTask printRoutineTail(const ParseNode& n, int first);
    PrintTask printProcedureSpec(const ParseNode& n);
    PrintTask printFunctionSpec(const ParseNode& n);
    PrintTask printPackageBody(const ParseNode& n);
    PrintTask printCursorSpec(const ParseNode& n);
    PrintTask printReturnType(const ParseNode& n);
    void printIsOrAs(const ParseNode& n);
    PrintTask printArgumentList(const ParseNode& n);
    PrintTask printArgumentWithMode(const ParseNode& n);
    PrintTask printArgument(const ParseNode& n);
    PrintTask printArgumentDefault(const ParseNode& n);
    PrintTask printParameterList(const ParseNode& n);
    PrintTask printParameter(const ParseNode& n);

    // Data definition and triggers (PrintDdl.cpp).
    PrintTask printCreateTable(const ParseNode& n);
    PrintTask printConstraint(const ParseNode& n);
    PrintTask printCreateIndex(const ParseNode& n);
    PrintTask printCreateView(const ParseNode& n);
    PrintTask printAlterTable(const ParseNode& n);
    PrintTask printAddTarget(const ParseNode& n);
    PrintTask printCommentOn(const ParseNode& n);
    PrintTask printCreateSequence(const ParseNode& n);
    PrintTask printCreateTrigger(const ParseNode& n);
    PrintTask printTriggerTarget(const ParseNode& n);
    PrintTask printUpdateEvent(const ParseNode& n);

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
    PrintTask::Running m_running; // the handlers waiting for their children, innermost last
};

} // namespace calvenor::formatter
