/*
 * Checks the enciphering of passwords by itself, then the saved accounts that depend on it. The
 * cipher tests pass their keys in, while the account tests let the store use the key file in the
 * user's settings folder. For those, a fixture points QSettings at a temporary folder before the
 * test body runs, so accounts and key start out absent each time. Results are checked both through
 * the reading functions and in the raw settings, where a password must not be legible.
 */
#include "session/AccountCipher.h"
#include "session/AccountStore.h"
#include "session/OptionsStore.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor::session;

namespace {

// The lengths sit around the 16-byte block: 1, 15, 16 and 17 bytes. The last text is 38 characters
// but 46 bytes in UTF-8, so it fails if characters are counted instead of bytes.
const QString Passwords[] = {
    QStringLiteral("a"),
    QStringLiteral("fifteen chars!!"),
    QStringLiteral("sixteen chars..."),
    QStringLiteral("seventeen chars.."),
    QStringLiteral("it's a \\ \"quoted\" one"),
    QStringLiteral("Grüße 日本 ünd mehr als zwei Blöcke lang"),
};

TEST(AccountCipher, RoundTripsUnderItsKeyAndKeepsTheBlockShape)
{
    const QByteArray key = newAccountKey();
    const QByteArray otherKey = newAccountKey();
    ASSERT_EQ(key.size(), AccountKeySize);
    ASSERT_NE(key, otherKey);
    for (const QString& password : Passwords) {
        SCOPED_TRACE(password.toStdString());
        const QString stored = encipherPassword(password, key);
        const qsizetype bytes = password.toUtf8().size();
        // One leading block of 16 bytes, then the text rounded up to whole blocks: 15 and 16 bytes
        // both give 32, 17 bytes give 48. A text that fills its last block gets no extra padding
        // block.
        EXPECT_EQ(QByteArray::fromBase64(stored.toLatin1()).size(), 16 + 16 * ((bytes + 15) / 16));
        EXPECT_EQ(decipherPassword(stored, key), password);
        // A wrong key has to yield other text, not an exception, which would fail the test here.
        EXPECT_NE(decipherPassword(stored, otherKey), password);
        // A random first block: the same password never gives the same stored text twice.
        EXPECT_NE(encipherPassword(password, key), stored);
    }
}

TEST(AccountCipher, EmptyStaysEmptyAndDamagedTextIsRefused)
{
    const QByteArray key = newAccountKey();
    EXPECT_EQ(encipherPassword(QString(), key), QString());
    EXPECT_EQ(decipherPassword(QString(), key), QString());
    // The sizes count decoded bytes: 16 leave nothing after the first block, and 40 are two and a
    // half blocks.
    const QString damaged[] = {
        QStringLiteral("not base64 !"),
        QString::fromLatin1(QByteArray(16, 'x').toBase64()), // the first block alone
        QString::fromLatin1(QByteArray(40, 'x').toBase64()), // not whole blocks
    };
    for (const QString& text : damaged)
        EXPECT_THROW(decipherPassword(text, key), calvenor::Error) << text.toStdString();
    // The key's length is checked too: 5 bytes are refused, not padded.
    EXPECT_THROW(encipherPassword(QStringLiteral("x"), QByteArray(5, 'k')), calvenor::Error);
}

// Every test works in a settings folder of its own, where the user's key is made as well.
class AccountStore : public testing::Test
{
protected:
    // The path is set for the whole process and affects only QSettings objects created afterwards,
    // so it must be set before the test touches the store. A failed assertion here keeps the test
    // body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }

    // Reads one raw value, past the account functions. The fallback text keeps an absent value
    // apart from one stored as empty.
    static QString storedValue(const QString& account, const QString& name)
    {
        return regReadString(QString(opt::AccountsKey) + QLatin1Char('\\') + account, name,
                             QStringLiteral("<missing>"));
    }

    // googletest builds a new fixture for each test, so each gets a new folder, which is deleted
    // with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(AccountStore, AccountRoundTripsWithItsPasswordEnciphered)
{
    writeAccount(QStringLiteral("Prod db"), QStringLiteral("ann"), QStringLiteral("s3cret'\\"),
                 QStringLiteral("db.example"), QStringLiteral("shop"), QStringLiteral("3307"),
                 true);
    writeAccount(QStringLiteral("Test"), QStringLiteral("bob"), QString(),
                 QStringLiteral("127.0.0.1"), QString(), QStringLiteral("3306"), false);

    const std::vector<StoredAccount> accounts = readAccounts();
    // Must stop the test on failure, as both elements are indexed below.
    ASSERT_EQ(accounts.size(), 2u);
    const StoredAccount& prod = accounts[0];
    EXPECT_EQ(prod.name, QStringLiteral("Prod db"));
    EXPECT_EQ(prod.login, QStringLiteral("ann"));
    EXPECT_EQ(prod.server, QStringLiteral("db.example"));
    EXPECT_EQ(prod.port, QStringLiteral("3307"));
    EXPECT_EQ(prod.database, QStringLiteral("shop"));
    EXPECT_TRUE(prod.showAll);
    EXPECT_EQ(decipherPassword(prod.password), QStringLiteral("s3cret'\\"));
    EXPECT_FALSE(accounts[1].showAll);

    // The six values under their names; the password never in the clear.
    EXPECT_EQ(listRegValueNames(opt::AccountsKey, QStringLiteral("Prod db")).size(), 6);
    // The flag is kept as text, -1 for true and 0 for false.
    EXPECT_EQ(storedValue(QStringLiteral("Prod db"), account::ShowAll), QStringLiteral("-1"));
    EXPECT_EQ(storedValue(QStringLiteral("Test"), account::ShowAll), QStringLiteral("0"));
    // An empty password is stored as empty text, not as an enciphered block, and not left out.
    EXPECT_EQ(storedValue(QStringLiteral("Test"), account::Password), QString());
    EXPECT_EQ(decipherPassword(accounts[1].password), QString());
    QFile settings(settingsFileName());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains("s3cret"));

    // The key is the user's own: readable by its owner alone, and only it gives the password.
    EXPECT_EQ(QFile::permissions(accountKeyFileName()) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              0);
    // A second call must return the same key; a fresh one each time would make the saved passwords
    // unreadable.
    const QByteArray key = accountKey();
    EXPECT_EQ(accountKey(), key);
    EXPECT_EQ(decipherPassword(prod.password, key), QStringLiteral("s3cret'\\"));
    EXPECT_NE(decipherPassword(prod.password, newAccountKey()), QStringLiteral("s3cret'\\"));
}

TEST_F(AccountStore, NamesCollideIgnoringCaseAndOddNamesAreRefused)
{
    writeAccount(QStringLiteral("Prod"), QStringLiteral("ann"), QStringLiteral("pw"),
                 QStringLiteral("h"), QString(), QStringLiteral("3306"), false);
    EXPECT_TRUE(accountExists(QStringLiteral("prod")));
    EXPECT_TRUE(accountExists(QStringLiteral("PROD")));
    EXPECT_FALSE(accountExists(QStringLiteral("Prod2")));

    // The name is one step of a backslash-separated settings path, so a separator inside it would
    // address a nested key.
    for (const QString& name : {QString(), QStringLiteral("a/b"), QStringLiteral("a\\b")}) {
        EXPECT_FALSE(isValidAccountName(name));
        EXPECT_THROW(writeAccount(name, QStringLiteral("x"), QString(), QStringLiteral("h"),
                                  QString(), QStringLiteral("3306"), false),
                     calvenor::Error);
    }
    // The refused writes must leave no partial account behind.
    EXPECT_EQ(readAccounts().size(), 1u);

    // Writing again replaces the values under the same key.
    writeAccount(QStringLiteral("Prod"), QStringLiteral("carl"), QString(), QStringLiteral("h2"),
                 QString(), QStringLiteral("3306"), true);
    ASSERT_EQ(readAccounts().size(), 1u);
    EXPECT_EQ(readAccounts()[0].login, QStringLiteral("carl"));

    // The result tells whether an account was removed; an empty name removes nothing, not the
    // whole list.
    EXPECT_FALSE(deleteAccount(QString()));
    EXPECT_FALSE(deleteAccount(QStringLiteral("nobody")));
    EXPECT_TRUE(deleteAccount(QStringLiteral("Prod")));
    EXPECT_TRUE(readAccounts().empty());
}

TEST_F(AccountStore, DamagedKeyFileIsReportedNotReplaced)
{
    // The folder is new, so the key's directory has to exist before a file can be planted in it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(accountKeyFileName()).absolutePath()));
    QFile file(accountKeyFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("short");
    file.close();
    EXPECT_THROW(accountKey(), calvenor::Error);
    // The password is not empty, so it has to be enciphered and the bad key stops the write.
    EXPECT_THROW(writeAccount(QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("pw"),
                              QStringLiteral("h"), QString(), QStringLiteral("3306"), false),
                 calvenor::Error);
    // Overwriting the file with a new key would lose the passwords enciphered under the old one,
    // so its bytes must survive both failures.
    QFile again(accountKeyFileName());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("short"));
}

} // namespace
