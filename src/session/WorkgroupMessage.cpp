/*
 * Builds and takes apart the text of the datagrams, and turns the hosts of a process list into the
 * machines to write to. The sender stands alone on the first line, so the builder and
 * workgroupSender depend on the same line break after it.
 */
#include "session/WorkgroupMessage.h"

namespace calvenor::session {

QString workgroupPortOption()
{
    return QStringLiteral("WorkGroup Port");
}

QString workgroupAddressOption()
{
    return QStringLiteral("WorkGroup Address");
}

QByteArray buildWorkgroupMessage(const QString& user, const QString& machine,
                                 const QStringList& lines)
{
    // The LF comes before the CR here, so workgroupSender, which cuts at the first LF, returns the
    // sender without a trailing CR.
    return (QStringLiteral(" From ") + user + QStringLiteral(" Machine ") + machine +
            QStringLiteral("\n\r") + lines.join(QStringLiteral("\r\n")))
        .toUtf8();
}

QString workgroupMessageText(const QByteArray& datagram)
{
    const qsizetype zero = datagram.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? datagram : datagram.left(zero));
}

QString workgroupSender(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

QString hostWithoutPort(const QString& host)
{
    const QString trimmed = host.trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
        // In "[::1]:5" the closing bracket is at 4, so mid(1, 3) gives "::1"; without one, all
        // after the opening bracket is taken.
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        return close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
    }
    // A bare IPv6 address has several colons and no port.
    if (trimmed.count(QLatin1Char(':')) == 1)
        return trimmed.section(QLatin1Char(':'), 0, 0);
    return trimmed;
}

QStringList groupMessageTargets(const QStringList& processHosts, const QStringList& ownNames)
{
    QStringList targets;
    for (const QString& host : processHosts) {
        const QString machine = hostWithoutPort(host);
        // Names are compared without case: "PC1:5000" and "pc1:5001" give the single target "PC1".
        if (machine.isEmpty() || ownNames.contains(machine, Qt::CaseInsensitive) ||
            targets.contains(machine, Qt::CaseInsensitive))
            continue;
        targets.append(machine);
    }
    return targets;
}

} // namespace calvenor::session
