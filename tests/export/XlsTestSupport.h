/*
 * Takes an .xls file apart for the tests. The "Workbook" stream is pulled out of the compound file
 * and cut into records of an id and a body. The little-endian readers then pick single fields out
 * of a body by byte offset, and hex text serves to write expected bodies. A reader's caller must
 * pass an offset whose whole field lies inside the body.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <vector>

namespace calvenor::exporter::test {

struct BiffRecord
{
    quint16 id = 0;
    QByteArray body;
};

// The records of a BIFF stream, CONTINUE records kept as they are.
inline std::vector<BiffRecord> parseRecords(const QByteArray& stream)
{
    std::vector<BiffRecord> out;
    qsizetype at = 0;
    // A record is a 4-byte head, id and length, and then the body. Fewer than 4 bytes left over at
    // the end are ignored.
    while (at + 4 <= stream.size()) {
        const quint16 id = qFromLittleEndian<quint16>(stream.constData() + at);
        const quint16 len = qFromLittleEndian<quint16>(stream.constData() + at + 2);
        out.push_back({id, stream.mid(at + 4, len)});
        at += 4 + len;
    }
    return out;
}

// Bytes from hex pairs separated by blanks: "09 08 10 00".
inline QByteArray hexBytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

inline quint16 u16At(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
inline quint32 u32At(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
inline double f64At(const QByteArray& b, qsizetype at)
{
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + at);
    double v;
    // Copied bit by bit, since the bytes of an integer may not be read through a double pointer.
    std::memcpy(&v, &bits, 8);
    return v;
}

// The "Workbook" stream of a compound file, read with libgsf; empty when it has none.
inline QByteArray readWorkbookStream(const QString& path)
{
    gsf_init();
    GError* err = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.toLocal8Bit().constData(), &err);
    if (!input) {
        if (err)
            g_error_free(err);
        return {};
    }
    GsfInfile* ole = gsf_infile_msole_new(input, &err);
    // The compound file holds its own reference to the input, so this one can go at once.
    g_object_unref(input);
    if (!ole) {
        if (err)
            g_error_free(err);
        return {};
    }
    QByteArray bytes;
    if (GsfInput* stream = gsf_infile_child_by_name(ole, "Workbook")) {
        const gsf_off_t size = gsf_input_size(stream);
        bytes.resize(qsizetype(size));
        if (size > 0 &&
            !gsf_input_read(stream, size_t(size), reinterpret_cast<guint8*>(bytes.data())))
            bytes.clear();
        // The child came with a reference of its own, which is released before the container's.
        g_object_unref(stream);
    }
    g_object_unref(ole);
    return bytes;
}

} // namespace calvenor::exporter::test
