/*
 * Pairs SQL scripts with the exact statements that splitting them must give, as data for
 * parameterised tests. scriptCases() builds the list afresh on each call, and the cases move from
 * plain semicolons through quotes, comments, slash lines and stored routines to DELIMITER lines. A
 * test feeds the script in, collects the statements and compares them one by one, so each blank
 * and line end in a literal counts. Where a script stops early, the statements before the stop and
 * the error text are both expected.
 */
#pragma once

#include "QtPrinters.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Scripts and the statements the runner must send for them, shared by the splitter's own test
// and the runner's test against the server.
struct ScriptCase
{
    // Becomes the last part of the test's name, so it must be unique in the list and consist of
    // letters, digits and underscores, as GoogleTest demands. It is also what a failing test
    // prints for its parameter.
    const char* name;
    // The raw text as a user would load it, with \n or \r\n line ends. DELIMITER lines and slash
    // lines in it steer the splitting and do not turn up among the statements.
    QString script;
    // In order, without their terminators. Blanks before a statement are dropped but those before
    // its terminator stay: "select 1 ;" gives "select 1 " with the blank. Empty statements vanish,
    // so ";;select 1;" gives one entry. A string still open at the end of the script is closed
    // with its own quote, so that statement is one character longer than its source.
    QStringList statements;
    // Empty for a script that runs to its end, and the default lets such cases leave it out. With
    // a form feed outside strings in the second of three statements, the first is still sent, then
    // the message ends the run and the third is not reached. The control character inside a string
    // is plain text and raises nothing.
    QString error = {}; // the message that ends the run, when one does
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScriptCase. It keeps failure output down to the case's name in place of whole scripts.
inline void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

// Inline because the header is meant for more than one source file; without it the linker would
// meet the function twice.
inline QList<ScriptCase> scriptCases()
{
    // The literals are read as UTF-8. A hex escape takes in each hex digit that follows, so \x01
    // before the z is one character, but before a letter from a to f it would change its meaning.
    auto s = [](const char* text) { return QString::fromUtf8(text); };
    // Decodes the expected statements the same way as the scripts, so both sides of the comparison
    // are built alike.
    auto l = [](std::initializer_list<const char*> texts) {
        QStringList out;
        for (const char* t : texts)
            out.append(QString::fromUtf8(t));
        return out;
    };
    // Until a DELIMITER line changes the terminator, a CREATE of a procedure or function runs to a
    // line starting with a slash, or to the script's end: "procedure_without_slash_takes_the_rest"
    // swallows the following select. Triggers and events end at the first semicolon, so compound
    // ones need DELIMITER lines. Two dashes open a comment only before a blank, tab or line end;
    // "1--1" is arithmetic. In a versioned comment, a close mark inside quotes or a nested comment
    // does not end it, whereas a plain comment ends at its first close mark.
    return {
        {"two_statements_last_without_terminator", s("select 1;\nselect 2"),
         l({"select 1", "select 2"})},
        {"empty_statements_skipped", s(";;select 1;"), l({"select 1"})},
        {"only_blanks_and_semicolons", s(" ;\n ;\t;\r\n ; "), {}},
        {"trailing_blank_before_terminator_kept", s("select 1 ;"), l({"select 1 "})},
        {"semicolon_in_single_quotes", s("select 'a;b';select 2"), l({"select 'a;b'", "select 2"})},
        {"semicolon_in_double_quotes", s("select \"a;b\";select 2"),
         l({"select \"a;b\"", "select 2"})},
        {"semicolon_in_back_quotes", s("select 1 as `a;``b`;select 2"),
         l({"select 1 as `a;``b`", "select 2"})},
        {"semicolon_in_block_comment", s("select /* ; */ 1;select 2"),
         l({"select /* ; */ 1", "select 2"})},
        {"semicolon_after_hash", s("select 1 # ;\n;select 2"), l({"select 1 # ;\n", "select 2"})},
        {"semicolon_after_dashes_and_blank", s("select 1 -- ;\n;select 2"),
         l({"select 1 -- ;\n", "select 2"})},
        {"semicolon_after_dashes_and_tab", s("select 1 --\t;\n;select 2"),
         l({"select 1 --\t;\n", "select 2"})},
        {"dashes_at_line_end", s("select 1 --\n;select 2"), l({"select 1 --\n", "select 2"})},
        {"dashes_before_a_digit_are_minus", s("select 1--1;select 2"),
         l({"select 1--1", "select 2"})},
        {"backslash_keeps_string_open", s("select 'it\\'s; x';select 2"),
         l({"select 'it\\'s; x'", "select 2"})},
        {"doubled_quote_keeps_string_open", s("select 'a'';b';select 2"),
         l({"select 'a'';b'", "select 2"})},
        {"unterminated_string_is_closed", s("select 1;\nselect 'abc;\nselect 2"),
         l({"select 1", "select 'abc;\nselect 2'"})},
        {"control_character_in_string_is_text", s("select 'a\x01z';"), l({"select 'a\x01z'"})},
        {"control_character_outside_strings", s("select 1;\nselect \x0c 2;\nselect 3"),
         l({"select 1"}), s("Parser: The unknown symbol '\x0c'  $000C")},
        {"leading_blank_lines_and_indentation", s("\n\n   select 1;\n\t select 2"),
         l({"select 1", "select 2"})},
        {"comment_before_statement_is_sent", s("-- first\nselect 1;"), l({"-- first\nselect 1"})},
        {"comment_after_last_statement_is_sent", s("select 1;\n-- end"), l({"select 1", "-- end"})},
        {"division_in_a_line", s("select 10 / 2;select 1"), l({"select 10 / 2", "select 1"})},
        {"slash_at_line_start_ends_statement", s("select 10\n/ 2"), l({"select 10\n", "2"})},
        {"slash_line_with_crlf", s("select 1\r\n/\r\nselect 2"), l({"select 1\r\n", "select 2"})},
        {"comment_at_line_start_is_no_slash", s("/* head */\nselect 1;"),
         l({"/* head */\nselect 1"})},
        {"crlf_script", s("select 1;\r\nselect 'a;b';\r\n# c;\r\nselect 2\r\n"),
         l({"select 1", "select 'a;b'", "# c;\r\nselect 2"})},
        {"procedure_ends_at_slash_line",
         s("CREATE PROCEDURE p()\nBEGIN\n  select 1;\n  select 2;\nEND;\n/\nselect 3"),
         l({"CREATE PROCEDURE p()\nBEGIN\n  select 1;\n  select 2;\nEND;\n", "select 3"})},
        {"function_ends_at_slash_line",
         s("create function f() returns int\nbegin\n  return 7;\nend\n/\nselect f()"),
         l({"create function f() returns int\nbegin\n  return 7;\nend\n", "select f()"})},
        {"procedure_without_slash_takes_the_rest",
         s("CREATE PROCEDURE p() BEGIN select 1; END;\nselect 2"),
         l({"CREATE PROCEDURE p() BEGIN select 1; END;\nselect 2"})},
        {"definer_procedure",
         s("CREATE DEFINER=`root`@`localhost` PROCEDURE p()\nBEGIN\n  select 1;\nEND\n/\n"
           "select 3"),
         l({"CREATE DEFINER=`root`@`localhost` PROCEDURE p()\nBEGIN\n  select 1;\nEND\n",
            "select 3"})},
        {"definer_current_user_function",
         s("CREATE DEFINER = CURRENT_USER() FUNCTION f() RETURNS INT\nBEGIN\n  RETURN 1;\nEND\n"
           "/\nselect f()"),
         l({"CREATE DEFINER = CURRENT_USER() FUNCTION f() RETURNS INT\nBEGIN\n  RETURN 1;\nEND\n",
            "select f()"})},
        {"or_replace_definer_procedure",
         s("create or replace definer='root'@'%' procedure p() begin select 1; end\n/\nselect 2"),
         l({"create or replace definer='root'@'%' procedure p() begin select 1; end\n",
            "select 2"})},
        {"one_line_trigger_ends_at_semicolon",
         s("CREATE TABLE x (a INT);\nCREATE TRIGGER t BEFORE INSERT ON x FOR EACH ROW SET NEW.a = "
           "1;"
           "\nINSERT INTO x VALUES (5);\nSELECT a FROM x"),
         l({"CREATE TABLE x (a INT)",
            "CREATE TRIGGER t BEFORE INSERT ON x FOR EACH ROW SET NEW.a = 1",
            "INSERT INTO x VALUES (5)", "SELECT a FROM x"})},
        {"definer_or_replace_trigger_ends_at_semicolon",
         s("CREATE TABLE x (a INT);\nCREATE OR REPLACE DEFINER=CURRENT_USER TRIGGER t BEFORE "
           "INSERT ON x FOR EACH ROW SET NEW.a = 1;\nINSERT INTO x VALUES (5)"),
         l({"CREATE TABLE x (a INT)",
            "CREATE OR REPLACE DEFINER=CURRENT_USER TRIGGER t BEFORE INSERT ON x FOR EACH ROW SET "
            "NEW.a = 1",
            "INSERT INTO x VALUES (5)"})},
        {"one_line_event_ends_at_semicolon",
         s("CREATE DEFINER=`root`@`localhost` EVENT ev ON SCHEDULE EVERY 1 DAY DISABLE DO "
           "DELETE FROM x;\nDROP EVENT ev"),
         l({"CREATE DEFINER=`root`@`localhost` EVENT ev ON SCHEDULE EVERY 1 DAY DISABLE DO DELETE "
            "FROM x",
            "DROP EVENT ev"})},
        {"compound_trigger_in_delimiter_lines",
         s("CREATE TABLE t (a INT);\nDELIMITER $$\nCREATE TRIGGER tr BEFORE INSERT ON t FOR EACH "
           "ROW\nBEGIN\n  SET NEW.a = NEW.a + 1;\nEND$$\nDELIMITER ;\nINSERT INTO t VALUES (1)"),
         l({"CREATE TABLE t (a INT)",
            "CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW\nBEGIN\n  SET NEW.a = NEW.a + 1;\n"
            "END",
            "INSERT INTO t VALUES (1)"})},
        {"compound_event_in_delimiter_lines",
         s("DELIMITER ;;\nCREATE DEFINER=CURRENT_USER EVENT ev ON SCHEDULE EVERY 1 DAY DISABLE DO "
           "BEGIN\n  DO 1;\n  DO 2;\nEND ;;\nDELIMITER ;\nDROP EVENT ev"),
         l({"CREATE DEFINER=CURRENT_USER EVENT ev ON SCHEDULE EVERY 1 DAY DISABLE DO BEGIN\n"
            "  DO 1;\n  DO 2;\nEND ",
            "DROP EVENT ev"})},
        {"aggregate_function_is_a_routine",
         s("CREATE AGGREGATE FUNCTION agg(x INT) RETURNS INT\nBEGIN\n  DECLARE s INT DEFAULT 0;\n"
           "  DECLARE CONTINUE HANDLER FOR NOT FOUND RETURN s;\n  LOOP\n    FETCH GROUP NEXT ROW;"
           "\n    SET s = s + x;\n  END LOOP;\nEND\n/\nselect 1"),
         l({"CREATE AGGREGATE FUNCTION agg(x INT) RETURNS INT\nBEGIN\n  DECLARE s INT DEFAULT 0;\n"
            "  DECLARE CONTINUE HANDLER FOR NOT FOUND RETURN s;\n  LOOP\n    FETCH GROUP NEXT ROW;"
            "\n    SET s = s + x;\n  END LOOP;\nEND\n",
            "select 1"})},
        {"versioned_comment_around_quoted_comment_end",
         s("CREATE TABLE `a*/b` (i INT);\n/*!40000 ALTER TABLE `a*/b` DISABLE KEYS */;\n"
           "INSERT INTO `a*/b` VALUES (1);\n/*!40000 ALTER TABLE `a*/b` ENABLE KEYS */;"),
         l({"CREATE TABLE `a*/b` (i INT)", "/*!40000 ALTER TABLE `a*/b` DISABLE KEYS */",
            "INSERT INTO `a*/b` VALUES (1)", "/*!40000 ALTER TABLE `a*/b` ENABLE KEYS */"})},
        {"versioned_comment_read_as_the_server_reads_it",
         s("select 1 /*!, 'x*/;' , \"y*/;\" -- z*/;\n, 2 # w*/;\n /* v*/ , 3 */;\n"
           "select 4 /*M!100100 , `u*/;` */;\nselect 5"),
         l({"select 1 /*!, 'x*/;' , \"y*/;\" -- z*/;\n, 2 # w*/;\n /* v*/ , 3 */",
            "select 4 /*M!100100 , `u*/;` */", "select 5"})},
        {"plain_comment_ends_at_first_close", s("select 1 /* `*/ ;select 2"),
         l({"select 1 /* `*/ ", "select 2"})},
        {"view_is_no_routine",
         s("CREATE DEFINER=CURRENT_USER VIEW v AS SELECT 1 AS event;\nselect * from v"),
         l({"CREATE DEFINER=CURRENT_USER VIEW v AS SELECT 1 AS event", "select * from v"})},
        {"delimiter_lines",
         s("DELIMITER $$\nCREATE PROCEDURE p()\nBEGIN\n  select 1;\nEND$$\nDELIMITER ;\n"
           "CALL p();"),
         l({"CREATE PROCEDURE p()\nBEGIN\n  select 1;\nEND", "CALL p()"})},
        {"delimiter_double_slash",
         s("delimiter //\nCREATE FUNCTION f() RETURNS INT\nBEGIN\n  RETURN 10 / 2;\nEND //\n"
           "delimiter ;\nselect f()"),
         l({"CREATE FUNCTION f() RETURNS INT\nBEGIN\n  RETURN 10 / 2;\nEND ", "select f()"})},
        {"delimiter_keeps_semicolons_in_other_statements",
         s("DELIMITER ;;\nselect 1; select 2;;\nDELIMITER ;\nselect 3"),
         l({"select 1; select 2", "select 3"})},
        {"delimiter_with_versioned_comments",
         s("CREATE TABLE t (a INT);\nDELIMITER ;;\n/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`"
           "localhost`*/ /*!50003 TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 2; "
           "END */;;\nDELIMITER ;\nINSERT INTO t VALUES (1)"),
         l({"CREATE TABLE t (a INT)",
            "/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`localhost`*/ /*!50003 TRIGGER tr BEFORE "
            "INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 2; END */",
            "INSERT INTO t VALUES (1)"})},
    };
}
