/*
 * Builds the options dialog in code, fills it from the stored options and writes them back when OK
 * is pressed. Tables pair a check box's object name with an option and a default; creating,
 * reading and writing the boxes all go by that name. Templates and highlighter colours are edited
 * on working copies, m_templates and m_lexer, which reach the template file and the shared lexer
 * only in apply(). The constructor has to create the pages and put them into its layout before
 * readOptions() and loadTemplates() fill them. The server's bin folder comes later, from a
 * background read, and is taken only while its field is still empty.
 */
#include "shell/OptionsDialog.h"

#include "db/Query.h"
#include "platform/AppPaths.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "session/OptionsStore.h"
#include "session/Session.h"
#include "session/ReaderJob.h"
#include "shell/CodeTemplateDialog.h"
#include "shell/CodeTemplateFile.h"
#include "shell/HighlighterSettings.h"
#include "shell/OptionsTexts.h"
#include "widgets/DialogButtons.h"
#include "widgets/ErrorDisplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

namespace calvenor::shell {

namespace {

namespace opt = session::opt;

// A check box of the dialog and the option it stands for.
struct CheckOption
{
    // Serves three times: as the key of the caption text, as the widget's Qt object name and as
    // the name findChild() looks up. It must therefore be unique within the dialog.
    const char* objectName;
    QLatin1String option;
    // Passed along when the option is read, and shown when the stored value cannot be read as a
    // flag.
    bool defaultValue;
};

// "Others" of the General page. Work groups listen only when the user asks for it.
constexpr CheckOption OtherChecks[] = {
    {"chboNotifyActive", opt::NotifyActive, false},
    {"chkAlldb", opt::ShowAllDatabases, false},
    {"chkFetchall", opt::FetchAllRecords, false},
    {"chkSQLTrace", opt::SQLTrace, false},
};
// apply() writes this table as a whole, like the grid, gutter and editor tables, so a new row
// needs only its option and caption text. A row added to OtherChecks also needs its own write in
// apply().
constexpr CheckOption DatabaseChecks[] = {
    {"chkAutoCommit", opt::AutoCommit, false},
    {"chkSafeTransaction", opt::SafeTransaction, false},
    {"chkSavePassword", opt::SavePassword, false},
    {"chkSaveHost", opt::DefaultHostOption, false},
    {"chkDropObject", opt::DropObject, true},
    {"chkLoadObjects", opt::LoadObjectsInDatabaseChange, false},
};
// The order is the order on screen, in two columns: entry i goes to row i / 2, column i % 2, so
// chkCellHints with index 12 sits in row 6, column 0.
constexpr CheckOption GridChecks[] = {
    {"chkWantsReturns", opt::WantsReturns, false},
    {"chkRowAutoHeight", opt::RowAutoHeight, false},
    {"chkAutoSearch", opt::AutoSearch, false},
    {"chkGroupFooters", opt::GroupFooters, false},
    {"chkColumnAutoWidth", opt::ColumnAutoWidth, false},
    {"chkRowSizing", opt::RowSizing, true},
    {"chkNextCellEnter", opt::NextCellOnPressingEnter, false},
    {"chkNextCellTab", opt::NextCellOnPressingTab, false},
    {"chkFirstCell", opt::FocusFirstCellOnNewRecord, false},
    {"chkGroupRowStyle", opt::GroupRowStyle, true},
    {"chkValueListFK", opt::ValueListForForeignKeys, false},
    {"chkFilterValueList", opt::FilterValueList, true},
    {"chkCellHints", opt::CellHints, false},
};
constexpr CheckOption GutterChecks[] = {
    {"chkGutterVisible", opt::GutterVisible, true},
    {"chkAutoSize", opt::AutoSize, false},
    {"chkShowLines", opt::ShowLines, false},
    {"chkStartAtZero", opt::StartAtZero, false},
    {"chkLeadingZeros", opt::ShowLeadingZeros, false},
    {"chkSpecialChars", opt::ShowSpecialChars, false},
};
// Each of these also needs a text under "hint." plus its object name, which createEditorPage()
// shows as tool tip and status tip.
constexpr CheckOption EditorFlags[] = {
    {"chkAutoIndent", opt::AutoIndent, true},
    {"chkDragDropEditing", opt::DragAndDropEditing, false},
    {"chkDragDropFiles", opt::DragAndDropFiles, false},
    {"chkAltColumnMode", opt::AltSetsColumnMode, false},
    {"chkMaintainCaretColumn", opt::MaintainCaretColumn, false},
    {"chkWantTabs", opt::WantTabs, false},
    {"chkSmartTabs", opt::SmartTabs, false},
    {"chkSmartTabDelete", opt::SmartTabDelete, false},
    {"chkRightMouseMoves", opt::RightMouseMovesCursor, false},
    {"chkEnhanceHome", opt::EnhanceHomeKey, false},
    {"chkHalfPageScroll", opt::HalfPageScroll, false},
    {"chkScrollOneLess", opt::ScrollByOneLess, false},
    {"chkScrollPastEof", opt::ScrollPastEndOfFile, false},
    {"chkScrollPastEol", opt::ScrollPastEndOfLine, false},
    {"chkShowScrollHint", opt::ShowScrollHint, false},
    {"chkScrollHintFollows", opt::ScrollHintFollowsMouse, false},
    {"chkTabsToSpaces", opt::TabsToSpaces, false},
    {"chkTrimTrailing", opt::TrimTrailingSpaces, false},
    {"chkGroupUndo", opt::GroupUndo, false},
    {"chkDisableScrollArrows", opt::DisableScrollArrows, false},
};

// The position is the number stored as the skin type, so reordering the items would change the
// meaning of stored options. Position 1 is also the fallback in readOptions().
const char* const SkinItems[] = {"SkinDisabled", "SkinOfficeXP", "SkinWindowsXP"};
const char* const DefaultFont = "Courier New";
constexpr int DefaultFontSize = 10;
// The server variable that names the server's installation folder.
const char* const BaseDirQuery = "SHOW VARIABLES LIKE 'basedir'";

// A stored option that does not read (a number stored as a number, text as a flag) shows the
// default; the dialog's OK then stores a clean value.
bool readFlag(QLatin1String name, bool defaultValue)
{
    try {
        return session::readOptionBool(name, defaultValue);
    } catch (const Error&) {
        return defaultValue;
    }
}

// The default goes in as text and takes the same parse as a stored value. Blanks around a number
// do no harm: " 12 " reads as 12, while "12px" fails the parse and gives the default.
int readNumber(QLatin1String name, int defaultValue)
{
    bool ok = false;
    const int value =
        session::readOptionString(name, QString::number(defaultValue)).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

// The range also covers stored values: Qt clamps setValue(), so a stored 5000 in a box with
// maximum 1000 shows as 1000, and OK then stores 1000.
QSpinBox* numberEdit(const char* objectName, int maximum)
{
    auto* spin = new QSpinBox;
    spin->setObjectName(QLatin1String(objectName));
    spin->setRange(0, maximum);
    return spin;
}

// "/opt/db" becomes "/opt/db/" and "/opt/db/" stays as it is. An empty text would become the root
// "/", which is why the folder chooser and the server read test for empty before they call this.
QString folderWithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void showError(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

} // namespace

// The lexer may be null: the private copy then keeps its own colours and apply() stores no
// highlighter. m_lexer is made in the initialiser list because the template page hands it to the
// editor and the highlighter page lists its styles.
OptionsDialog::OptionsDialog(session::Session& session, QsciLexer* lexer, OptionsDialogHooks hooks,
                             QWidget* parent)
    : QDialog(parent), m_session(session), m_sharedLexer(lexer),
      m_lexer(std::make_unique<QsciLexerSQL>()), m_hooks(std::move(hooks)),
      m_tvOptions(new QTreeWidget), m_pages(new QStackedWidget)
{
    setObjectName(QStringLiteral("forOptions"));
    setWindowTitle(optionsText("Caption"));
    if (m_sharedLexer)
        copyHighlighter(*m_sharedLexer, *m_lexer);

    m_tvOptions->setObjectName(QStringLiteral("tvOptions"));
    m_tvOptions->setHeaderHidden(true);
    m_tvOptions->setRootIsDecorated(false);
    m_tvOptions->setMaximumWidth(180);
    m_pages->setObjectName(QStringLiteral("pcOptions"));
    // The pages are created while this array is initialised, in the order written, and this is
    // also their order in the tree.
    const std::pair<const char*, QWidget*> pages[] = {
        {"NodeGeneral", createGeneralPage()},
        {"NodeAutocomplete", createTemplatePage()},
        {"NodeEditor", createEditorPage()},
        {"NodeHighlighter", createHighlighterPage()},
    };
    for (const auto& [caption, page] : pages) {
        auto* node = new QTreeWidgetItem(m_tvOptions, {optionsText(caption)});
        // The node carries the index the stack gave its page, so the selection handler need not
        // rely on tree and stack having the same order.
        node->setData(0, Qt::UserRole, m_pages->addWidget(page));
    }
    connect(m_tvOptions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (node)
            m_pages->setCurrentIndex(node->data(0, Qt::UserRole).toInt());
    });
    m_tvOptions->expandAll();
    // Comes after the connection above, so the handler brings up the page of the first node.
    m_tvOptions->setCurrentItem(m_tvOptions->topLevelItem(0));

    auto* body = new QHBoxLayout;
    body->addWidget(m_tvOptions);
    body->addWidget(m_pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    const widgets::DialogButtons buttons =
        widgets::addOkCancelButtons(this, optionsText("ButtonCancel"));
    buttons.ok->setText(optionsText("ButtonOk"));
    layout->addLayout(buttons.row);
    // When apply() returns false the dialog stays open with the user's edits, so a refused
    // template can be corrected.
    connect(buttons.ok, &QPushButton::clicked, this, [this] {
        if (apply())
            accept();
    });
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Needs the layouts above: findChild() meets the check boxes only once adding the layouts has
    // made the pages descendants of the dialog.
    readOptions();
    // Selecting the first template runs templateSelected(), which uses the editor and the buttons
    // of the template page, so that page must exist by now.
    loadTemplates();
    // Connected after reading, so opening the dialog changes nothing.
    connect(m_coboSkinStyle, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The skin takes effect as soon as it is picked; its number is stored only by apply().
        if (m_hooks.applySkin && index >= 0)
            m_hooks.applySkin(index);
    });
}

// C++ destroys the members before the QObject base deletes the child widgets. Without this step
// m_lexer would already be gone while the editor, a child widget, still pointed to it.
OptionsDialog::~OptionsDialog()
{
    // The embedded editor lets go of the highlighter copy before it goes.
    if (m_fraSQL)
        m_fraSQL->sySQLEdit()->setLexer(nullptr);
}

// Blocks until the dialog is closed and returns true only after OK. The session and the lexer are
// used by address throughout, so they must outlive the call.
bool OptionsDialog::run(session::Session& session, QsciLexer* lexer, OptionsDialogHooks hooks,
                        QWidget* parent)
{
    OptionsDialog dialog(session, lexer, std::move(hooks), parent);
    return dialog.exec() == QDialog::Accepted;
}

// The dialog's working list, including changes not yet in the file. Text typed into the editor
// joins it only when storeEditorText() runs, and the reference is good only as long as the dialog
// lives.
const QList<sqledit::CodeTemplate>& OptionsDialog::codeTemplates() const
{
    return m_templates.items;
}

QCheckBox* OptionsDialog::addCheck(const char* objectName, QWidget* parent)
{
    auto* box = new QCheckBox(optionsText(objectName), parent);
    box->setObjectName(QLatin1String(objectName));
    return box;
}

QWidget* OptionsDialog::createGeneralPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsGeneral"));
    auto* grid = new QGridLayout(page);
    // Returns the layout along with the group so that the caller can add a row below the boxes.
    // With two columns, box 3 lands in row 1, column 1.
    auto checkGroup = [this](const char* caption, const auto& checks, int columns) {
        auto* group = new QGroupBox(optionsText(caption));
        auto* layout = new QGridLayout(group);
        int i = 0;
        for (const CheckOption& check : checks) {
            layout->addWidget(addCheck(check.objectName), i / columns, i % columns);
            ++i;
        }
        return std::pair{group, layout};
    };

    auto [others, othersLayout] = checkGroup("GroupOthers", OtherChecks, 1);
    m_coboSkinStyle = new QComboBox;
    m_coboSkinStyle->setObjectName(QStringLiteral("coboSkinStyle"));
    for (const char* item : SkinItems)
        m_coboSkinStyle->addItem(optionsText(item));
    auto* skinRow = new QHBoxLayout;
    skinRow->addWidget(new QLabel(optionsText("lblSkin")));
    skinRow->addWidget(m_coboSkinStyle, 1);
    // rowCount() gives the first free row: the four boxes of OtherChecks fill rows 0 to 3, so the
    // skin row becomes row 4. The port row below the database boxes is placed in the same way.
    othersLayout->addLayout(skinRow, othersLayout->rowCount(), 0);
    grid->addWidget(others, 0, 0);

    auto [database, databaseLayout] = checkGroup("GroupDatabase", DatabaseChecks, 1);
    m_edPort = new QLineEdit;
    m_edPort->setObjectName(QStringLiteral("edPort"));
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel(optionsText("lblPort")));
    portRow->addWidget(m_edPort, 1);
    databaseLayout->addLayout(portRow, databaseLayout->rowCount(), 0);
    grid->addWidget(database, 0, 1);

    auto [gridGroup, gridLayout] = checkGroup("GroupGrid", GridChecks, 2);
    grid->addWidget(gridGroup, 1, 0, 1, 2);

    auto* folders = new QGroupBox(optionsText("GroupDirectory"));
    auto* foldersLayout = new QFormLayout(folders);
    auto folderRow = [this, foldersLayout](const char* label, const char* name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QLatin1String(name));
        auto* browse = new QPushButton(optionsText("Browse"));
        browse->setObjectName(QLatin1String(name) + QStringLiteral("Browse"));
        connect(browse, &QPushButton::clicked, this, [this, edit] {
            // The chooser starts at the folder in the field. It returns an empty text when
            // cancelled, and the field then keeps what it has.
            const QString chosen =
                QFileDialog::getExistingDirectory(this, optionsText("ChooseFolder"), edit->text());
            if (!chosen.isEmpty())
                edit->setText(folderWithSlash(chosen));
        });
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(browse);
        foldersLayout->addRow(optionsText(label), row);
        return edit;
    };
    m_edMysqlBin = folderRow("lblMysqlBin", "edMysqlBin");
    m_edProjects = folderRow("lblProjects", "edProjects");
    m_edBackups = folderRow("lblBackups", "edBackups");
    grid->addWidget(folders, 2, 0, 1, 2);
    // The empty row below the groups takes the spare height, so the groups stay together at the
    // top.
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* OptionsDialog::createEditorPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsEditor"));
    auto* grid = new QGridLayout(page);

    auto* gutter = new QGroupBox(optionsText("GroupGutter"));
    auto* gutterLayout = new QVBoxLayout(gutter);
    for (const CheckOption& check : GutterChecks)
        gutterLayout->addWidget(addCheck(check.objectName));
    grid->addWidget(gutter, 0, 0, 3, 1);

    auto* edge = new QGroupBox(optionsText("GroupRightEdge"));
    auto* edgeLayout = new QFormLayout(edge);
    m_edRightEdge = numberEdit("edRightEdge", 1000);
    edgeLayout->addRow(optionsText("lblRightEdge"), m_edRightEdge);
    grid->addWidget(edge, 0, 1);

    auto* spacing = new QGroupBox(optionsText("GroupSpacing"));
    auto* spacingLayout = new QFormLayout(spacing);
    m_edExtraLines = numberEdit("edExtraLines", 100);
    m_edTabWidth = numberEdit("edTabWidth", 64);
    // Raises the lower bound that numberEdit() sets to 0, since a tab needs a width of at least
    // one column. The box thus holds 1 to 64.
    m_edTabWidth->setMinimum(1);
    spacingLayout->addRow(optionsText("lblExtraLines"), m_edExtraLines);
    spacingLayout->addRow(optionsText("lblTabWidth"), m_edTabWidth);
    grid->addWidget(spacing, 1, 1);

    auto* font = new QGroupBox(optionsText("GroupFont"));
    auto* fontLayout = new QHBoxLayout(font);
    auto* btnFont = new QPushButton(optionsText("btnFont"));
    btnFont->setObjectName(QStringLiteral("btnFont"));
    connect(btnFont, &QPushButton::clicked, this, &OptionsDialog::chooseFont);
    // The two font labels are also where the choice is kept: chooseFont() writes into them, and
    // apply() stores their texts.
    m_lblFontName = new QLabel;
    m_lblFontName->setObjectName(QStringLiteral("lblFontName"));
    m_lblFontSize = new QLabel;
    m_lblFontSize->setObjectName(QStringLiteral("lblFontSize"));
    fontLayout->addWidget(btnFont);
    fontLayout->addWidget(m_lblFontName, 1);
    fontLayout->addWidget(m_lblFontSize);
    grid->addWidget(font, 2, 1);

    auto* flags = new QGroupBox(optionsText("GroupFlags"));
    auto* flagsLayout = new QGridLayout(flags);
    int i = 0;
    for (const CheckOption& check : EditorFlags) {
        QCheckBox* box = addCheck(check.objectName);
        const QString hint = optionsText(QStringLiteral("hint.") + QLatin1String(check.objectName));
        box->setToolTip(hint);
        box->setStatusTip(hint);
        flagsLayout->addWidget(box, i / 2, i % 2);
        ++i;
    }
    grid->addWidget(flags, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);

    // The caller gets the scroll area, not the page named tsEditor inside it. findChild() searches
    // all levels, so the boxes are still found by name.
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

QWidget* OptionsDialog::createTemplatePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsAutoComplete"));
    auto* layout = new QVBoxLayout(page);

    m_lvwAutoComplete = new QTreeWidget;
    m_lvwAutoComplete->setObjectName(QStringLiteral("lvwAutoComplete"));
    m_lvwAutoComplete->setRootIsDecorated(false);
    m_lvwAutoComplete->setHeaderLabels({optionsText("ColName"), optionsText("ColDescription")});
    // Rows are edited in place with the edit key or by clicking a selected row, not by a
    // double-click. The result arrives in templateRenamed() through itemChanged.
    m_lvwAutoComplete->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::SelectedClicked);
    m_fraSQL = new sqledit::SqlTextFrame(m_session, nullptr);
    // The editor gets the private copy, the same lexer the highlighter page changes, and so never
    // holds the shared one. The destructor takes it away again.
    m_fraSQL->setLexer(m_lexer.get());
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_lvwAutoComplete);
    splitter->addWidget(m_fraSQL);
    auto* buttons = new QVBoxLayout;
    auto button = [this, buttons](const char* name, auto handler) {
        auto* btn = new QPushButton(optionsText(name));
        btn->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default; without this, Return could press Add or
        // Delete instead of OK.
        btn->setAutoDefault(false);
        connect(btn, &QPushButton::clicked, this, handler);
        buttons->addWidget(btn);
        return btn;
    };
    m_btnAdd = button("btnAdd", &OptionsDialog::addTemplate);
    m_btnEdit = button("btnEdit", &OptionsDialog::editTemplate);
    m_btnDelete = button("btnDelete", &OptionsDialog::deleteTemplate);
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(splitter, 1);
    row->addLayout(buttons);
    layout->addLayout(row, 1);

    // Both signals also fire while the code itself fills or corrects the list; m_filling tells the
    // handlers to ignore those.
    connect(m_lvwAutoComplete, &QTreeWidget::currentItemChanged, this,
            &OptionsDialog::templateSelected);
    connect(m_lvwAutoComplete, &QTreeWidget::itemChanged, this, &OptionsDialog::templateRenamed);
    return page;
}

QWidget* OptionsDialog::createHighlighterPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsHighlighter"));
    auto* layout = new QGridLayout(page);
    m_lstStyles = new QListWidget;
    m_lstStyles->setObjectName(QStringLiteral("lstStyles"));
    // The lexer describes only the styles it uses and returns an empty text for the other numbers,
    // which are skipped. Rows and style numbers therefore drift apart, so each row keeps its style
    // number as data.
    for (int style = 0; style < 128; ++style) {
        const QString description = m_lexer->description(style);
        if (description.isEmpty())
            continue;
        auto* item = new QListWidgetItem(description, m_lstStyles);
        item->setData(Qt::UserRole, style);
    }
    auto* foreground = new QPushButton(optionsText("btnForeground"));
    foreground->setObjectName(QStringLiteral("btnForeground"));
    foreground->setAutoDefault(false);
    auto* background = new QPushButton(optionsText("btnBackground"));
    background->setObjectName(QStringLiteral("btnBackground"));
    background->setAutoDefault(false);
    connect(foreground, &QPushButton::clicked, this, [this] { chooseColor(true); });
    connect(background, &QPushButton::clicked, this, [this] { chooseColor(false); });
    m_lblSample = new QLabel(optionsText("Sample"));
    m_lblSample->setObjectName(QStringLiteral("lblSample"));
    // A label normally lets its parent's background show through; without this the paper colour
    // that showStyle() puts into the palette would not be painted.
    m_lblSample->setAutoFillBackground(true);
    m_lblSample->setMinimumHeight(40);
    layout->addWidget(new QLabel(optionsText("lblStyles")), 0, 0);
    layout->addWidget(m_lstStyles, 1, 0, 3, 1);
    layout->addWidget(foreground, 1, 1);
    layout->addWidget(background, 2, 1);
    layout->addWidget(m_lblSample, 4, 0, 1, 2);
    layout->setRowStretch(3, 1);
    connect(m_lstStyles, &QListWidget::currentRowChanged, this, &OptionsDialog::showStyle);
    // Done after the connection and after the sample label exists, so that showStyle() colours the
    // sample for the first style.
    m_lstStyles->setCurrentRow(0);
    return page;
}

// Fills the widgets from the store. The result of findChild() is used without a test, so every
// name in the tables must belong to a box created by one of the pages.
void OptionsDialog::readOptions()
{
    using session::readOptionString;
    auto readChecks = [this](const auto& checks) {
        for (const CheckOption& check : checks)
            findChild<QCheckBox*>(QLatin1String(check.objectName))
                ->setChecked(readFlag(check.option, check.defaultValue));
    };
    readChecks(OtherChecks);
    readChecks(DatabaseChecks);
    readChecks(GridChecks);
    readChecks(GutterChecks);
    readChecks(EditorFlags);

    m_edPort->setText(readOptionString(opt::DefaultDataBasePort, QStringLiteral("3306")));
    bool ok = false;
    const int skin = readOptionString(opt::SkinType, QStringLiteral("1")).trimmed().toInt(&ok);
    // Only a position that exists in the box is taken: "0" selects the first skin, while "7", "-1"
    // or "abc" selects item 1.
    m_coboSkinStyle->setCurrentIndex(ok && skin >= 0 && skin < m_coboSkinStyle->count() ? skin : 1);
    m_edProjects->setText(readOptionString(opt::ProjectDirectory, folderWithSlash(appDataDir()) +
                                                                      QStringLiteral("Projects/")));
    m_edBackups->setText(readOptionString(opt::BackupDirectory, folderWithSlash(appDataDir()) +
                                                                    QStringLiteral("Backups/")));
    const QString bin = readOptionString(opt::MysqlBinDirectory, QString());
    m_edMysqlBin->setText(bin);
    // An empty stored folder counts as not set. The server is asked only when there is a
    // connection, and the field stays empty until the answer arrives.
    if (bin.isEmpty() && m_session.isConnected())
        readServerBinFolder();

    m_edRightEdge->setValue(readNumber(opt::RightEdge, 0));
    m_edExtraLines->setValue(readNumber(opt::ExtraLines, 0));
    m_edTabWidth->setValue(readNumber(opt::TabWidth, 8));
    m_lblFontName->setText(readOptionString(opt::EditorFont, QLatin1String(DefaultFont)));
    m_lblFontSize->setText(QString::number(readNumber(opt::FontSize, DefaultFontSize)));
}

// --- code templates ---

void OptionsDialog::loadTemplates()
{
    TemplateSet& set = m_templates;
    set.path = sqlTemplateFilePath();
    try {
        // A file that cannot be read leaves an empty list and a message, and the dialog still
        // opens. The changed mark is not set here, so a failed read by itself does not cause the
        // file to be rewritten.
        set.items = readCodeTemplateFile(set.path);
    } catch (const Error& e) {
        set.items.clear();
        showError(this, e.message());
    }
    fillTemplateList(0);
}

// Rebuilds the rows so that row i shows items[i], a match the other template methods rely on. Text
// still in the editor is not saved here; a caller that wants to keep it calls storeEditorText()
// first.
void OptionsDialog::fillTemplateList(int selectRow)
{
    m_filling = true;
    m_lvwAutoComplete->clear();
    // No row is shown from here on. Otherwise the selection below would make templateSelected()
    // store the old editor text under a row number that may now belong to another template.
    m_shownRow = -1;
    const TemplateSet& set = m_templates;
    for (const sqledit::CodeTemplate& item : set.items) {
        auto* row = new QTreeWidgetItem(m_lvwAutoComplete, {item.shortcut, item.description});
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
    m_filling = false;
    // Selecting a row loads its text and sets the buttons through templateSelected(). With no row
    // to select, as for -1 after the last template is deleted, that handler does not run, so the
    // other branch clears the editor itself.
    if (selectRow >= 0 && selectRow < m_lvwAutoComplete->topLevelItemCount()) {
        m_lvwAutoComplete->setCurrentItem(m_lvwAutoComplete->topLevelItem(selectRow));
    } else {
        m_fraSQL->setSQLText(QString());
        updateTemplateButtons();
    }
}

// Puts the editor's text into the template of m_shownRow, and must run before that row number
// changes. Comparing first means that merely browsing through the templates does not mark the set
// as changed.
void OptionsDialog::storeEditorText()
{
    TemplateSet& set = m_templates;
    if (m_shownRow < 0 || m_shownRow >= set.items.size())
        return;
    const QString text = m_fraSQL->sySQLEdit()->text();
    if (set.items[m_shownRow].body != text) {
        set.items[m_shownRow].body = text;
        set.changed = true;
    }
}

void OptionsDialog::templateSelected(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (m_filling)
        return;
    // m_shownRow still names the row being left, so the editor's text goes to the right template.
    // The next line then moves it to the new row.
    storeEditorText();
    m_shownRow = current ? m_lvwAutoComplete->indexOfTopLevelItem(current) : -1;
    const TemplateSet& set = m_templates;
    m_fraSQL->setSQLText(m_shownRow >= 0 ? set.items.value(m_shownRow).body : QString());
    m_fraSQL->sySQLEdit()->setModified(false);
    updateTemplateButtons();
}

// Without a shown row the editor is disabled too, because storeEditorText() would have no template
// to put its text into.
void OptionsDialog::updateTemplateButtons()
{
    const bool selected = m_shownRow >= 0;
    m_btnEdit->setEnabled(selected);
    m_btnDelete->setEnabled(selected);
    m_fraSQL->setEnabled(selected);
}

// Finds a template by name regardless of letter case; `except` leaves out the row being renamed,
// and -1 leaves out none. With "sel" and "ins" in the list, "INS" with -1 gives row 1, and "INS"
// with 1 gives -1.
int OptionsDialog::rowNamed(const QString& name, int except) const
{
    const QList<sqledit::CodeTemplate>& items = m_templates.items;
    for (int i = 0; i < items.size(); ++i) {
        if (i != except && items[i].shortcut.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void OptionsDialog::showDuplicateName(const QString& name)
{
    showError(this, optionsText("TemplateExists").arg(name));
}

// Takes over an edit made in the list itself. A description is accepted as typed; a name must be
// storable and unique, or the old one comes back. Only a duplicate brings up a message.
void OptionsDialog::templateRenamed(QTreeWidgetItem* item, int column)
{
    if (m_filling)
        return;
    TemplateSet& set = m_templates;
    const int row = m_lvwAutoComplete->indexOfTopLevelItem(item);
    if (row < 0 || row >= set.items.size())
        return;
    sqledit::CodeTemplate& entry = set.items[row];
    if (column == 1) {
        if (entry.description != item->text(1)) {
            entry.description = item->text(1);
            set.changed = true;
        }
        return;
    }
    const QString name = item->text(0).trimmed();
    bool keep = isStorableTemplateName(name);
    if (keep && rowNamed(name, row) >= 0) {
        keep = false;
        showDuplicateName(name);
    }
    if (keep && name != entry.shortcut) {
        entry.shortcut = name;
        set.changed = true;
    }
    // Shows the name that now holds: the trimmed new one or, after a refusal, the old one. Setting
    // the text fires itemChanged again, and m_filling keeps this method from running a second
    // time.
    m_filling = true;
    item->setText(0, entry.shortcut);
    m_filling = false;
}

void OptionsDialog::addTemplate()
{
    CodeTemplateDialog dialog(optionsText("TemplateCaption"), QString(), QString(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (rowNamed(dialog.name(), -1) >= 0) {
        showDuplicateName(dialog.name());
        return;
    }
    // Must come before the list is filled anew, since that forgets the shown row and loads another
    // text, and unsaved typing would be lost.
    storeEditorText();
    TemplateSet& set = m_templates;
    set.items.append({dialog.name(), dialog.description(), QString()});
    set.changed = true;
    // Selects the new template, which is the last one: appended to three others it has row 3. Its
    // text is empty, and the focus then moves to the editor so that it can be typed.
    fillTemplateList(int(set.items.size()) - 1);
    m_fraSQL->sySQLEdit()->setFocus();
}

// Changes name and description only; the text in the editor stays as it is. A name that clashes
// discards the whole edit, including a new description.
void OptionsDialog::editTemplate()
{
    if (m_shownRow < 0)
        return;
    TemplateSet& set = m_templates;
    const int row = m_shownRow;
    sqledit::CodeTemplate& entry = set.items[row];
    CodeTemplateDialog dialog(optionsText("TemplateEditCaption"), entry.shortcut, entry.description,
                              this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.name();
    // Another letter case of its own name is no clash.
    if (name.compare(entry.shortcut, Qt::CaseInsensitive) != 0 && rowNamed(name, row) >= 0) {
        showDuplicateName(name);
        return;
    }
    if (entry.shortcut != name || entry.description != dialog.description()) {
        entry.shortcut = name;
        entry.description = dialog.description();
        set.changed = true;
    }
    // Both values were checked and stored above, so templateRenamed() must not treat these
    // assignments as edits by the user.
    m_filling = true;
    QTreeWidgetItem* item = m_lvwAutoComplete->topLevelItem(row);
    item->setText(0, entry.shortcut);
    item->setText(1, entry.description);
    m_filling = false;
}

void OptionsDialog::deleteTemplate()
{
    if (m_shownRow < 0)
        return;
    TemplateSet& set = m_templates;
    const int row = m_shownRow;
    const sqledit::CodeTemplate& entry = set.items[row];
    // The two-argument arg() fills both places in one pass, so a "%2" inside a template's name is
    // shown as typed.
    QMessageBox question(QMessageBox::Question, optionsText("DeleteCaption"),
                         optionsText("DeleteQuestion").arg(entry.shortcut, entry.description),
                         QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() != QMessageBox::Yes)
        return;
    m_shownRow = -1; // its text goes with it
    set.items.removeAt(row);
    set.changed = true;
    // Selects the template that moved up into the gap, or the new last one: deleting row 2 of
    // three selects row 1. Deleting the only template gives -1, which empties the editor and
    // disables the buttons.
    fillTemplateList(qMin(row, int(set.items.size()) - 1));
}

// --- highlighter and font ---

void OptionsDialog::showStyle()
{
    QListWidgetItem* item = m_lstStyles->currentItem();
    if (!item)
        return;
    const int style = item->data(Qt::UserRole).toInt();
    // Works on a copy of the label's palette so that the other colour roles stay as they were.
    QPalette palette = m_lblSample->palette();
    palette.setColor(QPalette::WindowText, m_lexer->color(style));
    palette.setColor(QPalette::Window, m_lexer->paper(style));
    m_lblSample->setPalette(palette);
}

// Changes only the private lexer, so Cancel leaves the shared one untouched. A cancelled colour
// dialog returns an invalid colour, and nothing changes.
void OptionsDialog::chooseColor(bool foreground)
{
    QListWidgetItem* item = m_lstStyles->currentItem();
    if (!item)
        return;
    const int style = item->data(Qt::UserRole).toInt();
    const QColor current = foreground ? m_lexer->color(style) : m_lexer->paper(style);
    const QColor chosen = QColorDialog::getColor(
        current, this, optionsText(foreground ? "ForegroundCaption" : "BackgroundCaption"),
        QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid())
        return;
    if (foreground)
        m_lexer->setColor(chosen, style);
    else
        m_lexer->setPaper(chosen, style);
    showStyle();
}

void OptionsDialog::chooseFont()
{
    bool ok = false;
    const QFont current(m_lblFontName->text(), m_lblFontSize->text().toInt());
    const QFont chosen = QFontDialog::getFont(&ok, current, this, optionsText("FontCaption"),
                                              QFontDialog::DontUseNativeDialog);
    if (!ok)
        return;
    m_lblFontName->setText(chosen.family());
    m_lblFontSize->setText(QString::number(chosen.pointSize()));
}

// --- OK ---

void OptionsDialog::writeString(const QString& name, const QString& value)
{
    session::writeOptionString(name, value);
    // apply() empties this list before its first write, so afterwards it names the options of that
    // OK in the order written. The bin folder stored by readServerBinFolder() does not pass
    // through here.
    m_written.append(name);
}

void OptionsDialog::writeBool(const QString& name, bool value)
{
    session::writeOptionBool(name, value);
    m_written.append(name);
}

bool OptionsDialog::apply()
{
    // Templates that cannot be kept stop OK before anything is written.
    storeEditorText();
    if (m_templates.changed) {
        try {
            // Called only for the exception an unstorable template raises; the text is dropped,
            // and writeCodeTemplateFile() does the real writing at the end.
            codeTemplateFileText(m_templates.items);
        } catch (const Error& e) {
            showError(this, e.message());
            return false;
        }
    }

    m_written.clear();
    auto writeChecks = [this](const auto& checks) {
        for (const CheckOption& check : checks)
            writeBool(check.option,
                      findChild<QCheckBox*>(QLatin1String(check.objectName))->isChecked());
    };
    auto checked = [this](const char* name) {
        return findChild<QCheckBox*>(QLatin1String(name))->isChecked();
    };
    // The General page.
    writeString(opt::DefaultDataBasePort, m_edPort->text().trimmed());
    writeChecks(DatabaseChecks);
    // The boxes of OtherChecks are written one by one, because storing the notify option is
    // followed directly by switching the work group.
    writeBool(opt::FetchAllRecords, checked("chkFetchall"));
    writeBool(opt::SQLTrace, checked("chkSQLTrace"));
    writeChecks(GridChecks);
    writeString(opt::MysqlBinDirectory, m_edMysqlBin->text());
    writeString(opt::ProjectDirectory, m_edProjects->text());
    writeString(opt::BackupDirectory, m_edBackups->text());
    writeString(opt::SkinType, QString::number(m_coboSkinStyle->currentIndex()));
    const bool notify = checked("chboNotifyActive");
    writeBool(opt::NotifyActive, notify);
    if (m_hooks.setWorkgroupActive) {
        try {
            // The switch is made only when the state differs, so an OK without a change here does
            // not touch the work group. If the current state cannot be asked for, it is set each
            // time. The option is already stored, so a failure does not lose the user's choice.
            if (!m_hooks.workgroupActive || m_hooks.workgroupActive() != notify)
                m_hooks.setWorkgroupActive(notify);
        } catch (const std::exception&) { // listening is the main window's to report
        }
    }
    // The skin is stored twice: as a number, which readOptions() reads back, and here as the text
    // of the item.
    writeString(opt::MenuSkin, m_coboSkinStyle->currentText());
    writeBool(opt::ShowAllDatabases, checked("chkAlldb"));
    // The editor page.
    writeChecks(GutterChecks);
    writeString(opt::EditorFont, m_lblFontName->text());
    writeString(opt::FontSize, m_lblFontSize->text());
    writeString(opt::TabWidth, QString::number(m_edTabWidth->value()));
    writeString(opt::ExtraLines, QString::number(m_edExtraLines->value()));
    writeString(opt::RightEdge, QString::number(m_edRightEdge->value()));
    // The highlighter.
    if (m_sharedLexer) {
        // The shared lexer takes the edited colours first and is then the one saved, so the
        // running program and the store agree.
        copyHighlighter(*m_lexer, *m_sharedLexer);
        saveHighlighter(*m_sharedLexer);
    }
    writeChecks(EditorFlags);
    // Runs after the editor options and the highlighter are stored, so a hook that reads them back
    // finds the new values.
    if (m_hooks.applyEditorOptions)
        m_hooks.applyEditorOptions();

    if (m_templates.changed) {
        try {
            writeCodeTemplateFile(m_templates.path, m_templates.items);
            // Reached only when the file was written; after a failure the set stays marked as
            // changed. The message is then shown, but OK still closes the dialog, since the
            // options are already stored.
            m_templates.changed = false;
        } catch (const Error& e) {
            widgets::showErrorMessage(e);
        }
    }
    return true;
}

// The first function runs the query on the reader connection and captures nothing of the dialog;
// the other two take the result or the failure. A failure leaves the field empty without a
// message, as the folder is only a suggestion.
void OptionsDialog::readServerBinFolder()
{
    // The server's installation folder; the field takes it unless the user typed one meanwhile.
    m_readingBinFolder = session::readOnReader<QString>(
        m_session.connection(), this,
        [](db::Connection& reader, Job&) {
            db::Query query(&reader);
            query.setMacroCheck(false);
            query.setSql(QLatin1String(BaseDirQuery));
            query.open();
            // No row gives an empty text, which the next function treats as no answer.
            return query.eof() ? QString() : query.text(query.fieldIndex(u"Value"));
        },
        [this](const QString& baseDir) {
            m_readingBinFolder = nullptr;
            if (baseDir.isEmpty() || !m_edMysqlBin->text().isEmpty())
                return;
            // The slash is added only if the server left it out, so "/usr" and "/usr/" both give
            // "/usr/bin".
            const QString bin = folderWithSlash(baseDir) + QStringLiteral("bin");
            m_edMysqlBin->setText(bin);
            // Stored at once rather than on OK, so it is kept even after Cancel, and the next
            // dialog finds it without asking the server.
            session::writeOptionString(opt::MysqlBinDirectory, bin);
        },
        [this](const QString&) { m_readingBinFolder = nullptr; });
}

} // namespace calvenor::shell
