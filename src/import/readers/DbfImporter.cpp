/*
 * Moves the records of a DBF table into the import row, one record per row, and gives typed fields
 * a ValueKind. The table is opened in prepareImport, and openSource turns the map into m_index,
 * through which fillRow finds the column for a field. skipCurrentRow is the step that reads a
 * record, so it must run after hasMoreRows has returned true and before fillRow, which works on
 * the record m_file holds. closeSource drops the index, while the table stays open until
 * finishImport.
 */
#include "import/readers/DbfImporter.h"

#include "import/ImportConstants.h"
#include "import/ImportTexts.h"
#include "import/readers/DbfFile.h"
#include "platform/IniFile.h"
#include "import/ImportConversions.h"
#include "text/TruthWords.h"

namespace calvenor::importer {

namespace {

const QString options = QStringLiteral("DBF_OPTIONS");

} // namespace

DbfImporter::DbfImporter(QObject* parent) : Importer(parent) {}

DbfImporter::~DbfImporter() = default;

void DbfImporter::prepareImport()
{
    m_file = std::make_unique<DbfFile>(fileName());
    // The record count is unsigned 32 bit but the total is an int, so 3000000000 records are
    // announced as 2147483647. Reading is not cut short by this, since hasMoreRows asks the file
    // itself.
    setTotalRows(int(qMin<quint32>(m_file->recordCount(), 0x7FFFFFFF)));
    Importer::prepareImport();
}

void DbfImporter::openSource()
{
    m_index.clear();
    const QStringList& lines = map();
    for (int k = 0; k < lines.size(); ++k) {
        const QString field = mapValue(lines[k]).trimmed().toUpper();
        if (!m_index.contains(field))
            m_index.insert(field, k);
    }
}

bool DbfImporter::hasMoreRows()
{
    return m_file && !m_file->atEnd();
}

// The number compared is the position in the file, so deleted records use up the skip count too:
// with skipFirstRows() of 2, records 1 and 2 are passed over whatever their flag, and record 3 is
// the first judged by it. The test for above zero comes before the cast, because -1 as quint32
// would be 4294967295 and skip the whole table.
bool DbfImporter::skipCurrentRow()
{
    m_file->readRecord();
    if (skipFirstRows() > 0 && m_file->recordNumber() <= quint32(skipFirstRows()))
        return true;
    return m_skipDeleted && m_file->deleted();
}

namespace {

// dBASE writes an empty date as blanks; some writers use zeros.
bool isEmptyDate(QStringView value)
{
    for (const QChar c : value) {
        if (c != QLatin1Char('0') && c != QLatin1Char(' '))
            return false;
    }
    // An empty text gets here too and counts as an empty date.
    return true;
}

} // namespace

void DbfImporter::fillRow()
{
    ImportRow& row = importRow();
    row.clearValues();
    const QList<DbfFile::Field>& fields = m_file->fields();
    // Set by a failure, so that an unreadable date later in the record does not set another row
    // error.
    bool refused = false;
    for (int i = 0; i < fields.size(); ++i) {
        const auto found = m_index.constFind(fields[i].name);
        if (found == m_index.constEnd() || *found >= row.count())
            continue;
        ImportColumn& column = row[*found];
        // Asked before value(), so a field marked NULL is not read and a bad memo pointer in it
        // raises no error.
        if (m_file->isNull(i)) {
            column.isNull = true;
            continue;
        }
        QString value;
        try {
            value = trimControls(m_file->value(i));
        } catch (const ImportError& e) {
            // Only this field is given up: the loop goes on to the remaining fields of the record.
            setRowError(e.message());
            refused = true;
            continue;
        }
        row.setValueAt(*found, value);
        const char type = fields[i].type;
        // A blank date or number is NULL (the field holds no value), as dBASE readers read it.
        if (((type == 'D' || type == 'T') && isEmptyDate(value)) ||
            ((type == 'N' || type == 'F') && value.isEmpty())) {
            column.isNull = true;
        } else if (type == 'D' && !QDate::fromString(value, QStringLiteral("yyyyMMdd")).isValid()) {
            // Never a date of our own making: the record is refused.
            if (!refused) {
                const QString reason =
                    importText(ids::DbfDateUnreadable, {value, fields[i].name, column.name});
                setRowError(importText(ids::RecordError,
                                       {QString::number(m_file->recordNumber()), reason}));
                refused = true;
            }
        } else if (!value.isEmpty()) {
            typeValue(type, column);
        }
    }
    for (int c = 0; c < row.count(); ++c)
        applyFieldFormat(row[c]);
}

void DbfImporter::typeValue(char type, ImportColumn& column) const
{
    QString& value = column.value;
    switch (type) {
    case 'D': {
        // fillRow has already refused a text that gives no valid date, so there is no check here.
        const QDate date = QDate::fromString(value, QStringLiteral("yyyyMMdd"));
        value.clear();
        appendIsoDateTime(value, date, {}, ValueKind::Date);
        column.kind = ValueKind::Date;
        break;
    }
    case 'T': {
        // "yyyyMMdd HH:mm:ss" as the file reader gives it (a wall-clock time: no time zone).
        const QDate date = QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd"));
        // Index 8 is the separator: "20210315 14:30:00" has 17 characters, left(8) is the date and
        // mid(9) the time. A text of another shape keeps its characters and its kind.
        const QTime time = QTime::fromString(value.mid(9), QStringLiteral("HH:mm:ss"));
        if (value.size() != 17 || !date.isValid() || !time.isValid())
            break;
        value.clear();
        appendIsoDateTime(value, date, time, ValueKind::DateTime);
        column.kind = ValueKind::DateTime;
        break;
    }
    case 'L':
        // "?" and a blank (not set) stay characters.
        if (text::truthOfWord(value))
            column.kind = ValueKind::Boolean;
        break;
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
        // Read once, where it is written: a field that holds no number is refused there.
        column.kind = ValueKind::Number;
        break;
    case 'B':
        // Visual FoxPro's double, written in C form by the file reader; elsewhere a memo block.
        if (m_file->isVisualFoxPro())
            column.kind = ValueKind::Number;
        break;
    default:
        break;
    }
}

void DbfImporter::closeSource()
{
    // The index is cleared even when the commit throws, and the exception still reaches the
    // caller.
    try {
        commitOnClose();
    } catch (...) {
        m_index.clear();
        throw;
    }
    m_index.clear();
}

void DbfImporter::finishImport()
{
    m_file.reset();
    Importer::finishImport();
}

void DbfImporter::writeTemplate(IniFile& ini)
{
    Importer::writeTemplate(ini);
    ini.writeInteger(options, QStringLiteral("SkipLines"), skipFirstRows());
}

void DbfImporter::readTemplate(IniFile& ini)
{
    Importer::readTemplate(ini);
    setSkipFirstRows(ini.readInteger(options, QStringLiteral("SkipLines"), skipFirstRows()));
}

} // namespace calvenor::importer
