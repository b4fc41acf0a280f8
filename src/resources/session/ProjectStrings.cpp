#include "resources/session/ProjectStrings.h"

#include <iterator>

namespace calvenor::session {

namespace {

constexpr const char* Texts[] = {
    // Column names of the server's column listing
    "Field",
    "Type",
    "Key",
    "Null",
    "Default",
    "Extra",
    // Field names read from result rows
    "name",
    "database",
    "user",
    "field",
    // Captions of the status and variables windows, a database name follows
    " Database Status - ",
    " Database Var  - ",
    // Parameter and server variable names
    "trigger",
    "basedir",
    // File dialog filters
    "MySQL Calvenor files (*.sql;*.xml)|*.sql;*.xml|SQL files (*.sql)|*.sql|XML files (*.xml)|*.xml|PHP files (*.php)|*.php|Java (*.java)|*.java|Plain text files (*.txt)|*.txt|All files|*.*",
    "Mysql Project files (*.myprj)|*.myprj",
    "Plain text files (*.txt)|*.txt|All files|*.*",
    "JPEG File (*.jpeg)|*.jpeg|Bitmap File (*.bmp)|*.bmp|Word Document (*.doc)|*.doc|Excel Document (*.xls)|*.xls|Html Files (*.html)|*.html|Plain text files (*.txt)|*.txt|All files|*.*",
    "PHP files (*.php)|*.php|Java (*.java)|*.java",
    "CSV files (*.csv)|*.cvs|Text files (*.txt)|*.txt|All files|*.*",
    "Html Files (*.html)|*.html",
    "XML files (*.xml)|*.xml",
    // Help file below the program folder
    "help\\CalvenorHelp.chm",
    // File extensions and type words
    ".sql",
    ".java",
    ".php",
    "sql",
    "php",
    "xml",
    // Product texts
    "MySQL Calvenor ",
    " 3.4 ",
    "3.3 Build(3.4.1.0)",
    "MySQL Calvenor 3.4.1.0 - Bugs and Suggestions",
    // Quote flags of ReplaceMacro
    "Y",
    "N",
    // Messages
    " Retype new password",
    "The name already exists ",
    "The varchar field most have a size !! ",
    "File is already open !!",
    "The Vantrel was moved of the working directory !!!",
    // Navigator root caption
    "MySQL Server",
    // Pieces of the table designer's CREATE TABLE text
    " CREATE TABLE ",
    " NOT NULL ",
    " DEFAULT ",
    " AUTO_INCREMENT",
    " PRIMARY KEY (",
    " TYPE = ",
    " ROW_FORMAT =",
    " COMMENT = ",
    "INDEX(",
    "Y",
    // Captions of the selection dialog for statements on several objects
    "Delete Databases ",
    "Delete Tables ",
    "Delete Database Users ",
    "Delete Table Data ",
    "Edit ",
    // Navigator folder captions
    "Tables",
    "Views",
    "Index",
    "Procedures",
    "Functions",
    "Triggers",
    "Users",
    "UDFs",
    // Object-kind words of drop confirmations and DDL texts
    "PROCEDURE",
    "FUNCTION",
    "TRIGGER",
    "TABLE",
    "INDEX",
    "VIEW",
    // Column captions: table status
    "Table name",
    "Type",
    "Records",
    "Table size",
    "Index size",
    "Create date",
    "Update date",
    "Comments",
    // Column captions: table maintenance
    "Table name",
    "Result",
    // Column captions: session monitor
    "Variable Name ",
    "Value",
    // Column captions: database sizes
    "Database",
    "Size",
    "Tables",
    "Records",
    // Column captions: index and constraint managers
    "Sel",
    "Name",
    "Null",
    "Type",
    "Comments",
    // The code generator below the program folder
    "tools\\Vantrel\\",
    "vantrel.exe",
    // Window caption
    "Procedure Builder",
};
static_assert(std::size(Texts) == std::size_t(ProjectString::Count));

} // namespace

QString projectString(ProjectString id)
{
    return QString::fromLatin1(Texts[int(id)]);
}

} // namespace calvenor::session
