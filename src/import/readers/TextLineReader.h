#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace calvenor::importer {

// Reads a text file line by line in large blocks: lines end with LF, CR LF or CR, and a UTF-8
// byte-order mark at the start is dropped. Throws ImportError when the file cannot be opened
// or read.
class TextLineReader
{
public:
    void open(const QString& path);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    bool atEnd();
    // The next line without its line end; lineNumber() then tells which it was (from 1) and
    // lineEnd() how it ended. The bytes stay valid until the reader is used again.
    QByteArrayView readLine();
    int lineNumber() const { return m_lineNumber; }
    // The line end of the last line read: "\r\n", "\n" or "\r"; empty for the last line of a file
    // that does not end with one.
    QByteArrayView lineEnd() const { return m_lineEnd; }

private:
    bool fill();

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = true;
    QByteArrayView m_lineEnd;
    int m_lineNumber = 0;
};

} // namespace calvenor::importer
