#pragma once

#include "export/xls/XlsSheetItems.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

namespace calvenor::exporter {

// A picture of the workbook's picture store, known by its name; images place it on sheets.
class XlsPicture : public XlsGraphic
{
public:
    const QString& name() const { return m_name; }
    QString displayName() const { return m_name; }

private:
    friend class XlsPictures;
    QString m_name;
};

// The pictures of a workbook, shared by all its sheets. Names are unique, ignoring case.
class XlsPictures
{
public:
    // A new picture named "Picture_<n>" with the lowest free n from 0.
    XlsPicture& add();
    // Throws calvenor::Error for an empty name and for a name another picture has.
    void setName(qsizetype index, const QString& name);
    // The picture of that name (ignoring case), or nullptr.
    const XlsPicture* find(const QString& name) const;
    qsizetype size() const { return m_list.size(); }
    bool isEmpty() const { return m_list.isEmpty(); }
    XlsPicture& operator[](qsizetype i) { return m_list[i]; }
    const XlsPicture& operator[](qsizetype i) const { return m_list[i]; }
    void removeAt(qsizetype i) { m_list.removeAt(i); }
    void clear() { m_list.clear(); }
    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }

private:
    QList<XlsPicture> m_list;
};

// A picture of the store placed on a sheet with its top-left corner in a cell (counted from 0).
class XlsImage
{
public:
    int col = 0;
    int row = 0;
    QString pictureName;
    QString title;
    int zoom = 100; // percent, 0..1000
    QString displayName() const { return title; }
};
using XlsImages = QList<XlsImage>;

// Adds an image titled "Image_<n>" with the lowest free n from 0.
XlsImage& addImage(XlsImages& images);

namespace xls {

// Kinds of pictures in the picture store.
enum class BlipType
{
    Jpeg = 5,
    Png = 6,
    Dib = 7
};

// A picture as the store keeps it: its data in the store's form and its size in pixels.
struct StoredPicture
{
    BlipType type = BlipType::Png;
    QByteArray data;
    QSize pixels;
};

// The picture read with Qt's image readers and written in the form its file name asks for:
// JPEG for ".jpg" and ".jpeg", a device-independent bitmap for ".bmp", PNG for ".png", for the
// other kinds and for a picture in memory. A file already in that form is kept byte for byte.
// Throws calvenor::Error naming the file when it is missing or cannot be read.
StoredPicture storedPicture(const XlsGraphic& picture);

// The store's entry of a picture: its BSE record with the picture's BLIP record inside.
QByteArray pictureStoreEntry(const StoredPicture& picture, int refCount);

// Where an image's corners lie: columns and rows from 0, offsets in 1/1024 of the column's
// width and 1/256 of the row's height.
struct ImageAnchor
{
    int col1 = 0, colOffset1 = 0, row1 = 0, rowOffset1 = 0;
    int col2 = 0, colOffset2 = 0, row2 = 0, rowOffset2 = 0;
    bool operator==(const ImageAnchor&) const = default;
};

// The anchor of `image` of `pixels` (before its zoom), from the width of each column in
// pixels and the height of each row in twips.
ImageAnchor imageAnchor(const XlsImage& image, QSize pixels,
                        const std::function<int(int col)>& columnPixels,
                        const std::function<int(int row)>& rowTwips);

} // namespace xls

} // namespace calvenor::exporter
