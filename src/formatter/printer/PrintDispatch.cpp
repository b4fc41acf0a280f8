// Which handler prints each node kind. Every kind has exactly one entry; the build fails when a
// kind is added without one.

#include "formatter/printer/FixedWords.h"
#include "formatter/printer/PrintSupport.h"

#include <array>

namespace calvenor::formatter {

namespace {

struct Entry
{
    constexpr Entry(Kind k, PrintTask (TreePrinter::*h)(const ParseNode&)) : kind(k), handler(h) {}
    constexpr Entry(Kind k, void (TreePrinter::*w)(const ParseNode&)) : kind(k), words(w) {}
    Kind kind;
    PrintTask (TreePrinter::*handler)(const ParseNode&) = nullptr;
    void (TreePrinter::*words)(const ParseNode&) = nullptr;
};

} // namespace

// A member of TreePrinter, so that the table may name the private handlers.
TreePrinter::Handlers TreePrinter::handlerOf(Kind kind)
{
    using P = TreePrinter;
    static constexpr Entry entries[] = {
        {Kind::PlainToken, &P::printNothing},
        {Kind::Empty, &P::printNothing},

        // queries
        {Kind::SelectExpression, &P::printSelect},
        {Kind::Into, &P::printInto},
        {Kind::TableReferenceListFrom, &P::printFrom},
        {Kind::WhereConditionWhole, &P::printWhere},
        {Kind::ConnectClause, &P::printConnectBy},
        {Kind::ConnectClauseStartWith, &P::printStartWith},
        {Kind::GroupClause, &P::printGroupBy},
        {Kind::OptHavingClause, &P::printHaving},
        {Kind::OrderClause, &P::printOrderBy},
        {Kind::ForUpdate, &P::printForUpdate},
        {Kind::ForUpdateNowait, &P::printForUpdate},
        {Kind::ForUpdateOf, &P::printForUpdate},
        {Kind::ForUpdateOfNowait, &P::printForUpdate},
        {Kind::OptSelectPrefix, &P::printSelectPrefix},
        {Kind::Alias, &P::printAlias},
        {Kind::SetClauseUnion, &P::printSetOperator},
        {Kind::SetClauseUnionAll, &P::printSetOperator},
        {Kind::SetClauseIntersect, &P::printSetOperator},
        {Kind::SetClauseMinus, &P::printSetOperator},

        // lists, parentheses and calls
        {Kind::ListComma, &P::printCommaListNode},
        {Kind::ListColumns, &P::printPairList},
        {Kind::ListSet, &P::printPairList},
        {Kind::ListAnd, &P::printAndList},
        {Kind::ListOr, &P::printOrList},
        {Kind::Sequence, &P::printSequence},
        {Kind::ListDot, &P::printDotList},
        {Kind::List, &P::printList},
        {Kind::Parens, &P::printParens},
        {Kind::FunctionCall, &P::printFunctionCall},
        {Kind::FunctionCallAll, &P::printFunctionCall},
        {Kind::FunctionCallDistinct, &P::printFunctionCall},
        {Kind::FunctionCallAsterisk, &P::printFunctionCall},
        {Kind::FunctionCallPlus, &P::printOuterJoinMark},

        // statements that change data
        {Kind::InsertCommandValues, &P::printInsert},
        {Kind::InsertCommandSelect, &P::printInsert},
        {Kind::UpdateCommandSet, &P::printUpdate},
        {Kind::UpdateCommandSubquery, &P::printUpdate},
        {Kind::DeleteCommand, &P::printDelete},
        {Kind::Returning, &P::printReturning},
        {Kind::LockTableStatement, &P::printLockTable},
        {Kind::LockTableStatementNowait, &P::printLockTable},
        {Kind::TablespecAt, &P::printRemoteTable},
        {Kind::TablespecDotAt, &P::printRemoteTable},

        // cursors, dynamic SQL and transactions
        {Kind::OpenStatement, &P::printOpen},
        {Kind::FetchStatement, &P::printFetch},
        {Kind::CloseStatement, &P::printClose},
        {Kind::ExecuteStatement, &P::printExecute},
        {Kind::OptForClause, &P::printForClause},
        {Kind::OptUsingClause, &P::printUsing},
        {Kind::BindArgumentIn, &P::printBindArgument},
        {Kind::BindArgumentOut, &P::printBindArgument},
        {Kind::BindArgumentInOut, &P::printBindArgument},
        {Kind::RollbackStatement, &P::printRollback},
        {Kind::OptTo, &P::printRollbackTarget},
        {Kind::OptToSavepoint, &P::printRollbackTarget},
        {Kind::SavepointStatement, &P::printSavepoint},

        // names, literals and expressions
        {Kind::Identifier, &P::printIdentifier},
        {Kind::Literal, &P::printLiteral},
        {Kind::Number, &P::printLiteral},
        {Kind::NumberFunction, &P::printBuiltin},
        {Kind::CharFunction, &P::printBuiltin},
        {Kind::ConversionFunction, &P::printBuiltin},
        {Kind::GroupFunction, &P::printBuiltin},
        {Kind::OtherFunction, &P::printBuiltin},
        {Kind::RelationOp, &P::printOperatorText},
        {Kind::Asterisk, &P::printAsterisk},
        {Kind::PlsqlExpressionBarbar, &P::printBinaryOperator},
        {Kind::NumExpressionPlus, &P::printBinaryOperator},
        {Kind::NumExpressionMinus, &P::printBinaryOperator},
        {Kind::NumExpressionMul, &P::printBinaryOperator},
        {Kind::NumExpressionDiv, &P::printBinaryOperator},
        {Kind::NumFactorPower, &P::printBinaryOperator},
        {Kind::NumericExpressionUnaryMinus, &P::printPrefixOperator},
        {Kind::NumericExpressionUnaryPlus, &P::printPrefixOperator},
        {Kind::ObjectColon, &P::printPrefixOperator},
        {Kind::PercentageRowcount, &P::printAttribute},
        {Kind::BooleanFactorFound, &P::printAttribute},
        {Kind::BooleanFactorIsopen, &P::printAttribute},
        {Kind::BooleanFactorNotfound, &P::printAttribute},
        {Kind::LogicalFactorNot, &P::printNotCondition},
        {Kind::LogicalFactorExists, &P::printExists},
        {Kind::LogicalFactorIn, &P::printInCondition},
        {Kind::LogicalFactorLike, &P::printLike},
        {Kind::OptEscape, &P::printEscape},
        {Kind::LogicalFactorBetween, &P::printBetween},
        {Kind::LogicalFactorIsNull, &P::printIsNull},
        {Kind::QuantifiedFactor, &P::printQuantified},
        {Kind::BooleanFactorSuffixIsNull, &P::printIsNullSuffix},
        {Kind::BooleanFactorSuffixLike, &P::printLikeSuffix},
        {Kind::BooleanFactorSuffixBetween, &P::printBetweenSuffix},
        {Kind::BooleanFactorSuffixIn, &P::printInSuffix},

        // blocks and terminators
        {Kind::Semicolon, &P::printSemicolon},
        {Kind::Go, &P::printSlash},
        {Kind::Begin, &P::printBegin},
        {Kind::OptBody, &P::printBody},
        {Kind::BeginBlock, &P::printBody},
        {Kind::OptDeclarations, &P::printDeclareSection},
        {Kind::ListDeclarations, &P::printDeclarationList},
        {Kind::OptExceptions, &P::printExceptionSection},
        {Kind::ExceptionHandler, &P::printExceptionHandler},

        // control statements
        {Kind::IfStatement, &P::printIf},
        {Kind::IfStatementWithElse, &P::printIf},
        {Kind::ElsifSeq, &P::printIf},
        {Kind::LoopStatement, &P::printLoop},
        {Kind::LoopStatementWhile, &P::printWhileOrForLoop},
        {Kind::LoopStatementFor, &P::printWhileOrForLoop},
        {Kind::NumericLoopParam, &P::printNumericLoopRange},
        {Kind::NumericLoopParamReverse, &P::printNumericLoopRange},
        {Kind::CursorLoopParam, &P::printCursorLoopRange},
        {Kind::ExitStatement, &P::printExit},
        {Kind::OptWhenClause, &P::printWhenCondition},
        {Kind::GotoStatement, &P::printKeywordAndChild},
        {Kind::RaiseStatement, &P::printKeywordAndChild},
        {Kind::ReturnStatement, &P::printKeywordAndChild},
        {Kind::AssignmentStatement, &P::printAssignment},

        // declarations and data types
        {Kind::VariableDeclaration, &P::printVariable},
        {Kind::TableVarDec, &P::printVariable},
        {Kind::VariableDeclarationConstant, &P::printConstant},
        {Kind::ExceptionDeclaration, &P::printExceptionDeclaration},
        {Kind::OptVariableDeclarationAssignment, &P::printInitialValue},
        {Kind::OptVariableDeclarationDefault, &P::printInitialValue},
        {Kind::SubtypeDeclaration, &P::printSubtype},
        {Kind::TableTypeDec, &P::printTableType},
        {Kind::RecordDeclaration, &P::printRecordType},
        {Kind::RefCursorDeclaration, &P::printRefCursorType},
        {Kind::CursorDeclaration, &P::printCursorDeclaration},
        {Kind::ExceptionPragma, &P::printExceptionPragma},
        {Kind::TypeSpecType, &P::printTypeAttribute},
        {Kind::TypeSpecRow, &P::printTypeAttribute},
        {Kind::TypeSpecRowtype, &P::printTypeAttribute},
        {Kind::DatatypeChar, &P::printSizedType},
        {Kind::DatatypeCharacter, &P::printSizedType},
        {Kind::DatatypeVarchar, &P::printSizedType},
        {Kind::DatatypeVarchar2, &P::printSizedType},
        {Kind::DatatypeNchar, &P::printSizedType},
        {Kind::DatatypeNvarchar2, &P::printSizedType},
        {Kind::DatatypeTimestamp, &P::printSizedType},
        {Kind::DatatypeNumber, &P::printNumberType},

        // routines and packages
        {Kind::ProcedureBody, &P::printRoutineBody},
        {Kind::FunctionBody, &P::printRoutineBody},
        {Kind::ProcedureBodyWithStart, &P::printRoutineBody},
        {Kind::FunctionBodyWithStart, &P::printRoutineBody},
        {Kind::ProcedureSpec, &P::printProcedureSpec},
        {Kind::FunctionSpec, &P::printFunctionSpec},
        {Kind::PackageBody, &P::printPackageBody},
        {Kind::PackageBodyWithBody, &P::printPackageBody},
        {Kind::CursorSpec, &P::printCursorSpec},
        {Kind::OptReturn, &P::printReturnType},
        {Kind::Is, &P::printIsOrAs},
        {Kind::As, &P::printIsOrAs},
        {Kind::ArgumentList, &P::printArgumentList},
        {Kind::ArgumentIn, &P::printArgumentWithMode},
        {Kind::ArgumentOut, &P::printArgumentWithMode},
        {Kind::ArgumentInOut, &P::printArgumentWithMode},
        {Kind::ArgumentInOutNocopy, &P::printArgumentWithMode},
        {Kind::ArgumentOutNocopy, &P::printArgumentWithMode},
        {Kind::Argument, &P::printArgument},
        {Kind::ArgumentDefault, &P::printArgumentDefault},
        {Kind::ArgumentDefaultWithAssignment, &P::printArgumentDefault},
        {Kind::OptParameterList, &P::printParameterList},
        {Kind::Parameter, &P::printParameter},

        // data definition and triggers
        {Kind::CreateTable, &P::printCreateTable},
        {Kind::ConstraintPk, &P::printConstraint},
        {Kind::ConstraintFk, &P::printConstraint},
        {Kind::ConstraintUn, &P::printConstraint},
        {Kind::ConstraintCh, &P::printConstraint},
        {Kind::CreateIndex, &P::printCreateIndex},
        {Kind::CreateView, &P::printCreateView},
        {Kind::AlterTable, &P::printAlterTable},
        {Kind::AlterTargetAdd, &P::printAddTarget},
        {Kind::CommentOnTable, &P::printCommentOn},
        {Kind::CommentOnColumn, &P::printCommentOn},
        {Kind::CreateSequence, &P::printCreateSequence},
        {Kind::CreateTrigger, &P::printCreateTrigger},
        {Kind::TriggerConditionOnName, &P::printTriggerTarget},
        {Kind::TriggerConditionOnDb, &P::printTriggerTarget},
        {Kind::DmlUpdate, &P::printUpdateEvent},
    };

    constexpr std::size_t kindCount = static_cast<std::size_t>(Kind::Count);
    using Table = std::array<Handlers, kindCount>;
    static constexpr Table table = [] {
        Table t{};
        for (const Entry& e : entries)
            t[static_cast<std::size_t>(e.kind)] = {e.handler, e.words};
        for (const FixedWords& f : fixedWordKinds)
            t[static_cast<std::size_t>(f.kind)] = {nullptr, &P::printFixedWords};
        return t;
    }();
    static_assert(std::size(entries) + std::size(fixedWordKinds) == kindCount,
                  "a kind is listed twice or not at all");
#ifndef __SANITIZE_ADDRESS__ // the sanitizers' member-pointer checks are not constant expressions
    static_assert(
        [] {
            for (const Handlers& h : table)
                if ((h.handler == nullptr) == (h.words == nullptr))
                    return false;
            return true;
        }(),
        "a kind has no handler");
#endif

    const auto index = static_cast<std::size_t>(kind);
    return index < kindCount ? table[index] : Handlers{nullptr, &P::printNothing};
}

PrintTask TreePrinter::printNode(const ParseNode& node)
{
    // The parser refuses trees deeper than 5,000 levels, which keep far fewer handlers waiting;
    // this only keeps a broken tree harmless.
    if (m_running.size() > 100000)
        return {};
    const Handlers h = handlerOf(node.kind);
    if (h.words) {
        try {
            (this->*h.words)(node);
        } catch (const ShortNode&) {
        }
        return {};
    }
    return (this->*h.handler)(node).endingShortNodes();
}

} // namespace calvenor::formatter
