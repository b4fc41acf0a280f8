#pragma once

#include "session/MailMessage.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace calvenor::session {

// A program the desktop lists as a handler of mailto: links (a desktop entry whose MimeType
// holds x-scheme-handler/mailto).
struct MailClient
{
    QString desktopId; // "org.gnome.Evolution.desktop": the entry's file name below applications/
    QString name;      // its Name
    QStringList exec;  // its Exec line split into arguments, field codes still in
    QString program;   // where the first argument of Exec is found; empty when nowhere
    QString entryPath; // the desktop entry file

    // Whether the client can be started: its program is there (and its TryExec, when given).
    bool startable = false;
};

// The desktop's mail clients, sorted by name, and the one mimeapps.list makes the default
// handler of mailto: (-1 when none is set or it is not installed).
struct MailClientList
{
    QList<MailClient> clients;
    int defaultIndex = -1;
};

// Reads the applications folders of XDG_DATA_HOME and XDG_DATA_DIRS (a desktop id found in an
// earlier folder hides later ones; Hidden entries are deleted ones) and the mimeapps.list files
// of XDG_CONFIG_HOME, XDG_CONFIG_DIRS and those folders, desktop-specific ones
// (XDG_CURRENT_DESKTOP) first.
MailClientList desktopMailClients();

// The [Desktop Entry] group of a desktop entry file, the escapes of its values resolved;
// localised keys ("Name[de]") are left out. Empty when the file cannot be read.
QHash<QString, QString> readDesktopEntry(const QString& path);
// An Exec value split into arguments by the desktop entry quoting rules.
QStringList splitExecLine(const QString& exec);

// The mailto: URL of the message: recipients, copies, blind copies, subject, body and one
// "attach" per attached file, each percent-encoded.
QString mailtoUrl(const MailMessage& message);

// A program and its arguments, started without a shell.
struct MailLaunch
{
    QString program;
    QStringList arguments;
};

// Whether the client takes the sender from its command line (Thunderbird's -compose does).
bool mailClientTakesSender(const MailClient& client);

// How the client is started with the message: its Exec line with the mailto: URL for %u/%U
// (appended when the line has no field code for it). Clients that take attachments as options
// of their own get them so (Thunderbird's -compose, KMail's and Claws Mail's --attach); the
// others find them in the URL. `sender`: the sender's address for a client that takes one;
// empty leaves it to the client.
MailLaunch directMailLaunch(const MailClient& client, const MailMessage& message,
                            const QString& sender = QString());

} // namespace calvenor::session
