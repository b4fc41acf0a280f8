/*
 * Checks the text tables of the session code: that each enumerated id has a text, that the table
 * holds no entry nobody looks up, and that chosen texts match to the character. Callers join these
 * texts with identifiers and with one another without adding separators, so leading, trailing and
 * doubled blanks and the kind of line end are part of what is compared. Walking an enumeration
 * relies on its values running from 0 up to a closing Count.
 */
#include "CaseName.h"

#include "db/SqlText.h"
#include "platform/TextTable.h"
#include "session/AppTexts.h"
#include "session/ConnectTexts.h"
#include "session/NavigatorTexts.h"
#include "resources/session/OptionNames.h"
#include "session/ProjectStrings.h"
#include "session/SqlTemplates.h"
#include "session/SshTexts.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace calvenor::session;

namespace {

TEST(SQLTemplates, EveryEntryHasItsText)
{
    // The number is fixed on purpose: adding or removing a template makes this fail until the
    // count is changed here too.
    EXPECT_EQ(int(SQLTemplate::Count), 94);
    for (int i = 0; i < int(SQLTemplate::Count); ++i)
        EXPECT_FALSE(sqlTemplate(SQLTemplate(i)).isEmpty()) << i;
    for (int i = 0; i < int(ProjectString::Count); ++i)
        EXPECT_FALSE(projectString(ProjectString(i)).isEmpty()) << i;
    for (int i = 0; i < int(AppText::Count); ++i)
        EXPECT_FALSE(appText(AppText(i)).isEmpty()) << i;
}

// Counts how many ids of one enumeration the table holds; the argument type picks the textId
// overload. A missing id fails by name and is also left out of the count, so the caller's total
// falls short as well.
template <typename Id> int countResolved(const calvenor::TextTable& table)
{
    int found = 0;
    for (int i = 0; i < int(Id::Count); ++i) {
        const QString id = textId(Id(i));
        EXPECT_TRUE(table.contains(id)) << id.toStdString();
        found += table.contains(id) ? 1 : 0;
    }
    return found;
}

TEST(SessionStrings, EveryIdResolvesAndTheTableHoldsNoOthers)
{
    // The sum below equals the table's size only if no entry is left over. With 10 entries, 7
    // found by enumeration and 2 by prefix, the sum is 9 and the test fails. This needs ids that
    // occur in one enumeration only and carry none of the prefixes, or they would be counted
    // twice.
    const calvenor::TextTable& table = calvenor::TextTable::forSubsystem(QStringLiteral("session"));
    const int found = countResolved<AppText>(table) + countResolved<ConnectText>(table) +
                      countResolved<NavigatorText>(table) + countResolved<ProjectString>(table) +
                      countResolved<SQLTemplate>(table) + countResolved<SshText>(table);
    // The main window's texts, and those of its projects panel, options, mail and workgroup
    // windows, are looked up by name ("main.<id>", "projects.<id>", ...).
    const QStringList ids = table.ids();
    const auto mainTexts = std::count_if(ids.begin(), ids.end(), [](const QString& id) {
        // The dot belongs to the prefix: "mail.send" counts, an id such as "mailbox" does not.
        for (const char* area : {"main.", "projects.", "options.", "mail.", "workgroup."}) {
            if (id.startsWith(QLatin1String(area)))
                return true;
        }
        return false;
    });
    EXPECT_EQ(found + mainTexts, table.size());
}

struct TemplateCase
{
    SQLTemplate id;
    const char* text;

    // Gives each case a readable test name. The number of the id stands in front, so two templates
    // with like texts still get different names.
    friend void PrintTo(const TemplateCase& c, std::ostream* os)
    {
        *os << "template" << int(c.id) << '_' << calvenor::test::caseName(c.text, 40);
    }
};

class SQLTemplateText : public testing::TestWithParam<TemplateCase>
{
};

TEST_P(SQLTemplateText, IsExact)
{
    // Compared as std::string by content, so a lost blank or a changed line end fails.
    EXPECT_EQ(sqlTemplate(GetParam().id).toStdString(), GetParam().text);
}

// The samples lean towards texts whose blanks are easily tidied away: a leading blank, two blanks
// in a row, a blank before the closing quote, or a lone \r within the statement. The &names are
// placeholders and are compared unreplaced.
INSTANTIATE_TEST_SUITE_P(
    SpotChecks, SQLTemplateText,
    testing::Values(
        TemplateCase{SQLTemplate::ShowDatabases, "Show databases "},
        TemplateCase{SQLTemplate::ShowFieldsOfTableLikeField,
                     "show fields FROM &table like &field"},
        TemplateCase{SQLTemplate::SelectUserNames,
                     " SELECT distinct user FROM mysql.user WHERE LENGTH(user)> 0"},
        TemplateCase{SQLTemplate::SelectUserDb,
                     "SELECT * FROM mysql.db WHERE mysql.db.User=&user AND \n mysql.db.Db =&db "},
        TemplateCase{SQLTemplate::UpdateUserLimits,
                     " UPDATE mysql.user SET Host =&nhost , max_questions=&max_q, \r "
                     "max_updates=&max_u, max_connections=&max_c \r WHERE User=&user AND "
                     "Host=&host "},
        TemplateCase{SQLTemplate::ChangeColumnWithDefault,
                     "Alter table &table change &field  &newfield &type &default &null "
                     "&autoinc "},
        TemplateCase{SQLTemplate::ChangeColumn,
                     "Alter table &table change &field  &newfield &type &null &autoinc "},
        TemplateCase{SQLTemplate::ModifyColumn, "ALTER TABLE &table MODIFY COLUMN &field &type "
                                                "&null  "},
        TemplateCase{SQLTemplate::ForeignKeyClause,
                     " FOREIGN KEY (&FIELD) REFERENCES &REFERENCES (&REFFIELD)"},
        TemplateCase{SQLTemplate::ShowStatusCom, "show status like 'com_%'"},
        TemplateCase{SQLTemplate::FlushTablesWithReadLock, "FLUSH TABLES WITH READ LOCK "},
        TemplateCase{SQLTemplate::DropIndexOn, "drop index &index on "},
        TemplateCase{SQLTemplate::SelectUdfs, "SELECT * FROM mysql.func "},
        TemplateCase{SQLTemplate::SelectFunctionReport,
                     "SELECT db,name, language, security_type, is_deterministic,returns,created,"
                     "modified,comment FROM mysql.proc WHERE type = 'FUNCTION'"},
        TemplateCase{SQLTemplate::ParamInOut, "IN/OUT"}),
    testing::PrintToStringParamName());

TEST(SQLTemplates, TriggerSourceKeepsItsLineEndsAndParameters)
{
    const QString text = sqlTemplate(SQLTemplate::SelectTriggerSource);
    EXPECT_TRUE(text.startsWith(QStringLiteral("select concat('create trigger',char(10)\r\n,")));
    // Counts only full \r\n pairs. If the line ends were turned into plain \n, the count would
    // drop from 11 to 0.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 11);
    // The ending also pins the names :schema and :trigger, which a caller has to use when it binds
    // the values.
    EXPECT_TRUE(text.endsWith(QStringLiteral(
        "WHERE lower(trigger_schema) =:schema AND\r\n      lower(trigger_name) =:trigger")));
}

TEST(SQLTemplates, TheTwoDropFunctionEntriesAreSeparate)
{
    // The texts are equal, so only the enumeration values can show that these are two entries;
    // merging them would go unnoticed by the text checks below.
    EXPECT_NE(int(SQLTemplate::DropFunction), int(SQLTemplate::UdfDropFunction));
    EXPECT_EQ(sqlTemplate(SQLTemplate::DropFunction), QStringLiteral("DROP FUNCTION "));
    EXPECT_EQ(sqlTemplate(SQLTemplate::UdfDropFunction), QStringLiteral("DROP FUNCTION "));
}

TEST(SQLTemplates, CallersAppendNamesDirectly)
{
    // The template ends in a blank and quoteIdentifier adds just the backticks, so plain joining
    // gives a valid statement. Trimming the template would give "FROM`t`".
    EXPECT_EQ(sqlTemplate(SQLTemplate::ShowFieldsFrom) +
                  calvenor::db::quoteIdentifier(QStringLiteral("t")),
              QStringLiteral("show fields FROM `t`"));
    // Three pieces are joined here, and the two blanks before "from" come from the pieces
    // themselves.
    EXPECT_EQ(sqlTemplate(SQLTemplate::ShowFullTables) + appText(AppText::SqlFromPiece) +
                  calvenor::db::quoteIdentifier(QStringLiteral("shop")),
              QStringLiteral("show full tables  from `shop`"));
}

TEST(ProjectStrings, SpotChecks)
{
    // Title and version are joined without a separator, so the two blanks before 3.4 and the one
    // after it are stored in the texts.
    EXPECT_EQ(projectString(ProjectString::ProductTitle) +
                  projectString(ProjectString::ProductVersion),
              QStringLiteral("MySQL Calvenor  3.4 "));
    EXPECT_EQ(projectString(ProjectString::DatabaseVarCaption),
              QStringLiteral(" Database Var  - "));
    EXPECT_EQ(projectString(ProjectString::FilterCsv),
              QStringLiteral("CSV files (*.csv)|*.cvs|Text files (*.txt)|*.txt|All files|*.*"));
    // The doubled backslash is C++ spelling for a single one, so the stored text is a Windows path
    // with one separator.
    EXPECT_EQ(projectString(ProjectString::HelpFile), QStringLiteral("help\\CalvenorHelp.chm"));
    EXPECT_EQ(projectString(ProjectString::ReportSubject),
              QStringLiteral("MySQL Calvenor 3.4.1.0 - Bugs and Suggestions"));
    EXPECT_EQ(projectString(ProjectString::VarcharNeedsSize),
              QStringLiteral("The varchar field most have a size !! "));
    EXPECT_EQ(projectString(ProjectString::RowFormat), QStringLiteral(" ROW_FORMAT ="));
    EXPECT_EQ(projectString(ProjectString::SessionVariableName), QStringLiteral("Variable Name "));
    // The folder ends in a backslash, so a file name can be appended to it directly.
    EXPECT_EQ(projectString(ProjectString::CodeGeneratorFolder),
              QStringLiteral("tools\\Vantrel\\"));
    EXPECT_EQ(projectString(ProjectString::RootCaption), QStringLiteral("MySQL Server"));
}

// The names are compared exactly as they are spelled, with their blanks in front or behind. Any
// tidying of a constant shows up here as a failure.
TEST(OptionNames, KeepTheirBlanksAndSpelling)
{
    EXPECT_EQ(QString(opt::DefaultHostOption), QStringLiteral(" Default Host Option "));
    EXPECT_EQ(QString(opt::AutoCommit), QStringLiteral(" Auto Commit"));
    EXPECT_EQ(QString(opt::GutterVisible), QStringLiteral("Gutter Visible "));
    EXPECT_EQ(QString(opt::FocusFirstCellOnNewRecord),
              QStringLiteral("Focus Firts cell on new record"));
    EXPECT_EQ(QString(opt::ValueListForForeignKeys), QStringLiteral("Value List for Foreing Keys"));
    EXPECT_EQ(QString(opt::SavePassword), QStringLiteral("SavePassWord"));
}

} // namespace
