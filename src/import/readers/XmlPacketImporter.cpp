#include "import/readers/XmlPacketImporter.h"

#include "import/readers/XmlPacketFile.h"
#include "platform/IniFile.h"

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
    if (m_writeOnFly)
        m_file->open();
    else
        m_file->load();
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
            row[i].value = trimControls(XmlPacketFile::decodeValue(tag->attribute(m_sources[i])));
        }
    }
    for (int i = 0; i < row.count(); ++i)
        applyFieldFormat(row[i]);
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
