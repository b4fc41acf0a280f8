#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>

class QIODevice;

namespace calvenor::exporter::xls {

// Record ids of the workbook stream.
enum RecordId : quint16
{
    ridFormula = 0x0006,
    ridEof = 0x000A,
    ridCalcCount = 0x000C,
    ridCalcMode = 0x000D,
    ridPrecision = 0x000E,
    ridRefMode = 0x000F,
    ridDelta = 0x0010,
    ridIteration = 0x0011,
    ridProtect = 0x0012,
    ridPassword = 0x0013,
    ridHeader = 0x0014,
    ridFooter = 0x0015,
    ridWindowProtect = 0x0019,
    ridSelection = 0x001D,
    ridDateMode = 0x0022,
    ridPrintHeaders = 0x002A,
    ridPrintGridLines = 0x002B,
    ridFont = 0x0031,
    ridContinue = 0x003C,
    ridWindow1 = 0x003D,
    ridBackup = 0x0040,
    ridCodePage = 0x0042,
    ridDefColWidth = 0x0055,
    ridWriteAccess = 0x005C,
    ridSaveRecalc = 0x005F,
    ridColInfo = 0x007D,
    ridGuts = 0x0080,
    ridWsBool = 0x0081,
    ridGridSet = 0x0082,
    ridHCenter = 0x0083,
    ridVCenter = 0x0084,
    ridBoundSheet = 0x0085,
    ridCountry = 0x008C,
    ridHideObj = 0x008D,
    ridPalette = 0x0092,
    ridFnGroupCount = 0x009C,
    ridBookBool = 0x00DA,
    ridXF = 0x00E0,
    ridSst = 0x00FC,
    ridLabelSst = 0x00FD,
    ridDsf = 0x0161,
    ridProt4Rev = 0x01AF,
    ridRefreshAll = 0x01B7,
    ridProt4RevPass = 0x01BC,
    ridDimensions = 0x0200,
    ridBlank = 0x0201,
    ridNumber = 0x0203,
    ridBoolErr = 0x0205,
    ridDefaultRowHeight = 0x0225,
    ridWindow2 = 0x023E,
    ridStyle = 0x0293,
    ridBof = 0x0809,
    ridFormat = 0x041E,
    ridMergedCells = 0x00E5,
    ridHlink = 0x01B8,
    ridHlinkTooltip = 0x0800,
    ridBitmap = 0x00E9,
};

// Largest record body readers take; bodies written whole must fit.
constexpr int kMaxRecordBody = 8224;
// Largest piece of a long body that is split into CONTINUE records.
constexpr int kMaxSplitBody = 8220;

// A record body under construction, little-endian.
class Body
{
public:
    Body() = default;
    explicit Body(qsizetype reserve) { m_data.reserve(reserve); }
    Body& u8(int v)
    {
        m_data.append(char(v & 0xff));
        return *this;
    }
    Body& u16(int v)
    {
        const quint16 le = qToLittleEndian(quint16(v));
        m_data.append(reinterpret_cast<const char*>(&le), 2);
        return *this;
    }
    Body& u32(quint32 v)
    {
        const quint32 le = qToLittleEndian(v);
        m_data.append(reinterpret_cast<const char*>(&le), 4);
        return *this;
    }
    Body& f64(double v);
    Body& zeros(int n)
    {
        m_data.append(n, '\0');
        return *this;
    }
    // UTF-16 code units, no count.
    Body& utf16(QStringView text);
    Body& bytes(QByteArrayView b)
    {
        m_data.append(b);
        return *this;
    }
    qsizetype size() const { return m_data.size(); }
    const QByteArray& data() const { return m_data; }
    void clear() { m_data.clear(); }
    static void put16(QByteArray& b, qsizetype at, quint16 v);
    static void put32(QByteArray& b, qsizetype at, quint32 v);

private:
    QByteArray m_data;
};

// Appends records to a device through a buffer, or keeps them in memory when there is no
// device. Write failures throw calvenor::Error naming `name`.
class RecordStream
{
public:
    explicit RecordStream(QIODevice* device = nullptr, QString name = {});
    // A stream that only counts the bytes written to it.
    struct CountOnly
    {
    };
    explicit RecordStream(CountOnly);
    ~RecordStream();
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    // One record; the body must fit one record.
    void record(quint16 id, QByteArrayView body);
    void record(quint16 id, const Body& body) { record(id, QByteArrayView(body.data())); }
    void wordRecord(quint16 id, int value);
    void emptyRecord(quint16 id) { record(id, QByteArrayView()); }
    // A body of any length: pieces of at most 8220 bytes, the later ones as CONTINUE records.
    void longRecord(quint16 id, QByteArrayView body);
    void raw(QByteArrayView bytes);

    // Cell records, the hot path of a sheet.
    void number(int row, int col, int xf, double value);
    void labelSst(int row, int col, int xf, quint32 index);
    void blank(int row, int col, int xf);
    void boolErr(int row, int col, int xf, bool value);

    // Bytes written so far (pending ones included).
    qint64 pos() const { return m_countOnly ? m_flushed : m_flushed + m_buffer.size(); }
    // Overwrites bytes at `at` (before the current end).
    void patch(qint64 at, QByteArrayView bytes);
    void flush();
    // Everything written, for a stream without a device.
    const QByteArray& bytes() const { return m_buffer; }

private:
    char* grow(qsizetype n);
    void fail();

    QIODevice* m_device;
    bool m_countOnly = false;
    QString m_name;
    QByteArray m_buffer;
    qint64 m_flushed = 0;
};

// The fixed records, built once.
QByteArray bofBody(quint16 substreamType);
constexpr quint16 kBofGlobals = 0x0005;
constexpr quint16 kBofWorksheet = 0x0010;

} // namespace calvenor::exporter::xls
