#pragma once

#include "export/xls/XlsSheetItems.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <vector>

namespace calvenor::exporter::xls {

class RecordStream;

// OfficeArt drawings of a workbook: the drawing group of the globals and the drawing of each
// sheet with shapes. Every drawing numbers its shapes from 1024 × its id; 1024 × id is its
// group shape.

// The 8-byte header of an OfficeArt record.
QByteArray msoHeader(int version, int instance, quint16 type, quint32 length);

struct DrawingShapes
{
    int drawingId = 1;
    int shapes = 0; // without the group shape
};

// The body of MSODRAWINGGROUP for the sheets' drawings.
QByteArray drawingGroupBody(const std::vector<DrawingShapes>& drawings);

// The shape of the note counted `n` (from 0) in its sheet, without its text box.
QByteArray noteShape(const XlsNote& note, int n, quint32 shapeId);
// The empty text box that follows a note's shape.
QByteArray noteTextBox();
// What comes before the first shape of a drawing: the drawing container with its declared
// length, the drawing record and the group container with the group shape.
QByteArray drawingHead(const DrawingShapes& drawing, qsizetype shapesSize);

// Records of one note with object id `id`.
QByteArray noteObjBody(int id);
QByteArray noteTxoBody(const XlsNote& note);
// The text in CONTINUE bodies (flag byte 1 and UTF-16), as many as it needs.
QList<QByteArray> noteTextBodies(const QString& text);
QByteArray noteRunsBody(int textLength, int fontIndex);
QByteArray noteRecordBody(const XlsNote& note, int id);

// Notes longer than this are refused.
constexpr int kMaxNoteText = 32767;

// Writes the drawing of a sheet's valid notes with their OBJ and TXO records, then their NOTE
// records. `fontIndex` gives the FONT index of the notes' font.
void writeNotesDrawing(RecordStream& out, const XlsNotes& notes, int drawingId,
                       const std::function<int(const XlsFont&)>& fontIndex);

// MSODRAWINGGROUP, when some sheet has a drawing.
void writeDrawingGroup(RecordStream& out, const std::vector<DrawingShapes>& drawings);

} // namespace calvenor::exporter::xls
