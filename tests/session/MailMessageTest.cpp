/*
 * Checks how a message becomes the argument list of a mail command, how the support mail's body is
 * laid out, and how the code generator is called. In each case the tested function only builds a
 * value, which is compared whole, so no program is started. Order matters in both argument lists,
 * where some values have no option name in front.
 */
#include "session/CodeGenerator.h"
#include "session/MailMessage.h"

#include <gtest/gtest.h>

using namespace calvenor::session;

namespace {

// The message is filled by position: recipients, copies, blind copies, subject, body, files.
struct MailCase
{
    const char* name;
    MailMessage message;
    QStringList arguments;
    // Found by googletest through the argument's type, so a failure shows the case's name.
    friend void PrintTo(const MailCase& c, std::ostream* os) { *os << c.name; }
};

class MailArguments : public testing::TestWithParam<MailCase>
{
};

TEST_P(MailArguments, ListEveryPartOnce)
{
    EXPECT_EQ(mailArguments(GetParam().message), GetParam().arguments);
}

const QString A = QStringLiteral("a@example.com");
const QString B = QStringLiteral("b@example.com");
const QString C = QStringLiteral("c@example.com");

// --utf8 comes first and the recipients last, behind all options. Each file repeats --attach, and
// texts with blanks or line breaks stay single arguments without quoting.
INSTANTIATE_TEST_SUITE_P(
    Cases, MailArguments,
    testing::Values(
        // Several recipients: one argument each.
        MailCase{"SeveralRecipients",
                 {{A, B}, {}, {}, QStringLiteral("s"), QStringLiteral("b"), {}},
                 {QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("s"),
                  QStringLiteral("--body"), QStringLiteral("b"), A, B}},
        // No copy and no attachment add no option.
        MailCase{"Bare", {{A}, {}, {}, {}, {}, {}}, {QStringLiteral("--utf8"), A}},
        MailCase{"CopiesAndFiles",
                 {{A},
                  {B},
                  {C},
                  QStringLiteral("Subject with blanks"),
                  QStringLiteral("line 1\nline 2"),
                  {QStringLiteral("/tmp/a b.sql"), QStringLiteral("/tmp/c.sql")}},
                 {QStringLiteral("--utf8"), QStringLiteral("--cc"), B, QStringLiteral("--bcc"), C,
                  QStringLiteral("--subject"), QStringLiteral("Subject with blanks"),
                  QStringLiteral("--body"), QStringLiteral("line 1\nline 2"),
                  QStringLiteral("--attach"), QStringLiteral("/tmp/a b.sql"),
                  QStringLiteral("--attach"), QStringLiteral("/tmp/c.sql"), A}}),
    [](const testing::TestParamInfo<MailCase>& info) { return std::string(info.param.name); });

TEST(SupportMail, BodyHoldsVersionsBehindTheirLabels)
{
    // Labels fill 15 columns, and a carriage return follows the line feed after the charset.
    EXPECT_EQ(supportMailBody(QStringLiteral("10.11.6-MariaDB"), QStringLiteral("3.3.8"),
                              QStringLiteral("utf8mb4"), QStringLiteral("Linux 6.1")),
              QStringLiteral("MySQL Server   10.11.6-MariaDB\n"
                             "MySQL Client   3.3.8\n"
                             "Charset        utf8mb4\n\r"
                             "OS Version     Linux 6.1"));
}

TEST(CodeGenerator, PasswordGoesOnInputOnly)
{
    // The third-last value given is empty and has to keep its place, since the generator's
    // arguments go by position.
    const CodeGeneratorCall call =
        codeGeneratorCall(QStringLiteral("/opt/gen"), QStringLiteral("user name"), 3307, QString(),
                          QStringLiteral("db.example"), QStringLiteral("s3 cret"));
    EXPECT_EQ(call.program, QStringLiteral("/opt/gen"));
    // An empty value stays one argument of its own; blanks do not split a value.
    EXPECT_EQ(call.arguments,
              (QStringList{codeGeneratorCode(), QStringLiteral("user name"), QStringLiteral("3307"),
                           QString(), QStringLiteral("db.example")}));
    // The password ends with a line feed and is absent from the arguments, which other processes
    // may be able to list.
    EXPECT_EQ(call.input, QByteArray("s3 cret\n"));
    EXPECT_EQ(codeGeneratorCode().size(), 13);
}

} // namespace
