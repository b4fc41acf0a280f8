#pragma once

#include "import/readers/TextLineReader.h"
#include "import/Importer.h"

#include <QStringDecoder>
#include <QTemporaryFile>

#include <memory>

namespace calvenor::importer {

// Imports a text file, delimited (CSV and the like) or fixed width (comma() of code 0).
// Map values: delimited, the column number from 1; fixed width, "position;length" with the
// position and the length counted in characters (code points) from 0. The file is UTF-8 (a
// byte-order mark at its start is dropped; one anywhere else is text) with LF, CR LF or CR line
// ends. A quoted field may hold line breaks, kept as the file writes them: the row then goes on
// with the next line. A row with fewer fields than its mapped columns gives them empty values.
// A line that is not UTF-8, a row with more fields than both the first row and the mapped
// columns, or a quoted field still open at the end of the file is an error of that row; the run
// goes on.
class TextImporter : public Importer
{
    Q_OBJECT
public:
    explicit TextImporter(QObject* parent = nullptr);

    QChar comma() const { return m_comma; }
    void setComma(QChar c) { m_comma = c; }
    QChar quote() const { return m_quote; }
    void setQuote(QChar c) { m_quote = c; }
    bool isFixedWidth() const { return m_comma.unicode() == 0; }
    // The file's encoding: "UTF-8" (the default) or a code page the text converters know
    // ("windows-1252"). A UTF-8 or UTF-16 byte-order mark at the file's start decides over it.
    QString encoding() const { return m_encoding; }
    void setEncoding(const QString& name) { m_encoding = name; }

    void readTemplate(IniFile& ini) override;
    void writeTemplate(IniFile& ini) override;

protected:
    bool checkProperties() override;
    void openSource() override;
    bool hasMoreRows() override;
    bool skipCurrentRow() override;
    void fillRow() override;
    void nextRow() override {}
    void closeSource() override;
    int sourceLine() const override { return m_lineNumber; }

private:
    struct MapEntry
    {
        int column = 0;   // delimited: from 1
        int position = 0; // fixed width
        int length = 0;
    };
    static bool readMapEntry(const QString& value, bool fixedWidth, MapEntry& entry);
    QString decode(QByteArrayView line, bool& valid) const;
    void readRecord();

    QChar m_comma;
    QChar m_quote = QLatin1Char('"');
    QString m_encoding = QStringLiteral("UTF-8");
    QByteArray m_codePage; // empty: UTF-8
    mutable QStringDecoder m_decoder;
    // UTF-8 lines; a U+FEFF that starts a line is text (the reader dropped the file's mark).
    mutable QStringDecoder m_utf8{QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                            QStringConverter::Flag::Stateless};
    std::unique_ptr<QTemporaryFile> m_transcoded;

    TextLineReader m_reader;
    QList<MapEntry> m_entries;
    int m_maxColumn = 0;
    int m_skipped = 0;
    int m_expectedFields = -1;
    QString m_line;
    QStringList m_fields;
    int m_lineNumber = 0;
    bool m_validText = true;
    bool m_unclosedQuote = false;
};

} // namespace calvenor::importer
