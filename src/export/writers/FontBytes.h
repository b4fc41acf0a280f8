#pragma once

#include <QByteArray>

#include <exception>

namespace calvenor::exporter {

// Thrown by FontBytes when a read falls outside its bytes: the font file is damaged.
class DamagedFont : public std::exception
{
public:
    const char* what() const noexcept override { return "damaged font file"; }
};

// A piece of a font file (the file itself, a table, a subtable, a glyph's outline). Every read
// of a font goes through one, and each read is checked against the piece's end, so that an
// offset or count taken from the file cannot reach past it. Refers to bytes it does not own.
class FontBytes
{
public:
    FontBytes() = default;
    explicit FontBytes(const QByteArray& data) : m_data(data.constData()), m_size(data.size()) {}

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool contains(qsizetype at, qsizetype length) const
    {
        return at >= 0 && length >= 0 && at <= m_size && length <= m_size - at;
    }

    quint16 u16(qsizetype at) const
    {
        const uchar* p = bytes(at, 2);
        return quint16(p[0] << 8 | p[1]);
    }
    qint16 s16(qsizetype at) const { return qint16(u16(at)); }
    quint32 u32(qsizetype at) const
    {
        const uchar* p = bytes(at, 4);
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
    }
    // The bytes at..at + length; throws DamagedFont when they are not all inside.
    FontBytes part(qsizetype at, qsizetype length) const
    {
        FontBytes p;
        p.m_data = reinterpret_cast<const char*>(bytes(at, length));
        p.m_size = length;
        return p;
    }
    QByteArray copy() const { return QByteArray(m_data, m_size); }

private:
    const uchar* bytes(qsizetype at, qsizetype length) const
    {
        if (!contains(at, length))
            throw DamagedFont();
        return reinterpret_cast<const uchar*>(m_data + at);
    }

    const char* m_data = nullptr;
    qsizetype m_size = 0;
};

} // namespace calvenor::exporter
