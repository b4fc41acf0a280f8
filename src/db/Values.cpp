/*
 * Translates between the server's column types and cell bytes and the program's FieldType and
 * QVariant. fieldTypeFor picks the FieldType, and cellToVariant and cellToText then choose their
 * conversion by the type stored in the Field. variantToCell goes the other way, looking first at
 * the type of the value and only then at the field. The date and time helpers return an invalid
 * object for text they cannot represent exactly, which tells cellToVariant to keep the text
 * instead.
 */
#include "db/Values.h"

#include "db/TextCodec.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace calvenor::db {

// The `binary` flag separates bytes from text for the string and blob codes, so the same Blob code
// gives Blob or Memo. With `tinyIntAsBoolean`, a Tiny of length 1 is Boolean while one of length 4
// stays SmallInt. The switch has no default, so a code outside the enumerators ends as Unknown.
FieldType fieldTypeFor(ServerType type, bool binary, int length, bool tinyIntAsBoolean)
{
    switch (type) {
    case ServerType::Tiny:
        return tinyIntAsBoolean && length == 1 ? FieldType::Boolean : FieldType::SmallInt;
    case ServerType::Short:
    case ServerType::Year:
        return FieldType::SmallInt;
    case ServerType::Long:
    case ServerType::Int24:
        return FieldType::Integer;
    case ServerType::LongLong:
        return FieldType::LargeInt;
    case ServerType::Float:
    case ServerType::Double:
        return FieldType::Float;
    case ServerType::Decimal:
    case ServerType::NewDecimal:
        return FieldType::Decimal;
    case ServerType::Date:
    case ServerType::NewDate:
        return FieldType::Date;
    case ServerType::Time:
        return FieldType::Time;
    case ServerType::DateTime:
        return FieldType::DateTime;
    case ServerType::Timestamp:
        return FieldType::TimeStamp;
    case ServerType::Bit:
        return FieldType::Bit;
    case ServerType::VarChar:
    case ServerType::VarString:
    case ServerType::String:
    case ServerType::Enum:
    case ServerType::Set:
        return binary ? FieldType::Bytes : FieldType::String;
    case ServerType::TinyBlob:
    case ServerType::MediumBlob:
    case ServerType::LongBlob:
    case ServerType::Blob:
        return binary ? FieldType::Blob : FieldType::Memo;
    case ServerType::Json:
        return FieldType::Memo;
    case ServerType::Geometry:
        return FieldType::Blob;
    case ServerType::Null:
        return FieldType::String;
    }
    return FieldType::Unknown;
}

namespace {

// Reads the bytes with the most significant first: 0x01 0x02 gives 1 * 256 + 2 = 258. Empty input
// gives 0, and beyond eight bytes the leading ones are shifted out.
quint64 bitValue(QByteArrayView bytes)
{
    quint64 v = 0;
    for (char c : bytes)
        v = (v << 8) | quint8(c);
    return v;
}

// "hh:mm:ss[.ffffff]" within one day, with at most millisecond precision, or an invalid QTime.
QTime exactTime(QByteArrayView text)
{
    // The size check must come first because the fixed positions below are read without further
    // checks. A sign or a third hour digit moves the colons, so "-01:00:00" and "123:00:00" are
    // rejected here.
    if (text.size() < 8 || text[2] != ':' || text[5] != ':')
        return {};
    auto digits = [&](qsizetype pos, qsizetype n) {
        int v = 0;
        for (qsizetype i = pos; i < pos + n; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const int h = digits(0, 2), m = digits(3, 2), s = digits(6, 2);
    if (h < 0 || m < 0 || s < 0)
        return {};
    int ms = 0;
    if (text.size() > 8) {
        if (text[8] != '.')
            return {};
        // Digits after the third may only be zeros: ".120000" passes as 120 ms, while ".123456"
        // makes the whole time invalid.
        const QByteArrayView frac = text.sliced(9);
        for (qsizetype i = 3; i < frac.size(); ++i) {
            if (frac[i] != '0')
                return {}; // microseconds that QTime cannot hold
        }
        // A short fraction is padded on the right, since its first digit counts tenths: ".5"
        // becomes "500", not 5 ms.
        QByteArray ms3 = frac.first(qMin<qsizetype>(3, frac.size())).toByteArray();
        while (ms3.size() < 3)
            ms3 += '0';
        bool ok = false;
        ms = ms3.toInt(&ok);
        if (!ok)
            return {};
    }
    // The ranges are left to QTime, which is invalid for an hour of 24 or a minute of 60.
    return QTime(h, m, s, ms);
}

QDate exactDate(QByteArrayView text)
{
    // Only the first ten characters are parsed, so the same helper reads a DATE and the date part
    // of a DATETIME.
    const QDate d = QDate::fromString(
        QString::fromLatin1(text.first(qMin<qsizetype>(10, text.size()))), Qt::ISODate);
    return d; // zero dates ("0000-00-00") are invalid and stay text
}

} // namespace

QVariant cellToVariant(const Field& field, QByteArrayView bytes, const ValueOptions& options)
{
    switch (field.type) {
    case FieldType::Boolean:
        return QVariant(bytes.toByteArray().toLongLong() != 0);
    case FieldType::SmallInt:
    case FieldType::Integer:
        // Covers a field that was typed as an integer although these options ask for Booleans; the
        // server type and length are tested again for that reason.
        if (options.tinyIntAsBoolean && field.serverType == ServerType::Tiny && field.length == 1)
            return QVariant(bytes.toByteArray().toLongLong() != 0);
        return QVariant(bytes.toByteArray().toLongLong());
    case FieldType::LargeInt:
        // Values above 9223372036854775807 do not fit a signed parse, which would yield 0.
        if (field.isUnsigned)
            return QVariant(bytes.toByteArray().toULongLong());
        return QVariant(bytes.toByteArray().toLongLong());
    case FieldType::Float:
        return QVariant(bytes.toByteArray().toDouble());
    case FieldType::Decimal:
        // Text keeps each digit; a double would round long decimals.
        return QVariant(QString::fromLatin1(bytes));
    case FieldType::Bit:
        return QVariant(bitValue(bytes));
    case FieldType::Bytes:
    case FieldType::Blob:
        return QVariant(bytes.toByteArray());
    case FieldType::Date: {
        const QDate d = exactDate(bytes);
        return d.isValid() ? QVariant(d) : QVariant(QString::fromLatin1(bytes));
    }
    case FieldType::Time: {
        const QTime t = exactTime(bytes);
        return t.isValid() ? QVariant(t) : QVariant(QString::fromLatin1(bytes));
    }
    case FieldType::DateTime:
    case FieldType::TimeStamp: {
        // "yyyy-MM-dd hh:mm:ss" has 19 characters and its time starts at index 11. If either half
        // is invalid the complete text is returned, so no part of the value is dropped. UTC has no
        // daylight-saving gaps, so each clock time stays as it was read.
        if (bytes.size() >= 19) {
            const QDate d = exactDate(bytes);
            const QTime t = exactTime(bytes.sliced(11));
            if (d.isValid() && t.isValid())
                return QVariant(QDateTime(d, t, QTimeZone::utc()));
        }
        return QVariant(QString::fromLatin1(bytes));
    }
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown:
        break;
    }
    return QVariant(TextCodec::decode(field.codec, bytes));
}

// Byte columns map one byte to one Latin-1 character, which lets variantToCell restore the same
// bytes with toLatin1.
QString cellToText(const Field& field, QByteArrayView bytes)
{
    switch (field.type) {
    case FieldType::Bit:
        return QString::number(bitValue(bytes));
    case FieldType::Bytes:
    case FieldType::Blob:
        return QString::fromLatin1(bytes);
    default:
        return TextCodec::decode(field.codec, bytes);
    }
}

// Values whose type fixes their text form return from the switch; integers, strings and the rest
// go on to the field-dependent steps below it.
QByteArray variantToCell(const Field& field, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::Bool:
        return value.toBool() ? "1" : "0";
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest form still reads back as the same double, so 0.1 is written as "0.1"
        // without trailing noise.
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        // Milliseconds are written only when they are not zero: "08:30:00", but "08:30:00.250".
        return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"))
            .toLatin1();
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt
            .toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                       : QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            .toLatin1();
    }
    default:
        break;
    }
    // The inverse of bitValue: the length in bits is rounded up to whole bytes and filled from the
    // last byte backwards. For length 10, (10 + 7) / 8 = 2 bytes, and 258 becomes 0x01 0x02.
    // Higher bits that do not fit are dropped, and a value that does not parse as a number falls
    // through to the text path.
    if (field.type == FieldType::Bit && value.canConvert<quint64>()) {
        bool ok = false;
        quint64 v = value.toULongLong(&ok);
        if (ok) {
            const int n = qMax(1, (field.length + 7) / 8);
            QByteArray out(n, '\0');
            for (int i = n - 1; i >= 0; --i, v >>= 8)
                out[i] = char(v & 0xff);
            return out;
        }
    }
    if (field.type == FieldType::Bytes || field.type == FieldType::Blob)
        return value.toString().toLatin1();
    return TextCodec::encode(field.codec, value.toString());
}

} // namespace calvenor::db
