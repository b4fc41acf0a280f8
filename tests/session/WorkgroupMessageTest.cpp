/*
 * Checks the plain text helpers behind workgroup messages, without a server or a window: the bytes
 * a message is built into, the text and sender read back out of one, and the machine names picked
 * from process list hosts.
 */
#include "session/WorkgroupMessage.h"

#include <gtest/gtest.h>

using namespace calvenor::session;

namespace {

TEST(WorkgroupMessage, WireBytes)
{
    EXPECT_EQ(buildWorkgroupMessage(QStringLiteral("ann"), QStringLiteral("pc7"),
                                    {QStringLiteral("line 1"), QStringLiteral("line 2")}),
              QByteArray(" From ann Machine pc7\n\rline 1\r\nline 2"));
    // The length 7 is given because the literal holds a NUL. The text stops there, so "def" is
    // dropped.
    EXPECT_EQ(workgroupMessageText(QByteArray("abc\0def", 7)), QStringLiteral("abc"));
    EXPECT_EQ(workgroupMessageText(QByteArray()), QString());
    EXPECT_EQ(workgroupSender(QStringLiteral(" From ann Machine pc7\n\rhello")),
              QStringLiteral(" From ann Machine pc7"));
}

TEST(WorkgroupMessage, ProcessListHostsLoseTheirPort)
{
    const std::pair<const char*, const char*> cases[] = {{"10.0.0.5:51234", "10.0.0.5"},
                                                         {"localhost", "localhost"},
                                                         {"pc7:3306", "pc7"},
                                                         {"[::1]:5000", "::1"},
                                                         {"::1", "::1"},
                                                         {"", ""}};
    for (const auto& [host, machine] : cases)
        EXPECT_EQ(hostWithoutPort(QString::fromLatin1(host)), QString::fromLatin1(machine)) << host;
    // "a:1" and "A:2" differ in port and letter case alone and give one target, in the first
    // spelling. "me:3" equals the excluded name once its port is off, and the null host gives no
    // target.
    EXPECT_EQ(groupMessageTargets({QStringLiteral("a:1"), QStringLiteral("A:2"),
                                   QStringLiteral("me:3"), QStringLiteral("b"), QString()},
                                  {QStringLiteral("me")}),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

} // namespace
