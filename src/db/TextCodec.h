#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace calvenor::db {

// Text in one of the server's character sets: statements are encoded with it and results
// decoded with it. Codecs live as long as the program, so fields and connections hold plain
// pointers; a null pointer stands for UTF-8. Safe to use from any thread.
class TextCodec
{
public:
    // The codec for a server character set name ("utf8mb4", "big5", "latin1"); names unknown
    // here fall back to UTF-8 (isKnown() false).
    static const TextCodec* forCharset(const QString& serverName);
    static const TextCodec* utf8();

    const QString& serverName() const { return m_serverName; }
    bool isUtf8() const { return m_utf8; }
    bool isKnown() const { return m_known; }

    QByteArray encode(QStringView text) const;
    QString decode(QByteArrayView bytes) const;

    // The same with a null codec meaning UTF-8.
    static QByteArray encode(const TextCodec* codec, QStringView text)
    {
        return codec ? codec->encode(text) : text.toUtf8();
    }
    static QString decode(const TextCodec* codec, QByteArrayView bytes)
    {
        return codec ? codec->decode(bytes) : QString::fromUtf8(bytes);
    }

    TextCodec(const QString& serverName, const char* converterName, bool utf8, bool known);

private:
    QByteArray fixControls(QByteArray encoded) const;

    QString m_serverName;
    QByteArray m_converterName;
    bool m_utf8;
    bool m_known;
    bool m_cp932; // sjis and cp932 go through code page 932
};

} // namespace calvenor::db
