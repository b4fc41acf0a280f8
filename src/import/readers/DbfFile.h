#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <memory>

namespace calvenor::importer {

// A forward-only reader of a dBase or FoxPro table (".dbf") with its memo file (".dbt" for
// dBase, ".fpt" for FoxPro and Visual FoxPro), looked for beside the table with its extension in
// any case. The language driver byte of the header chooses the code page of the texts.
//
// Every length and position the file holds is checked against the size of the file it points
// into: a header, a record or a memo that would reach past the end throws ImportError naming the
// file, the record and the field; nothing is read past the end. Opening failures throw the coded
// texts "File is empty!", "File open error", "File read error!" and "Table file is invalid!".
class DbfFile
{
public:
    struct Field
    {
        QString name;  // trimmed, upper case
        char type = 0; // upper case
        int length = 0;
        int decimals = 0;
        int offset = 0;   // in the record, after the flag byte
        int nullBit = -1; // its bit in Visual FoxPro's null flags, -1 when it cannot be NULL
    };
    enum class MemoKind
    {
        None,
        DBase,
        FoxPro
    };

    // Opens the table: `name` as it is when its extension is ".dbf" (any case), else with the
    // extension replaced by or given ".DBF" (an existing sibling in another case is taken).
    explicit DbfFile(const QString& name);
    ~DbfFile();
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;

    // The name of the table file `name` stands for.
    static QString tableFileName(const QString& name);

    QString fileName() const { return m_path; }
    quint8 version() const { return m_version; }
    quint8 languageDriver() const { return m_languageDriver; }
    // The code page of the texts ("windows-1252"), from the language driver byte.
    QByteArray codePage() const { return m_codePage; }
    static QByteArray codePageOf(quint8 languageDriver);
    MemoKind memoKind() const { return m_memoKind; }
    QString memoFileName() const { return m_memoPath; }

    quint32 recordCount() const { return m_recordCount; }
    // The data fields in file order (system fields such as the null flags left out).
    const QList<Field>& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    QStringList fieldNames() const;

    // True when every record of the header's count was read.
    bool atEnd() const { return m_recordNumber >= m_recordCount; }
    // Reads the next record whole; throws ImportError when it ends past the end of the file.
    void readRecord();
    // The record last read (from 1) and its deleted flag.
    quint32 recordNumber() const { return m_recordNumber; }
    bool deleted() const { return m_deleted; }
    // Field i of the record last read as text: characters and memos decoded and without
    // trailing blanks, numbers as written, dates as the file holds them ("20210315"), logical
    // values as their character; binary numbers of Visual FoxPro as decimal text. Throws
    // ImportError for a memo pointer past the end of the memo file.
    QString value(int i);
    // A Visual FoxPro table (its own field types, binary numbers and null flags).
    bool isVisualFoxPro() const;
    // True when the null flags of Visual FoxPro mark field i of the record last read as NULL.
    bool isNull(int i) const;
    // The memo text at a block of the memo file; throws ImportError (with the field and record
    // names given) when it lies past the end.
    QString readMemo(quint32 block, const QString& fieldName);

private:
    [[noreturn]] void damaged(const QString& what) const;
    QString decode(QByteArrayView bytes);
    void openMemo();

    QString m_path;
    QFile m_file;
    qint64 m_fileSize = 0;
    quint8 m_version = 0;
    quint8 m_languageDriver = 0;
    quint32 m_recordCount = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    QList<Field> m_fields;
    Field m_nullFlags; // length 0: none
    QByteArray m_codePage;
    std::unique_ptr<QStringDecoder> m_decoder;

    MemoKind m_memoKind = MemoKind::None;
    QString m_memoPath;
    QFile m_memo;
    qint64 m_memoSize = 0;
    quint32 m_blockSize = 512;

    quint32 m_recordNumber = 0;
    bool m_deleted = false;
    QByteArray m_record;
};

} // namespace calvenor::importer
