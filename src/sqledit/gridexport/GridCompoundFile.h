#pragma once

#include <QByteArray>

namespace calvenor::sqledit {

// The container of the grid's XLS file: a compound file (version 3, 512-byte sectors) with a
// root storage and one stream "Workbook". Its layout depends on the stream's length alone, so the
// header, allocation tables and directory are written first and the stream's bytes follow them
// directly (the last sector is not padded).
class GridCompoundFile
{
public:
    struct Layout
    {
        qint64 streamLength = 0;
        qint64 sectors = 0;      // S: 512-byte sectors of the stream
        bool small = false;      // below the 4096-byte mini-stream cut-off
        qint64 fatSectors = 0;   // F
        qint64 difatSectors = 0; // D
        qint64 firstStreamSector = 0;
        qint64 prefixSize = 0;
    };

    static Layout layout(qint64 streamLength);
    // Everything before the stream; throws GridExportDataError for a length below 1.
    static QByteArray prefix(qint64 streamLength);
};

} // namespace calvenor::sqledit
