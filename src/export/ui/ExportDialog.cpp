/*
 * Builds and runs the modal dialog in which a user sets up a data export and starts it. One model
 * object holds the settings: many edits are bound straight to its fields, and a list of refresh
 * closures copies the values back into the widgets. The shared flag m_showing is set during such a
 * refill, so that change handlers do not write back. The chosen format decides which tabs show.
 * Starting asks the model for a writer, hands it to a run object and follows that run through a
 * progress window until it ends, is aborted or the dialog closes.
 */
#include "export/ui/ExportDialog.h"

#include "export/ExportTexts.h"
#include "export/ExportUtil.h"
#include "export/Exporter.h"
#include "export/ui/ExportProgressWindow.h"
#include "export/ui/ExportDrawing.h"
#include "export/writers/HtmlExporter.h"
#include "export/ui/PdfOptionsPage.h"
#include "export/ui/RtfStyleEditor.h"
#include "export/ui/XlsExtensionsPage.h"
#include "export/ui/XlsFormatEditor.h"
#include "platform/Error.h"
#include "widgets/ErrorDisplay.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QDesktopServices>
#include <QUrl>
#include <QDropEvent>
#include <QMimeData>
#include <QEvent>
#include <QGridLayout>
#include <QFrame>
#include <QFontDatabase>
#include <QColorDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::exporter {

namespace {

QString tx(int id)
{
    return loadExportString(id);
}

// The object name is more than a tag: showFormat looks up "laFileName" with findChild and uses the
// result without a null check, so a name passed here can be part of the dialog's logic.
QLabel* label(QWidget* parent, const char* name, int textId)
{
    auto* l = new QLabel(tx(textId), parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton* button(QWidget* parent, const char* name, int textId)
{
    auto* b = new QPushButton(tx(textId), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The page is made without a parent. The tab widget it is later added to takes it over and deletes
// it, so a page that is never added would leak.
QWidget* page(const char* name)
{
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(name));
    return w;
}

// A radio group: a titled box of exclusive buttons whose ids are their positions.
QButtonGroup* radioGroup(QWidget* parent, const char* name, int titleId, const QList<int>& items,
                         QBoxLayout* into)
{
    auto* box = new QGroupBox(tx(titleId), parent);
    box->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(tx(items[i]), box);
        rb->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        // The position becomes the id that idClicked reports and that button(id) looks up. Callers
        // cast it to an enum such as RtfStripType, so the order of `items` has to follow the
        // enum's values.
        group->addButton(rb, i);
        layout->addWidget(rb);
    }
    into->addWidget(box);
    return group;
}

} // namespace

ExportDialog::ExportDialog(const ExportDialogSettings& settings, const QList<DialogColumn>& columns,
                           ExportRun::SourceFactory source, QWidget* parent)
    : QDialog(parent), m_model(std::make_unique<ExportDialogModel>(settings, columns)),
      m_source(std::move(source))
{
    setObjectName(QStringLiteral("ADO_ZIvivid3DialogF"));
    // The default question is kept in a function object, so askAbort does not depend on a message
    // box. The box sits over the progress window while that exists, else over the dialog. No is
    // the default button, so a stray Enter lets the run go on.
    m_askAbort = [this] {
        return QMessageBox::question(m_progress ? static_cast<QWidget*>(m_progress.data()) : this,
                                     tx(AbortCaption), tx(AbortQuestion),
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    // The widgets come first: the handlers connected further down and showAll use members such as
    // m_fileName and m_start without a null check.
    createWidgets();
    // The event handlers get copies they may change freely. What they leave in them goes to the
    // model, so the header and footer shown are the ones after the events ran.
    QStringList header = settings.header;
    QStringList footer = settings.footer;
    if (settings.events.onGetHeader)
        settings.events.onGetHeader(header);
    if (settings.events.onGetFooter)
        settings.events.onGetFooter(footer);
    m_model->setHeader(header);
    m_model->setFooter(footer);
    // Loading happens before the connections below exist, so the model's signals do not refill
    // these parts of the dialog one by one; the single showAll further down shows the outcome. A
    // file that cannot be loaded is reported and the dialog opens all the same.
    if (settings.autoLoadOptions && !settings.optionsFileName.isEmpty()) {
        try {
            m_model->loadOptions(settings.optionsFileName);
        } catch (const Error& e) {
            widgets::showErrorMessage(e);
        }
    }
    // The text is compared first because this signal can stem from typing in the edit itself.
    // Setting an equal text again would move the cursor to the end while the user is in the middle
    // of the name.
    connect(m_model.get(), &ExportDialogModel::fileNameChanged, this, [this] {
        if (m_fileName->text() != m_model->values().fileName)
            m_fileName->setText(m_model->values().fileName);
        setWindowTitle(m_model->dialogCaption());
        updateStartButton();
    });
    connect(m_model.get(), &ExportDialogModel::fieldsChanged, this, &ExportDialog::showFields);
    connect(m_model.get(), &ExportDialogModel::userFormatsChanged, this,
            &ExportDialog::showUserFormats);
    connect(m_model.get(), &ExportDialogModel::captionsChanged, this, &ExportDialog::showCaptions);
    connect(m_model.get(), &ExportDialogModel::reloaded, this, &ExportDialog::showAll);
    showAll();
    m_fileName->setFocus();
}

// The run goes before the progress window, as it reports to that window. m_progress follows the
// window's lifetime, so its pointer is null when the window is already gone, and deleting null
// does nothing.
ExportDialog::~ExportDialog()
{
    // A run still going is aborted and let go (ExportRun's destructor).
    m_run.reset();
    delete m_progress.data();
}

// Checks the settings before any widget is built, then blocks in exec() until the dialog is
// closed. The dialog lives on the stack, so returning also destroys a run that it still holds. The
// caller gets no result back.
void ExportDialog::run(const ExportDialogSettings& settings, const QList<DialogColumn>& columns,
                       ExportRun::SourceFactory source, bool sourceAssigned, QWidget* parent)
{
    settings.check(sourceAssigned);
    ExportDialog dialog(settings, columns, std::move(source), parent);
    dialog.exec();
}

ExportProgressWindow* ExportDialog::progressWindow() const
{
    return m_progress;
}

// --- widgets --------------------------------------------------------------------------------

QCheckBox* ExportDialog::check(QWidget* parent, const char* name, int textId, bool* value)
{
    auto* c = new QCheckBox(tx(textId), parent);
    c->setObjectName(QLatin1String(name));
    connect(c, &QCheckBox::toggled, this, [this, value](bool on) {
        if (!m_showing)
            *value = on;
    });
    // Refreshers run in the order in which they were added. A later one may therefore rely on what
    // an earlier one has put into a widget.
    m_refreshers << [c, value] { c->setChecked(*value); };
    return c;
}

// Bound like the check box: each change of the text is stored at once, with no OK step. The
// refresher leaves an equal text alone, which keeps the cursor and the selection where they are.
QLineEdit* ExportDialog::lineEdit(QWidget* parent, const char* name, QString* value)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    connect(e, &QLineEdit::textChanged, this, [this, value](const QString& text) {
        if (!m_showing)
            *value = text;
    });
    m_refreshers << [e, value] {
        if (e->text() != *value)
            e->setText(*value);
    };
    return e;
}

QLineEdit* ExportDialog::numberEdit(QWidget* parent, const char* name, int* value)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // The upper bound of 1000000000 fits a 32-bit int, so a text the validator lets through does
    // not overflow toInt. An empty edit still reaches the handler, where toInt fails and the old
    // value is kept: deleting "25" digit by digit stores 2 and then leaves it at 2.
    e->setValidator(new QIntValidator(0, 1000000000, e));
    connect(e, &QLineEdit::textChanged, this, [this, value](const QString& text) {
        bool ok = false;
        const int n = text.toInt(&ok);
        // A text that is no number leaves the value as it was.
        if (!m_showing && ok)
            *value = n;
    });
    m_refreshers << [e, value] { e->setText(QString::number(*value)); };
    return e;
}

// A null QChar stands for "no character" and shows as an empty edit. Other characters go through
// charToText for showing and charFromText for storing, so the two functions have to undo each
// other.
QLineEdit* ExportDialog::charEdit(QWidget* parent, const char* name, QChar* value)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    connect(e, &QLineEdit::textChanged, this, [this, value](const QString& text) {
        if (!m_showing)
            *value = charFromText(text);
    });
    m_refreshers << [e, value] { e->setText(value->isNull() ? QString() : charToText(*value)); };
    return e;
}

void ExportDialog::createWidgets()
{
    // The reference is the model's own settings object, not a copy. The addresses taken from it
    // here and on the pages are what the widgets write to later.
    ExportDialogSettings& v = m_model->edit();
    auto* layout = new QVBoxLayout(this);

    // Top panel.
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("paTop"));
    auto* topLayout = new QGridLayout(top);
    topLayout->addWidget(label(top, "laFileName", 34045), 0, 0);
    m_fileName = new QLineEdit(top);
    m_fileName->setObjectName(QStringLiteral("edFileName"));
    topLayout->addWidget(m_fileName, 0, 1);
    m_browse = button(top, "bBrowse", 34046);
    topLayout->addWidget(m_browse, 0, 2);
    m_showFile = check(top, "chShowFile", 34047, &v.showFile);
    topLayout->addWidget(m_showFile, 1, 1);
    topLayout->addWidget(check(top, "chPrintFile", 34048, &v.printFile), 2, 1);
    layout->addWidget(top);
    // This handler ends in updateStartButton, which uses m_start. That button is made further
    // down, so nothing may change the file name's text before createWidgets is through.
    connect(m_fileName, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_showing)
            m_model->setFileName(text);
        updateStartButton();
    });
    connect(m_browse, &QPushButton::clicked, this, &ExportDialog::browse);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(m_pages, 1);
    // A braced list is evaluated from left to right, and each create function adds its own tab.
    // The order here is thus the order of the tabs, and the pairs let the code find a tab by its
    // page value even while tabs are hidden.
    m_pageWidgets = {
        {DialogPage::ExportType, createExportTypePage()},
        {DialogPage::Fields, createFieldsPage()},
        {DialogPage::Formats, createFormatsPage()},
        {DialogPage::HeaderFooter, createHeaderFooterPage()},
        {DialogPage::Captions, createCaptionsPage()},
        {DialogPage::Rtf, createRtfPage()},
        {DialogPage::Xml, createXmlPage()},
        {DialogPage::Sql, createSqlPage()},
        {DialogPage::Html, createHtmlPage()},
        {DialogPage::Xls, createXlsPage()},
        {DialogPage::Ascii, createAsciiPage()},
        {DialogPage::Pdf, createPdfPage()},
    };
    // Connected after the pages were added, so the tab changes made while building do not reach
    // the model. Later ones do, whether they come from a click or from showFormat hiding the tab
    // that was up.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        for (const auto& [p, w] : std::as_const(m_pageWidgets))
            if (m_pages->widget(index) == w)
                m_model->setCurrentPage(p);
        // The user format list is filled anew each time its page comes up, which also brings the
        // three buttons beside it up to date.
        if (m_model->currentPage() == DialogPage::Formats)
            showUserFormats();
    });

    // Buttons.
    auto* bottom = new QHBoxLayout;
    m_tools = button(this, "bTools", 34076);
    m_toolsMenu = new QMenu(m_tools);
    QAction* save = m_toolsMenu->addAction(tx(34077));
    save->setObjectName(QStringLiteral("miSaveOptions"));
    QAction* load = m_toolsMenu->addAction(tx(34078));
    load->setObjectName(QStringLiteral("miLoadOptions"));
    connect(save, &QAction::triggered, this, &ExportDialog::saveOptions);
    connect(load, &QAction::triggered, this, &ExportDialog::loadOptions);
    m_tools->setMenu(m_toolsMenu);
    // The menu holds just these two actions, so without them the button has nothing to offer and
    // is hidden as well. setRunning reads the same setting again, or it would enable the button
    // after a run.
    const bool tools = m_model->settings().saveLoadButtons;
    save->setEnabled(tools);
    save->setVisible(tools);
    load->setEnabled(tools);
    load->setVisible(tools);
    m_tools->setEnabled(tools);
    m_tools->setVisible(tools);
    bottom->addWidget(m_tools);
    // Help shows the help shipped with the program; without one there is no button.
    auto* help = new QPushButton(dialogText("dialog.help"), this);
    help->setObjectName(QStringLiteral("bHelp"));
    const QString helpFile = exportDialogHelpFile();
    help->setVisible(!helpFile.isEmpty());
    connect(help, &QPushButton::clicked, this, [this] {
        // The help file is looked up again on the click, because the lookup made while building
        // only decided whether the button shows. If there is none by now, the click does nothing.
        const QString file = exportDialogHelpFile();
        if (file.isEmpty())
            return;
        if (m_openUrl)
            m_openUrl(QUrl::fromLocalFile(file));
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    });
    bottom->addWidget(help);
    bottom->addStretch();
    m_start = button(this, "bStart", 34079);
    // Being the default button, Start is what Enter triggers in the dialog's edits. Close goes
    // through reject() and so ends in done(), where a run still going is dealt with.
    m_start->setDefault(true);
    bottom->addWidget(m_start);
    auto* close = button(this, "bCancel", 34080);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(m_start, &QPushButton::clicked, this, &ExportDialog::startExport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 480);
}

// The button ids on this page are the format's enum values, not positions, because the offered
// formats can be a selection. chooseFormat and showFormat both rely on that cast.
QWidget* ExportDialog::createExportTypePage()
{
    ExportDialogSettings& v = m_model->edit();
    QWidget* w = page("tshExportType");
    auto* layout = new QVBoxLayout(w);
    auto* tabs = new QTabWidget(w);
    tabs->setObjectName(QStringLiteral("pcExportType"));
    layout->addWidget(tabs);

    QWidget* formats = page("tshExportFormats");
    auto* fl = new QVBoxLayout(formats);
    auto* box = new QGroupBox(tx(34051), formats);
    box->setObjectName(QStringLiteral("rgExportType"));
    auto* grid = new QGridLayout(box);
    m_formatGroup = new QButtonGroup(box);
    const QList<ExportFormat> offered = m_model->offeredFormats();
    for (int i = 0; i < offered.size(); ++i) {
        auto* rb = new QRadioButton(exportTypeName(offered[i]), box);
        rb->setObjectName(QStringLiteral("rbExportType%1").arg(int(offered[i])));
        m_formatGroup->addButton(rb, int(offered[i]));
        // The buttons fill each column downwards, eight to a column: number 7 lands in row 7 of
        // column 0, number 8 in row 0 of column 1, and number 9 in row 1 of column 1.
        grid->addWidget(rb, i % 8, i / 8);
    }
    fl->addWidget(box);
    // idClicked comes from a user's click only, not from setChecked. showFormat can therefore
    // check the button of the current format without setting the format again.
    connect(m_formatGroup, &QButtonGroup::idClicked, this,
            [this](int id) { chooseFormat(ExportFormat(id)); });
    tabs->addTab(formats, tx(34050));

    QWidget* options = page("tshExportOptions");
    auto* ol = new QVBoxLayout(options);
    auto* constraints = new QGroupBox(tx(34068), options);
    constraints->setObjectName(QStringLiteral("gbExportConstraints"));
    auto* cl = new QGridLayout(constraints);
    cl->addWidget(check(constraints, "chGoToFirstRecord", 34069, &v.goToFirstRecord), 0, 0, 1, 3);
    cl->addWidget(check(constraints, "chCurrentRecordOnly", 34070, &v.currentRecordOnly), 1, 0, 1,
                  3);
    cl->addWidget(check(constraints, "chExportEmpty", 34071, &v.exportEmpty), 2, 0, 1, 3);
    cl->addWidget(label(constraints, "laSkipRecCount_01", 34074), 3, 0);
    cl->addWidget(numberEdit(constraints, "edSkipRecCount", &v.skipRecCount), 3, 1);
    cl->addWidget(label(constraints, "laSkipRecCount_02", 34075), 3, 2);
    auto* all = new QRadioButton(tx(34072), constraints);
    all->setObjectName(QStringLiteral("rbExportAllRecords"));
    auto* only = new QRadioButton(tx(34073), constraints);
    only->setObjectName(QStringLiteral("rbExportOnly"));
    QLineEdit* count = numberEdit(constraints, "edExportRecCount", &v.exportRecCount);
    cl->addWidget(all, 4, 0, 1, 3);
    cl->addWidget(only, 5, 0);
    cl->addWidget(count, 5, 1);
    cl->addWidget(label(constraints, "laExportRecCount_02", 34075), 5, 2);
    // A count of 0 stands for all records, so choosing "all" has to reset the count as well as
    // lock the edit. During a refill only the locking happens: the stored count is what chose the
    // button in the first place.
    connect(all, &QRadioButton::toggled, this, [this, count](bool on) {
        count->setEnabled(!on);
        if (on && !m_showing) {
            m_model->edit().exportRecCount = 0;
            count->setText(QStringLiteral("0"));
        }
    });
    // Which radio button is on is not stored but derived from the count: 50 checks `only` and
    // leaves the edit open, 0 checks `all`, whose toggled handler then disables the edit.
    m_refreshers << [this, all, only] {
        (m_model->values().exportRecCount > 0 ? only : all)->setChecked(true);
    };
    ol->addWidget(constraints);
    ol->addStretch();
    const int optionsTab = tabs->addTab(options, tx(34067));
    // The tab is built even when the settings leave it out, and then hidden. Its refreshers need
    // the widgets, and the tab can stay hidden without any change to them.
    tabs->setTabVisible(optionsTab, m_model->settings().commonOptions & coOptions);
    m_pages->addTab(w, tx(34049));
    return w;
}

namespace {

// A field list of the fields page: its entries drag as "list name, row" and a drop of an entry
// of either list is handed to `onDrop` with the entry's list, its row and the row dropped on.
class FieldListWidget : public QListWidget
{
public:
    using DropHandler = std::function<void(const QString& fromList, int row, int targetRow)>;
    // The lists only report a drop; they do not move entries themselves. The move action set here
    // is the default for a drag, and dropEvent replaces it by a copy.
    FieldListWidget(QWidget* parent, DropHandler onDrop)
        : QListWidget(parent), m_onDrop(std::move(onDrop))
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
    }

    static QString mimeType() { return QStringLiteral("application/x-calvenor-export-field"); }

protected:
    // Naming just this type keeps the list's standard item data out of the drag, so the entries
    // cannot be dropped into other item views as plain list items.
    QStringList mimeTypes() const override { return {mimeType()}; }

    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        // Without items there is no data, and Qt then starts no drag. Otherwise the first item
        // alone is described: row 2 of the exported list travels as "lstExportedFields", a line
        // break and "2". The object name must therefore be set before the first drag.
        if (items.isEmpty())
            return nullptr;
        auto* data = new QMimeData;
        data->setData(
            mimeType(),
            (objectName() + QLatin1Char('\n') + QString::number(row(items.first()))).toUtf8());
        return data;
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasFormat(mimeType()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->mimeData()->hasFormat(mimeType()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dropEvent(QDropEvent* event) override
    {
        if (!event->mimeData()->hasFormat(mimeType())) {
            event->ignore();
            return;
        }
        const QStringList parts =
            QString::fromUtf8(event->mimeData()->data(mimeType())).split(QLatin1Char('\n'));
        // The lists are refilled from the model: nothing is removed by the drag itself.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // A drop on the empty area below the entries hits no item and is handed on as row -1,
        // leaving it to the receiver to choose the place. value() yields an empty string for a
        // missing part, so short data does not read past the list.
        const QListWidgetItem* target = itemAt(event->position().toPoint());
        m_onDrop(parts.value(0), parts.value(1).toInt(), target ? row(target) : -1);
    }

private:
    DropHandler m_onDrop;
};

} // namespace

QWidget* ExportDialog::createFieldsPage()
{
    QWidget* w = page("tshFields");
    auto* layout = new QGridLayout(w);
    layout->addWidget(label(w, "laAvailableFields", 34082), 0, 0);
    layout->addWidget(label(w, "laExportedFields", 34083), 0, 2);
    // Makes the drop handler for one target list. The source is known only at the drop, by its
    // object name, so the two names compared here must equal those set on the lists below. A drag
    // from a list with another name is ignored.
    const auto dropOnto = [this](FieldList onto) {
        return [this, onto](const QString& fromList, int row, int targetRow) {
            FieldList from;
            if (fromList == QLatin1String("lstAvailableFields"))
                from = FieldList::Available;
            else if (fromList == QLatin1String("lstExportedFields"))
                from = FieldList::Exported;
            else
                return;
            // The model moves the field and tells where it ended up; a negative row means there is
            // nothing to select. The list members are read at this point rather than captured,
            // since they are not yet assigned when the handler is made.
            const int at = m_model->dropField(from, row, onto, targetRow);
            QListWidget* list = onto == FieldList::Available ? m_available : m_exported;
            if (at >= 0) {
                list->setCurrentRow(at);
                list->setFocus();
            }
        };
    };
    m_available = new FieldListWidget(w, dropOnto(FieldList::Available));
    m_available->setObjectName(QStringLiteral("lstAvailableFields"));
    m_exported = new FieldListWidget(w, dropOnto(FieldList::Exported));
    m_exported->setObjectName(QStringLiteral("lstExportedFields"));
    layout->addWidget(m_available, 1, 0);
    layout->addWidget(m_exported, 1, 2);
    auto* buttons = new QVBoxLayout;
    QPushButton* addOne = button(w, "bAddOneExportedField", 34084);
    QPushButton* addAll = button(w, "bAddAllExportedField", 34085);
    QPushButton* delOne = button(w, "bDelOneExportedField", 34086);
    QPushButton* delAll = button(w, "bDelAllExportedField", 34087);
    for (QPushButton* b : {addOne, addAll, delOne, delAll})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons, 1, 1);
    // The buttons and double clicks hand the model a row, not an item. Changes of the fields
    // refill both lists through showFields, which deletes the items, so an item pointer kept
    // across the call would dangle.
    connect(addOne, &QPushButton::clicked, this,
            [this] { m_model->addExportedField(m_available->currentRow()); });
    connect(m_available, &QListWidget::itemDoubleClicked, this,
            [this] { m_model->addExportedField(m_available->currentRow()); });
    connect(addAll, &QPushButton::clicked, this, [this] { m_model->addAllExportedFields(); });
    connect(delOne, &QPushButton::clicked, this,
            [this] { m_model->removeExportedField(m_exported->currentRow()); });
    connect(m_exported, &QListWidget::itemDoubleClicked, this,
            [this] { m_model->removeExportedField(m_exported->currentRow()); });
    connect(delAll, &QPushButton::clicked, this, [this] { m_model->removeAllExportedFields(); });
    m_pages->addTab(w, tx(34081));
    return w;
}

QWidget* ExportDialog::createFormatsPage()
{
    ExportDialogSettings& v = m_model->edit();
    QWidget* w = page("tshFormats");
    auto* layout = new QHBoxLayout(w);
    auto* common = new QGroupBox(tx(34089), w);
    common->setObjectName(QStringLiteral("gbStandardFormats"));
    auto* form = new QFormLayout(common);
    // One row per edit: the label, its text, the edit's name and the getter and setter of the
    // format behind it. A further format needs just another row in the table below; the loop does
    // the binding.
    struct FormatEdit
    {
        const char* label;
        int textId;
        const char* edit;
        const QString& (ExportFormats::*get)() const;
        void (ExportFormats::*set)(const QString&);
    };
    const FormatEdit edits[] = {
        {"laIntegerFormat", 34090, "edIntegerFormat", &ExportFormats::integerFormat,
         &ExportFormats::setIntegerFormat},
        {"laFloatFormat", 34091, "edFloatFormat", &ExportFormats::floatFormat,
         &ExportFormats::setFloatFormat},
        {"laDateFormat", 34092, "edDateFormat", &ExportFormats::dateFormat,
         &ExportFormats::setDateFormat},
        {"laTimeFormat", 34093, "edTimeFormat", &ExportFormats::timeFormat,
         &ExportFormats::setTimeFormat},
        {"laDateTimeFormat", 34094, "edDateTimeFormat", &ExportFormats::dateTimeFormat,
         &ExportFormats::setDateTimeFormat},
        {"laCurrencyFormat", 34095, "edCurrencyFormat", &ExportFormats::currencyFormat,
         &ExportFormats::setCurrencyFormat},
        {"laBooleanTrue", 34096, "edBooleanTrue", &ExportFormats::booleanTrue,
         &ExportFormats::setBooleanTrue},
        {"laBooleanFalse", 34097, "edBooleanFalse", &ExportFormats::booleanFalse,
         &ExportFormats::setBooleanFalse},
        {"laNullString", 34098, "edNullString", &ExportFormats::nullString,
         &ExportFormats::setNullString},
    };
    for (const FormatEdit& f : edits) {
        auto* e = new QLineEdit(common);
        e->setObjectName(QLatin1String(f.edit));
        form->addRow(label(common, f.label, f.textId), e);
        // The member pointers are copied into the lambdas, because `edits` and `f` are gone once
        // the page is built while the handlers live on.
        connect(e, &QLineEdit::textChanged, this, [this, set = f.set](const QString& text) {
            if (!m_showing)
                (m_model->edit().formats.*set)(text);
        });
        m_refreshers << [this, e, get = f.get] {
            const QString value = (m_model->values().formats.*get)();
            if (e->text() != value)
                e->setText(value);
        };
    }
    Q_UNUSED(v)
    layout->addWidget(common);

    auto* user = new QGroupBox(tx(34099), w);
    user->setObjectName(QStringLiteral("gbUserFormat"));
    auto* ul = new QGridLayout(user);
    m_formatFields = new QComboBox(user);
    m_formatFields->setObjectName(QStringLiteral("cbxFormatFields"));
    m_userFormat = new QComboBox(user);
    m_userFormat->setObjectName(QStringLiteral("cbxUserFormats"));
    m_userFormat->setEditable(true);
    // Each entry carries its column index as data. The list holds only the columns the model
    // offers for formats, so an entry's position is not a column index.
    for (int c : m_model->formatFields())
        m_formatFields->addItem(m_model->columns()[c].name, c);
    // The suggestions depend on the type of the column, so the second box is emptied and filled
    // again for each field. An index of -1 means that no field is chosen and leaves it empty.
    connect(m_formatFields, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_userFormat->clear();
        if (index < 0)
            return;
        const int c = m_formatFields->itemData(index).toInt();
        m_userFormat->addItems(m_model->formatSuggestions(m_model->columns()[c].type));
        m_userFormat->setCurrentIndex(0);
    });
    // The first field became current while the entries were added, before the handler above was
    // connected. The signal is sent by hand so that the suggestions for that field show from the
    // start.
    if (m_formatFields->count() > 0)
        emit m_formatFields->currentIndexChanged(0);
    m_userFormats = new QTreeWidget(user);
    m_userFormats->setObjectName(QStringLiteral("lvUserFormats"));
    m_userFormats->setColumnCount(3);
    m_userFormats->setHeaderHidden(true);
    m_userFormats->setRootIsDecorated(false);
    QPushButton* add = button(user, "bAddUserFormat", 34100);
    m_editUserFormat = button(user, "bEditUserFormat", 34101);
    m_deleteUserFormat = button(user, "bDeleteUserFormat", 34102);
    m_clearUserFormats = button(user, "bClearUserFormats", 34103);
    ul->addWidget(m_formatFields, 0, 0);
    ul->addWidget(m_userFormat, 0, 1);
    ul->addWidget(m_userFormats, 1, 0, 1, 2);
    auto* ub = new QHBoxLayout;
    for (QPushButton* b : {add, m_editUserFormat, m_deleteUserFormat, m_clearUserFormats})
        ub->addWidget(b);
    ul->addLayout(ub, 2, 0, 1, 2);
    // An item can stay current after it was deselected, so both states are checked. Only a
    // selected row counts, and -1 stands for none. The edit button stops on -1, while delete and
    // clear pass it on to the model.
    auto currentRow = [this] {
        QTreeWidgetItem* item = m_userFormats->currentItem();
        return item && item->isSelected() ? m_userFormats->indexOfTopLevelItem(item) : -1;
    };
    connect(add, &QPushButton::clicked, this, [this] {
        // The model's signal rebuilds the tree during this call, so the new entry is looked up by
        // row afterwards. A negative row means there is no entry to select.
        const int row =
            m_model->addUserFormat(m_formatFields->currentText(), m_userFormat->currentText());
        if (row >= 0)
            m_userFormats->setCurrentItem(m_userFormats->topLevelItem(row));
    });
    connect(m_editUserFormat, &QPushButton::clicked, this, [this, currentRow] {
        const int row = currentRow();
        if (row < 0)
            return;
        bool ok = false;
        const QString text = QInputDialog::getText(
            this, dialogText("dialog.newFormatCaption"), dialogText("dialog.newFormatPrompt"),
            QLineEdit::Normal, m_model->userFormats()[row].format, &ok);
        // A cancelled input leaves the format as it was. An empty text that was confirmed is still
        // passed on, since `ok` tells the two cases apart.
        if (ok)
            m_model->editUserFormat(row, text);
    });
    connect(m_deleteUserFormat, &QPushButton::clicked, this, [this, currentRow] {
        // The row to select next comes from the model, because the deleted entry is gone from the
        // tree by then. A negative value leaves the tree without a selection from here.
        const int next = m_model->deleteUserFormat(currentRow());
        if (next >= 0)
            m_userFormats->setCurrentItem(m_userFormats->topLevelItem(next));
    });
    connect(m_clearUserFormats, &QPushButton::clicked, this,
            [this, currentRow] { m_model->clearUserFormats(currentRow()); });
    layout->addWidget(user);
    m_pages->addTab(w, tx(34088));
    return w;
}

QWidget* ExportDialog::createHeaderFooterPage()
{
    QWidget* w = page("tshHeaderFooter");
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(label(w, "laHeader", 34105));
    m_header = new QPlainTextEdit(w);
    m_header->setObjectName(QStringLiteral("memHeader"));
    layout->addWidget(m_header);
    layout->addWidget(label(w, "laFooter", 34106));
    m_footer = new QPlainTextEdit(w);
    m_footer->setObjectName(QStringLiteral("memFooter"));
    layout->addWidget(m_footer);
    // An empty text has to become an empty list, for splitting it would give one empty line. Other
    // texts keep their blank lines: "a", a line break and nothing more gives two entries, "a" and
    // an empty one.
    auto lines = [](QPlainTextEdit* e) {
        const QString text = e->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    };
    connect(m_header, &QPlainTextEdit::textChanged, this, [this, lines] {
        if (!m_showing)
            m_model->setHeader(lines(m_header));
    });
    connect(m_footer, &QPlainTextEdit::textChanged, this, [this, lines] {
        if (!m_showing)
            m_model->setFooter(lines(m_footer));
    });
    // Setting the text fires textChanged, which is why this may only run with m_showing set. The
    // header handler would otherwise store its lines again in the middle of a refill.
    m_refreshers << [this] {
        m_header->setPlainText(m_model->values().header.join(QLatin1Char('\n')));
        m_footer->setPlainText(m_model->values().footer.join(QLatin1Char('\n')));
    };
    m_pages->addTab(w, tx(34104));
    return w;
}

QWidget* ExportDialog::createCaptionsPage()
{
    ExportDialogSettings& v = m_model->edit();
    QWidget* w = page("tshCaptions");
    auto* layout = new QVBoxLayout(w);
    m_allowCaptions = check(w, "chAllowCaptions", 34107, &v.allowCaptions);
    layout->addWidget(m_allowCaptions);
    m_captions = new QTableWidget(w);
    m_captions->setObjectName(QStringLiteral("sgrCaptions"));
    m_captions->verticalHeader()->hide();
    layout->addWidget(m_captions);
    // The check box drives the grid directly, but toggled is not sent when its state stays the
    // same. showCaptions therefore sets the grid's enabled state itself.
    connect(m_allowCaptions, &QCheckBox::toggled, m_captions, &QWidget::setEnabled);
    // showCaptions fires this signal for each cell it fills, hence the test of m_showing. The
    // place of the width column is asked from the model on every edit; it is negative when there
    // is none and then matches no column.
    connect(m_captions, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (m_showing)
            return;
        const QString text = m_captions->item(row, column)->text();
        if (column == 1)
            m_model->setCaption(row, text);
        else if (column == m_model->widthColumn())
            m_model->setCaptionWidth(row, text);
        else if (column == 2 && m_model->hasAlignColumn())
            m_model->setCaptionAlign(row, text);
    });
    auto* row = new QHBoxLayout;
    QLabel* captionRowLabel = label(w, "laCaptionRow", 34116);
    // Read when the edit is left or Enter is pressed in it.
    auto* captionRow = new QLineEdit(w);
    captionRow->setObjectName(QStringLiteral("edCaptionRow"));
    // The edit is written back from the stored number after each change, so a text the model did
    // not take over disappears from view instead of staying there as if it were set.
    connect(captionRow, &QLineEdit::editingFinished, this, [this, captionRow] {
        m_model->setCaptionRow(captionRow->text());
        captionRow->setText(QString::number(m_model->values().captionRow));
    });
    m_refreshers <<
        [this, captionRow] { captionRow->setText(QString::number(m_model->values().captionRow)); };
    row->addWidget(captionRowLabel);
    row->addWidget(captionRow);
    row->addStretch();
    layout->addLayout(row);
    // The caption row has a meaning for a string grid source only. The source kind is read once
    // here, so the edit and its label stay shown or hidden for the life of the dialog.
    const bool stringGrid = m_model->settings().exportSource == SourceKind::StringGrid;
    captionRowLabel->setVisible(stringGrid);
    captionRow->setVisible(stringGrid);
    m_pages->addTab(w, tx(34108));
    return w;
}

// The page keeps a reference to the RTF options inside the model, and its handlers and refresher
// work on that object directly. The style editor is given the model's style lists in the same way.
QWidget* ExportDialog::createRtfPage()
{
    RtfOptions& o = m_model->edit().rtf.options;
    QWidget* w = page("tshRTF");
    auto* outer = new QVBoxLayout(w);
    auto* layout = new QHBoxLayout;
    outer->addLayout(layout);
    QButtonGroup* orientation =
        radioGroup(w, "rgRTFPageOrientation", 34148, {34038, 34039}, layout);
    layout->addStretch();
    // The base and strip styles; the strip type sits under the strip list.
    auto* styles = new RtfStyleEditor(m_model->rtfStyles(), w);
    outer->addWidget(styles, 1);
    // The replacement chooser is tested when a colour is asked for, not when the page is built, so
    // one that is set later still counts. An invalid colour is how Qt reports a cancelled dialog;
    // it becomes "no value".
    styles->setColorChooser([this, styles](const QColor& current) -> std::optional<QColor> {
        if (m_chooseColor)
            return m_chooseColor(current);
        const QColor c = QColorDialog::getColor(current, styles);
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    });
    styles->setFileChooser([this](bool save, const QString& filter) {
        return chooseFile(save ? QStringLiteral("tbtSaveRTFStyle")
                               : QStringLiteral("tbtLoadRTFStyle"),
                          QString(), filter, QString(), save);
    });
    m_refreshers << [styles] { styles->refresh(); };
    // The cast is unchecked: the editor's strip tab must have a box layout, into which the group
    // is appended under what is already there. Another kind of layout there would make this
    // undefined.
    QButtonGroup* strip =
        radioGroup(styles->stripsTab(), "rgRTFStripType", 34127, {34128, 34129, 34130},
                   static_cast<QBoxLayout*>(styles->stripsTab()->layout()));
    // These handlers need no test of m_showing, since idClicked is not sent when the refresher
    // below checks a button. Id 1 is landscape, and the refresher uses the same numbers in the
    // other direction.
    connect(orientation, &QButtonGroup::idClicked, this, [&o](int id) {
        o.pageOrientation = id == 1 ? PageOrientation::Landscape : PageOrientation::Portrait;
    });
    connect(strip, &QButtonGroup::idClicked, this,
            [&o](int id) { o.stripType = RtfStripType(id); });
    m_refreshers << [&o, orientation, strip] {
        orientation->button(o.pageOrientation == PageOrientation::Landscape ? 1 : 0)
            ->setChecked(true);
        strip->button(int(o.stripType))->setChecked(true);
    };
    m_pages->addTab(w, tx(34117));
    return w;
}

// The page works on the model's PDF group itself. showOptions among the refreshers is what makes
// loaded settings appear in it.
QWidget* ExportDialog::createPdfPage()
{
    auto* w = new PdfOptionsPage(m_model->edit().pdf, this);
    w->setObjectName(QStringLiteral("tshPDF"));
    m_refreshers << [w] { w->showOptions(); };
    m_pages->addTab(w, tx(34057));
    return w;
}

QWidget* ExportDialog::createXmlPage()
{
    XmlGroup& x = m_model->edit().xml;
    QWidget* w = page("tshXML");
    auto* layout = new QFormLayout(w);
    layout->addRow(check(w, "chXMLStandalone", 34160, &x.standalone));
    layout->addRow(label(w, "laXMLEncoding", 34161), lineEdit(w, "edXMLEncoding", &x.encoding));
    m_pages->addTab(w, tx(34159));
    return w;
}

QWidget* ExportDialog::createSqlPage()
{
    SqlGroup& s = m_model->edit().sql;
    QWidget* w = page("tshSQL");
    auto* layout = new QVBoxLayout(w);
    auto* table = new QGroupBox(tx(34163), w);
    table->setObjectName(QStringLiteral("gbSQLTableOptions"));
    auto* tl = new QFormLayout(table);
    tl->addRow(check(table, "chSQLCreateTable", 34164, &s.createTable));
    tl->addRow(label(table, "laSQLTableName", 34165),
               lineEdit(table, "edSQLTableName", &s.tableName));
    layout->addWidget(table);
    auto* commit = new QGroupBox(tx(34166), w);
    commit->setObjectName(QStringLiteral("gbSQLCommit"));
    auto* cl = new QGridLayout(commit);
    cl->addWidget(label(commit, "laSQLUseCommit_01", 34167), 0, 0);
    cl->addWidget(numberEdit(commit, "edSQLCommitRecCount", &s.commitRecCount), 0, 1);
    cl->addWidget(label(commit, "laSQLUseCommit_02", 34168), 0, 2);
    cl->addWidget(check(commit, "chSQLCommitAfterScript", 34169, &s.commitAfterScript), 1, 0, 1, 3);
    cl->addWidget(label(commit, "laSQLCommitStatement", 34170), 2, 0);
    cl->addWidget(lineEdit(commit, "edSQLCommitStatement", &s.commitStatement), 2, 1, 1, 2);
    layout->addWidget(commit);
    auto* misc = new QGroupBox(tx(34171), w);
    misc->setObjectName(QStringLiteral("gbSQLMisc"));
    auto* ml = new QFormLayout(misc);
    // The null text of the SQL page is the common NullString.
    auto* nullEdit = new QLineEdit(misc);
    nullEdit->setObjectName(QStringLiteral("edSQLNullString"));
    // Stores into the same formats object as the null text edit on the formats page, so the text
    // typed last in either place is the one the export uses.
    connect(nullEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_showing)
            m_model->edit().formats.setNullString(text);
    });
    m_refreshers << [this, nullEdit] {
        if (nullEdit->text() != m_model->values().formats.nullString())
            nullEdit->setText(m_model->values().formats.nullString());
    };
    ml->addRow(label(misc, "laSQLNullString", 34172), nullEdit);
    auto* term = new QLineEdit(misc);
    term->setObjectName(QStringLiteral("edSQLStatementTerm"));
    // With the length held to one, at(0) is the whole text. An empty edit is stored as a null
    // character, which the refresher shows as empty again.
    term->setMaxLength(1);
    connect(term, &QLineEdit::textChanged, this, [this, &s](const QString& text) {
        if (!m_showing)
            s.statementTerm = text.isEmpty() ? QChar() : text.at(0);
    });
    m_refreshers << [term, &s] {
        term->setText(s.statementTerm.isNull() ? QString() : QString(s.statementTerm));
    };
    ml->addRow(label(misc, "laSQLStatementTerm", 34173), term);
    layout->addWidget(misc);
    layout->addStretch();
    m_pages->addTab(w, tx(34162));
    return w;
}

QWidget* ExportDialog::createHtmlPage()
{
    HtmlPageGroup& p = m_model->edit().htmlPage;
    HtmlMultiFileGroup& m = m_model->edit().htmlMultiFile;
    HtmlTableGroup& t = m_model->edit().htmlTable;
    QWidget* w = page("tshHTML");
    auto* layout = new QVBoxLayout(w);
    auto* tabs = new QTabWidget(w);
    tabs->setObjectName(QStringLiteral("pcHTML"));
    layout->addWidget(tabs);
    tabs->addTab(createHtmlPreview(), tx(34175));

    QWidget* basic = page("tshHTMLBasic");
    auto* bl = new QFormLayout(basic);
    bl->addRow(label(basic, "laHTMLTitle", 34184), lineEdit(basic, "edHTMLTitle", &p.title));
    auto* css = new QGroupBox(tx(34185), basic);
    css->setObjectName(QStringLiteral("gbHTMLUsingCSS"));
    auto* cssl = new QFormLayout(css);
    auto* internal = new QRadioButton(tx(34186), css);
    internal->setObjectName(QStringLiteral("rbInternal"));
    auto* external = new QRadioButton(tx(34187), css);
    external->setObjectName(QStringLiteral("rbExternal"));
    cssl->addRow(internal);
    cssl->addRow(external);
    QLabel* cssLabel = label(css, "laHTMLCSSFileName", 34188);
    QLineEdit* cssFile = lineEdit(css, "edHTMLCSSFileName", &p.cssFileName);
    QCheckBox* overwrite = check(css, "chHTMLOverwriteCSSFile", 34189, &p.overwriteCssFile);
    auto* cssButton = new QPushButton(QStringLiteral("..."), css);
    cssButton->setObjectName(QStringLiteral("btnHTMLCSSFileName"));
    connect(cssButton, &QPushButton::clicked, this, [this, cssFile] {
        const QString name = chooseFile(QStringLiteral("btnHTMLCSSFileName"), cssFile->text(),
                                        dialogText("dialog.cssFilter"), QString(), false);
        // A name without a suffix gets ".css": "style" becomes "style.css", while "style.txt" is
        // kept. Setting the text stores it too, through the handler that lineEdit connected.
        if (!name.isEmpty())
            cssFile->setText(QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".css")
                                                                : name);
    });
    auto* cssRow = new QHBoxLayout;
    cssRow->addWidget(cssFile);
    cssRow->addWidget(cssButton);
    cssl->addRow(cssLabel, cssRow);
    cssl->addRow(overwrite);
    bl->addRow(css);
    auto enableCss = [cssLabel, cssFile, cssButton, overwrite](bool on) {
        cssLabel->setEnabled(on);
        cssFile->setEnabled(on);
        cssButton->setEnabled(on);
        overwrite->setEnabled(on);
    };
    connect(external, &QRadioButton::toggled, this, [this, &p, enableCss](bool on) {
        if (!m_showing)
            p.externalCss = on;
        enableCss(on);
    });
    // The file controls are set here as well as in the toggled handler. If `external` was off and
    // stays off, no signal comes, and without this call the controls would stay enabled on first
    // showing.
    m_refreshers << [&p, internal, external, enableCss] {
        (p.externalCss ? external : internal)->setChecked(true);
        enableCss(p.externalCss);
    };
    tabs->addTab(basic, tx(34183));

    QWidget* multi = page("tshHTMLMultifile");
    auto* mlay = new QFormLayout(multi);
    auto* use = new QCheckBox(tx(34193), multi);
    use->setObjectName(QStringLiteral("chHTMLUseMultiFileExport"));
    QLineEdit* count = numberEdit(multi, "edHTMLFileRecCount", &m.fileRecCount);
    QCheckBox* index = check(multi, "chHTMLGenerateIndex", 34196, &m.generateIndex);
    mlay->addRow(use);
    mlay->addRow(label(multi, "laHTMLFileRecCount_01", 34194), count);
    mlay->addRow(index);
    mlay->addRow(label(multi, "laHTMLIndexLinkTemplate", 34191),
                 lineEdit(multi, "edHTMLIndexLinkTemplate", &m.indexLinkTemplate));
    mlay->addRow(check(multi, "chHTMLNavigationOnTop", 34198, &m.navigationOnTop));
    mlay->addRow(check(multi, "chHTMLNavigationOnBottom", 34199, &m.navigationOnBottom));
    mlay->addRow(label(multi, "laHTMLIndexLinkTitle", 34200),
                 lineEdit(multi, "edHTMLIndexLinkTitle", &m.indexLinkTitle));
    mlay->addRow(label(multi, "laHTMLFirstLinkTitle", 34201),
                 lineEdit(multi, "edHTMLFirstLinkTitle", &m.firstLinkTitle));
    mlay->addRow(label(multi, "laHTMLPriorLinkTitle", 34202),
                 lineEdit(multi, "edHTMLPriorLinkTitle", &m.priorLinkTitle));
    mlay->addRow(label(multi, "laHTMLNextLinkTitle", 34203),
                 lineEdit(multi, "edHTMLNextLinkTitle", &m.nextLinkTitle));
    mlay->addRow(label(multi, "laHTMLLastLinkTitle", 34204),
                 lineEdit(multi, "edHTMLLastLinkTitle", &m.lastLinkTitle));
    // Without the multi-file switch the run writes one file, whatever the count shows.
    connect(use, &QCheckBox::toggled, this, [this, count, index, &m](bool on) {
        count->setEnabled(on);
        index->setEnabled(on);
        if (!m_showing && !on)
            m.fileRecCount = 0;
        else if (!m_showing && on)
            m.fileRecCount = count->text().toInt();
    });
    // Runs after the handler that numberEdit connected to the same signal, as Qt calls slots in
    // the order of connection. That one stores the number first; this one takes it back to 0 while
    // the switch is off.
    connect(count, &QLineEdit::textChanged, this, [this, use, &m](const QString& text) {
        if (!m_showing && !use->isChecked())
            m.fileRecCount = 0;
        Q_UNUSED(text)
    });
    // The switch is derived from the count, which numberEdit's earlier refresher has already put
    // into the edit. The two edits are enabled by hand, because setChecked sends no signal when
    // the switch does not change.
    m_refreshers << [use, count, index, &m] {
        use->setChecked(m.fileRecCount > 0);
        count->setEnabled(m.fileRecCount > 0);
        index->setEnabled(m.fileRecCount > 0);
    };
    tabs->addTab(multi, tx(34190));

    QWidget* advanced = page("tshHTMLAdvanced");
    auto* al = new QVBoxLayout(advanced);
    // A list of attributes edited as one text.
    const auto attributesEdit = [this](QWidget* parent, const char* name, QStringList* value) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        connect(e, &QLineEdit::textChanged, this, [this, value](const QString& text) {
            if (!m_showing)
                *value = text.isEmpty() ? QStringList() : QStringList{text};
        });
        m_refreshers << [e, value] {
            const QString text = value->join(QLatin1Char(' '));
            if (e->text() != text)
                e->setText(text);
        };
        return e;
    };
    // A picture file edit with its "..." button.
    const auto pictureRow = [this](QWidget* parent, QLineEdit* edit, const char* buttonName) {
        auto* b = new QPushButton(QStringLiteral("..."), parent);
        b->setObjectName(QLatin1String(buttonName));
        connect(b, &QPushButton::clicked, this, [this, edit, buttonName] {
            const QString name = choosePicture(QLatin1String(buttonName), edit->text());
            if (!name.isEmpty())
                edit->setText(name);
        });
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(b);
        return row;
    };
    auto* body = new QGroupBox(tx(34206), advanced);
    body->setObjectName(QStringLiteral("gbHTMLBodyOptions"));
    auto* bodyl = new QFormLayout(body);
    auto* fontName = new QComboBox(body);
    fontName->setObjectName(QStringLiteral("cbxHTMLFontName"));
    fontName->setEditable(true);
    fontName->addItems(QFontDatabase::families());
    connect(fontName, &QComboBox::currentTextChanged, this, [this, &p](const QString& text) {
        if (!m_showing)
            p.fontName = text;
    });
    m_refreshers << [fontName, &p] {
        if (fontName->currentText() != p.fontName)
            fontName->setCurrentText(p.fontName);
    };
    bodyl->addRow(label(body, "laHTMLBodyFontName", 34207), fontName);
    bodyl->addRow(label(body, "laHTMLBackground", 34208),
                  pictureRow(body, lineEdit(body, "edHTMLBackground", &p.backgroundFileName),
                             "btnHTMLBackground"));
    bodyl->addRow(label(body, "laHTMLBodyAdvanced", 34209),
                  attributesEdit(body, "edHTMLBodyAdvanced", &p.advancedAttributes));
    al->addWidget(body);
    auto* table = new QGroupBox(tx(34210), advanced);
    table->setObjectName(QStringLiteral("gbHTMLTableOptions"));
    auto* tablel = new QFormLayout(table);
    // The table's numbers: an emptied edit gives 0.
    const auto tableNumber = [this, table](const char* name, int* value) {
        QLineEdit* e = numberEdit(table, name, value);
        connect(e, &QLineEdit::textChanged, this, [this, value](const QString& text) {
            if (!m_showing && text.trimmed().isEmpty())
                *value = 0;
        });
        return e;
    };
    tablel->addRow(label(table, "laHTMLCellPadding", 34211),
                   tableNumber("edHTMLCellPadding", &t.cellPadding));
    tablel->addRow(label(table, "laHTMLCellSpacing", 34212),
                   tableNumber("edHTMLCellSpacing", &t.cellSpacing));
    tablel->addRow(label(table, "laHTMLBorderWidth", 34213),
                   tableNumber("edHTMLBorderWidth", &t.borderWidth));
    tablel->addRow(label(table, "laHTMLTableBackground", 34214),
                   pictureRow(table,
                              lineEdit(table, "edHTMLTableBackground", &t.backgroundFileName),
                              "btnHTMLTableBackground"));
    tablel->addRow(label(table, "laHTMLTableAdvanced", 34215),
                   attributesEdit(table, "edHTMLTableAdvanced", &t.advancedAttributes));
    al->addWidget(table);
    al->addStretch();
    tabs->addTab(advanced, tx(34205));
    m_pages->addTab(w, tx(34174));
    return w;
}

namespace {

// Clicks on a preview swatch or label.
class ClickFilter : public QObject
{
public:
    ClickFilter(QObject* parent, std::function<void(QObject*)> onClick)
        : QObject(parent), m_onClick(std::move(onClick))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The press is consumed along with the release. A preview label lies on a frame that is a
        // swatch too, and an event passed on would ask for the frame's colour as well as the
        // text's.
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            m_onClick(watched);
            return true;
        }
        return false;
    }

private:
    std::function<void(QObject*)> m_onClick;
};

} // namespace

QWidget* ExportDialog::createHtmlPreview()
{
    QWidget* w = page("tshHTMLPreview");
    auto* layout = new QVBoxLayout(w);
    // One filter serves all swatches and finds the colour by the widget clicked. Several widgets
    // can share one colour, such as the three column heads, so the list maps widgets to colours
    // and not the reverse.
    auto* filter = new ClickFilter(this, [this](QObject* o) {
        for (const auto& [widget, which] : std::as_const(m_htmlSwatches))
            if (widget == o)
                pickHtmlColor(which);
    });
    const auto swatch = [this, filter](QWidget* widget, const char* name, HtmlColor which) {
        widget->setObjectName(QLatin1String(name));
        widget->setAutoFillBackground(true);
        widget->installEventFilter(filter);
        widget->setCursor(Qt::PointingHandCursor);
        m_htmlSwatches << qMakePair(widget, which);
    };
    auto* background = new QFrame(w);
    swatch(background, "paHTMLBackground", HtmlColor::PageBackground);
    auto* bl = new QVBoxLayout(background);
    auto* text = new QLabel(tx(34176), background);
    swatch(text, "laHTMLFont", HtmlColor::Text);
    text->setAutoFillBackground(false);
    bl->addWidget(text);
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    for (int col = 0; col < 3; ++col) {
        auto* head = new QFrame(background);
        // The name's bytes are a temporary that lives until the call returns. That is long enough,
        // as `swatch` copies them into the object name and keeps no pointer.
        swatch(head, QStringLiteral("paHTMLColumnHead_%1").arg(col + 1).toLatin1().constData(),
               HtmlColor::HeaderBackground);
        auto* hl = new QHBoxLayout(head);
        auto* headText = new QLabel(dialogText("dialog.htmlPreviewColumn").arg(col + 1), head);
        swatch(headText, QStringLiteral("laHTMLHead_%1").arg(col + 1).toLatin1().constData(),
               HtmlColor::HeaderText);
        headText->setAutoFillBackground(false);
        hl->addWidget(headText);
        grid->addWidget(head, 0, col);
    }
    // The counters run over the whole grid, so each cell has a name of its own. The row with index
    // 0 counts as the first, odd one. Row 2, column 1 gives paHTMLOddRowCol_5, laHTMLData_8 and
    // the text 32; the grid row is one further down because the heads take row 0.
    int odd = 0, even = 0, data = 0;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            auto* cell = new QFrame(background);
            if (row % 2 == 0)
                swatch(cell, QStringLiteral("paHTMLOddRowCol_%1").arg(++odd).toLatin1().constData(),
                       HtmlColor::OddRowBackground);
            else
                swatch(cell,
                       QStringLiteral("paHTMLEvenRowCol_%1").arg(++even).toLatin1().constData(),
                       HtmlColor::EvenRowBackground);
            auto* cl = new QHBoxLayout(cell);
            auto* value = new QLabel(QString::number((row + 1) * 10 + col + 1), cell);
            swatch(value, QStringLiteral("laHTMLData_%1").arg(++data).toLatin1().constData(),
                   HtmlColor::DataText);
            value->setAutoFillBackground(false);
            cl->addWidget(value);
            grid->addWidget(cell, row + 1, col);
        }
    }
    bl->addLayout(grid);
    const std::tuple<const char*, int, HtmlColor> links[] = {
        {"laHTMLLink", 34177, HtmlColor::Link},
        {"laHTMLVLink", 34178, HtmlColor::VisitedLink},
        {"laHTMLALink", 34179, HtmlColor::ActiveLink},
    };
    for (const auto& [name, textId, which] : links) {
        auto* link = new QLabel(tx(textId), background);
        swatch(link, name, which);
        link->setAutoFillBackground(false);
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
        bl->addWidget(link);
    }
    layout->addWidget(background, 1);

    auto* templates = new QHBoxLayout;
    templates->addWidget(label(w, "laHTMLTemplate", 34180));
    m_htmlTemplate = new QComboBox(w);
    m_htmlTemplate->setObjectName(QStringLiteral("cbxHTMLTemplate"));
    m_htmlTemplate->addItems(ExportDialogModel::htmlTemplateNames());
    // activated is sent for a user's choice only, so showHtmlColors can set the index without
    // applying the template again. The position is cast to HtmlTemplate, hence the names must come
    // in the order of that enum.
    connect(m_htmlTemplate, &QComboBox::activated, this,
            [this](int index) { m_model->setHtmlTemplate(HtmlTemplate(index)); });
    templates->addWidget(m_htmlTemplate, 1);
    QPushButton* save = button(w, "bHTMLSaveTemplate", 34181);
    connect(save, &QPushButton::clicked, this, [this] {
        QString name = chooseFile(QStringLiteral("bHTMLSaveTemplate"), QString(),
                                  dialogText("dialog.htmlTemplateFilter"),
                                  dialogText("dialog.htmlSaveTemplate"), true);
        if (name.isEmpty())
            return;
        // "blue" is saved as "blue.htf"; a name that has a suffix is kept as chosen.
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".htf");
        m_model->saveHtmlTemplate(name);
    });
    QPushButton* load = button(w, "bHTMLLoadTemplate", 34182);
    connect(load, &QPushButton::clicked, this, [this] {
        const QString name = chooseFile(QStringLiteral("bHTMLLoadTemplate"), QString(),
                                        dialogText("dialog.htmlTemplateFilter"),
                                        dialogText("dialog.htmlLoadTemplate"), false);
        if (!name.isEmpty())
            m_model->loadHtmlTemplate(name);
    });
    templates->addWidget(save);
    templates->addWidget(load);
    layout->addLayout(templates);

    // A template also brings its font name.
    connect(m_model.get(), &ExportDialogModel::htmlColorsChanged, this, [this] {
        const bool wasShowing = m_showing;
        m_showing = true;
        for (const auto& refresh : std::as_const(m_refreshers))
            refresh();
        m_showing = wasShowing;
    });
    m_refreshers << [this] { showHtmlColors(); };
    return w;
}

// Runs both by itself and as one of the refreshers. Restoring the former m_showing matters in the
// second case: with a plain false, the refreshers after it would write into the model.
void ExportDialog::showHtmlColors()
{
    const bool wasShowing = m_showing;
    m_showing = true;
    for (const auto& [widget, which] : std::as_const(m_htmlSwatches)) {
        QPalette pal = widget->palette();
        const QColor c = toQColor(m_model->htmlColor(which));
        // The label test has to come first in any such choice, because QLabel is itself a QFrame.
        // Labels show their colour as text, while plain frames show it as background.
        if (qobject_cast<QLabel*>(widget))
            pal.setColor(QPalette::WindowText, c);
        else
            pal.setColor(QPalette::Window, c);
        widget->setPalette(pal);
    }
    if (m_htmlTemplate)
        m_htmlTemplate->setCurrentIndex(int(m_model->htmlTemplate()));
    m_showing = wasShowing;
}

// Hands the new colour to the model and does not touch the swatches; they follow through the
// model's htmlColorsChanged signal. A cancelled choice leaves `chosen` empty and changes nothing.
void ExportDialog::pickHtmlColor(HtmlColor which)
{
    const QColor current = toQColor(m_model->htmlColor(which));
    std::optional<QColor> chosen;
    if (m_chooseColor) {
        chosen = m_chooseColor(current);
    } else {
        const QColor c = QColorDialog::getColor(current, this);
        if (c.isValid())
            chosen = c;
    }
    if (chosen)
        m_model->setHtmlColor(which, exportColor(chosen->red(), chosen->green(), chosen->blue()));
}

// Every "..." and load or save button that takes a file name from here gets an empty string on
// cancel. A chooser that was set gets the button's name to tell the requests apart and the filter
// in its raw form, before qtFileFilter has converted it.
QString ExportDialog::chooseFile(const QString& button, const QString& start, const QString& filter,
                                 const QString& title, bool save)
{
    if (m_chooseFile)
        return m_chooseFile(button, start, filter);
    return save ? QFileDialog::getSaveFileName(this, title, start, qtFileFilter(filter))
                : QFileDialog::getOpenFileName(this, title, start, qtFileFilter(filter));
}

// With "/pics/a.png" in the edit the dialog opens in "/pics". The folder is remembered for all
// picture buttons together, and a cancelled choice leaves it as it was.
QString ExportDialog::choosePicture(const QString& button, const QString& current)
{
    // A chosen picture starts the dialog in its folder; else where the last one was chosen.
    const QString start = current.isEmpty() ? m_pictureFolder : QFileInfo(current).absolutePath();
    const QString name =
        chooseFile(button, start, dialogText("dialog.pictureFilter"), QString(), false);
    if (!name.isEmpty())
        m_pictureFolder = QFileInfo(name).absolutePath();
    return name;
}

QWidget* ExportDialog::createXlsPage()
{
    XlsGroup& x = m_model->edit().xls;
    QWidget* w = page("tshXLS");
    auto* layout = new QVBoxLayout(w);
    auto* tabs = new QTabWidget(w);
    tabs->setObjectName(QStringLiteral("pcXLS"));
    layout->addWidget(tabs);
    // The cell formats of fields, option rows and strip styles.
    auto* formats = new XlsFormatEditor(m_model->xlsFormats(), tabs);
    formats->setFileChooser([this](bool save, const QString& filter) {
        return chooseFile(save ? QStringLiteral("tbtSaveXLSStyle")
                               : QStringLiteral("tbtLoadXLSStyle"),
                          QString(), filter, QString(), save);
    });
    connect(m_model.get(), &ExportDialogModel::fieldsChanged, formats, &XlsFormatEditor::refresh);
    m_refreshers << [formats] { formats->refresh(); };
    tabs->addTab(formats, dialogText("styles.dataFormat"));
    // Hyperlinks, notes, charts, extra cells and merged ranges. The font, border and fill tabs of
    // the format editor serve the extra cells while this tab is up.
    auto* extensions = new XlsExtensionsPage(m_model->xlsExtensions(), tabs);
    extensions->setColorChooser([this, extensions](const QColor& current) -> std::optional<QColor> {
        if (m_chooseColor)
            return m_chooseColor(current);
        const QColor c = QColorDialog::getColor(current, extensions);
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    });
    tabs->addTab(extensions, dialogText("styles.extensions"));
    // Charts: the category and series column boxes list the source's columns.
    QStringList chartColumns;
    for (const DialogColumn& c : m_model->columns())
        chartColumns << c.name;
    extensions->setColumnNames(chartColumns);
    m_refreshers << [extensions] { extensions->refresh(); };
    XlsFormatLists& lists = m_model->xlsFormats();
    // Only while the extensions tab is up do the format tabs belong to its cells. A selection
    // change at another time, for instance during a refresh, must not switch the format editor to
    // a cell.
    connect(extensions, &XlsExtensionsPage::selectionChanged, this,
            [&lists, tabs, extensions, formats] {
                if (tabs->currentWidget() != extensions)
                    return;
                lists.setCellFormat(extensions->selectedCellFormat());
                formats->showCurrent();
            });
    connect(tabs, &QTabWidget::currentChanged, this, [&lists, tabs, extensions, formats] {
        if (tabs->currentWidget() == extensions) {
            // The order counts: the tabs are moved over first, then the lists are pointed at the
            // selected cell, and only then is that format shown in them.
            formats->lendFormatTabs(extensions->cellTabs(), extensions->cellSampleLayout());
            lists.setCellFormat(extensions->selectedCellFormat());
            lists.setCurrentList(XlsFormatLists::Cell);
            formats->showCurrent();
        } else if (tabs->currentWidget() == formats) {
            // The reverse of the branch above. The cell format is cleared, so that the editor no
            // longer works on an extra cell, and the list is taken from the editor's inner tabs,
            // whose order must match XlsFormatLists::List. The advanced tab takes neither branch
            // and leaves the tabs where they are.
            formats->takeBackFormatTabs();
            lists.setCellFormat(nullptr);
            lists.setCurrentList(XlsFormatLists::List(
                formats->findChild<QTabWidget*>(QStringLiteral("pcXLSFormats"))->currentIndex()));
            formats->showCurrent();
        }
    });
    QWidget* advanced = page("tshXLSAdvanced");
    auto* al = new QFormLayout(advanced);
    al->addRow(label(advanced, "laXLSPageHeader", 34218),
               lineEdit(advanced, "edXLSPageHeader", &x.options.pageHeader));
    al->addRow(label(advanced, "laXLSPageFooter", 34219),
               lineEdit(advanced, "edXLSPageFooter", &x.options.pageFooter));
    auto* title = new QLineEdit(advanced);
    title->setObjectName(QStringLiteral("edXLSSheetTitle"));
    // Taken over when the edit is left, not on each key, because the stored title is written back
    // into the edit. Doing that while typing could change the text under the user's hands.
    connect(title, &QLineEdit::editingFinished, this, [this, title, &x] {
        if (m_showing)
            return;
        x.options.setSheetTitle(title->text());
        title->setText(x.options.sheetTitle());
    });
    m_refreshers << [title, &x] { title->setText(x.options.sheetTitle()); };
    al->addRow(label(advanced, "laXLSSheetTitle", 34220), title);
    al->addRow(check(advanced, "chXLSAutoCalcColWidth", 34221, &x.autoCalcColWidth));
    auto* backgroundRow = new QHBoxLayout;
    QLineEdit* background = lineEdit(advanced, "edXLSPageBackground", &x.pageBackground);
    backgroundRow->addWidget(background);
    auto* chooseBackground = new QPushButton(QStringLiteral("..."), advanced);
    chooseBackground->setObjectName(QStringLiteral("bXLSPageBackground"));
    backgroundRow->addWidget(chooseBackground);
    connect(chooseBackground, &QPushButton::clicked, this, [this, background, &x] {
        const QString name = choosePicture(QStringLiteral("bXLSPageBackground"), x.pageBackground);
        // Setting the text is enough to store the path, as the edit was bound to pageBackground by
        // lineEdit.
        if (!name.isEmpty())
            background->setText(name);
    });
    al->addRow(label(advanced, "laXLSPageBackground", 34222), backgroundRow);
    // The strip type sits under the strip-style list.
    QButtonGroup* strip =
        radioGroup(formats->stylesTab(), "rgXLSStripType", 34233, {34234, 34235, 34236},
                   static_cast<QBoxLayout*>(formats->stylesTab()->layout()));
    connect(strip, &QButtonGroup::idClicked, this,
            [&x](int id) { x.stripType = XlsStripType(id); });
    m_refreshers << [strip, &x] { strip->button(int(x.stripType))->setChecked(true); };
    tabs->addTab(advanced, tx(34217));
    m_pages->addTab(w, tx(34216));
    return w;
}

// Text and CSV share this page but keep separate groups in the model, so both sets of values are
// held whichever of the two formats is chosen.
QWidget* ExportDialog::createAsciiPage()
{
    TxtGroup& t = m_model->edit().txt;
    CsvGroup& c = m_model->edit().csv;
    QWidget* w = page("tshASCII");
    auto* layout = new QVBoxLayout(w);
    auto* txt = new QGroupBox(tx(34455), w);
    txt->setObjectName(QStringLiteral("gbTXTOptions"));
    auto* tl = new QFormLayout(txt);
    tl->addRow(check(txt, "chTXTAutoCalcColWidth", 34456, &t.autoCalcColWidth));
    tl->addRow(label(txt, "laTXTSpacing", 34457), numberEdit(txt, "edTXTSpacing", &t.colSpacing));
    layout->addWidget(txt);
    auto* csv = new QGroupBox(tx(34458), w);
    csv->setObjectName(QStringLiteral("gbCSVOptions"));
    auto* cl = new QFormLayout(csv);
    cl->addRow(check(csv, "chCSVQuoteStrings", 34459, &c.quoteStrings));
    cl->addRow(label(csv, "laCSVComma", 34460), charEdit(csv, "edCSVComma", &c.comma));
    cl->addRow(label(csv, "laCSVQuote", 34461), charEdit(csv, "edCSVQuote", &c.quote));
    layout->addWidget(csv);
    layout->addStretch();
    m_pages->addTab(w, tx(34454));
    return w;
}

// --- showing the model ----------------------------------------------------------------------

void ExportDialog::showAll()
{
    // The flag covers the file name and the refreshers only. The show functions after it come
    // later on purpose: showCaptions, called by showFormat, sets and clears the flag itself and
    // would end the protection for anything that followed.
    m_showing = true;
    m_fileName->setText(m_model->values().fileName);
    for (const auto& refresh : std::as_const(m_refreshers))
        refresh();
    m_showing = false;
    showFormat();
    showFields();
    showUserFormats();
    setWindowTitle(m_model->dialogCaption());
}

void ExportDialog::chooseFormat(ExportFormat format)
{
    m_model->setExportType(format);
    showFormat();
}

// Brings all that depends on the format into line: the file name controls, the visible tabs, the
// captions grid and the start button. The model must already have the new format, as everything is
// read from there.
void ExportDialog::showFormat()
{
    const ExportFormat f = m_model->exportType();
    if (QAbstractButton* b = m_formatGroup->button(int(f)))
        b->setChecked(true);
    // The clipboard has no file filter, so the one of the last file format stays in m_filter for
    // browse().
    if (f != ExportFormat::Clipboard) {
        m_filter = qtFileFilter(exportFileFilter(f));
    }
    const bool file = m_model->isFileNameEnabled();
    m_browse->setEnabled(file);
    m_fileName->setEnabled(file);
    findChild<QLabel*>(QStringLiteral("laFileName"))->setEnabled(file);
    m_showFile->setEnabled(file);
    // Visibility is settled for all tabs before one is selected. Hiding the tab that is up makes
    // Qt choose another, which reaches the model through currentChanged, so the current page is
    // read only in the second loop.
    for (const auto& [p, w] : std::as_const(m_pageWidgets))
        m_pages->setTabVisible(m_pages->indexOf(w), m_model->isPageVisible(p));
    for (const auto& [p, w] : std::as_const(m_pageWidgets))
        if (p == m_model->currentPage() && m_pages->currentWidget() != w)
            m_pages->setCurrentWidget(w);
    // The grid's parent is the captions page itself, which serves to find the tab. Putting the
    // grid into a nested widget would break this lookup.
    m_pages->setTabText(m_pages->indexOf(m_captions->parentWidget()), m_model->captionsPageTitle());
    showCaptions();
    updateStartButton();
}

void ExportDialog::showFields()
{
    const QList<DialogColumn>& columns = m_model->columns();
    auto fill = [&](QListWidget* list, const QList<int>& indexes) {
        // The row is read before clear() loses it and is then fitted to the new length. With the
        // last of five fields moved away, row 4 becomes 3; with no row before, -1 becomes 0, so a
        // list with entries has a current one.
        const int row = list->currentRow();
        list->clear();
        for (int c : indexes) {
            auto* item = new QListWidgetItem(columns[c].name, list);
            item->setData(Qt::UserRole, c);
        }
        if (list->count() > 0)
            list->setCurrentRow(qBound(0, row, list->count() - 1));
    };
    fill(m_available, m_model->availableFields());
    fill(m_exported, m_model->exportedFields());
}

void ExportDialog::showUserFormats()
{
    m_userFormats->clear();
    // Each item is appended to the tree, which owns it. Tree rows and the model's list therefore
    // have the same order, and the edit and delete buttons use a tree row as an index into that
    // list.
    for (const UserFormat& u : m_model->userFormats())
        new QTreeWidgetItem(m_userFormats, {u.field, QStringLiteral("="), u.format});
    const bool on = m_model->userFormatButtonsEnabled();
    m_editUserFormat->setEnabled(on);
    m_deleteUserFormat->setEnabled(on);
    m_clearUserFormats->setEnabled(on);
}

// Rebuilds the whole grid, since the number of columns depends on the format. m_showing is on
// throughout, because each setItem would otherwise come back through cellChanged as an edit by the
// user.
void ExportDialog::showCaptions()
{
    m_showing = true;
    const QStringList titles = m_model->captionGridTitles();
    const QList<CaptionRow>& rows = m_model->captionRows();
    m_captions->clear();
    m_captions->setColumnCount(int(titles.size()));
    m_captions->setHorizontalHeaderLabels(titles);
    QFont bold = m_captions->horizontalHeader()->font();
    bold.setBold(true);
    m_captions->horizontalHeader()->setFont(bold);
    m_captions->setRowCount(int(rows.size()));
    const int widthColumn = m_model->widthColumn();
    for (int r = 0; r < rows.size(); ++r) {
        auto* name = new QTableWidgetItem(rows[r].field);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        m_captions->setItem(r, 0, name);
        m_captions->setItem(r, 1, new QTableWidgetItem(rows[r].caption));
        if (m_model->hasAlignColumn()) {
            auto* align = new QComboBox(m_captions);
            align->setObjectName(QStringLiteral("cbxColumnAlign"));
            align->addItems(ExportDialogModel::alignTexts());
            // A text that is not in the list gives -1, which leaves the box without a choice. The
            // handler is connected only after this, so filling the box does not store anything.
            align->setCurrentIndex(int(ExportDialogModel::alignTexts().indexOf(rows[r].align)));
            m_captions->setItem(r, 2, new QTableWidgetItem(rows[r].align));
            m_captions->setCellWidget(r, 2, align);
            connect(align, &QComboBox::currentTextChanged, this,
                    [this, r](const QString& text) { m_model->setCaptionAlign(r, text); });
        }
        if (widthColumn >= 0)
            m_captions->setItem(r, widthColumn, new QTableWidgetItem(rows[r].width));
    }
    m_captions->setEnabled(m_model->values().allowCaptions);
    m_showing = false;
}

void ExportDialog::updateStartButton()
{
    // Both conditions are needed: the settings must allow a start, and no run may be going.
    // setRunning covers the moment when the run object exists but has not been started.
    m_start->setEnabled(m_model->isStartEnabled() && !isExporting());
}

void ExportDialog::browse()
{
    const QString name =
        QFileDialog::getSaveFileName(this, QString(), m_model->values().fileName, m_filter);
    // Only the model is told. Its fileNameChanged signal then fills the edit and updates the
    // caption and the start button.
    if (!name.isEmpty())
        m_model->setFileName(name);
}

void ExportDialog::saveOptionsTo(const QString& path)
{
    // The path is stored before the save, so it is kept even when saving throws. The next file
    // dialog proposes it, and done() uses it for the automatic save.
    m_model->edit().optionsFileName = path;
    m_model->saveOptions(path);
}

void ExportDialog::loadOptionsFrom(const QString& path)
{
    // The path is stored ahead of the load, in the same order as when saving. Errors pass through
    // to the caller; loadOptions() is where they are shown.
    m_model->edit().optionsFileName = path;
    m_model->loadOptions(path);
}

void ExportDialog::saveOptions()
{
    const QString name =
        QFileDialog::getSaveFileName(this, QString(), m_model->values().optionsFileName,
                                     qtFileFilter(dialogText("dialog.cfgFilter")));
    if (name.isEmpty())
        return;
    try {
        // Only a name without any suffix is completed: "daily" becomes "daily.cfg", while
        // "daily.v2" already counts as having one and is used as it is.
        saveOptionsTo(QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".cfg") : name);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

void ExportDialog::loadOptions()
{
    const QString name =
        QFileDialog::getOpenFileName(this, QString(), m_model->values().optionsFileName,
                                     qtFileFilter(dialogText("dialog.cfgFilter")));
    if (name.isEmpty())
        return;
    try {
        loadOptionsFrom(name);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

// --- the run --------------------------------------------------------------------------------

bool ExportDialog::isExporting() const
{
    return m_run && m_run->isRunning();
}

// The file name is made read-only and not disabled, because its enabled state belongs to
// showFormat. Disabling the pages keeps their edits from changing settings during a run.
void ExportDialog::setRunning(bool running)
{
    m_pages->setEnabled(!running);
    m_fileName->setReadOnly(running);
    m_tools->setEnabled(!running && m_model->settings().saveLoadButtons);
    updateStartButton();
    // Set once more by the flag, since startExport calls this before the run is started.
    // isExporting() can still be false then, and updateStartButton alone would leave the button
    // enabled.
    m_start->setEnabled(!running && m_model->isStartEnabled());
}

void ExportDialog::startExport()
{
    if (isExporting())
        return;
    std::unique_ptr<Exporter> writer;
    try {
        // Writer problems show up here, before any window opens or control is locked. An Error is
        // displayed; a null writer ends the start without a message.
        writer = m_model->createWriter();
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        return;
    }
    if (!writer)
        return;
    // The window of an earlier run may still be open, waiting for its OK button. It is removed
    // before the old run is replaced, so at most one progress window exists.
    delete m_progress.data();
    // The writer is handed over, but the source factory is copied: m_source is needed again when
    // the user starts another export from the same dialog.
    m_run = std::make_unique<ExportRun>(std::move(writer), m_source);
    m_run->setEvents(m_model->settings().events);
    m_progress = new ExportProgressWindow(this);
    connect(m_progress, &ExportProgressWindow::abortRequested, this, &ExportDialog::askAbort);
    // The window is the context of this connection, so the connection ends with it. The counts
    // then go nowhere and the run carries on without a display.
    connect(m_run.get(), &ExportRun::progress, m_progress, [this](const ExportProgress& p) {
        if (m_progress)
            m_progress->setCounts(p.fetched, p.skipped, p.exported);
    });
    connect(m_run.get(), &ExportRun::finished, this, &ExportDialog::runEnded);
    // Window and controls are put into the running state before start(). A run that ended very
    // quickly would otherwise be followed by setRunning(true), and the dialog would stay locked.
    m_progress->post(ExportProgressWindow::Begin);
    m_progress->show();
    setRunning(true);
    m_run->start();
}

void ExportDialog::askAbort()
{
    if (!isExporting() || !m_progress)
        return;
    m_progress->post(ExportProgressWindow::Pause);
    // The run is held while the question is open, so a yes does not come after many more rows were
    // written. Each way out below where the run still exists must either abort or resume it, or it
    // would stay paused.
    m_run->pause();
    const bool abort = m_askAbort();
    // The run may have ended while the user was asked (the question runs the event loop): its
    // end is told already and stands, whatever the answer.
    if (!isExporting())
        return;
    if (abort) {
        m_run->abort();
        // The window is tested again after the question, as it can have been closed while the
        // event loop ran.
        if (m_progress)
            m_progress->post(ExportProgressWindow::Abort);
    } else {
        m_run->resume();
        if (m_progress)
            m_progress->post(ExportProgressWindow::Resume);
    }
}

void ExportDialog::runEnded(const QString& error, bool aborted)
{
    setRunning(false);
    if (m_progress) {
        // The last progress is read from the run itself, so the window ends on the final counts
        // even if the last progress signal came earlier.
        const ExportProgress& p = m_run->lastProgress();
        // An error takes precedence over an abort: a run that reports both is shown as failed, and
        // the error text is displayed below as well.
        if (!error.isEmpty())
            m_progress->fail(error);
        else if (aborted)
            m_progress->post(ExportProgressWindow::Abort);
        else
            m_progress->post(ExportProgressWindow::Finish);
        m_progress->setCounts(p.fetched, p.skipped, p.exported);
        // An opened file takes the user's attention: the window goes; otherwise it waits for
        // its OK button.
        if (error.isEmpty() && !aborted && m_model->values().showFile &&
            m_model->isFileNameEnabled())
            m_progress->post(ExportProgressWindow::Close);
    }
    if (!error.isEmpty())
        widgets::showErrorMessage(error);
    // Sent last, when the controls are free again and the window shows its end state, so a
    // receiver can start the next export or close the dialog from here.
    emit exportFinished(error, aborted);
}

void ExportDialog::closeEvent(QCloseEvent* event)
{
    // For a visible dialog QDialog turns the close into reject(), which leads to done(). The
    // handling of a running export therefore sits there and covers the window's close button,
    // Escape and the Close button alike.
    QDialog::closeEvent(event);
}

void ExportDialog::done(int result)
{
    if (isExporting()) {
        // The dialog closes at once: the run is aborted and ends on its own, its file finished
        // with the rows so far (or left as it was when the run waited on the server).
        m_run.reset();
        setRunning(false);
        if (m_progress)
            m_progress->post(ExportProgressWindow::Abort);
    }
    const ExportDialogSettings& s = m_model->settings();
    // Saves on every way of closing, also after a cancel. The path is the current one, which
    // saving or loading options in this session may have changed. A failed save is shown but does
    // not keep the dialog open.
    if (s.autoSaveOptions && !m_model->values().optionsFileName.isEmpty()) {
        try {
            m_model->saveOptions(m_model->values().optionsFileName);
        } catch (const Error& e) {
            widgets::showErrorMessage(e);
        }
    }
    QDialog::done(result);
}

} // namespace calvenor::exporter
