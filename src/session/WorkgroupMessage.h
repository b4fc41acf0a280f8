#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace calvenor::session {

// Workgroup messages between running copies of the program: one UDP datagram per message.

// The largest datagram a copy takes; a longer one is dropped unread.
inline constexpr int MaxWorkgroupDatagram = 16384;
// The port and the address a copy listens on (options "WorkGroup Port", "WorkGroup Address").
inline constexpr quint16 DefaultWorkgroupPort = 4380;
QString workgroupPortOption();
QString workgroupAddressOption();

// " From " + user + " Machine " + machine + LF CR + the lines joined with CR LF, in UTF-8.
QByteArray buildWorkgroupMessage(const QString& user, const QString& machine,
                                 const QStringList& lines);
// The text of a received datagram, up to its first zero byte.
QString workgroupMessageText(const QByteArray& datagram);
// The sender part of a message text: its first line (" From x Machine y").
QString workgroupSender(const QString& text);
// A host of the server's process list without its port: "10.0.0.5:51234" gives "10.0.0.5",
// "[::1]:5" gives "::1", "localhost" stays.
QString hostWithoutPort(const QString& host);
// The machines a group message goes to: the hosts without port, each once, none of ownNames.
QStringList groupMessageTargets(const QStringList& processHosts, const QStringList& ownNames);

} // namespace calvenor::session
