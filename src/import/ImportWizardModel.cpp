/*
 * Keeps the state behind a step-by-step import dialog: the source file and type, a column map per
 * source type, the formats and the options of the last page. The constructor fills it from
 * settings, the pages or loadTemplate change it, saveTemplate writes it out, and createImporter
 * turns it into a configured importer. m_sourceChanged and m_accessChanged mark what has to be
 * read again. Order matters, since a new file name drops the Excel ranges and new Access fields
 * drop the Access map. checkTextEncoding works on a file alone, without the model.
 */
#include "import/ImportWizardModel.h"

#include "import/ImportConstants.h"
#include "import/ImportTexts.h"
#include "import/readers/AccessImporter.h"
#include "import/readers/DbfImporter.h"
#include "import/readers/XmlPacketImporter.h"
#include "import/readers/TextImporter.h"
#include "import/readers/xls/XlsImporter.h"

#include "platform/IniFile.h"
#include "platform/TextTable.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cstring>

namespace calvenor::importer {

namespace {

// saveTemplate and loadTemplate share these names. Each source type has its own map section, so a
// template holds only the map of the type it was saved with.
const QString FirstStep = QStringLiteral("FIRST_STEP");
const QString TxtMap = QStringLiteral("TXT_MAP");
const QString AsciiOptions = QStringLiteral("ASCII_OPTIONS");
const QString CsvMap = QStringLiteral("CSV_MAP");
const QString DbfOptions = QStringLiteral("DBF_OPTIONS");
const QString DbfMap = QStringLiteral("DBF_MAP");
const QString XlsMap = QStringLiteral("XLS_MAP");
const QString XlsOptions = QStringLiteral("XLS_OPTIONS");
const QString CsvOptions = QStringLiteral("CSV_OPTIONS");
const QString XmlOptions = QStringLiteral("XML_OPTIONS");
const QString XmlMap = QStringLiteral("XML_MAP");
const QString AccessOptions = QStringLiteral("ACCESS_OPTIONS");
const QString AccessSql = QStringLiteral("ACCESS_SQL");
const QString AccessMap = QStringLiteral("ACCESS_MAP");
const QString BaseFormatsSection = QStringLiteral("BASE_FORMATS");
const QString BooleanTrueSection = QStringLiteral("BOOLEAN_TRUE");
const QString BooleanFalseSection = QStringLiteral("BOOLEAN_FALSE");
const QString NullValuesSection = QStringLiteral("NULL_VALUES");
const QString LastStep = QStringLiteral("LAST_STEP");
const QString KeyColumnsSection = QStringLiteral("KeyColumns");
// Both prefixes are followed by the field name in upper case, and the second one also by the
// replacement's number. Each is 13 characters long, and loadTemplate counts on that when it cuts
// the name out of a section.
const QString DataFormatsPrefix = QStringLiteral("DATA_FORMATS_");
const QString ReplacementsPrefix = QStringLiteral("REPLACEMENTS_");

// Blank or unreadable text counts as 0. The tests for "greater than 0" on lengths and CSV columns
// therefore treat empty, wrong and zero entries alike, as not mapped.
int toInt(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Tells an unreadable text from a real 0, which the fixed-width page needs because 0 is a valid
// position. On failure `value` is set to 0 and does not keep its old content.
bool toInt(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

// The reader keeps values as written, but drops one pair of enclosing quotes and trims: such
// values are written inside one more pair.
QString protect(const QString& value)
{
    // The two ends must be the same quote character, and a lone one does not count as a pair. The
    // value 'x' is written as "'x'", of which the reader drops just the outer pair.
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

// Stores each text as a key without a value. The section is not erased here because saveTemplate
// empties the whole file first. Blank texts are left out, as they would make a key without a name.
void writeKeyList(IniFile& ini, const QString& section, const QStringList& texts)
{
    for (const QString& t : texts) {
        if (!t.trimmed().isEmpty())
            ini.writeString(section, t, QString());
    }
}

QString upperName(const QString& name)
{
    return name.toUpper();
}

} // namespace

// --- sources ------------------------------------------------------------------------------

const QList<SourceInfo>& sourceTable()
{
    // The rows must stand in the order of the SourceType values, because sourceInfo uses the type
    // as an index. The same order decides which source selectFirstSource prefers when several are
    // allowed.
    static const QList<SourceInfo> table = {
        {SourceType::Excel, "rbtXLS", "wizard.source.xls", ".xls", "wizard.filter.xls", true},
        {SourceType::Dbf, "rbtDBF", "wizard.source.dbf", ".dbf", "wizard.filter.dbf", true},
        {SourceType::Xml, "rbtXML", "wizard.source.xml", ".xml", "wizard.filter.xml", true},
        {SourceType::Text, "rbtTXT", "wizard.source.txt", ".txt", "wizard.filter.txt", true},
        {SourceType::Csv, "rbtCSV", "wizard.source.csv", ".csv", "wizard.filter.csv", true},
        {SourceType::Access, "rbtAccess", "wizard.source.access", ".mdb", "wizard.filter.access",
         true},
    };
    return table;
}

const SourceInfo& sourceInfo(SourceType type)
{
    // There is no range check here, so a number from outside must be checked before it is cast to
    // a SourceType, as loadTemplate does.
    return sourceTable()[int(type)];
}

ImportWizardSettings::ImportWizardSettings() = default;

// Placeholders are handled only when arguments are given. Without any, the text is returned as
// stored, so a "%%" in it stays doubled.
QString wizardText(const char* id, const QStringList& args)
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("import"));
    const QString text = table.text(QString::fromLatin1(id));
    return args.isEmpty() ? text : formatText(text, args);
}

// --- the model ----------------------------------------------------------------------------

ImportWizardModel::ImportWizardModel(ImportWizardSettings& settings,
                                     const QStringList& destinationColumns)
    : m_settings(settings), m_columns(destinationColumns), m_comma(localeListSeparator())
{
    // The file name has to be in place before selectFirstSource runs at the end, as that gives it
    // the extension of the chosen source.
    setSourceFileName(settings.fileName);
    m_goToLastPage = settings.goToLastPage;
    m_autoSaveTemplate = settings.autoSaveTemplate;
    // Each destination column starts out unmapped on the three pages that map by name.
    dbf.clear(m_columns);
    xml.clear(m_columns);
    access.clear(m_columns);
    for (const QString& c : m_columns) {
        // These lists get one entry per destination column in the order of m_columns, and the row
        // numbers passed in by the pages index them directly.
        textFields.append({c, {}, {}});
        excelFields.append({c, {}});
        csvFields.append({c, {}});
        FieldFormat f;
        f.fieldName = c;
        const int k = settings.fieldFormats.indexByName(c);
        // Settings are matched to columns by name. A column without an entry in the settings gets
        // a default format, so dataFormats has an entry for each column, and a format for a column
        // the destination lacks is not taken over.
        if (k >= 0) {
            const FieldFormat& from = settings.fieldFormats[k];
            f.generatorValue = from.generatorValue;
            f.generatorStep = from.generatorStep;
            f.constantValue = from.constantValue;
            f.nullValue = from.nullValue;
            f.defaultValue = from.defaultValue;
            f.quoteAction = from.quoteAction;
            f.leftQuote = from.leftQuote;
            f.rightQuote = from.rightQuote;
            f.charCase = from.charCase;
            f.charSet = from.charSet;
        }
        dataFormats.append(f);
    }
    fillKeyColumns(settings.keyColumns);
    baseFormats = settings.formats;
    commitAfterDone = settings.commitAfterDone;
    commitRecCount = settings.commitRecCount;
    // Goes through the setter so that importAllRecords follows the count.
    setImportRecCount(settings.importRecCount);
    closeAfterImport = settings.closeAfterImport;
    errorLog = settings.errorLog;
    errorLogFileName = settings.errorLogFileName;
    rewriteErrorLogFile = settings.rewriteErrorLogFile;
    // Must come after errorLog is set, because showing the log cannot be switched on while
    // errorLog is false.
    setShowErrorLog(settings.showErrorLog);
    addType = settings.addType;
    importMode = settings.importMode;
    selectFirstSource();
    // Set here as well, so the first page reads the file even when no source is enabled and
    // selectFirstSource has changed nothing.
    m_sourceChanged = true;
}

// A source needs both: the caller must allow it in the settings and its reader must be marked
// ready in the table.
bool ImportWizardModel::isSourceEnabled(SourceType type) const
{
    return m_settings.allowedImports.contains(type) && sourceInfo(type).readerReady;
}

// Takes the first enabled source in table order. When none is enabled, the type and the file name
// stay as they are.
void ImportWizardModel::selectFirstSource()
{
    for (const SourceInfo& s : sourceTable()) {
        if (isSourceEnabled(s.type)) {
            // The file name takes the source's extension even when the source stays the same.
            m_importType = s.type;
            changeExtension();
            m_sourceChanged = true;
            return;
        }
    }
}

void ImportWizardModel::setImportType(SourceType type)
{
    // Asking for the current type is a quick way out only while that type is enabled. Otherwise
    // the call goes on to the check below and throws, so a disabled type is not accepted merely
    // because it was already selected.
    if (type == m_importType && isSourceEnabled(type))
        return;
    if (!isSourceEnabled(type))
        throw ImportError(wizardText("wizard.unknownSource"));
    m_importType = type;
    changeExtension();
    m_sourceChanged = true;
}

// Replaces the last suffix of the file name or adds one where there is none; the file itself is
// not touched. For a DBF source "sales.v2.xls" loses the 4 characters of ".xls" and becomes
// "sales.v2.dbf", and "sales" becomes "sales.dbf". A name that changes here also loses its Excel
// ranges through setSourceFileName.
void ImportWizardModel::changeExtension()
{
    if (!m_settings.autoChangeExtension || m_sourceFileName.isEmpty())
        return;
    const QFileInfo info(m_sourceFileName);
    const QString ext = QString::fromLatin1(sourceInfo(m_importType).extension);
    QString name = m_sourceFileName;
    const QString suffix = info.suffix();
    if (!suffix.isEmpty())
        name.chop(suffix.size() + 1);
    setSourceFileName(name + ext);
}

// Returns true when the name really changed. Names are compared without regard to case, so one
// that differs only in case keeps the old spelling and resets nothing.
bool ImportWizardModel::setSourceFileName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.compare(m_sourceFileName, Qt::CaseInsensitive) == 0)
        return false;
    m_sourceFileName = trimmed;
    m_sourceChanged = true;
    // Ranges and skipped rows and columns were chosen by looking at the old file and mean nothing
    // for another one.
    clearExcelRanges();
    excelSkipRows = 0;
    excelSkipCols = 0;
    return true;
}

// CSV columns are kept as numbers that count the fields of a split line. Another separator or
// quote splits the lines differently, so the old numbers could point at other data and are
// dropped.
void ImportWizardModel::resetSourcePages()
{
    for (CsvField& f : csvFields)
        f.column.clear();
    m_sourceChanged = true;
}

void ImportWizardModel::setComma(QChar c)
{
    // Setting the same separator again must not reach resetSourcePages, or it would throw away the
    // column numbers already assigned.
    if (c == m_comma)
        return;
    m_comma = c;
    resetSourcePages();
}

void ImportWizardModel::setQuote(QChar c)
{
    if (c == m_quote)
        return;
    m_quote = c;
    resetSourcePages();
}

// Tab and blank are shown as words, as they would be invisible in a list. Other characters go
// through charToDisplay, so ";" stays ";" and code 0 shows as "#0". Templates use charToDisplay
// directly and store a tab as "#9".
QString ImportWizardModel::commaDisplay(QChar c)
{
    if (c == QLatin1Char('\t'))
        return QStringLiteral("TAB");
    if (c == QLatin1Char(' '))
        return QStringLiteral("SPACE");
    return charToDisplay(c);
}

// The two words must be tested first: displayToChar returns the fallback for any longer text that
// does not begin with "#".
QChar ImportWizardModel::commaFromDisplay(const QString& text, QChar fallback)
{
    if (text.compare(QLatin1String("TAB"), Qt::CaseInsensitive) == 0)
        return QLatin1Char('\t');
    if (text.compare(QLatin1String("SPACE"), Qt::CaseInsensitive) == 0)
        return QLatin1Char(' ');
    return displayToChar(text, fallback);
}

// A new encoding only asks for the source to be read again. Unlike setComma and setQuote it keeps
// the CSV column numbers, as the separators stay the same.
void ImportWizardModel::setEncoding(const QString& name)
{
    if (name.compare(m_encoding, Qt::CaseInsensitive) == 0)
        return;
    m_encoding = name;
    m_sourceChanged = true;
}

QStringList ImportWizardModel::encodings()
{
    QStringList out{QStringLiteral("UTF-8")};
    for (int cp : {1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 874}) {
        const QString name = QStringLiteral("windows-%1").arg(cp);
        // Qt's support for these code pages differs between systems, so a name is offered only
        // when a decoder can be made for it here. UTF-8 is listed in any case.
        QStringDecoder probe(name.toLatin1().constData());
        if (probe.isValid())
            out.append(name);
    }
    return out;
}

// Written to the settings as well as to the model, so the choice is found in the settings after
// the dialog. The same holds for setAutoSaveTemplate.
void ImportWizardModel::setGoToLastPage(bool on)
{
    m_goToLastPage = on;
    m_settings.goToLastPage = on;
}

void ImportWizardModel::setAutoSaveTemplate(bool on)
{
    m_autoSaveTemplate = on;
    m_settings.autoSaveTemplate = on;
}

QString ImportWizardModel::caption() const
{
    QString c = wizardText("wizard.caption");
    if (!m_sourceFileName.isEmpty())
        c += QStringLiteral(" - ") + wizardText("wizard.importFrom") + QLatin1Char(' ') +
             QFileInfo(m_sourceFileName).fileName();
    return c;
}

// --- steps --------------------------------------------------------------------------------

void ImportWizardModel::checkSourceStep() const
{
    // The checks run from the file to the destination and the first failure is the one reported: a
    // missing file, then an extension that does not fit the chosen type, then a closed
    // destination.
    if (!QFileInfo(m_sourceFileName).isFile())
        throw ImportError(importText(ids::FileDoesNotExist, {m_sourceFileName}));
    const QString ext = QStringLiteral(".") + QFileInfo(m_sourceFileName).suffix().toLower();
    static const QStringList known = {QStringLiteral(".xls"), QStringLiteral(".mdb"),
                                      QStringLiteral(".dbf"), QStringLiteral(".db"),
                                      QStringLiteral(".xml"), QStringLiteral(".txt"),
                                      QStringLiteral(".csv")};
    const QString own = QString::fromLatin1(sourceInfo(m_importType).extension);
    // Access 2007 and later write ".accdb".
    const bool accessFile = m_importType == SourceType::Access && ext == QLatin1String(".accdb");
    // The extension must be that of the chosen type, so "data.txt" is refused while CSV is
    // selected, although a text reader handles both. Case does not matter, since the suffix was
    // lowered above.
    if (!accessFile && (!known.contains(ext) || ext != own))
        throw ImportError(wizardText("wizard.wrongFileType", {own}));
    if (!m_destinationActive)
        throw ImportError(wizardText("wizard.destinationClosed"));
}

void ImportWizardModel::setStep(int n)
{
    if (n == m_step)
        return;
    // The source is checked on each entry to step 1, also when coming back from a later step. The
    // check throws before m_step is changed, so a failure leaves the dialog where it was.
    if (n == 1)
        checkSourceStep();
    m_step = n;
}

// One mapped column is enough for any source type. Fixed-width fields count by their length alone,
// because position 0 is valid.
bool ImportWizardModel::mapReady() const
{
    if (m_importType == SourceType::Text) {
        for (const TextField& f : textFields) {
            if (toInt(f.length) > 0)
                return true;
        }
        return false;
    }
    // Without a CSV column above 0 the code falls through the tests for the other types, none of
    // which match, to the final false.
    if (m_importType == SourceType::Csv) {
        for (const CsvField& f : csvFields) {
            if (toInt(f.column) > 0)
                return true;
        }
    }
    if (m_importType == SourceType::Dbf)
        return !dbf.map.isEmpty();
    if (m_importType == SourceType::Excel)
        return excelHasRanges();
    if (m_importType == SourceType::Xml)
        return !xml.map.isEmpty();
    if (m_importType == SourceType::Access)
        return !access.map.isEmpty();
    return false;
}

bool ImportWizardModel::nextEnabled() const
{
    switch (m_step) {
    case 0:
        // A CSV source also needs a separator: with code 0 splitDelimitedLine returns without
        // giving any fields.
        return !m_sourceFileName.isEmpty() &&
               (m_importType != SourceType::Csv || m_comma.unicode() != 0);
    case 1:
        // Access has one step more than the others. Its step 1 chooses the table or query and step
        // 2 maps the fields, whereas the other sources already map at step 1.
        return m_importType == SourceType::Access ? accessSourceReady() : mapReady();
    case 2:
        return m_importType == SourceType::Access ? mapReady() : true;
    case 3:
        // For the other sources step 3 is the last one; for Access one more follows.
        return m_importType == SourceType::Access;
    default:
        return false;
    }
}

// The import can start from the mapping step on, which is step 2 for Access and step 1 otherwise.
// Only on that step is the map tested; on later steps the step number alone decides.
bool ImportWizardModel::okEnabled() const
{
    if (m_importType == SourceType::Access)
        return m_step > 2 || (m_step == 2 && mapReady());
    if (m_step == 1)
        return mapReady();
    return m_step > 1;
}

QString ImportWizardModel::stepLabel(int step) const
{
    return wizardText("wizard.step", {QString::number(step), QString::number(lastStep())});
}

// --- fixed-width page ---------------------------------------------------------------------

void ImportWizardModel::setTextSelection(int row, int position, int size)
{
    if (row < 0 || row >= textFields.size())
        return;
    TextField& f = textFields[row];
    // A negative position or size means that nothing is selected and unmaps the row. A size of 0
    // is stored, but mapReady and buildMap do not count it as a mapping.
    if (position < 0 || size < 0) {
        f.position.clear();
        f.length.clear();
    } else {
        f.position = QString::number(position);
        f.length = QString::number(size);
    }
}

void ImportWizardModel::textBreakRemoved(int column)
{
    for (TextField& f : textFields) {
        int p = 0;
        int l = 0;
        // An unmapped field has blank texts, which fail here. Without this test it would count as
        // position 0 and length 0 and react to a break at column 0.
        if (!toInt(f.position, p) || !toInt(f.length, l))
            continue;
        // A field touches a break with its start or its end: position 5 with length 3 lies between
        // the breaks 5 and 8, and removing either one clears the field.
        if (p == column || p + l == column) {
            f.position.clear();
            f.length.clear();
        }
    }
}

// Lets the mapped fields follow a break that was dragged. When the end of a field moves, its start
// stays and the length is worked out anew: position 5 with length 3 ends at 8, and moving that
// break to 10 gives length 5.
void ImportWizardModel::textBreakMoved(int from, int to)
{
    for (TextField& f : textFields) {
        int p = 0;
        int l = 0;
        if (!toInt(f.position, p) || !toInt(f.length, l))
            continue;
        if (p == from)
            f.position = QString::number(to);
        else if (p + l == from)
            f.length = QString::number(to - p);
    }
}

void ImportWizardModel::clearTextFields()
{
    for (TextField& f : textFields) {
        f.position.clear();
        f.length.clear();
    }
}

// Applies the fixed-width map of a template that loadTemplate has only noted by its path. Returns
// the start and end column of each applied field, so "10;5" yields 10 and 15; the list is neither
// sorted nor freed of duplicates.
QList<int> ImportWizardModel::applyTextTemplate()
{
    QList<int> breaks;
    if (textTemplatePath.isEmpty())
        return breaks;
    IniFile ini(textTemplatePath);
    // Forgotten at once, so the template is applied a single time and a later call does not
    // overwrite what the user has changed since.
    textTemplatePath.clear();
    // Accepts blanks around the numbers and one more semicolon at the end, so " 10 ; 5 ;" reads as
    // position 10 and length 5.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(-?\\d+)\\s*;\\s*(-?\\d+)\\s*;?\\s*$"));
    for (const QString& key : ini.keys(TxtMap)) {
        // A value that is not "position;length" is skipped.
        const QRegularExpressionMatch m = pattern.match(ini.readString(TxtMap, key));
        if (!m.hasMatch())
            continue;
        for (TextField& f : textFields) {
            if (f.name.compare(key, Qt::CaseInsensitive) == 0) {
                const int p = m.captured(1).toInt();
                const int l = m.captured(2).toInt();
                f.position = QString::number(p);
                f.length = QString::number(l);
                breaks << p << p + l;
                break;
            }
        }
    }
    textSkipLines = ini.readInteger(AsciiOptions, QStringLiteral("SkipLines"), 0);
    // Assigned directly and not through setEncoding, so this does not mark the source as changed.
    if (ini.hasKey(AsciiOptions, QStringLiteral("Encoding")))
        m_encoding = ini.readString(AsciiOptions, QStringLiteral("Encoding"));
    return breaks;
}

// --- CSV page -----------------------------------------------------------------------------

void ImportWizardModel::csvColumnClicked(int row, int column)
{
    if (row < 0 || row >= csvFields.size() || column < 0)
        return;
    CsvField& f = csvFields[row];
    // The grid counts columns from 0 while the map counts from 1, which leaves 0 free for "not
    // mapped". A click on column 2 stores "3", and a second click on the same column clears it
    // again.
    const QString number = QString::number(column + 1);
    if (toInt(f.column) == column + 1)
        f.column.clear();
    else
        f.column = number;
}

// Pairs fields and grid columns by position and ignores the names. With 3 grid columns and 5
// fields, the fields get "1", "2" and "3" and the last two are cleared, including any number they
// had before.
void ImportWizardModel::csvAutoFill(int gridColumns)
{
    for (int i = 0; i < csvFields.size(); ++i)
        csvFields[i].column = gridColumns > i ? QString::number(i + 1) : QString();
}

void ImportWizardModel::clearCsvFields()
{
    for (CsvField& f : csvFields)
        f.column.clear();
}

// --- formats ------------------------------------------------------------------------------

ImportWizardModel::TuningEnables ImportWizardModel::tuningEnables(const FieldFormat& f)
{
    // The parts of a format exclude one another, and a part is enabled only while its rivals are
    // unused. A constant "X" turns off the generator and the null and default values but leaves
    // the quotes and case available. A generator step other than 0 turns off everything except the
    // generator itself.
    TuningEnables e;
    const bool noStep = f.generatorStep == 0;
    e.generator = f.constantValue.isEmpty() && f.nullValue.isEmpty() && f.defaultValue.isEmpty() &&
                  f.leftQuote.isEmpty() && f.rightQuote.isEmpty() &&
                  f.quoteAction == QuoteAction::None && f.charCase == CharCase::None &&
                  f.charSet == CharSet::None;
    e.constant = noStep && f.nullValue.isEmpty() && f.defaultValue.isEmpty();
    e.nullAndDefault = noStep && f.constantValue.isEmpty();
    e.quotesAndCase = noStep;
    return e;
}

// --- last page ----------------------------------------------------------------------------

void ImportWizardModel::setImportRecCount(int n)
{
    importRecCount = n;
    // A count of 0 stands for no limit. Setting importRecCount directly would leave this flag
    // behind, so a new count has to come through here.
    importAllRecords = n == 0;
}

void ImportWizardModel::setShowErrorLog(bool on)
{
    // The log cannot be shown when none is kept, so switching this on is ignored while errorLog is
    // false. Switching it off works at any time.
    if (on && !errorLog)
        return;
    m_showErrorLog = on;
}

// Splits the destination's columns into the chosen keys and the rest. The keys follow the order of
// `names` but take the destination's spelling, and a name the destination lacks is dropped. The
// remaining columns keep the destination's order.
void ImportWizardModel::fillKeyColumns(const QStringList& names)
{
    keyColumns.clear();
    availableColumns.clear();
    for (const QString& name : names) {
        for (const QString& c : m_columns) {
            if (c.compare(name, Qt::CaseInsensitive) == 0) {
                keyColumns.append(c);
                break;
            }
        }
    }
    for (const QString& c : m_columns) {
        if (!names.contains(c, Qt::CaseInsensitive))
            availableColumns.append(c);
    }
}

// --- the run ------------------------------------------------------------------------------

QStringList ImportWizardModel::buildMap() const
{
    QStringList map;
    // Keeps one line per column: a second value for the same name replaces the first one in its
    // place. The "=" belongs to the prefix, so "Name" does not match a line that begins with
    // "NameExt=".
    auto set = [&map](const QString& name, const QString& value) {
        const QString prefix = name + QLatin1Char('=');
        for (QString& line : map) {
            if (line.startsWith(prefix)) {
                line = prefix + value;
                return;
            }
        }
        map.append(prefix + value);
    };
    if (m_importType == SourceType::Text) {
        for (const TextField& f : textFields) {
            // The value is "position;length", for example "10;5". This is the form that
            // saveTemplate stores and applyTextTemplate reads.
            if (toInt(f.length) > 0)
                set(f.name, f.position.trimmed() + QLatin1Char(';') + f.length.trimmed());
        }
    } else if (m_importType == SourceType::Csv) {
        for (const CsvField& f : csvFields) {
            const int n = toInt(f.column);
            // The number is written anew from its parsed value, so an entry typed as " 03 "
            // reaches the importer as "3".
            if (n > 0)
                set(f.name, QString::number(n));
        }
    } else if (m_importType == SourceType::Dbf) {
        for (const SourceFieldMap::Pair& p : dbf.map)
            set(p.column, p.field);
    } else if (m_importType == SourceType::Excel) {
        for (const ExcelField& f : excelFields) {
            if (!f.ranges.empty())
                set(f.name, xls::rangeMapText(f.ranges));
        }
    } else if (m_importType == SourceType::Xml) {
        for (const SourceFieldMap::Pair& p : xml.map)
            set(p.column, p.field);
    } else if (m_importType == SourceType::Access) {
        for (const SourceFieldMap::Pair& p : access.map)
            set(p.column, p.field);
    }
    return map;
}

// A format the target already has is replaced even by a default one, so settings removed in the
// dialog do not live on there. For other fields a default format would have no effect and is not
// added.
void ImportWizardModel::copyFieldFormats(FieldFormats& target) const
{
    for (const FieldFormat& f : dataFormats) {
        const int k = target.indexByName(f.fieldName);
        if (k >= 0)
            target[k] = f;
        else if (!f.isDefault())
            target.add() = f;
    }
}

// Passes on what does not depend on the source type; each configure overload calls this first and
// then adds its own options. A new option shared by all sources belongs here, or some of the
// importers would miss it.
void ImportWizardModel::configureCommon(Importer& importer) const
{
    importer.setImportDestination(m_settings.importDestination);
    importer.setGridCaptionRow(m_settings.gridCaptionRow);
    importer.setGridStartRow(m_settings.gridStartRow);
    importer.setFileName(m_sourceFileName);
    importer.setMap(buildMap());
    importer.setKeyColumns(keyColumns);
    importer.setFormats(baseFormats);
    copyFieldFormats(importer.fieldFormats());
    importer.setCommitAfterDone(commitAfterDone);
    importer.setCommitRecCount(commitRecCount);
    // The flag wins over the number, so a count still stored in the model does not limit an import
    // of all records.
    importer.setImportRecCount(importAllRecords ? 0 : importRecCount);
    importer.setErrorLog(errorLog);
    importer.setErrorLogFileName(errorLogFileName);
    importer.setRewriteErrorLogFile(rewriteErrorLogFile);
    importer.setShowErrorLog(m_showErrorLog);
    importer.setImportMode(importMode);
    importer.setAddType(addType);
}

void ImportWizardModel::configure(TextImporter& importer) const
{
    configureCommon(importer);
    importer.setQuote(m_quote);
    // One importer class reads both kinds of text file. For fixed-width text the separator is code
    // 0, which this module uses for "none"; only CSV passes the chosen one.
    importer.setComma(m_importType == SourceType::Csv ? m_comma : QChar(0));
    importer.setSkipFirstRows(m_importType == SourceType::Text ? textSkipLines : csvSkipLines);
    importer.setEncoding(m_encoding);
}

void ImportWizardModel::configure(DbfImporter& importer) const
{
    configureCommon(importer);
    importer.setSkipFirstRows(0);
    importer.setSkipDeleted(dbfSkipDeleted);
}

void ImportWizardModel::configure(XlsImporter& importer) const
{
    configureCommon(importer);
    importer.setSkipFirstRows(excelSkipRows);
    importer.setSkipFirstCols(excelSkipCols);
}

bool ImportWizardModel::excelHasRanges() const
{
    for (const ExcelField& f : excelFields) {
        if (!f.ranges.empty())
            return true;
    }
    return false;
}

void ImportWizardModel::clearExcelRanges()
{
    for (ExcelField& f : excelFields)
        f.ranges.clear();
}

void ImportWizardModel::configure(XmlPacketImporter& importer) const
{
    configureCommon(importer);
    importer.setSkipFirstRows(0);
    importer.setWriteOnFly(xmlWriteOnFly);
}

void ImportWizardModel::configure(AccessImporter& importer) const
{
    configureCommon(importer);
    importer.setSkipFirstRows(0);
    importer.setPassword(password);
    if (m_accessSource == AccessSource::Query) {
        // The branch that is not in use is emptied, so the importer does not carry a table name
        // and a query at the same time.
        importer.setSourceType(AccessImporter::SourceType::Sql);
        importer.setTableName(QString());
        importer.setSql(m_accessSql);
    } else {
        importer.setSourceType(AccessImporter::SourceType::Table);
        importer.setTableName(m_accessTable);
        importer.setSql({});
    }
}

// Makes a new importer on each call and hands it to the caller, who owns it. The type of the local
// variable picks the configure overload, so it must be the concrete class and not the Importer
// base.
std::unique_ptr<Importer> ImportWizardModel::createImporter() const
{
    if (m_importType == SourceType::Excel) {
        auto importer = std::make_unique<XlsImporter>();
        configure(*importer);
        return importer;
    }
    if (m_importType == SourceType::Xml) {
        auto importer = std::make_unique<XmlPacketImporter>();
        configure(*importer);
        return importer;
    }
    if (m_importType == SourceType::Access) {
        auto importer = std::make_unique<AccessImporter>();
        configure(*importer);
        return importer;
    }
    if (m_importType == SourceType::Dbf) {
        auto importer = std::make_unique<DbfImporter>();
        configure(*importer);
        return importer;
    }
    // Text and CSV both end up here, and configure tells them apart by m_importType.
    auto importer = std::make_unique<TextImporter>();
    configure(*importer);
    return importer;
}

// --- Access pages -------------------------------------------------------------------------

void ImportWizardModel::setAccessSource(AccessSource source)
{
    // Leaving an equal value alone matters in all three setters: m_accessChanged makes the fields
    // be read again, and that discards the map.
    if (source == m_accessSource)
        return;
    m_accessSource = source;
    m_accessChanged = true;
}

void ImportWizardModel::setAccessTable(const QString& name)
{
    if (name == m_accessTable)
        return;
    m_accessTable = name;
    m_accessChanged = true;
}

void ImportWizardModel::setAccessSql(const QStringList& lines)
{
    if (lines == m_accessSql)
        return;
    m_accessSql = lines;
    m_accessChanged = true;
}

// Tells whether there is something to read fields from: a table name, or a query with at least one
// line that is not blank. The query itself is not checked for correctness.
bool ImportWizardModel::accessSourceReady() const
{
    if (m_accessSource == AccessSource::Table)
        return !m_accessTable.isEmpty();
    for (const QString& line : m_accessSql) {
        if (!line.trimmed().isEmpty())
            return true;
    }
    return false;
}

// Gathers what a read of the database needs. listTables and listFields then work from this and a
// reader of their own, without using the model.
ImportWizardModel::AccessRead ImportWizardModel::accessRead() const
{
    return {m_sourceFileName, password, m_accessSource, m_accessTable, m_accessSql};
}

QStringList ImportWizardModel::AccessRead::listTables(const std::function<bool()>& stop) const
{
    AccessImporter reader;
    reader.setFileName(fileName);
    reader.setPassword(password);
    return reader.listTables(stop);
}

QStringList ImportWizardModel::AccessRead::listFields(const std::function<bool()>& stop) const
{
    AccessImporter reader;
    reader.setFileName(fileName);
    reader.setPassword(password);
    // Only the chosen kind of source is handed to the reader, although the table name and the
    // query are both carried along.
    if (source == AccessSource::Query) {
        reader.setSourceType(AccessImporter::SourceType::Sql);
        reader.setSql(sql);
    } else {
        reader.setSourceType(AccessImporter::SourceType::Table);
        reader.setTableName(table);
    }
    return reader.listFields(stop);
}

// Reading and storing are kept apart: the lists can also be fetched elsewhere and passed to
// setAccessTables directly, which loadTemplate does when it is given them.
void ImportWizardModel::readAccessTables()
{
    setAccessTables(accessRead().listTables(m_readStop));
}

void ImportWizardModel::setAccessTables(const QStringList& tables)
{
    accessTables = tables;
    // Fields read from another database are read again.
    if (m_accessFile != m_sourceFileName)
        m_accessChanged = true;
    m_accessFile = m_sourceFileName;
    // The chosen table is kept if the new list has it. Otherwise the first one is taken, or an
    // empty name when the list is empty, and this change in turn asks for the fields to be read
    // again.
    if (!accessTables.contains(m_accessTable))
        setAccessTable(accessTables.value(0));
    m_sourceChanged = false;
}

QString ImportWizardModel::accessFieldsCaption() const
{
    return m_accessSource == AccessSource::Query ? wizardText("access.customQuery") : m_accessTable;
}

// Reads the fields only when the file, table or query has changed since the last time. Going back
// and forth between the pages therefore keeps the map.
QString ImportWizardModel::readAccessFields()
{
    if (m_accessChanged)
        setAccessFields(accessRead().listFields(m_readStop));
    return accessFieldsCaption();
}

// New fields make the old pairs meaningless, so each column goes back to the unmapped list. Pairs
// from a template must therefore be added after this call.
void ImportWizardModel::setAccessFields(const QStringList& fields)
{
    access.fields = fields;
    access.clear(m_columns);
    m_accessChanged = false;
}

// --- the three lists of a page that maps by name ------------------------------------------

void SourceFieldMap::clear(const QStringList& columns)
{
    // The source fields are kept; only the pairs are dropped, and `columns` becomes the unmapped
    // list.
    map.clear();
    unmapped = columns;
}

bool SourceFieldMap::add(int columnRow, int fieldRow)
{
    if (columnRow < 0 || columnRow >= unmapped.size() || fieldRow < 0 || fieldRow >= fields.size())
        return false;
    // The column leaves the unmapped list, so it gets a single source here. The source field stays
    // available and can feed several columns.
    map.append({unmapped.takeAt(columnRow), fields[fieldRow]});
    return true;
}

// Pairs by position, not by name, after dropping the existing map. With 4 columns and 3 fields the
// first 3 are paired and the fourth stays unmapped.
void SourceFieldMap::autoFill(const QStringList& columns)
{
    clear(columns);
    const qsizetype n = qMin(unmapped.size(), fields.size());
    for (qsizetype i = 0; i < n; ++i)
        map.append({columns[i], fields[i]});
    unmapped = columns.mid(n);
}

bool SourceFieldMap::remove(int row)
{
    if (row < 0 || row >= map.size())
        return false;
    // The freed column goes to the end of the unmapped list and not back to its former place.
    unmapped.append(map.takeAt(row).column);
    return true;
}

// Adds the pair without looking for the field in `fields`: for DBF and XML sources loadTemplate
// calls this without having read the fields of the file. The column is then taken off the unmapped
// list, if it is there.
void SourceFieldMap::addFromTemplate(const QString& column, const QString& field)
{
    map.append({column, field});
    for (qsizetype i = 0; i < unmapped.size(); ++i) {
        if (unmapped[i].compare(column, Qt::CaseInsensitive) == 0) {
            unmapped.removeAt(i);
            break;
        }
    }
}

// --- templates ----------------------------------------------------------------------------

void ImportWizardModel::saveTemplate(const QString& path) const
{
    // A blank path means that no template is wanted, and nothing is written.
    if (path.trimmed().isEmpty())
        return;
    IniFile ini(path.trimmed());
    // Emptying the file first removes the map of another source type and the sections of formats
    // no longer in use. The code below relies on this when it leaves out values that are not set.
    clearIniFile(ini);
    ini.writeInteger(FirstStep, QStringLiteral("ImportType"), int(m_importType));
    writeText(ini, FirstStep, QStringLiteral("FileName"), m_sourceFileName);
    ini.writeBool(FirstStep, QStringLiteral("GoToLastPage"), m_goToLastPage);
    ini.writeBool(FirstStep, QStringLiteral("AutoSaveTemplate"), m_autoSaveTemplate);
    // compare gives 0 for equal names, so this is true for any encoding other than UTF-8. Only
    // then is the encoding stored.
    const bool otherEncoding = m_encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive);
    if (m_importType == SourceType::Text) {
        for (const TextField& f : textFields) {
            if (toInt(f.length) > 0)
                ini.writeString(TxtMap, f.name,
                                f.position.trimmed() + QLatin1Char(';') + f.length.trimmed());
        }
        ini.writeInteger(AsciiOptions, QStringLiteral("SkipLines"), textSkipLines);
        if (otherEncoding)
            ini.writeString(AsciiOptions, QStringLiteral("Encoding"), m_encoding);
    } else if (m_importType == SourceType::Csv) {
        for (const CsvField& f : csvFields) {
            if (toInt(f.column) > 0)
                ini.writeString(CsvMap, f.name, f.column);
        }
        ini.writeInteger(CsvOptions, QStringLiteral("SkipLines"), csvSkipLines);
        // Separator and quote are stored in their display form, because the reader trims values: a
        // tab written as itself would be lost, while "#9" comes back as a tab.
        ini.writeString(CsvOptions, QStringLiteral("Delimiter"), charToDisplay(m_comma));
        ini.writeString(CsvOptions, QStringLiteral("Quote"), charToDisplay(m_quote));
        if (otherEncoding)
            ini.writeString(CsvOptions, QStringLiteral("Encoding"), m_encoding);
    } else if (m_importType == SourceType::Dbf) {
        ini.writeBool(DbfOptions, QStringLiteral("SkipDeleted"), dbfSkipDeleted);
        for (const SourceFieldMap::Pair& p : dbf.map)
            ini.writeString(DbfMap, p.column, p.field);
    } else if (m_importType == SourceType::Excel) {
        for (const ExcelField& f : excelFields) {
            if (!f.ranges.empty())
                ini.writeString(XlsMap, f.name, xls::rangeMapText(f.ranges));
        }
        ini.writeInteger(XlsOptions, QStringLiteral("SkipCols"), excelSkipCols);
        ini.writeInteger(XlsOptions, QStringLiteral("SkipRows"), excelSkipRows);
    } else if (m_importType == SourceType::Xml) {
        ini.writeBool(XmlOptions, QStringLiteral("WriteOnFly"), xmlWriteOnFly);
        for (const SourceFieldMap::Pair& p : xml.map)
            ini.writeString(XmlMap, p.column, p.field);
    } else if (m_importType == SourceType::Access) {
        // The database password is never written.
        ini.writeInteger(AccessOptions, QStringLiteral("SourceType"), int(m_accessSource));
        writeText(ini, AccessOptions, QStringLiteral("TableName"), m_accessTable);
        // The query is stored line by line under Line_0, Line_1 and so on. loadTemplate joins the
        // lines in the order in which the keys come back and does not look at the numbers.
        for (int i = 0; i < m_accessSql.size(); ++i)
            writeText(ini, AccessSql, QStringLiteral("Line_%1").arg(i), m_accessSql[i]);
        for (const SourceFieldMap::Pair& p : access.map)
            ini.writeString(AccessMap, p.column, p.field);
    }
    const ImportFormats& b = baseFormats;
    // In display form a blank becomes "#32" and survives the trimming, which matters for a blank
    // used as thousand separator.
    writeText(ini, BaseFormatsSection, QStringLiteral("DecimalSeparator"),
              charToDisplay(b.decimalSeparator));
    writeText(ini, BaseFormatsSection, QStringLiteral("ThousandSeparator"),
              charToDisplay(b.thousandSeparator));
    writeText(ini, BaseFormatsSection, QStringLiteral("ShortDateFormat"), b.shortDateFormat);
    writeText(ini, BaseFormatsSection, QStringLiteral("LongDateFormat"), b.longDateFormat);
    writeText(ini, BaseFormatsSection, QStringLiteral("DateSeparator"),
              charToDisplay(b.dateSeparator));
    writeText(ini, BaseFormatsSection, QStringLiteral("ShortTimeFormat"), b.shortTimeFormat);
    writeText(ini, BaseFormatsSection, QStringLiteral("LongTimeFormat"), b.longTimeFormat);
    writeText(ini, BaseFormatsSection, QStringLiteral("TimeSeparator"),
              charToDisplay(b.timeSeparator));
    writeKeyList(ini, BooleanTrueSection, b.booleanTrue);
    writeKeyList(ini, BooleanFalseSection, b.booleanFalse);
    writeKeyList(ini, NullValuesSection, b.nullValues);

    for (const FieldFormat& f : dataFormats) {
        // Section names use the field name in upper case; loadTemplate compares it with the column
        // names ignoring case.
        const QString section = DataFormatsPrefix + upperName(f.fieldName);
        // A step other than 0 makes the field a generated one. The generator then stands alone, as
        // in tuningEnables, and the rest of the format is not written.
        if (f.generatorStep != 0) {
            ini.writeInteger(section, QStringLiteral("GeneratorValue"), f.generatorValue);
            ini.writeInteger(section, QStringLiteral("GeneratorStep"), f.generatorStep);
            continue;
        }
        // A constant takes the place of the null and default values. These two are written only as
        // a pair, when both are filled.
        if (!f.constantValue.isEmpty())
            writeText(ini, section, QStringLiteral("ConstantValue"), f.constantValue);
        else if (!f.nullValue.isEmpty() && !f.defaultValue.isEmpty()) {
            writeText(ini, section, QStringLiteral("NullValue"), f.nullValue);
            writeText(ini, section, QStringLiteral("DefaultValue"), f.defaultValue);
        }
        if (!f.leftQuote.isEmpty())
            writeText(ini, section, QStringLiteral("LeftQuote"), f.leftQuote);
        if (!f.rightQuote.isEmpty())
            writeText(ini, section, QStringLiteral("RightQuote"), f.rightQuote);
        if (f.quoteAction != QuoteAction::None)
            ini.writeInteger(section, QStringLiteral("QuoteAction"), int(f.quoteAction));
        if (f.charCase != CharCase::None)
            ini.writeInteger(section, QStringLiteral("CharCase"), int(f.charCase));
        if (f.charSet != CharSet::None)
            ini.writeInteger(section, QStringLiteral("CharSet"), int(f.charSet));
        for (int i = 0; i < f.replacements.size(); ++i) {
            // Each replacement gets a section of its own: the first one of the field Price goes to
            // REPLACEMENTS_PRICE_0. The sections are written in list order, after the section of
            // the format itself.
            const QString r =
                ReplacementsPrefix + upperName(f.fieldName) + QLatin1Char('_') + QString::number(i);
            writeText(ini, r, QStringLiteral("TextToFind"), f.replacements[i].textToFind);
            writeText(ini, r, QStringLiteral("ReplaceWith"), f.replacements[i].replaceWith);
            ini.writeBool(r, QStringLiteral("IgnoreCase"), f.replacements[i].ignoreCase);
        }
    }

    ini.writeBool(LastStep, QStringLiteral("CommitAfterDone"), commitAfterDone);
    ini.writeInteger(LastStep, QStringLiteral("CommitRecCount"), commitRecCount);
    ini.writeInteger(LastStep, QStringLiteral("ImportRecCount"), importRecCount);
    ini.writeBool(LastStep, QStringLiteral("CloseAfterImport"), closeAfterImport);
    ini.writeBool(LastStep, QStringLiteral("EnableErrorLog"), errorLog);
    writeText(ini, LastStep, QStringLiteral("ErrorLogFileName"), errorLogFileName);
    ini.writeBool(LastStep, QStringLiteral("RewriteErrorLogFile"), rewriteErrorLogFile);
    ini.writeBool(LastStep, QStringLiteral("ShowErrorLog"), m_showErrorLog);
    // Written only when it is on, since loadTemplate takes a missing key as off.
    if (stopOnError)
        ini.writeBool(LastStep, QStringLiteral("StopOnError"), stopOnError);
    // Enums are stored as numbers, so the order of their values is part of the template format.
    ini.writeInteger(LastStep, QStringLiteral("ImportMode"), int(importMode));
    ini.writeInteger(LastStep, QStringLiteral("AddType"), int(addType));
    writeKeyList(ini, KeyColumnsSection, keyColumns);
    ini.save();
}

// Tells beforehand whether loading the template would open an Access database. It makes the same
// two tests as loadTemplate, the source type and a file name that is not empty, and a missing
// template gives false.
bool ImportWizardModel::templateReadsAccess(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    IniFile ini(path);
    return ini.readInteger(FirstStep, QStringLiteral("ImportType"), 0) == int(SourceType::Access) &&
           !ini.readString(FirstStep, QStringLiteral("FileName")).isEmpty();
}

// Loads the template into a temporary model just to get the table and field lists, which can then
// be given to loadTemplate so that it need not read the database. The settings are taken by value
// because loading writes to them.
ImportWizardModel::TemplateLists
ImportWizardModel::readTemplateLists(const QString& path, ImportWizardSettings settings,
                                     const QStringList& columns, const QString& password,
                                     const std::function<bool()>& stop)
{
    ImportWizardModel model(settings, columns);
    // The password and the stop function must be set before loading, which is when the database is
    // read. A password stored in the template still replaces this one.
    model.password = password;
    model.m_readStop = stop;
    model.loadTemplate(path);
    return {model.accessTables, model.access.fields};
}

// Fills the model from a template and returns true when the dialog may go straight to its last
// page. With `lists` given, the Access tables and fields come from there and not from the
// database. An unknown source type throws only after the file name and the first-page options have
// been taken over.
bool ImportWizardModel::loadTemplate(const QString& path, const TemplateLists* lists)
{
    if (!QFileInfo(path).isFile())
        throw ImportError(importText(ids::FileDoesNotExist, {path}));
    IniFile ini(path);
    textTemplatePath.clear();

    // The name and the type come before any map, because a change of name drops the Excel ranges
    // and the skip counts.
    setSourceFileName(ini.readString(FirstStep, QStringLiteral("FileName")));
    setGoToLastPage(ini.readBool(FirstStep, QStringLiteral("GoToLastPage"), false));
    setAutoSaveTemplate(ini.readBool(FirstStep, QStringLiteral("AutoSaveTemplate"), false));
    const int type = ini.readInteger(FirstStep, QStringLiteral("ImportType"), 0);
    // Must be checked before the cast, as the type is used as an index into the source table.
    if (type < 0 || type >= SourceTypeCount)
        throw ImportError(wizardText("wizard.unknownSource"));
    setImportType(SourceType(type));

    if (m_importType == SourceType::Text) {
        // The fixed-width page applies its map when it next reads the file.
        textTemplatePath = path;
        m_sourceChanged = true;
    } else if (m_importType == SourceType::Csv) {
        // A missing key gives the separator of the system's locale, whereas a stored text that
        // cannot be read keeps the current one.
        const QString delimiter = ini.hasKey(CsvOptions, QStringLiteral("Delimiter"))
                                      ? ini.readString(CsvOptions, QStringLiteral("Delimiter"))
                                      : QString(localeListSeparator());
        setComma(displayToChar(delimiter, m_comma));
        const QString quote = ini.hasKey(CsvOptions, QStringLiteral("Quote"))
                                  ? ini.readString(CsvOptions, QStringLiteral("Quote"))
                                  : QStringLiteral("\"");
        setQuote(displayToChar(quote, m_quote));
        csvSkipLines = ini.readInteger(CsvOptions, QStringLiteral("SkipLines"), 0);
        if (ini.hasKey(CsvOptions, QStringLiteral("Encoding")))
            setEncoding(ini.readString(CsvOptions, QStringLiteral("Encoding")));
        // The separator and the quote had to be set above: changing either clears the column
        // numbers, which would wipe the map filled in here.
        for (const QString& key : ini.keys(CsvMap)) {
            const QString value = ini.readString(CsvMap, key);
            if (toInt(value) <= 0)
                continue;
            for (CsvField& f : csvFields) {
                // Keys are matched to destination columns ignoring case, for the other source
                // types too. A key for a column this destination does not have is skipped.
                if (f.name.compare(key, Qt::CaseInsensitive) == 0) {
                    f.column = value;
                    break;
                }
            }
        }
    } else if (m_importType == SourceType::Dbf) {
        dbfSkipDeleted = ini.readBool(DbfOptions, QStringLiteral("SkipDeleted"), true);
        dbf.map.clear();
        for (const QString& key : ini.keys(DbfMap)) {
            for (const QString& column : m_columns) {
                if (column.compare(key, Qt::CaseInsensitive) == 0) {
                    // The pair takes the destination's spelling of the column and not the one in
                    // the template.
                    dbf.addFromTemplate(column, ini.readString(DbfMap, key));
                    break;
                }
            }
        }
    } else if (m_importType == SourceType::Excel) {
        for (const QString& key : ini.keys(XlsMap)) {
            for (ExcelField& f : excelFields) {
                if (f.name.compare(key, Qt::CaseInsensitive) == 0) {
                    f.ranges = xls::parseRangeMap(ini.readString(XlsMap, key));
                    break;
                }
            }
        }
        excelSkipCols = ini.readInteger(XlsOptions, QStringLiteral("SkipCols"), 0);
        excelSkipRows = ini.readInteger(XlsOptions, QStringLiteral("SkipRows"), 0);
    } else if (m_importType == SourceType::Xml) {
        xmlWriteOnFly = ini.readBool(XmlOptions, QStringLiteral("WriteOnFly"), false);
        xml.map.clear();
        for (const QString& key : ini.keys(XmlMap)) {
            for (const QString& column : m_columns) {
                if (column.compare(key, Qt::CaseInsensitive) == 0) {
                    xml.addFromTemplate(column, ini.readString(XmlMap, key));
                    break;
                }
            }
        }
    } else if (m_importType == SourceType::Access && !m_sourceFileName.isEmpty()) {
        // A template that carries a password is accepted, although saveTemplate writes none.
        // Without the key the password already in the model stays, which readTemplateLists depends
        // on. It must be set before the tables are read.
        if (ini.hasKey(AccessOptions, QStringLiteral("Password")))
            password = ini.readString(AccessOptions, QStringLiteral("Password"));
        if (lists)
            setAccessTables(lists->tables);
        else
            readAccessTables();
        // The 1 stands for a query, as written by saveTemplate from the number of m_accessSource;
        // any other value is taken as a table.
        if (ini.readInteger(AccessOptions, QStringLiteral("SourceType"), 0) == 1) {
            setAccessSource(AccessSource::Query);
            QStringList lines;
            for (const QString& key : ini.keys(AccessSql))
                lines.append(ini.readString(AccessSql, key));
            setAccessSql(lines);
        } else {
            setAccessSource(AccessSource::Table);
            const QString wanted = ini.readString(AccessOptions, QStringLiteral("TableName"));
            // The first table is the choice when the wanted one is not in the database. On a match
            // the database's own spelling is taken, so the later search in accessTables, which
            // minds the case, finds it.
            QString chosen = accessTables.value(0);
            for (const QString& t : accessTables) {
                if (t.compare(wanted, Qt::CaseInsensitive) == 0)
                    chosen = t;
            }
            setAccessTable(chosen);
        }
        // The fields come after the table or query is chosen, since they depend on it, and before
        // the map is added, since storing fields clears the map.
        if (!lists)
            readAccessFields();
        else if (accessChanged())
            setAccessFields(lists->fields);
        for (const QString& key : ini.keys(AccessMap)) {
            for (const QString& column : m_columns) {
                if (column.compare(key, Qt::CaseInsensitive) == 0) {
                    access.addFromTemplate(column, ini.readString(AccessMap, key));
                    break;
                }
            }
        }
    }

    // Values missing from the template fall back to the settings, not to what the model holds at
    // the moment, so traces of an earlier template do not remain in these formats.
    const ImportFormats& c = m_settings.formats;
    // The fallback is used both for a missing key and for an empty text, as displayToChar returns
    // it for the latter.
    auto separator = [&](const QString& key, QChar fallback) {
        if (!ini.hasKey(BaseFormatsSection, key))
            return fallback;
        return displayToChar(ini.readString(BaseFormatsSection, key), fallback);
    };
    baseFormats.decimalSeparator =
        separator(QStringLiteral("DecimalSeparator"), c.decimalSeparator);
    baseFormats.thousandSeparator =
        separator(QStringLiteral("ThousandSeparator"), c.thousandSeparator);
    baseFormats.dateSeparator = separator(QStringLiteral("DateSeparator"), c.dateSeparator);
    baseFormats.timeSeparator = separator(QStringLiteral("TimeSeparator"), c.timeSeparator);
    baseFormats.shortDateFormat =
        ini.readString(BaseFormatsSection, QStringLiteral("ShortDateFormat"), c.shortDateFormat);
    baseFormats.longDateFormat =
        ini.readString(BaseFormatsSection, QStringLiteral("LongDateFormat"), c.longDateFormat);
    baseFormats.shortTimeFormat =
        ini.readString(BaseFormatsSection, QStringLiteral("ShortTimeFormat"), c.shortTimeFormat);
    baseFormats.longTimeFormat =
        ini.readString(BaseFormatsSection, QStringLiteral("LongTimeFormat"), c.longTimeFormat);
    // These lists come from the template alone; the ones in the settings are not used as a
    // fallback.
    baseFormats.booleanTrue = ini.keys(BooleanTrueSection);
    baseFormats.booleanFalse = ini.keys(BooleanFalseSection);
    baseFormats.nullValues = ini.keys(NullValuesSection);

    for (const QString& section : ini.sections()) {
        if (section.contains(DataFormatsPrefix, Qt::CaseInsensitive)) {
            // 13 is the length of the prefix: DATA_FORMATS_PRICE leaves PRICE, which matches a
            // column Price because case is ignored.
            const QString name = section.mid(13);
            for (FieldFormat& f : dataFormats) {
                if (f.fieldName.compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                // The replacements are refilled from their own sections, which must therefore come
                // later in this loop. saveTemplate writes them in that order.
                f.replacements.clear();
                // Keys that are missing keep the value the field has now; saveTemplate leaves out
                // values that are not set.
                f.generatorValue =
                    ini.readInteger(section, QStringLiteral("GeneratorValue"), f.generatorValue);
                f.generatorStep =
                    ini.readInteger(section, QStringLiteral("GeneratorStep"), f.generatorStep);
                f.constantValue =
                    ini.readString(section, QStringLiteral("ConstantValue"), f.constantValue);
                f.nullValue = ini.readString(section, QStringLiteral("NullValue"), f.nullValue);
                f.defaultValue =
                    ini.readString(section, QStringLiteral("DefaultValue"), f.defaultValue);
                f.leftQuote = ini.readString(section, QStringLiteral("LeftQuote"), f.leftQuote);
                f.rightQuote = ini.readString(section, QStringLiteral("RightQuote"), f.rightQuote);
                const int qa =
                    ini.readInteger(section, QStringLiteral("QuoteAction"), int(f.quoteAction));
                const int cc =
                    ini.readInteger(section, QStringLiteral("CharCase"), int(f.charCase));
                const int cs = ini.readInteger(section, QStringLiteral("CharSet"), int(f.charSet));
                // A number outside the enum becomes 0. The upper limits 2, 4 and 2 are the last
                // valid values and must grow with the enums.
                f.quoteAction = QuoteAction(qa >= 0 && qa <= 2 ? qa : 0);
                f.charCase = CharCase(cc >= 0 && cc <= 4 ? cc : 0);
                f.charSet = CharSet(cs >= 0 && cs <= 2 ? cs : 0);
            }
        } else if (section.startsWith(ReplacementsPrefix, Qt::CaseInsensitive)) {
            // Takes the number off the end, then the underscore, then the prefix:
            // REPLACEMENTS_ITEM2_10 becomes REPLACEMENTS_ITEM2_, then REPLACEMENTS_ITEM2 and
            // finally ITEM2. The underscore stops the loop, so digits that belong to the field
            // name stay.
            QString rest = section;
            while (!rest.isEmpty() && rest.back().isDigit())
                rest.chop(1);
            if (rest.endsWith(QLatin1Char('_')))
                rest.chop(1);
            const QString name = rest.mid(13);
            for (FieldFormat& f : dataFormats) {
                if (f.fieldName.compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                Replacement r;
                r.textToFind = ini.readString(section, QStringLiteral("TextToFind"));
                r.replaceWith = ini.readString(section, QStringLiteral("ReplaceWith"));
                r.ignoreCase = ini.readBool(section, QStringLiteral("IgnoreCase"), false);
                // The order of the replacements follows the order of the sections, not the numbers
                // in their names.
                f.replacements.append(r);
            }
        }
    }

    commitAfterDone =
        ini.readBool(LastStep, QStringLiteral("CommitAfterDone"), m_settings.commitAfterDone);
    commitRecCount =
        ini.readInteger(LastStep, QStringLiteral("CommitRecCount"), m_settings.commitRecCount);
    // The setter also brings importAllRecords in line with the loaded count.
    setImportRecCount(
        ini.readInteger(LastStep, QStringLiteral("ImportRecCount"), m_settings.importRecCount));
    closeAfterImport =
        ini.readBool(LastStep, QStringLiteral("CloseAfterImport"), m_settings.closeAfterImport);
    errorLog = ini.readBool(LastStep, QStringLiteral("EnableErrorLog"), m_settings.errorLog);
    errorLogFileName =
        ini.readString(LastStep, QStringLiteral("ErrorLogFileName"), m_settings.errorLogFileName);
    rewriteErrorLogFile = ini.readBool(LastStep, QStringLiteral("RewriteErrorLogFile"),
                                       m_settings.rewriteErrorLogFile);
    // errorLog has to be loaded before this, since showing the log is refused while it is off.
    setShowErrorLog(ini.readBool(LastStep, QStringLiteral("ShowErrorLog"), true));
    stopOnError = ini.readBool(LastStep, QStringLiteral("StopOnError"), false);
    const int mode =
        ini.readInteger(LastStep, QStringLiteral("ImportMode"), int(m_settings.importMode));
    // The import mode has the values 0 to 5, and anything else becomes 0. For the add type below,
    // each number other than 0 counts as 1.
    importMode = ImportMode(mode >= 0 && mode <= 5 ? mode : 0);
    const int add = ini.readInteger(LastStep, QStringLiteral("AddType"), int(m_settings.addType));
    addType = AddType(add == 0 ? 0 : 1);
    // Key columns that the destination lacks drop out here, and the remaining columns become the
    // available ones.
    fillKeyColumns(ini.keys(KeyColumnsSection));

    // The jump to the last page needs both the wish stored in the template and at least one mapped
    // column.
    return m_goToLastPage && mapReady();
}

// --- encodings ----------------------------------------------------------------------------

namespace {

// Tells whether no byte has its top bit set. The bytes are merged with OR, eight at a time, and
// the top bits are tested once at the end: a single 0xC3 anywhere leaves its 0x80 in the result.
// An empty view counts as ASCII.
bool isAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    quint64 high = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        // Copied with memcpy because the data need not be aligned for a 64-bit read.
        std::memcpy(&word, p + i, 8);
        high |= word;
    }
    // The last one to seven bytes go into the lowest byte of `high`, which the mask covers as
    // well.
    for (; i < n; ++i)
        high |= quint8(p[i]);
    return (high & 0x8080808080808080ULL) == 0;
}

// The line (from 1) that begins at byte `offset` of the file.
int lineAtOffset(QFile& file, qint64 offset)
{
    // Moves the file's read position and does not restore it; the caller throws right after.
    file.seek(0);
    int line = 1;
    while (offset > 0 && !file.atEnd()) {
        const QByteArray block = file.read(qMin<qint64>(offset, 4 << 20));
        // A read that fails returns nothing and would otherwise repeat this loop without end.
        if (block.isEmpty())
            break;
        line += int(block.count('\n'));
        offset -= block.size();
    }
    return line;
}

} // namespace

void checkTextEncoding(const QString& path, const QString& encoding)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportError(importText(ids::FileReadError, {path, file.errorString()}));
    // peek leaves the position at the start, so the reading below still begins with the first
    // byte. A byte order mark decides the encoding, whatever the caller asked for.
    QByteArray head = file.peek(4);
    QString name = encoding;
    if (head.startsWith("\xEF\xBB\xBF"))
        name = QStringLiteral("UTF-8");
    else if (head.startsWith("\xFF\xFE"))
        name = QStringLiteral("UTF-16LE");
    else if (head.startsWith("\xFE\xFF"))
        name = QStringLiteral("UTF-16BE");
    if (name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) {
        // Checked in large blocks of whole lines; a block of plain ASCII needs no more than a
        // look at its high bits. Lines are counted only to name a bad one.
        QByteArray carry; // the start of a line the last block cut
        qint64 carryAt = 0;
        QByteArray buffer(64 << 10, Qt::Uninitialized); // read into, again and again
        for (;;) {
            // Remembered before the read, as the offset of a bad line is worked out from where its
            // block began.
            const qint64 at = file.pos();
            const qint64 got = file.read(buffer.data(), buffer.size());
            if (got < 0)
                throw ImportError(importText(ids::FileReadError, {path, file.errorString()}));
            const bool last = file.atEnd() || got == 0;
            const QByteArrayView read(buffer.constData(), got);
            // The shortcut is allowed only without a carried line, which may end in the middle of
            // a character that these bytes should have completed. An ASCII block leaves nothing
            // open, so the next one can start anywhere, even within a line.
            if (carry.isEmpty() && isAscii(read)) {
                if (last)
                    return;
                continue;
            }
            // With a carried line, the joined block begins where that line began and not where
            // this read did.
            const qint64 blockAt = carry.isEmpty() ? at : carryAt;
            QByteArray block = std::exchange(carry, QByteArray());
            block.append(read);
            // Cutting after a line end cannot split a character, because in UTF-8 the byte of "\n"
            // does not occur inside a longer sequence. For "ab\ncd" the cut is at 3 and "cd" is
            // carried over. The last block is checked whole, as nothing follows it.
            const qsizetype end = last ? block.size() : block.lastIndexOf('\n') + 1;
            // Without a line end there is no place to cut, so the whole block is carried and grows
            // until one turns up or the file ends.
            if (end <= 0 && !last) {
                carry = block;
                carryAt = blockAt;
                continue;
            }
            const QByteArrayView whole(block.constData(), end);
            if (!whole.isValidUtf8()) {
                qsizetype from = 0;
                // Reached only when the block is known to be bad: its lines are tested one by one,
                // and `from` stops at the start of the first bad one. Added to blockAt, this gives
                // the offset in the file.
                while (from < whole.size()) {
                    qsizetype to = whole.indexOf('\n', from);
                    to = to < 0 ? whole.size() : to + 1;
                    if (!whole.sliced(from, to - from).isValidUtf8())
                        break;
                    from = to;
                }
                throw ImportError(
                    wizardText("wizard.encodingInvalid",
                               {QString::number(lineAtOffset(file, blockAt + from)), name}));
            }
            if (last)
                return;
            carry = block.mid(end);
            // Must be the file offset of the first carried byte, since blockAt of the next round
            // is taken from it.
            carryAt = blockAt + end;
        }
    }
    // The UTF-8 branch above leaves by return or throw, so this point is reached for other
    // encodings only, among them the UTF-16 forms found by their byte order mark. A name for which
    // Qt has no decoder is reported as unknown.
    QStringDecoder decoder(name.toLatin1().constData());
    if (!decoder.isValid())
        throw ImportError(wizardText("wizard.encodingUnknown", {name}));
    while (!file.atEnd()) {
        const QByteArray block = file.read(1 << 20);
        decoder.decode(block);
        if (decoder.hasError()) {
            // Find the line of the first bad byte: decode again line by line.
            file.seek(0);
            QStringDecoder again(name.toLatin1().constData());
            int n = 0;
            while (!file.atEnd()) {
                const QByteArray l = file.readLine();
                ++n;
                again.decode(l);
                if (again.hasError())
                    break;
            }
            throw ImportError(wizardText("wizard.encodingInvalid", {QString::number(n), name}));
        }
    }
}

} // namespace calvenor::importer
