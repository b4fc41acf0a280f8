// Which handler prints each node kind. Every kind has exactly one entry; the build fails when a
// kind is added without one.

#include "formatter/printer/FixedWords.h"
#include "formatter/printer/PrintSupport.h"

#include <array>

namespace calvenor::formatter {

namespace {

struct Entry {
    Kind kind;
    void (TreePrinter::*handler)(const ParseNode &);
};

} // namespace

// A member of TreePrinter, so that the table may name the private handlers.
TreePrinter::Handler TreePrinter::handlerOf(Kind kind)
{
    using P = TreePrinter;
    static constexpr Entry entries[] = {
        {Kind::none, &P::printNothing},
        {Kind::k_empty, &P::printNothing},

        // queries
        {Kind::k_select_expression, &P::printSelect},
        {Kind::k_into, &P::printInto},
        {Kind::k_table_reference_list_from, &P::printFrom},
        {Kind::k_where_condition_whole, &P::printWhere},
        {Kind::k_connect_clause, &P::printConnectBy},
        {Kind::k_connect_clause_start_with, &P::printStartWith},
        {Kind::k_group_clause, &P::printGroupBy},
        {Kind::k_opt_having_clause, &P::printHaving},
        {Kind::k_order_clause, &P::printOrderBy},
        {Kind::k_for_update, &P::printForUpdate},
        {Kind::k_for_update_nowait, &P::printForUpdate},
        {Kind::k_for_update_of, &P::printForUpdate},
        {Kind::k_for_update_of_nowait, &P::printForUpdate},
        {Kind::k_opt_select_prefix, &P::printSelectPrefix},
        {Kind::k_alias, &P::printAlias},
        {Kind::k_set_clause_union, &P::printSetOperator},
        {Kind::k_set_clause_union_all, &P::printSetOperator},
        {Kind::k_set_clause_intersect, &P::printSetOperator},
        {Kind::k_set_clause_substract, &P::printSetOperator},

        // lists, parentheses and calls
        {Kind::k_list_comma, &P::printCommaListNode},
        {Kind::k_list_columns, &P::printPairList},
        {Kind::k_list_set, &P::printPairList},
        {Kind::k_list_and, &P::printAndList},
        {Kind::k_list_or, &P::printOrList},
        {Kind::k_sequence, &P::printSequence},
        {Kind::k_list_dot, &P::printDotList},
        {Kind::k_list, &P::printList},
        {Kind::k_parens, &P::printParens},
        {Kind::k_function_call, &P::printFunctionCall},
        {Kind::k_function_call_all, &P::printFunctionCall},
        {Kind::k_function_call_distinct, &P::printFunctionCall},
        {Kind::k_function_call_asterisk, &P::printFunctionCall},
        {Kind::k_function_call_plus, &P::printOuterJoinMark},

        // statements that change data
        {Kind::k_insert_command_values, &P::printInsert},
        {Kind::k_insert_command_select, &P::printInsert},
        {Kind::k_update_command_set, &P::printUpdate},
        {Kind::k_update_command_subquery, &P::printUpdate},
        {Kind::k_delete_command, &P::printDelete},
        {Kind::k_returning, &P::printReturning},
        {Kind::k_lock_table_statement, &P::printLockTable},
        {Kind::k_lock_table_statement_nowait, &P::printLockTable},
        {Kind::k_tablespec_at, &P::printRemoteTable},
        {Kind::k_tablespec_dot_at, &P::printRemoteTable},

        // cursors, dynamic SQL and transactions
        {Kind::k_open_statement, &P::printOpen},
        {Kind::k_fetch_statement, &P::printFetch},
        {Kind::k_close_statement, &P::printClose},
        {Kind::k_execute_statement, &P::printExecute},
        {Kind::k_opt_for_clause, &P::printForClause},
        {Kind::k_opt_using_clause, &P::printUsing},
        {Kind::k_bind_argument_in, &P::printBindArgument},
        {Kind::k_bind_argument_out, &P::printBindArgument},
        {Kind::k_bind_argument_in_out, &P::printBindArgument},
        {Kind::k_rollback_statement, &P::printRollback},
        {Kind::k_opt_to, &P::printRollbackTarget},
        {Kind::k_opt_to_savepoint, &P::printRollbackTarget},
        {Kind::k_savepoint_statement, &P::printSavepoint},

        // names, literals and expressions
        {Kind::k_identifier, &P::printIdentifier},
        {Kind::k_literal, &P::printLiteral},
        {Kind::k_number, &P::printLiteral},
        {Kind::k_number_function, &P::printBuiltin},
        {Kind::k_char_function, &P::printBuiltin},
        {Kind::k_conversion_function, &P::printBuiltin},
        {Kind::k_group_function, &P::printBuiltin},
        {Kind::k_other_function, &P::printBuiltin},
        {Kind::k_relation_op, &P::printOperatorText},
        {Kind::k_asterisk, &P::printAsterisk},
        {Kind::k_plsql_expression_barbar, &P::printBinaryOperator},
        {Kind::k_num_expression_plus, &P::printBinaryOperator},
        {Kind::k_num_expression_minus, &P::printBinaryOperator},
        {Kind::k_num_expression_mul, &P::printBinaryOperator},
        {Kind::k_num_expression_div, &P::printBinaryOperator},
        {Kind::k_num_factor_power, &P::printBinaryOperator},
        {Kind::k_numeric_expression_unary_minus, &P::printPrefixOperator},
        {Kind::k_numeric_expression_unary_plus, &P::printPrefixOperator},
        {Kind::k_object_colon, &P::printPrefixOperator},
        {Kind::k_percentage_rowcount, &P::printAttribute},
        {Kind::k_boolean_factor_found, &P::printAttribute},
        {Kind::k_boolean_factor_isopen, &P::printAttribute},
        {Kind::k_boolean_factor_notfound, &P::printAttribute},
        {Kind::k_logical_factor_not, &P::printNotCondition},
        {Kind::k_logical_factor_exists, &P::printExists},
        {Kind::k_logical_factor_in, &P::printInCondition},
        {Kind::k_logical_factor_like, &P::printLike},
        {Kind::k_opt_escape, &P::printEscape},
        {Kind::k_logical_factor_between, &P::printBetween},
        {Kind::k_logical_factor_is_null, &P::printIsNull},
        {Kind::k_quantified_factor, &P::printQuantified},
        {Kind::k_boolean_factor_suffix_is_null, &P::printIsNullSuffix},
        {Kind::k_boolean_factor_suffix_like, &P::printLikeSuffix},
        {Kind::k_boolean_factor_suffix_between, &P::printBetweenSuffix},
        {Kind::k_boolean_factor_suffix_in, &P::printInSuffix},

        // blocks and terminators
        {Kind::k_semicolon, &P::printSemicolon},
        {Kind::k_go, &P::printSlash},
        {Kind::k_begin, &P::printBegin},
        {Kind::k_opt_body, &P::printBody},
        {Kind::k_begin_block, &P::printBody},
        {Kind::k_opt_declarations, &P::printDeclareSection},
        {Kind::k_list_declarations, &P::printDeclarationList},
        {Kind::k_opt_exceptions, &P::printExceptionSection},
        {Kind::k_exception_handler, &P::printExceptionHandler},

        // control statements
        {Kind::k_if_statement, &P::printIf},
        {Kind::k_if_statement_with_else, &P::printIf},
        {Kind::k_elsif_seq, &P::printIf},
        {Kind::k_loop_statement, &P::printLoop},
        {Kind::k_loop_statement_while, &P::printWhileOrForLoop},
        {Kind::k_loop_statement_for, &P::printWhileOrForLoop},
        {Kind::k_numeric_loop_param, &P::printNumericLoopRange},
        {Kind::k_numeric_loop_param_reverse, &P::printNumericLoopRange},
        {Kind::k_cursor_loop_param, &P::printCursorLoopRange},
        {Kind::k_exit_statement, &P::printExit},
        {Kind::k_opt_when_clause, &P::printWhenCondition},
        {Kind::k_goto_statement, &P::printKeywordAndChild},
        {Kind::k_raise_statement, &P::printKeywordAndChild},
        {Kind::k_return_statement, &P::printKeywordAndChild},
        {Kind::k_assignment_statement, &P::printAssignment},

        // declarations and data types
        {Kind::k_variable_declaration, &P::printVariable},
        {Kind::k_table_var_dec, &P::printVariable},
        {Kind::k_variable_declaration_constant, &P::printConstant},
        {Kind::k_exception_declaration, &P::printExceptionDeclaration},
        {Kind::k_opt_variable_declaration_assignment, &P::printInitialValue},
        {Kind::k_opt_variable_declaration_default, &P::printInitialValue},
        {Kind::k_subtype_declaration, &P::printSubtype},
        {Kind::k_table_type_dec, &P::printTableType},
        {Kind::k_record_declaration, &P::printRecordType},
        {Kind::k_ref_cursor_declaration, &P::printRefCursorType},
        {Kind::k_cursor_declaration, &P::printCursorDeclaration},
        {Kind::k_exception_pragma, &P::printExceptionPragma},
        {Kind::k_type_spec_type, &P::printTypeAttribute},
        {Kind::k_type_spec_row, &P::printTypeAttribute},
        {Kind::k_type_spec_rowtype, &P::printTypeAttribute},
        {Kind::k_datatype_char, &P::printSizedType},
        {Kind::k_datatype_character, &P::printSizedType},
        {Kind::k_datatype_varchar, &P::printSizedType},
        {Kind::k_datatype_varchar2, &P::printSizedType},
        {Kind::k_datatype_nchar, &P::printSizedType},
        {Kind::k_datatype_nvarchar2, &P::printSizedType},
        {Kind::k_datatype_timestamp, &P::printSizedType},
        {Kind::k_datatype_number, &P::printNumberType},

        // routines and packages
        {Kind::k_procedure_body, &P::printRoutineBody},
        {Kind::k_function_body, &P::printRoutineBody},
        {Kind::k_procedure_body_with_start, &P::printRoutineBody},
        {Kind::k_function_body_with_start, &P::printRoutineBody},
        {Kind::k_procedure_spec, &P::printProcedureSpec},
        {Kind::k_function_spec, &P::printFunctionSpec},
        {Kind::k_package_body, &P::printPackageBody},
        {Kind::k_package_body_with_body, &P::printPackageBody},
        {Kind::k_cursor_spec, &P::printCursorSpec},
        {Kind::k_opt_return, &P::printReturnType},
        {Kind::k_is, &P::printIsOrAs},
        {Kind::k_as, &P::printIsOrAs},
        {Kind::k_argument_list, &P::printArgumentList},
        {Kind::k_argument_in, &P::printArgumentWithMode},
        {Kind::k_argument_out, &P::printArgumentWithMode},
        {Kind::k_argument_in_out, &P::printArgumentWithMode},
        {Kind::k_argument_in_out_nocopy, &P::printArgumentWithMode},
        {Kind::k_argument_out_nocopy, &P::printArgumentWithMode},
        {Kind::k_argument, &P::printArgument},
        {Kind::k_argument_default, &P::printArgumentDefault},
        {Kind::k_argument_default_with_assignment, &P::printArgumentDefault},
        {Kind::k_opt_parameter_list, &P::printParameterList},
        {Kind::k_parameter, &P::printParameter},

        // data definition and triggers
        {Kind::k_create_table, &P::printCreateTable},
        {Kind::k_constraint_pk, &P::printConstraint},
        {Kind::k_constraint_fk, &P::printConstraint},
        {Kind::k_constraint_un, &P::printConstraint},
        {Kind::k_constraint_ch, &P::printConstraint},
        {Kind::k_create_index, &P::printCreateIndex},
        {Kind::k_create_view, &P::printCreateView},
        {Kind::k_alter_table, &P::printAlterTable},
        {Kind::k_alter_target_add, &P::printAddTarget},
        {Kind::k_comment_on_table, &P::printCommentOn},
        {Kind::k_comment_on_column, &P::printCommentOn},
        {Kind::k_create_sequence, &P::printCreateSequence},
        {Kind::k_create_trigger, &P::printCreateTrigger},
        {Kind::k_trigger_condition_on_name, &P::printTriggerTarget},
        {Kind::k_trigger_condition_on_db, &P::printTriggerTarget},
        {Kind::k_dml_update, &P::printUpdateEvent},
    };

    constexpr std::size_t kindCount = static_cast<std::size_t>(Kind::count);
    using Table = std::array<Handler, kindCount>;
    static constexpr Table table = [] {
        Table t{};
        for (const Entry &e : entries)
            t[static_cast<std::size_t>(e.kind)] = e.handler;
        for (const FixedWords &f : fixedWordKinds)
            t[static_cast<std::size_t>(f.kind)] = &P::printFixedWords;
        return t;
    }();
    static_assert(std::size(entries) + std::size(fixedWordKinds) == kindCount, "a kind is listed twice or not at all");
    static_assert([] {
        for (Handler h : table)
            if (h == nullptr)
                return false;
        return true;
    }(), "a kind has no handler");

    const auto index = static_cast<std::size_t>(kind);
    return index < kindCount ? table[index] : &P::printNothing;
}

void TreePrinter::printNode(const ParseNode &node)
{
    // The parser refuses trees deeper than 5,000 levels; this only keeps a broken tree harmless.
    if (m_depth > 6000)
        return;
    ++m_depth;
    try {
        (this->*handlerOf(node.kind))(node);
    } catch (const ShortNode &) {
    }
    --m_depth;
}

} // namespace calvenor::formatter
