/*
 * Shows the base and strip style lists of an RtfStyleLists and the controls that change their
 * styles. The lists object holds the styles, the selection and the current row; the widgets only
 * mirror it. A user action writes to the lists first, then either changed() refreshes the sample
 * and colour icons, or showStyle() loads every control again from the current style. Filling
 * widgets from code fires the same signals as the user does, so m_showing is set meanwhile and the
 * handlers return at once. Both the lists and their strip list are held by reference and must
 * outlive the editor.
 */
#include "export/ui/RtfStyleEditor.h"

#include "export/ui/StripStyleToolbar.h"

#include "export/ui/ExportDrawing.h"
#include "platform/Error.h"
#include "platform/TextTable.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/FileDialogFilter.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::exporter {

namespace {

using List = RtfStyleLists::List;

// Looks a caption up under the "styles." prefix of the export text table, so st("bold") reads the
// key "styles.bold".
QString st(const char* key)
{
    return TextTable::forSubsystem(QStringLiteral("export"))
        .text(QStringLiteral("styles.") + QLatin1String(key));
}

QToolButton* toggle(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setCheckable(true);
    return b;
}

QIcon swatchIcon(ExportColor color)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintColorSwatch(p, pm.rect(), toQColor(color));
    return QIcon(pm);
}

} // namespace

RtfSample::RtfSample(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pbRTFSample"));
    setFixedSize(268, 72);
}

// Keeps the pointer, not a copy. A style edited in place therefore shows at the next repaint, but
// the pointer has to be replaced here before the style it points to goes away. Null paints a plain
// white box.
void RtfSample::setStyle(const RtfStyle* style)
{
    m_style = style;
    update();
}

void RtfSample::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_style)
        paintStyleSample(p, rect(), *m_style);
    else
        p.fillRect(rect(), Qt::white);
}

RtfStyleEditor::RtfStyleEditor(RtfStyleLists& lists, QWidget* parent)
    : QWidget(parent), m_lists(lists)
{
    setObjectName(QStringLiteral("tshRTFDataStyles"));
    // The three questions to the user are stored as functions, so the setters can replace the
    // dialogs. A cancelled colour dialog gives an invalid colour, which is passed on as no value.
    m_chooseColor = [this](const QColor& current) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(current, this);
        if (!c.isValid())
            return std::nullopt;
        return c;
    };
    m_chooseFile = [this](bool save, const QString& filter) {
        return save ? QFileDialog::getSaveFileName(this, {}, {}, widgets::fileDialogFilter(filter))
                    : QFileDialog::getOpenFileName(this, {}, {}, widgets::fileDialogFilter(filter));
    };
    // No is the default button, so pressing Enter straight away does not reset the lists.
    m_askReset = [this] {
        return QMessageBox::warning(
                   this, st("attention"),
                   st("resetAllQuestion") + QStringLiteral("\n\r") + st("areYouSure"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::No;
    };

    auto* layout = new QHBoxLayout(this);
    m_listTabs = new QTabWidget(this);
    m_listTabs->setObjectName(QStringLiteral("pcRTFStyles"));
    const char* names[2] = {"lstRTFBaseStyles", "lstRTFStripStyles"};
    // The loop index serves as list number, as index into m_listWidgets and, further down, as tab
    // index. The tabs must be added in this same order, because the tab handler casts its index
    // back to a List.
    for (int i = 0; i < 2; ++i) {
        auto* tree = new QTreeWidget;
        tree->setObjectName(QLatin1String(names[i]));
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(false);
        // Several base styles can be selected and edited together, while the strip list has at
        // most one selected row; takeSelection() relies on this difference.
        tree->setSelectionMode(i == List::Base ? QAbstractItemView::ExtendedSelection
                                               : QAbstractItemView::SingleSelection);
        m_listWidgets[size_t(i)] = tree;
        const auto list = List(i);
        connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, list] {
            if (!m_showing)
                takeSelection(list);
        });
    }
    // Both trees must exist by now, since createStripsTab() places the second one in its own
    // layout. They were made without a parent and get one when they are added here.
    m_listTabs->addTab(m_listWidgets[0], st("baseStyles"));
    m_listTabs->addTab(createStripsTab(), st("stripStyles"));
    // Connected only after both tabs are added: the first addTab() makes its tab current, and the
    // signal would run showStyle() while the controls it fills are still null.
    connect(m_listTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_showing)
            return;
        m_lists.setCurrentList(List(index));
        showStyle();
    });
    layout->addWidget(m_listTabs, 1);

    m_controls = new QWidget(this);
    auto* g = new QGridLayout(m_controls);
    m_fontName = new QComboBox(m_controls);
    m_fontName->setObjectName(QStringLiteral("cbRTFFont"));
    m_fontName->addItems(QFontDatabase::families());
    m_fontSize = new QComboBox(m_controls);
    m_fontSize->setObjectName(QStringLiteral("cbRTFFontSize"));
    m_fontSize->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_fontSize->addItem(QString::number(s));
    g->addWidget(new QLabel(st("fontName"), m_controls), 0, 0);
    g->addWidget(m_fontName, 0, 1, 1, 3);
    g->addWidget(new QLabel(st("fontSize"), m_controls), 1, 0);
    g->addWidget(m_fontSize, 1, 1);
    // textActivated fires for a choice by the user, not when showStyle() sets the index.
    connect(m_fontName, &QComboBox::textActivated, this, [this](const QString& name) {
        if (m_showing)
            return;
        m_lists.edit([&name](RtfStyle& s) { s.font.name = name; });
        changed();
    });
    // This signal fires for each typed character as well as for list choices: typing 12 passes "1"
    // and then "12". It ends in changed() and not showStyle(), which would write the box's text
    // again while the user is typing. It is connected after the sizes are added, as the first item
    // added changes the current text.
    connect(m_fontSize, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (m_showing)
            return;
        m_lists.setFontSizeText(text);
        changed();
    });

    // Each colour button gets two accessors: `get` reads the colour for its icon in changed(), and
    // `field` returns a reference through which pickColor() writes the new one. Adding the pair to
    // m_swatches is what keeps the icon up to date.
    auto colorButton = [this](const char* name, const char* text,
                              std::function<ExportColor(const RtfStyle&)> get,
                              std::function<ExportColor&(RtfStyle&)> field) {
        auto* b = new QToolButton(m_controls);
        b->setObjectName(QLatin1String(name));
        b->setText(st(text));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_swatches.append({b, std::move(get)});
        connect(b, &QToolButton::clicked, this, [this, field] { pickColor(field); });
        return b;
    };
    g->addWidget(colorButton(
                     "bRTFFontColor", "fontColor", [](const RtfStyle& s) { return s.font.color; },
                     [](RtfStyle& s) -> ExportColor& { return s.font.color; }),
                 1, 2);

    auto* flags = new QHBoxLayout;
    m_bold = toggle(m_controls, "bRTFFontBold", st("bold"));
    m_italic = toggle(m_controls, "bRTFFontItalic", st("italic"));
    m_underline = toggle(m_controls, "bRTFFontUnderline", st("underlineSingle"));
    m_strikeOut = toggle(m_controls, "bRTFFontStrikeOut", st("strikeOut"));
    const std::pair<QToolButton*, bool ExportFont::*> bits[] = {
        {m_bold, &ExportFont::bold},
        {m_italic, &ExportFont::italic},
        {m_underline, &ExportFont::underline},
        {m_strikeOut, &ExportFont::strikeOut}};
    // The handler needs its own copy of the member pointer, because the `bits` array is gone by
    // the time a click arrives. A checkable button has already switched when clicked is emitted,
    // so `on` is the new state.
    for (const auto& [button, member] : bits) {
        flags->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, member = member](bool on) {
            if (m_showing || m_lists.selectedRows(m_lists.currentList()).isEmpty())
                return;
            m_lists.edit([member, on](RtfStyle& s) { s.font.*member = on; });
            changed();
        });
    }
    flags->addSpacing(8);
    const std::tuple<const char*, const char*, RtfTextAlignment> aligns[] = {
        {"bRTFFontLeft", "left", RtfTextAlignment::Left},
        {"bRTFFontCenter", "center", RtfTextAlignment::Center},
        {"bRTFFontRight", "right", RtfTextAlignment::Right},
        {"bRTFFontFill", "fillAlign", RtfTextAlignment::Fill},
    };
    for (int i = 0; i < 4; ++i) {
        const auto& [name, text, value] = aligns[i];
        QToolButton* b = toggle(m_controls, name, st(text));
        m_align[size_t(i)] = b;
        flags->addWidget(b);
        // The button's new state goes to the lists, which settle the alignment. showStyle() then
        // sets all four buttons from the current style, so at most one of them stays down.
        connect(b, &QToolButton::clicked, this, [this, value = value](bool down) {
            if (m_showing || m_lists.selectedRows(m_lists.currentList()).isEmpty())
                return;
            m_lists.pressAlignment(value, down);
            showStyle();
        });
    }
    flags->addStretch();
    g->addLayout(flags, 2, 0, 1, 4);

    g->addWidget(colorButton(
                     "bRTFBackgroundColor", "background",
                     [](const RtfStyle& s) { return s.backgroundColor; },
                     [](RtfStyle& s) -> ExportColor& { return s.backgroundColor; }),
                 3, 0, 1, 2);
    g->addWidget(colorButton(
                     "bRTFHighlightColor", "highlight",
                     [](const RtfStyle& s) { return s.highlightColor; },
                     [](RtfStyle& s) -> ExportColor& { return s.highlightColor; }),
                 3, 2, 1, 2);
    m_allowBackground = new QCheckBox(st("allowBackground"), m_controls);
    m_allowBackground->setObjectName(QStringLiteral("chRTFAllowBackground"));
    m_allowHighlight = new QCheckBox(st("allowHighlight"), m_controls);
    m_allowHighlight->setObjectName(QStringLiteral("chRTFAllowHighlight"));
    g->addWidget(m_allowBackground, 4, 0, 1, 2);
    g->addWidget(m_allowHighlight, 4, 2, 1, 2);
    const std::pair<QCheckBox*, bool RtfStyle::*> checks[] = {
        {m_allowBackground, &RtfStyle::allowBackground},
        {m_allowHighlight, &RtfStyle::allowHighlight}};
    // clicked is emitted for user clicks only, so the setChecked() below does not run this handler
    // again.
    for (const auto& [box, member] : checks) {
        connect(box, &QCheckBox::clicked, this, [this, box = box, member = member] {
            if (m_showing)
                return;
            // A greyed box takes a click as a tick.
            const bool on = box->checkState() != Qt::Unchecked;
            // Once a value is picked the box goes back to two states, until showStyle() next finds
            // no shared value and greys it again.
            box->setTristate(false);
            box->setChecked(on);
            m_lists.edit([member, on](RtfStyle& s) { s.*member = on; });
            changed();
        });
    }

    auto* right = new QVBoxLayout;
    right->addWidget(m_controls);
    m_sample = new RtfSample(this);
    right->addWidget(m_sample);
    auto* buttons = new QHBoxLayout;
    m_resetItem = new QPushButton(st("resetItem"), this);
    m_resetItem->setObjectName(QStringLiteral("bRTFResetItem"));
    m_resetAll = new QPushButton(st("resetAll"), this);
    m_resetAll->setObjectName(QStringLiteral("bRTFResetAll"));
    buttons->addWidget(m_resetItem);
    buttons->addWidget(m_resetAll);
    buttons->addStretch();
    right->addLayout(buttons);
    right->addStretch();
    layout->addLayout(right);
    connect(m_resetItem, &QPushButton::clicked, this, [this] {
        m_lists.resetItem();
        showStyle();
    });
    // The row count is tested first, so an empty list brings up no question. The reset may change
    // which rows are selected, so the tree takes the selection over from the lists before the
    // style is shown.
    connect(m_resetAll, &QPushButton::clicked, this, [this] {
        if (m_lists.rowCount(m_lists.currentList()) == 0 || !m_askReset())
            return;
        m_lists.resetAll();
        selectInWidget(m_lists.currentList());
        showStyle();
    });
    // Has to come last: it reaches showStyle(), which uses the sample, the reset button, the
    // controls and the strip toolbar without testing them for null.
    refresh();
}

// Builds the strip tab around the tree already made by the constructor and keeps the toolbar's
// buttons for updateStripToolbar().
QWidget* RtfStyleEditor::createStripsTab()
{
    m_stripsTab = new QWidget;
    m_stripsTab->setObjectName(QStringLiteral("tshRTFStripStyles"));
    auto* l = new QVBoxLayout(m_stripsTab);
    // The actions capture this reference and so reach the strip list itself, not the local name.
    // They stay valid after this method returns, for as long as m_lists does.
    RtfStripStyleList& strips = m_lists.strips();
    StripStyleActions actions;
    actions.add = [&strips] { strips.add(); };
    actions.remove = [&strips] { strips.remove(); };
    actions.moveUp = [&strips] { strips.moveUp(); };
    actions.moveDown = [&strips] { strips.moveDown(); };
    actions.load = [&strips](const QString& path) { strips.load(path); };
    actions.save = [&strips](const QString& path) { strips.save(path); };
    const StripStyleToolbar bar = createStripStyleToolbar(
        m_stripsTab,
        {{"tbtAddRTFStyle", "tbtDelRTFStyle", "tbtMoveRTFStyleUp", "tbtMoveRTFStyleDown",
          "tbtLoadRTFStyle", "tbtSaveRTFStyle"},
         {st("rtfAddStyle"), st("rtfDelStyle"), st("rtfMoveUp"), st("rtfMoveDown"),
          st("rtfLoadStyles"), st("rtfSaveStyles")},
         st("rstFilter"),
         QStringLiteral(".rst")},
        std::move(actions),
        [this](bool save, const QString& filter) { return m_chooseFile(save, filter); },
        [this] {
            // Runs after a toolbar action. The strip list is made current first because
            // showStyle() works on the current list; the tree is filled anew since rows may have
            // come, gone or moved.
            m_lists.setCurrentList(List::Strips);
            fillList(List::Strips);
            m_listWidgets[List::Strips]->setFocus();
            showStyle();
        });
    m_add = bar.add;
    m_del = bar.remove;
    m_up = bar.up;
    m_down = bar.down;
    m_load = bar.load;
    m_save = bar.save;
    l->addLayout(bar.row);
    l->addWidget(m_listWidgets[List::Strips], 1);
    return m_stripsTab;
}

// Asks for a colour, starting from that of the current style, and writes it through `field`.
// Without a current style or a selected row no dialog opens. Cancelling, or confirming the colour
// the current style already has, makes no edit. The old colour is copied before the dialog, so
// `cur` is not needed after it. Only red, green and blue are taken over.
void RtfStyleEditor::pickColor(const std::function<ExportColor&(RtfStyle&)>& field)
{
    RtfStyle* cur = m_lists.currentStyle();
    if (!cur || m_lists.selectedRows(m_lists.currentList()).isEmpty())
        return;
    const ExportColor old = field(*cur);
    const std::optional<QColor> chosen = m_chooseColor(toQColor(old));
    if (!chosen)
        return;
    const ExportColor value = exportColor(chosen->red(), chosen->green(), chosen->blue());
    if (value == old)
        return;
    m_lists.edit([&field, value](RtfStyle& s) { field(s) = value; });
    changed();
}

void RtfStyleEditor::fillList(List list)
{
    QTreeWidget* tree = m_listWidgets[size_t(list)];
    // clear() can emit a selection change; without the flag takeSelection() would read the emptied
    // tree and drop the selection held in the lists.
    m_showing = true;
    tree->clear();
    for (int r = 0; r < m_lists.rowCount(list); ++r)
        new QTreeWidgetItem(tree, {m_lists.caption(list, r)});
    // The flag is a plain bool and not a counter, so each helper leaves it false when it returns.
    // A caller that needs it set must set it after such a call, as refresh() does.
    m_showing = false;
    selectInWidget(list);
}

// Copies the selection and the current row from the lists to the tree, the opposite direction of
// takeSelection().
void RtfStyleEditor::selectInWidget(List list)
{
    QTreeWidget* tree = m_listWidgets[size_t(list)];
    m_showing = true;
    for (int r = 0; r < tree->topLevelItemCount(); ++r)
        tree->topLevelItem(r)->setSelected(m_lists.isSelected(list, r));
    // NoUpdate moves the tree's current item without touching the selection just set. A row of -1
    // means there is no current one, and the tree's is left alone.
    const int current = m_lists.currentRow(list);
    if (current >= 0)
        tree->setCurrentItem(tree->topLevelItem(current), 0, QItemSelectionModel::NoUpdate);
    m_showing = false;
}

// Carries the tree's selection over to the lists as a difference, so rows whose state did not
// change are not set again.
void RtfStyleEditor::takeSelection(List list)
{
    QTreeWidget* tree = m_listWidgets[size_t(list)];
    m_lists.setCurrentList(list);
    QList<int> now;
    for (int r = 0; r < tree->topLevelItemCount(); ++r)
        if (tree->topLevelItem(r)->isSelected())
            now << r;
    // A snapshot, because the loops below change the selection while they go through it.
    const QList<int> before = m_lists.selectedRows(list);
    if (list == List::Strips) {
        m_lists.selectOnly(list, now.isEmpty() ? -1 : now.first());
    } else {
        for (int r : before)
            if (!now.contains(r))
                m_lists.setSelected(list, r, false);
        // The focused row is handed over last. With rows 0 and 1 selected before, and 1, 2 and 3
        // now with the focus on 3, row 0 is dropped, then 2 is added and finally 3. Without a
        // focused item focusRow is -1, which matches no row.
        QTreeWidgetItem* focused = tree->currentItem();
        const int focusRow = focused ? tree->indexOfTopLevelItem(focused) : -1;
        for (int r : now)
            if (!before.contains(r) && r != focusRow)
                m_lists.setSelected(list, r, true);
        if (now.contains(focusRow) && !before.contains(focusRow))
            m_lists.setSelected(list, focusRow, true);
    }
    showStyle();
}

void RtfStyleEditor::refresh()
{
    fillList(List::Base);
    fillList(List::Strips);
    // Switching the tab from code must not run the tab handler, which would set the current list
    // and show the style once more.
    m_showing = true;
    m_listTabs->setCurrentIndex(int(m_lists.currentList()));
    m_showing = false;
    showStyle();
}

// The light refresh after an edit: it repaints the sample and redraws the colour icons, but leaves
// the other controls as the user set them. Without a current style the icons turn white.
void RtfStyleEditor::changed()
{
    m_sample->update();
    const RtfStyle* cur = m_lists.currentStyle();
    for (const auto& [button, get] : std::as_const(m_swatches))
        button->setIcon(swatchIcon(cur ? get(*cur) : clWhite));
}

// Loads all controls from the lists. Font name, size and the two check boxes show a shared value
// and go blank or grey when there is none; the font flags and the alignment come from the current
// style alone. Without a current style the controls keep their last values but are disabled.
void RtfStyleEditor::showStyle()
{
    const RtfStyle* cur = m_lists.currentStyle();
    const QList<int> selected = m_lists.selectedRows(m_lists.currentList());
    m_showing = true;
    m_resetItem->setText(selected.size() > 1 ? st("resetSelected") : st("resetItem"));
    m_sample->setStyle(cur);
    if (cur) {
        const std::optional<QString> name = m_lists.sharedFontName();
        // The match ignores case. A font missing from the box gives -1 as well, which leaves the
        // box empty.
        m_fontName->setCurrentIndex(name ? m_fontName->findText(*name, Qt::MatchFixedString) : -1);
        const std::optional<int> size =
            m_lists.shared<int>([](const RtfStyle& s) { return s.font.size; });
        m_fontSize->setCurrentText(size ? QString::number(*size) : QString());
        m_bold->setChecked(cur->font.bold);
        m_italic->setChecked(cur->font.italic);
        m_underline->setChecked(cur->font.underline);
        m_strikeOut->setChecked(cur->font.strikeOut);
        const RtfTextAlignment order[] = {RtfTextAlignment::Left, RtfTextAlignment::Center,
                                          RtfTextAlignment::Right, RtfTextAlignment::Fill};
        for (int i = 0; i < 4; ++i)
            m_align[size_t(i)]->setChecked(cur->alignment == order[i]);
        const std::pair<QCheckBox*, bool RtfStyle::*> checks[] = {
            {m_allowBackground, &RtfStyle::allowBackground},
            {m_allowHighlight, &RtfStyle::allowHighlight}};
        for (const auto& [box, member] : checks) {
            const std::optional<bool> v =
                m_lists.shared<bool>([member = member](const RtfStyle& s) { return s.*member; });
            // The third state is allowed only while there is no shared value; otherwise a click
            // would step through grey too.
            box->setTristate(!v.has_value());
            box->setCheckState(!v ? Qt::PartiallyChecked : *v ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_showing = false;
    m_controls->setEnabled(cur != nullptr);
    changed();
    updateStripToolbar();
}

// Runs at the end of every showStyle(), whichever list is current, since it asks the strip list
// alone. Add and Load are not touched here.
void RtfStyleEditor::updateStripToolbar()
{
    const RtfStripStyleList& s = m_lists.strips();
    m_del->setEnabled(s.canDelete());
    m_up->setEnabled(s.canMoveUp());
    m_down->setEnabled(s.canMoveDown());
    m_save->setEnabled(s.canSave());
}

} // namespace calvenor::exporter
