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
    const QByteArray key = NewAccountKey();
    const QByteArray otherKey = NewAccountKey();
    ASSERT_EQ(key.size(), AccountKeySize);
    ASSERT_NE(key, otherKey);
    for (const QString& password : Passwords) {
        SCOPED_TRACE(password.toStdString());
        const QString stored = EncipherPassword(password, key);
        const qsizetype bytes = password.toUtf8().size();
        EXPECT_EQ(QByteArray::fromBase64(stored.toLatin1()).size(), 16 + 16 * ((bytes + 15) / 16));
        EXPECT_EQ(DecipherPassword(stored, key), password);
        EXPECT_NE(DecipherPassword(stored, otherKey), password);
        // A random first block: the same password never gives the same stored text twice.
        EXPECT_NE(EncipherPassword(password, key), stored);
    }
}

TEST(AccountCipher, EmptyStaysEmptyAndDamagedTextIsRefused)
{
    const QByteArray key = NewAccountKey();
    EXPECT_EQ(EncipherPassword(QString(), key), QString());
    EXPECT_EQ(DecipherPassword(QString(), key), QString());
    const QString damaged[] = {
        QStringLiteral("not base64 !"),
        QString::fromLatin1(QByteArray(16, 'x').toBase64()), // the first block alone
        QString::fromLatin1(QByteArray(40, 'x').toBase64()), // not whole blocks
    };
    for (const QString& text : damaged)
        EXPECT_THROW(DecipherPassword(text, key), calvenor::Error) << text.toStdString();
    EXPECT_THROW(EncipherPassword(QStringLiteral("x"), QByteArray(5, 'k')), calvenor::Error);
}

// Every test works in a settings folder of its own, where the user's key is made as well.
class AccountStore : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }

    static QString storedValue(const QString& account, const QString& name)
    {
        return RegReadString(QString(opt::AccountsKey) + QLatin1Char('\\') + account, name,
                             QStringLiteral("<missing>"));
    }

    QTemporaryDir m_dir;
};

TEST_F(AccountStore, AccountRoundTripsWithItsPasswordEnciphered)
{
    WriteAccount(QStringLiteral("Prod db"), QStringLiteral("ann"), QStringLiteral("s3cret'\\"),
                 QStringLiteral("db.example"), QStringLiteral("shop"), QStringLiteral("3307"),
                 true);
    WriteAccount(QStringLiteral("Test"), QStringLiteral("bob"), QString(),
                 QStringLiteral("127.0.0.1"), QString(), QStringLiteral("3306"), false);

    const std::vector<StoredAccount> accounts = ReadAccounts();
    ASSERT_EQ(accounts.size(), 2u);
    const StoredAccount& prod = accounts[0];
    EXPECT_EQ(prod.name, QStringLiteral("Prod db"));
    EXPECT_EQ(prod.login, QStringLiteral("ann"));
    EXPECT_EQ(prod.server, QStringLiteral("db.example"));
    EXPECT_EQ(prod.port, QStringLiteral("3307"));
    EXPECT_EQ(prod.database, QStringLiteral("shop"));
    EXPECT_TRUE(prod.showAll);
    EXPECT_EQ(DecipherPassword(prod.password), QStringLiteral("s3cret'\\"));
    EXPECT_FALSE(accounts[1].showAll);

    // The six values under their names; the password never in the clear.
    EXPECT_EQ(ListRegValueNames(opt::AccountsKey, QStringLiteral("Prod db")).size(), 6);
    EXPECT_EQ(storedValue(QStringLiteral("Prod db"), account::ShowAll), QStringLiteral("-1"));
    EXPECT_EQ(storedValue(QStringLiteral("Test"), account::ShowAll), QStringLiteral("0"));
    EXPECT_EQ(storedValue(QStringLiteral("Test"), account::Password), QString());
    EXPECT_EQ(DecipherPassword(accounts[1].password), QString());
    QFile settings(SettingsFileName());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains("s3cret"));

    // The key is the user's own: readable by its owner alone, and only it gives the password.
    EXPECT_EQ(QFile::permissions(AccountKeyFileName()) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              0);
    const QByteArray key = AccountKey();
    EXPECT_EQ(AccountKey(), key);
    EXPECT_EQ(DecipherPassword(prod.password, key), QStringLiteral("s3cret'\\"));
    EXPECT_NE(DecipherPassword(prod.password, NewAccountKey()), QStringLiteral("s3cret'\\"));
}

TEST_F(AccountStore, NamesCollideIgnoringCaseAndOddNamesAreRefused)
{
    WriteAccount(QStringLiteral("Prod"), QStringLiteral("ann"), QStringLiteral("pw"),
                 QStringLiteral("h"), QString(), QStringLiteral("3306"), false);
    EXPECT_TRUE(AccountExists(QStringLiteral("prod")));
    EXPECT_TRUE(AccountExists(QStringLiteral("PROD")));
    EXPECT_FALSE(AccountExists(QStringLiteral("Prod2")));

    for (const QString& name : {QString(), QStringLiteral("a/b"), QStringLiteral("a\\b")}) {
        EXPECT_FALSE(IsValidAccountName(name));
        EXPECT_THROW(WriteAccount(name, QStringLiteral("x"), QString(), QStringLiteral("h"),
                                  QString(), QStringLiteral("3306"), false),
                     calvenor::Error);
    }
    EXPECT_EQ(ReadAccounts().size(), 1u);

    // Writing again replaces the values under the same key.
    WriteAccount(QStringLiteral("Prod"), QStringLiteral("carl"), QString(), QStringLiteral("h2"),
                 QString(), QStringLiteral("3306"), true);
    ASSERT_EQ(ReadAccounts().size(), 1u);
    EXPECT_EQ(ReadAccounts()[0].login, QStringLiteral("carl"));

    EXPECT_FALSE(DeleteAccount(QString()));
    EXPECT_FALSE(DeleteAccount(QStringLiteral("nobody")));
    EXPECT_TRUE(DeleteAccount(QStringLiteral("Prod")));
    EXPECT_TRUE(ReadAccounts().empty());
}

TEST_F(AccountStore, DamagedKeyFileIsReportedNotReplaced)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(AccountKeyFileName()).absolutePath()));
    QFile file(AccountKeyFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("short");
    file.close();
    EXPECT_THROW(AccountKey(), calvenor::Error);
    EXPECT_THROW(WriteAccount(QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("pw"),
                              QStringLiteral("h"), QString(), QStringLiteral("3306"), false),
                 calvenor::Error);
    QFile again(AccountKeyFileName());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("short"));
}

} // namespace
