#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <vector>

namespace calvenor::session {

// Stored connection accounts: one key per account below the accounts key
// ("\SOFTWARE\Drovane\MySQL Calvenor\Accounts\" + name, kept by the options store), named as the
// user typed it, with six text values. The password is kept enciphered under the user's key
// (AccountCipher.h). GUI thread only.

namespace account {
inline constexpr QLatin1String Login{"Login"};
inline constexpr QLatin1String Password{"Password"};
inline constexpr QLatin1String Server{"Server"};
inline constexpr QLatin1String Port{"Database Port"};
inline constexpr QLatin1String Database{"Database Name"};
inline constexpr QLatin1String ShowAll{"Show All Database"}; // "-1" or "0"
} // namespace account

// One stored account as the connection dialog's list keeps it; the password still enciphered.
struct StoredAccount
{
    QString name;
    QString login;
    QString password;
    QString server;
    QString port;
    QString database;
    bool showAll = false;
};

// Names of the keys below Key + SubKey.
QStringList listRegSubKeys(const QString& Key, const QString& SubKey);
// Names of the values of Key + SubKey.
QStringList listRegValueNames(const QString& Key, const QString& SubKey);
// The data of every value of Key + SubKey as text, in the order of listRegValueNames.
QStringList readRegValues(const QString& Key, const QString& SubKey);

// False for a name that cannot name an account key: empty, or holding "/" or "\".
bool isValidAccountName(const QString& Name);
// True when a stored account's name equals Name ignoring case.
bool accountExists(const QString& Name);
// Writes the six values under the account's key (creating it), the password enciphered first,
// ShowAll as "-1" or "0". Throws calvenor::Error for an invalid name, when the key of the
// passwords cannot be had, or when the settings file cannot be written.
void writeAccount(const QString& Name, const QString& Login, const QString& Password,
                  const QString& Server, const QString& Database, const QString& Port,
                  bool ShowAll);
// Deletes the account's key; true when it existed. An empty name deletes nothing.
bool deleteAccount(const QString& Name);
// Every stored account, in the order of the keys.
std::vector<StoredAccount> readAccounts();

} // namespace calvenor::session
