/*
 * Keeps the extra items of a sheet in ini sections and turns hyperlinks, merged ranges, background
 * pictures and dates into the forms workbook records need. Each item writes its fields under the
 * section it is given, and the matching load method reads the same keys, so key names and
 * enumerator numbers form a file format. Loading differs by type: cells and merged ranges keep
 * their present values for missing keys, while hyperlinks and notes fall back to fixed defaults.
 * The functions in namespace xls take finished items, whose places count from 1, and write them
 * counted from 0.
 */
#include "export/xls/XlsSheetItems.h"

#include "export/xls/XlsRecords.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/TextTable.h"
#include "text/DateTimeFormat.h"
#include "text/DaySerial.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

namespace calvenor::exporter {

namespace {

// Only a null text counts as missing; an entry that is present but empty is returned as it is.
// Callers fill in the placeholders afterwards, so a text in the table needs the same %1, %2 and so
// on as its fallback.
QString itemText(const char* id, const QString& fallback)
{
    const QString t =
        TextTable::forSubsystem(QStringLiteral("export")).text(QString::fromLatin1(id));
    return t.isNull() ? fallback : t;
}

// Class ids as their bytes are stored.
const QByteArray kStdLink = QByteArray::fromHex("D0C9EA79F9BACE118C8200AA004BA90B");
const QByteArray kUrlMoniker = QByteArray::fromHex("E0C9EA79F9BACE118C8200AA004BA90B");
const QByteArray kFileMoniker = QByteArray::fromHex("0303000000000000C000000000000046");

} // namespace

bool XlsHyperlink::isValid() const
{
    // Column 256 is the last one of an XLS sheet and is written as 255. Title and target are both
    // required, while the screen tip may stay empty.
    return col >= 1 && col <= 256 && row >= 1 && !title.isEmpty() && !target.isEmpty();
}

void XlsHyperlink::saveToIni(IniFile& ini, const QString& section) const
{
    ini.writeInteger(section, QStringLiteral("Col"), col);
    ini.writeInteger(section, QStringLiteral("Row"), row);
    ini.writeInteger(section, QStringLiteral("Style"), int(style));
    ini.writeString(section, QStringLiteral("Title"), title);
    ini.writeString(section, QStringLiteral("Target"), target);
    ini.writeString(section, QStringLiteral("ScreenTip"), screenTip);
    format.saveToIni(ini, section);
}

// Missing Col or Row gives 0, so a link loaded from an incomplete section fails isValid instead of
// keeping its former place.
void XlsHyperlink::loadFromIni(const IniFile& ini, const QString& section)
{
    col = ini.readInteger(section, QStringLiteral("Col"), 0);
    row = ini.readInteger(section, QStringLiteral("Row"), 0);
    // Any number other than 1 is read as Url.
    style = ini.readInteger(section, QStringLiteral("Style"), 0) == 1 ? XlsHyperlinkStyle::LocalFile
                                                                      : XlsHyperlinkStyle::Url;
    title = ini.readString(section, QStringLiteral("Title"));
    target = ini.readString(section, QStringLiteral("Target"));
    screenTip = ini.readString(section, QStringLiteral("ScreenTip"));
    format.loadFromIni(ini, section);
}

// A new cell holds today at midnight, and its format joins the default short date and long time
// patterns of DateSymbols.
XlsCell::XlsCell() : m_dateTime(QDate::currentDate().startOfDay())
{
    const text::DateSymbols symbols;
    dateTimeFormat = symbols.shortDateFormat + QLatin1Char(' ') + symbols.longTimeFormat;
}

// Each type has a member of its own and m_type picks the one returned. Changing the type converts
// nothing: a Numeric cell set to 5 and then switched to String gives the stored string, not "5".
QVariant XlsCell::value() const
{
    switch (m_type) {
    case XlsCellType::Boolean:
        return m_bool;
    case XlsCellType::DateTime:
        return m_dateTime;
    case XlsCellType::Numeric:
        return m_number;
    case XlsCellType::String:
        break;
    }
    return m_string;
}

namespace {

// A value as a Boolean: a Boolean as it is, a number true unless 0, the texts "true" and
// "false" in any case, a text holding a number as that number; any other text (such as "no")
// does not convert and gives the default, false.
bool booleanOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = v.toString().trimmed();
        // Only "true" needs a test: "false" does not parse as a number and so gives false below.
        // "0.5" gives true and "0" false.
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok && number != 0;
    }
    default: {
        bool ok = false;
        const double number = v.toDouble(&ok);
        return ok && number != 0;
    }
    }
}

} // namespace

// Converts for the type set at the time of the call and changes only that type's member, so the
// cell type has to be set first.
void XlsCell::setValue(const QVariant& v)
{
    switch (m_type) {
    case XlsCellType::Boolean:
        m_bool = booleanOf(v);
        break;
    case XlsCellType::DateTime: {
        QDateTime dt = v.toDateTime();
        if (!dt.isValid() && v.typeId() == QMetaType::QDate)
            dt = v.toDate().startOfDay();
        // A value that gives no valid date becomes the current moment, time of day included, not
        // the midnight the constructor stores.
        m_dateTime = dt.isValid() ? dt : QDateTime::currentDateTime();
        break;
    }
    case XlsCellType::Numeric: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        // Texts are parsed with a decimal point whatever the locale, so "12.5" gives 12.5 while
        // "12,5" fails and gives 0.
        m_number = ok ? d : 0;
        break;
    }
    case XlsCellType::String:
        m_string = v.toString();
        break;
    }
}

QString XlsCell::displayName() const
{
    return QStringLiteral("Col: %1 Row: %2 ").arg(col).arg(row);
}

// The values of all four types are written, whichever is chosen, so a cell whose type is changed
// after loading still finds its other values.
void XlsCell::saveToIni(IniFile& ini, const QString& section) const
{
    ini.writeInteger(section, QStringLiteral("CellType"), int(m_type));
    ini.writeInteger(section, QStringLiteral("Col"), col);
    ini.writeInteger(section, QStringLiteral("Row"), row);
    ini.writeString(section, QStringLiteral("DateTimeFormat"), dateTimeFormat);
    ini.writeString(section, QStringLiteral("NumericFormat"), numericFormat);
    ini.writeBool(section, QStringLiteral("BooleanValue"), m_bool);
    // Date and time are stored as separate numbers, so reading them back depends on no date
    // pattern or locale.
    const QDate d = m_dateTime.date();
    const QTime t = m_dateTime.time();
    ini.writeInteger(section, QStringLiteral("Year"), d.year());
    ini.writeInteger(section, QStringLiteral("Month"), d.month());
    ini.writeInteger(section, QStringLiteral("Day"), d.day());
    ini.writeInteger(section, QStringLiteral("Hour"), t.hour());
    ini.writeInteger(section, QStringLiteral("Min"), t.minute());
    ini.writeInteger(section, QStringLiteral("Sec"), t.second());
    ini.writeInteger(section, QStringLiteral("MSec"), t.msec());
    ini.writeString(section, QStringLiteral("Separator"), QStringLiteral("."));
    // Seventeen significant digits bring a double back exactly; 0.1 is written as
    // 0.10000000000000001. QString::number uses a point, which is why Separator is written as a
    // fixed ".".
    ini.writeString(section, QStringLiteral("NumericValue"), QString::number(m_number, 'g', 17));
    ini.writeString(section, QStringLiteral("StringValue"), m_string);
    format.saveToIni(ini, section);
}

void XlsCell::loadFromIni(const IniFile& ini, const QString& section)
{
    auto has = [&](const char* key) { return ini.hasKey(section, QString::fromLatin1(key)); };
    auto num = [&](const char* key, int current) {
        return ini.readInteger(section, QString::fromLatin1(key), current);
    };
    // Clamping comes before the cast so that m_type is one of the four enumerators: 7 becomes 3,
    // String, and -1 becomes 0, Boolean.
    if (has("CellType"))
        m_type = XlsCellType(qBound(0, num("CellType", 0), 3));
    col = num("Col", col);
    row = num("Row", row);
    if (has("DateTimeFormat"))
        dateTimeFormat = ini.readString(section, QStringLiteral("DateTimeFormat"));
    if (has("NumericFormat"))
        numericFormat = ini.readString(section, QStringLiteral("NumericFormat"));
    if (has("BooleanValue"))
        m_bool = ini.readBool(section, QStringLiteral("BooleanValue"), m_bool);
    // The present value supplies the parts the section lacks. The result is taken only if both
    // date and time are valid: day 30 with month 2 leaves the whole former value in place, time
    // included.
    const QDate d = m_dateTime.date();
    const QTime t = m_dateTime.time();
    const QDate nd(num("Year", d.year()), num("Month", d.month()), num("Day", d.day()));
    const QTime nt(num("Hour", t.hour()), num("Min", t.minute()), num("Sec", t.second()),
                   num("MSec", t.msec()));
    if (nd.isValid() && nt.isValid())
        m_dateTime = QDateTime(nd, nt);
    if (has("NumericValue")) {
        QString text = ini.readString(section, QStringLiteral("NumericValue"));
        const QString sep =
            ini.readString(section, QStringLiteral("Separator"), QStringLiteral("."));
        // Brings the number to the point the C locale expects: "3,5" with Separator "," becomes
        // "3.5". An empty separator is passed over because replacing an empty text would insert
        // points between the characters.
        if (!sep.isEmpty() && sep != QStringLiteral("."))
            text.replace(sep, QStringLiteral("."));
        bool ok = false;
        const double v = QLocale::c().toDouble(text, &ok);
        // A number that cannot be parsed leaves the former one unchanged.
        if (ok)
            m_number = v;
    }
    if (has("StringValue"))
        m_string = ini.readString(section, QStringLiteral("StringValue"));
    format.loadFromIni(ini, section);
}

// loadFromIni repeats these values as its defaults for missing keys, so a change here has to be
// made there too.
XlsNoteFormat::XlsNoteFormat()
{
    font.name = QStringLiteral("Tahoma");
    font.size = 8;
    font.bold = true;
}

void XlsNoteFormat::saveToIni(IniFile& ini, const QString& section) const
{
    ini.writeString(section, QStringLiteral("FontName"), font.name);
    ini.writeInteger(section, QStringLiteral("FontSize"), font.size);
    ini.writeInteger(section, QStringLiteral("FontColor"), int(font.color));
    ini.writeBool(section, QStringLiteral("FontBold"), font.bold);
    ini.writeBool(section, QStringLiteral("FontItalic"), font.italic);
    ini.writeBool(section, QStringLiteral("FontStrikeOut"), font.strikeOut);
    ini.writeInteger(section, QStringLiteral("FontUnderline"), int(font.underline));
    ini.writeInteger(section, QStringLiteral("HorAlignment"), int(alignment.horizontal));
    ini.writeInteger(section, QStringLiteral("VertAlignment"), int(alignment.vertical));
    ini.writeInteger(section, QStringLiteral("BackgroundColor"), int(backgroundColor));
    ini.writeInteger(section, QStringLiteral("ForegroundColor"), int(foregroundColor));
    ini.writeInteger(section, QStringLiteral("FillType"), int(fillType));
    ini.writeInteger(section, QStringLiteral("Transparency"), transparency);
    ini.writeInteger(section, QStringLiteral("Orientation"), int(orientation));
    ini.writeInteger(section, QStringLiteral("Gradient"), int(gradient));
}

// Missing keys reset their fields to the look of a new note rather than keeping what the object
// held before.
void XlsNoteFormat::loadFromIni(const IniFile& ini, const QString& section)
{
    auto num = [&](const char* key, int def) {
        return ini.readInteger(section, QString::fromLatin1(key), def);
    };
    font.name = ini.readString(section, QStringLiteral("FontName"), QStringLiteral("Tahoma"));
    font.size = num("FontSize", 8);
    font.color = XlsColor(qBound(0, num("FontColor", int(clrBlack)), kXlsColorCount - 1));
    font.bold = ini.readBool(section, QStringLiteral("FontBold"), true);
    font.italic = ini.readBool(section, QStringLiteral("FontItalic"), false);
    font.strikeOut = ini.readBool(section, QStringLiteral("FontStrikeOut"), false);
    font.underline = XlsFontUnderline(qBound(0, num("FontUnderline", 0), 4));
    alignment.horizontal = XlsHorizontalAlignment(qBound(0, num("HorAlignment", 1), 4));
    alignment.vertical = XlsVerticalAlignment(qBound(0, num("VertAlignment", 0), 3));
    // The mask keeps the 24 colour bits of 0x00BBGGRR. The default 0xE1FFFF is blue E1, green FF
    // and red FF, a light yellow.
    backgroundColor = quint32(num("BackgroundColor", 0xE1FFFF)) & 0xFFFFFF;
    foregroundColor = quint32(num("ForegroundColor", 0xE1FFFF)) & 0xFFFFFF;
    // The upper bounds here and below match the last enumerators: 1 is Gradient, 3 is Clockwise
    // and 5 is FromCenter. An added enumerator needs its bound raised, or loading turns it into
    // the one before.
    fillType = XlsNoteFillType(qBound(0, num("FillType", 0), 1));
    transparency = qBound(0, num("Transparency", 0), 100);
    orientation = XlsOrientation(qBound(0, num("Orientation", 0), 3));
    gradient = XlsNoteGradient(qBound(0, num("Gradient", 0), 5));
}

// Trimming works on the joined text, so blank lines at the start and end go while those in between
// stay. A note of blank lines only gives an empty text and is therefore not valid.
QString XlsNote::text() const
{
    QString t = lines.join(QLatin1Char('\n')).trimmed();
    t.remove(QLatin1Char('\r'));
    return t;
}

void XlsNote::saveToIni(IniFile& ini, const QString& section) const
{
    ini.writeInteger(section, QStringLiteral("Col"), col);
    ini.writeInteger(section, QStringLiteral("Row"), row);
    // A line holds no line break: carriage returns go, line feeds start further lines.
    QStringList stored;
    // Works on a copy of each line, since remove changes it. One entry "a\r\nb" is stored as the
    // two lines "a" and "b", so a note may load with more entries than it was saved with, though
    // its text is the same.
    for (QString line : lines)
        stored += line.remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    const QString linesSection = section + QStringLiteral("_LINES");
    for (qsizetype i = 0; i < stored.size(); ++i)
        ini.writeString(linesSection, QStringLiteral("line%1").arg(i), stored[i]);
    format.saveToIni(ini, section);
}

void XlsNote::loadFromIni(const IniFile& ini, const QString& section)
{
    col = ini.readInteger(section, QStringLiteral("Col"), 0);
    row = ini.readInteger(section, QStringLiteral("Row"), 0);
    lines.clear();
    const QString linesSection = section + QStringLiteral("_LINES");
    // Reading ends at the first missing number: with line0, line1 and line3 present, two lines are
    // loaded.
    for (int i = 0; ini.hasKey(linesSection, QStringLiteral("line%1").arg(i)); ++i)
        lines.append(ini.readString(linesSection, QStringLiteral("line%1").arg(i)));
    format.loadFromIni(ini, section);
}

// Looks at the file name alone, in any case of letters, and opens nothing. A picture held only in
// memory has no name and gives 0.
int XlsGraphic::kind() const
{
    const QString ext = QFileInfo(fileName).suffix().trimmed().toUpper();
    static const std::pair<const char*, int> kinds[] = {{"WMF", 1},  {"EMF", 2},  {"JPG", 3},
                                                        {"JPEG", 3}, {"PNG", 4},  {"GIF", 5},
                                                        {"BMP", 6},  {"QBMP", 6}, {"ICO", 7}};
    for (const auto& [name, k] : kinds)
        if (ext == QLatin1String(name))
            return k;
    return 0;
}

QImage XlsGraphic::load() const
{
    if (!image.isNull())
        return image;
    // Checked ahead of reading so that a missing file gets its own message instead of the reader's
    // general error.
    if (!QFileInfo::exists(fileName))
        throw Error(itemText("xls.pictureMissing",
                             QStringLiteral("The picture file \"%1\" does not exist."))
                        .arg(fileName));
    QImageReader reader(fileName);
    // The contents decide the format, so a PNG file named .jpg still loads, although kind()
    // reports it as JPEG.
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    if (img.isNull())
        throw Error(itemText("xls.pictureUnreadable",
                             QStringLiteral("The picture file \"%1\" cannot be read: %2"))
                        .arg(fileName, reader.errorString()));
    return img;
}

QString XlsMergedCells::displayName() const
{
    return QStringLiteral("Merged Cells (%1, %2, %3, %4)")
        .arg(firstCol)
        .arg(firstRow)
        .arg(lastCol)
        .arg(lastRow);
}

void XlsMergedCells::saveToIni(IniFile& ini, const QString& section) const
{
    ini.writeInteger(section, QStringLiteral("FirstCol"), firstCol);
    ini.writeInteger(section, QStringLiteral("FirstRow"), firstRow);
    ini.writeInteger(section, QStringLiteral("LastCol"), lastCol);
    ini.writeInteger(section, QStringLiteral("LastRow"), lastRow);
}

void XlsMergedCells::loadFromIni(const IniFile& ini, const QString& section)
{
    firstCol = ini.readInteger(section, QStringLiteral("FirstCol"), firstCol);
    firstRow = ini.readInteger(section, QStringLiteral("FirstRow"), firstRow);
    lastCol = ini.readInteger(section, QStringLiteral("LastCol"), lastCol);
    lastRow = ini.readInteger(section, QStringLiteral("LastRow"), lastRow);
}

namespace xls {

// Needs a link that passes isValid, because a row or column of 0 would become -1 here. The link
// covers a single cell, so first and last row are the same, as are first and last column.
QByteArray hyperlinkBody(const XlsHyperlink& link)
{
    const int r = link.row - 1;
    const int c = link.col - 1;
    Body b;
    b.u16(r).u16(r).u16(c).u16(c).bytes(kStdLink).u32(2).u32(0x17);
    // The title's length counts characters and includes the closing zero: "Home" is stored with 5.
    b.u32(quint32(link.title.size() + 1)).utf16(link.title).u16(0);
    if (link.style == XlsHyperlinkStyle::Url) {
        // The target's length counts bytes, closing zero included: 10 characters give 2 × 11 = 22.
        b.bytes(kUrlMoniker).u32(quint32(2 * (link.target.size() + 1))).utf16(link.target).u16(0);
    } else {
        // Linux has no short form of a path: the path itself, in the workbook's code page.
        const QByteArray path = link.target.toLatin1();
        b.bytes(kFileMoniker).u16(0).u32(quint32(path.size() + 1)).bytes(path).u8(0);
        b.u16(0xFFFF).u16(0xDEAD).zeros(20);
        // The path follows again in UTF-16, since the Latin-1 copy cannot hold every character.
        // The first length covers the second length, the value 3 and the text: 10 characters give
        // 26 and then 20. This copy has no closing zero.
        b.u32(quint32(2 * link.target.size() + 6)).u32(quint32(2 * link.target.size())).u16(3);
        b.utf16(link.target);
    }
    if (b.size() > kMaxRecordBody)
        throw Error(itemText("xls.hyperlinkTooLong",
                             QStringLiteral("The hyperlink \"%1\" in row %2, column %3 is too long "
                                            "for a workbook: its title and target take %4 bytes, "
                                            "at most %5 fit."))
                        .arg(link.title.left(40))
                        .arg(link.row)
                        .arg(link.col)
                        .arg(b.size())
                        .arg(kMaxRecordBody));
    return b.data();
}

QByteArray hyperlinkTooltipBody(const XlsHyperlink& link)
{
    if (link.screenTip.isEmpty())
        return {};
    const int r = link.row - 1;
    const int c = link.col - 1;
    Body b;
    // The fixed fields take 10 bytes and the closing zero 2, which are the 12 bytes taken off in
    // the message below.
    b.u16(0x0800).u16(r).u16(r).u16(c).u16(c).utf16(link.screenTip).u16(0);
    if (b.size() > kMaxRecordBody)
        throw Error(itemText("xls.screenTipTooLong",
                             QStringLiteral("The screen tip of the hyperlink in row %1, column %2 "
                                            "is too long for a workbook: at most %3 characters "
                                            "fit."))
                        .arg(link.row)
                        .arg(link.col)
                        .arg((kMaxRecordBody - 12) / 2));
    return b.data();
}

QList<QByteArray> mergedCellsBodies(const XlsMergedCellList& ranges)
{
    constexpr int kPerRecord = 1027; // 2 + 8 × 1027 bytes fill one record
    QList<QByteArray> out;
    // Holds pointers into the caller's list, which is not changed while they are in use. Filtering
    // first keeps the count at the head of each record equal to the ranges that follow it.
    QList<const XlsMergedCells*> valid;
    for (const XlsMergedCells& m : ranges)
        if (m.isValid())
            valid.append(&m);
    // 2000 valid ranges give two records, of 1027 and 973; with no valid range the loop does not
    // run and the list stays empty.
    for (qsizetype at = 0; at < valid.size(); at += kPerRecord) {
        const qsizetype n = qMin<qsizetype>(kPerRecord, valid.size() - at);
        Body b(2 + 8 * n);
        b.u16(int(n));
        for (qsizetype i = at; i < at + n; ++i) {
            const XlsMergedCells& m = *valid[i];
            // Both rows come before both columns, unlike the order of the fields and of
            // displayName.
            b.u16(m.firstRow - 1).u16(m.lastRow - 1).u16(m.firstCol - 1).u16(m.lastCol - 1);
        }
        out.append(b.data());
    }
    return out;
}

QList<QByteArray> backgroundBodies(const QImage& picture)
{
    // Conversion to three bytes per pixel, red first, lets the loop below read any source format
    // the same way.
    const QImage img = picture.convertToFormat(QImage::Format_RGB888);
    // Width and height go into 16-bit fields, so a larger picture is cut to its left 65535 columns
    // and top 65535 rows.
    const int w = qMin(img.width(), 0xFFFF);
    const int h = qMin(img.height(), 0xFFFF);
    // Each row is padded to a multiple of 4 bytes: 5 pixels take 15 bytes and get a stride of 16.
    // Computing in qsizetype keeps stride × h from overflowing an int for large pictures.
    const qsizetype stride = (qsizetype(w) * 3 + 3) & ~qsizetype(3);
    QByteArray data(stride * h, '\0');
    // Rows bottom-up, each pixel blue, green, red.
    for (int y = 0; y < h; ++y) {
        const uchar* src = img.constScanLine(h - 1 - y);
        char* dst = data.data() + stride * y;
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = char(src[3 * x + 2]);
            dst[3 * x + 1] = char(src[3 * x + 1]);
            dst[3 * x + 2] = char(src[3 * x]);
        }
    }
    Body head(20);
    // The 32-bit size counts the 12 header bytes after it plus the pixels: a 2 × 2 picture has two
    // rows of 8 bytes, so 28 is written.
    head.u16(9).u16(1).u32(quint32(data.size() + 12)).u16(12).u16(0).u16(w).u16(h).u16(1).u16(24);
    QList<QByteArray> out;
    constexpr qsizetype kFirst = 8200;
    constexpr qsizetype kRest = 8212;
    if (data.size() + 20 <= kMaxSplitBody) {
        out.append(head.data() + data);
        return out;
    }
    // Only the first body carries the 20-byte head, and the rest are plain pixel bytes to be
    // written in list order. When 20000 bytes are split, the parts hold 8200, 8212 and 3588; a cut
    // may fall inside a row.
    out.append(head.data() + data.left(kFirst));
    for (qsizetype at = kFirst; at < data.size(); at += kRest)
        out.append(data.mid(at, kRest));
    return out;
}

// Days before 1 March 1900 move down by one: 1 January goes from 2 to 1 and 28 February from 60 to
// 59, while 1 March stays 61. The gap at 60 is the day the spreadsheet counts as 29 February. The
// time of day stays in the fraction.
double dateTimeSerial(const QDateTime& dt)
{
    const double v = text::daySerial(dt.date(), dt.time());
    // Serials count from 1 January 1900 and hold a 29 February 1900.
    return v < 61 ? v - 1 : v;
}

} // namespace xls

} // namespace calvenor::exporter
