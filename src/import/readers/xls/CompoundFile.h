#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace calvenor::importer::xls {

// The workbook stream of an Excel file: the "Workbook" stream of a compound file, or the whole
// file when it is not a compound file. The file is read into memory once; the stream is the runs
// of its sectors that follow each other, as views into it (one run in the usual case). A stream
// kept in the mini stream is gathered into one buffer. Fails (XlsFileError) for a compound file
// without that stream or one whose tables do not hold together.
class WorkbookStream
{
public:
    explicit WorkbookStream(const QString& fileName);
    // The file's bytes already in memory (tests).
    WorkbookStream(QByteArray fileBytes, const QString& fileName);
    ~WorkbookStream();
    WorkbookStream(const WorkbookStream&) = delete;
    WorkbookStream& operator=(const WorkbookStream&) = delete;

    // The stream, in order, in pieces.
    const std::vector<QByteArrayView>& pieces() const { return m_pieces; }

private:
    void locate(const QString& fileName);

    void* m_room = nullptr; // a large file's bytes, in memory of 2 MiB pages
    QByteArray m_file;      // else its bytes
    QByteArrayView m_fileView;
    QByteArray m_gathered;
    std::vector<QByteArrayView> m_pieces;
};

} // namespace calvenor::importer::xls
