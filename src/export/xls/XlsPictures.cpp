/*
 * Names the pictures of a workbook and the images on its sheets, turns a picture into the bytes of
 * the picture store, and works out which cells an image covers. storedPicture yields the data, its
 * type and the size in pixels; pictureStoreEntry wraps that data in its headers, and imageAnchor
 * takes the pixel size to find the bottom-right corner. Names and titles are compared ignoring
 * case throughout. Failures are thrown as Error.
 */
#include "export/xls/XlsPictures.h"

#include "export/xls/XlsDrawing.h"
#include "export/xls/XlsRecords.h"
#include "platform/Error.h"
#include "platform/TextTable.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace calvenor::exporter {

namespace {

// The fallback stands in only for a null text; a text that is present but empty is returned as it
// is.
QString pictureText(const char* id, const QString& fallback)
{
    const QString t =
        TextTable::forSubsystem(QStringLiteral("export")).text(QString::fromLatin1(id));
    return t.isNull() ? fallback : t;
}

} // namespace

// The search starts from 0 at each call, so a number freed by a removal or a renaming is used
// again: beside Picture_0 and Picture_2 the new one is Picture_1. The reference points into the
// list, so don't hold it across a later add or removal.
XlsPicture& XlsPictures::add()
{
    int n = 0;
    while (find(QStringLiteral("Picture_%1").arg(n)))
        ++n;
    XlsPicture& p = m_list.emplace_back();
    p.m_name = QStringLiteral("Picture_%1").arg(n);
    return p;
}

// Both checks come before the assignment, so a throw leaves the old name in place. The picture's
// own index is skipped, which lets a name change in case alone. The index must be in range.
void XlsPictures::setName(qsizetype index, const QString& name)
{
    if (name.isEmpty())
        throw Error(
            pictureText("xls.pictureNameEmpty", QStringLiteral("A picture name cannot be empty")));
    for (qsizetype i = 0; i < m_list.size(); ++i)
        if (i != index && m_list[i].m_name.compare(name, Qt::CaseInsensitive) == 0)
            throw Error(
                pictureText("xls.pictureExists", QStringLiteral("A picture %1 already exists"))
                    .arg(name));
    m_list[index].m_name = name;
}

const XlsPicture* XlsPictures::find(const QString& name) const
{
    for (const XlsPicture& p : m_list)
        if (p.m_name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

XlsImage& addImage(XlsImages& images)
{
    int n = 0;
    auto taken = [&](const QString& t) {
        for (const XlsImage& i : images)
            if (i.title.compare(t, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    while (taken(QStringLiteral("Image_%1").arg(n)))
        ++n;
    XlsImage& image = images.emplace_back();
    image.title = QStringLiteral("Image_%1").arg(n);
    return image;
}

namespace xls {

namespace {

QByteArray encode(const QImage& image, const char* format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (QByteArray(format) == "jpeg")
        writer.setQuality(95);
    // JPEG and BMP have no alpha channel: transparent parts are shown on white.
    QImage img = image;
    // Each channel is mixed with white by its alpha: a red of 100 at alpha 0.2 gives 100 * 0.2 +
    // 255 * 0.8 = 224.
    if (QByteArray(format) != "png" && img.hasAlphaChannel()) {
        QImage flat(img.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                const double a = c.alphaF();
                flat.setPixelColor(x, y,
                                   QColor(int(std::lround(c.red() * a + 255 * (1 - a))),
                                          int(std::lround(c.green() * a + 255 * (1 - a))),
                                          int(std::lround(c.blue() * a + 255 * (1 - a)))));
            }
        img = flat;
    }
    if (!writer.write(img))
        throw Error(writer.errorString());
    return out;
}

} // namespace

StoredPicture storedPicture(const XlsGraphic& picture)
{
    StoredPicture s;
    // An image in memory wins over a file name and is stored as PNG whatever that name's suffix
    // says.
    if (!picture.image.isNull()) {
        s.type = BlipType::Png;
        s.data = encode(picture.image, "png");
        s.pixels = picture.image.size();
        return s;
    }
    // The image is decoded even when the file's own bytes are kept below, because the pixel size
    // comes from it.
    const QImage image = picture.load(); // throws for a missing or unreadable file
    s.pixels = image.size();
    const QString ext = QFileInfo(picture.fileName).suffix().trimmed().toUpper();
    QByteArray asked = "png";
    s.type = BlipType::Png;
    if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG")) {
        asked = "jpeg";
        s.type = BlipType::Jpeg;
    } else if (ext == QLatin1String("BMP")) {
        asked = "bmp";
        s.type = BlipType::Dib;
    }
    // The format is read from the file itself and not from its suffix. A PNG file named "a.jpg"
    // gives "png" against the asked "jpeg" and is encoded anew, so the data matches the type. The
    // two spellings of JPEG are folded so that they compare equal.
    QByteArray content = QImageReader::imageFormat(picture.fileName);
    if (content == "jpg")
        content = "jpeg";
    if (content == asked) {
        QFile f(picture.fileName);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(pictureText("xls.pictureUnreadable",
                                    QStringLiteral("The picture file \"%1\" cannot be read: %2"))
                            .arg(picture.fileName, f.errorString()));
        s.data = f.readAll();
    } else {
        s.data = encode(image, asked.constData());
    }
    // The store keeps a bitmap without its file header.
    if (s.type == BlipType::Dib)
        s.data = s.data.mid(14);
    return s;
}

QByteArray pictureStoreEntry(const StoredPicture& picture, int refCount)
{
    // Readers tell pictures apart by the identifier of their data.
    const QByteArray uid = QCryptographicHash::hash(picture.data, QCryptographicHash::Md5);
    int instance = 0x06E0;
    if (picture.type == BlipType::Jpeg)
        instance = 0x046A;
    else if (picture.type == BlipType::Dib)
        instance = 0x07A8;
    const int type = int(picture.type);
    // The 25 bytes are the inner record's 8-byte header, the 16-byte identifier and one more byte.
    // For 1000 bytes of data this is 1025; the inner header then states 1017, without itself, and
    // the outer one 36 + 1025 = 1061.
    const quint32 blipSize = quint32(picture.data.size() + 25);
    Body bse(36);
    bse.u8(type)
        .u8(type)
        .bytes(uid)
        .u16(0x00FF)
        .u32(blipSize)
        .u32(quint32(refCount))
        .zeros(6)
        .u16(0x023E);
    QByteArray out = msoHeader(2, type, 0xF007, quint32(bse.size()) + blipSize) + bse.data();
    // The inner record's id follows from the type: 0xF01D for JPEG, 0xF01E for PNG, 0xF01F for a
    // bitmap.
    out += msoHeader(0, instance, quint16(0xF018 + type), quint32(17 + picture.data.size()));
    out += uid;
    out += '\0';
    out += picture.data;
    return out;
}

// Walks from the image's cell, taking off one column or row at a time until the remainder turns
// negative; that cell holds the corner. With a width of 100 and columns of 64 pixels the remainder
// goes 36, then -28, so the image ends in the second column at (64 - 28) * 1024 / 64 = 576. The
// first corner's offsets stay 0.
ImageAnchor imageAnchor(const XlsImage& image, QSize pixels,
                        const std::function<int(int col)>& columnPixels,
                        const std::function<int(int row)>& rowTwips)
{
    ImageAnchor a;
    a.col1 = image.col;
    a.row1 = image.row;
    const int width = int(std::lround(pixels.width() * image.zoom / 100.0));
    const int height = int(std::lround(pixels.height() * image.zoom / 100.0));
    int col = image.col;
    int rest = width;
    for (;; ++col) {
        // A column of width 0 counts as one pixel, which also keeps the division below from
        // dividing by zero.
        const int w = qMax(1, columnPixels(col));
        rest -= w;
        // An edge exactly on a border falls into the next column at offset 0. An image reaching
        // past column 255 ends there, its offset held to 1023.
        if (rest < 0 || col >= 255) {
            a.col2 = col;
            a.colOffset2 = qBound(0, int(std::lround((w + rest) * 1024.0 / w)), 1023);
            break;
        }
    }
    int row = image.row;
    // Rows are measured in twips, 15 to a pixel at 96 pixels an inch: 20 pixels become 300 twips.
    rest = height * 15;
    for (;; ++row) {
        const int h = qMax(1, rowTwips(row));
        rest -= h;
        if (rest < 0 || row >= 65535) {
            a.row2 = row;
            a.rowOffset2 = qBound(0, int(std::lround((h + rest) * 256.0 / h)), 255);
            break;
        }
    }
    return a;
}

} // namespace xls

} // namespace calvenor::exporter
