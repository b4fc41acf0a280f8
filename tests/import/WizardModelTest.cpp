/*
 * Runs the import wizard's model without any window. Tests set up a Wizard, which owns a temporary
 * folder, the settings and a model over five table columns, change the model as the pages would,
 * and then look at the map from buildMap, at an importer filled by configure or createImporter, or
 * at the template file. Template tests save with saveTemplate and compare a second model loaded
 * from the file, or load an INI text written by hand. Refusals are read as messages through
 * errorOf. The encoding test puts files of known bytes through checkTextEncoding.
 */
#include "TestPrint.h"

#include "import/ImportWizardModel.h"
#include "import/readers/TextImporter.h"
#include "import/readers/xls/XlsImporter.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::importer;

namespace {

// The tests address fields by their index in this list, so its order is fixed: 0 is id, 1 Price, 2
// name, 3 note. The mixed case of Price shows where names are matched without regard to case and
// where the table's spelling comes back.
const QStringList Columns = {QStringLiteral("id"), QStringLiteral("Price"), QStringLiteral("name"),
                             QStringLiteral("note"), QStringLiteral("extra")};

// The model writes back into settings, for example goToLastPage when a template is loaded, so
// settings must outlive it. Members are destroyed in reverse order, so the model goes first and
// the folder with its files last.
struct Wizard
{
    QTemporaryDir dir;
    ImportWizardSettings settings;
    std::unique_ptr<ImportWizardModel> model;

    Wizard()
    {
        settings.fileName = dir.filePath(QStringLiteral("impfile"));
        model = std::make_unique<ImportWizardModel>(settings, Columns);
    }
    // Opened without text mode, so bytes such as CR LF, a byte order mark or zeros reach the disk
    // as given. The file is closed when f goes out of scope, before the caller uses the returned
    // path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // Returns the message of an ImportError, or an empty text when f ran through. Other exceptions
    // are not caught and fail the test.
    QString errorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const ImportError& e) {
            return e.message();
        }
        return QString();
    }
};

} // namespace

// --- first page and steps -------------------------------------------------------------------

TEST(WizardModel, OpensOnTheFirstEnabledSourceWithItsExtension)
{
    Wizard w;
    // Every source has its reader; the first, Excel, is chosen.
    EXPECT_EQ(w.model->importType(), SourceType::Excel);
    EXPECT_TRUE(w.model->sourceFileName().endsWith(QLatin1String("impfile.xls")));
    EXPECT_TRUE(w.model->isSourceEnabled(SourceType::Excel));
    w.model->setImportType(SourceType::Xml);
    EXPECT_TRUE(w.model->sourceFileName().endsWith(QLatin1String("impfile.xml")));
    w.model->setImportType(SourceType::Access);
    EXPECT_TRUE(w.model->sourceFileName().endsWith(QLatin1String("impfile.mdb")));
    w.model->setImportType(SourceType::Csv);
    EXPECT_TRUE(w.model->sourceFileName().endsWith(QLatin1String("impfile.csv")));

    // An emptied set with only Csv added makes Csv the first enabled source. No file name is set
    // in these settings, so the name stays empty and nextEnabled() is false until one is given.
    ImportWizardSettings only;
    only.allowedImports = AllowedImports();
    only.allowedImports.insert(SourceType::Csv);
    ImportWizardModel csv(only, Columns);
    EXPECT_EQ(csv.importType(), SourceType::Csv);
    EXPECT_EQ(csv.comma(), localeListSeparator());
    EXPECT_EQ(csv.quote(), QLatin1Char('"'));
    EXPECT_TRUE(csv.sourceFileName().isEmpty());
    EXPECT_FALSE(csv.nextEnabled()); // no file name yet
    csv.setSourceFileName(QStringLiteral("  /tmp/x.csv  "));
    EXPECT_EQ(csv.sourceFileName(), QStringLiteral("/tmp/x.csv"));
    EXPECT_TRUE(csv.nextEnabled());
    // The flag is cleared first so that the next call can be seen to leave it alone: a name that
    // differs only in case counts as unchanged, returns false and keeps the old spelling, which
    // the caption below shows.
    csv.setSourceChanged(false);
    EXPECT_FALSE(csv.setSourceFileName(QStringLiteral("/TMP/X.CSV")));
    EXPECT_FALSE(csv.sourceChanged());
    EXPECT_EQ(csv.caption(), QStringLiteral("Import data wizard - Import from x.csv"));
}

TEST(WizardModel, GoingToTheSourcePageChecksFileTypeAndDestination)
{
    Wizard w;
    const QString upper = w.write(QStringLiteral("data.TXT"), "x\n");
    const QString csv = w.write(QStringLiteral("data.csv"), "x\n");
    w.model->setImportType(SourceType::Text);
    w.model->setSourceFileName(upper);
    w.model->setStep(1); // the extension is compared lower-cased
    EXPECT_EQ(w.model->step(), 1);
    EXPECT_EQ(w.model->stepLabel(1), QStringLiteral("Step 1 of 3"));
    w.model->setStep(0);

    w.model->setSourceFileName(csv);
    EXPECT_EQ(w.errorOf([&] { w.model->setStep(1); }),
              QStringLiteral("Wrong file type, must be \".txt\""));
    w.model->setSourceFileName(w.dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_EQ(w.errorOf([&] { w.model->setStep(1); }),
              QStringLiteral("File %1 does not exist")
                  .arg(w.dir.filePath(QStringLiteral("missing.txt"))));
    // A good file is put back, so the closed destination is the only thing left to refuse.
    w.model->setSourceFileName(upper);
    w.model->setDestinationActive(false);
    EXPECT_EQ(w.errorOf([&] { w.model->setStep(1); }),
              QStringLiteral("Cannot perform this operation on a closed Import Destination"));
    EXPECT_EQ(w.model->step(), 0);
}

TEST(WizardModel, DelimiterTextsAndChangesEmptyTheColumnNumbers)
{
    // Names are read in any case, and # with a number is a character code: 59 is the semicolon.
    EXPECT_EQ(ImportWizardModel::commaFromDisplay(QStringLiteral("tab"), QLatin1Char(',')),
              QLatin1Char('\t'));
    EXPECT_EQ(ImportWizardModel::commaFromDisplay(QStringLiteral("SPACE"), QLatin1Char(',')),
              QLatin1Char(' '));
    EXPECT_EQ(ImportWizardModel::commaFromDisplay(QStringLiteral("#59"), QLatin1Char(',')),
              QLatin1Char(';'));
    EXPECT_EQ(ImportWizardModel::commaDisplay(QLatin1Char('\t')), QStringLiteral("TAB"));
    Wizard w;
    w.model->setImportType(SourceType::Csv);
    // Numbers the first three table columns 1 to 3; note and extra get no number and so no line in
    // the map.
    w.model->csvAutoFill(3);
    EXPECT_EQ(w.model->buildMap(), (QStringList{QStringLiteral("id=1"), QStringLiteral("Price=2"),
                                                QStringLiteral("name=3")}));
    // Another delimiter cuts the lines at other places, so the old column numbers would point at
    // different data and are emptied.
    w.model->setComma(QLatin1Char('|'));
    EXPECT_TRUE(w.model->buildMap().isEmpty());
    EXPECT_TRUE(w.model->sourceChanged());
}

// --- source pages and the map ---------------------------------------------------------------

TEST(WizardModel, CsvColumnsMapByNumberAndASecondClickUnmaps)
{
    Wizard w;
    w.model->setImportType(SourceType::Csv);
    // The click passes a zero-based column, while the field stores the number counted from 1, so 2
    // is kept as 3.
    w.model->csvColumnClicked(0, 2);
    EXPECT_EQ(w.model->csvFields[0].column, QStringLiteral("3"));
    w.model->csvColumnClicked(0, 2);
    EXPECT_TRUE(w.model->csvFields[0].column.isEmpty());
    w.model->csvFields[1].column = QStringLiteral("03");
    EXPECT_EQ(w.model->buildMap(), QStringList{QStringLiteral("Price=3")});
    EXPECT_TRUE(w.model->okEnabled() == false); // step 0
}

TEST(WizardModel, FixedWidthRowsFollowTheBreaks)
{
    Wizard w;
    w.model->setImportType(SourceType::Text);
    auto& f = w.model->textFields;
    w.model->setTextSelection(0, 0, 5);
    w.model->setTextSelection(1, 10, 5);
    w.model->setTextSelection(2, 15, 3);
    EXPECT_EQ(w.model->buildMap(),
              (QStringList{QStringLiteral("id=0;5"), QStringLiteral("Price=10;5"),
                           QStringLiteral("name=15;3")}));
    w.model->textBreakMoved(15, 18); // Price ends at 15 -> length 8; name starts there -> 18
    EXPECT_EQ(f[1].length, QStringLiteral("8"));
    EXPECT_EQ(f[2].position, QStringLiteral("18"));
    // A break at a field's start moves the position and leaves the length, so Price goes from 10;8
    // to 12;8.
    w.model->textBreakMoved(10, 12);
    EXPECT_EQ(f[1].position, QStringLiteral("12"));
    EXPECT_EQ(f[1].length, QStringLiteral("8"));
    // Position 0 is where id starts, and without its break the field loses both position and
    // length.
    w.model->textBreakRemoved(0);
    EXPECT_TRUE(f[0].position.isEmpty());
    EXPECT_TRUE(f[0].length.isEmpty());
    // A selection of -1 leaves note without a position. Together with the length 0 it gives no
    // line, and id was emptied above, so Price and name remain.
    w.model->setTextSelection(3, -1, -1);
    f[3].length = QStringLiteral("0");
    EXPECT_EQ(w.model->buildMap().size(), 2); // no length, no line
}

TEST(WizardModel, RunSettingsReachTheImporter)
{
    Wizard w;
    w.model->setImportType(SourceType::Csv);
    w.model->csvFields[0].column = QStringLiteral("1");
    // Fixed-width fields are filled as well while the source is Csv, so the first configure has to
    // choose the map by the source.
    w.model->textFields[0].position = QStringLiteral("0");
    w.model->textFields[0].length = QStringLiteral("5");
    // The count goes first, because setting 50 turns importAllRecords off.
    w.model->setImportRecCount(50);
    w.model->importAllRecords = true;
    w.model->dataFormats[1].generatorStep = 2;
    w.model->keyColumns = {QStringLiteral("id")};
    w.model->importMode = ImportMode::UpdateOrInsert;

    TextImporter imp;
    // The entry is matched with the column name in any case and takes its spelling. Price is added
    // because its generator step is set, and the untouched columns add nothing, which makes two
    // entries.
    imp.fieldFormats().add().fieldName = QStringLiteral("NAME"); // kept and replaced
    w.model->configure(imp);
    EXPECT_EQ(imp.map(), QStringList{QStringLiteral("id=1")});
    EXPECT_EQ(imp.comma(), w.model->comma());
    EXPECT_EQ(imp.importRecCount(), 0); // "Import all records" wins over the 50
    EXPECT_EQ(imp.keyColumns(), QStringList{QStringLiteral("id")});
    EXPECT_EQ(imp.importMode(), ImportMode::UpdateOrInsert);
    ASSERT_EQ(imp.fieldFormats().count(), 2);
    EXPECT_EQ(imp.fieldFormats()[0].fieldName, QStringLiteral("name"));
    EXPECT_EQ(imp.fieldFormats()[1].fieldName, QStringLiteral("Price"));

    // Choosing the text source afterwards imports fixed-width positions.
    w.model->setImportType(SourceType::Text);
    w.model->configure(imp);
    EXPECT_TRUE(imp.isFixedWidth());
    EXPECT_EQ(imp.map(), QStringList{QStringLiteral("id=0;5")});
}

// --- formats and last page ------------------------------------------------------------------

TEST(WizardModel, TuningEnablesExcludeEachOther)
{
    FieldFormat f;
    auto e = ImportWizardModel::tuningEnables(f);
    EXPECT_TRUE(e.generator && e.constant && e.nullAndDefault && e.quotesAndCase);
    f.generatorStep = 1;
    e = ImportWizardModel::tuningEnables(f);
    EXPECT_FALSE(e.constant || e.nullAndDefault || e.quotesAndCase);
    // Reset first, since an active generator step would close the constant too. A constant leaves
    // quotes and case open, as applyFieldFormat still adds quotes to a constant.
    f.generatorStep = 0;
    f.constantValue = QStringLiteral("x");
    e = ImportWizardModel::tuningEnables(f);
    EXPECT_FALSE(e.generator || e.nullAndDefault);
    EXPECT_TRUE(e.constant && e.quotesAndCase);
}

TEST(WizardModel, LastPageRulesAndKeyColumns)
{
    Wizard w;
    // The setter ties the count to the flag: a number limits the import, and 0 means all records.
    w.model->setImportRecCount(50);
    EXPECT_FALSE(w.model->importAllRecords);
    w.model->setImportRecCount(0);
    EXPECT_TRUE(w.model->importAllRecords);
    // With the log off, asking for it to be shown is refused; the setter looks at errorLog only at
    // the moment of the call.
    w.model->errorLog = false;
    w.model->setShowErrorLog(true);
    EXPECT_FALSE(w.model->showErrorLog());
    w.model->errorLog = true;
    w.model->setShowErrorLog(true);
    w.model->errorLog = false; // keeps its state when the log is turned off
    EXPECT_TRUE(w.model->showErrorLog());

    // Names are matched in any case and take the table's spelling, gone is dropped, and the given
    // order is kept. What is left over stays available in table order.
    w.model->fillKeyColumns({QStringLiteral("NAME"), QStringLiteral("gone"), QStringLiteral("id")});
    EXPECT_EQ(w.model->keyColumns, (QStringList{QStringLiteral("name"), QStringLiteral("id")}));
    EXPECT_EQ(
        w.model->availableColumns,
        (QStringList{QStringLiteral("Price"), QStringLiteral("note"), QStringLiteral("extra")}));
}

// --- templates ------------------------------------------------------------------------------

TEST(WizardTemplate, SavedAndLoadedGivesTheSameSettings)
{
    Wizard w;
    w.model->setImportType(SourceType::Csv);
    w.model->setSourceFileName(w.write(QStringLiteral("d.csv"), "1,2\n"));
    // The delimiter is set before the column numbers, because changing it empties them.
    w.model->setComma(QLatin1Char('\t'));
    w.model->setQuote(QLatin1Char('\''));
    w.model->setEncoding(QStringLiteral("windows-1252"));
    w.model->csvSkipLines = 2;
    w.model->csvFields[0].column = QStringLiteral("2");
    w.model->csvFields[2].column = QStringLiteral("1");
    w.model->setGoToLastPage(true);
    w.model->baseFormats.decimalSeparator = QLatin1Char(',');
    w.model->baseFormats.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    w.model->baseFormats.booleanTrue = {QStringLiteral("yes"), QStringLiteral("Y")};
    w.model->baseFormats.nullValues = {QStringLiteral("NULL")};
    w.model->dataFormats[2].charCase = CharCase::Upper;
    // The leading space must come back too, so the file may not trim this value.
    w.model->dataFormats[2].leftQuote = QStringLiteral(" [");
    w.model->dataFormats[2].replacements = {{QStringLiteral("a"), QStringLiteral("b"), true},
                                            {QStringLiteral("c"), QString(), false}};
    w.model->dataFormats[3].generatorValue = 10;
    w.model->dataFormats[3].generatorStep = 5;
    w.model->commitAfterDone = false;
    w.model->commitRecCount = 7;
    w.model->setImportRecCount(50);
    w.model->importAllRecords = true;
    w.model->errorLog = true;
    w.model->errorLogFileName = QStringLiteral("/tmp/e.log");
    // The log has to be on already, or the setter would refuse.
    w.model->setShowErrorLog(true);
    w.model->stopOnError = true;
    w.model->importMode = ImportMode::Update;
    w.model->addType = AddType::Append;
    w.model->fillKeyColumns({QStringLiteral("name"), QStringLiteral("id")});
    const QString path = w.dir.filePath(QStringLiteral("t.imp"));
    w.model->saveTemplate(path);

    // Fresh settings and a fresh model, so the values set above can only come back through the
    // file.
    ImportWizardSettings other;
    ImportWizardModel loaded(other, Columns);
    const bool last = loaded.loadTemplate(path);
    EXPECT_TRUE(last);
    EXPECT_EQ(loaded.importType(), SourceType::Csv);
    EXPECT_EQ(loaded.sourceFileName(), w.model->sourceFileName());
    EXPECT_EQ(loaded.comma(), QLatin1Char('\t'));
    EXPECT_EQ(loaded.quote(), QLatin1Char('\''));
    EXPECT_EQ(loaded.encoding(), QStringLiteral("windows-1252"));
    EXPECT_EQ(loaded.csvSkipLines, 2);
    EXPECT_EQ(loaded.buildMap(), w.model->buildMap());
    EXPECT_EQ(loaded.baseFormats.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(loaded.baseFormats.shortDateFormat, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(loaded.baseFormats.booleanTrue, w.model->baseFormats.booleanTrue);
    EXPECT_EQ(loaded.baseFormats.nullValues, w.model->baseFormats.nullValues);
    EXPECT_EQ(loaded.dataFormats, w.model->dataFormats);
    EXPECT_EQ(loaded.commitAfterDone, false);
    EXPECT_EQ(loaded.commitRecCount, 7);
    // The number in the edit was saved: loading it turns "Import all records" off again.
    EXPECT_EQ(loaded.importRecCount, 50);
    EXPECT_FALSE(loaded.importAllRecords);
    EXPECT_TRUE(loaded.errorLog);
    EXPECT_EQ(loaded.errorLogFileName, QStringLiteral("/tmp/e.log"));
    EXPECT_TRUE(loaded.showErrorLog());
    EXPECT_TRUE(loaded.stopOnError);
    EXPECT_EQ(loaded.importMode, ImportMode::Update);
    EXPECT_EQ(loaded.addType, AddType::Append);
    EXPECT_EQ(loaded.keyColumns, w.model->keyColumns);
    EXPECT_TRUE(other.goToLastPage); // written through to the wizard's settings

    // What the file holds: the delimiter as "#9", only mapped columns, the field sections.
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("CSV_OPTIONS"), QStringLiteral("Delimiter")),
              QStringLiteral("#9"));
    EXPECT_EQ(ini.keys(QStringLiteral("CSV_MAP")),
              (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
    EXPECT_EQ(ini.keys(QStringLiteral("DATA_FORMATS_NOTE")),
              (QStringList{QStringLiteral("GeneratorValue"), QStringLiteral("GeneratorStep")}));
    // Replacements are numbered from 0, so 1 is the second one of name. The column id has no
    // settings of its own and gets no section, and the fixed-width map is not written for a Csv
    // source.
    EXPECT_TRUE(ini.hasSection(QStringLiteral("REPLACEMENTS_NAME_1")));
    EXPECT_FALSE(ini.hasSection(QStringLiteral("DATA_FORMATS_ID")));
    EXPECT_FALSE(ini.hasSection(QStringLiteral("TXT_MAP")));
}

TEST(WizardTemplate, FieldSectionsAreFoundIgnoringCaseAndClearTheirReplacements)
{
    Wizard w;
    // The sections carry PRICE while the column is Price. Each replacement has its own numbered
    // section beside the one of the field.
    const QString with =
        w.write(QStringLiteral("with.imp"),
                "[FIRST_STEP]\r\nImportType=3\r\n[DATA_FORMATS_PRICE]\r\nConstantValue=x\r\n"
                "[REPLACEMENTS_PRICE_0]\r\nTextToFind=a\r\nReplaceWith=b\r\n"
                "[REPLACEMENTS_PRICE_1]\r\nTextToFind=c\r\nIgnoreCase=1\r\n");
    const QString without =
        w.write(QStringLiteral("without.imp"), "[FIRST_STEP]\r\nImportType=3\r\n"
                                               "[REPLACEMENTS_PRICE_0]\r\nTextToFind=a\r\n");
    // Loaded twice to show that the list is rebuilt: DATA_FORMATS_PRICE clears the replacements
    // before they are read, so two loads still give 2 and not 4.
    w.model->loadTemplate(with);
    w.model->loadTemplate(with);
    const FieldFormat& price = w.model->dataFormats[1];
    EXPECT_EQ(price.constantValue, QStringLiteral("x"));
    ASSERT_EQ(price.replacements.size(), 2);
    EXPECT_TRUE(price.replacements[1].ignoreCase);
    // Each of these loads appends one replacement to the 2 already there: 2 + 1 + 1 = 4.
    w.model->loadTemplate(without);
    w.model->loadTemplate(without);
    EXPECT_EQ(w.model->dataFormats[1].replacements.size(), 4); // no DATA_FORMATS: they add up
}

TEST(WizardTemplate, SavingWritesOnlyWhatIsSetAndErasesOtherSections)
{
    Wizard w;
    // A file already there under the same name, with a section the model does not know, shows that
    // saving starts from nothing.
    const QString path = w.write(QStringLiteral("t.imp"), "[FOREIGN]\r\nkey=1\r\n");
    w.model->setImportType(SourceType::Text);
    w.model->dataFormats[0].nullValue = QStringLiteral("n"); // without a default: neither
    w.model->dataFormats[1].generatorStep = 2;
    w.model->dataFormats[1].constantValue = QStringLiteral("c"); // a generator writes two keys
    w.model->saveTemplate(path);
    IniFile ini(path);
    EXPECT_FALSE(ini.hasSection(QStringLiteral("FOREIGN")));
    EXPECT_TRUE(ini.keys(QStringLiteral("DATA_FORMATS_ID")).isEmpty());
    EXPECT_EQ(ini.keys(QStringLiteral("DATA_FORMATS_PRICE")),
              (QStringList{QStringLiteral("GeneratorValue"), QStringLiteral("GeneratorStep")}));
    EXPECT_EQ(ini.readString(QStringLiteral("FIRST_STEP"), QStringLiteral("ImportType")),
              QStringLiteral("3"));
}

TEST(WizardTemplate, ErrorsAndDefaults)
{
    Wizard w;
    EXPECT_EQ(
        w.errorOf([&] { w.model->loadTemplate(w.dir.filePath(QStringLiteral("no.imp"))); }),
        QStringLiteral("File %1 does not exist").arg(w.dir.filePath(QStringLiteral("no.imp"))));
    const QString access =
        w.write(QStringLiteral("a.imp"), "[FIRST_STEP]\r\nImportType=5\r\nFileName=/x/y.mdb\r\n");
    // A wizard that does not allow Access refuses the template.
    ImportWizardSettings noAccess;
    noAccess.allowedImports = AllowedImports::all();
    noAccess.allowedImports.remove(SourceType::Access);
    ImportWizardModel other(noAccess, Columns);
    EXPECT_EQ(w.errorOf([&] { other.loadTemplate(access); }),
              QStringLiteral("Unknown import source"));
    EXPECT_EQ(other.sourceFileName(), QStringLiteral("/x/y.mdb")); // read before the failure
    // One that allows it opens the database, which is missing.
    EXPECT_EQ(w.errorOf([&] { w.model->loadTemplate(access); }),
              QStringLiteral("File /x/y.mdb not found"));

    // A missing ShowErrorLog reads as true, which the log being off refuses.
    const QString last =
        w.write(QStringLiteral("l.imp"),
                "[FIRST_STEP]\r\nImportType=4\r\n[LAST_STEP]\r\nEnableErrorLog=0\r\n");
    w.model->loadTemplate(last);
    EXPECT_FALSE(w.model->showErrorLog());
    EXPECT_EQ(w.model->comma(), localeListSeparator());
}

TEST(WizardTemplate, FixedWidthMapWaitsForThePage)
{
    Wizard w;
    // The map has an upper-case ID, a trailing semicolon and an entry without numbers: the first
    // two are read, and note is dropped.
    const QString path =
        w.write(QStringLiteral("f.imp"), "[FIRST_STEP]\r\nImportType=3\r\nGoToLastPage=1\r\n"
                                         "[TXT_MAP]\r\nID=0;4\r\nname=4;10;\r\nnote=bad\r\n"
                                         "[ASCII_OPTIONS]\r\nSkipLines=1\r\n");
    EXPECT_FALSE(w.model->loadTemplate(path)); // no jump: the page has not read its map
    EXPECT_TRUE(w.model->buildMap().isEmpty());
    // The breaks are the start and end of each field: 0 and 0 + 4 for id, 4 and 4 + 10 for name.
    // The 4 appears twice because name starts where id ends.
    EXPECT_EQ(w.model->applyTextTemplate(), (QList<int>{0, 4, 4, 14}));
    EXPECT_EQ(w.model->buildMap(),
              (QStringList{QStringLiteral("id=0;4"), QStringLiteral("name=4;10")}));
    EXPECT_EQ(w.model->textSkipLines, 1);
    EXPECT_TRUE(w.model->applyTextTemplate().isEmpty()); // applied once
}

// --- encodings ------------------------------------------------------------------------------

TEST(WizardEncoding, AFileNotValidInItsEncodingNamesTheLine)
{
    Wizard w;
    const QString bad = w.write(QStringLiteral("bad.csv"), "a,b\nc,d\n\xE9t\xE9,x\n");
    EXPECT_EQ(w.errorOf([&] { checkTextEncoding(bad, QStringLiteral("UTF-8")); }),
              QStringLiteral("Line 3 is not valid UTF-8 text"));
    EXPECT_TRUE(
        w.errorOf([&] { checkTextEncoding(bad, QStringLiteral("windows-1252")); }).isEmpty());
    // The length is passed because zero bytes would end the text early. The mark FF FE makes it
    // little-endian UTF-16, and the bytes E9 00 are not valid UTF-8, so the check passes only if
    // the mark wins over the named encoding.
    const QString bom16 = w.write(QStringLiteral("u16.csv"),
                                  QByteArray("\xFF\xFE", 2) + QByteArray("a\0,\0\xE9\0\n\0", 8));
    EXPECT_TRUE(w.errorOf([&] { checkTextEncoding(bom16, QStringLiteral("UTF-8")); }).isEmpty());
    EXPECT_TRUE(ImportWizardModel::encodings().contains(QStringLiteral("windows-1252")));

    // Past the first blocks read the line is still counted right, whether the blocks before
    // were plain ASCII or not; a valid file of several blocks passes.
    for (const int validAccentAt : {0, 150000}) {
        SCOPED_TRACE(validAccentAt);
        QByteArray big;
        // Lines are counted from 1, so a validAccentAt of 0 never matches and the text before the
        // bad byte is pure ASCII, while 150000 puts a valid two-byte é into it. At about 22 bytes
        // a line the file comes to some 6 MB.
        for (int i = 1; i <= 300000; ++i) {
            big += i == 289000          ? QByteArray("caf\xE9,x\n")
                   : i == validAccentAt ? QByteArray("caf\xC3\xA9,x\n")
                                        : QByteArray::number(i) + ",some text here\n";
        }
        const QString large = w.write(QStringLiteral("large.csv"), big);
        EXPECT_EQ(w.errorOf([&] { checkTextEncoding(large, QStringLiteral("UTF-8")); }),
                  QStringLiteral("Line 289000 is not valid UTF-8 text"));
        big.replace("caf\xE9,x\n", "cafe,x\n");
        const QString good = w.write(QStringLiteral("good.csv"), big);
        EXPECT_TRUE(w.errorOf([&] { checkTextEncoding(good, QStringLiteral("UTF-8")); }).isEmpty());
    }
}

// --- DBF page -------------------------------------------------------------------------------

TEST(WizardModel, DbfListsAutoFillByPositionAndRemoveAppendsTheColumn)
{
    Wizard w;
    SourceFieldMap& m = w.model->dbf;
    EXPECT_EQ(m.unmapped, Columns);
    m.fields = {QStringLiteral("ID"), QStringLiteral("PRICE"), QStringLiteral("NAME")};
    // Pairs go by position and not by name: field 0 with column 0 and so on until the fields run
    // out, which leaves note and extra.
    m.autoFill(Columns);
    ASSERT_EQ(m.map.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.map[i].column, Columns[i]);
        EXPECT_EQ(m.map[i].field, m.fields[i]);
    }
    EXPECT_EQ(m.unmapped, QStringList({QStringLiteral("note"), QStringLiteral("extra")}));
    // A removed mapping puts its column at the end of the list, not at its former place.
    EXPECT_TRUE(m.remove(0));
    EXPECT_EQ(m.unmapped,
              QStringList({QStringLiteral("note"), QStringLiteral("extra"), QStringLiteral("id")}));
    // A field may feed several columns.
    EXPECT_TRUE(m.add(0, 2));
    // An index outside the lists is refused and changes nothing, as the map below shows.
    EXPECT_FALSE(m.add(7, 0));
    EXPECT_FALSE(m.remove(9));
    w.model->setImportType(SourceType::Dbf);
    // The call add(0, 2) took the first unmapped column, note, and the third field, NAME, so NAME
    // now feeds name and note. Lines follow the order in which pairs were added.
    EXPECT_EQ(w.model->buildMap(),
              QStringList({QStringLiteral("Price=PRICE"), QStringLiteral("name=NAME"),
                           QStringLiteral("note=NAME")}));
    m.clear(Columns);
    EXPECT_TRUE(m.map.isEmpty());
    EXPECT_EQ(m.unmapped, Columns);
}

TEST(WizardModel, DbfTemplateKeepsTheMapAndSkipDeleted)
{
    Wizard w;
    w.model->setImportType(SourceType::Dbf);
    w.model->dbf.fields = {QStringLiteral("A"), QStringLiteral("B")};
    // The first number counts in the unmapped list, which shrinks with each mapping: 1 is Price,
    // and afterwards 0 is still id.
    w.model->dbf.add(1, 1);
    w.model->dbf.add(0, 0);
    w.model->dbfSkipDeleted = false;
    EXPECT_TRUE(w.model->mapReady());
    const QString path = w.dir.filePath(QStringLiteral("d.imp"));
    w.model->saveTemplate(path);
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("DBF_MAP"), QStringLiteral("Price")),
              QStringLiteral("B"));
    // The default passed is true, so false can only come from a stored key.
    EXPECT_FALSE(ini.readBool(QStringLiteral("DBF_OPTIONS"), QStringLiteral("SkipDeleted"), true));

    ImportWizardSettings settings;
    ImportWizardModel loaded(settings, Columns);
    loaded.loadTemplate(path);
    EXPECT_EQ(loaded.importType(), SourceType::Dbf);
    EXPECT_FALSE(loaded.dbfSkipDeleted);
    EXPECT_EQ(loaded.buildMap(), w.model->buildMap());
    EXPECT_EQ(loaded.dbf.unmapped, QStringList({QStringLiteral("name"), QStringLiteral("note"),
                                                QStringLiteral("extra")}));
}

TEST(WizardModel, ExcelRangesMakeTheMapTheTemplateAndTheImporter)
{
    Wizard w;
    ASSERT_EQ(w.model->importType(), SourceType::Excel);
    EXPECT_FALSE(w.model->mapReady());
    ASSERT_EQ(w.model->excelFields.size(), Columns.size());
    // The sheet name comes out in capitals in the map, so [Data] turns into [DATA]; one column may
    // take several ranges, joined in order.
    w.model->excelFields[1].ranges = xls::parseRangeMap(QStringLiteral("[Data]B2-B10;C2-C10;"));
    w.model->excelFields[3].ranges = xls::parseRangeMap(QStringLiteral("2-ROWFINISH;"));
    w.model->excelSkipRows = 1;
    w.model->excelSkipCols = 2;
    EXPECT_TRUE(w.model->mapReady());
    const QStringList map = {QStringLiteral("Price=[DATA]B2-B10;C2-C10;"),
                             QStringLiteral("note=2-ROWFINISH;")};
    EXPECT_EQ(w.model->buildMap(), map);

    std::unique_ptr<Importer> importer = w.model->createImporter();
    // A null result would mean another kind of importer, so the assert stops the test before the
    // pointer is used. The unique_ptr keeps the ownership.
    auto* xlsImporter = qobject_cast<XlsImporter*>(importer.get());
    ASSERT_TRUE(xlsImporter);
    EXPECT_EQ(xlsImporter->map(), map);
    EXPECT_EQ(xlsImporter->skipFirstRows(), 1);
    EXPECT_EQ(xlsImporter->skipFirstCols(), 2);

    const QString path = w.dir.filePath(QStringLiteral("x.imp"));
    w.model->saveTemplate(path);
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("XLS_MAP"), QStringLiteral("Price")),
              QStringLiteral("[DATA]B2-B10;C2-C10;"));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("XLS_MAP"), QStringLiteral("id")));
    EXPECT_EQ(ini.readInteger(QStringLiteral("XLS_OPTIONS"), QStringLiteral("SkipCols")), 2);

    ImportWizardSettings settings;
    ImportWizardModel loaded(settings, Columns);
    // A new model starts on Excel anyway, so it is moved to Csv first; finding Excel afterwards
    // proves the template set it.
    loaded.setImportType(SourceType::Csv);
    loaded.loadTemplate(path);
    EXPECT_EQ(loaded.importType(), SourceType::Excel);
    EXPECT_EQ(loaded.buildMap(), map);
    EXPECT_EQ(loaded.excelSkipRows, 1);
    EXPECT_EQ(loaded.excelSkipCols, 2);

    // Another file name clears the ranges and the skips.
    loaded.setSourceFileName(w.dir.filePath(QStringLiteral("other.xls")));
    EXPECT_FALSE(loaded.mapReady());
    EXPECT_TRUE(loaded.buildMap().isEmpty());
    EXPECT_EQ(loaded.excelSkipRows, 0);
}
