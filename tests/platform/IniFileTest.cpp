/*
 * Checks the settings file class by parsing text, writing values, and comparing the exact bytes it
 * produces. Sections and keys are found without regard to case but keep the spelling and order in
 * which they first appeared. Writes change the object in memory; the file changes on save or
 * saveAs, so the tests save before they open the same path with a second object.
 */
#include "platform/Error.h"
#include "platform/IniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;

TEST(IniFile, ReadsLikeTheProfileFunctions)
{
    IniFile ini;
    // Mixes both kinds of line end. A semicolon starts a comment at the head of a line but is an
    // ordinary value after "Sep=".
    ini.parse("; comment\r\n[Options]\r\nSep=;\r\n Name = \"quoted value\" \n"
              "field10=ten\nfield2=two\nfield0=zero\nCount=12abc\nFlag=2\n[other]\nx=1\n");
    EXPECT_EQ(ini.readString(QStringLiteral("OPTIONS"), QStringLiteral("sep")),
              QStringLiteral(";"));
    // The spaces around key and value and the pair of quotes are dropped.
    EXPECT_EQ(ini.readString(QStringLiteral("Options"), QStringLiteral("name")),
              QStringLiteral("quoted value"));
    // List items are ordered by the number after the prefix, so 10 comes after 2, and the gap at 1
    // does not end the list.
    EXPECT_EQ(ini.readList(QStringLiteral("Options"), QStringLiteral("field")),
              QStringList({QStringLiteral("zero"), QStringLiteral("two"), QStringLiteral("ten")}));
    // Reading stops at the first character that is not a digit, so "12abc" gives 12.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Options"), QStringLiteral("Count")), 12);
    EXPECT_TRUE(ini.readBool(QStringLiteral("Options"), QStringLiteral("Flag")));
    EXPECT_TRUE(ini.readBool(QStringLiteral("Options"), QStringLiteral("missing"), true));
    EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("Options"), QStringLiteral("other")}));
    EXPECT_EQ(ini.keys(QStringLiteral("Options")).first(), QStringLiteral("Sep"));
}

TEST(IniFile, WritesInPlaceAndRoundTrips)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.cfg"));
    IniFile ini(path);
    ini.writeString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("ä"));
    ini.writeList(QStringLiteral("S"), QStringLiteral("line"),
                  {QStringLiteral("x"), QStringLiteral("y")});
    // Another spelling of section and key hits the existing entry: b becomes 2 in its old place,
    // before a, and keeps its small letter.
    ini.writeString(QStringLiteral("s"), QStringLiteral("B"), QStringLiteral("2"));
    ini.writeBool(QStringLiteral("T"), QStringLiteral("on"), true);
    ini.save();
    EXPECT_EQ(ini.toBytes(),
              QByteArray("[S]\r\nb=2\r\na=\xc3\xa4\r\nline0=x\r\nline1=y\r\n[T]\r\non=1\r\n"));

    IniFile again(path);
    EXPECT_EQ(again.readString(QStringLiteral("S"), QStringLiteral("A")), QStringLiteral("ä"));
    // A shorter list also removes the surplus entries; line1 would otherwise come back as a second
    // item.
    again.writeList(QStringLiteral("S"), QStringLiteral("line"), {QStringLiteral("z")});
    again.eraseSection(QStringLiteral("t"));
    EXPECT_EQ(again.toBytes(), QByteArray("[S]\r\nb=2\r\na=\xc3\xa4\r\nline0=z\r\n"));
}

TEST(IniFile, KeepsAnEmptyKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("e.cfg"));
    IniFile ini;
    ini.parse("[S]\r\n=x\r\nb=1\r\n");
    // A line that starts with the equals sign is an entry with an empty key, not a line to skip.
    EXPECT_EQ(ini.keys(QStringLiteral("S")), QStringList({QString(), QStringLiteral("b")}));
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QString()), QStringLiteral("x"));
    ini.writeString(QStringLiteral("T"), QString(), QStringLiteral("y"));
    ini.saveAs(path);

    IniFile back(path);
    EXPECT_EQ(back.toBytes(), QByteArray("[S]\r\n=x\r\nb=1\r\n[T]\r\n=y\r\n"));
    EXPECT_EQ(back.readString(QStringLiteral("T"), QString()), QStringLiteral("y"));
}

// Written as it stands, the first value would read back as an extra section MAP with a key id.
// Values, list items, keys and section names are therefore all refused.
TEST(IniFile, RefusesLineBreaksAndChangesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.cfg"));
    IniFile ini(path);
    ini.writeString(QStringLiteral("BASE"), QStringLiteral("FileName"), QStringLiteral("a.csv"));
    ini.writeList(QStringLiteral("BASE"), QStringLiteral("line"), {QStringLiteral("x")});
    ini.save();
    // Taken after the save, so it stands for both the memory and the file.
    const QByteArray before = ini.toBytes();
    const QString broken[] = {QStringLiteral("n/a\r\n[MAP]\r\nid=7"), QStringLiteral("a\nb"),
                              QStringLiteral("a\rb")};
    for (const QString& value : broken) {
        try {
            ini.writeString(QStringLiteral("BASE"), QStringLiteral("FileName"), value);
            ADD_FAILURE() << "accepted " << value.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The value of FileName in section [BASE] of a "
                                                  "settings file cannot hold a line break"));
        }
        // The first item is fine and only the second is broken, so all items have to be checked
        // before any is stored.
        EXPECT_THROW(ini.writeList(QStringLiteral("BASE"), QStringLiteral("line"),
                                   {QStringLiteral("y"), value}),
                     Error);
        EXPECT_THROW(ini.writeString(QStringLiteral("NEW"), value, QStringLiteral("1")), Error);
        EXPECT_THROW(ini.writeString(value, QStringLiteral("k"), QStringLiteral("1")), Error);
    }
    EXPECT_EQ(ini.toBytes(), before);
    // The refused key must not leave its new section behind, empty.
    EXPECT_FALSE(ini.hasSection(QStringLiteral("NEW")));
    EXPECT_EQ(IniFile(path).toBytes(), before);
}
