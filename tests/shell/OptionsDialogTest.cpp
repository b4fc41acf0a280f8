/*
 * Drives the real options dialog through its named widgets and checks what reaches the settings
 * file, the code-template file and the open editors. A test prepares stored options or templates
 * first, then opens the dialog, either directly through openDialog() or through the window's
 * "actOptions" action, whose modal dialog is handled by callbacks registered with a DialogDriver
 * under its title. Handlers therefore have to be registered before the click or trigger that opens
 * the dialog they answer. Results are read back from the files, from the store helpers or from
 * Scintilla itself, so a change that stopped inside the dialog would be noticed.
 */
#include "MainWindowFixture.h"
#include "SentByThread.h"

#include "db/Query.h"
#include "resources/session/OptionNames.h"
#include "session/OptionsStore.h"
#include "session/SqlHistory.h"
#include "session/WorkgroupMessage.h"
#include "shell/CodeTemplateFile.h"
#include "shell/OptionsDialog.h"
#include "shell/WorkgroupSlot.h"
#include "sqledit/ui/SqlTextFrame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFontDialog>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUdpSocket>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <set>

namespace calvenor::test {
namespace {

using shell::OptionsDialog;
using shell::OptionsDialogHooks;
namespace opt = session::opt;

// Every check box of the dialog, the option it keeps and that option's default.
struct CheckCase
{
    const char* objectName;
    // The exact key in the store. Leading and trailing spaces and the spelling belong to it,
    // because the first test compares the stored keys literally.
    const char* option;
    // A fresh profile must show this state; the first test then flips the box and expects the
    // opposite to be stored.
    bool defaultValue;
};

// An option the dialog writes on OK needs a row here or in Texts. The first test compares the
// number of written options with the rows of both tables, so an unlisted one makes it fail.
const CheckCase Checks[] = {
    {"chboNotifyActive", "NotifyActive", false},
    {"chkAlldb", "Show All Databases", false},
    {"chkFetchall", "FetchAll Records", false},
    {"chkSQLTrace", "SQL Trace", false},
    {"chkAutoCommit", " Auto Commit", false},
    {"chkSafeTransaction", "Safe Transaction", false},
    {"chkSavePassword", "SavePassWord", false},
    {"chkSaveHost", " Default Host Option ", false},
    {"chkDropObject", "Drop Object", true},
    {"chkLoadObjects", "Load objects in database change", false},
    {"chkWantsReturns", "WantsReturns", false},
    {"chkRowAutoHeight", "RowAutoHeight", false},
    {"chkAutoSearch", "AutoSearch", false},
    {"chkGroupFooters", "GroupFooters ", false},
    {"chkColumnAutoWidth", "ColumnAutoWidth", false},
    {"chkRowSizing", "Row Sizing", true},
    {"chkNextCellEnter", "Next cell on pressing Enter", false},
    {"chkNextCellTab", "Next cell on pressing Tab", false},
    {"chkFirstCell", "Focus Firts cell on new record", false},
    {"chkGroupRowStyle", "Group Row Style", true},
    {"chkValueListFK", "Value List for Foreing Keys", false},
    {"chkFilterValueList", "Filter Value List", true},
    {"chkCellHints", "Cell Hints", false},
    {"chkGutterVisible", "Gutter Visible ", true},
    {"chkAutoSize", "Auto Size ", false},
    {"chkShowLines", "Show Lines ", false},
    {"chkStartAtZero", "Start at zero ", false},
    {"chkLeadingZeros", "Show leading zeros", false},
    {"chkSpecialChars", "Show Special Chars", false},
    {"chkAutoIndent", "Auto indent", true},
    {"chkDragDropEditing", "Drag and drop editing", false},
    {"chkDragDropFiles", "Drag and drop files", false},
    {"chkAltColumnMode", "Alt sets column mode", false},
    {"chkMaintainCaretColumn", "Maintain caret column", false},
    {"chkWantTabs", "Want tabs", false},
    {"chkSmartTabs", "Smart tabs", false},
    {"chkSmartTabDelete", "Smart tab delete", false},
    {"chkRightMouseMoves", "Right mouse moves cursor", false},
    {"chkEnhanceHome", "Enhance Home Key", false},
    {"chkHalfPageScroll", "Half page scroll", false},
    {"chkScrollOneLess", "Scroll by one less", false},
    {"chkScrollPastEof", "Scroll past end of file", false},
    {"chkScrollPastEol", "Scroll past end of line", false},
    {"chkShowScrollHint", "Show scroll hint", false},
    {"chkScrollHintFollows", "Scroll hint follows mouse", false},
    {"chkTabsToSpaces", "Tabs to spaces", false},
    {"chkTrimTrailing", "Trim trailing spaces", false},
    {"chkGroupUndo", "Group undo", false},
    {"chkDisableScrollArrows", "Disable scroll arrows", false},
};

// The text options and the value the test types into each.
struct TextCase
{
    const char* option;
    // The value as text, since numbers are read back through readOptionString too: the spin box
    // value 3 must be stored as "3".
    const char* value;
};

// Some rows share one control. Choosing entry 2 of the skin combo gives both "Skin Type" 2 and
// "Menu Skin " Windows XP, and one font dialog gives both the font name and its size.
const TextCase Texts[] = {
    {"Default DataBase Port", "3310"},
    {"Mysql Bin Directory ", "/opt/mariadb/bin"},
    {"Project Directory ", "/tmp/projects/"},
    {"Backup Directory ", "/tmp/backups/"},
    {"Skin Type", "2"},
    {"Menu Skin ", "Windows XP"},
    {"Editor Font ", "DejaVu Sans Mono"},
    {"Font Size ", "13"},
    {"Tab Width ", "3"},
    {"Extra Lines ", "2"},
    {"Right Edge", "72"},
};

// The window title under which recordMessages() registers its handler, so it must match the title
// of the program's message boxes exactly.
const QString Title = QStringLiteral("MySQL Calvenor");

// Gives each test a data directory of its own, so that options and templates stored by one test
// cannot show up in the next or in the profile of the user running them.
class OptionsDialogTest : public MainWindowFixture
{
protected:
    // The variable is redirected before the base set-up runs, so whatever that set-up creates
    // already finds the temporary directory.
    void SetUp() override
    {
        m_savedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        MainWindowFixture::SetUp();
    }

    // The reverse order of SetUp: the base tears down while the temporary directory is still in
    // force, and the saved value returns after that.
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        qputenv("XDG_DATA_HOME", m_savedData);
    }

    // The lexer is looked up by object name under the main window on each call, so it also finds
    // the new one after a test has replaced m_window.
    QsciLexer* sharedLexer() const { return m_window->findChild<QsciLexer*>("sySqlSync"); }

    // Uses show() instead of exec(), so control returns at once and the test clicks the widgets
    // itself. The returned pointer owns the dialog; as a local of the test body it is destroyed
    // before TearDown runs.
    std::unique_ptr<OptionsDialog> openDialog(OptionsDialogHooks hooks = {})
    {
        auto dialog = std::make_unique<OptionsDialog>(m_window->session(), sharedLexer(),
                                                      std::move(hooks), m_window.get());
        dialog->show();
        return dialog;
    }

    // A missing widget is reported by name but the null pointer is still returned, because the
    // ASSERT macros can end only functions returning void. The log then names the widget even if
    // the caller goes on to dereference it.
    template <typename T> static T* child(QWidget* parent, const char* name)
    {
        T* found = parent->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Goes through QPushButton::click(), which does nothing on a disabled button, just as for a
    // user.
    static void click(QWidget* parent, const char* name)
    {
        child<QPushButton>(parent, name)->click();
    }

    static QTreeWidget* templateList(QWidget* dialog)
    {
        return child<QTreeWidget>(dialog, "lvwAutoComplete");
    }

    // Names in the order of the rows, taken from column 0, so comparisons also check the order.
    static QStringList templateNames(QWidget* dialog)
    {
        QStringList names;
        QTreeWidget* list = templateList(dialog);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            names.append(list->topLevelItem(i)->text(0));
        return names;
    }

    // The editor inside the dialog's SQL frame. It shows the body of the current template, so its
    // content changes with the selected row.
    static QsciScintilla* templateEditor(QWidget* dialog)
    {
        return child<sqledit::SqlTextFrame>(dialog, "fraSQL")->sySQLEdit();
    }

    // Answers the code-template dialog with this name and description.
    static DialogDriver::Handler nameTemplate(const QString& name, const QString& description)
    {
        // Name and description are captured by value because the handler runs later, after
        // nameTemplate() has returned and its reference parameters may be gone.
        return [name, description](QDialog* dialog) {
            child<QLineEdit>(dialog, "edShortcut")->setText(name);
            child<QLineEdit>(dialog, "edDescription")->setText(description);
            click(dialog, "btnOk");
        };
    }

    // Collects the texts of the program's message boxes.
    void recordMessages(DialogDriver& driver)
    {
        // Rejecting the box ends its modal loop so the test can go on. The cast relies on dialogs
        // with this title being message boxes. The handler writes to the fixture, which outlives
        // drivers local to a test body.
        driver.on(Title, [this](QDialog* dialog) {
            m_messages.append(static_cast<QMessageBox*>(dialog)->text());
            dialog->reject();
        });
    }

    // Replaces the whole file, since WriteOnly truncates. It has to run before the dialog opens. A
    // template is a header "[name | description]" followed by its body: "[sel | SELECT
    // all]\nSELECT *\n" gives the name sel, the description "SELECT all" and the body "SELECT *".
    static void writeTemplates(const QByteArray& bytes)
    {
        QFile file(shell::sqlTemplateFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that cannot be opened gives "<missing>" instead of an empty array, so a
    // before-and-after comparison tells a removed file from an empty one.
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The foreground colour Scintilla paints a style with in this editor.
    static QColor paintedColor(QsciScintilla* editor, int style)
    {
        // Asks Scintilla instead of the lexer, because a lexer can hold a new colour that the
        // editor has not taken over. Scintilla packs red into the lowest byte: 0x563412 is split
        // into 0x12, 0x34 and 0x56, the colour #123456.
        const long bgr = editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE,
                                               static_cast<unsigned long>(style));
        return QColor(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff));
    }

    // Deleted together with the fixture object, which happens after TearDown has put the variable
    // back.
    QTemporaryDir m_data;
    QByteArray m_savedData;
    // Texts in the order the boxes appeared. Tests compare the whole list, so an unexpected second
    // message fails as well.
    QStringList m_messages;
};

// Runs in three stages: the defaults are checked, then each control is moved away from its
// default, then OK is clicked and the outcome is compared with the two tables.
TEST_F(OptionsDialogTest, OkWritesEveryOptionOnceWithTheValuesShown)
{
    int applied = 0;
    // A list instead of a flag, so one comparison checks both the value passed and that the hook
    // was called exactly once.
    QList<bool> switched;
    OptionsDialogHooks hooks;
    hooks.applyEditorOptions = [&applied] { ++applied; };
    // Reports the group as inactive, so ticking "chboNotifyActive" is a real change for the dialog
    // to pass on to setWorkgroupActive.
    hooks.workgroupActive = [] { return false; };
    hooks.setWorkgroupActive = [&switched](bool on) { switched.append(on); };
    // The hooks refer to applied and switched, which are declared before the dialog and therefore
    // outlive it.
    auto dialog = openDialog(std::move(hooks));
    // The fresh profile shows every default.
    for (const CheckCase& c : Checks)
        EXPECT_EQ(child<QCheckBox>(dialog.get(), c.objectName)->isChecked(), c.defaultValue)
            << c.objectName;
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "edPort")->text(), QStringLiteral("3306"));
    EXPECT_EQ(child<QComboBox>(dialog.get(), "coboSkinStyle")->currentText(),
              QStringLiteral("Office XP"));
    EXPECT_EQ(child<QSpinBox>(dialog.get(), "edTabWidth")->value(), 8);

    for (const CheckCase& c : Checks)
        child<QCheckBox>(dialog.get(), c.objectName)->setChecked(!c.defaultValue);
    // From here to the font dialog the values typed are those of the rows in Texts; a change on
    // one side needs the same change on the other.
    child<QLineEdit>(dialog.get(), "edPort")->setText(QStringLiteral("3310"));
    child<QLineEdit>(dialog.get(), "edMysqlBin")->setText(QStringLiteral("/opt/mariadb/bin"));
    child<QLineEdit>(dialog.get(), "edProjects")->setText(QStringLiteral("/tmp/projects/"));
    child<QLineEdit>(dialog.get(), "edBackups")->setText(QStringLiteral("/tmp/backups/"));
    child<QComboBox>(dialog.get(), "coboSkinStyle")->setCurrentIndex(2);
    child<QSpinBox>(dialog.get(), "edTabWidth")->setValue(3);
    child<QSpinBox>(dialog.get(), "edExtraLines")->setValue(2);
    child<QSpinBox>(dialog.get(), "edRightEdge")->setValue(72);
    {
        DialogDriver driver;
        driver.on(QStringLiteral("Editor font"), [](QDialog* fontDialog) {
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPointSize(13);
            static_cast<QFontDialog*>(fontDialog)->setCurrentFont(font);
            fontDialog->accept();
        });
        click(dialog.get(), "btnFont");
    }
    // Stops before OK if the font did not reach the dialog, so a font failure is not mistaken for
    // a storing failure.
    ASSERT_EQ(child<QLabel>(dialog.get(), "lblFontName")->text(),
              QStringLiteral("DejaVu Sans Mono"));
    click(dialog.get(), "btnOk");

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(switched, QList<bool>{true}); // "&Work Group Enable" now ticked starts listening
    // Each option once, and nothing else.
    const QStringList written = dialog->writtenOptions();
    // A multiset keeps repeats: an option written twice gives a count of 2, which a plain set
    // would hide.
    std::multiset<QString> counted(written.begin(), written.end());
    std::set<QString> expected;
    for (const CheckCase& c : Checks)
        expected.insert(QString::fromLatin1(c.option));
    for (const TextCase& t : Texts)
        expected.insert(QString::fromLatin1(t.option));
    for (const QString& name : expected)
        EXPECT_EQ(counted.count(name), 1u) << name.toStdString();
    // With each expected name counted once above, equal sizes leave no room for an additional
    // option.
    EXPECT_EQ(written.size(), qsizetype(expected.size()));

    // The store holds what the dialog showed, under exactly these names.
    QSettings store(session::settingsFileName(), QSettings::IniFormat);
    // Reads the INI file through QSettings directly instead of the session helpers, so the key
    // names themselves are checked and not just that reading and writing agree.
    store.beginGroup(QStringLiteral("Options"));
    const QStringList keys = store.childKeys();
    EXPECT_EQ(std::set<QString>(keys.begin(), keys.end()), expected);
    // The default is passed as the fallback, so a missing key would return it and fail. "Drop
    // Object" defaults to true and must therefore read false.
    for (const CheckCase& c : Checks)
        EXPECT_EQ(session::readOptionBool(QLatin1String(c.option), c.defaultValue), !c.defaultValue)
            << c.option;
    // The fallback is an empty string, which no row of Texts expects, so a missing key fails here
    // too.
    for (const TextCase& t : Texts)
        EXPECT_EQ(session::readOptionString(QLatin1String(t.option), QString()),
                  QLatin1String(t.value))
            << t.option;
}

TEST_F(OptionsDialogTest, CancelWritesNothing)
{
    // The folder is filled in beforehand because opening the dialog with an empty one while
    // connected stores the server's folder without OK, as the basedir test below shows. That would
    // change the settings bytes compared at the end.
    session::writeOptionString(opt::MysqlBinDirectory, QStringLiteral("/usr/bin"));
    writeTemplates("[sel | SELECT]\nSELECT 1\n");
    // The state before the dialog opens is kept as raw bytes, so writing on opening would be
    // noticed as well as writing on Cancel.
    const QByteArray settingsBefore = fileBytes(session::settingsFileName());
    const QColor keywordBefore = sharedLexer()->color(QsciLexerSQL::Keyword);

    DialogDriver driver;
    driver.on(QStringLiteral("Add Code Template"),
              nameTemplate(QStringLiteral("new"), QStringLiteral("a new one")));
    driver.on(QStringLiteral("Foreground colour"), [](QDialog* colorDialog) {
        static_cast<QColorDialog*>(colorDialog)->setCurrentColor(QColor(0x12, 0x34, 0x56));
        colorDialog->accept();
    });
    auto dialog = openDialog();
    // Toggling instead of setting a value guarantees that each box differs from what was loaded,
    // so a write would have something to store.
    for (const CheckCase& c : Checks)
        child<QCheckBox>(dialog.get(), c.objectName)->toggle();
    child<QLineEdit>(dialog.get(), "edPort")->setText(QStringLiteral("1"));
    click(dialog.get(), "btnAdd");
    templateEditor(dialog.get())->setText(QStringLiteral("SELECT 2"));
    QListWidget* styles = child<QListWidget>(dialog.get(), "lstStyles");
    styles->setCurrentRow(
        styles->row(styles->findItems(QStringLiteral("Keyword"), Qt::MatchExactly).value(0)));
    click(dialog.get(), "btnForeground");
    // Proves that the colour choice reached the dialog's own copy of the lexer. Without this, the
    // unchanged shared lexer at the end could simply mean that nothing had been picked.
    ASSERT_EQ(dialog->highlighterCopy()->color(QsciLexerSQL::Keyword), QColor(0x12, 0x34, 0x56));
    click(dialog.get(), "btnCancel");

    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(fileBytes(session::settingsFileName()), settingsBefore);
    EXPECT_EQ(fileBytes(shell::sqlTemplateFilePath()), QByteArray("[sel | SELECT]\nSELECT 1\n"));
    EXPECT_EQ(sharedLexer()->color(QsciLexerSQL::Keyword), keywordBefore);
}

TEST_F(OptionsDialogTest, MysqlBinComesFromTheServersBaseDirOnlyWhileConnected)
{
    // The expected folder comes from the fixture's admin connection and not from the watched
    // session, so this query is not mistaken for one sent by the dialog.
    const auto baseDir = queryRows(m_database->admin(), QStringLiteral("SELECT @@basedir"));
    ASSERT_EQ(baseDir.size(), 1);
    QString expected = baseDir[0];
    // Exactly one slash must stand before "bin": both "/usr" and "/usr/" become "/usr/bin".
    if (!expected.endsWith(QLatin1Char('/')))
        expected += QLatin1Char('/');
    expected += QStringLiteral("bin");
    // Recording has to start before the dialog opens, because opening it is what sends the query.
    test::SentByThread sent(session().monitor());
    {
        auto dialog = openDialog();
        // The folder is read from the server in the background; the dialog is up meanwhile.
        ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
        EXPECT_EQ(child<QLineEdit>(dialog.get(), "edMysqlBin")->text(), expected);
    }
    // The dialog was destroyed without a click on OK, so the detected folder is stored by the
    // loading itself.
    EXPECT_EQ(session::readOptionString(opt::MysqlBinDirectory, QString()), expected);
    EXPECT_TRUE(sent.fromWorkers.contains(QStringLiteral("SHOW VARIABLES LIKE 'basedir'")))
        << sent.fromWorkers.join(QLatin1Char('\n')).toStdString();
    // Nothing may be sent from the GUI thread, where waiting for the server would freeze the
    // window.
    EXPECT_TRUE(sent.fromGui.isEmpty()) << sent.fromGui.join(QLatin1Char('\n')).toStdString();

    // Disconnected, an empty folder stays empty.
    session::writeOptionString(opt::MysqlBinDirectory, QString());
    m_window->closeConnection();
    auto dialog = openDialog();
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "edMysqlBin")->text(), QString());
    EXPECT_EQ(session::readOptionString(opt::MysqlBinDirectory, QStringLiteral("<none>")),
              QString());
}

// How a template is given a name another template has (letter case aside).
enum class Rename
{
    // The "Add Code Template" dialog is answered with the taken name.
    Add,
    // The second template is renamed through the "Edit Code Template" dialog.
    EditAnother,
    // The name is changed directly in the list cell, with no dialog in between.
    InPlace
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Rename. Failures then print the name of the way instead of a raw value.
void PrintTo(Rename way, std::ostream* os)
{
    *os << (way == Rename::Add ? "Add" : way == Rename::EditAnother ? "EditAnother" : "InPlace");
}

// Adds the parameter to the ordinary fixture, so the same body runs once for each way of renaming.
class DuplicateTemplateName : public OptionsDialogTest, public testing::WithParamInterface<Rename>
{
};

TEST_P(DuplicateTemplateName, IsRefusedAndNothingChanges)
{
    writeTemplates("[sel | SELECT all]\nSELECT *\n[ins | INSERT]\nINSERT\n");
    DialogDriver driver;
    recordMessages(driver);
    // Differs from the existing "sel" in letter case alone, so a case-sensitive check would let it
    // through.
    const QString clash = QStringLiteral("SEL");
    // Both handlers are registered although a run opens one of the dialogs at most; the in-place
    // way opens neither.
    driver.on(QStringLiteral("Add Code Template"), nameTemplate(clash, QStringLiteral("again")));
    driver.on(QStringLiteral("Edit Code Template"), nameTemplate(clash, QStringLiteral("again")));
    auto dialog = openDialog();
    QTreeWidget* list = templateList(dialog.get());
    // Selects "ins", so that editing tries to give the second template the name of the first. With
    // the first row current it would be a legal change of its own name.
    list->setCurrentItem(list->topLevelItem(1));
    switch (GetParam()) {
    case Rename::Add:
        click(dialog.get(), "btnAdd");
        break;
    case Rename::EditAnother:
        click(dialog.get(), "btnEdit");
        break;
    case Rename::InPlace:
        // Setting the text emits the list's change signal at once, so the refusal and the return
        // to "ins" have already happened when the checks below run.
        list->topLevelItem(1)->setText(0, clash);
        break;
    }
    // One message exactly: putting the old name back in place changes the cell again and must not
    // lead to a second complaint.
    EXPECT_EQ(m_messages, QStringList{QStringLiteral(
                              "The Code Template \"SEL\" already exists, use another Name.")});
    EXPECT_EQ(templateNames(dialog.get()), (QStringList{"sel", "ins"}));
    // The handler also typed the description "again"; a refusal has to drop that together with the
    // name.
    EXPECT_EQ(dialog->codeTemplates().value(1).description, QStringLiteral("INSERT"));
    // OK still works after a refusal, and writing unchanged templates must reproduce the file byte
    // for byte.
    click(dialog.get(), "btnOk");
    EXPECT_EQ(fileBytes(shell::sqlTemplateFilePath()),
              QByteArray("[sel | SELECT all]\nSELECT *\n[ins | INSERT]\nINSERT\n"));
}

// Supplies the last part of the test name, as in
// Ways/DuplicateTemplateName.IsRefusedAndNothingChanges/Add. GoogleTest needs these to be unique
// and made of letters, digits or underscores.
std::string renameName(const testing::TestParamInfo<Rename>& info)
{
    switch (info.param) {
    case Rename::Add:
        return "Add";
    case Rename::EditAnother:
        return "EditAnother";
    case Rename::InPlace:
        break;
    }
    return "InPlace";
}

// A new value of Rename has to be added to this list, to the switch in the test and to
// renameName(); without an entry here it is not run.
INSTANTIATE_TEST_SUITE_P(Ways, DuplicateTemplateName,
                         testing::Values(Rename::Add, Rename::EditAnother, Rename::InPlace),
                         renameName);

// The search for duplicates has to leave out the template being edited: "SEL" clashes with "sel"
// here, but that is the very row being renamed.
TEST_F(OptionsDialogTest, EditAcceptsAnotherLetterCaseOfTheTemplatesOwnName)
{
    writeTemplates("[sel | SELECT all]\nSELECT *\n[ins | INSERT]\nINSERT\n");
    DialogDriver driver;
    recordMessages(driver);
    driver.on(QStringLiteral("Edit Code Template"),
              nameTemplate(QStringLiteral("SEL"), QStringLiteral("all columns")));
    auto dialog = openDialog();
    click(dialog.get(), "btnEdit"); // the first row is selected at opening
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(templateNames(dialog.get()), (QStringList{"SEL", "ins"}));
    click(dialog.get(), "btnOk");
    const auto saved = shell::readCodeTemplateFile(shell::sqlTemplateFilePath());
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].shortcut, QStringLiteral("SEL"));
    EXPECT_EQ(saved[0].description, QStringLiteral("all columns"));
    // The edit dialog changes name and description; the body has to survive although it was not
    // touched.
    EXPECT_EQ(saved[0].body, QStringLiteral("SELECT *"));
}

// Follows one template from adding to a new SQL editor while another is deleted, so the bodies
// must stay attached to the right names as the rows move.
TEST_F(OptionsDialogTest, TemplatesAddedTypedAndDeletedReachTheFileAndTheSqlEditor)
{
    writeTemplates("[sel | SELECT all]\nSELECT *\n[ins | INSERT]\nINSERT\n");
    DialogDriver driver;
    // Filled in by the handler, so the wording can be checked after the box has closed.
    QString question;
    driver.on(QStringLiteral("Add Code Template"),
              nameTemplate(QStringLiteral("cnt"), QStringLiteral("COUNT rows")));
    driver.on(QStringLiteral("Confirm Delete"), [&question](QDialog* box) {
        auto* message = static_cast<QMessageBox*>(box);
        question = message->text();
        message->button(QMessageBox::Yes)->click();
    });
    auto dialog = openDialog();
    QTreeWidget* list = templateList(dialog.get());
    EXPECT_EQ(templateEditor(dialog.get())->text(), QStringLiteral("SELECT *"));

    click(dialog.get(), "btnAdd");
    EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("cnt"));
    EXPECT_EQ(templateEditor(dialog.get())->text(), QString()); // a new template starts empty
    templateEditor(dialog.get())->setText(QStringLiteral("SELECT COUNT(*)\nFROM t;"));
    // The new "cnt" is the third row and row 1 is still "ins". Moving there has to store the typed
    // body with "cnt" before the editor shows the other template, and it makes "ins" the one to be
    // deleted.
    list->setCurrentItem(list->topLevelItem(1)); // leaving the row keeps its text
    click(dialog.get(), "btnDelete");
    EXPECT_EQ(question.toStdString(),
              "Do you want to delete the Code Template \"ins\" (INSERT)?\nThis can not be undone.");
    EXPECT_EQ(templateNames(dialog.get()), (QStringList{"sel", "cnt"}));
    click(dialog.get(), "btnOk");

    const auto saved = shell::readCodeTemplateFile(shell::sqlTemplateFilePath());
    // With "ins" gone, "cnt" moves from index 2 to index 1 in the saved file.
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[1].shortcut, QStringLiteral("cnt"));
    EXPECT_EQ(saved[1].description, QStringLiteral("COUNT rows"));
    EXPECT_EQ(saved[1].body, QStringLiteral("SELECT COUNT(*)\nFROM t;"));

    // A new SQL editor offers it.
    dialog.reset();
    // The dialog contains an SqlTextFrame of its own, so it is destroyed first; the search below
    // should find frames of SQL editors. The new editor is opened after OK so that it can pick up
    // the changed templates.
    m_window->action("actSqlEditor")->trigger();
    auto frames = m_window->findChildren<sqledit::SqlTextFrame*>();
    ASSERT_FALSE(frames.isEmpty());
    const auto& offered = frames.last()->codeTemplates();
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[1].body, QStringLiteral("SELECT COUNT(*)\nFROM t;"));
}

// Checks that the templates are validated before the options are stored, so a refused OK leaves
// neither file half updated.
TEST_F(OptionsDialogTest, ATemplateTheFileCannotKeepStopsOkBeforeAnythingIsWritten)
{
    writeTemplates("[sel | SELECT all]\nSELECT *\n");
    session::writeOptionString(opt::MysqlBinDirectory, QStringLiteral("/usr/bin"));
    const QByteArray settingsBefore = fileBytes(session::settingsFileName());
    DialogDriver driver;
    recordMessages(driver);
    auto dialog = openDialog();
    // An option is changed as well, so settings written ahead of the template check would differ
    // from the saved bytes.
    child<QCheckBox>(dialog.get(), "chkSQLTrace")->setChecked(true);
    // The second line has the form of a template header. Stored as it is, the file would read back
    // as two templates: "sel" with the body "SELECT *", and one named "looks".
    templateEditor(dialog.get())->setText(QStringLiteral("SELECT *\n[looks | like a header]"));
    click(dialog.get(), "btnOk");
    EXPECT_EQ(m_messages,
              QStringList{QStringLiteral("The Code Template \"sel\" cannot be stored: its line "
                                         "\"[looks | like a header]\" would read as the start "
                                         "of a template.")});
    EXPECT_TRUE(dialog->isVisible()); // still open for the user to mend the text
    EXPECT_EQ(fileBytes(session::settingsFileName()), settingsBefore);
    EXPECT_EQ(fileBytes(shell::sqlTemplateFilePath()),
              QByteArray("[sel | SELECT all]\nSELECT *\n"));
}

TEST_F(OptionsDialogTest, AnUnreadableTemplateFileIsReportedAndTheListStaysEmpty)
{
    // A folder where the file should be: it exists but cannot be read as a file.
    QFile::remove(shell::sqlTemplateFilePath());
    // The file is removed first because mkpath() cannot create a folder where a file of the same
    // name exists.
    ASSERT_TRUE(QDir().mkpath(shell::sqlTemplateFilePath()));
    DialogDriver driver;
    recordMessages(driver);
    auto dialog = openDialog();
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Invalid Autocomplete File: \"%1\".")
                                          .arg(shell::sqlTemplateFilePath())});
    EXPECT_TRUE(templateNames(dialog.get()).isEmpty());
    // With no template in the list there is nothing to edit, so the button has to be disabled.
    EXPECT_FALSE(child<QPushButton>(dialog.get(), "btnEdit")->isEnabled());
}

// Goes through the window's own action instead of openDialog(), so the connection between dialog,
// open editors and SQL history is covered too.
TEST_F(OptionsDialogTest, TheOptionsActionChangesTheSqlEditorsColoursAndTheSqlTrace)
{
    ASSERT_TRUE(m_window->action("actOptions")->isEnabled());
    m_window->action("actSqlEditor")->trigger();
    auto frames = m_window->findChildren<sqledit::SqlTextFrame*>();
    ASSERT_EQ(frames.size(), 1);
    QsciScintilla* editor = frames[0]->sySQLEdit();
    editor->setText(QStringLiteral("SELECT 1"));
    const QColor chosen(0x12, 0x34, 0x56);
    // Together with the check of the history below, this makes sure that the later comparisons
    // show a change and not a state that was there from the start.
    ASSERT_NE(paintedColor(editor, QsciLexerSQL::Keyword), chosen);
    ASSERT_FALSE(m_window->session().sqlHistory().isEnabled());

    DialogDriver driver;
    driver.on(QStringLiteral("Foreground colour"), [chosen](QDialog* colorDialog) {
        static_cast<QColorDialog*>(colorDialog)->setCurrentColor(chosen);
        colorDialog->accept();
    });
    // Runs while the Options dialog is open. Its click on "btnForeground" opens the colour dialog,
    // so the handler above runs nested inside this one.
    driver.on(QStringLiteral("Options"), [](QDialog* dialog) {
        QListWidget* styles = child<QListWidget>(dialog, "lstStyles");
        styles->setCurrentItem(
            styles->findItems(QStringLiteral("Keyword"), Qt::MatchExactly).value(0));
        click(dialog, "btnForeground");
        child<QCheckBox>(dialog, "chkSQLTrace")->setChecked(true);
        child<QSpinBox>(dialog, "edTabWidth")->setValue(5);
        click(dialog, "btnOk");
    });
    // Returns after the handler has closed the dialog with OK, so the effects can be checked
    // straight away.
    m_window->action("actOptions")->trigger();

    EXPECT_EQ(driver.titles.value(0), QStringLiteral("Options"));
    EXPECT_EQ(editor->lexer()->color(QsciLexerSQL::Keyword), chosen);
    // The lexer alone is not enough: this confirms that the colour was also passed on to
    // Scintilla, which does the painting.
    EXPECT_EQ(paintedColor(editor, QsciLexerSQL::Keyword), chosen);
    EXPECT_EQ(editor->tabWidth(), 5); // the open editor took the new options
    EXPECT_TRUE(m_window->session().sqlHistory().isEnabled());

    // The next start of the program paints with the stored colours.
    m_window.reset();
    // The old window is destroyed before the new one is created, so the colour can come only from
    // what was stored.
    m_window = std::make_unique<shell::MainWindow>();
    EXPECT_EQ(sharedLexer()->color(QsciLexerSQL::Keyword), chosen);
}

// What the gutter shows on a line: the editor's own numbers, or the texts it was given.
QString gutterText(QsciScintilla* editor, int line)
{
    // A margin of width 0 takes no space, so nothing is shown whatever its type.
    if (editor->marginWidth(0) == 0)
        return QStringLiteral("<hidden>");
    if (editor->marginType(0) == QsciScintilla::NumberMargin)
        return editor->marginLineNumbers(0) ? QString::number(line + 1) : QString();
    // Texts are drawn only in a text margin.
    if (editor->marginType(0) != QsciScintilla::TextMargin &&
        editor->marginType(0) != QsciScintilla::TextMarginRightJustified)
        return QStringLiteral("<not drawn>");
    // The message is sent twice: with a null buffer it returns just the length, for instance 4 for
    // "0001". The second call then fills an array of that size.
    QByteArray text(int(editor->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT,
                                              static_cast<unsigned long>(line), 0L)),
                    '\0');
    editor->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, static_cast<unsigned long>(line),
                          text.data());
    return QString::fromUtf8(text);
}

// "Show leading zeros" and "Start at zero " each change the numbers of the open SQL and PHP
// editors, alone or together.
TEST_F(OptionsDialogTest, GutterNumbersFollowLeadingZerosAndStartAtZeroInEveryOpenEditor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.php"));
    QByteArray text;
    for (int i = 0; i < 119; ++i)
        text += "echo " + QByteArray::number(i) + ";\n";
    // The last line has no newline after it, so 119 echo lines and this one make exactly 120.
    text += "?>";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    m_window->action("actSqlEditor")->trigger();
    auto frames = m_window->findChildren<sqledit::SqlTextFrame*>();
    ASSERT_EQ(frames.size(), 1);
    QsciScintilla* sql = frames[0]->sySQLEdit();
    sql->setText(QString::fromUtf8(text));
    m_window->openPHPEditor(path);
    auto* php = m_window->findChild<QsciScintilla*>(QStringLiteral("SynMemo"));
    ASSERT_TRUE(php);
    // Both editors must have 120 lines, since the expected texts below include the last number.
    ASSERT_EQ(php->lines(), 120);
    ASSERT_EQ(sql->lines(), 120);

    // The cases run in this order in one window, so each starts from the options the previous one
    // stored. The last turns both options off and checks that plain numbers return.
    const struct
    {
        bool leadingZeros;
        bool startAtZero;
        // Padding gives four places at 120 lines. Starting at zero lowers each number by one, so
        // the last line reads "0120" in the first case and "0119" in the third.
        QStringList shown; // lines 1, 9, 10, 100 and 120
    } cases[] = {
        {true, false, {"0001", "0009", "0010", "0100", "0120"}},
        {false, true, {"0", "8", "9", "99", "119"}},
        {true, true, {"0000", "0008", "0009", "0099", "0119"}},
        {false, false, {"1", "9", "10", "100", "120"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "zeros " << c.leadingZeros << " from 0 " << c.startAtZero);
        DialogDriver driver;
        driver.on(QStringLiteral("Options"), [&](QDialog* dialog) {
            child<QCheckBox>(dialog, "chkShowLines")->setChecked(true);
            child<QCheckBox>(dialog, "chkLeadingZeros")->setChecked(c.leadingZeros);
            child<QCheckBox>(dialog, "chkStartAtZero")->setChecked(c.startAtZero);
            click(dialog, "btnOk");
        });
        m_window->action("actOptions")->trigger();
        for (QsciScintilla* editor : {sql, php}) {
            QStringList shown;
            for (int line : {0, 8, 9, 99, 119})
                shown.append(gutterText(editor, line));
            EXPECT_EQ(shown, c.shown) << editor->objectName().toStdString();
        }
    }

    // Lines added while the numbers are the editor's own texts are numbered as well.
    DialogDriver driver;
    // Just the leading zeros are switched on again; the visible gutter and the count from one
    // remain from the last case.
    driver.on(QStringLiteral("Options"), [&](QDialog* dialog) {
        child<QCheckBox>(dialog, "chkLeadingZeros")->setChecked(true);
        click(dialog, "btnOk");
    });
    m_window->action("actOptions")->trigger();
    php->setCursorPosition(0, 0);
    // Inserting at the very top moves the old lines down and makes 121 of them. The new first line
    // needs "0001", and index 120, which did not exist before, needs "0121".
    php->insert(QStringLiteral("<?php\n"));
    EXPECT_EQ(gutterText(php, 0), QStringLiteral("0001"));
    EXPECT_EQ(gutterText(php, 120), QStringLiteral("0121"));

    // In a long text the lines scrolled to are numbered as well, as wide as the largest number.
    for (QWidget* up = sql; up; up = up->parentWidget()) {
        // Climbs from the editor to the sub-window that holds it and activates that one, because
        // the PHP editor was opened later and the SQL editor is about to be scrolled.
        if (auto* window = qobject_cast<QMdiSubWindow*>(up))
            m_window->documentArea()->setActiveSubWindow(window);
    }
    // 20000 lines that each end in a newline, plus the empty line after the last, so the largest
    // number has five digits.
    sql->setText(QStringLiteral("select 1;\n").repeated(20000));
    sql->setFirstVisibleLine(19990);
    // Polls because the numbers of lines scrolled into view may arrive after the scroll call has
    // returned. Index 19995 is a few lines below the first visible one and must read "19996".
    EXPECT_TRUE(waitUntil([&] { return gutterText(sql, 19995) == QStringLiteral("19996"); }, 5000))
        << gutterText(sql, 19995).toStdString() << " first " << sql->firstVisibleLine();
    // A line far outside the view has to grow from four to five places too, or the numbers would
    // differ in width.
    EXPECT_EQ(gutterText(sql, 0), QStringLiteral("00001"));
}

TEST_F(OptionsDialogTest, TheSkinComboRestylesMenusAndToolbarsAtOnceAndIsKeptForTheNextStart)
{
    // Style names are compared in lower case, so the spelling a style reports for itself does not
    // matter.
    auto styleOf = [this](QWidget* widget) { return widget->style()->name().toLower(); };
    QToolBar* fileBar = m_window->findChild<QToolBar*>(QStringLiteral("FileBar"));
    ASSERT_TRUE(fileBar);
    // "Office XP", the default, is the flat style.
    EXPECT_EQ(styleOf(fileBar), QStringLiteral("fusion"));

    QString whileOpen;
    DialogDriver driver;
    driver.on(QStringLiteral("Options"), [&](QDialog* dialog) {
        // The style is read right after the index changes and before any button is clicked, which
        // shows that the combo applies the skin immediately.
        child<QComboBox>(dialog, "coboSkinStyle")->setCurrentIndex(2); // "Windows XP"
        whileOpen = styleOf(fileBar);
        click(dialog, "btnCancel"); // the skin already applied stays, nothing is stored
    });
    m_window->action("actOptions")->trigger();
    EXPECT_EQ(whileOpen, QStringLiteral("windows"));
    EXPECT_EQ(styleOf(m_window->menuBar()), QStringLiteral("windows"));
    // The fallback equals the expected default, so a key that was not stored passes as well; a
    // stored "2" from the cancelled dialog would fail.
    EXPECT_EQ(session::readOptionString(session::opt::SkinType, QStringLiteral("1")),
              QStringLiteral("1"));

    driver.on(QStringLiteral("Options"), [&](QDialog* dialog) {
        child<QComboBox>(dialog, "coboSkinStyle")->setCurrentIndex(0); // "Disabled"
        click(dialog, "btnOk");
    });
    m_window->action("actOptions")->trigger();
    // With the skin disabled the toolbar has to follow the application's own style, whichever that
    // is on the machine running the test.
    EXPECT_EQ(styleOf(fileBar), QApplication::style()->name().toLower());

    m_window.reset();
    // A fresh window has just the stored option to go by, so this checks the choice made with OK
    // and not a style left on the old widgets.
    m_window = std::make_unique<shell::MainWindow>();
    EXPECT_EQ(styleOf(m_window->findChild<QToolBar*>(QStringLiteral("FileBar"))),
              QApplication::style()->name().toLower());
}

// Runs the switch both ways on one window, so the second pass starts from a slot that is really
// listening.
TEST_F(OptionsDialogTest, WorkGroupEnableStartsAndStopsListeningOnOk)
{
    quint16 port = 0;
    {
        QUdpSocket probe;
        // Binding to port 0 lets the system pick a free port. The block closes the probe again, as
        // the program could not bind the port while it is held.
        ASSERT_TRUE(probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        port = probe.localPort();
    }
    // Port and address are stored before OK starts the listening, which keeps the traffic on the
    // loopback address.
    session::writeOptionString(session::workgroupPortOption(), QString::number(port));
    session::writeOptionString(session::workgroupAddressOption(), QStringLiteral("127.0.0.2"));
    ASSERT_FALSE(m_window->workgroupSlot()->isActive());
    QAction* menuItem = m_window->findChild<QAction*>(QStringLiteral("mnuWorkgroupEnable"));

    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        DialogDriver driver;
        driver.on(QStringLiteral("Options"), [on](QDialog* dialog) {
            child<QCheckBox>(dialog, "chboNotifyActive")->setChecked(on);
            click(dialog, "btnOk");
        });
        m_window->action("actOptions")->trigger();
        EXPECT_EQ(m_window->workgroupSlot()->isActive(), on);
        // The menu item shows the same state as the slot, so a change made in the dialog has to
        // reach it too.
        EXPECT_EQ(menuItem->isChecked(), on);
        // The fallback is the opposite of the expected value, so a missing key fails in both
        // passes.
        EXPECT_EQ(session::readOptionBool(session::opt::NotifyActive, !on), on);
    }
}

} // namespace
} // namespace calvenor::test
