/*
 * Builds and runs the cell format editor: three lists of formattable items on the left, and tabs
 * for font, borders, fill and aggregate with a sample cell on the right. The formats and the
 * selection live in m_lists; the widgets only mirror them. A user's change goes from a control's
 * handler into m_lists, then changed() repaints what depends on colours, or showFormat() reloads
 * the controls as well. m_showing is set while code fills the widgets, so that their signals are
 * not taken for user input. The three format tabs and the sample can be lent to another tab widget
 * and must be taken back before they are lent again.
 */
#include "export/ui/XlsFormatEditor.h"

#include "export/ui/StripStyleToolbar.h"

#include "export/ui/ExportDrawing.h"
#include "export/ui/XlsColorPicker.h"
#include "platform/TextTable.h"
#include "widgets/ErrorDisplay.h"
#include "platform/Error.h"
#include "widgets/FileDialogFilter.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::exporter {

namespace {

using List = XlsFormatLists::List;

// Captions come from the "export" subsystem's text table under the "styles." prefix, so st("font")
// reads the key "styles.font".
QString st(const char* key)
{
    return TextTable::forSubsystem(QStringLiteral("export"))
        .text(QStringLiteral("styles.") + QLatin1String(key));
}

// The index into this array is also the index into kSideNames, m_borderToggles and m_borderStyles
// and the grid row on the borders tab, so a change of order here must be made in kSideNames too.
constexpr XlsBorderSide kSides[4] = {XlsBorderSide::Top, XlsBorderSide::Bottom, XlsBorderSide::Left,
                                     XlsBorderSide::Right};
constexpr const char* kSideNames[4] = {"Top", "Bottom", "Left", "Right"};
constexpr QSize kItemIcon(64, 14);

// Draws one entry of a border style box as a line sample in the side's own colour on white. The
// icon has to be made again whenever that colour changes, which changed() does.
QIcon borderIcon(int style, XlsColor color)
{
    QPixmap pm(kItemIcon);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(paletteColor(int(color)));
    drawBorderSample(p, style, QRect(QPoint(0, 0), kItemIcon));
    return QIcon(pm);
}

// Draws one entry of the pattern box. Pattern 0 is shown as the word for "none" and ignores both
// colours, pattern 1 is a plain area of the foreground colour, and the others are tiled in the
// foreground colour over the background.
QIcon patternIcon(int pattern, XlsColor background, XlsColor foreground)
{
    QPixmap pm(kItemIcon);
    if (pattern == 0) {
        pm.fill(Qt::white);
        QPainter p(&pm);
        p.setPen(Qt::black);
        p.drawText(QRect(QPoint(0, 0), kItemIcon), Qt::AlignCenter, st("none"));
        return QIcon(pm);
    }
    pm.fill(paletteColor(int(background)));
    QPainter p(&pm);
    if (pattern == 1) {
        p.fillRect(pm.rect(), paletteColor(int(foreground)));
    } else {
        p.setPen(paletteColor(int(foreground)));
        // Cells are 4 by 4 pixels and only whole rows are drawn. With an icon 14 pixels high, y
        // takes 0, 4 and 8, so the lowest two pixels keep the background; the width of 64 holds
        // exactly 16 cells.
        for (int y = 0; y + 4 <= kItemIcon.height(); y += 4)
            for (int x = 0; x < kItemIcon.width(); x += 4)
                drawPatternCell(p, pattern, x, y);
    }
    return QIcon(pm);
}

QIcon swatchIcon(XlsColor color)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintPaletteSwatch(p, pm.rect(), int(color));
    return QIcon(pm);
}

} // namespace

// --- sample cell ----------------------------------------------------------------------------

XlsSampleCell::XlsSampleCell(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pbXLSCell"));
    setFixedSize(268, 72);
}

// Keeps the pointer and copies nothing, so the format has to stay alive until another one or null
// is set. An edit made in place shows after a plain update(), which is what changed() relies on.
void XlsSampleCell::setFormat(const XlsFormat* format)
{
    m_format = format;
    update();
}

void XlsSampleCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Without a format the cell is painted plain white.
    if (m_format)
        paintFormatSample(p, rect(), *m_format);
    else
        p.fillRect(rect(), Qt::white);
}

// --- editor ---------------------------------------------------------------------------------

XlsFormatEditor::XlsFormatEditor(XlsFormatLists& lists, QWidget* parent)
    : QWidget(parent), m_lists(lists)
{
    setObjectName(QStringLiteral("tshXLSDataFormat"));
    // The choosers are members that the handlers call at click time, so replacing one also affects
    // buttons that are already connected.
    m_choosePalette = [](XlsColor c, QWidget* p) { return XlsColorPicker::choose(c, p); };
    m_chooseFile = [this](bool save, const QString& filter) {
        return save ? QFileDialog::getSaveFileName(this, {}, {}, widgets::fileDialogFilter(filter))
                    : QFileDialog::getOpenFileName(this, {}, {}, widgets::fileDialogFilter(filter));
    };
    // No is the default button, so pressing Enter straight away does not reset anything.
    m_askReset = [this] {
        return QMessageBox::warning(
                   this, st("attention"),
                   st("resetAllQuestion") + QStringLiteral("\n\r") + st("areYouSure"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::No;
    };

    auto* layout = new QHBoxLayout(this);
    m_listTabs = new QTabWidget(this);
    m_listTabs->setObjectName(QStringLiteral("pcXLSFormats"));
    const char* listNames[3] = {"lstXLSFields", "lstXLSOptions", "lstXLSStyles"};
    // The loop index serves as List value, as index into m_listWidgets and, further down, as tab
    // position. The three orders must stay the same, because the tab handler turns a tab index
    // straight back into a List.
    for (int i = 0; i < 3; ++i) {
        auto* tree = new QTreeWidget;
        tree->setObjectName(QLatin1String(listNames[i]));
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(false);
        // Only the Fields list lets several rows be selected; takeSelection() treats the other two
        // as lists with one row or none.
        tree->setSelectionMode(i == List::Fields ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
        m_listWidgets[size_t(i)] = tree;
        const auto list = List(i);
        connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, list] {
            if (!m_showing)
                takeSelection(list);
        });
    }
    // The tabs are added before currentChanged is connected. Adding the first tab to an empty
    // QTabWidget emits that signal, and the handler uses m_editTabs and m_aggregateTab, which are
    // not created until later.
    m_listTabs->addTab(m_listWidgets[0], st("fields"));
    m_listTabs->addTab(m_listWidgets[1], st("options"));
    m_listTabs->addTab(createStylesTab(), st("styles"));
    connect(m_listTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_showing)
            return;
        // The current list is switched first, because showFormat() reads the current format and
        // the selected rows from it.
        m_lists.setCurrentList(List(index));
        // The aggregate tab only for the Fields list.
        const int at = m_editTabs->indexOf(m_aggregateTab);
        // The position is looked up each time because it moves: the aggregate tab is at 3 behind
        // the format tabs, but at 0 while those are lent out.
        m_editTabs->setTabVisible(at, index == List::Fields);
        showFormat();
    });
    layout->addWidget(m_listTabs, 1);

    auto* right = new QVBoxLayout;
    m_editTabs = new QTabWidget(this);
    m_editTabs->setObjectName(QStringLiteral("pcXLSDataFormat"));
    // This order gives the tabs the positions 0 to 2, and m_formatTitles runs parallel to it.
    // Lending and taking back move the tabs by these indexes.
    m_formatTabs = {createFontTab(), createBordersTab(), createFillTab()};
    m_formatTitles = {st("font"), st("borders"), st("fill")};
    for (int i = 0; i < 3; ++i)
        m_editTabs->addTab(m_formatTabs[size_t(i)], m_formatTitles[i]);
    m_aggregateTab = createAggregateTab();
    m_editTabs->addTab(m_aggregateTab, st("aggregate"));
    right->addWidget(m_editTabs);
    m_sample = new XlsSampleCell(this);
    right->addWidget(m_sample);
    // Remembered so that takeBackFormatTabs() can put the sample back into this layout at position
    // 1, between the tabs and the reset buttons.
    m_sampleHome = right;
    auto* buttons = new QHBoxLayout;
    m_resetItem = new QPushButton(st("resetItem"), this);
    m_resetItem->setObjectName(QStringLiteral("btnXLSResetItem"));
    m_resetAll = new QPushButton(st("resetAll"), this);
    m_resetAll->setObjectName(QStringLiteral("btnXLSResetAll"));
    buttons->addWidget(m_resetItem);
    buttons->addWidget(m_resetAll);
    buttons->addStretch();
    right->addLayout(buttons);
    right->addStretch();
    layout->addLayout(right);
    connect(m_resetItem, &QPushButton::clicked, this, [this] {
        m_lists.resetItem();
        showFormat();
    });
    connect(m_resetAll, &QPushButton::clicked, this, [this] {
        // An empty list is left alone without asking the question.
        if (m_lists.rowCount(m_lists.currentList()) == 0 || !m_askReset())
            return;
        // After the reset the widget's selection is set again from m_lists before the controls are
        // reloaded, so the two cannot drift apart.
        m_lists.resetAll();
        selectInWidget(m_lists.currentList());
        showFormat();
    });
    // This comes last because refresh() touches the lists, the tabs, the sample and the toolbar
    // buttons, which must all exist by then.
    refresh();
}

// Makes a button that stays down when pressed. Connecting it is left to the caller, since some
// groups need clicked and others toggled.
QToolButton* XlsFormatEditor::toggle(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setCheckable(true);
    return b;
}

QToolButton* XlsFormatEditor::colorButton(QWidget* parent, const char* name,
                                          std::function<XlsColor(const XlsFormat&)> field)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Registers the button with a function that reads its colour from a format. changed() goes
    // through this list to repaint the swatches, so a new colour button needs no refresh code of
    // its own, only a click handler.
    m_swatches.append({b, std::move(field)});
    return b;
}

// The shared click handler for colour buttons whose change touches a single field. The field
// function returns a reference, so the same function reads the old colour from the current format
// and writes the new one inside edit(). With no current format, or when the chosen colour equals
// the current one, nothing is written.
void XlsFormatEditor::pickColor(const std::function<XlsColor&(XlsFormat&)>& field)
{
    XlsFormat* cur = m_lists.currentFormat();
    if (!cur)
        return;
    const XlsColor old = field(*cur);
    const XlsColor chosen = m_choosePalette(old, this);
    if (chosen == old)
        return;
    m_lists.edit([&field, chosen](XlsFormat& f) { field(f) = chosen; });
    changed();
}

QWidget* XlsFormatEditor::createFontTab()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("tshXLSFont"));
    auto* g = new QGridLayout(w);
    m_fontName = new QComboBox(w);
    m_fontName->setObjectName(QStringLiteral("cbxXLSFont"));
    m_fontName->addItems(QFontDatabase::families());
    m_fontSize = new QComboBox(w);
    m_fontSize->setObjectName(QStringLiteral("cbxXLSFontSize"));
    // The listed sizes are only suggestions, as other values can be typed.
    m_fontSize->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_fontSize->addItem(QString::number(s));
    auto* color = colorButton(w, "btnFontColor", [](const XlsFormat& f) { return f.font.color; });
    g->addWidget(new QLabel(st("fontName"), w), 0, 0);
    g->addWidget(m_fontName, 0, 1, 1, 4);
    g->addWidget(new QLabel(st("fontSize"), w), 1, 0);
    g->addWidget(m_fontSize, 1, 1);
    g->addWidget(color, 1, 2);
    connect(m_fontName, &QComboBox::textActivated, this, [this](const QString& name) {
        if (m_showing)
            return;
        m_lists.edit([&name](XlsFormat& f) { f.font.name = name; });
        changed();
    });
    // This signal fires for each typed character as well as for a pick from the list, so typing 12
    // passes "1" and then "12" to setFontSizeText(). It also fires when showFormat() sets the
    // text, which is why the m_showing check is needed here.
    connect(m_fontSize, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (m_showing)
            return;
        m_lists.setFontSizeText(text);
        changed();
    });
    connect(color, &QToolButton::clicked, this,
            [this] { pickColor([](XlsFormat& f) -> XlsColor& { return f.font.color; }); });

    auto* styles = new QHBoxLayout;
    m_bold = toggle(w, "btnFontBold", st("bold"));
    m_italic = toggle(w, "btnFontItalic", st("italic"));
    m_strikeOut = toggle(w, "btnFontStrikeOut", st("strikeOut"));
    const std::pair<QToolButton*, bool XlsFont::*> flags[] = {
        {m_bold, &XlsFont::bold}, {m_italic, &XlsFont::italic}, {m_strikeOut, &XlsFont::strikeOut}};
    for (const auto& [button, member] : flags) {
        styles->addWidget(button);
        // toggled is also emitted when showFormat() calls setChecked(). Without the m_showing
        // check, merely selecting another item would write its flags back through edit().
        connect(button, &QToolButton::toggled, this, [this, member](bool on) {
            if (m_showing)
                return;
            m_lists.edit([member, on](XlsFormat& f) { f.font.*member = on; });
            changed();
        });
    }
    styles->addSpacing(8);
    // Underline: single 1, single accounting 3, double 2, double accounting 4; all may be up.
    const std::tuple<const char*, const char*, XlsFontUnderline> underline[] = {
        {"btnUnderlineSingle", "underlineSingle", XlsFontUnderline::Single},
        {"btnUnderlineSingleAccounting", "underlineSingleAccounting",
         XlsFontUnderline::SingleAccounting},
        {"btnUnderlineDouble", "underlineDouble", XlsFontUnderline::Double},
        {"btnUnderlineDoubleAccounting", "underlineDoubleAccounting",
         XlsFontUnderline::DoubleAccounting},
    };
    for (const auto& [name, text, value] : underline) {
        QToolButton* b = toggle(w, name, st(text));
        m_underline << b;
        styles->addWidget(b);
        // Works like a radio group that may also be empty. Pressing Double while Single is down
        // releases Single and stores Double; pressing Double again arrives with down false and
        // stores None. The signal is clicked, which setChecked() does not emit, so releasing the
        // other buttons does not run their handlers.
        connect(b, &QToolButton::clicked, this, [this, b, value = value](bool down) {
            if (m_showing)
                return;
            for (QToolButton* other : std::as_const(m_underline))
                if (other != b)
                    other->setChecked(false);
            const XlsFontUnderline u = down ? value : XlsFontUnderline::None;
            m_lists.edit([u](XlsFormat& f) { f.font.underline = u; });
            changed();
        });
    }
    styles->addStretch();
    g->addLayout(styles, 2, 0, 1, 5);

    auto* align = new QHBoxLayout;
    const std::tuple<const char*, const char*, XlsHorizontalAlignment> horizontal[] = {
        {"btnHorizontalLeft", "left", XlsHorizontalAlignment::Left},
        {"btnHorizontalCenter", "center", XlsHorizontalAlignment::Center},
        {"btnHorizontalRight", "right", XlsHorizontalAlignment::Right},
        {"btnHorizontalFill", "fillAlign", XlsHorizontalAlignment::Fill},
    };
    for (const auto& [name, text, value] : horizontal) {
        QToolButton* b = toggle(w, name, st(text));
        m_horizontal << b;
        align->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, b, value = value](bool down) {
            if (m_showing)
                return;
            for (QToolButton* other : std::as_const(m_horizontal))
                if (other != b)
                    other->setChecked(false);
            // Releasing the pressed button falls back to General, which has no button of its own.
            const XlsHorizontalAlignment h = down ? value : XlsHorizontalAlignment::General;
            m_lists.edit([h](XlsFormat& f) { f.alignment.horizontal = h; });
            changed();
        });
    }
    align->addSpacing(8);
    // A QButtonGroup is exclusive by default, so once a vertical alignment is pressed it can only
    // be replaced by another, not released.
    auto* vertical = new QButtonGroup(w);
    const std::tuple<const char*, const char*, XlsVerticalAlignment> verticals[] = {
        {"btnVerticalTop", "top", XlsVerticalAlignment::Top},
        {"btnVerticalCenter", "center", XlsVerticalAlignment::Center},
        {"btnVerticalBottom", "bottom", XlsVerticalAlignment::Bottom},
    };
    for (const auto& [name, text, value] : verticals) {
        QToolButton* b = toggle(w, name, st(text));
        m_vertical << b;
        vertical->addButton(b);
        align->addWidget(b);
        connect(b, &QToolButton::toggled, this, [this, value = value](bool down) {
            // One change emits toggled twice, for the button going up and for the one going down.
            // Only the latter carries the new value.
            if (m_showing || !down)
                return;
            m_lists.edit([value](XlsFormat& f) { f.alignment.vertical = value; });
            changed();
        });
    }
    align->addStretch();
    g->addLayout(align, 3, 0, 1, 5);
    g->setRowStretch(4, 1);
    return w;
}

QWidget* XlsFormatEditor::createBordersTab()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("tshXLSBorders"));
    auto* g = new QGridLayout(w);
    for (int i = 0; i < 4; ++i) {
        const XlsBorderSide side = kSides[i];
        const QByteArray n = kSideNames[i];
        QToolButton* t = toggle(w, ("btnBorder" + n).constData(), st(("border" + n).constData()));
        auto* box = new QComboBox(w);
        box->setObjectName(QLatin1String("cmbBorder" + n));
        box->setIconSize(kItemIcon);
        // The entries have no text; changed() gives them their icons. Entry index and style number
        // are the same, 0 to 13, and the handlers cast between them, so the entries must not be
        // sorted or skipped.
        for (int s = 0; s <= 13; ++s)
            box->addItem(QString(), s);
        QToolButton* color =
            colorButton(w, ("btnBorder" + n + "Color").constData(),
                        [side](const XlsFormat& f) { return xlsBorder(f, side).color; });
        m_borderToggles[size_t(i)] = t;
        m_borderStyles[size_t(i)] = box;
        g->addWidget(t, i, 0);
        g->addWidget(box, i, 1);
        g->addWidget(color, i, 2);
        connect(t, &QToolButton::clicked, this, [this, side, box](bool down) {
            if (m_showing)
                return;
            if (!m_lists.currentFormat())
                return;
            // toggleBorder() settles which style the side gets, so the style box is read back from
            // the current format afterwards instead of being guessed from the button's state.
            m_lists.toggleBorder(side, down);
            m_showing = true;
            box->setCurrentIndex(int(xlsBorder(*m_lists.currentFormat(), side).style));
            m_showing = false;
            changed();
        });
        connect(box, &QComboBox::activated, this, [this, side, t](int index) {
            if (m_showing || index < 0)
                return;
            // Keeps the toggle in step with the box: entry 0 releases it, and entry 5, for
            // example, presses it and stores XlsBorderStyle(5). As setChecked() does not emit
            // clicked, toggleBorder() is not run and cannot replace the chosen style.
            t->setChecked(index > 0);
            const auto style = XlsBorderStyle(index);
            m_lists.edit([side, style](XlsFormat& f) { xlsBorder(f, side).style = style; });
            changed();
        });
        connect(color, &QToolButton::clicked, this, [this, side] {
            pickColor([side](XlsFormat& f) -> XlsColor& { return xlsBorder(f, side).color; });
        });
    }
    g->setRowStretch(4, 1);
    g->setColumnStretch(3, 1);
    return w;
}

QWidget* XlsFormatEditor::createFillTab()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("tshXLSFill"));
    auto* g = new QGridLayout(w);
    auto* background =
        colorButton(w, "btnFillBackground", [](const XlsFormat& f) { return f.fill.background; });
    auto* foreground =
        colorButton(w, "btnFillForeground", [](const XlsFormat& f) { return f.fill.foreground; });
    m_pattern = new QComboBox(w);
    m_pattern->setObjectName(QStringLiteral("cmbPattern"));
    m_pattern->setIconSize(kItemIcon);
    // As with the border styles, the entry index is the pattern number, here 0 to 18, and the
    // icons are set by changed().
    for (int p = 0; p <= 18; ++p)
        m_pattern->addItem(QString(), p);
    g->addWidget(new QLabel(st("background"), w), 0, 0);
    g->addWidget(background, 0, 1);
    g->addWidget(new QLabel(st("foreground"), w), 1, 0);
    g->addWidget(foreground, 1, 1);
    g->addWidget(new QLabel(st("pattern"), w), 2, 0);
    g->addWidget(m_pattern, 2, 1);
    g->setRowStretch(3, 1);
    g->setColumnStretch(2, 1);
    connect(background, &QToolButton::clicked, this, [this] {
        XlsFormat* cur = m_lists.currentFormat();
        if (!cur)
            return;
        const XlsColor chosen = m_choosePalette(cur->fill.background, this);
        if (chosen == cur->fill.background)
            return;
        // The background has its own setter in m_lists instead of going through pickColor(), and
        // it is followed by showFormat(). changed() alone would redraw the pattern icons but leave
        // the selected pattern entry as it was.
        m_lists.setFillBackground(chosen);
        showFormat();
    });
    connect(foreground, &QToolButton::clicked, this,
            [this] { pickColor([](XlsFormat& f) -> XlsColor& { return f.fill.foreground; }); });
    connect(m_pattern, &QComboBox::activated, this, [this](int index) {
        if (m_showing || index < 0)
            return;
        m_lists.setPattern(XlsPattern(index));
        showFormat();
    });
    return w;
}

QWidget* XlsFormatEditor::createAggregateTab()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("tshXLSAggregate"));
    auto* l = new QVBoxLayout(w);
    m_aggregate = new QButtonGroup(w);
    m_aggregate->setExclusive(true);
    // The captions come as one text separated by "|", and a caption's position becomes its
    // XlsAggregate value. A translation must therefore keep the number and order of the parts.
    const QStringList names = st("aggregates").split(QLatin1Char('|'));
    for (int i = 0; i < names.size(); ++i) {
        auto* rb = new QRadioButton(names[i], w);
        rb->setObjectName(QStringLiteral("rgXLSFunction_%1").arg(i));
        m_aggregate->addButton(rb, i);
        l->addWidget(rb);
    }
    l->addStretch();
    // idClicked comes only from a user's click, not from the setChecked() calls in showFormat().
    connect(m_aggregate, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_showing)
            return;
        m_lists.setAggregate(XlsAggregate(id));
    });
    return w;
}

// Needs the Styles tree to exist already, which is why the constructor creates the trees before it
// calls this. The toolbar actions hold a reference to the strip list inside m_lists, so m_lists
// has to outlive the toolbar.
QWidget* XlsFormatEditor::createStylesTab()
{
    m_stylesTab = new QWidget;
    m_stylesTab->setObjectName(QStringLiteral("tshXLSStyles"));
    auto* l = new QVBoxLayout(m_stylesTab);
    XlsStripStyleList& strips = m_lists.strips();
    StripStyleActions actions;
    actions.add = [&strips] { strips.add(); };
    actions.remove = [&strips] { strips.removeSelected(); };
    actions.moveUp = [&strips] { strips.moveUp(); };
    actions.moveDown = [&strips] { strips.moveDown(); };
    actions.load = [&strips](const QString& path) { strips.load(path); };
    actions.save = [&strips](const QString& path) { strips.save(path); };
    const StripStyleToolbar bar = createStripStyleToolbar(
        m_stylesTab,
        {{"tbtAddXLSStyle", "tbtDelXLSStyle", "tbtUpXLSStyle", "tbtDownXLSStyle", "tbtLoadXLSStyle",
          "tbtSaveXLSStyle"},
         {st("addStyle"), st("deleteStyle"), st("moveUp"), st("moveDown"), st("loadStyle"),
          st("saveStyle")},
         st("xstFilter"),
         QStringLiteral(".xst")},
        std::move(actions),
        [this](bool save, const QString& filter) { return m_chooseFile(save, filter); },
        [this] {
            // Makes Styles the current list before the rest, so that showFormat() shows a strip
            // style's format and not that of a field or option. The tree is built again because
            // its rows may have changed.
            m_lists.setCurrentList(List::Styles);
            fillList(List::Styles);
            m_listWidgets[List::Styles]->setFocus();
            showFormat();
        });
    m_addStyle = bar.add;
    m_delStyle = bar.remove;
    m_upStyle = bar.up;
    m_downStyle = bar.down;
    m_loadStyle = bar.load;
    m_saveStyle = bar.save;
    l->addLayout(bar.row);
    l->addWidget(m_listWidgets[List::Styles], 1);
    return m_stylesTab;
}

// Builds a list's rows again and then restores the selection from m_lists. m_showing keeps clear()
// from reaching takeSelection(), which would otherwise carry the emptied selection over into
// m_lists.
void XlsFormatEditor::fillList(List list)
{
    QTreeWidget* tree = m_listWidgets[size_t(list)];
    m_showing = true;
    tree->clear();
    for (int r = 0; r < m_lists.rowCount(list); ++r) {
        auto* item = new QTreeWidgetItem(tree, {m_lists.caption(list, r)});
        // Fields that are not exported are only greyed; they can still be selected and formatted.
        if (list == List::Fields && !m_lists.fieldRows()[r].exported)
            item->setForeground(0, palette().color(QPalette::Disabled, QPalette::Text));
    }
    m_showing = false;
    // Called after the flag is cleared, because m_showing is a plain bool and not a counter:
    // selectInWidget() ends by setting it to false, so code that still needed it would lose the
    // protection.
    selectInWidget(list);
}

// Copies the selection from m_lists to the widget, the opposite way to takeSelection(). Widget
// rows and list rows must match, so after rows are added, removed or moved fillList() has to be
// used instead.
void XlsFormatEditor::selectInWidget(List list)
{
    QTreeWidget* tree = m_listWidgets[size_t(list)];
    m_showing = true;
    for (int r = 0; r < tree->topLevelItemCount(); ++r)
        tree->topLevelItem(r)->setSelected(m_lists.isSelected(list, r));
    const int current = m_lists.currentRow(list);
    // NoUpdate moves only the current item. The default would also change the selection and, in
    // the Fields list, drop the other selected rows. A current row of -1 leaves the widget's
    // current item as it is.
    if (current >= 0)
        tree->setCurrentItem(tree->topLevelItem(current), 0, QItemSelectionModel::NoUpdate);
    m_showing = false;
}

// Carries the user's selection from the widget to m_lists and reloads the controls for it.
void XlsFormatEditor::takeSelection(List list)
{
    QTreeWidget* tree = m_listWidgets[size_t(list)];
    m_lists.setCurrentList(list);
    QList<int> now;
    for (int r = 0; r < tree->topLevelItemCount(); ++r)
        if (tree->topLevelItem(r)->isSelected())
            now << r;
    const QList<int> before = m_lists.selectedRows(list);
    if (list != List::Fields) {
        // An empty selection is passed on as row -1.
        m_lists.selectOnly(list, now.isEmpty() ? -1 : now.first());
    } else {
        // Only the differences are passed on, with the focused row last. If rows 1 and 2 were
        // selected and now 2, 4 and 5 are, with 5 focused, row 1 is switched off, then 4 on, then
        // 5 on, while row 2 is not touched.
        for (int r : before)
            if (!now.contains(r))
                m_lists.setSelected(list, r, false);
        // The row the user clicked last becomes current.
        QTreeWidgetItem* focused = tree->currentItem();
        const int focusRow = focused ? tree->indexOfTopLevelItem(focused) : -1;
        for (int r : now)
            if (!before.contains(r) && r != focusRow)
                m_lists.setSelected(list, r, true);
        if (now.contains(focusRow) && !before.contains(focusRow))
            m_lists.setSelected(list, focusRow, true);
    }
    showFormat();
}

// Reloads the lists and controls from m_lists, for use after its contents were changed from
// outside.
void XlsFormatEditor::refresh()
{
    for (List list : {List::Fields, List::Options, List::Styles})
        fillList(list);
    // With the flag set, the tab handler returns at once, so the visibility of the aggregate tab
    // has to be set here as well.
    m_showing = true;
    m_listTabs->setCurrentIndex(int(m_lists.currentList()));
    m_editTabs->setTabVisible(m_editTabs->indexOf(m_aggregateTab),
                              m_lists.currentList() == List::Fields);
    m_showing = false;
    showFormat();
}

// Repaints what is derived from the current format: the sample, the colour swatches and the box
// icons. It does not touch the values shown in the controls, so a handler whose edit affects other
// controls must call showFormat() instead.
void XlsFormatEditor::changed()
{
    m_sample->update();
    for (const auto& [button, field] : std::as_const(m_swatches)) {
        const XlsFormat* cur = m_lists.currentFormat();
        // Without a current format the swatches turn white.
        button->setIcon(swatchIcon(cur ? field(*cur) : clrWhite));
    }
    // The icons are drawn in the format's own colours, so they are all made again: 14 for each of
    // the four sides and 19 patterns. With no current format the old icons stay.
    if (const XlsFormat* cur = m_lists.currentFormat()) {
        for (int i = 0; i < 4; ++i)
            for (int s = 0; s <= 13; ++s)
                m_borderStyles[size_t(i)]->setItemIcon(
                    s, borderIcon(s, xlsBorder(*cur, kSides[i]).color));
        for (int p = 0; p <= 18; ++p)
            m_pattern->setItemIcon(p, patternIcon(p, cur->fill.background, cur->fill.foreground));
    }
}

// Loads the controls from the current format and selection. Font name, size, border styles,
// pattern and aggregate show a value only if the selected items share it, and are blank otherwise;
// the font flags, underline and alignment simply follow the current format.
void XlsFormatEditor::showFormat()
{
    const XlsFormat* cur = m_lists.currentFormat();
    const QList<int> selected = m_lists.selectedRows(m_lists.currentList());
    m_showing = true;
    m_resetItem->setText(selected.size() > 1 ? st("resetSelected") : st("resetItem"));
    m_sample->setFormat(cur);
    if (cur) {
        const std::optional<QString> name = m_lists.sharedFontName();
        // Index -1 leaves the box blank. That happens when there is no shared name and also when
        // the font is not installed. MatchFixedString ignores case, so "arial" finds "Arial".
        m_fontName->setCurrentIndex(name ? m_fontName->findText(*name, Qt::MatchFixedString) : -1);
        const std::optional<int> size =
            m_lists.shared<int>([](const XlsFormat& f) { return f.font.size; });
        m_fontSize->setCurrentText(size ? QString::number(*size) : QString());
        m_bold->setChecked(cur->font.bold);
        m_italic->setChecked(cur->font.italic);
        m_strikeOut->setChecked(cur->font.strikeOut);
        const XlsFontUnderline underline[] = {
            XlsFontUnderline::Single, XlsFontUnderline::SingleAccounting, XlsFontUnderline::Double,
            XlsFontUnderline::DoubleAccounting};
        for (int i = 0; i < 4; ++i)
            m_underline[i]->setChecked(cur->font.underline == underline[i]);
        // The buttons stand for the values 1 to 4, hence i + 1: value 2 presses the second button,
        // Center. Any value outside that range leaves all four up.
        for (int i = 0; i < 4; ++i)
            m_horizontal[i]->setChecked(int(cur->alignment.horizontal) == i + 1);
        // Here the values start at 0. The exclusive group ignores setChecked(false) on the pressed
        // button, but checking the right one releases it, so the loop ends correctly whichever was
        // down before.
        for (int i = 0; i < 3; ++i)
            m_vertical[i]->setChecked(int(cur->alignment.vertical) == i);
        for (int i = 0; i < 4; ++i) {
            const XlsBorderSide side = kSides[i];
            const std::optional<int> style = m_lists.shared<int>(
                [side](const XlsFormat& f) { return int(xlsBorder(f, side).style); });
            // With several rows selected the toggle keeps its state, and only the style box tells
            // whether the rows agree.
            if (selected.size() <= 1)
                m_borderToggles[size_t(i)]->setChecked(style.value_or(0) != 0);
            m_borderStyles[size_t(i)]->setCurrentIndex(style.value_or(-1));
        }
        const std::optional<int> pattern =
            m_lists.shared<int>([](const XlsFormat& f) { return int(f.fill.pattern); });
        m_pattern->setCurrentIndex(pattern.value_or(-1));
    }
    const std::optional<XlsAggregate> aggregate = m_lists.sharedAggregate();
    // An exclusive group refuses to uncheck its pressed button. Exclusivity is lifted for the loop
    // so that all the buttons can be up when the selected items have no common aggregate.
    m_aggregate->setExclusive(false);
    for (QAbstractButton* b : m_aggregate->buttons())
        b->setChecked(aggregate && m_aggregate->id(b) == int(*aggregate));
    m_aggregate->setExclusive(true);
    m_showing = false;
    // Without a format the tabs are disabled, and their controls keep the last values shown. This
    // reaches the format tabs through m_formatTabs, so it also works while they are lent out.
    for (QWidget* tab : m_formatTabs)
        tab->setEnabled(cur != nullptr);
    m_aggregateTab->setEnabled(cur != nullptr);
    changed();
    updateStyleToolbar();
}

// Moves the three format tabs and the sample into another tab widget. insertTab() takes each page
// away from m_editTabs, so the same controls and handlers go on working there. A second call
// before they are taken back does nothing.
void XlsFormatEditor::lendFormatTabs(QTabWidget* tabs, QBoxLayout* sampleLayout)
{
    if (m_lentTo)
        return;
    // Read before the pages move, because taking tabs out changes the current index. The tabs then
    // go to positions 1 to 3, behind the host's first tab.
    m_lastDataTab = m_editTabs->currentIndex();
    for (int i = 0; i < 3; ++i)
        tabs->insertTab(i + 1, m_formatTabs[size_t(i)], m_formatTitles[i]);
    // Set after the insertion, since the remembered index counts the lent tabs too.
    tabs->setCurrentIndex(m_lastCellTab);
    sampleLayout->addWidget(m_sample);
    m_lentTo = tabs;
}

// Undoes lendFormatTabs(), and does nothing if the tabs are at home. The host's current tab is
// noted before the pages leave it, so that the next loan opens on the same one.
void XlsFormatEditor::takeBackFormatTabs()
{
    if (!m_lentTo)
        return;
    m_lastCellTab = m_lentTo->currentIndex();
    // Inserting at 0 to 2 puts the format tabs back in front of the aggregate tab, which stayed
    // behind.
    for (int i = 0; i < 3; ++i)
        m_editTabs->insertTab(i, m_formatTabs[size_t(i)], m_formatTitles[i]);
    m_editTabs->setCurrentIndex(m_lastDataTab);
    m_sampleHome->insertWidget(1, m_sample);
    m_lentTo = nullptr;
}

// Called at the end of showFormat(), so the buttons follow each change of selection. Add and Load
// are not touched here, as they do not depend on the selected style.
void XlsFormatEditor::updateStyleToolbar()
{
    const XlsStripStyleList& s = m_lists.strips();
    m_delStyle->setEnabled(s.canDelete());
    m_upStyle->setEnabled(s.canMoveUp());
    m_downStyle->setEnabled(s.canMoveDown());
    m_saveStyle->setEnabled(s.canSave());
}

} // namespace calvenor::exporter
