#pragma once

#include "import/readers/xls/BiffRecords.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QFile;

namespace calvenor::importer::xls {

// The workbook stream of an Excel file: the "Workbook" stream of a compound file, or the whole
// file when it is not a compound file. Opening it reads only the compound file's tables; the
// stream is then read from start to end a part at a time, from the runs of its sectors that
// follow each other (one run in the usual case), so the whole file is never in memory. A stream
// kept in the mini stream is gathered into one buffer. Fails (XlsFileError) for a compound file
// without that stream or one whose tables do not hold together, and for a file cut short while
// it is read.
class WorkbookStream : public ByteSource
{
public:
    // A run of the stream's bytes in the file.
    struct Run
    {
        qsizetype at = 0;
        qsizetype size = 0;
    };

    explicit WorkbookStream(const QString& fileName);
    // The file's bytes already in memory (tests).
    WorkbookStream(QByteArray fileBytes, const QString& fileName);
    ~WorkbookStream() override;
    WorkbookStream(const WorkbookStream&) = delete;
    WorkbookStream& operator=(const WorkbookStream&) = delete;

    qsizetype size() const override { return m_size; }
    qsizetype read(char* out, qsizetype max) override;

    // The file's length, and `count` of its bytes from `at`.
    qsizetype fileSize() const { return m_fileSize; }
    void readAt(qsizetype at, char* out, qsizetype count) const;

private:
    void locate();

    QString m_fileName;
    std::unique_ptr<QFile> m_file; // null for bytes in memory
    QByteArray m_bytes;
    qsizetype m_fileSize = 0;
    std::vector<Run> m_runs;
    QByteArray m_gathered;
    qsizetype m_size = 0;
    size_t m_run = 0;      // the run the next read starts in
    qsizetype m_runAt = 0; // and the place in it (or in the gathered stream)
};

} // namespace calvenor::importer::xls
