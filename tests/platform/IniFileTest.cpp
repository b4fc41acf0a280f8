#include "platform/IniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;

TEST(IniFile, ReadsLikeTheProfileFunctions)
{
    IniFile ini;
    ini.parse("; comment\r\n[Options]\r\nSep=;\r\n Name = \"quoted value\" \n"
              "field10=ten\nfield2=two\nfield0=zero\nCount=12abc\nFlag=2\n[other]\nx=1\n");
    EXPECT_EQ(ini.readString(QStringLiteral("OPTIONS"), QStringLiteral("sep")), QStringLiteral(";"));
    EXPECT_EQ(ini.readString(QStringLiteral("Options"), QStringLiteral("name")),
              QStringLiteral("quoted value"));
    EXPECT_EQ(ini.readList(QStringLiteral("Options"), QStringLiteral("field")),
              QStringList({QStringLiteral("zero"), QStringLiteral("two"), QStringLiteral("ten")}));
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
    ini.writeString(QStringLiteral("s"), QStringLiteral("B"), QStringLiteral("2"));
    ini.writeBool(QStringLiteral("T"), QStringLiteral("on"), true);
    ini.save();
    EXPECT_EQ(ini.toBytes(),
              QByteArray("[S]\r\nb=2\r\na=\xc3\xa4\r\nline0=x\r\nline1=y\r\n[T]\r\non=1\r\n"));

    IniFile again(path);
    EXPECT_EQ(again.readString(QStringLiteral("S"), QStringLiteral("A")), QStringLiteral("ä"));
    again.writeList(QStringLiteral("S"), QStringLiteral("line"), {QStringLiteral("z")});
    again.eraseSection(QStringLiteral("t"));
    EXPECT_EQ(again.toBytes(), QByteArray("[S]\r\nb=2\r\na=\xc3\xa4\r\nline0=z\r\n"));
}
