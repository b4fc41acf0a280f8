#pragma once

#include <QString>

namespace calvenor::session {

// Messages of the SSH tunnel: the host-key question and the changed-key warning.
enum class SshText
{
    HostKeyChanged, // %1 the server, %2 the fingerprint of its new key
    HostKeyQuestionCaption,
    HostKeyQuestion, // %1 the server, %2 the fingerprint of its key
    Count
};

QString sshText(SshText id);
// The id of the text in the string table ":/session/strings.json", "ssh.<name>".
QString textId(SshText id);

} // namespace calvenor::session
