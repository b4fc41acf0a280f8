/*
 * Exercises the typed option readers and writers and the registry-style key functions, which share
 * one settings file. The fixture points the user's INI path at a temporary directory before the
 * test body runs, so a test starts from an empty store. Values are often written through one type
 * and read through another, which shows the text form they share.
 */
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
        // Without a valid directory the path below would not lead to a place of the test's own.
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }

    // A file that can't be opened gives an empty array, so a search in it simply fails.
    QByteArray fileBytes() const
    {
        QFile file(settingsFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(OptionsStore, FreshProfileGivesEachReadersDefault)
{
    EXPECT_EQ(readOptionString(opt::EditorFont, QStringLiteral("Courier New")),
              QStringLiteral("Courier New"));
    EXPECT_TRUE(readOptionBool(opt::GutterVisible, true));
    // The same unset option is read with both defaults, so a fixed answer would fail one of the
    // two checks.
    EXPECT_FALSE(readOptionBool(opt::NotifyActive, false));
    EXPECT_TRUE(readOptionBool(opt::NotifyActive, true));
    EXPECT_EQ(readOptionInteger(opt::OutputSize, QStringLiteral("80")), 80);
}

TEST_F(OptionsStore, TextRoundTripsExactly)
{
    // Most of these hold characters with a meaning in INI files, such as separators, quotes,
    // backslashes, a leading @ or outer blanks. The last is a null string: it must come back empty
    // and not as "default", so an empty value still counts as stored.
    const QString values[] = {
        QStringLiteral("plain"),          QStringLiteral("  blanks around  "),
        QStringLiteral("a,b;c=d"),        QStringLiteral("\"quoted\" and 'single'"),
        QStringLiteral("C:\\dir\\file"),  QStringLiteral("@at start"),
        QStringLiteral("Grüße ünd 日本"), QString()};
    for (const QString& value : values) {
        writeOptionString(opt::BackupDirectory, value);
        EXPECT_EQ(readOptionString(opt::BackupDirectory, QStringLiteral("default")), value);
    }
}

TEST_F(OptionsStore, NamesWithBlanksAreOtherValuesThanTrimmedOnes)
{
    writeOptionBool(opt::DefaultHostOption, true);
    writeOptionString(opt::GutterVisible, QStringLiteral("0"));
    EXPECT_TRUE(readOptionBool(opt::DefaultHostOption, false));
    // The literal names differ from the constants in their blanks alone, so these reads find
    // nothing and return their default. "Gutter Visible" gives true although "0" is stored under
    // the constant.
    EXPECT_FALSE(readOptionBool(QStringLiteral("Default Host Option"), false));
    EXPECT_FALSE(readOptionBool(QStringLiteral(" Default Host Option"), false));
    EXPECT_TRUE(readOptionBool(QStringLiteral("Gutter Visible"), true));
    EXPECT_FALSE(readOptionBool(opt::GutterVisible, true));
    EXPECT_TRUE(fileBytes().contains("[Options]"));
}

TEST_F(OptionsStore, BooleansReadTrueForAnyNonZeroNumber)
{
    const std::pair<const char*, bool> stored[] = {{"1", true},  {"0", false},   {"5", true},
                                                   {"-1", true}, {"true", true}, {"false", false}};
    for (const auto& [text, expected] : stored) {
        writeOptionString(opt::FetchAllRecords, QString::fromUtf8(text));
        // The default is the opposite of the expected result, so a reader that falls back to it is
        // caught: "5" is read with default false and must give true.
        EXPECT_EQ(readOptionBool(opt::FetchAllRecords, !expected), expected) << text;
    }
    writeOptionBool(opt::FetchAllRecords, true);
    EXPECT_EQ(readOptionString(opt::FetchAllRecords, QString()), QStringLiteral("1"));
}

TEST_F(OptionsStore, WrongStoredTypesRaiseAtTheReader)
{
    // Writing accepts any text; the type is checked when the value is read.
    writeOptionString(opt::CellHints, QStringLiteral("maybe"));
    try {
        readOptionBool(opt::CellHints, false);
        FAIL() << "no error";
    } catch (const calvenor::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid data type for 'Cell Hints'"));
    }
    writeOptionString(opt::TabWidth, QStringLiteral("wide"));
    EXPECT_THROW(readOptionInteger(opt::TabWidth, QStringLiteral("8")), calvenor::Error);
}

TEST_F(OptionsStore, ProductKeysBecomeGroupsOfTheSettingsFile)
{
    // A backslash separates key levels, so this names a child key of the accounts key.
    const QString account = QString(opt::AccountsKey) + QStringLiteral("\\prod db");
    EXPECT_TRUE(regWriteString(account, QStringLiteral("Login"), QStringLiteral("bob")));
    EXPECT_TRUE(regWriteString(account, QStringLiteral("Server"), QStringLiteral("db1")));
    // The full path with a leading backslash must reach the same key as the constant.
    EXPECT_EQ(
        regReadString(QStringLiteral("\\Software\\Drovane\\MySQL Calvenor\\Accounts\\prod db"),
                      QStringLiteral("Login"), QString()),
        QStringLiteral("bob"));
    EXPECT_EQ(getRegKeyNames(opt::AccountsKey, QString()), QStringList{QStringLiteral("prod db")});
    EXPECT_EQ(getRegValueNames(opt::AccountsKey, QStringLiteral("prod db")),
              (QStringList{QStringLiteral("Login"), QStringLiteral("Server")}));
    EXPECT_TRUE(deleteRegKey(account));
    // The key went with the first call, so a second delete reports false.
    EXPECT_FALSE(deleteRegKey(account));
    EXPECT_TRUE(getRegKeyNames(opt::AccountsKey, QString()).isEmpty());
}

TEST_F(OptionsStore, OnlyItsOwnerCanReadTheFile)
{
    writeOptionString(opt::DefaultDatabaseHost, QStringLiteral("db1"));
    // Qt reports the rights of the current user beside those of the owner, hence four flags for
    // read and write; a group or other flag would break the equality.
    EXPECT_EQ(QFile::permissions(settingsFileName()),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

} // namespace
