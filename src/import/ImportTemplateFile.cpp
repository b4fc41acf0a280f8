// The importer's own sections of a template file.
#include "import/Importer.h"

#include "platform/IniFile.h"

namespace calvenor::importer {

namespace {

// These names form the layout shared by writeTemplate and readTemplate, so changing one makes
// existing templates lose that part on reading.
const QString Base = QStringLiteral("BASE");
const QString MapSection = QStringLiteral("MAP");
const QString BaseFormats = QStringLiteral("BASE_FORMATS");
const QString BooleanTrue = QStringLiteral("BOOLEAN_TRUE");
const QString BooleanFalse = QStringLiteral("BOOLEAN_FALSE");
const QString NullValues = QStringLiteral("NULL_VALUES");
const QString KeyColumns = QStringLiteral("KeyColumns");
// The destination column's name follows the prefix, so a column Price has its format in the
// section DATA_FORMATS_Price.
const QString DataFormats = QStringLiteral("DATA_FORMATS_");

// The INI reader trims values and drops one pair of enclosing quotes: such values are written
// inside one more pair, so they read back as written ("''" stays "''").
QString protect(const QString& value)
{
    // Both ends must carry the same quote, and the length test keeps a lone quote character from
    // counting as a pair. A single blank differs from its trimmed text, so a blank thousand
    // separator is written between quotes and survives the reader's trimming.
    const bool quoted = value.size() >= 2 &&
                        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
                        value.back() == value.front();
    if (quoted || value.trimmed() != value)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

void writeText(IniFile& ini, const QString& section, const QString& key, const QString& value)
{
    ini.writeString(section, key, protect(value));
}

// Stores a list as the keys of a section, with empty values; ini.keys() gives it back. The section
// is erased first, or texts since removed from the list would come back on reading.
void writeKeyList(IniFile& ini, const QString& section, const QStringList& texts)
{
    ini.eraseSection(section);
    for (const QString& t : texts)
        ini.writeString(section, t, QString());
}

// Reads an enum stored as its number, with `count` the number of values it has. Anything outside 0
// to count - 1 becomes 0: with a count of 5, a stored 4 is kept while 5 and -1 both give 0. The
// default passes through the same test.
template <typename Enum>
Enum readEnum(const IniFile& ini, const QString& section, const QString& key, int count,
              int defaultValue)
{
    const int v = ini.readInteger(section, key, defaultValue);
    return Enum(v >= 0 && v < count ? v : 0);
}

} // namespace

// Writes into whatever ini already holds: the map and the key lists are replaced as whole
// sections, while other settings overwrite just their own keys. No save() is called here, so that
// is left to the caller.
void Importer::writeTemplate(IniFile& ini)
{
    writeText(ini, Base, QStringLiteral("FileName"), m_fileName);
    // Without this, a column taken out of the map would keep its old line in the template.
    ini.eraseSection(MapSection);
    for (const QString& line : m_map)
        writeText(ini, MapSection, mapName(line), mapValue(line));

    writeText(ini, BaseFormats, QStringLiteral("DecimalSeparator"), m_formats.decimalSeparator);
    writeText(ini, BaseFormats, QStringLiteral("ThousandSeparator"), m_formats.thousandSeparator);
    writeText(ini, BaseFormats, QStringLiteral("ShortDateFormat"), m_formats.shortDateFormat);
    writeText(ini, BaseFormats, QStringLiteral("LongDateFormat"), m_formats.longDateFormat);
    writeText(ini, BaseFormats, QStringLiteral("ShortTimeFormat"), m_formats.shortTimeFormat);
    writeText(ini, BaseFormats, QStringLiteral("LongTimeFormat"), m_formats.longTimeFormat);
    writeKeyList(ini, BooleanTrue, m_formats.booleanTrue);
    writeKeyList(ini, BooleanFalse, m_formats.booleanFalse);
    writeKeyList(ini, NullValues, m_formats.nullValues);

    for (const FieldFormat& f : m_fieldFormats.items()) {
        // A format without a field name belongs to no destination column, and its section would be
        // the bare prefix.
        const QString name = f.fieldName.trimmed();
        if (name.isEmpty())
            continue;
        const QString section = DataFormats + name;
        ini.writeInteger(section, QStringLiteral("GeneratorValue"), f.generatorValue);
        ini.writeInteger(section, QStringLiteral("GeneratorStep"), f.generatorStep);
        // Enums are stored by number, so reordering the values of QuoteAction, CharCase or CharSet
        // changes what existing templates mean.
        ini.writeInteger(section, QStringLiteral("QuoteAction"), int(f.quoteAction));
        ini.writeInteger(section, QStringLiteral("CharCase"), int(f.charCase));
        ini.writeInteger(section, QStringLiteral("CharSet"), int(f.charSet));
        writeText(ini, section, QStringLiteral("ConstantValue"), f.constantValue);
        writeText(ini, section, QStringLiteral("NullValue"), f.nullValue);
        writeText(ini, section, QStringLiteral("DefaultValue"), f.defaultValue);
        writeText(ini, section, QStringLiteral("LeftQuote"), f.leftQuote);
        writeText(ini, section, QStringLiteral("RightQuote"), f.rightQuote);
    }

    ini.writeBool(Base, QStringLiteral("CommitAfterDone"), m_commitAfterDone);
    ini.writeBool(Base, QStringLiteral("EnableErrorLog"), m_errorLog);
    ini.writeBool(Base, QStringLiteral("RewriteErrorLogFile"), m_rewriteErrorLogFile);
    ini.writeBool(Base, QStringLiteral("ShowErrorLog"), m_showErrorLog);
    ini.writeInteger(Base, QStringLiteral("CommitRecCount"), m_commitRecCount);
    ini.writeInteger(Base, QStringLiteral("ImportRecCount"), m_importRecCount);
    ini.writeInteger(Base, QStringLiteral("ImportDestination"), int(m_importDestination));
    ini.writeInteger(Base, QStringLiteral("ImportMode"), int(m_importMode));
    ini.writeInteger(Base, QStringLiteral("GridCaptionRow"), m_gridCaptionRow);
    ini.writeInteger(Base, QStringLiteral("GridStartRow"), m_gridStartRow);
    writeText(ini, Base, QStringLiteral("ErrorLogFileName"), m_errorLogFileName);
    writeKeyList(ini, KeyColumns, m_keyColumns);
}

// Replaces the map, the field formats and the key lists, while most single settings keep their
// present value when the template lacks them. The destination must be set up before the call,
// because field formats are looked up through its columns.
void Importer::readTemplate(IniFile& ini)
{
    if (ini.hasKey(Base, QStringLiteral("FileName")))
        setFileName(ini.readString(Base, QStringLiteral("FileName")));

    m_map.clear();
    for (const QString& key : ini.keys(MapSection)) {
        const QString value = ini.readString(MapSection, key);
        // The key and value are joined into the "name=value" form that writeTemplate takes apart
        // with mapName and mapValue. A name without a value maps nothing and is left out.
        if (!value.isEmpty())
            m_map.append(key + QLatin1Char('=') + value);
    }

    // A separator is one character, so only the first one of the stored text counts. An empty text
    // has no first character and leaves the current separator in place.
    auto separator = [&](const QString& key, QChar current) {
        const QString v = ini.readString(BaseFormats, key);
        return v.isEmpty() ? current : v[0];
    };
    auto text = [&](const QString& key, const QString& current) {
        return ini.readString(BaseFormats, key, current);
    };
    m_formats.decimalSeparator =
        separator(QStringLiteral("DecimalSeparator"), m_formats.decimalSeparator);
    m_formats.thousandSeparator =
        separator(QStringLiteral("ThousandSeparator"), m_formats.thousandSeparator);
    m_formats.shortDateFormat = text(QStringLiteral("ShortDateFormat"), m_formats.shortDateFormat);
    m_formats.longDateFormat = text(QStringLiteral("LongDateFormat"), m_formats.longDateFormat);
    m_formats.shortTimeFormat = text(QStringLiteral("ShortTimeFormat"), m_formats.shortTimeFormat);
    m_formats.longTimeFormat = text(QStringLiteral("LongTimeFormat"), m_formats.longTimeFormat);
    // These lists are taken over as they stand in the template and not merged with the current
    // ones.
    m_formats.booleanTrue = ini.keys(BooleanTrue);
    m_formats.booleanFalse = ini.keys(BooleanFalse);
    m_formats.nullValues = ini.keys(NullValues);

    m_fieldFormats.clear();
    // The search goes from the destination's columns to the sections, not the other way round, so
    // a format stored for a column this destination lacks is ignored.
    const int columns = destinationColumnCount();
    for (int i = 0; i < columns; ++i) {
        const QString name = destinationColumnName(i);
        const QString section = DataFormats + name;
        // writeTemplate puts the generator numbers into each section it makes, even when they are
        // 0, so a section without keys means that no format was stored for the column.
        if (ini.keys(section).isEmpty())
            continue;
        FieldFormat& f = m_fieldFormats.add();
        f.fieldName = name;
        f.generatorValue = ini.readInteger(section, QStringLiteral("GeneratorValue"), 0);
        f.generatorStep = ini.readInteger(section, QStringLiteral("GeneratorStep"), 0);
        // The count passed must follow the enum: a value added to QuoteAction without raising the
        // 3 would be read back as 0.
        f.quoteAction = readEnum<QuoteAction>(ini, section, QStringLiteral("QuoteAction"), 3, 0);
        f.charCase = readEnum<CharCase>(ini, section, QStringLiteral("CharCase"), 5, 0);
        f.charSet = readEnum<CharSet>(ini, section, QStringLiteral("CharSet"), 3, 0);
        f.constantValue = ini.readString(section, QStringLiteral("ConstantValue"));
        f.nullValue = ini.readString(section, QStringLiteral("NullValue"));
        f.defaultValue = ini.readString(section, QStringLiteral("DefaultValue"));
        f.leftQuote = ini.readString(section, QStringLiteral("LeftQuote"));
        f.rightQuote = ini.readString(section, QStringLiteral("RightQuote"));
    }

    m_commitAfterDone = ini.readBool(Base, QStringLiteral("CommitAfterDone"), m_commitAfterDone);
    m_errorLog = ini.readBool(Base, QStringLiteral("EnableErrorLog"), m_errorLog);
    m_rewriteErrorLogFile =
        ini.readBool(Base, QStringLiteral("RewriteErrorLogFile"), m_rewriteErrorLogFile);
    m_showErrorLog = ini.readBool(Base, QStringLiteral("ShowErrorLog"), m_showErrorLog);
    m_commitRecCount = ini.readInteger(Base, QStringLiteral("CommitRecCount"), m_commitRecCount);
    m_importRecCount = ini.readInteger(Base, QStringLiteral("ImportRecCount"), m_importRecCount);
    // Unlike the settings above, the destination kind and the import mode fall back to 0 when the
    // key is missing, not to their current value; the two grid rows fall back to -1.
    m_importDestination =
        readEnum<DestinationKind>(ini, Base, QStringLiteral("ImportDestination"), 5, 0);
    m_importMode = readEnum<ImportMode>(ini, Base, QStringLiteral("ImportMode"), 6, 0);
    m_gridCaptionRow = ini.readInteger(Base, QStringLiteral("GridCaptionRow"), -1);
    m_gridStartRow = ini.readInteger(Base, QStringLiteral("GridStartRow"), -1);
    m_errorLogFileName =
        ini.readString(Base, QStringLiteral("ErrorLogFileName"), m_errorLogFileName);
    m_keyColumns = ini.keys(KeyColumns);
}

} // namespace calvenor::importer
