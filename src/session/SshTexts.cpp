/*
 * Turns an SshText into its string-table id and fetches the message.
 */
#include "session/SshTexts.h"

#include "platform/TextTable.h"

#include <iterator>

namespace calvenor::session {

namespace {

// Keep the order of SshText, whose value is the index; the assert checks only the count.
constexpr const char* Ids[] = {"HostKeyChanged", "HostKeyQuestionCaption", "HostKeyQuestion"};
static_assert(std::size(Ids) == std::size_t(SshText::Count));

} // namespace

QString textId(SshText id)
{
    return QStringLiteral("ssh.") + QLatin1String(Ids[int(id)]);
}

QString sshText(SshText id)
{
    // Looked up on the first call only.
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("session"));
    return table.text(textId(id));
}

} // namespace calvenor::session
