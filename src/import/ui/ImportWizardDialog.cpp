/*
 * Builds the wizard's window, moves between its steps and starts the import. The model holds the
 * state: the show methods copy it into the widgets with m_filling set, so that the change handlers
 * they set off do not write back, and the handlers copy the user's edits into the model and show
 * the result. goToStepOrThrow prepares the page of a step, and slow sources are read by startLoad
 * on a worker, one read at a time, with the result applied on the window's thread. execute hands
 * the model to an ImportWizardRun and locks the window through m_running until endRun releases it.
 */
#include "import/ui/ImportWizardDialog.h"
#include "import/ui/StepLabel.h"

#include "import/ImportConstants.h"
#include "import/ImportTexts.h"
#include "import/ImportWizardRun.h"
#include "import/readers/DbfFile.h"
#include "import/readers/XmlPacketFile.h"
#include "import/ui/AccessTablePage.h"
#include "import/ui/FieldMapPage.h"
#include "import/ui/XlsSourcePage.h"
#include "import/ui/FixedWidthViewer.h"
#include "import/ui/ImportProgressDialog.h"
#include "import/ui/ImportWizard.h"
#include "import/ui/InfoPanel.h"
#include "import/ui/LoadingWindow.h"
#include "platform/Job.h"
#include "import/ui/ReplacementEditor.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Error.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/FileDialogFilter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace calvenor::importer {

namespace {

// The object name is more than a label for the widget: updateTuningEnables cuts the first three
// letters off it to find the caption that belongs to the field.
QLineEdit* lineEdit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QToolButton* toolButton(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(text);
    return b;
}

// Blanks around the number are ignored, so " 12 " gives 12. Empty text, "1x" or a number too large
// for int gives the fallback; callers pass -1 where they must tell a missing number from 0.
int toInt(const QString& text, int fallback = 0)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// Reverses the join with line breaks in showBaseFormats. Empty lines are dropped, so "a", an empty
// line and "b" give two entries, while a line of blanks alone is kept as an entry.
QStringList memoLines(const QPlainTextEdit* memo)
{
    QStringList out;
    for (const QString& l : memo->toPlainText().split(QLatin1Char('\n'))) {
        if (!l.isEmpty())
            out.append(l);
    }
    return out;
}

} // namespace

// The order matters: the model comes first because the pages are built from it, then the pages,
// then the button row, and only then the template and the calls that fill and enable the widgets.
// updateButtons uses both the pages and the buttons, so nothing may trigger it before all of them
// exist.
ImportWizardDialog::ImportWizardDialog(ImportWizard& component, QWidget* parent)
    : QDialog(parent), m_component(component)
{
    setObjectName(QStringLiteral("ADO_ZErevaz2WizardF"));
    QStringList columns;
    // Without a data set the list of columns stays empty and the window still opens; execute
    // refuses to start in that case.
    if (db::Query* q = component.dataSet()) {
        for (const db::Field& f : q->fields())
            columns.append(f.name);
    }
    m_model = std::make_unique<ImportWizardModel>(component.settings, columns);
    m_model->setDestinationActive(component.dataSet() && component.dataSet()->isActive());

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pgImport"));
    // There is one info panel for all pages. It starts hidden, and showInfo moves it to the page
    // that needs it.
    m_info = new InfoPanel(this);
    m_info->setObjectName(QStringLiteral("InfoPanel"));
    m_info->setAutoSize(false);
    m_info->setWordWrap(true);
    m_info->hide();

    createFirstPage();
    createTextPage();
    createDbfPage();
    // The Excel page.
    m_tsExcelOptions = new XlsSourcePage(*m_model, m_pages);
    m_pages->addWidget(m_tsExcelOptions);
    m_tsExcelOptions->changed = [this] { updateButtons(); };
    createLastPage();
    createFormatsPage();
    createAccessPages();
    createCsvPage();
    createXmlPage();
    // The last page comes after the formats page in the window's stack order of steps; the
    // stack holds them in the order above.

    auto* bar = new QHBoxLayout;
    auto button = [this, bar](const char* name, const char* textId) {
        auto* b = new QPushButton(wizardText(textId), this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit
        // field could then press one of these five.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    m_bHelp = button("bHelp", "wizard.help");
    bar->addStretch();
    m_bBack = button("bBack", "wizard.back");
    m_bNext = button("bNext", "wizard.next");
    m_bCancel = button("bCancel", "wizard.cancel");
    m_bOk = button("bOk", "wizard.execute");
    m_bBack->setEnabled(false);
    m_bNext->setEnabled(false);
    m_bOk->setEnabled(false);
    // Neither handler checks the range: goToStepOrThrow ignores a step below 0 or above the
    // model's last step.
    connect(m_bBack, &QPushButton::clicked, this, [this] { goToStep(m_model->step() - 1); });
    connect(m_bNext, &QPushButton::clicked, this, [this] { goToStep(m_model->step() + 1); });
    connect(m_bCancel, &QPushButton::clicked, this, &ImportWizardDialog::reject);
    connect(m_bOk, &QPushButton::clicked, this, &ImportWizardDialog::execute);
    connect(m_bHelp, &QPushButton::clicked, this, [] {
        const QString help =
            QCoreApplication::applicationDirPath() + QStringLiteral("/help/ZUZurevi.hlp");
        if (QFileInfo::exists(help))
            QDesktopServices::openUrl(QUrl::fromLocalFile(help));
    });
    m_bHelp->setVisible(component.settings.showHelpButton);
    m_bHelp->setEnabled(component.settings.showHelpButton);
    m_btnLoadTemplate->setVisible(component.settings.showSaveLoadButtons);
    m_btnSaveTemplate->setVisible(component.settings.showSaveLoadButtons);

    // The pages are laid out by hand for the whole width of the window: no margin beside them.
    auto* layout = new QVBoxLayout(this);
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(0, 0, 0, margins.bottom());
    // The window's side margins were set to 0 for the pages, so the button row gets them back
    // here.
    bar->setContentsMargins(margins.left(), 0, margins.right(), 0);
    layout->addWidget(m_pages, 1);
    layout->addLayout(bar);
    resize(569, 422);

    // A failing template is reported and the wizard still opens, with whatever the model holds by
    // then.
    if (component.settings.autoLoadTemplate) {
        const QString path = component.settings.templateFileName;
        try {
            if (component.onLoadTemplate)
                component.onLoadTemplate(path);
            // A template of an Access source reads the database: that waits until the window
            // shows, where the read runs in the background.
            if (ImportWizardModel::templateReadsAccess(path))
                m_autoTemplate = path;
            else
                m_model->loadTemplate(path);
        } catch (const Error& e) {
            widgets::showErrorMessage(e);
        }
        // Runs on all three ways out of the block: template loaded, template postponed until the
        // window shows, and load failed. A postponed template needs the same call again once it
        // has really been loaded.
        keepComponentLists();
    }
    // Marks the source as unread, so that the first visit to its page loads it.
    m_model->setSourceChanged(true);
    showAll();
    goToStep(0);
    // goToStep returns at once when the model already stands on step 0, so the first page is
    // chosen explicitly.
    m_pages->setCurrentWidget(m_tsImportType);
}

void ImportWizardDialog::keepComponentLists()
{
    // The window's showing replaces the template's lists by the component's.
    m_model->baseFormats.booleanTrue = m_component.settings.formats.booleanTrue;
    m_model->baseFormats.booleanFalse = m_component.settings.formats.booleanFalse;
    m_model->baseFormats.nullValues = m_component.settings.formats.nullValues;
}

void ImportWizardDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_autoTemplate.isEmpty())
        return;
    // The path is taken out before the read starts. A window can get several show events, for
    // example after being minimized, and the template must be read for the first one only.
    const QString path = std::exchange(m_autoTemplate, QString());
    readTemplate(path, [this, path](const ImportWizardModel::TemplateLists* lists) {
        // This runs from the job's finished signal, where no caller is left to take the exception,
        // so the error is shown right here. The steps after it run in both cases and bring the
        // window back to the first page.
        try {
            m_model->loadTemplate(path, lists);
        } catch (const Error& e) {
            widgets::showErrorMessage(e);
        }
        keepComponentLists();
        // The database's lists came with the template: the next pages show them as read.
        showAll();
        goToStep(0);
        m_pages->setCurrentWidget(m_tsImportType);
    });
}

// The read is stopped first, then the run is destroyed before the progress window, because the run
// sends its messages to that window and uses it as the parent of the abort question.
ImportWizardDialog::~ImportWizardDialog()
{
    stopLoad();
    m_run.reset();
    delete m_progress;
}

// The stack owns the page. Its index in the stack has no meaning: pages are brought to the front
// by widget, so the order of creation need not follow the order of steps.
QWidget* ImportWizardDialog::addPage(const char* name)
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(QLatin1String(name));
    m_pages->addWidget(page);
    return page;
}

QLabel* ImportWizardDialog::addStepLabel(QWidget* page)
{
    auto* label = new QLabel(page);
    label->setObjectName(QStringLiteral("laStep"));
    label->setAlignment(Qt::AlignRight);
    return label;
}

// setParent hides a widget, so the panel has to be shown again after each move, and raise puts it
// above the page's own widgets. It covers y 21 to 60, which leaves the row of fields at y 66 on
// the text and CSV pages free, and ends at x 563 like the previews there.
void ImportWizardDialog::showInfo(QWidget* page, const QString& text)
{
    m_info->setParent(page);
    m_info->setGeometry(6, 21, 557, 39);
    m_info->setCaption(text);
    m_info->show();
    m_info->raise();
}

// --- first page ---------------------------------------------------------------------------

void ImportWizardDialog::createFirstPage()
{
    // The widgets are created first and connected at the end, so filling the boxes here does not
    // run the handlers below.
    m_tsImportType = addPage("tsImportType");
    auto* layout = new QVBoxLayout(m_tsImportType);
    auto* group = new QGroupBox(wizardText("wizard.importFrom"), m_tsImportType);
    group->setObjectName(QStringLiteral("gbImportFrom"));
    auto* grid = new QGridLayout(group);
    int row = 0;
    // The buttons are appended in table order, and showFirstPage checks the one whose index equals
    // the value of the source type. The table must therefore keep the order of the enum.
    for (const SourceInfo& s : sourceTable()) {
        auto* b = new QRadioButton(wizardText(s.captionId), group);
        b->setObjectName(QLatin1String(s.buttonName));
        b->setEnabled(m_model->isSourceEnabled(s.type));
        if (!s.readerReady)
            b->setToolTip(wizardText("wizard.notAvailable"));
        // The source buttons fill column 0 from row 0 downwards; the CSV, encoding and password
        // fields stand beside them in columns 1 and 2 at fixed rows.
        grid->addWidget(b, row++, 0);
        m_sourceButtons.append(b);
        const SourceType type = s.type;
        connect(b, &QRadioButton::clicked, this, [this, type] { chooseSource(type); });
    }
    auto label = [group](const char* id, const char* name) {
        auto* l = new QLabel(wizardText(id), group);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_cbComma = new QComboBox(group);
    m_cbComma->setObjectName(QStringLiteral("cbComma"));
    m_cbComma->setEditable(true);
    m_cbComma->addItems(
        {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("TAB"), QStringLiteral("SPACE")});
    m_cbQuote = new QComboBox(group);
    m_cbQuote->setObjectName(QStringLiteral("cbQuote"));
    m_cbQuote->setEditable(true);
    m_cbQuote->addItems({QStringLiteral("\""), QStringLiteral("'")});
    m_cbEncoding = new QComboBox(group);
    m_cbEncoding->setObjectName(QStringLiteral("cbEncoding"));
    m_cbEncoding->addItems(ImportWizardModel::encodings());
    m_edAccessPassword = lineEdit("edAccessPassword", group);
    m_edAccessPassword->setEchoMode(QLineEdit::Password);
    grid->addWidget(label("wizard.comma", "laComma"), 0, 1);
    grid->addWidget(m_cbComma, 0, 2);
    grid->addWidget(label("wizard.quote", "laQuote"), 1, 1);
    grid->addWidget(m_cbQuote, 1, 2);
    grid->addWidget(label("wizard.encoding", "laEncoding"), 2, 1);
    grid->addWidget(m_cbEncoding, 2, 2);
    grid->addWidget(label("wizard.password", "laAccessPassword"), 5, 1);
    grid->addWidget(m_edAccessPassword, 5, 2);
    layout->addWidget(group);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(wizardText("wizard.sourceFileName"), m_tsImportType));
    m_edtFileName = lineEdit("edtFileName", m_tsImportType);
    fileRow->addWidget(m_edtFileName, 1);
    m_spbBrowse = toolButton("spbBrowse", QStringLiteral("..."), m_tsImportType);
    fileRow->addWidget(m_spbBrowse);
    layout->addLayout(fileRow);
    m_image = new QLabel(m_tsImportType);
    m_image->setObjectName(QStringLiteral("Image"));
    layout->addWidget(m_image);

    auto* templates = new QGroupBox(wizardText("wizard.templateOptions"), m_tsImportType);
    auto* tl = new QVBoxLayout(templates);
    m_btnLoadTemplate = new QPushButton(wizardText("wizard.loadTemplate"), templates);
    m_btnLoadTemplate->setObjectName(QStringLiteral("btnLoadTemplate"));
    m_chGoToLastPage = new QCheckBox(wizardText("wizard.goToLastPage"), templates);
    m_chGoToLastPage->setObjectName(QStringLiteral("chGoToLastPage"));
    m_chAutoSaveTemplate = new QCheckBox(wizardText("wizard.autoSaveTemplate"), templates);
    m_chAutoSaveTemplate->setObjectName(QStringLiteral("chAutoSaveTemplate"));
    tl->addWidget(m_btnLoadTemplate);
    tl->addWidget(m_chGoToLastPage);
    tl->addWidget(m_chAutoSaveTemplate);
    layout->addWidget(templates);
    layout->addStretch();

    // Reacts to the end of editing, not to each key, so half-typed text is not parsed.
    // showFirstPage then writes the model's comma back into the box, which shows the user what was
    // really taken.
    connect(m_cbComma->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (m_filling)
            return;
        m_model->setComma(
            ImportWizardModel::commaFromDisplay(m_cbComma->currentText(), m_model->comma()));
        showFirstPage();
        showCsvFields();
        updateButtons();
    });
    // Picking an entry from the list does not end an edit, so the line edit's signal is raised by
    // hand and both ways share one handler.
    connect(m_cbComma, &QComboBox::activated, this,
            [this] { m_cbComma->lineEdit()->editingFinished(); });
    connect(m_cbQuote->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (m_filling)
            return;
        m_model->setQuote(displayToChar(m_cbQuote->currentText(), m_model->quote()));
        showFirstPage();
        // The CSV page is refreshed along with the first page, so that its field list agrees with
        // the model after the change.
        showCsvFields();
        updateButtons();
    });
    connect(m_cbQuote, &QComboBox::activated, this,
            [this] { m_cbQuote->lineEdit()->editingFinished(); });
    connect(m_cbEncoding, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (!m_filling)
            m_model->setEncoding(name);
    });
    // Needs no m_filling test, since showFirstPage enables or disables this box but never sets its
    // text.
    connect(m_edAccessPassword, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_model->password = t; });
    connect(m_edtFileName, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_filling)
            return;
        // The title comes from the model's caption, so it is fetched again after each change of
        // the name.
        m_model->setSourceFileName(text);
        setWindowTitle(m_model->caption());
        updateButtons();
    });
    connect(m_spbBrowse, &QToolButton::clicked, this, [this] {
        // The dialog opens in the folder of the present source file and filters by the chosen
        // source type. A cancelled dialog returns an empty path, and the old name stays.
        const QString path = QFileDialog::getOpenFileName(
            this, QString(), QFileInfo(m_model->sourceFileName()).path(),
            widgets::fileDialogFilter(wizardText(sourceInfo(m_model->importType()).filterId)));
        // Setting the box is enough: its textChanged handler passes the path on to the model.
        if (!path.isEmpty())
            m_edtFileName->setText(path);
    });
    connect(m_chGoToLastPage, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            m_model->setGoToLastPage(on);
    });
    connect(m_chAutoSaveTemplate, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            m_model->setAutoSaveTemplate(on);
    });
    connect(m_btnLoadTemplate, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QString(), QString(),
            widgets::fileDialogFilter(wizardText("wizard.filter.template")));
        if (path.isEmpty())
            return;
        // A template of an Access source is read in the background and reports its errors from its
        // own callback. What is caught here comes from onLoadTemplate or from a template that was
        // applied at once.
        try {
            if (m_component.onLoadTemplate)
                m_component.onLoadTemplate(path);
            loadTemplate(path);
        } catch (const Error& e) {
            showAll();
            widgets::showErrorMessage(e);
        }
    });
}

// The click has already moved the mark to the new button. If the model refuses the type,
// showFirstPage puts the mark back on the type the model holds.
void ImportWizardDialog::chooseSource(SourceType type)
{
    try {
        m_model->setImportType(type);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
    showFirstPage();
    updateButtons();
}

// Copies the model into the first page and enables the fields the source type uses: comma and
// quote for CSV, encoding for CSV and fixed-width text, password for Access. At the end m_filling
// is cleared and not restored, so a caller that still needs the flag must set it again.
void ImportWizardDialog::showFirstPage()
{
    m_filling = true;
    const SourceType type = m_model->importType();
    // setChecked does not emit clicked, so chooseSource is not entered again from here.
    for (int i = 0; i < m_sourceButtons.size(); ++i)
        m_sourceButtons[i]->setChecked(i == int(type));
    const bool csv = type == SourceType::Csv;
    const bool text = csv || type == SourceType::Text;
    for (const char* name : {"laComma", "laQuote"})
        findChild<QLabel*>(QLatin1String(name))->setEnabled(csv);
    m_cbComma->setEnabled(csv);
    m_cbQuote->setEnabled(csv);
    findChild<QLabel*>(QStringLiteral("laEncoding"))->setEnabled(text);
    m_cbEncoding->setEnabled(text);
    const bool access = type == SourceType::Access;
    findChild<QLabel*>(QStringLiteral("laAccessPassword"))->setEnabled(access);
    m_edAccessPassword->setEnabled(access);
    m_cbComma->setEditText(ImportWizardModel::commaDisplay(m_model->comma()));
    m_cbQuote->setEditText(charToDisplay(m_model->quote()));
    // MatchFixedString ignores letter case. A name the box does not have gives -1, and the current
    // entry stays.
    const int enc = m_cbEncoding->findText(m_model->encoding(), Qt::MatchFixedString);
    if (enc >= 0)
        m_cbEncoding->setCurrentIndex(enc);
    // compare returns 0 for equal texts, so the box is rewritten only on a real difference. Outer
    // blanks or another letter case alone leave the typed text and the cursor where they are.
    if (m_edtFileName->text().trimmed().compare(m_model->sourceFileName(), Qt::CaseInsensitive))
        m_edtFileName->setText(m_model->sourceFileName());
    m_chGoToLastPage->setChecked(m_model->goToLastPage());
    m_chAutoSaveTemplate->setChecked(m_model->autoSaveTemplate());
    m_filling = false;
    setWindowTitle(m_model->caption());
}

// --- fixed-width page ---------------------------------------------------------------------

void ImportWizardDialog::createTextPage()
{
    // The widgets are placed by fixed coordinates: the list takes x 6 to 186, the viewer x 191 to
    // 563, both y 90 to 371, with the row of small fields above them. Moving one means adjusting
    // its neighbours by hand.
    m_tsTXTOptions = addPage("tsTXTOptions");
    m_txtStep = addPlacedStepLabel(m_tsTXTOptions);
    m_lvTXTFields = new QTreeWidget(m_tsTXTOptions);
    m_lvTXTFields->setObjectName(QStringLiteral("lvTXTFields"));
    m_lvTXTFields->setHeaderLabels(
        {wizardText("wizard.fields"), wizardText("wizard.position"), wizardText("wizard.size")});
    m_lvTXTFields->setRootIsDecorated(false);
    m_lvTXTFields->setGeometry(6, 90, 180, 281);
    m_viewer = new FixedWidthViewer(m_tsTXTOptions);
    m_viewer->setObjectName(QStringLiteral("txtViewer"));
    m_viewer->setGeometry(191, 90, 372, 281);
    auto* skipLabel = new QLabel(wizardText("wizard.skipLines"), m_tsTXTOptions);
    skipLabel->setGeometry(6, 66, 80, 20);
    m_edtTXTSkipLines = lineEdit("edtTXTSkipLines", m_tsTXTOptions);
    m_edtTXTSkipLines->setGeometry(90, 66, 50, 20);
    auto* clear = toolButton("tbtTXTClear", wizardText("wizard.clear"), m_tsTXTOptions);
    clear->setGeometry(150, 66, 36, 20);

    connect(m_lvTXTFields, &QTreeWidget::currentItemChanged, this, [this] { textRowChanged(); });
    // Empty or non-numeric text counts as 0, so no lines are skipped.
    connect(m_edtTXTSkipLines, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_filling)
            m_model->textSkipLines = toInt(t);
    });
    connect(clear, &QToolButton::clicked, this, [this] {
        m_model->clearTextFields();
        showTextFields();
        // showTextFields works with m_filling set, which silences the list's signals. The viewer's
        // selection therefore has to be brought up to date by a call of its own.
        textRowChanged();
    });
    connect(m_viewer, &FixedWidthViewer::selectionChanged, this,
            &ImportWizardDialog::viewerSelectionChanged);
    // A deleted and a merged arrow mean the same to the model: the break at that column is gone.
    // Only a move carries two columns, the old and the new one.
    connect(m_viewer, &FixedWidthViewer::arrowDeleted, this, [this](int c) {
        m_model->textBreakRemoved(c);
        showTextFields();
    });
    connect(m_viewer, &FixedWidthViewer::arrowMerged, this, [this](int c) {
        m_model->textBreakRemoved(c);
        showTextFields();
    });
    connect(m_viewer, &FixedWidthViewer::arrowMoved, this, [this](int from, int to) {
        m_model->textBreakMoved(from, to);
        showTextFields();
    });
}

// Shows the model's positions and sizes. The rows are rebuilt only when their number differs;
// otherwise only the texts change, which keeps the items and the current row.
void ImportWizardDialog::showTextFields()
{
    m_filling = true;
    const int current = m_lvTXTFields->indexOfTopLevelItem(m_lvTXTFields->currentItem());
    if (m_lvTXTFields->topLevelItemCount() != m_model->textFields.size()) {
        m_lvTXTFields->clear();
        for (const auto& f : m_model->textFields)
            new QTreeWidgetItem(m_lvTXTFields, {f.name, f.position, f.length});
    }
    for (int i = 0; i < m_model->textFields.size(); ++i) {
        QTreeWidgetItem* item = m_lvTXTFields->topLevelItem(i);
        item->setText(1, m_model->textFields[i].position);
        item->setText(2, m_model->textFields[i].length);
    }
    // The index was taken before a possible rebuild, which deletes the old items. If the new list
    // is shorter, topLevelItem returns null and no row is current.
    if (current >= 0)
        m_lvTXTFields->setCurrentItem(m_lvTXTFields->topLevelItem(current));
    m_edtTXTSkipLines->setText(QString::number(m_model->textSkipLines));
    m_filling = false;
    updateButtons();
}

// Reads the file only when the source has changed; going back and forth between the pages keeps
// the viewer as it is. The list is filled and a row selected on each visit.
void ImportWizardDialog::setUpTextPage()
{
    if (m_model->sourceChanged()) {
        // The viewer's own selection changes here are not the user's.
        const bool was = m_filling;
        m_filling = true;
        // Puts the flag back when the block is left, also by an exception from loading the file.
        // Otherwise m_filling would stay set and the handlers that test it would ignore the user's
        // edits.
        struct Restore
        {
            bool& flag;
            bool value;
            ~Restore() { flag = value; }
        } restore{m_filling, was};
        m_viewer->setMaxLines(m_component.settings.textViewerRows);
        m_viewer->clearArrows();
        m_viewer->loadFromFile(m_model->sourceFileName(), m_model->encoding());
        // Cleared only after the file has been loaded, so a failed load is tried again on the next
        // visit.
        m_model->setSourceChanged(false);
        // The template is applied after the load, and the breaks it returns become arrows. Below,
        // the fields add their own.
        for (int b : m_model->applyTextTemplate())
            m_viewer->addArrow(b);
        for (const auto& f : m_model->textFields) {
            const int p = toInt(f.position, -1);
            const int l = toInt(f.length, -1);
            // A field marks both of its ends: position 10 and size 5 give arrows at 10 and 15. An
            // empty or invalid number became -1 and is skipped, as is a size of 0.
            if (p >= 0 && l > 0) {
                m_viewer->addArrow(p);
                m_viewer->addArrow(p + l);
            }
        }
    }
    showInfo(m_tsTXTOptions, wizardText("wizard.info.txt"));
    m_pages->setCurrentWidget(m_tsTXTOptions);
    m_txtStep->setText(m_model->stepLabel(1));
    showTextFields();
    if (m_lvTXTFields->topLevelItemCount() > 0 && !m_lvTXTFields->currentItem())
        m_lvTXTFields->setCurrentItem(m_lvTXTFields->topLevelItem(0));
    // Called directly because the list emits no signal when the current row stays the same, and
    // the viewer may have been loaded anew.
    textRowChanged();
    updateButtons();
}

// Shows the current row's field as the selection in the viewer. This is the opposite direction of
// viewerSelectionChanged.
void ImportWizardDialog::textRowChanged()
{
    if (m_filling)
        return;
    const int row = m_lvTXTFields->indexOfTopLevelItem(m_lvTXTFields->currentItem());
    if (row >= 0) {
        const auto& f = m_model->textFields[row];
        // Setting the selection can make the viewer report a change; with the flag set,
        // viewerSelectionChanged does not take that for the user's choice and write it back.
        m_filling = true;
        m_viewer->setSelection(toInt(f.position, -1), toInt(f.length, -1));
        m_filling = false;
    }
    m_viewer->viewport()->update();
    updateButtons();
}

// Gives the range marked by the user to the current field. Without a current field there is
// nothing to assign it to, and the selection is ignored.
void ImportWizardDialog::viewerSelectionChanged()
{
    if (m_filling)
        return;
    const int row = m_lvTXTFields->indexOfTopLevelItem(m_lvTXTFields->currentItem());
    if (row < 0)
        return;
    int position = -1;
    int size = -1;
    m_viewer->getSelection(position, size);
    m_model->setTextSelection(row, position, size);
    showTextFields();
}

// --- CSV page -----------------------------------------------------------------------------

void ImportWizardDialog::createCsvPage()
{
    m_tsCSVOptions = addPage("tsCSVOptions");
    m_csvStep = addPlacedStepLabel(m_tsCSVOptions);
    m_lvCSVFields = new QTreeWidget(m_tsCSVOptions);
    m_lvCSVFields->setObjectName(QStringLiteral("lvCSVFields"));
    m_lvCSVFields->setHeaderLabels({wizardText("wizard.fields"), wizardText("wizard.colNumber")});
    m_lvCSVFields->setRootIsDecorated(false);
    m_lvCSVFields->setGeometry(6, 90, 180, 281);
    // The 21 rows are one heading row and 20 lines of the file, which is as many as loadCsvPreview
    // keeps. The table's own headers are hidden because row 0 does their work.
    m_sgrCSV = new QTableWidget(21, 0, m_tsCSVOptions);
    m_sgrCSV->setObjectName(QStringLiteral("sgrCSV"));
    m_sgrCSV->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_sgrCSV->verticalHeader()->hide();
    m_sgrCSV->horizontalHeader()->hide();
    m_sgrCSV->verticalHeader()->setDefaultSectionSize(16);
    m_sgrCSV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sgrCSV->setGeometry(191, 90, 372, 281);
    auto* colLabel = new QLabel(wizardText("wizard.colNumber"), m_tsCSVOptions);
    colLabel->setGeometry(191, 66, 70, 20);
    m_cbCSVColNumber = new QComboBox(m_tsCSVOptions);
    m_cbCSVColNumber->setObjectName(QStringLiteral("cbCSVColNumber"));
    m_cbCSVColNumber->setGeometry(265, 66, 60, 20);
    auto* skipLabel = new QLabel(wizardText("wizard.skipLines"), m_tsCSVOptions);
    skipLabel->setGeometry(6, 66, 80, 20);
    m_edtCSVSkipLines = lineEdit("edtCSVSkipLines", m_tsCSVOptions);
    m_edtCSVSkipLines->setGeometry(90, 66, 40, 20);
    auto* autoFill = toolButton("tbtCSVAutoFill", wizardText("wizard.autoFill"), m_tsCSVOptions);
    autoFill->setGeometry(335, 66, 70, 20);
    auto* clear = toolButton("tbtCSVClear", wizardText("wizard.clear"), m_tsCSVOptions);
    clear->setGeometry(410, 66, 50, 20);

    connect(m_lvCSVFields, &QTreeWidget::currentItemChanged, this, [this] { csvRowChanged(); });
    connect(m_sgrCSV, &QTableWidget::cellPressed, this, [this](int, int column) {
        const int row = m_lvCSVFields->indexOfTopLevelItem(m_lvCSVFields->currentItem());
        if (row < 0)
            return;
        // The column is passed on as the table counts it, from 0, while the numbers shown to the
        // user and kept in csvFields start at 1.
        m_model->csvColumnClicked(row, column);
        showCsvFields();
        csvRowChanged();
    });
    connect(m_cbCSVColNumber, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (m_filling)
            return;
        const int row = m_lvCSVFields->indexOfTopLevelItem(m_lvCSVFields->currentItem());
        if (row < 0)
            return;
        // The text is either empty, for no column, or a number counted from 1, as loadCsvPreview
        // filled the box.
        m_model->csvFields[row].column = t;
        showCsvFields();
        csvRowChanged();
    });
    connect(m_edtCSVSkipLines, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_filling)
            m_model->csvSkipLines = toInt(t);
    });
    connect(autoFill, &QToolButton::clicked, this, [this] {
        // m_csvColumns is the number of values in the widest line read for the preview, so it is 0
        // until a file has been loaded.
        m_model->csvAutoFill(m_csvColumns);
        showCsvFields();
        csvRowChanged();
    });
    connect(clear, &QToolButton::clicked, this, [this] {
        m_model->clearCsvFields();
        showCsvFields();
        csvRowChanged();
    });
}

// Works like showTextFields: rows are rebuilt only when their number differs, and the current row
// is kept by its index. The highlighted column is not touched here; csvRowChanged does that.
void ImportWizardDialog::showCsvFields()
{
    m_filling = true;
    const int current = m_lvCSVFields->indexOfTopLevelItem(m_lvCSVFields->currentItem());
    if (m_lvCSVFields->topLevelItemCount() != m_model->csvFields.size()) {
        m_lvCSVFields->clear();
        for (const auto& f : m_model->csvFields)
            new QTreeWidgetItem(m_lvCSVFields, {f.name, f.column});
    }
    for (int i = 0; i < m_model->csvFields.size(); ++i)
        m_lvCSVFields->topLevelItem(i)->setText(1, m_model->csvFields[i].column);
    if (current >= 0)
        m_lvCSVFields->setCurrentItem(m_lvCSVFields->topLevelItem(current));
    m_edtCSVSkipLines->setText(QString::number(m_model->csvSkipLines));
    m_filling = false;
    updateButtons();
}

// Fills the preview table, the list of column numbers and m_csvColumns from the start of the file.
// It runs on the window's thread, and csvViewerRows limits how much is read.
void ImportWizardDialog::loadCsvPreview()
{
    m_sgrCSV->clearContents();
    m_sgrCSV->setColumnCount(0);
    m_csvColumns = 0;
    m_cbCSVColNumber->clear();
    QFile file(m_model->sourceFileName());
    // A missing or unreadable file leaves the preview empty and the source marked as changed, so
    // the next visit to the page tries again.
    if (!QFileInfo(m_model->sourceFileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    const int limit = m_component.settings.csvViewerRows;
    // peek looks at the first bytes without consuming them. Only when they are the UTF-8 byte
    // order mark are they skipped, and UTF-8 then overrides the chosen encoding; otherwise the
    // mark would end up in the first value.
    QByteArray head = file.peek(3);
    QString encoding = m_model->encoding();
    if (head.startsWith("\xEF\xBB\xBF")) {
        file.read(3);
        encoding = QStringLiteral("UTF-8");
    }
    QStringDecoder decoder(encoding.toLatin1().constData());
    // A name the decoder does not know would make it unusable, so UTF-8 takes its place.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    QList<QStringList> rows;
    QList<int> widths;
    // The length of a column's caption is the least width of a column, so the heading fits above
    // short values.
    const int pattern = int(wizardText("wizard.column", {QStringLiteral("1")}).size());
    int k = 0;
    // A limit of 0 or less reads the whole file. Otherwise one line more than the limit is read: a
    // limit of 50 stops after 51 lines.
    while (!file.atEnd() && (limit <= 0 || k < limit + 1)) {
        QByteArray bytes = file.readLine();
        // readLine keeps the line end. Cutting both characters in a loop handles files with either
        // kind of line break.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        QStringList values;
        splitDelimitedLine(QString(decoder.decode(bytes)), m_model->quote(), m_model->comma(),
                           values);
        for (int j = 0; j < values.size(); ++j) {
            // The list grows when a line has more values than those before it. With a caption of 8
            // characters, values of 3 and 12 characters give widths of 8 and 12.
            while (widths.size() <= j)
                widths.append(pattern);
            widths[j] = qMax(widths[j], int(values[j].size()));
        }
        // Only the first 20 lines are shown, but the lines after them still count for the number
        // of columns and their widths.
        if (k < 20)
            rows.append(values);
        ++k;
    }
    m_csvColumns = int(widths.size());
    m_sgrCSV->setColumnCount(m_csvColumns);
    const int charWidth = QFontMetrics(m_sgrCSV->font()).horizontalAdvance(QLatin1Char('X'));
    for (int j = 0; j < m_csvColumns; ++j) {
        // One character more than the longest value keeps the text off the cell's edge.
        m_sgrCSV->setColumnWidth(j, charWidth * (widths[j] + 1));
        auto* header = new QTableWidgetItem(wizardText("wizard.column", {QString::number(j + 1)}));
        header->setTextAlignment(Qt::AlignCenter);
        header->setBackground(palette().button());
        m_sgrCSV->setItem(0, j, header);
    }
    m_sgrCSV->setRowHeight(0, 18);
    for (int r = 0; r < rows.size(); ++r) {
        // A line with fewer values leaves the rest of its row without items, which is why
        // csvRowChanged tests each item for null.
        for (int j = 0; j < rows[r].size(); ++j)
            m_sgrCSV->setItem(r + 1, j, new QTableWidgetItem(rows[r][j]));
    }
    // Filling the box changes its current entry; the flag keeps that from being taken as a column
    // chosen for the current field.
    m_filling = true;
    // The empty entry stands for no column. Being first, it also makes an entry's index equal to
    // its column number.
    m_cbCSVColNumber->addItem(QString());
    for (int j = 1; j <= m_csvColumns; ++j)
        m_cbCSVColNumber->addItem(QString::number(j));
    m_filling = false;
    m_model->setSourceChanged(false);
}

// --- DBF page ------------------------------------------------------------------------------

void ImportWizardDialog::createDbfPage()
{
    // The DBF, XML and Access maps share one page class. They differ in the object names, the
    // caption's text id and the part of the model they are given.
    const FieldMapPage::Names names{"tsDBFOptions", "lstDBFDataSet",  "lstDBF",
                                    "lstDBFMap",    "dbf.mapCaption", "bDBFAdd",
                                    "bDBFAutoFill", "bDBFRemove",     "bDBFClear"};
    m_tsDBFOptions = new FieldMapPage(names, m_model->dbf, m_model->destinationColumns(), m_pages);
    m_pages->addWidget(m_tsDBFOptions);
    m_tsDBFOptions->changed = [this] { updateButtons(); };
    m_chDBFSkipDeleted =
        m_tsDBFOptions->addOption("chDBFSkipDeleted", wizardText("dbf.skipDeleted"));
    // Set before the signal is connected, so showing the model's value does not write to the
    // model.
    m_chDBFSkipDeleted->setChecked(m_model->dbfSkipDeleted);
    connect(m_chDBFSkipDeleted, &QCheckBox::toggled, this,
            [this](bool on) { m_model->dbfSkipDeleted = on; });
}

void ImportWizardDialog::showDbfPage()
{
    m_chDBFSkipDeleted->setChecked(m_model->dbfSkipDeleted);
    m_tsDBFOptions->showLists();
}

// The field names are read on the window's thread, unlike those of an XML or Access source. An
// exception leaves the source marked as changed and takes goToStepOrThrow back to the first page.
void ImportWizardDialog::setUpDbfPage()
{
    showInfo(m_tsDBFOptions, wizardText("dbf.info"));
    if (m_model->sourceChanged()) {
        const DbfFile file(m_model->sourceFileName());
        m_tsDBFOptions->setSourceFields(file.fieldNames(), QFileInfo(file.fileName()).fileName());
        m_model->setSourceChanged(false);
    }
    m_pages->setCurrentWidget(m_tsDBFOptions);
    m_tsDBFOptions->stepLabel()->setText(m_model->stepLabel(1));
    showDbfPage();
    updateButtons();
}

// --- XML page and Access pages ------------------------------------------------------------

void ImportWizardDialog::createXmlPage()
{
    const FieldMapPage::Names names{"tsXMLOptions", "lvXMLDataSet",         "lvXML",
                                    "lvXMLMap",     "xmlreader.mapCaption", "bXMLAdd",
                                    "bXMLAutoFill", "bXMLRemove",           "bXMLClear"};
    m_tsXMLOptions = new FieldMapPage(names, m_model->xml, m_model->destinationColumns(), m_pages);
    m_pages->addWidget(m_tsXMLOptions);
    m_tsXMLOptions->changed = [this] { updateButtons(); };
    m_chXMLWriteOnFly =
        m_tsXMLOptions->addOption("chXMLWriteOnFly", wizardText("xmlreader.writeOnFly"));
    connect(m_chXMLWriteOnFly, &QCheckBox::toggled, this,
            [this](bool on) { m_model->xmlWriteOnFly = on; });
}

void ImportWizardDialog::createAccessPages()
{
    // An Access source takes two steps where the others take one: the table or query is chosen on
    // the first page, its fields are mapped on the second.
    m_tsAccessOptions01 = new AccessTablePage(*m_model, m_pages);
    m_pages->addWidget(m_tsAccessOptions01);
    m_tsAccessOptions01->changed = [this] { updateButtons(); };
    const FieldMapPage::Names names{"tsAccessOptions_02", "lstAccessDataSet",  "lstAccess",
                                    "lstAccessMap",       "access.mapCaption", "bAccessAdd",
                                    "bAccessAutoFill",    "bAccessRemove",     "bAccessClear"};
    m_tsAccessOptions02 =
        new FieldMapPage(names, m_model->access, m_model->destinationColumns(), m_pages);
    m_pages->addWidget(m_tsAccessOptions02);
    m_tsAccessOptions02->changed = [this] { updateButtons(); };
}

void ImportWizardDialog::showXmlAndAccessPages()
{
    m_chXMLWriteOnFly->setChecked(m_model->xmlWriteOnFly);
    m_tsXMLOptions->showLists();
    m_tsAccessOptions01->showModel();
    m_tsAccessOptions02->showLists();
}

// Shows the page at once and fills it when the workbook has been read. If the source is unchanged
// or is not an existing file, no read starts and the page is set up with what it has.
void ImportWizardDialog::setUpExcelPage()
{
    showInfo(m_tsExcelOptions, wizardText("excel.page.info"));
    m_pages->setCurrentWidget(m_tsExcelOptions);
    m_tsExcelOptions->stepLabel()->setText(m_model->stepLabel(1));
    const QString fileName = m_model->sourceFileName();
    if (m_model->sourceChanged() && QFileInfo(fileName).isFile()) {
        // The workbook and its preview texts are read on a worker thread: the file may be large.
        m_tsExcelOptions->clearPreview();
        // The worker gets copies of what it needs and touches neither the model nor a widget. The
        // shared preview outlives this method and carries the result from the worker to the
        // function that applies it.
        const int rows = m_model->settings().excelViewerRows;
        const ImportFormats formats = m_model->baseFormats;
        auto preview = std::make_shared<XlsPreview>();
        startLoad(
            fileName, 0,
            [fileName, rows, formats, preview](Job& job) {
                *preview =
                    XlsPreview::read(fileName, rows, formats, [&job] { return job.isCancelled(); });
            },
            [this, preview] {
                m_tsExcelOptions->showPreview(std::move(*preview));
                // Reached only after a successful read, so a failed or stopped one is repeated on
                // the next visit.
                m_model->setSourceChanged(false);
                m_tsExcelOptions->setUp();
            });
        // The page is set up by the apply function when the read ends; doing it here would show it
        // without the new workbook.
        return;
    }
    m_tsExcelOptions->setUp();
    updateButtons();
}

// The lists appear at once with what the model knows, and again when the field names have arrived.
// Unlike the Excel page, this one does not return after starting the read, since updateButtons
// allows for a read in progress.
void ImportWizardDialog::setUpXmlPage()
{
    showInfo(m_tsXMLOptions, wizardText("dbf.info"));
    m_pages->setCurrentWidget(m_tsXMLOptions);
    m_tsXMLOptions->stepLabel()->setText(m_model->stepLabel(1));
    m_chXMLWriteOnFly->setChecked(m_model->xmlWriteOnFly);
    m_tsXMLOptions->showLists();
    if (m_model->sourceChanged()) {
        // The packet's field list is read on a worker thread: the file may be large.
        const QString fileName = m_model->sourceFileName();
        auto fields = std::make_shared<QStringList>();
        startLoad(
            fileName, 0,
            [fileName, fields](Job& job) {
                XmlPacketFile file(fileName);
                // Lets the load notice a cancelled job and give up early, so leaving the page does
                // not keep the worker busy to the end of a large file.
                file.setStopCheck([&job] { return job.isCancelled(); });
                file.load(true);
                *fields = file.fieldNames();
            },
            [this, fileName, fields] {
                m_tsXMLOptions->setSourceFields(*fields, QFileInfo(fileName).fileName());
                m_model->setSourceChanged(false);
                m_tsXMLOptions->showLists();
            });
    }
    updateButtons();
}

void ImportWizardDialog::setUpAccessTablePage()
{
    m_info->hide();
    m_pages->setCurrentWidget(m_tsAccessOptions01);
    m_tsAccessOptions01->stepLabel()->setText(m_model->stepLabel(1));
    // The old tables are removed before the read, so that none of another database can be picked
    // while it runs.
    if (m_model->sourceChanged()) {
        // The reader helper lists the tables; a damaged file can keep it busy for long.
        m_tsAccessOptions01->tableList()->clear();
        // The read description is taken from the model here and copied into the worker's function,
        // which therefore does not use the model itself.
        const ImportWizardModel::AccessRead read = m_model->accessRead();
        auto tables = std::make_shared<QStringList>();
        startLoad(
            read.fileName, 0,
            [read, tables](Job& job) {
                *tables = read.listTables([&job] { return job.isCancelled(); });
            },
            [this, tables] {
                m_model->setAccessTables(*tables);
                showAccessTables();
            });
        return;
    }
    showAccessTables();
}

void ImportWizardDialog::showAccessTables()
{
    m_tsAccessOptions01->showModel();
    m_tsAccessOptions01->tableList()->setFocus();
    updateButtons();
}

// Step 2 of an Access source. The field names depend on the choice made on step 1, so
// accessChanged decides here whether to read, not sourceChanged.
void ImportWizardDialog::setUpAccessMapPage()
{
    showInfo(m_tsAccessOptions02, wizardText("dbf.info"));
    m_tsAccessOptions02->stepLabel()->setText(m_model->stepLabel(2));
    m_pages->setCurrentWidget(m_tsAccessOptions02);
    if (m_model->accessChanged()) {
        const ImportWizardModel::AccessRead read = m_model->accessRead();
        auto fields = std::make_shared<QStringList>();
        // The step to return to is 1: if the fields cannot be read, the user lands on the table
        // page and can choose another one.
        startLoad(
            read.fileName, 1,
            [read, fields](Job& job) {
                *fields = read.listFields([&job] { return job.isCancelled(); });
            },
            [this, fields] {
                m_model->setAccessFields(*fields);
                showAccessFields();
            });
        return;
    }
    showAccessFields();
}

void ImportWizardDialog::showAccessFields()
{
    const QString caption = m_model->accessFieldsCaption();
    m_tsAccessOptions02->setSourceFields(m_model->access.fields, caption);
    // The third column of the map shows the source side, so its heading follows the chosen table
    // or query.
    m_tsAccessOptions02->mapList()->headerItem()->setText(2, caption);
    m_tsAccessOptions02->showLists();
    updateButtons();
}

// --- reading a source for a page ------------------------------------------------------------

void ImportWizardDialog::startLoad(const QString& fileName, int backStep,
                                   std::function<void(Job&)> work, std::function<void()> apply)
{
    // Runs work on a worker and then apply on the window's thread, but only if the read succeeded
    // and was not stopped; on an error the wizard goes back to backStep. A read still going on is
    // stopped first, so at most one read counts. Work must not touch widgets or the model.
    stopLoad();
    m_loadingWindow.reset(LoadingWindow::showLoadingWindow(this, fileName));
    auto* job = new Job(std::move(work), this);
    // m_load names the read whose result is wanted. The handler below compares its own job with
    // it.
    m_load = job;
    connect(job, &Job::finished, this,
            [this, job, backStep, apply = std::move(apply)](const QString& error) {
                // Comes before the test, so that a stopped job is freed as well. The deletion is
                // deferred because the job is still emitting the signal being handled.
                job->deleteLater();
                if (m_load != job)
                    return; // stopped: its result is not wanted
                // Cleared before apply runs: apply may change the step or start the next read, and
                // it must not find this one still in progress.
                m_load = nullptr;
                m_loadingWindow.reset();
                // Also taken before apply, which may store a new value for a read it starts
                // itself. When a template leads to the last page, its own read finds -1 here,
                // apply starts the source's read and stores the last step, and the end of that
                // second read goes there.
                const int stepAfter = std::exchange(m_stepAfterLoad, -1);
                if (!error.isEmpty()) {
                    // The page is changed before the message opens, so the user does not see a
                    // half-filled page behind it. The step to go to afterwards is dropped with the
                    // failed read.
                    returnToStep(backStep);
                    widgets::showErrorMessage(error);
                    return;
                }
                apply();
                updateButtons();
                if (stepAfter >= 0)
                    goToStep(stepAfter);
            });
    job->start();
    updateButtons();
}

// Does nothing harmful when no read is going on, so callers need not ask first. The step planned
// for after the read is forgotten too, since it belonged to that read.
void ImportWizardDialog::stopLoad()
{
    m_stepAfterLoad = -1;
    if (Job* job = m_load) {
        // Cleared before the cancel, so that the job's finished handler, whenever it runs, sees
        // that its result is no longer wanted.
        m_load = nullptr;
        job->cancel();
    }
    m_loadingWindow.reset();
}

// Changes only the model's step and the visible page. It does not prepare the page again, so no
// new read starts. Steps other than 0 show the Access table page, as only an Access source reads
// on its second step.
void ImportWizardDialog::returnToStep(int step)
{
    m_model->setStep(step);
    m_info->hide();
    m_pages->setCurrentWidget(step == 0 ? m_tsImportType : m_tsAccessOptions01);
    updateButtons();
}

// --- CSV page ------------------------------------------------------------------------------

void ImportWizardDialog::setUpCsvPage()
{
    showInfo(m_tsCSVOptions, wizardText("wizard.info.csv"));
    m_pages->setCurrentWidget(m_tsCSVOptions);
    m_csvStep->setText(m_model->stepLabel(1));
    // Comes before the calls below, because csvRowChanged looks up the field's column in the box
    // that the preview fills.
    if (m_model->sourceChanged())
        loadCsvPreview();
    showCsvFields();
    if (m_lvCSVFields->topLevelItemCount() > 0 && !m_lvCSVFields->currentItem())
        m_lvCSVFields->setCurrentItem(m_lvCSVFields->topLevelItem(0));
    csvRowChanged();
    updateButtons();
}

// Shows the current field's column in the number box and marks that column in the preview. The
// whole table is gone through, so the mark of the column chosen before is removed in the same
// pass.
void ImportWizardDialog::csvRowChanged()
{
    if (m_filling)
        return;
    const int row = m_lvCSVFields->indexOfTopLevelItem(m_lvCSVFields->currentItem());
    // Columns count from 1, and 0 means none. A field with column "3" marks table column 2, where
    // j + 1 equals 3; 0 matches no column.
    const int mapped = row >= 0 ? toInt(m_model->csvFields[row].column) : 0;
    m_filling = true;
    // Without a current row the search is for empty text, which finds the empty first entry. A
    // number the box does not list gives -1 and leaves the box without a choice.
    const int index =
        m_cbCSVColNumber->findText(row >= 0 ? m_model->csvFields[row].column : QString());
    m_cbCSVColNumber->setCurrentIndex(index);
    m_filling = false;
    const QFont normal = m_sgrCSV->font();
    QFont bold = normal;
    bold.setBold(true);
    for (int j = 0; j < m_sgrCSV->columnCount(); ++j) {
        for (int r = 0; r < m_sgrCSV->rowCount(); ++r) {
            QTableWidgetItem* item = m_sgrCSV->item(r, j);
            if (!item)
                continue;
            // The heading cell of the chosen column turns bold, and the cells below it take the
            // palette's selection colours.
            if (r == 0) {
                item->setFont(j + 1 == mapped ? bold : normal);
            } else {
                item->setBackground(j + 1 == mapped ? palette().highlight() : palette().base());
                item->setForeground(j + 1 == mapped ? palette().highlightedText()
                                                    : palette().text());
            }
        }
    }
    updateButtons();
}

// --- formats page -------------------------------------------------------------------------

void ImportWizardDialog::createFormatsPage()
{
    // The page has two tabs: the formats that hold for the whole import, and the settings of
    // single fields with their replacements. The signals are connected after the boxes have their
    // entries.
    m_tsFormats = addPage("tsFormats");
    m_formatsStep = addStepLabel(m_tsFormats);
    auto* layout = new QVBoxLayout(m_tsFormats);
    layout->addWidget(m_formatsStep);
    m_pgFormats = new QTabWidget(m_tsFormats);
    m_pgFormats->setObjectName(QStringLiteral("pgFormats"));
    layout->addWidget(m_pgFormats);

    auto* base = new QWidget;
    base->setObjectName(QStringLiteral("tshBaseFormats"));
    auto* bl = new QGridLayout(base);
    auto* dates = new QGroupBox(wizardText("wizard.dateTimeFormats"), base);
    auto* dl = new QGridLayout(dates);
    auto add = [](QGridLayout* l, int row, const char* id, QLineEdit* edit) {
        l->addWidget(new QLabel(wizardText(id)), row, 0);
        l->addWidget(edit, row, 1);
    };
    m_edtShortDateFormat = lineEdit("edtShortDateFormat", dates);
    m_edtLongDateFormat = lineEdit("edtLongDateFormat", dates);
    m_edtShortTimeFormat = lineEdit("edtShortTimeFormat", dates);
    m_edtLongTimeFormat = lineEdit("edtLongTimeFormat", dates);
    add(dl, 0, "wizard.shortDate", m_edtShortDateFormat);
    add(dl, 1, "wizard.longDate", m_edtLongDateFormat);
    add(dl, 2, "wizard.shortTime", m_edtShortTimeFormat);
    add(dl, 3, "wizard.longTime", m_edtLongTimeFormat);
    auto* seps = new QGroupBox(wizardText("wizard.separators"), base);
    auto* sl = new QGridLayout(seps);
    m_edtDecimalSeparator = lineEdit("edtDecimalSeparator", seps);
    m_edtThousandSeparator = lineEdit("edtThousandSeparator", seps);
    m_edtDateSeparator = lineEdit("edtDateSeparator", seps);
    m_edtTimeSeparator = lineEdit("edtTimeSeparator", seps);
    add(sl, 0, "wizard.decimal", m_edtDecimalSeparator);
    add(sl, 1, "wizard.thousand", m_edtThousandSeparator);
    add(sl, 2, "wizard.date", m_edtDateSeparator);
    add(sl, 3, "wizard.time", m_edtTimeSeparator);
    bl->addWidget(dates, 0, 0, 1, 2);
    bl->addWidget(seps, 0, 2);
    auto memo = [base, bl](const char* id, const char* name, int column) {
        bl->addWidget(new QLabel(wizardText(id), base), 1, column);
        auto* m = new QPlainTextEdit(base);
        m->setObjectName(QLatin1String(name));
        bl->addWidget(m, 2, column);
        return m;
    };
    m_mmBooleanTrue = memo("wizard.booleanTrue", "mmBooleanTrue", 0);
    m_mmBooleanFalse = memo("wizard.booleanFalse", "mmBooleanFalse", 1);
    m_mmNullValues = memo("wizard.nullValues", "mmNullValues", 2);
    m_pgFormats->addTab(base, wizardText("wizard.baseFormats"));

    // Separators are read when editing ends, the date and time formats on each change. Both end in
    // readBaseFormats, which reads all eight fields together.
    for (QLineEdit* e :
         {m_edtDecimalSeparator, m_edtThousandSeparator, m_edtDateSeparator, m_edtTimeSeparator})
        connect(e, &QLineEdit::editingFinished, this, [this] { readBaseFormats(); });
    for (QLineEdit* e :
         {m_edtShortDateFormat, m_edtLongDateFormat, m_edtShortTimeFormat, m_edtLongTimeFormat})
        connect(e, &QLineEdit::textChanged, this, [this] { readBaseFormats(); });
    for (QPlainTextEdit* m : {m_mmBooleanTrue, m_mmBooleanFalse, m_mmNullValues})
        connect(m, &QPlainTextEdit::textChanged, this, [this] {
            // The three memos share this handler and are read together, so while showBaseFormats
            // fills the first one, the others still hold old lines that must not reach the model.
            if (m_filling)
                return;
            m_model->baseFormats.booleanTrue = memoLines(m_mmBooleanTrue);
            m_model->baseFormats.booleanFalse = memoLines(m_mmBooleanFalse);
            m_model->baseFormats.nullValues = memoLines(m_mmNullValues);
        });

    auto* data = new QWidget;
    data->setObjectName(QStringLiteral("tshDataFormats"));
    auto* dlay = new QHBoxLayout(data);
    m_lstFormatFields = new QTreeWidget(data);
    m_lstFormatFields->setObjectName(QStringLiteral("lstFormatFields"));
    m_lstFormatFields->setHeaderLabels({wizardText("wizard.fields")});
    m_lstFormatFields->setRootIsDecorated(false);
    dlay->addWidget(m_lstFormatFields);
    auto* tuningTabs = new QTabWidget(data);
    auto* tuning = new QWidget;
    tuning->setObjectName(QStringLiteral("tsFieldTuning"));
    auto* tl = new QGridLayout(tuning);
    int row = 0;
    auto tuningEdit = [&](const char* id, const char* name) {
        auto* label = new QLabel(wizardText(id), tuning);
        // The label is named after its field: "edtLeftQuote" gives "laLeftQuote".
        // updateTuningEnables finds it by that rule, so fields added here need a prefix of three
        // letters.
        label->setObjectName(QStringLiteral("la") + QLatin1String(name).mid(3));
        auto* e = lineEdit(name, tuning);
        tl->addWidget(label, row, 0);
        tl->addWidget(e, row++, 1);
        connect(e, &QLineEdit::textChanged, this, &ImportWizardDialog::tuningChanged);
        return e;
    };
    m_edtGeneratorValue = tuningEdit("wizard.generatorValue", "edtGeneratorValue");
    m_edtGeneratorStep = tuningEdit("wizard.generatorStep", "edtGeneratorStep");
    m_edtConstantValue = tuningEdit("wizard.constantValue", "edtConstantValue");
    m_edtNullValue = tuningEdit("wizard.nullValue", "edtNullValue");
    m_edtDefaultValue = tuningEdit("wizard.defaultValue", "edtDefaultValue");
    m_edtLeftQuote = tuningEdit("wizard.leftQuote", "edtLeftQuote");
    m_edtRightQuote = tuningEdit("wizard.rightQuote", "edtRightQuote");
    auto tuningCombo = [&](const char* id, const char* name, const char* itemsId) {
        auto* label = new QLabel(wizardText(id), tuning);
        label->setObjectName(QStringLiteral("la") + QLatin1String(name).mid(3));
        auto* c = new QComboBox(tuning);
        c->setObjectName(QLatin1String(name));
        // The first entry moves the index from -1 to 0. As the signal is connected only below,
        // this does not call tuningChanged while the page is half built.
        c->addItems(wizardText(itemsId).split(QLatin1Char('\n')));
        tl->addWidget(label, row, 0);
        tl->addWidget(c, row++, 1);
        connect(c, &QComboBox::currentIndexChanged, this, &ImportWizardDialog::tuningChanged);
        return c;
    };
    // The index of an entry is cast to the enum in tuningChanged, so the lines of these texts must
    // stand in the order of the enum's values.
    m_cmbQuoteAction = tuningCombo("wizard.quoteAction", "cmbQuoteAction", "wizard.quoteActions");
    m_cmbCharCase = tuningCombo("wizard.charCase", "cmbCharCase", "wizard.charCases");
    m_cmbCharSet = tuningCombo("wizard.charSet", "cmbCharSet", "wizard.charSets");
    tuningTabs->addTab(tuning, wizardText("wizard.tuning"));
    auto* repl = new QWidget;
    auto* rl = new QVBoxLayout(repl);
    auto* rbar = new QHBoxLayout;
    m_tbtAddReplacement =
        toolButton("tbtAddReplacement", wizardText("wizard.addReplacement"), repl);
    m_tbtEditReplacement =
        toolButton("tbtEditReplacement", wizardText("wizard.editReplacement"), repl);
    m_tbtDelReplacement =
        toolButton("tbtDelReplacement", wizardText("wizard.delReplacement"), repl);
    rbar->addWidget(m_tbtAddReplacement);
    rbar->addWidget(m_tbtEditReplacement);
    rbar->addWidget(m_tbtDelReplacement);
    rbar->addStretch();
    rl->addLayout(rbar);
    m_lvReplacements = new QTreeWidget(repl);
    m_lvReplacements->setObjectName(QStringLiteral("lvReplacements"));
    m_lvReplacements->setRootIsDecorated(false);
    m_lvReplacements->setHeaderLabels({wizardText("wizard.textToFind"),
                                       wizardText("wizard.replaceWith"),
                                       wizardText("wizard.ignoreCase")});
    rl->addWidget(m_lvReplacements);
    tuningTabs->addTab(repl, wizardText("wizard.replacements"));
    dlay->addWidget(tuningTabs, 1);
    m_pgFormats->addTab(data, wizardText("wizard.dataFormats"));

    connect(m_pgFormats, &QTabWidget::currentChanged, this, [this](int index) {
        // Index 1 is the tab of the single fields; the other tab needs no preparation.
        if (index != 1)
            return;
        m_lstFormatFields->setFocus();
        if (m_lstFormatFields->topLevelItemCount() > 0 && !m_lstFormatFields->currentItem())
            m_lstFormatFields->setCurrentItem(m_lstFormatFields->topLevelItem(0));
        showFieldFormat();
    });
    connect(m_lstFormatFields, &QTreeWidget::currentItemChanged, this,
            [this] { showFieldFormat(); });
    connect(m_tbtAddReplacement, &QToolButton::clicked, this, &ImportWizardDialog::addReplacement);
    connect(m_tbtEditReplacement, &QToolButton::clicked, this,
            &ImportWizardDialog::editReplacement);
    connect(m_tbtDelReplacement, &QToolButton::clicked, this,
            &ImportWizardDialog::deleteReplacement);
    connect(m_lvReplacements, &QTreeWidget::itemDoubleClicked, this, [this] {
        // A double click obeys the same condition as the button, which updateButtons keeps up to
        // date.
        if (m_tbtEditReplacement->isEnabled())
            editReplacement();
    });
    connect(m_lvReplacements, &QTreeWidget::currentItemChanged, this,
            &ImportWizardDialog::updateButtons);
}

// Shows the base formats and the list of fields. The list is rebuilt only when the number of
// fields differs, so normally the current field stays chosen.
void ImportWizardDialog::showBaseFormats()
{
    m_filling = true;
    const ImportFormats& b = m_model->baseFormats;
    m_edtDecimalSeparator->setText(charToDisplay(b.decimalSeparator));
    m_edtThousandSeparator->setText(charToDisplay(b.thousandSeparator));
    m_edtDateSeparator->setText(charToDisplay(b.dateSeparator));
    m_edtTimeSeparator->setText(charToDisplay(b.timeSeparator));
    m_edtShortDateFormat->setText(b.shortDateFormat);
    m_edtLongDateFormat->setText(b.longDateFormat);
    m_edtShortTimeFormat->setText(b.shortTimeFormat);
    m_edtLongTimeFormat->setText(b.longTimeFormat);
    m_mmBooleanTrue->setPlainText(b.booleanTrue.join(QLatin1Char('\n')));
    m_mmBooleanFalse->setPlainText(b.booleanFalse.join(QLatin1Char('\n')));
    m_mmNullValues->setPlainText(b.nullValues.join(QLatin1Char('\n')));
    if (m_lstFormatFields->topLevelItemCount() != m_model->dataFormats.size()) {
        m_lstFormatFields->clear();
        for (const FieldFormat& f : m_model->dataFormats)
            new QTreeWidgetItem(m_lstFormatFields, {f.fieldName});
        if (m_lstFormatFields->topLevelItemCount() > 0)
            m_lstFormatFields->setCurrentItem(m_lstFormatFields->topLevelItem(0));
    }
    m_filling = false;
    // The flag is already cleared here; showFieldFormat sets it for itself and puts it back.
    showFieldFormat();
}

// Reads all eight fields whichever of them changed. For the separators the present value is handed
// to the conversion along with the text.
void ImportWizardDialog::readBaseFormats()
{
    if (m_filling)
        return;
    ImportFormats& b = m_model->baseFormats;
    b.decimalSeparator = displayToChar(m_edtDecimalSeparator->text(), b.decimalSeparator);
    b.thousandSeparator = displayToChar(m_edtThousandSeparator->text(), b.thousandSeparator);
    b.dateSeparator = displayToChar(m_edtDateSeparator->text(), b.dateSeparator);
    b.timeSeparator = displayToChar(m_edtTimeSeparator->text(), b.timeSeparator);
    b.shortDateFormat = m_edtShortDateFormat->text();
    b.longDateFormat = m_edtLongDateFormat->text();
    b.shortTimeFormat = m_edtShortTimeFormat->text();
    b.longTimeFormat = m_edtLongTimeFormat->text();
    m_filling = true;
    for (auto [edit, c] : {std::pair{m_edtDecimalSeparator, b.decimalSeparator},
                           std::pair{m_edtThousandSeparator, b.thousandSeparator},
                           std::pair{m_edtDateSeparator, b.dateSeparator},
                           std::pair{m_edtTimeSeparator, b.timeSeparator}}) {
        // Writes the separators back in their display form, so the boxes show what the model took.
        // The box with the focus is left out, because replacing its text would disturb the typing.
        if (!edit->hasFocus())
            edit->setText(charToDisplay(c));
    }
    m_filling = false;
}

// The rows of the field list stand in the order of the model's dataFormats, so the row is the
// index. The result is null without a current row, and the pointer holds only as long as the list
// is not changed.
FieldFormat* ImportWizardDialog::currentFormat()
{
    const int row = m_lstFormatFields->indexOfTopLevelItem(m_lstFormatFields->currentItem());
    if (row < 0 || row >= m_model->dataFormats.size())
        return nullptr;
    return &m_model->dataFormats[row];
}

// Fills the tuning fields and the replacements from the current field, or empties them when there
// is none.
void ImportWizardDialog::showFieldFormat()
{
    FieldFormat* f = currentFormat();
    // The old value is kept and restored because this also runs from the list's signal while
    // showBaseFormats is still filling; clearing the flag here would end that protection too
    // early.
    const bool was = m_filling;
    m_filling = true;
    m_edtGeneratorValue->setText(f ? QString::number(f->generatorValue) : QString());
    m_edtGeneratorStep->setText(f ? QString::number(f->generatorStep) : QString());
    m_edtConstantValue->setText(f ? f->constantValue : QString());
    m_edtNullValue->setText(f ? f->nullValue : QString());
    m_edtDefaultValue->setText(f ? f->defaultValue : QString());
    m_edtLeftQuote->setText(f ? f->leftQuote : QString());
    m_edtRightQuote->setText(f ? f->rightQuote : QString());
    m_cmbQuoteAction->setCurrentIndex(f ? int(f->quoteAction) : 0);
    m_cmbCharCase->setCurrentIndex(f ? int(f->charCase) : 0);
    m_cmbCharSet->setCurrentIndex(f ? int(f->charSet) : 0);
    m_lvReplacements->clear();
    if (f) {
        for (const Replacement& r : f->replacements)
            new QTreeWidgetItem(m_lvReplacements,
                                {r.textToFind, r.replaceWith,
                                 wizardText(r.ignoreCase ? "wizard.yes" : "wizard.no")});
        if (m_lvReplacements->topLevelItemCount() > 0)
            m_lvReplacements->setCurrentItem(m_lvReplacements->topLevelItem(0));
    }
    m_filling = was;
    // The enabled states depend on the texts just set, and tuningChanged, which normally renews
    // them, was silenced by the flag.
    updateTuningEnables();
    updateButtons();
}

// Any change in the tuning fields stores all of them in the current field. With none chosen the
// input goes nowhere.
void ImportWizardDialog::tuningChanged()
{
    if (m_filling)
        return;
    FieldFormat* f = currentFormat();
    if (!f)
        return;
    // Text that is not a number is stored as 0.
    f->generatorValue = toInt(m_edtGeneratorValue->text());
    f->generatorStep = toInt(m_edtGeneratorStep->text());
    f->constantValue = m_edtConstantValue->text();
    f->nullValue = m_edtNullValue->text();
    f->defaultValue = m_edtDefaultValue->text();
    f->leftQuote = m_edtLeftQuote->text();
    f->rightQuote = m_edtRightQuote->text();
    // A box without a choice has the index -1; qMax turns it into 0, the first value of the enum.
    f->quoteAction = QuoteAction(qMax(0, m_cmbQuoteAction->currentIndex()));
    f->charCase = CharCase(qMax(0, m_cmbCharCase->currentIndex()));
    f->charSet = CharSet(qMax(0, m_cmbCharSet->currentIndex()));
    updateTuningEnables();
}

// Collects the tuning fields in a temporary format and lets the model's tuningEnables decide which
// groups can be used together. Because it reads the widgets and not the current field, it also
// works when no field is chosen.
void ImportWizardDialog::updateTuningEnables()
{
    FieldFormat probe;
    probe.generatorStep = toInt(m_edtGeneratorStep->text());
    probe.constantValue = m_edtConstantValue->text();
    probe.nullValue = m_edtNullValue->text();
    probe.defaultValue = m_edtDefaultValue->text();
    probe.leftQuote = m_edtLeftQuote->text();
    probe.rightQuote = m_edtRightQuote->text();
    probe.quoteAction = QuoteAction(qMax(0, m_cmbQuoteAction->currentIndex()));
    probe.charCase = CharCase(qMax(0, m_cmbCharCase->currentIndex()));
    probe.charSet = CharSet(qMax(0, m_cmbCharSet->currentIndex()));
    const auto e = ImportWizardModel::tuningEnables(probe);
    auto enable = [this](QWidget* w, bool on) {
        w->setEnabled(on);
        // Drops the three-letter prefix and looks for the caption, so "cmbCharCase" leads to
        // "laCharCase". A field without such a label is simply enabled or disabled alone.
        if (QLabel* l = findChild<QLabel*>(QStringLiteral("la") + w->objectName().mid(3)))
            l->setEnabled(on);
    };
    enable(m_edtGeneratorValue, e.generator);
    enable(m_edtGeneratorStep, e.generator);
    enable(m_edtConstantValue, e.constant);
    enable(m_edtNullValue, e.nullAndDefault);
    enable(m_edtDefaultValue, e.nullAndDefault);
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_edtLeftQuote, m_edtRightQuote, m_cmbQuoteAction, m_cmbCharCase, m_cmbCharSet})
        enable(w, e.quotesAndCase);
}

void ImportWizardDialog::addReplacement()
{
    FieldFormat* f = currentFormat();
    if (!f)
        return;
    QString find;
    QString replace;
    bool ignoreCase = false;
    if (!ReplacementEditor::editReplacement(find, replace, ignoreCase, this))
        return;
    // The editor is modal and runs an event loop of its own, so the pointer taken before it is not
    // used again but fetched anew.
    f = currentFormat();
    f->replacements.append(Replacement{find, replace, ignoreCase});
    showFieldFormat();
    // showFieldFormat rebuilds the list and selects its first row; the new entry, which is the
    // last, is selected afterwards.
    m_lvReplacements->setCurrentItem(
        m_lvReplacements->topLevelItem(m_lvReplacements->topLevelItemCount() - 1));
    updateButtons();
}

// The editor works on a copy, so cancelling it leaves the stored replacement as it was. The row is
// the same in the widget and in the field's list, and it is selected again after the rebuild.
void ImportWizardDialog::editReplacement()
{
    FieldFormat* f = currentFormat();
    const int row = m_lvReplacements->indexOfTopLevelItem(m_lvReplacements->currentItem());
    if (!f || row < 0 || row >= f->replacements.size())
        return;
    Replacement r = f->replacements[row];
    if (!ReplacementEditor::editReplacement(r.textToFind, r.replaceWith, r.ignoreCase, this))
        return;
    currentFormat()->replacements[row] = r;
    showFieldFormat();
    m_lvReplacements->setCurrentItem(m_lvReplacements->topLevelItem(row));
    updateButtons();
}

void ImportWizardDialog::deleteReplacement()
{
    FieldFormat* f = currentFormat();
    const int row = m_lvReplacements->indexOfTopLevelItem(m_lvReplacements->currentItem());
    if (!f || row < 0 || row >= f->replacements.size())
        return;
    // The index was checked against the model's list above. After the rebuild the first remaining
    // replacement is current, and with none left updateButtons turns off the edit and delete
    // buttons.
    f->replacements.removeAt(row);
    showFieldFormat();
    updateButtons();
}

// --- last page ----------------------------------------------------------------------------

void ImportWizardDialog::createLastPage()
{
    // The first tab holds the record count, commit and error log options and the template button,
    // the second the import mode, the add type and the key columns.
    m_tsCommitOptions = addPage("tsCommitOptions");
    m_lastStep = addStepLabel(m_tsCommitOptions);
    auto* layout = new QVBoxLayout(m_tsCommitOptions);
    layout->addWidget(m_lastStep);
    auto* tabs = new QTabWidget(m_tsCommitOptions);
    tabs->setObjectName(QStringLiteral("pcLastStep"));
    layout->addWidget(tabs);

    auto* commit = new QWidget;
    commit->setObjectName(QStringLiteral("tshCommit"));
    auto* cl = new QVBoxLayout(commit);
    auto* records = new QGroupBox(wizardText("wizard.recordCount"), commit);
    auto* rl = new QGridLayout(records);
    m_chImportAllRecords = new QCheckBox(wizardText("wizard.importAllRecords"), records);
    m_chImportAllRecords->setObjectName(QStringLiteral("chImportAllRecords"));
    m_laImportOnlyFirst = new QLabel(wizardText("wizard.importOnlyFirst"), records);
    m_edtImportRecCount = lineEdit("edtImportRecCount", records);
    m_laRecords = new QLabel(wizardText("wizard.records"), records);
    rl->addWidget(m_chImportAllRecords, 0, 0, 1, 3);
    rl->addWidget(m_laImportOnlyFirst, 1, 0);
    rl->addWidget(m_edtImportRecCount, 1, 1);
    rl->addWidget(m_laRecords, 1, 2);
    cl->addWidget(records);
    auto* commitGroup = new QGroupBox(wizardText("wizard.commit"), commit);
    auto* gl = new QGridLayout(commitGroup);
    m_chCommitAfterDone = new QCheckBox(wizardText("wizard.commitWhenDone"), commitGroup);
    m_chCommitAfterDone->setObjectName(QStringLiteral("chCommitAfterDone"));
    m_edtCommitRecCount = lineEdit("edtCommitRecCount", commitGroup);
    gl->addWidget(m_chCommitAfterDone, 0, 0, 1, 3);
    gl->addWidget(new QLabel(wizardText("wizard.commitAfterEach"), commitGroup), 1, 0);
    gl->addWidget(m_edtCommitRecCount, 1, 1);
    gl->addWidget(new QLabel(wizardText("wizard.records"), commitGroup), 1, 2);
    cl->addWidget(commitGroup);
    m_chCloseAfterImport = new QCheckBox(wizardText("wizard.closeAfterImport"), commit);
    m_chCloseAfterImport->setObjectName(QStringLiteral("chCloseAfterImport"));
    cl->addWidget(m_chCloseAfterImport);
    auto* logGroup = new QGroupBox(wizardText("wizard.errorLog"), commit);
    auto* ll = new QGridLayout(logGroup);
    m_chEnableErrorLog = new QCheckBox(wizardText("wizard.enableErrorLog"), logGroup);
    m_chEnableErrorLog->setObjectName(QStringLiteral("chEnableErrorLog"));
    m_laErrorLogFileName = new QLabel(wizardText("wizard.errorLogFileName"), logGroup);
    m_edErrorLogFileName = lineEdit("edErrorLogFileName", logGroup);
    m_bErrorLogFileName = toolButton("bErrorLogFileName", QStringLiteral("..."), logGroup);
    m_chRewriteErrorLogFile = new QCheckBox(wizardText("wizard.rewriteErrorLog"), logGroup);
    m_chRewriteErrorLogFile->setObjectName(QStringLiteral("chRewriteErrorLogFile"));
    m_chShowErrorLog = new QCheckBox(wizardText("wizard.showErrorLog"), logGroup);
    m_chShowErrorLog->setObjectName(QStringLiteral("chShowErrorLog"));
    m_chStopOnError = new QCheckBox(wizardText("wizard.stopOnError"), logGroup);
    m_chStopOnError->setObjectName(QStringLiteral("chStopOnError"));
    ll->addWidget(m_chEnableErrorLog, 0, 0, 1, 3);
    ll->addWidget(m_laErrorLogFileName, 1, 0);
    ll->addWidget(m_edErrorLogFileName, 1, 1);
    ll->addWidget(m_bErrorLogFileName, 1, 2);
    ll->addWidget(m_chRewriteErrorLogFile, 2, 0, 1, 3);
    ll->addWidget(m_chShowErrorLog, 3, 0, 1, 3);
    ll->addWidget(m_chStopOnError, 4, 0, 1, 3);
    cl->addWidget(logGroup);
    m_btnSaveTemplate = new QPushButton(wizardText("wizard.saveTemplate"), commit);
    m_btnSaveTemplate->setObjectName(QStringLiteral("btnSaveTemplate"));
    cl->addWidget(m_btnSaveTemplate);
    tabs->addTab(commit, wizardText("wizard.commitOptions"));

    auto* advanced = new QWidget;
    advanced->setObjectName(QStringLiteral("tshAdvanced"));
    auto* al = new QGridLayout(advanced);
    auto radioGroup = [advanced](const char* name, const char* captionId, const char* itemsId,
                                 QButtonGroup*& group) {
        auto* box = new QGroupBox(wizardText(captionId), advanced);
        box->setObjectName(QLatin1String(name));
        auto* bl = new QVBoxLayout(box);
        group = new QButtonGroup(box);
        int id = 0;
        for (const QString& item : wizardText(itemsId).split(QLatin1Char('\n'))) {
            auto* b = new QRadioButton(item, box);
            bl->addWidget(b);
            // The ids count from 0 in the order of the texts and are cast to ImportMode and
            // AddType below, so the lines of both texts must follow the order of the enums.
            group->addButton(b, id++);
        }
        return box;
    };
    al->addWidget(
        radioGroup("rgImportMode", "wizard.importMode", "wizard.importModes", m_rgImportMode), 0,
        0);
    al->addWidget(radioGroup("rgAddType", "wizard.addType", "wizard.addTypes", m_rgAddType), 1, 0);
    auto list = [advanced](const char* name) {
        auto* l = new QListWidget(advanced);
        l->setObjectName(QLatin1String(name));
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Rows are dragged within a list and from one list to the other.
        l->setDragEnabled(true);
        l->setAcceptDrops(true);
        l->setDropIndicatorShown(true);
        l->setDragDropMode(QAbstractItemView::DragDrop);
        l->setDefaultDropAction(Qt::MoveAction);
        return l;
    };
    m_lvAvailableColumns = list("lvAvailableColumns");
    m_lvSelectedColumns = list("lvSelectedColumns");
    al->addWidget(new QLabel(wizardText("wizard.availableColumns"), advanced), 2, 0);
    al->addWidget(new QLabel(wizardText("wizard.keyColumns"), advanced), 2, 2);
    al->addWidget(m_lvAvailableColumns, 3, 0);
    auto* moves = new QVBoxLayout;
    auto move = [advanced, moves](const char* name, const char* text) {
        auto* b = new QPushButton(QLatin1String(text), advanced);
        b->setObjectName(QLatin1String(name));
        moves->addWidget(b);
        return b;
    };
    QPushButton* allRight = move("bAllToRight", ">>");
    QPushButton* oneRight = move("bOneToRirght", ">");
    QPushButton* oneLeft = move("bOneToLeft", "<");
    QPushButton* allLeft = move("bAllToLeft", "<<");
    al->addLayout(moves, 3, 1);
    al->addWidget(m_lvSelectedColumns, 3, 2);
    tabs->addTab(advanced, wizardText("wizard.advanced"));

    connect(m_edtImportRecCount, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_filling)
            return;
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        // Text that is not a number, an empty field included, is replaced at once by the model's
        // number. The flag stops that replacement from running this handler again.
        if (!ok) {
            m_filling = true;
            m_edtImportRecCount->setText(QString::number(m_model->importRecCount));
            m_filling = false;
            return;
        }
        m_model->setImportRecCount(n);
        // The rest of the page is shown anew after the change. showLastPage leaves the text of
        // this field alone as long as it already means the same number.
        showLastPage();
    });
    connect(m_chImportAllRecords, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        m_model->importAllRecords = on;
        showLastPage();
    });
    connect(m_chCommitAfterDone, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            m_model->commitAfterDone = on;
    });
    connect(m_edtCommitRecCount, &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        // Unlike the import count, a text that is not a number stays in the field here, and the
        // model simply keeps its last valid number.
        if (!m_filling && ok)
            m_model->commitRecCount = n;
    });
    connect(m_chCloseAfterImport, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            m_model->closeAfterImport = on;
    });
    connect(m_chEnableErrorLog, &QCheckBox::toggled, this, &ImportWizardDialog::errorLogClicked);
    connect(m_edErrorLogFileName, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_filling)
            m_model->errorLogFileName = t;
    });
    connect(m_chRewriteErrorLogFile, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            m_model->rewriteErrorLogFile = on;
    });
    connect(m_chShowErrorLog, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            m_model->setShowErrorLog(on);
    });
    connect(m_chStopOnError, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            m_model->stopOnError = on;
    });
    connect(m_bErrorLogFileName, &QToolButton::clicked, this, [this] {
        if (m_edErrorLogFileName->text().isEmpty())
            return;
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("log"));
        dialog.setNameFilter(widgets::fileDialogFilter(wizardText("wizard.filter.log")));
        const QString folder = QFileInfo(m_edErrorLogFileName->text()).path();
        // A bare name such as "error.log" has the path ".", so the dialog opens in the current
        // folder; a name with a folder opens there.
        dialog.setDirectory(folder.isEmpty() || folder == QLatin1String(".") ? QDir::currentPath()
                                                                             : folder);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            m_edErrorLogFileName->setText(dialog.selectedFiles().first());
    });
    connect(m_rgImportMode, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->importMode = ImportMode(id); });
    connect(m_rgAddType, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->addType = AddType(id); });
    // These four buttons and the double clicks below pass -1 as the index, which appends the
    // columns at the end. The last argument chooses between the whole list and the selected rows.
    connect(allRight, &QPushButton::clicked, this,
            [this] { moveKeyColumns(m_lvAvailableColumns, m_lvSelectedColumns, -1, true); });
    connect(oneRight, &QPushButton::clicked, this,
            [this] { moveKeyColumns(m_lvAvailableColumns, m_lvSelectedColumns, -1, false); });
    connect(oneLeft, &QPushButton::clicked, this,
            [this] { moveKeyColumns(m_lvSelectedColumns, m_lvAvailableColumns, -1, false); });
    connect(allLeft, &QPushButton::clicked, this,
            [this] { moveKeyColumns(m_lvSelectedColumns, m_lvAvailableColumns, -1, true); });
    connect(m_lvAvailableColumns, &QListWidget::itemDoubleClicked, this,
            [this] { moveKeyColumns(m_lvAvailableColumns, m_lvSelectedColumns, -1, false); });
    connect(m_lvSelectedColumns, &QListWidget::itemDoubleClicked, this,
            [this] { moveKeyColumns(m_lvSelectedColumns, m_lvAvailableColumns, -1, false); });
    // Dragged rows: the lists' order is the key order.
    for (QListWidget* l : {m_lvAvailableColumns, m_lvSelectedColumns}) {
        // A drag from one list to the other is an insert in one and a removal in the other. Each
        // signal reads both lists again, so the model agrees with them after the last one.
        connect(l->model(), &QAbstractItemModel::rowsMoved, this,
                &ImportWizardDialog::readKeyColumns);
        connect(l->model(), &QAbstractItemModel::rowsInserted, this,
                &ImportWizardDialog::readKeyColumns);
        connect(l->model(), &QAbstractItemModel::rowsRemoved, this,
                &ImportWizardDialog::readKeyColumns);
    }
    connect(m_btnSaveTemplate, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("imp"));
        dialog.setNameFilter(widgets::fileDialogFilter(wizardText("wizard.filter.template")));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            saveTemplate(dialog.selectedFiles().first());
    });
}

// Runs as the check box's handler and is also called by showLastPage. While the page is being
// filled it leaves the model alone and only renews the enabled states.
void ImportWizardDialog::errorLogClicked(bool on)
{
    if (!m_filling)
        m_model->errorLog = on;
    const bool log = m_model->errorLog;
    // The log's file name, its options and the browse button make sense only with the log on. They
    // follow the model's value, not the argument, so both callers get the same result.
    for (QWidget* w : std::initializer_list<QWidget*>{m_chShowErrorLog, m_laErrorLogFileName,
                                                      m_edErrorLogFileName, m_chRewriteErrorLogFile,
                                                      m_bErrorLogFileName})
        w->setEnabled(log);
}

// Moves columns between the two lists, keeping their order. With one column and an index of 0 or
// more it is inserted at that place; in other cases the columns go to the end.
void ImportWizardDialog::moveKeyColumns(QListWidget* from, QListWidget* to, int index, bool all)
{
    // The items are collected before the first is removed, since each removal shifts the rows
    // after it.
    QList<QListWidgetItem*> taken;
    for (int i = 0; i < from->count(); ++i) {
        if (all || from->item(i)->isSelected())
            taken.append(from->item(i));
    }
    QStringList texts;
    for (QListWidgetItem* item : taken)
        texts.append(item->text());
    // takeItem hands the ownership to the caller, so the item must be deleted here. Its text was
    // copied above for the new item in the other list.
    for (QListWidgetItem* item : taken)
        delete from->takeItem(from->row(item));
    to->clearSelection();
    QListWidgetItem* last = nullptr;
    if (texts.size() == 1 && index >= 0) {
        // An index past the end is cut down: 9 in a list of 4 inserts at 4. The list then has 5
        // items, and the second qMin finds the new one at 4 again.
        to->insertItem(qMin(index, to->count()), texts.first());
        last = to->item(qMin(index, to->count() - 1));
    } else {
        for (const QString& t : texts) {
            to->addItem(t);
            last = to->item(to->count() - 1);
        }
    }
    // Selecting the row that is now current in the source list lets the user press the same button
    // again for the next column.
    if (QListWidgetItem* focused = from->currentItem())
        focused->setSelected(true);
    if (last) {
        to->setCurrentItem(last);
        last->setSelected(true);
    }
    // Brings the model up to date once more when both lists are in their final state.
    readKeyColumns();
}

void ImportWizardDialog::readKeyColumns()
{
    // Set while showKeyColumns refills the lists, whose signals would otherwise bring half-filled
    // lists into the model.
    if (m_fillingKeys)
        return;
    m_model->keyColumns.clear();
    for (int i = 0; i < m_lvSelectedColumns->count(); ++i)
        m_model->keyColumns.append(m_lvSelectedColumns->item(i)->text());
    m_model->availableColumns.clear();
    for (int i = 0; i < m_lvAvailableColumns->count(); ++i)
        m_model->availableColumns.append(m_lvAvailableColumns->item(i)->text());
}

// Refills both lists from the model and selects the first row of each list that has one.
void ImportWizardDialog::showKeyColumns()
{
    // Copies are taken before anything is cleared, so the lists to show do not depend on what
    // happens to the model meanwhile.
    const QStringList available = m_model->availableColumns;
    const QStringList keys = m_model->keyColumns;
    m_fillingKeys = true;
    m_lvAvailableColumns->clear();
    m_lvSelectedColumns->clear();
    m_lvAvailableColumns->addItems(available);
    m_lvSelectedColumns->addItems(keys);
    m_fillingKeys = false;
    for (QListWidget* l : {m_lvAvailableColumns, m_lvSelectedColumns}) {
        if (l->count() > 0) {
            l->setCurrentRow(0);
            l->item(0)->setSelected(true);
        }
    }
}

// Copies the model into the last page, apart from the key columns, which showKeyColumns handles.
void ImportWizardDialog::showLastPage()
{
    m_filling = true;
    // Compares numbers, not texts: "010" stays while the model holds 10, so typing is not
    // interrupted. Text that is no number counts as -1 and is replaced unless the model holds -1.
    if (toInt(m_edtImportRecCount->text(), -1) != m_model->importRecCount)
        m_edtImportRecCount->setText(QString::number(m_model->importRecCount));
    m_chImportAllRecords->setChecked(m_model->importAllRecords);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_edtImportRecCount, m_laImportOnlyFirst, m_laRecords})
        w->setEnabled(!m_model->importAllRecords);
    m_chCommitAfterDone->setChecked(m_model->commitAfterDone);
    if (toInt(m_edtCommitRecCount->text(), -1) != m_model->commitRecCount)
        m_edtCommitRecCount->setText(QString::number(m_model->commitRecCount));
    m_chCloseAfterImport->setChecked(m_model->closeAfterImport);
    m_chEnableErrorLog->setChecked(m_model->errorLog);
    m_edErrorLogFileName->setText(m_model->errorLogFileName);
    m_chRewriteErrorLogFile->setChecked(m_model->rewriteErrorLogFile);
    m_chShowErrorLog->setChecked(m_model->showErrorLog());
    m_chStopOnError->setChecked(m_model->stopOnError);
    // button returns null when no entry has that id, and the choice then stays as it is.
    // setChecked does not emit idClicked, so the model is not written.
    if (QAbstractButton* b = m_rgImportMode->button(int(m_model->importMode)))
        b->setChecked(true);
    if (QAbstractButton* b = m_rgAddType->button(int(m_model->addType)))
        b->setChecked(true);
    // toggled is emitted only when the check mark changes, so the enabled states are renewed by a
    // direct call.
    errorLogClicked(m_model->errorLog);
    m_filling = false;
}

// --- all pages, steps, buttons ------------------------------------------------------------

void ImportWizardDialog::showAll()
{
    // Brings all pages in line with the model, needed after the window is built and after a
    // template was loaded or failed to load.
    showFirstPage();
    showTextFields();
    showCsvFields();
    showDbfPage();
    m_tsExcelOptions->showModel();
    showXmlAndAccessPages();
    showBaseFormats();
    showLastPage();
    showKeyColumns();
    updateButtons();
}

// The form for buttons and signals, which cannot pass an exception on. Code that handles errors
// itself, such as applyTemplate, calls goToStepOrThrow.
void ImportWizardDialog::goToStep(int n)
{
    try {
        goToStepOrThrow(n);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

void ImportWizardDialog::goToStepOrThrow(int n)
{
    // Asking for the present step or one outside the range does nothing, so a page is not prepared
    // again by a repeated request.
    if (n == m_model->step() || n < 0 || n > m_model->lastStep())
        return;
    if (isLoading()) {
        // Back while a page reads its source stops the read and shows the step it came from.
        if (n > m_model->step())
            return;
        // The step to fall back to is the one before the read: the fields of an Access table are
        // read on step 2 and lead to 1, other reads lead to 0.
        const int from = m_model->step() == 2 ? 1 : 0;
        stopLoad();
        returnToStep(from);
        // returnToStep has already shown this step. Only a jump further back, from 2 to 0, goes on
        // below.
        if (n == from)
            return;
    }
    const int previous = m_model->step();
    m_model->setStep(n);
    QWidget* page = nullptr;
    QLabel* label = nullptr;
    // An Access source has one step more. Its steps are tables, field map, formats and commit
    // options as 1 to 4; the others have source options, formats and commit options as 1 to 3.
    switch (n) {
    case 0:
        m_info->hide();
        m_pages->setCurrentWidget(m_tsImportType);
        break;
    case 1:
        try {
            if (m_model->importType() == SourceType::Text)
                setUpTextPage();
            else if (m_model->importType() == SourceType::Dbf)
                setUpDbfPage();
            else if (m_model->importType() == SourceType::Excel)
                setUpExcelPage();
            else if (m_model->importType() == SourceType::Xml)
                setUpXmlPage();
            else if (m_model->importType() == SourceType::Access)
                setUpAccessTablePage();
            else
                setUpCsvPage();
        } catch (...) {
            // The model was moved to step 1 before the page was prepared. On a failure the model,
            // the page and the buttons go back together, and the caller gets the exception to show
            // it.
            m_model->setStep(0);
            m_info->hide();
            m_pages->setCurrentWidget(m_tsImportType);
            updateButtons();
            throw;
        }
        break;
    case 2:
        // An Access source has its field map on step 2; a failure goes back to step 1.
        if (m_model->importType() == SourceType::Access) {
            try {
                setUpAccessMapPage();
            } catch (...) {
                m_model->setStep(1);
                m_info->hide();
                m_pages->setCurrentWidget(m_tsAccessOptions01);
                updateButtons();
                throw;
            }
            break;
        }
        page = m_tsFormats;
        label = m_formatsStep;
        // The formats page opens on its first tab each time, wherever the user left it.
        m_pgFormats->setCurrentIndex(0);
        break;
    case 3:
        if (m_model->importType() == SourceType::Access) {
            page = m_tsFormats;
            label = m_formatsStep;
            m_pgFormats->setCurrentIndex(0);
        } else {
            page = m_tsCommitOptions;
            label = m_lastStep;
        }
        break;
    default:
        page = m_tsCommitOptions;
        label = m_lastStep;
        break;
    }
    Q_UNUSED(previous)
    if (page) {
        // Only the formats and commit pages come through here. They have no info text, while the
        // source pages set their own label and panel.
        m_info->hide();
        m_pages->setCurrentWidget(page);
        label->setText(m_model->stepLabel(n));
    }
    updateButtons();
}

// Decides from the model and a possible read which buttons can be used. It must be called after
// each change that can affect them, since the model does not report its changes here.
void ImportWizardDialog::updateButtons()
{
    // During a run the buttons stay off, whatever changes meanwhile; endRun clears m_running
    // before it calls this.
    if (m_running)
        return;
    const bool loading = isLoading();
    m_bNext->setEnabled(!loading && m_model->nextEnabled());
    // Back stays usable during a read, because it is the way to stop it.
    m_bBack->setEnabled(loading || m_model->backEnabled());
    m_bOk->setEnabled(!loading && m_model->okEnabled());
    const bool field = m_lstFormatFields && m_lstFormatFields->currentItem();
    // Editing or deleting needs a chosen replacement as well as a chosen field; adding needs only
    // the field.
    const bool replacement = field && m_lvReplacements->currentItem();
    if (m_tbtAddReplacement) {
        m_tbtAddReplacement->setEnabled(field);
        m_tbtEditReplacement->setEnabled(replacement);
        m_tbtDelReplacement->setEnabled(replacement);
    }
}

void ImportWizardDialog::loadTemplate(const QString& path)
{
    // Only a template of an Access source needs a read in the background, and this method then
    // returns before the template is applied. Other templates are applied at once, and their
    // errors go to the caller.
    if (ImportWizardModel::templateReadsAccess(path)) {
        readTemplate(path, [this, path](const ImportWizardModel::TemplateLists* lists) {
            // By the time this runs, the caller that asked for the template has long returned, so
            // the error is shown here.
            try {
                applyTemplate(path, lists);
            } catch (const Error& e) {
                widgets::showErrorMessage(e);
            }
        });
        return;
    }
    applyTemplate(path, nullptr);
}

void ImportWizardDialog::readTemplate(
    const QString& path, std::function<void(const ImportWizardModel::TemplateLists*)> apply)
{
    // The Access database's tables and fields are read on a worker thread; the template is
    // applied with them once they are there.
    const ImportWizardSettings settings = m_model->settings();
    // Settings, columns and password are copied on the window's thread; the worker uses the copies
    // and leaves the model alone.
    const QStringList columns = m_model->destinationColumns();
    const QString password = m_model->password;
    auto lists = std::make_shared<ImportWizardModel::TemplateLists>();
    // The lists are shared between the worker, which fills them, and the callback, which passes
    // them to apply. They live as long as either function does, so apply must not keep the
    // pointer.
    startLoad(
        path, 0,
        [path, settings, columns, password, lists](Job& job) {
            *lists = ImportWizardModel::readTemplateLists(path, settings, columns, password,
                                                          [&job] { return job.isCancelled(); });
        },
        [lists, apply = std::move(apply)] { apply(lists.get()); });
}

// Loads the template into the model, with the lists read before or with null when none were
// needed, and then shows all pages.
void ImportWizardDialog::applyTemplate(const QString& path,
                                       const ImportWizardModel::TemplateLists* lists)
{
    bool last = false;
    try {
        last = m_model->loadTemplate(path, lists);
    } catch (...) {
        // The load may have changed part of the model before it failed, so the pages are shown
        // again before the error goes on.
        showAll();
        throw;
    }
    showAll();
    if (last) {
        // The jump to the last page goes through step 1, because that step reads the source file
        // the later pages build on.
        goToStepOrThrow(1);
        // If step 1 reads in the background, the last page has to wait. The step is stored after
        // the read was started, since starting one resets the value, and the read's finished
        // handler goes there.
        if (isLoading())
            m_stepAfterLoad = m_model->lastStep();
        else
            goToStepOrThrow(m_model->lastStep());
    }
}

// The order of the key columns is taken from the lists first, so the file holds what the user
// sees.
void ImportWizardDialog::saveTemplate(const QString& path)
{
    readKeyColumns();
    m_model->saveTemplate(path);
}

// Reached by the Cancel button and, as QDialog does it, by Escape. During a run it does nothing;
// the progress window has its own cancel.
void ImportWizardDialog::reject()
{
    if (m_running)
        return;
    // Cancel while a page reads its source stops the read; the wizard stays open on the step
    // before.
    if (isLoading()) {
        if (m_model->step() > 0) {
            // Going one step back during a read stops it in goToStepOrThrow, so the same rules
            // hold as for the Back button.
            goToStep(m_model->step() - 1);
        } else {
            stopLoad(); // a template's database, read from the first page
            updateButtons();
        }
        return;
    }
    // No is the preset answer, and any answer but Yes keeps the wizard open.
    if (m_component.settings.confirmOnCancel &&
        QMessageBox::question(this, wizardText("wizard.question"), wizardText("wizard.quit"),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    if (m_model->autoSaveTemplate()) {
        // A template that cannot be saved is reported, but the window still closes.
        try {
            saveTemplate(m_component.settings.templateFileName);
        } catch (const Error& e) {
            widgets::showErrorMessage(e);
        }
    }
    QDialog::reject();
}

void ImportWizardDialog::closeEvent(QCloseEvent* event)
{
    // While rows are being written the window refuses to close. A run that is over but still waits
    // for its progress window passes this test.
    if (m_running && m_run && m_run->isRunning()) {
        event->ignore();
        return;
    }
    stopLoad();
    // A finished run whose window waits for OK does not hold the program open.
    if (m_progress && m_progress->isVisible())
        m_progress->close();
    // Releases the window if the progress window's closing has not done so already; a second call
    // has no effect.
    endRun();
    // Goes straight to the base class, so closing the window this way asks no question and saves
    // no template, unlike reject.
    QDialog::done(QDialog::Rejected);
    event->accept();
}

// --- the run ------------------------------------------------------------------------------

ImportProgressDialog* ImportWizardDialog::progressDialog() const
{
    return m_progress;
}

// Stays true after the last row while the progress window waits for its OK, because endRun is what
// clears the flag.
bool ImportWizardDialog::isRunning() const
{
    return m_running;
}

// Checks the target, takes over the last edits, connects a new run with its progress window, locks
// the wizard and starts the run. The result arrives later in runFinished.
void ImportWizardDialog::execute()
{
    if (m_running)
        return;
    db::Query* query = m_component.dataSet();
    if (!query || !query->connection()) {
        widgets::showErrorMessage(importText(ids::DataSetNotDefined));
        return;
    }
    readKeyColumns();
    // Picks up a separator whose box has not yet reported the end of its editing.
    readBaseFormats();
    ImportWizardRun::Target target;
    // The run gets the parameters of the connection, not the connection itself, together with the
    // database and table the query writes to.
    target.params = query->connection()->mainConnection()->params();
    target.database = query->writeDatabase();
    target.table = query->writeTable();
    // A query without a table to write to cannot be a target. This is found out before anything is
    // locked.
    if (target.table.isEmpty()) {
        widgets::showErrorMessage(importText(ids::DataSetNotWritable));
        return;
    }
    m_closeWithProgress = false;
    m_run = std::make_unique<ImportWizardRun>(*m_model, target);
    m_run->askAbort = [this] {
        // The question belongs to the progress window when there is one, so that it opens above it
        // and not behind.
        QWidget* parent = m_progress ? static_cast<QWidget*>(m_progress) : this;
        return QMessageBox::question(
                   parent, wizardText("wizard.abortCaption"), wizardText("wizard.abortQuestion"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    m_run->showErrorLog = [this](const QString& path) { showErrorLogFile(path); };
    // The cancel function of an earlier progress window holds a plain pointer to its run, which
    // the new run has just replaced, so that window goes as well.
    delete m_progress;
    if (m_component.settings.showProgress) {
        m_progress = new ImportProgressDialog(this);
        // The window must not block: show returns and the code below starts the run. The wizard is
        // locked by hand further down instead.
        m_progress->setModal(false);
        ImportWizardRun* run = m_run.get();
        m_progress->cancelImport = [run] { run->cancel(); };
        connect(m_run.get(), &ImportWizardRun::message, m_progress.data(),
                &ImportProgressDialog::message);
        connect(m_run.get(), &ImportWizardRun::records, m_progress.data(),
                &ImportProgressDialog::addRecords);
        connect(m_progress.data(), &QDialog::finished, this, [this] {
            // Closing the progress window releases the wizard only if the run is over; otherwise
            // the lock stays until runFinished finds the window hidden.
            if (!m_run || !m_run->isRunning())
                endRun();
            // Set by runFinished when the wizard should close but the user was to see the errors
            // first. exchange resets it, so it works once.
            if (std::exchange(m_closeWithProgress, false))
                QDialog::reject();
        });
        m_progress->show();
        // Sent before the start, so the window shows a state before the run's first message.
        m_progress->message(ImportProgressDialog::State, ImportProgressDialog::Preparing);
    }
    // Connected before start, so that even a run that ends at once is noticed.
    connect(m_run.get(), &ImportWizardRun::finished, this, &ImportWizardDialog::runFinished);
    // The wizard cannot be used while the run goes on.
    m_running = true;
    m_pages->setEnabled(false);
    // Set by hand because updateButtons does nothing while m_running is set.
    for (QPushButton* b : {m_bHelp, m_bBack, m_bNext, m_bCancel, m_bOk})
        b->setEnabled(false);
    m_run->start();
}

// Shows the outcome and decides how the wizard goes on. If it is to close after the import, it
// closes now, or after the progress window's OK when there are errors to read; if not, it is
// released now or when that window closes.
void ImportWizardDialog::runFinished(const QString& error)
{
    // The reasons are handed over first, so they can be read in the progress window behind a
    // message box.
    if (m_progress && m_run)
        m_progress->showErrorReasons(m_run->firstErrors());
    if (!error.isEmpty())
        widgets::showErrorMessage(error);
    // Called after failed runs too, since rows may have been committed before the error.
    if (m_component.onAfterImport)
        m_component.onAfterImport();
    const bool refused = m_run && m_run->errors() > 0;
    if (m_model->closeAfterImport && (refused || !error.isEmpty()) && m_progress &&
        !m_progress->isHidden()) {
        // The count and the reasons stay on the progress window; its OK closes the wizard.
        m_closeWithProgress = true;
        return;
    }
    // Without a visible progress window the count and the reasons would be lost when the wizard
    // closes, so a message shows them.
    if (m_model->closeAfterImport && refused) {
        widgets::showErrorMessage(
            wizardText("wizard.rowsRefused", {QString::number(m_run->errors()),
                                              m_run->firstErrors().join(QLatin1Char('\n'))}));
    }
    // With the progress window still open and no closing asked for, the wizard stays locked, and
    // the window's finished signal calls endRun.
    if (!m_progress || m_progress->isHidden() || m_model->closeAfterImport)
        endRun();
    if (m_model->closeAfterImport) {
        delete m_progress;
        // Calls the base class, so the question and the automatic saving of the template in reject
        // are left out.
        QDialog::reject();
    }
}

void ImportWizardDialog::endRun()
{
    // Makes repeated calls harmless: the progress window's finished signal, runFinished and
    // closeEvent can all come here for one run.
    if (!m_running)
        return;
    m_running = false;
    m_pages->setEnabled(true);
    // Cancel and Help are restored here because updateButtons handles only Back, Next and the
    // execute button. Help depends on the setting, as in the constructor.
    m_bCancel->setEnabled(true);
    m_bHelp->setEnabled(m_component.settings.showHelpButton);
    updateButtons();
}

void ImportWizardDialog::showErrorLogFile(const QString& path)
{
    // A function set on the component replaces the default completely, including the test of the
    // file type below.
    if (m_component.showErrorLog) {
        m_component.showErrorLog(path);
        return;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Only these two endings are opened, so a log named otherwise is not handed to whatever
    // program is registered for it. The suffix was put in lower case, so "ERROR.LOG" counts as
    // well.
    if (suffix == QLatin1String("log") || suffix == QLatin1String("txt"))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace calvenor::importer
