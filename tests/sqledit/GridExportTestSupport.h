#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace calvenor::test {

inline quint32 le32(const QByteArray& b, qint64 at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(uchar(b[at + i])) << (8 * i);
    return v;
}

inline quint16 le16(const QByteArray& b, qint64 at)
{
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

// The stream "Workbook" of a compound file as python3-olefile reads it; empty with the reader's
// complaint in `error` when it cannot.
inline QByteArray oleStream(const QString& path, QString* error = nullptr)
{
    QProcess p;
    // The system's Python, where the distribution's python3-olefile is.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import olefile,sys\n"
                                    "o = olefile.OleFileIO(sys.argv[1])\n"
                                    "sys.stdout.buffer.write(o.openstream('Workbook').read())\n"),
                     path});
    p.waitForFinished(120000);
    if (error)
        *error = QString::fromUtf8(p.readAllStandardError());
    return p.readAllStandardOutput();
}

// The BIFF records of a workbook stream: (type, body).
struct BiffRecord
{
    quint16 type;
    QByteArray body;
};

inline QList<BiffRecord> biffRecords(const QByteArray& stream)
{
    QList<BiffRecord> out;
    qint64 at = 0;
    while (at + 4 <= stream.size()) {
        const quint16 type = le16(stream, at);
        const quint16 length = le16(stream, at + 2);
        out.append({type, stream.mid(at + 4, length)});
        at += 4 + length;
    }
    return out;
}

} // namespace calvenor::test
