#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdlib>
#include <memory>

namespace calvenor::importer::xls {

// The workbook stream of an Excel file: the "Workbook" stream of a compound file, or the whole
// file when it is not a compound file. The file is read once; a stream whose sectors follow each
// other is a view into it, a scattered one is gathered into one buffer. Fails (XlsFileError) for
// a compound file without that stream or one whose tables do not hold together.
class WorkbookStream
{
public:
    explicit WorkbookStream(const QString& fileName);
    // The file's bytes already in memory (tests).
    WorkbookStream(QByteArray fileBytes, const QString& fileName);

    QByteArrayView bytes() const { return m_view; }

private:
    void locate(const QString& fileName);

    struct Free
    {
        void operator()(char* p) const { std::free(p); }
    };

    std::unique_ptr<char, Free> m_buffer; // the file's bytes when m_file does not own them
    QByteArray m_file;
    QByteArray m_gathered;
    QByteArrayView m_view;
};

} // namespace calvenor::importer::xls
