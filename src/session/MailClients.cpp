/*
 * Finds the mail programs installed on the desktop and builds the URL or command line that hands
 * them a message. desktopMailClients reads the desktop entries, keeps those that declare the
 * mailto type, sorts them and marks the default one. directMailLaunch takes such a client, lets
 * attachStyle choose how the message is passed, and puts the result where the entry's Exec line
 * has its field code. No program is started here; the caller receives the program and its
 * arguments.
 */
#include "session/MailClients.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace calvenor::session {

namespace {

const QString MailtoType = QStringLiteral("x-scheme-handler/mailto");
// Desktop entries and mimeapps.list files are a few kilobytes; a file far beyond that is not one.
constexpr qint64 MaxListFile = 1024 * 1024;

// The escapes a desktop entry value may hold: \s \n \t \r \\ (others are kept as written).
QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        // Stepping over the escaped character keeps it from being read again: two backslashes and
        // an "s" give one backslash and "s", not a backslash and a blank.
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            out.append(c);
            out.append(next);
        }
    }
    return out;
}

// The value's items, split at ";" (a trailing one ends the list).
QStringList listValue(const QString& value)
{
    QStringList items = value.split(QLatin1Char(';'));
    for (QString& item : items)
        item = item.trimmed();
    // Removes the empty item a trailing ";" leaves behind, as well as those between doubled ones.
    items.removeAll(QString());
    return items;
}

// Where a command is: a path as written, a bare name along PATH.
QString findProgram(const QString& command)
{
    if (command.isEmpty())
        return {};
    if (command.contains(QLatin1Char('/'))) {
        // A relative path is resolved against the current directory. A file that is missing or not
        // executable gives an empty string, which callers read as "not found".
        const QFileInfo info(command);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(command);
}

// Every desktop entry below the applications folders, by desktop id; an id found in an earlier
// folder hides the later ones.
QHash<QString, QString> desktopEntryFiles()
{
    QHash<QString, QString> files;
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString& folder : folders) {
        const QDir root(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id is the path below the folder with "-" for "/": "kde/kmail.desktop" becomes
            // "kde-kmail.desktop". The ids in mimeapps.list have the same form, so the two can be
            // compared directly.
            QString id = root.relativeFilePath(path);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // The folders come in order of priority, the user's own first. An entry marked Hidden
            // is recorded too, so that it still covers the one of the same id in a later folder;
            // desktopMailClients drops it afterwards.
            if (!files.contains(id))
                files.insert(id, path);
        }
    }
    return files;
}

// The desktop ids that mimeapps.list files make the default handlers of mailto:, the most
// important first.
QStringList defaultMailHandlers()
{
    QStringList desktops;
    // "KDE:GNOME" gives "kde-mimeapps.list" and "gnome-mimeapps.list", placed before the plain
    // name because a desktop's own file outranks the general one.
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                                   .toLower()
                                   .split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops.append(name + QStringLiteral("-mimeapps.list"));
    desktops.append(QStringLiteral("mimeapps.list"));
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    folders += QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);

    QStringList handlers;
    // The folder is the outer loop, so each file of a more important folder comes before those of
    // the next, whatever their names.
    for (const QString& folder : folders) {
        for (const QString& name : desktops) {
            QFile file(QDir(folder).filePath(name));
            // Most of these files do not exist on a given system, so one that cannot be opened is
            // simply passed over.
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > MaxListFile)
                continue;
            bool inDefaults = false;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine()).trimmed();
                if (line.startsWith(QLatin1Char('['))) {
                    // Any other header switches the flag off again, so associations listed in
                    // other sections are not taken for defaults.
                    inDefaults = line == QLatin1String("[Default Applications]");
                    continue;
                }
                const qsizetype equals = line.indexOf(QLatin1Char('='));
                // Ids are appended in reading order and may repeat; that does no harm, as the
                // caller stops at the first one it knows.
                if (inDefaults && equals > 0 && line.left(equals).trimmed() == MailtoType)
                    handlers += listValue(line.mid(equals + 1));
            }
        }
    }
    return handlers;
}

QString encoded(const QString& text)
{
    // Characters such as "&", "=", "," and "?" are escaped, so a subject like "a&b" becomes
    // "a%26b" and cannot start a new field. "@" is exempt to keep addresses readable.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "@"));
}

QString fileUrl(const QString& path)
{
    // QUrl leaves commas as they are, but the compose list separates attachments by commas, so a
    // file "a,b.txt" has to appear as "a%2Cb.txt".
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())
        .toString(QUrl::FullyEncoded)
        .replace(QLatin1Char(','), QLatin1String("%2C"));
}

// Thunderbird's -compose list: key='value' pairs joined by commas.
QString thunderbirdComposeList(const MailMessage& message, const QString& sender)
{
    QStringList pairs;
    // Empty values are left out: a message with only subject Hi and body Yo gives
    // subject='Hi',body='Yo', and an empty sender gives no "from".
    auto add = [&pairs](const char* key, const QString& value) {
        if (!value.isEmpty())
            pairs.append(QLatin1String(key) + QStringLiteral("='") + value + QLatin1Char('\''));
    };
    add("to", message.recipients.join(QLatin1Char(',')));
    add("cc", message.copyTo.join(QLatin1Char(',')));
    add("bcc", message.blindCopyTo.join(QLatin1Char(',')));
    add("subject", message.subject);
    add("body", message.body);
    QStringList files;
    for (const QString& path : message.attachedFiles)
        files.append(fileUrl(path));
    add("attachment", files.join(QLatin1Char(',')));
    add("from", sender);
    return pairs.join(QLatin1Char(','));
}

enum class AttachStyle
{
    // The files travel as "attach" fields of the mailto URL; this is also the fallback for
    // programs not recognised.
    InUrl,
    // A -compose argument followed by one list that holds the whole message, with no mailto URL.
    ThunderbirdCompose,
    AttachEach,    // --attach FILE before the URL, once per file
    AttachAfterUrl // the URL, then --attach FILE...
};

AttachStyle attachStyle(const MailClient& client)
{
    // The program's file name decides, not the name shown to the user. A client started through a
    // wrapper therefore has the wrapper's name here and gets AttachStyle::InUrl.
    const QString base =
        QFileInfo(client.program.isEmpty() ? client.exec.value(0) : client.program).fileName();
    static const QStringList mozilla{QStringLiteral("thunderbird"), QStringLiteral("icedove"),
                                     QStringLiteral("betterbird"), QStringLiteral("seamonkey"),
                                     QStringLiteral("thunderbird-bin")};
    if (mozilla.contains(base))
        return AttachStyle::ThunderbirdCompose;
    if (base == QLatin1String("kmail"))
        return AttachStyle::AttachEach;
    if (base == QLatin1String("claws-mail") || base == QLatin1String("sylpheed"))
        return AttachStyle::AttachAfterUrl;
    return AttachStyle::InUrl;
}

} // namespace

// Reads the keys of the [Desktop Entry] group. A file that cannot be opened or is too large gives
// an empty hash, which desktopMailClients then skips for want of a MimeType.
QHash<QString, QString> readDesktopEntry(const QString& path)
{
    QHash<QString, QString> entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > MaxListFile)
        return entry;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Further groups, such as those for desktop actions, have Name and Exec keys of their
            // own that must not mix with the main ones.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inEntry || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // Translated keys like "Name[de]" are skipped, so the untranslated value is used; of a
        // repeated key the first one counts.
        if (!key.contains(QLatin1Char('[')) && !entry.contains(key))
            entry.insert(key, unescapeValue(line.mid(equals + 1).trimmed()));
    }
    return entry;
}

// Splits at blanks and tabs outside double quotes and removes the quotes: prog "a b" %u gives the
// three arguments prog, a b and %u. Field codes stay in place for directMailLaunch.
QStringList splitExecLine(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                // Within quotes a backslash makes the next character literal, so a quoted argument
                // can hold a double quote. Outside quotes it is an ordinary character.
                current.append(exec.at(++i));
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
            continue;
        }
        // Set before the quote is looked at, so that "" counts as an argument although nothing is
        // added to current.
        inArgument = true;
        if (c == QLatin1Char('"'))
            quoted = true;
        else
            current.append(c);
    }
    // The last argument has no blank after it to finish it; text after an unclosed quote ends up
    // here as well.
    if (inArgument)
        arguments.append(current);
    return arguments;
}

MailClientList desktopMailClients()
{
    const QHash<QString, QString> files = desktopEntryFiles();
    MailClientList list;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QHash<QString, QString> entry = readDesktopEntry(it.value());
        // A missing Type is taken as Application.
        if (entry.value(QStringLiteral("Type"), QStringLiteral("Application")) !=
                QLatin1String("Application") ||
            entry.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
            !listValue(entry.value(QStringLiteral("MimeType"))).contains(MailtoType))
            continue;
        MailClient client;
        client.desktopId = it.key();
        client.entryPath = it.value();
        client.name = entry.value(QStringLiteral("Name"), it.key());
        client.exec = splitExecLine(entry.value(QStringLiteral("Exec")));
        // An empty Exec gives an empty command and so an empty program; the client is still
        // listed, but not startable.
        client.program = findProgram(client.exec.value(0));
        const QString tryExec = entry.value(QStringLiteral("TryExec"));
        // TryExec names a program whose absence means that the application is not really
        // installed, so it has to be found too when given.
        client.startable =
            !client.program.isEmpty() && (tryExec.isEmpty() || !findProgram(tryExec).isEmpty());
        list.clients.append(client);
    }
    // A hash has no dependable order; sorting by name, with the unique id to break ties, gives the
    // same list each time.
    std::sort(list.clients.begin(), list.clients.end(),
              [](const MailClient& a, const MailClient& b) {
                  const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
                  return byName != 0 ? byName < 0 : a.desktopId < b.desktopId;
              });
    // Has to follow the sort, because defaultIndex is a position in the sorted list. Handlers that
    // are not among the clients are passed over, and without a match the index keeps its initial
    // value.
    for (const QString& id : defaultMailHandlers()) {
        const auto found =
            std::find_if(list.clients.cbegin(), list.clients.cend(),
                         [&id](const MailClient& client) { return client.desktopId == id; });
        if (found != list.clients.cend()) {
            list.defaultIndex = int(found - list.clients.cbegin());
            break;
        }
    }
    return list;
}

QString mailtoUrl(const MailMessage& message)
{
    QStringList to;
    // Each address is encoded by itself, so the commas put between them later stay bare and work
    // as separators.
    for (const QString& address : message.recipients)
        to.append(encoded(address));
    QStringList query;
    auto add = [&query](const char* key, const QString& value) {
        query.append(QLatin1String(key) + QLatin1Char('=') + encoded(value));
    };
    for (const QString& address : message.copyTo)
        add("cc", address);
    for (const QString& address : message.blindCopyTo)
        add("bcc", address);
    if (!message.subject.isEmpty())
        add("subject", message.subject);
    if (!message.body.isEmpty())
        add("body", message.body);
    // The mailto standard has no field for attachments, so whether "attach" has an effect depends
    // on the client.
    for (const QString& path : message.attachedFiles)
        add("attach", QFileInfo(path).absoluteFilePath());
    QString url = QStringLiteral("mailto:") + to.join(QLatin1Char(','));
    if (!query.isEmpty())
        url += QLatin1Char('?') + query.join(QLatin1Char('&'));
    return url;
}

bool mailClientTakesSender(const MailClient& client)
{
    // Only the compose list has a place for "from"; for the other styles directMailLaunch ignores
    // its sender.
    return attachStyle(client) == AttachStyle::ThunderbirdCompose;
}

MailLaunch directMailLaunch(const MailClient& client, const MailMessage& message,
                            const QString& sender)
{
    // What stands for the link: the URL, with the attachments where the client takes them.
    QStringList link;
    const AttachStyle style = attachStyle(client);
    // The styles with --attach name the files as arguments of their own, so their URL must not
    // list them a second time.
    MailMessage withoutFiles = message;
    withoutFiles.attachedFiles.clear();
    switch (style) {
    case AttachStyle::InUrl:
        link.append(mailtoUrl(message));
        break;
    case AttachStyle::ThunderbirdCompose:
        link << QStringLiteral("-compose") << thunderbirdComposeList(message, sender);
        break;
    case AttachStyle::AttachEach:
        for (const QString& path : message.attachedFiles)
            link << QStringLiteral("--attach") << fileUrl(path);
        link.append(mailtoUrl(withoutFiles));
        break;
    case AttachStyle::AttachAfterUrl:
        link.append(mailtoUrl(withoutFiles));
        // One --attach introduces all the paths that follow it, so without files it must not
        // appear at all.
        if (!message.attachedFiles.isEmpty()) {
            link.append(QStringLiteral("--attach"));
            for (const QString& path : message.attachedFiles)
                link.append(QFileInfo(path).absoluteFilePath());
        }
        break;
    }
    // The complete URL, attachments included, for a field code within a longer argument: there
    // only a single string fits, so even the clients with another style get this form.
    const QString url = mailtoUrl(message);

    QStringList arguments;
    bool linkPlaced = false;
    // Starts at 1 because item 0 is the program, which is returned separately.
    for (qsizetype i = 1; i < client.exec.size(); ++i) {
        const QString& argument = client.exec.at(i);
        static const QStringList linkCodes{QStringLiteral("%u"), QStringLiteral("%U"),
                                           QStringLiteral("%f"), QStringLiteral("%F")};
        // A code standing alone is replaced by the whole link, which can be several arguments: for
        // Thunderbird "%u" becomes "-compose" and the list. Later ones are dropped, so the message
        // is not passed twice.
        if (linkCodes.contains(argument)) {
            if (!linkPlaced)
                arguments += link;
            linkPlaced = true;
            continue;
        }
        // Field codes inside an argument; the deprecated and unknown ones are dropped.
        QString out;
        bool hadCode = false;
        for (qsizetype c = 0; c < argument.size(); ++c) {
            // A "%" at the very end has no code after it and is kept as a character.
            if (argument.at(c) != QLatin1Char('%') || c + 1 == argument.size()) {
                out.append(argument.at(c));
                continue;
            }
            const QChar code = argument.at(++c);
            hadCode = true;
            switch (code.unicode()) {
            case '%':
                out.append(QLatin1Char('%'));
                break;
            case 'u':
            case 'U':
            case 'f':
            case 'F':
                // "--url=%u" becomes "--url=" with the URL behind it, still one argument. Marking
                // the link as placed keeps it from being added again at the end.
                out.append(url);
                linkPlaced = true;
                break;
            case 'c':
                out.append(client.name);
                break;
            case 'k':
                out.append(client.entryPath);
                break;
            default:
                break;
            }
        }
        // An argument that held nothing but dropped codes, such as "%i", disappears, while one
        // that was empty in the Exec line is kept.
        if (!out.isEmpty() || !hadCode)
            arguments.append(out);
    }
    // An Exec line without a link code still gets the message, as its last arguments.
    if (!linkPlaced)
        arguments += link;
    // When the program was not found, the command is returned as the entry has it, so a failed
    // start can still name it.
    return {client.program.isEmpty() ? client.exec.value(0) : client.program, arguments};
}

} // namespace calvenor::session
