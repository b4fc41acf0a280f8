#include "db/TextCodec.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <map>
#include <memory>
#include <mutex>

namespace calvenor::db {

namespace {

// Converters looked up by name once per thread: rows of a non-UTF-8 result are decoded cell by
// cell, and finding a converter costs far more than converting a short cell. Stateless
// converters carry nothing from one call to the next, so one serves every call of its thread.
template <class Converter> Converter& cachedConverter(const QByteArray& name)
{
    thread_local std::map<QByteArray, Converter> converters;
    auto it = converters.find(name);
    if (it == converters.end())
        it =
            converters.emplace(name, Converter(name.constData(), QStringConverter::Flag::Stateless))
                .first;
    return it->second;
}

struct Mapping
{
    const char* server;
    const char* converter;
};

// Server character sets and the converter that reads and writes the same bytes. The server's
// "latin1" is Windows code page 1252.
constexpr Mapping Mappings[] = {
    {"latin1", "windows-1252"}, {"latin2", "ISO-8859-2"},
    {"latin5", "ISO-8859-9"},   {"latin7", "ISO-8859-13"},
    {"ascii", "US-ASCII"},      {"greek", "ISO-8859-7"},
    {"hebrew", "ISO-8859-8"},   {"cp1250", "windows-1250"},
    {"cp1251", "windows-1251"}, {"cp1256", "windows-1256"},
    {"cp1257", "windows-1257"}, {"cp850", "IBM850"},
    {"cp852", "IBM852"},        {"cp866", "IBM866"},
    {"koi8r", "KOI8-R"},        {"koi8u", "KOI8-U"},
    {"macroman", "macintosh"},  {"tis620", "TIS-620"},
    {"big5", "Big5"},           {"gbk", "GBK"},
    {"gb2312", "GB2312"},       {"gb18030", "GB18030"},
    {"sjis", "windows-31j"}, // with the JIS characters of SjisDifferences
    {"cp932", "windows-31j"},   {"ujis", "EUC-JP"},
    {"eucjpms", "EUC-JP"},      {"euckr", "EUC-KR"},
};

// Where the server's sjis reads a code as the JIS character and Windows code page 932 as its
// full-width or other form: {the server's, code page 932's}. 0x815F is the back-slash to the
// server.
constexpr char16_t SjisDifferences[][2] = {
    {u'\\', u'\uFF3C'},     {u'\u301C', u'\uFF5E'}, {u'\u2016', u'\u2225'}, {u'\u2212', u'\uFF0D'},
    {u'\u00A2', u'\uFFE0'}, {u'\u00A3', u'\uFFE1'}, {u'\u00AC', u'\uFFE2'},
};

// The converter of code page 932 takes the control codes 0x1A, 0x1C and 0x7F for each other (a
// rotation of the three, as IBM code pages have them); to the server they are the ASCII codes.
// None of the three bytes is ever part of a double-byte character, so single bytes are mapped.
void mapBytes(QByteArray& bytes, const char (&from)[3], const char (&to)[3])
{
    for (char& b : bytes) {
        for (int i = 0; i < 3; ++i) {
            if (b == from[i]) {
                b = to[i];
                break;
            }
        }
    }
}

constexpr char Ascii[3] = {'\x1a', '\x1c', '\x7f'};
// The byte the converter writes for each of Ascii's characters.
constexpr char Cp932Converter[3] = {'\x7f', '\x1a', '\x1c'};

bool hasRotatedControl(QByteArrayView bytes)
{
    for (char b : bytes) {
        if (b == '\x1a' || b == '\x1c' || b == '\x7f')
            return true;
    }
    return false;
}

} // namespace

TextCodec::TextCodec(const QString& serverName, const char* converterName, bool utf8, bool known)
    : m_serverName(serverName), m_converterName(converterName), m_utf8(utf8), m_known(known),
      m_cp932(m_converterName == "windows-31j")
{
}

const TextCodec* TextCodec::utf8()
{
    static const TextCodec codec(QStringLiteral("utf8mb4"), "UTF-8", true, true);
    return &codec;
}

const TextCodec* TextCodec::forCharset(const QString& serverName)
{
    const QString name = serverName.toLower();
    if (name.isEmpty() || name.startsWith(QLatin1String("utf8")))
        return utf8();
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const TextCodec>> codecs;
    std::lock_guard lock(mutex);
    if (const auto it = codecs.constFind(name); it != codecs.constEnd())
        return it->get();
    const char* converter = nullptr;
    for (const Mapping& m : Mappings) {
        if (name == QLatin1String(m.server)) {
            converter = m.converter;
            break;
        }
    }
    if (converter && !QStringDecoder(converter).isValid())
        converter = nullptr;
    auto codec = converter ? std::make_shared<const TextCodec>(name, converter, false, true)
                           : std::make_shared<const TextCodec>(name, "UTF-8", true, false);
    codecs.insert(name, codec);
    return codec.get();
}

QByteArray TextCodec::encode(QStringView text) const
{
    if (m_utf8)
        return text.toUtf8();
    QStringEncoder& encoder = cachedConverter<QStringEncoder>(m_converterName);
    if (m_serverName == QLatin1String("sjis")) {
        QString jis = text.toString();
        for (const auto& d : SjisDifferences) {
            if (d[0] != u'\\') // the back-slash byte stays the back-slash
                jis.replace(QChar(d[0]), QChar(d[1]));
        }
        return fixControls(encoder.encode(jis));
    }
    return fixControls(encoder.encode(text));
}

QByteArray TextCodec::fixControls(QByteArray encoded) const
{
    if (m_cp932 && hasRotatedControl(encoded))
        mapBytes(encoded, Cp932Converter, Ascii);
    return encoded;
}

QString TextCodec::decode(QByteArrayView bytes) const
{
    if (m_utf8)
        return QString::fromUtf8(bytes);
    QStringDecoder& decoder = cachedConverter<QStringDecoder>(m_converterName);
    QString text;
    if (m_cp932 && hasRotatedControl(bytes)) {
        QByteArray mapped = bytes.toByteArray();
        mapBytes(mapped, Ascii, Cp932Converter);
        text = decoder.decode(mapped);
    } else {
        text = decoder.decode(bytes);
    }
    if (m_serverName == QLatin1String("sjis")) {
        for (const auto& d : SjisDifferences)
            text.replace(QChar(d[1]), QChar(d[0]));
    }
    return text;
}

} // namespace calvenor::db
