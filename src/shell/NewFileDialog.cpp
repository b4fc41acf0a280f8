/*
 * Offers template files from a folder and hands back the path of the one picked, or an empty
 * string. The constructor builds the widgets, restores the saved settings and makes the tabs; a
 * tab carries its folder as tab data and a list item carries its file's path. A tab change runs
 * listFolder(), which refills the list and ends in selectionChanged() to update the description.
 * OK and a double-click both go to okClicked(), which accepts only with a selection. accept() and
 * reject() both pass through done(), which saves the settings before the dialog closes.
 */
#include "shell/NewFileDialog.h"

#include "session/OptionsStore.h"
#include "session/ShippedFiles.h"
#include "shell/ExtraTexts.h"

#include "platform/AppPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

namespace calvenor::shell {

namespace {

// The settings key behind this dialog: TemplateDir is only read here, while LastTemplate,
// NewWidth, NewHeight and NewAddProj are read by the constructor and written by done().
const QString MainKey = QStringLiteral("\\Software\\Pellidor\\syn\\Main");
const QString EditorKey = QStringLiteral("\\Software\\Pellidor\\syn\\Editor");
constexpr int PathRole = Qt::UserRole;

QString text(const char* id)
{
    return extraText(QStringLiteral("main.new.") + QLatin1String(id));
}

// The icon index of a template by its extension: ".sql" 1, ".java" 2, ".php" 3, else 0.
int iconIndex(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("sql"))
        return 1;
    if (suffix == QLatin1String("java"))
        return 2;
    if (suffix == QLatin1String("php"))
        return 3;
    return 0;
}

QIcon iconFor(const QStyle* style, int index)
{
    switch (index) {
    case 1:
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 2:
    case 3:
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    default:
        return style->standardIcon(QStyle::SP_FileIcon);
    }
}

QFileInfoList visibleFiles(const QString& folder)
{
    // QDir::Hidden is not asked for, so hidden files are left out; a folder that does not exist
    // gives an empty list.
    return QDir(folder).entryInfoList(QDir::Files, QDir::Name);
}

} // namespace

NewFileDialog::NewFileDialog(QWidget* parent)
    : QDialog(parent), m_tabTemplates(new QTabBar), m_lvwTemplates(new QListWidget),
      m_description(new QLabel), m_lineBreak(new QComboBox), m_fileName(new QLineEdit),
      m_addToProject(new QCheckBox(text("AddToProject")))
{
    setObjectName(QStringLiteral("NewDialog"));
    setWindowTitle(text("Caption"));
    m_tabTemplates->setObjectName(QStringLiteral("tabTemplates"));
    m_tabTemplates->setExpanding(false);
    m_lvwTemplates->setObjectName(QStringLiteral("lvwTemplates"));
    m_lvwTemplates->setViewMode(QListView::IconMode);
    m_lvwTemplates->setResizeMode(QListView::Adjust);
    m_lvwTemplates->setMovement(QListView::Static);
    m_description->setObjectName(QStringLiteral("lblDescription"));
    m_description->setWordWrap(true);
    m_description->setTextFormat(Qt::PlainText);
    m_lineBreak->setObjectName(QStringLiteral("cbLineBreak"));
    for (const char* id : {"NoConversion", "Dos", "Unix", "Mac"})
        m_lineBreak->addItem(text(id));
    m_fileName->setObjectName(QStringLiteral("edFilename"));
    m_fileName->hide();
    m_addToProject->setObjectName(QStringLiteral("cbAddToProject"));
    // Hidden, yet its state is still read from the settings below and written back by done(), so
    // the stored value survives the dialog.
    m_addToProject->hide();

    // The widgets are created without a parent; adding them to the layouts below makes them
    // descendants of the dialog, which deletes them with itself.
    auto* page = new QGroupBox(text("Templates"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(m_tabTemplates);
    pageLayout->addWidget(m_lvwTemplates, 1);
    auto* descriptionGroup = new QGroupBox(text("Description"));
    auto* descriptionLayout = new QVBoxLayout(descriptionGroup);
    descriptionLayout->addWidget(m_description);
    auto* form = new QFormLayout;
    form->addRow(text("Linebreak"), m_lineBreak);

    auto* ok = new QPushButton(text("Ok"));
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(text("Cancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page, 1);
    layout->addWidget(descriptionGroup);
    layout->addLayout(form);
    layout->addWidget(m_fileName);
    layout->addWidget(m_addToProject);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &NewFileDialog::okClicked);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Clears the selection before closing, so selectedTemplate() is empty after Cancel even
        // for a caller that does not look at the dialog's result.
        m_lvwTemplates->clearSelection();
        reject();
    });
    connect(m_lvwTemplates, &QListWidget::itemSelectionChanged, this,
            &NewFileDialog::selectionChanged);
    connect(m_lvwTemplates, &QListWidget::itemDoubleClicked, this, &NewFileDialog::okClicked);

    resize(480, 400);
    setMinimumSize(size());
    const int width = int(
        session::regReadString(MainKey, QStringLiteral("NewWidth"), QStringLiteral("0")).toInt());
    const int height = int(
        session::regReadString(MainKey, QStringLiteral("NewHeight"), QStringLiteral("0")).toInt());
    // Both must be positive: a missing or non-numeric value reads as 0 and leaves 480 x 400. The
    // minimum set above also bounds a stored size, so 300 x 500 opens as 480 x 500.
    if (width > 0 && height > 0)
        resize(width, height);
    m_addToProject->setChecked(session::regReadBool(MainKey, QStringLiteral("NewAddProj"), false));
    const QString last = session::regReadString(MainKey, QStringLiteral("LastTemplate"), QString());

    const QString folder = templatesFolder();
    const QFileInfoList subFolders =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    const bool ownFiles = !visibleFiles(folder).isEmpty();
    // The folder gets a tab of its own when it has files, or when there would be no tab otherwise.
    // Two sub-folders and no files give two tabs without "General"; an existing but empty folder
    // gives "General" alone.
    if (QFileInfo(folder).isDir() && (ownFiles || subFolders.isEmpty())) {
        m_tabTemplates->addTab(text("General"));
        m_tabTemplates->setTabData(0, folder);
    }
    for (const QFileInfo& sub : subFolders) {
        const int tab = m_tabTemplates->addTab(sub.fileName());
        m_tabTemplates->setTabData(tab, sub.absoluteFilePath());
    }
    int first = 0;
    // A later tab with the same text wins; when none matches, for instance because the sub-folder
    // was removed, the first tab is used.
    for (int i = 0; i < m_tabTemplates->count(); ++i) {
        if (!last.isEmpty() && m_tabTemplates->tabText(i) == last)
            first = i;
    }
    m_tabTemplates->setCurrentIndex(first);
    // Called by hand, because setCurrentIndex() signals nothing when the tab is already current.
    // The connection follows it, so the first folder is not listed twice.
    listFolder(first);
    connect(m_tabTemplates, &QTabBar::currentChanged, this, &NewFileDialog::listFolder);
    m_lineBreak->setCurrentIndex(1);
}

NewFileDialog::~NewFileDialog() = default;

QString NewFileDialog::templatesFolder()
{
    const QString configured =
        session::regReadString(MainKey, QStringLiteral("TemplateDir"), QString());
    if (!configured.isEmpty() && QFileInfo(configured).isDir())
        return configured;
    return QDir(appDataDir()).filePath(QStringLiteral("templates"));
}

void NewFileDialog::listFolder(int tab)
{
    m_lvwTemplates->setUpdatesEnabled(false);
    m_lvwTemplates->clear();
    // QTabBar reports -1 when it has no current tab; the list then stays empty.
    if (tab >= 0) {
        for (const QFileInfo& file : visibleFiles(m_tabTemplates->tabData(tab).toString())) {
            auto* item = new QListWidgetItem(iconFor(style(), iconIndex(file.fileName())),
                                             file.completeBaseName(), m_lvwTemplates);
            item->setData(PathRole, file.absoluteFilePath());
        }
    }
    m_lvwTemplates->setUpdatesEnabled(true);
    // Called directly, so that the old description goes away whether or not clear() has signalled
    // a selection change.
    selectionChanged();
}

void NewFileDialog::selectionChanged()
{
    const QList<QListWidgetItem*> selected = m_lvwTemplates->selectedItems();
    if (selected.isEmpty()) {
        m_description->clear();
        return;
    }
    const QString description = session::textAfterKeyInFile(
        selected.first()->data(PathRole).toString(), QStringLiteral("Description: "));
    m_description->setText(description.isEmpty() ? selected.first()->text() : description);
}

QString NewFileDialog::selectedTemplate() const
{
    const QList<QListWidgetItem*> selected = m_lvwTemplates->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(PathRole).toString();
}

void NewFileDialog::okClicked()
{
    if (!selectedTemplate().isEmpty())
        accept();
}

void NewFileDialog::done(int result)
{
    if (m_tabTemplates->count() > 0)
        session::regWriteString(MainKey, QStringLiteral("LastTemplate"),
                                m_tabTemplates->tabText(m_tabTemplates->currentIndex()));
    session::regWriteString(MainKey, QStringLiteral("NewWidth"), QString::number(width()));
    session::regWriteString(MainKey, QStringLiteral("NewHeight"), QString::number(height()));
    session::regWriteBool(MainKey, QStringLiteral("NewAddProj"), m_addToProject->isChecked());
    QDialog::done(result);
}

QString NewFileDialog::run(QWidget* parent)
{
    NewFileDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedTemplate() : QString();
}

} // namespace calvenor::shell
