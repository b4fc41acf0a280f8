/*
 * Turns the lines of a text file into import rows, either by splitting them at a separator or by
 * cutting pieces at fixed positions. openSource parses the map, settles the encoding and opens
 * m_reader. skipCurrentRow then does the reading: it leaves the decoded record in m_line and
 * m_fields with the flags m_validText and m_unclosedQuote, and fillRow turns these into column
 * values or a row error. It must therefore run before fillRow for each row, and only while
 * hasMoreRows is true.
 */
#include "import/readers/TextImporter.h"

#include "import/ImportConstants.h"

#include "platform/IniFile.h"

#include <QStringDecoder>

namespace calvenor::importer {

namespace {

const QString options = QStringLiteral("ASCII_OPTIONS");

// The index after `count` characters (code points) from `from`, at most the text's end.
qsizetype advanceCharacters(const QString& text, qsizetype from, int count)
{
    // A surrogate pair takes two QChars but counts once, and a lone surrogate counts as one
    // character. In a text of "a", one pair and "b", two characters from index 0 lead to index 3.
    // A count of zero or less returns `from` unchanged.
    qsizetype i = from;
    for (; count > 0 && i < text.size(); --count) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++i;
    }
    return i;
}

// `length` characters of the text from character `position` (both counted in code points).
QString characterPiece(const QString& text, int position, int length)
{
    // The second call starts at the piece's own start, so the length is counted in code points as
    // well. For "ABCDEF" with position 2 and length 3, start is 2, the end is 5 and the result is
    // "CDE". A position past the end gives an empty piece.
    const qsizetype start = advanceCharacters(text, 0, position);
    return text.mid(start, advanceCharacters(text, start, length) - start);
}

} // namespace

TextImporter::TextImporter(QObject* parent) : Importer(parent), m_comma(localeListSeparator()) {}

// Fills only the members of the mode in use: "3" sets column 3, and "12;5" sets position 12 and
// length 5. Only the number format is checked, so zero and negative values pass; fillRow deals
// with those.
bool TextImporter::readMapEntry(const QString& value, bool fixedWidth, MapEntry& entry)
{
    bool ok = false;
    if (!fixedWidth) {
        entry.column = value.toInt(&ok);
        return ok;
    }
    const qsizetype semicolon = value.indexOf(QLatin1Char(';'));
    if (semicolon < 0)
        return false;
    bool okLength = false;
    entry.position = value.left(semicolon).toInt(&ok);
    entry.length = value.mid(semicolon + 1).toInt(&okLength);
    return ok && okLength;
}

bool TextImporter::checkProperties()
{
    const bool result = Importer::checkProperties();
    MapEntry entry;
    // openSource parses the same lines again and ignores the result of readMapEntry, so it depends
    // on this check having refused malformed ones.
    for (const QString& line : map()) {
        if (!readMapEntry(mapValue(line), isFixedWidth(), entry))
            throw ImportError(importText(ids::MissingMapDefinition));
    }
    return result;
}

void TextImporter::openSource()
{
    m_entries.clear();
    m_maxColumn = 0;
    for (const QString& line : map()) {
        MapEntry entry;
        readMapEntry(mapValue(line), isFixedWidth(), entry);
        m_entries.append(entry);
        m_maxColumn = qMax(m_maxColumn, entry.column);
    }
    m_skipped = 0;
    m_expectedFields = -1;
    m_fields.clear();
    m_codePage.clear();
    m_transcoded.reset();
    QString path = fileName();
    QFile probe(path);
    QByteArray head;
    // Three bytes are enough for the longest mark tested. If the file cannot be opened, head stays
    // empty and m_reader.open() below reports the failure.
    if (probe.open(QIODevice::ReadOnly))
        head = probe.peek(3);
    probe.close();
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        // UTF-16 text is read as UTF-8 from a converted copy.
        QStringDecoder decoder(head.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                           : QStringDecoder::Utf16BE);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw ImportError(importText(ids::FileReadError, {path, in.errorString()}));
        // Drops the two mark bytes, which have already decided the byte order.
        in.read(2);
        m_transcoded = std::make_unique<QTemporaryFile>();
        if (!m_transcoded->open())
            throw ImportError(importText(ids::FileReadError, {path, m_transcoded->errorString()}));
        // One decoder serves all blocks because it carries state: a surrogate pair split between
        // two reads is still joined.
        while (!in.atEnd())
            m_transcoded->write(QString(decoder.decode(in.read(1 << 20))).toUtf8());
        // The reader opens the copy by name through a handle of its own, so buffered bytes must be
        // in the file first.
        m_transcoded->flush();
        path = m_transcoded->fileName();
    } else if (!head.startsWith("\xEF\xBB\xBF") &&
               m_encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0 &&
               !m_encoding.isEmpty()) {
        // A non-empty m_codePage is what makes decode() use m_decoder. With a UTF-8 mark, the name
        // "UTF-8" or no name it stays empty and lines are read as UTF-8.
        m_codePage = m_encoding.toLatin1();
        m_decoder = QStringDecoder(m_codePage.constData(), QStringConverter::Flag::Stateless);
    }
    m_reader.open(path);
}

bool TextImporter::hasMoreRows()
{
    return !m_reader.atEnd();
}

// `valid` is only ever set to false, so a caller can pass the same flag for several lines and
// learn whether one of them was bad. The caller sets it to true beforehand.
QString TextImporter::decode(QByteArrayView line, bool& valid) const
{
    if (!m_codePage.isEmpty()) {
        // An encoding name Qt does not know gives an invalid decoder; each line then becomes an
        // empty text marked as bad.
        if (!m_decoder.isValid()) {
            valid = false;
            return QString();
        }
        m_decoder.resetState();
        // Storing a QString forces the conversion to happen here; hasError() on the next line
        // would otherwise be asked too early.
        const QString text = m_decoder.decode(line);
        if (m_decoder.hasError())
            valid = false;
        return text;
    }
    if (!line.isValidUtf8())
        valid = false;
    m_utf8.resetState();
    return m_utf8.decode(line);
}

bool TextImporter::skipCurrentRow()
{
    // Counts lines of the file, not records: a quoted field that spans two lines uses up two of
    // them.
    if (m_skipped < skipFirstRows()) {
        m_reader.readLine();
        ++m_skipped;
        return true;
    }
    readRecord();
    // Blank lines are passed over without an error. A line that failed to decode may also be
    // empty, so the flags are tested first to let it reach fillRow and be reported.
    return m_validText && !m_unclosedQuote && trimControls(m_line).isEmpty();
}

void TextImporter::readRecord()
{
    m_validText = true;
    m_unclosedQuote = false;
    m_line = decode(m_reader.readLine(), m_validText);
    // Taken before continuation lines are read, so errors name the line where the record starts.
    m_lineNumber = m_reader.lineNumber();
    if (isFixedWidth())
        return;
    m_fields.clear();
    DelimitedScanner scanner(m_quote, m_comma);
    scanner.scan(m_line, &m_fields);
    while (scanner.insideQuotes()) {
        if (m_reader.atEnd()) {
            m_unclosedQuote = true;
            break;
        }
        // A quoted field goes on with the next line; its line break, as the file has it, is part
        // of the value.
        const QString lineEnd = QString::fromLatin1(m_reader.lineEnd());
        // This call resets the reader's line end, which is why the previous one was copied first.
        const QString next = decode(m_reader.readLine(), m_validText);
        scanner.scan(lineEnd, &m_fields);
        scanner.scan(next, &m_fields);
        m_line += lineEnd + next;
    }
    scanner.finish(&m_fields);
}

void TextImporter::fillRow()
{
    ImportRow& row = importRow();
    const int mapped = qMin(int(m_entries.size()), row.count());
    if (isFixedWidth()) {
        row.clearValues();
        for (int k = 0; k < mapped; ++k) {
            const MapEntry& s = m_entries[k];
            // Negative positions and lengths from the map are treated as 0.
            const QString piece = characterPiece(m_line, qMax(0, s.position), qMax(0, s.length));
            if (!piece.isEmpty())
                row.setValueAt(k, piece);
        }
    } else {
        // Every mapped value is set; only the columns beyond them are cleared.
        for (int k = 0; k < mapped; ++k) {
            // Map columns count from 1 and m_fields from 0. Column 0, a negative one or one past
            // the row's fields gives an empty value.
            const int c = m_entries[k].column - 1;
            row.setValueAt(k, c >= 0 && c < m_fields.size() ? m_fields[c] : QString());
        }
        for (int k = mapped; k < row.count(); ++k)
            row[k].value.clear();
    }
    for (int i = 0; i < row.count(); ++i)
        applyFieldFormat(row[i]);

    const auto line = [this] { return QString::number(m_lineNumber); };
    if (!m_validText) {
        setRowError(importText(ids::LineNotUtf8, {line()}));
    } else if (m_unclosedQuote) {
        setRowError(importText(ids::QuotedFieldNotClosed, {line()}));
    } else if (!isFixedWidth()) {
        const int count = int(m_fields.size());
        // The first row that decodes and closes its quotes sets the width for the run. If it has 3
        // fields and the highest mapped column is 5, rows of up to 5 fields pass and one of 6 is
        // refused.
        if (m_expectedFields < 0)
            m_expectedFields = count;
        // Missing fields are empty values; fields beyond the first row's and the mapped ones
        // would be lost, so the row is refused.
        const int expected = qMax(m_expectedFields, m_maxColumn);
        if (count > expected) {
            setRowError(importText(ids::LineFieldCount,
                                   {line(), QString::number(count), QString::number(expected)}));
        }
    }
}

void TextImporter::closeSource()
{
    try {
        commitOnClose();
    } catch (...) {
        // The reader is closed before m_transcoded is reset, since that removes the temporary file
        // the reader may have open.
        m_fields.clear();
        m_reader.close();
        m_transcoded.reset();
        throw;
    }
    m_fields.clear();
    m_reader.close();
    m_transcoded.reset();
}

void TextImporter::writeTemplate(IniFile& ini)
{
    Importer::writeTemplate(ini);
    ini.writeInteger(options, QStringLiteral("SkipLines"), skipFirstRows());
    ini.writeString(options, QStringLiteral("Comma"), charToDisplay(m_comma));
    ini.writeString(options, QStringLiteral("Quote"), charToDisplay(m_quote));
}

void TextImporter::readTemplate(IniFile& ini)
{
    Importer::readTemplate(ini);
    setSkipFirstRows(ini.readInteger(options, QStringLiteral("SkipLines"), skipFirstRows()));
    // A separator of code 0 also switches the importer to fixed width, and with it the form map
    // values must have.
    m_comma = displayToChar(ini.readString(options, QStringLiteral("Comma")), m_comma);
    m_quote = displayToChar(ini.readString(options, QStringLiteral("Quote")), m_quote);
}

} // namespace calvenor::importer
