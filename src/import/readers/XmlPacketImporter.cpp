#include "import/readers/XmlPacketImporter.h"

#include "import/ImportConversions.h"
#include "import/ImportFormats.h"
#include "import/readers/XmlPacketFile.h"
#include "platform/IniFile.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>

namespace calvenor::importer {

namespace {

const QString options = QStringLiteral("XML_OPTIONS");

} // namespace

XmlPacketImporter::XmlPacketImporter(QObject* parent) : Importer(parent) {}

XmlPacketImporter::~XmlPacketImporter() = default;

void XmlPacketImporter::prepareImport()
{
    m_file = std::make_unique<XmlPacketFile>(fileName());
    m_row.reset();
    m_kinds.clear();
    if (m_writeOnFly) {
        m_file->open();
    } else {
        m_file->load();
        if (const XmlTag* fields = m_file->fieldsTag()) {
            for (const auto& field : fields->children)
                noteField(*field);
        }
    }
    setTotalRows(m_writeOnFly ? 0 : m_file->rowCount());
    Importer::prepareImport();
}

void XmlPacketImporter::openSource()
{
    m_rowIndex = 0;
    m_sources.clear();
    ImportRow& row = importRow();
    for (int i = 0; i < row.count(); ++i) {
        QString source;
        for (const QString& line : map()) {
            if (mapName(line).trimmed().compare(row[i].name, Qt::CaseInsensitive) == 0) {
                source = mapValue(line).trimmed();
                break;
            }
        }
        m_sources.append(source);
    }
}

bool XmlPacketImporter::hasMoreRows()
{
    if (!m_writeOnFly)
        return m_rowIndex < m_file->rowCount();
    m_row.reset();
    while (!m_file->atEnd()) {
        // The elements open around a tag that readNextTag hands out, before the tag itself.
        const QStringList around = m_file->openElements();
        std::unique_ptr<XmlTag> tag = m_file->readNextTag();
        if (!tag)
            continue;
        if (around.size() == 3 &&
            around[2].compare(QLatin1String("FIELDS"), Qt::CaseInsensitive) == 0) {
            noteField(*tag);
            continue;
        }
        if (around.size() == 2 &&
            around[0].compare(QLatin1String("DATAPACKET"), Qt::CaseInsensitive) == 0 &&
            around[1].compare(QLatin1String("ROWDATA"), Qt::CaseInsensitive) == 0) {
            m_row = std::move(tag);
            return true;
        }
    }
    return false;
}

bool XmlPacketImporter::skipCurrentRow()
{
    return m_rowIndex < skipFirstRows();
}

const XmlTag* XmlPacketImporter::currentRow() const
{
    if (m_writeOnFly)
        return m_row.get();
    const XmlTag* rows = m_file->rowDataTag();
    if (!rows || m_rowIndex < 0 || m_rowIndex >= int(rows->children.size()))
        return nullptr;
    return rows->children[size_t(m_rowIndex)].get();
}

void XmlPacketImporter::fillRow()
{
    ImportRow& row = importRow();
    row.clearValues();
    const XmlTag* tag = currentRow();
    if (tag) {
        for (int i = 0; i < row.count() && i < m_sources.size(); ++i) {
            if (m_sources[i].isEmpty())
                continue;
            // An absent attribute is NULL; an empty one the empty text.
            if (!tag->hasAttribute(m_sources[i])) {
                row[i].isNull = true;
                continue;
            }
            row[i].value = trimControls(XmlPacketFile::decodeValue(tag->attribute(m_sources[i])));
            const ValueKind kind = m_kinds.value(m_sources[i].toLower(), ValueKind::Text);
            if (kind != ValueKind::Text && !row[i].value.isEmpty())
                takePacketValue(kind, row[i]);
        }
    }
    for (int i = 0; i < row.count(); ++i)
        applyFieldFormat(row[i]);
}

void XmlPacketImporter::noteField(const XmlTag& field)
{
    const QString name =
        XmlPacketFile::decodeValue(!field.attribute(QStringLiteral("attrname")).isEmpty()
                                       ? field.attribute(QStringLiteral("attrname"))
                                       : field.attribute(QStringLiteral("FieldName")));
    // "fieldtype" and "FieldType" are one attribute name, ignoring case.
    const QString type = field.attribute(QStringLiteral("fieldtype")).toLower();
    ValueKind kind = ValueKind::Text;
    if (type == QLatin1String("date"))
        kind = ValueKind::Date;
    else if (type == QLatin1String("datetime") || type == QLatin1String("sqldatetime"))
        kind = ValueKind::DateTime;
    else if (type == QLatin1String("time"))
        kind = ValueKind::Time;
    if (kind != ValueKind::Text && !name.isEmpty())
        m_kinds.insert(name.toLower(), kind);
}

void XmlPacketImporter::takePacketValue(ValueKind kind, ImportColumn& column)
{
    // yyyymmdd or yyyy-mm-dd; then, after T or a blank, hh:mm[:ss] with an optional fraction
    // (milliseconds written straight after the seconds in the packet form).
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(?:(\d{4})-?(\d{2})-?(\d{2}))?(?:(?:^|[T ])(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,]?(\d+))?)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(column.value);
    if (!m.hasMatch())
        return;
    const bool hasDate = m.hasCaptured(1);
    const bool hasTime = m.hasCaptured(4);
    const QDate date =
        hasDate ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                : QDate();
    const int msec = m.hasCaptured(7) ? m.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
    const QTime time =
        hasTime ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec)
                : QTime(0, 0);
    if ((hasDate && !date.isValid()) || !time.isValid())
        return;
    // A date field holds a date, a time field a time alone; a date-time field a date with or
    // without its time.
    if ((kind == ValueKind::Date || kind == ValueKind::DateTime) && !hasDate)
        return;
    if (kind == ValueKind::Time && (hasDate || !hasTime))
        return;
    column.value.clear();
    appendIsoDateTime(column.value, date, time, kind);
    column.kind = kind;
}

void XmlPacketImporter::nextRow()
{
    ++m_rowIndex;
}

void XmlPacketImporter::closeSource()
{
    commitOnClose();
}

void XmlPacketImporter::finishImport()
{
    m_row.reset();
    if (m_file)
        m_file->close();
    m_file.reset();
    Importer::finishImport();
}

void XmlPacketImporter::writeTemplate(IniFile& ini)
{
    Importer::writeTemplate(ini);
    ini.writeInteger(options, QStringLiteral("SkipLines"), skipFirstRows());
    ini.writeBool(options, QStringLiteral("WriteOnFly"), m_writeOnFly);
}

void XmlPacketImporter::readTemplate(IniFile& ini)
{
    Importer::readTemplate(ini);
    setSkipFirstRows(ini.readInteger(options, QStringLiteral("SkipLines"), skipFirstRows()));
    m_writeOnFly = ini.readBool(options, QStringLiteral("WriteOnFly"), m_writeOnFly);
}

} // namespace calvenor::importer
