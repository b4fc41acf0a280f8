#include "session/AccountStore.h"

#include "session/AccountCipher.h"
#include "session/OptionsStore.h"
#include "platform/Error.h"
#include "session/ConnectTexts.h"
#include "resources/session/OptionNames.h"

namespace calvenor::session {

namespace {

QString accountKey(const QString& name)
{
    return QString(opt::AccountsKey) + QLatin1Char('\\') + name;
}

QString readValue(const QString& name, const QString& valueName)
{
    return RegReadString(accountKey(name), valueName, QString());
}

bool flagOf(const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok && number != 0;
}

} // namespace

QStringList ListRegSubKeys(const QString& Key, const QString& SubKey)
{
    return GetRegKeyNames(Key, SubKey);
}

QStringList ListRegValueNames(const QString& Key, const QString& SubKey)
{
    return GetRegValueNames(Key, SubKey);
}

QStringList ReadRegValues(const QString& Key, const QString& SubKey)
{
    const QString key = SubKey.isEmpty() ? Key : Key + QLatin1Char('\\') + SubKey;
    QStringList values;
    for (const QString& name : GetRegValueNames(Key, SubKey))
        values.append(RegReadString(key, name, QString()));
    return values;
}

bool IsValidAccountName(const QString& Name)
{
    return !Name.isEmpty() && !Name.contains(QLatin1Char('/')) && !Name.contains(QLatin1Char('\\'));
}

bool AccountExists(const QString& Name)
{
    for (const QString& name : ListRegSubKeys(opt::AccountsKey, QString()))
        if (name.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void WriteAccount(const QString& Name, const QString& Login, const QString& Password,
                  const QString& Server, const QString& Database, const QString& Port, bool ShowAll)
{
    if (!IsValidAccountName(Name))
        throw Error(connectText(ConnectText::AccountNameInvalid));
    const QString key = accountKey(Name);
    const QString enciphered = EncipherPassword(Password);
    const bool written =
        RegWriteString(key, account::Login, Login) &&
        RegWriteString(key, account::Password, enciphered) &&
        RegWriteString(key, account::Server, Server) && RegWriteString(key, account::Port, Port) &&
        RegWriteString(key, account::Database, Database) &&
        RegWriteString(key, account::ShowAll, ShowAll ? QStringLiteral("-1") : QStringLiteral("0"));
    if (!written)
        throw Error(connectText(ConnectText::AccountNotStored).arg(SettingsFileName()));
}

bool DeleteAccount(const QString& Name)
{
    return IsValidAccountName(Name) && DeleteRegKey(accountKey(Name));
}

std::vector<StoredAccount> ReadAccounts()
{
    std::vector<StoredAccount> accounts;
    for (const QString& name : ListRegSubKeys(opt::AccountsKey, QString())) {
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
