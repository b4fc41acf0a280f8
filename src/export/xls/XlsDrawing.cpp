/*
 * Builds the OfficeArt drawing of a sheet, with its notes, images and charts, and the drawing
 * group that the workbook globals hold. writeSheetDrawing first makes all shapes in memory, since
 * the drawing's head declares the length of everything after it. It then writes them one by one,
 * each followed by its object record and, for notes, by the text. Shape ids, object ids and
 * declared lengths have to agree across these records, so a change in one builder usually needs
 * its counterpart changed too.
 */
#include "export/xls/XlsDrawing.h"

#include "export/xls/XlsRecords.h"

#include <algorithm>

namespace calvenor::exporter::xls {

namespace {

enum : quint16
{
    msoDggContainer = 0xF000,
    msoBStoreContainer = 0xF001,
    msoDgContainer = 0xF002,
    msoSpgrContainer = 0xF003,
    msoSpContainer = 0xF004,
    msoDgg = 0xF006,
    msoDg = 0xF008,
    msoSpgr = 0xF009,
    msoSp = 0xF00A,
    msoOpt = 0xF00B,
    msoClientTextBox = 0xF00D,
    msoClientAnchor = 0xF010,
    msoClientData = 0xF011,
    msoSplitMenuColors = 0xF11E,
};

constexpr quint16 ridMsoDrawingGroup = 0x00EB;
constexpr quint16 ridMsoDrawing = 0x00EC;
constexpr quint16 ridObj = 0x005D;
constexpr quint16 ridTxo = 0x01B6;
constexpr quint16 ridNote = 0x001C;
// The last column and row a sheet has.
constexpr int kLastColumn = 255;
constexpr int kLastRow = 65535;

using Properties = std::vector<std::pair<quint16, quint32>>;

// Packs simple properties into one table of 6 bytes each, a 16-bit id and a 32-bit value. The
// header's instance field carries the number of properties, so it has to follow the list.
QByteArray opt(const Properties& props)
{
    Body b;
    for (const auto& [id, value] : props)
        b.u16(id).u32(value);
    return msoHeader(3, int(props.size()), msoOpt, quint32(b.size())) + b.data();
}

// Wraps finished children in a container header. The extra bytes are counted in the declared
// length but not appended, for children that are written later in another record.
QByteArray container(quint16 type, const QByteArray& children, quint32 extra = 0)
{
    return msoHeader(15, 0, type, quint32(children.size()) + extra) + children;
}

// Appends the fill of a note box. A solid fill needs its colour and perhaps an opacity; a gradient
// adds the second colour, a direction and, from the centre, four more properties. The properties
// are added in ascending id order.
void fillProperties(const XlsNoteFormat& f, Properties& p)
{
    // Opacity is a fraction of 65536, so a transparency of 50 gives 65537 - 32800 = 32737, about
    // half. At 0 the property is left out.
    auto opacity = [&] {
        if (f.transparency > 0)
            p.push_back({0x0182, quint32(65537 - 656 * f.transparency)});
    };
    if (f.fillType == XlsNoteFillType::Solid) {
        p.push_back({0x0181, f.foregroundColor});
        opacity();
        return;
    }
    const bool corner = f.gradient == XlsNoteGradient::FromCorner;
    const bool center = f.gradient == XlsNoteGradient::FromCenter;
    p.push_back({0x0180, corner ? 5u : center ? 6u : 7u});
    p.push_back({0x0181, f.foregroundColor});
    opacity();
    p.push_back({0x0183, f.backgroundColor});
    switch (f.gradient) {
    case XlsNoteGradient::Horizontal:
        break;
    case XlsNoteGradient::Vertical:
        p.push_back({0x018B, 0xFFA60000});
        break;
    case XlsNoteGradient::DiagonalUp:
        p.push_back({0x018B, 0xFF790000});
        break;
    case XlsNoteGradient::DiagonalDown:
    case XlsNoteGradient::FromCorner:
    case XlsNoteGradient::FromCenter:
        p.push_back({0x018B, 0xFFD30000});
        break;
    }
    p.push_back({0x018C, 100});
    if (center)
        for (quint16 id = 0x018D; id <= 0x0190; ++id)
            p.push_back({id, 0x8000});
    p.push_back({0x0196, 0x009D0000});
}

} // namespace

// The version takes the low four bits and the instance the twelve above them: version 2 with
// instance 0x00CA gives 0x0CA2. The length excludes these 8 bytes.
QByteArray msoHeader(int version, int instance, quint16 type, quint32 length)
{
    return Body(8).u16((version & 0xF) | (instance << 4)).u16(type).u32(length).data();
}

QByteArray drawingGroupBody(const std::vector<DrawingShapes>& drawings,
                            const QList<QByteArray>& pictureStore)
{
    Body dgg;
    int lastId = 0, lastShapes = 0, saved = 0;
    // Finds the drawing with the highest id, whose last shape sets the next free shape id, and
    // adds up all shapes. The + 1 counts each drawing's group shape.
    for (const DrawingShapes& d : drawings) {
        saved += d.shapes + 1;
        if (d.drawingId >= lastId) {
            lastId = d.drawingId;
            lastShapes = d.shapes;
        }
    }
    // For a single drawing with id 1 and 3 shapes the four numbers are 1028, 2, 4 and 1, followed
    // by the pair 1 and 4.
    dgg.u32(quint32(1024 * lastId + lastShapes + 1))
        .u32(quint32(drawings.size() + 1))
        .u32(quint32(saved))
        .u32(quint32(drawings.size()));
    for (const DrawingShapes& d : drawings)
        dgg.u32(quint32(d.drawingId)).u32(quint32(d.shapes + 1));
    QByteArray children = msoHeader(0, 0, msoDgg, quint32(dgg.size())) + dgg.data();
    if (!pictureStore.isEmpty()) {
        QByteArray entries;
        for (const QByteArray& e : pictureStore)
            entries += e;
        // The instance counts the entries.
        children +=
            msoHeader(15, int(pictureStore.size()), msoBStoreContainer, quint32(entries.size())) +
            entries;
    }
    children += opt({{0x00BF, 0x00080008}, {0x0181, 0x08000009}, {0x01C0, 0x08000040}});
    children += msoHeader(0, 4, msoSplitMenuColors, 16) +
                Body(16).u32(0x0800000D).u32(0x0800000C).u32(0x08000017).u32(0x100000F7).data();
    return container(msoDggContainer, children);
}

QByteArray noteShape(const XlsNote& note, int n, quint32 shapeId)
{
    const XlsNoteFormat& f = note.format;
    QByteArray children = msoHeader(2, 0x00CA, msoSp, 8) + Body(8).u32(shapeId).u32(0x0A00).data();
    Properties p{{0x0080, quint32(n + 1)}, {0x007D, 1}, {0x00BF, 0x00080008}, {0x0158, 0}};
    fillProperties(f, p);
    p.insert(p.end(),
             {{0x01BF, 0x00110010}, {0x0201, 0}, {0x023F, 0x00030003}, {0x03BF, 0x000A0002}});
    children += opt(p);
    // Two columns wide and five rows high, inside the sheet (columns 0 to 255, rows 0 to
    // 65535): near its edges the box moves left and up.
    const int col = std::min(note.col, kLastColumn - 2);
    // The note's row counts from 1 and the anchor's from 0, so row - 2 starts the box one row
    // above the cell, and rows 1 and 2 start at the top. A note in row 10, column 3 spans rows 8
    // to 13 and columns 3 to 5.
    const int row = std::min(note.row >= 3 ? note.row - 2 : 0, kLastRow - 5);
    Body anchor(18);
    anchor.u16(3).u16(col).u16(0).u16(row).u16(0).u16(col + 2).u16(0).u16(row + 5).u16(0);
    children += msoHeader(0, 0, msoClientAnchor, 18) + anchor.data();
    children += msoHeader(0, 0, msoClientData, 0);
    // The declared length takes in the text box, written in the next drawing record.
    return container(msoSpContainer, children, 8);
}

QByteArray noteTextBox()
{
    return msoHeader(0, 0, msoClientTextBox, 0);
}

// Takes the size of all shapes that follow, including the 8-byte text box of each note, although
// only the head is returned. The group shape has the id 1024 × drawing id, and the drawing record
// names the last shape id: with drawing 2 and 3 shapes, 2048 and 2051.
QByteArray drawingHead(const DrawingShapes& drawing, qsizetype shapesSize)
{
    const quint32 base = quint32(1024 * drawing.drawingId);
    const QByteArray group =
        container(msoSpContainer, msoHeader(1, 0, msoSpgr, 16) + QByteArray(16, '\0') +
                                      msoHeader(2, 0, msoSp, 8) + Body(8).u32(base).u32(5).data());
    const QByteArray spgrHead =
        msoHeader(15, 0, msoSpgrContainer, quint32(group.size() + shapesSize));
    const QByteArray dg =
        msoHeader(0, drawing.drawingId, msoDg, 8) +
        Body(8).u32(quint32(drawing.shapes + 1)).u32(base + quint32(drawing.shapes)).data();
    // Covers what follows the drawing container's own header: 16 bytes of drawing record, 8 of
    // group header, 48 of group shape and the shapes, so 72 + shapesSize.
    const quint32 dgLength = quint32(dg.size() + spgrHead.size() + group.size() + shapesSize);
    return msoHeader(15, 0, msoDgContainer, dgLength) + dg + spgrHead + group;
}

// Three parts, each a type and a length before its data: 22 bytes of common data with the object
// id, 26 for the note and 4 that end the list.
QByteArray noteObjBody(int id)
{
    return Body(52)
        .u16(0x0015)
        .u16(18)
        .u16(0x0019)
        .u16(id)
        .u16(0x0011)
        .zeros(12)
        .u16(0x000D)
        .u16(22)
        .zeros(22)
        .u16(0)
        .u16(0)
        .data();
}

QByteArray noteTxoBody(const XlsNote& note)
{
    // Both tables are indexed by the alignment enums, so their order must follow the enums' order.
    // The first two horizontal values share one code.
    static const int horizontal[] = {0x0002, 0x0002, 0x0004, 0x0006, 0x0008};
    static const int vertical[] = {0x0010, 0x0020, 0x0030, 0x0040};
    const XlsAlignment& a = note.format.alignment;
    // The text length counts UTF-16 units. The 16 is the byte size of the run table, which must
    // match what noteRunsBody returns.
    return Body(18)
        .u16(horizontal[int(a.horizontal)] | vertical[int(a.vertical)])
        .u16(int(note.format.orientation))
        .zeros(6)
        .u16(int(note.text().size()))
        .u16(16)
        .zeros(4)
        .data();
}

QList<QByteArray> noteTextBodies(const QString& text)
{
    // One byte of a record goes to the flag, and a character takes two, so the rest is halved. The
    // split falls between characters' code units, and an empty text gives no body at all.
    constexpr int kPerRecord = (kMaxRecordBody - 1) / 2;
    QList<QByteArray> out;
    for (qsizetype at = 0; at < text.size(); at += kPerRecord)
        out.append(Body().u8(1).utf16(QStringView(text).mid(at, kPerRecord)).data());
    return out;
}

// Two runs of 8 bytes: the note's font from character 0, and a closing run at the text's end.
QByteArray noteRunsBody(int textLength, int fontIndex)
{
    return Body(16).u16(0).u16(fontIndex).zeros(4).u16(textLength).u16(0).zeros(4).data();
}

// Turns the note's cell, counted from 1, into the record's count from 0. The id has to be the one
// given to noteObjBody for the same note, since it ties the two records together.
QByteArray noteRecordBody(const XlsNote& note, int id)
{
    // The author is a string of 1 to 54 characters: a blank (notes have no author here), its
    // count, its flag byte (8-bit characters), then the padding byte an even-sized string takes.
    return Body(13)
        .u16(std::min(note.row - 1, kLastRow))
        .u16(std::min(note.col - 1, kLastColumn))
        .u16(0)
        .u16(id)
        .u16(1)
        .u8(0)
        .u8(' ')
        .u8(0)
        .data();
}

void writeNotesDrawing(RecordStream& out, const XlsNotes& notes, int drawingId,
                       const std::function<int(const XlsFont&)>& fontIndex)
{
    writeSheetDrawing(out, notes, {}, {}, drawingId, fontIndex);
}

QByteArray imageShape(const QString& title, int bseNumber, quint32 shapeId,
                      const ImageAnchor& anchor)
{
    QByteArray children = msoHeader(2, 0x004B, msoSp, 8) + Body(8).u32(shapeId).u32(0x0A00).data();
    // Complex properties carry their texts after the table, in property order.
    const QByteArray name = Body().utf16(title).u16(0).data();
    Body table;
    // The two entries with the top bit set, 0xC105 and 0xC380, hold a byte length instead of a
    // value, and their texts follow the table. Both carry the title, so it is appended twice; "AB"
    // takes 6 bytes each time with its closing zero.
    const std::pair<quint16, quint32> props[] = {
        {0x007F, 0x00800000}, {0x4104, quint32(bseNumber)}, {0xC105, quint32(name.size())},
        {0x01BF, 0x00010000}, {0x033F, 0x00100000},         {0xC380, quint32(name.size())},
        {0x03BF, 0x00080000}};
    for (const auto& [id, value] : props)
        table.u16(id).u32(value);
    const QByteArray optBody = table.data() + name + name;
    children += msoHeader(3, int(std::size(props)), msoOpt, quint32(optBody.size())) + optBody;
    Body a(18);
    a.u16(2)
        .u16(anchor.col1)
        .u16(anchor.colOffset1)
        .u16(anchor.row1)
        .u16(anchor.rowOffset1)
        .u16(anchor.col2)
        .u16(anchor.colOffset2)
        .u16(anchor.row2)
        .u16(anchor.rowOffset2);
    children += msoHeader(0, 0, msoClientAnchor, 18) + a.data();
    children += msoHeader(0, 0, msoClientData, 0);
    return container(msoSpContainer, children);
}

// The anchor's offsets are all zero, so a chart starts and ends on cell borders, unlike an image,
// which can begin inside a cell.
QByteArray chartShape(quint32 shapeId, const ChartAnchor& anchor)
{
    QByteArray children = msoHeader(2, 0x00C9, msoSp, 8) + Body(8).u32(shapeId).u32(0x0A00).data();
    children += opt({{0x007F, 0x01040104},
                     {0x00BF, 0x00080008},
                     {0x0181, 0x0800004E},
                     {0x0183, 0x0800004D},
                     {0x01BF, 0x00100010},
                     {0x01C0, 0x0800004D},
                     {0x01FF, 0x00080008},
                     {0x023F, 0x00020000},
                     {0x03BF, 0x00080000}});
    Body a(18);
    a.u16(0)
        .u16(anchor.col1)
        .u16(0)
        .u16(anchor.row1)
        .u16(0)
        .u16(anchor.col2)
        .u16(0)
        .u16(anchor.row2)
        .u16(0);
    children += msoHeader(0, 0, msoClientAnchor, 18) + a.data();
    children += msoHeader(0, 0, msoClientData, 0);
    return container(msoSpContainer, children);
}

QByteArray imageObjBody(int id)
{
    // Common object data, the clipboard format (neither metafile nor bitmap: the picture
    // store holds PNG and JPEG), the picture flags (none set), the end.
    return Body(38)
        .u16(0x0015)
        .u16(18)
        .u16(0x0008)
        .u16(id)
        .u16(0x0011)
        .zeros(12)
        .u16(0x0007)
        .u16(2)
        .u16(0xFFFF)
        .u16(0x0008)
        .u16(2)
        .u16(0)
        .u16(0)
        .u16(0)
        .data();
}

QByteArray chartObjBody(int id)
{
    return Body(26)
        .u16(0x0015)
        .u16(18)
        .u16(0x0005)
        .u16(id)
        .u16(0x0011)
        .zeros(12)
        .u16(0)
        .u16(0)
        .data();
}

void writeSheetDrawing(RecordStream& out, const XlsNotes& notes,
                       const std::vector<DrawingImage>& images,
                       const std::vector<DrawingChart>& charts, int drawingId,
                       const std::function<int(const XlsFont&)>& fontIndex)
{
    std::vector<const XlsNote*> valid;
    for (const XlsNote& n : notes)
        if (n.isValid())
            valid.push_back(&n);
    const size_t count = valid.size() + images.size() + charts.size();
    if (count == 0)
        return;
    const DrawingShapes drawing{drawingId, int(count)};
    const quint32 base = quint32(1024 * drawingId);
    // Every piece that follows the drawing's head, in writing order.
    std::vector<QByteArray> shapes;
    // The sum goes into the head's declared lengths, so it must cover all bytes that later belong
    // to the drawing. For notes that includes the 8-byte header of the text box, which goes out in
    // a record of its own.
    qsizetype total = 0;
    quint32 shapeId = base + 1;
    for (size_t n = 0; n < valid.size(); ++n) {
        shapes.push_back(noteShape(*valid[n], int(n), shapeId++));
        total += shapes.back().size() + 8;
    }
    for (const DrawingImage& image : images) {
        shapes.push_back(imageShape(image.title, image.bseNumber, shapeId++, image.anchor));
        total += shapes.back().size();
    }
    for (const DrawingChart& chart : charts) {
        shapes.push_back(chartShape(shapeId++, chart.anchor));
        total += shapes.back().size();
    }
    size_t piece = 0;
    // Hands out the shapes in the order they were built, so the loops below must run over notes,
    // images and charts as the loops above did. The first piece carries the drawing's head in the
    // same record.
    auto writePiece = [&] {
        QByteArray bytes = shapes[piece];
        if (piece == 0)
            bytes.prepend(drawingHead(drawing, total));
        ++piece;
        out.record(ridMsoDrawing, bytes);
    };
    // Objects are numbered from 1 in writing order. Notes come first, so note n has the object id
    // n + 1, which the NOTE records at the end count on.
    int objectId = 1;
    for (const XlsNote* note : valid) {
        const QString text = note->text();
        writePiece();
        out.record(ridObj, noteObjBody(objectId++));
        out.record(ridMsoDrawing, noteTextBox());
        out.record(ridTxo, noteTxoBody(*note));
        for (const QByteArray& body : noteTextBodies(text))
            out.record(ridContinue, body);
        out.record(ridContinue, noteRunsBody(int(text.size()), fontIndex(note->format.font)));
    }
    for (size_t i = 0; i < images.size(); ++i) {
        writePiece();
        out.record(ridObj, imageObjBody(objectId++));
    }
    for (const DrawingChart& chart : charts) {
        writePiece();
        out.record(ridObj, chartObjBody(objectId++));
        chart.substream(out);
    }
    for (size_t n = 0; n < valid.size(); ++n)
        out.record(ridNote, noteRecordBody(*valid[n], int(n) + 1));
}

void writeDrawingGroup(RecordStream& out, const std::vector<DrawingShapes>& drawings,
                       const QList<QByteArray>& pictureStore)
{
    // Without a drawing nothing is written, even if the picture store has entries.
    if (!drawings.empty())
        out.longRecord(ridMsoDrawingGroup, drawingGroupBody(drawings, pictureStore));
}

} // namespace calvenor::exporter::xls
