/*
 * Keeps connection accounts as keys of the options store, one subkey per account, and reads them
 * back as a list. Writing enciphers the password first; reading hands it on still enciphered, so
 * whoever connects has to decipher it. Names become part of a key path, which is why writing and
 * deleting go through isValidAccountName(). The store is the only state: each call goes back to
 * it.
 */
#include "session/AccountStore.h"

#include "session/AccountCipher.h"
#include "session/OptionsStore.h"
#include "platform/Error.h"
#include "session/ConnectTexts.h"
#include "resources/session/OptionNames.h"

namespace calvenor::session {

namespace {

// Shares its name with the cipher's accountKey(), which takes no argument and returns key bytes;
// this one gives a path in the options store.
QString accountKey(const QString& name)
{
    return QString(opt::AccountsKey) + QLatin1Char('\\') + name;
}

QString readValue(const QString& name, const QString& valueName)
{
    return regReadString(accountKey(name), valueName, QString());
}

// Any number but zero is true: "-1" and " 1 " give true, while "0", empty text and "yes" give
// false.
bool flagOf(const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok && number != 0;
}

} // namespace

QStringList listRegSubKeys(const QString& Key, const QString& SubKey)
{
    return getRegKeyNames(Key, SubKey);
}

QStringList listRegValueNames(const QString& Key, const QString& SubKey)
{
    return getRegValueNames(Key, SubKey);
}

QStringList readRegValues(const QString& Key, const QString& SubKey)
{
    const QString key = SubKey.isEmpty() ? Key : Key + QLatin1Char('\\') + SubKey;
    QStringList values;
    for (const QString& name : getRegValueNames(Key, SubKey))
        values.append(regReadString(key, name, QString()));
    return values;
}

// Either slash would make the name a path of several keys, so "a\b" would land below a key "a".
bool isValidAccountName(const QString& Name)
{
    return !Name.isEmpty() && !Name.contains(QLatin1Char('/')) && !Name.contains(QLatin1Char('\\'));
}

bool accountExists(const QString& Name)
{
    for (const QString& name : listRegSubKeys(opt::AccountsKey, QString()))
        if (name.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void writeAccount(const QString& Name, const QString& Login, const QString& Password,
                  const QString& Server, const QString& Database, const QString& Port, bool ShowAll)
{
    if (!isValidAccountName(Name))
        throw Error(connectText(ConnectText::AccountNameInvalid));
    const QString key = accountKey(Name);
    // Done before the first write, so a key failure throws with the stored account unchanged.
    const QString enciphered = encipherPassword(Password);
    // Stops at the first value that fails; values written before it are not taken back.
    const bool written =
        regWriteString(key, account::Login, Login) &&
        regWriteString(key, account::Password, enciphered) &&
        regWriteString(key, account::Server, Server) && regWriteString(key, account::Port, Port) &&
        regWriteString(key, account::Database, Database) &&
        regWriteString(key, account::ShowAll, ShowAll ? QStringLiteral("-1") : QStringLiteral("0"));
    if (!written)
        throw Error(connectText(ConnectText::AccountNotStored).arg(settingsFileName()));
}

bool deleteAccount(const QString& Name)
{
    // The check comes first because an empty name would otherwise address the key that holds all
    // accounts.
    return isValidAccountName(Name) && deleteRegKey(accountKey(Name));
}

std::vector<StoredAccount> readAccounts()
{
    std::vector<StoredAccount> accounts;
    for (const QString& name : listRegSubKeys(opt::AccountsKey, QString())) {
        StoredAccount a;
        a.name = name;
        a.login = readValue(name, account::Login);
        a.password = readValue(name, account::Password);
        a.server = readValue(name, account::Server);
        a.port = readValue(name, account::Port);
        a.database = readValue(name, account::Database);
        a.showAll = flagOf(readValue(name, account::ShowAll));
        accounts.push_back(std::move(a));
    }
    return accounts;
}

} // namespace calvenor::session
