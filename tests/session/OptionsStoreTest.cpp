#include "session/OptionsStore.h"

#include "platform/Error.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor::session;

namespace {

// Every test writes to a settings file of its own.
class OptionsStore : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }

    QByteArray fileBytes() const
    {
        QFile file(SettingsFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(OptionsStore, FreshProfileGivesEachReadersDefault)
{
    EXPECT_EQ(ReadOptionString(opt::EditorFont, QStringLiteral("Courier New")),
              QStringLiteral("Courier New"));
    EXPECT_TRUE(ReadOptionBool(opt::GutterVisible, true));
    EXPECT_FALSE(ReadOptionBool(opt::NotifyActive, false));
    EXPECT_TRUE(ReadOptionBool(opt::NotifyActive, true));
    EXPECT_EQ(ReadOptionInteger(opt::OutputSize, QStringLiteral("80")), 80);
}

TEST_F(OptionsStore, TextRoundTripsExactly)
{
    const QString values[] = {
        QStringLiteral("plain"),           QStringLiteral("  blanks around  "),
        QStringLiteral("a,b;c=d"),         QStringLiteral("\"quoted\" and 'single'"),
        QStringLiteral("C:\\dir\\file"),   QStringLiteral("@at start"),
        QStringLiteral("Grüße ünd 日本"), QString()};
    for (const QString& value : values) {
        WriteOptionString(opt::BackupDirectory, value);
        EXPECT_EQ(ReadOptionString(opt::BackupDirectory, QStringLiteral("default")), value);
    }
}

TEST_F(OptionsStore, NamesWithBlanksAreOtherValuesThanTrimmedOnes)
{
    WriteOptionBool(opt::DefaultHostOption, true);
    WriteOptionString(opt::GutterVisible, QStringLiteral("0"));
    EXPECT_TRUE(ReadOptionBool(opt::DefaultHostOption, false));
    EXPECT_FALSE(ReadOptionBool(QStringLiteral("Default Host Option"), false));
    EXPECT_FALSE(ReadOptionBool(QStringLiteral(" Default Host Option"), false));
    EXPECT_TRUE(ReadOptionBool(QStringLiteral("Gutter Visible"), true));
    EXPECT_FALSE(ReadOptionBool(opt::GutterVisible, true));
    EXPECT_TRUE(fileBytes().contains("[Options]"));
}

TEST_F(OptionsStore, BooleansReadTrueForAnyNonZeroNumber)
{
    const std::pair<const char*, bool> stored[] = {
        {"1", true}, {"0", false}, {"5", true}, {"-1", true}, {"true", true}, {"false", false}};
    for (const auto& [text, expected] : stored) {
        WriteOptionString(opt::FetchAllRecords, QString::fromUtf8(text));
        EXPECT_EQ(ReadOptionBool(opt::FetchAllRecords, !expected), expected) << text;
    }
    WriteOptionBool(opt::FetchAllRecords, true);
    EXPECT_EQ(ReadOptionString(opt::FetchAllRecords, QString()), QStringLiteral("1"));
}

TEST_F(OptionsStore, WrongStoredTypesRaiseAtTheReader)
{
    WriteOptionString(opt::CellHints, QStringLiteral("maybe"));
    try {
        ReadOptionBool(opt::CellHints, false);
        FAIL() << "no error";
    } catch (const calvenor::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid data type for 'Cell Hints'"));
    }
    WriteOptionString(opt::TabWidth, QStringLiteral("wide"));
    EXPECT_THROW(ReadOptionInteger(opt::TabWidth, QStringLiteral("8")), calvenor::Error);
}

TEST_F(OptionsStore, ProductKeysBecomeGroupsOfTheSettingsFile)
{
    const QString account = QString(opt::AccountsKey) + QStringLiteral("\\prod db");
    EXPECT_TRUE(RegWriteString(account, QStringLiteral("Login"), QStringLiteral("bob")));
    EXPECT_TRUE(RegWriteString(account, QStringLiteral("Server"), QStringLiteral("db1")));
    EXPECT_EQ(RegReadString(QStringLiteral("\\Software\\Drovane\\MySQL Calvenor\\Accounts\\prod db"),
                            QStringLiteral("Login"), QString()),
              QStringLiteral("bob"));
    EXPECT_EQ(GetRegKeyNames(opt::AccountsKey, QString()), QStringList{QStringLiteral("prod db")});
    EXPECT_EQ(GetRegValueNames(opt::AccountsKey, QStringLiteral("prod db")),
              (QStringList{QStringLiteral("Login"), QStringLiteral("Server")}));
    EXPECT_TRUE(DeleteRegKey(account));
    EXPECT_FALSE(DeleteRegKey(account));
    EXPECT_TRUE(GetRegKeyNames(opt::AccountsKey, QString()).isEmpty());
}

TEST_F(OptionsStore, OnlyItsOwnerCanReadTheFile)
{
    WriteOptionString(opt::DefaultDatabaseHost, QStringLiteral("db1"));
    EXPECT_EQ(QFile::permissions(SettingsFileName()),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

} // namespace
