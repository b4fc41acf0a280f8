/*
 * Edits the hyperlinks, notes, cells, merged ranges, charts and chart series of an
 * XlsExtensionTree, with a tree view on the left and a stack of editor pages on the right. The
 * XlsExtensionTree holds the data and the selection; the view is rebuilt from it by refresh(), and
 * a click in the view goes back to it through takeSelection(). Page builders connect edits that
 * write straight into the selected item and append loaders to m_loaders; showSelected() picks the
 * page and runs those loaders. While m_showing is set, widgets are being filled by code, and
 * handlers that could fire then must store nothing.
 */
#include "export/ui/XlsExtensionsPage.h"

#include "export/ui/ExportDrawing.h"
#include "export/ui/XlsColorPicker.h"
#include "platform/TextTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <limits>

namespace calvenor::exporter {

namespace {

using Kind = XlsExtensionTree::Kind;

QString st(const char* key)
{
    // Every text key gets the prefix "styles.", so st("title") looks up "styles.title" in the
    // export texts.
    return TextTable::forSubsystem(QStringLiteral("export"))
        .text(QStringLiteral("styles.") + QLatin1String(key));
}

// By kind; the series of charts come last.
constexpr const char* kFolderKeys[] = {"hyperlinks", "notes", "cells", "mergedCells", "charts"};
// Indexed by the page number that showSelected() works out, so the order must follow Kind, with
// the series entry at the end.
constexpr const char* kAddKeys[] = {"addHyperlink",   "addNote",  "addCell",
                                    "addMergedCells", "addChart", "addSeries"};
// Same order and length as kAddKeys, because one page number indexes both.
constexpr const char* kDelKeys[] = {"deleteHyperlink",   "deleteNote",  "deleteCell",
                                    "deleteMergedCells", "deleteChart", "deleteSeries"};
// The series page has no Kind of its own and takes the first number after the kinds. It must stay
// the index of the series entries in kAddKeys and kDelKeys and of the series page in
// m_pageWidgets.
constexpr int kSeriesPage = XlsExtensionTree::KindCount;
// The folders as the tree shows them.
constexpr Kind kFolderOrder[] = {Kind::Hyperlinks, Kind::Notes, Kind::Charts, Kind::Cells,
                                 Kind::MergedCells};
// Third number stored with a view item: Qt::UserRole holds the kind, Qt::UserRole + 1 the index
// within the kind, and this one the series.
constexpr int kSeriesRole = Qt::UserRole + 2;

QIcon paletteIcon(XlsColor color)
{
    QPixmap pm(16, 16);
    // A new QPixmap has undefined contents, so it is cleared before the swatch is painted on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintPaletteSwatch(p, pm.rect(), int(color));
    return QIcon(pm);
}

// Screen colours of notes are stored as 0x00BBGGRR.
QColor noteColor(quint32 v)
{
    // For example 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF. The top byte is ignored.
    return QColor(int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF));
}
quint32 noteColorValue(const QColor& c)
{
    // The inverse of noteColor(): red goes to the low byte and blue to the third. Alpha is
    // dropped, so the top byte stays zero and two stored colours can be compared as plain numbers.
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

// Enter in an edit also counts as leaving it.
class EnterFilter : public QObject
{
public:
    using QObject::QObject;
    // The cast needs `watched` to be a QLineEdit, so the filter may be installed on line edits
    // alone; wholeNumberEdit() is what installs it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                emit static_cast<QLineEdit*>(watched)->editingFinished();
        }
        // The key is not consumed: the edit still handles Enter itself after the value has been
        // stored.
        return false;
    }
};

// The id does two jobs on these pages: click handlers cast it to the enum that is stored, and
// loaders look the button up by the stored enum value. The ids must therefore equal the numeric
// values of that enum.
QRadioButton* radio(QWidget* parent, QButtonGroup* group, const QString& name, const QString& text,
                    int id, QBoxLayout* into)
{
    auto* rb = new QRadioButton(text, parent);
    rb->setObjectName(name);
    group->addButton(rb, id);
    into->addWidget(rb);
    return rb;
}

} // namespace

// Gives a pointer straight into the tree's node, so writing through it changes the data. The
// result is null when a folder is selected (index below 0) or when the node holds another type,
// which is how handlers and loaders find out that they are not concerned. With a series selected
// the index is that of its chart, so asking for XlsChart here still yields the chart;
// selectedChart() rules that case out. Handlers fetch the pointer anew at each event, because the
// selection may have moved since they were connected.
template <typename T> T* XlsExtensionsPage::selectedItem()
{
    const XlsExtensionTree::Selection sel = m_tree.selection();
    if (sel.index < 0)
        return nullptr;
    return std::get_if<T>(&m_tree.nodes(sel.kind)[sel.index].item);
}

// Stricter than selectedItem<XlsChart>(): the folder of series and a single series carry their
// chart's index too, but they belong to the series page, so they give null here.
XlsChart* XlsExtensionsPage::selectedChart()
{
    if (m_tree.selection().series != XlsExtensionTree::kChartNode)
        return nullptr;
    return selectedItem<XlsChart>();
}

// Turns a kind into its row in the view. The two orders differ: charts are the last kind, yet
// their folder stands third, at row 2. A kind must be listed in kFolderOrder to be found.
QTreeWidgetItem* XlsExtensionsPage::folderItem(Kind kind) const
{
    const int at = int(std::find(std::begin(kFolderOrder), std::end(kFolderOrder), kind) -
                       std::begin(kFolderOrder));
    return m_view->topLevelItem(at);
}

// Replaces the column names offered for category labels and for series data. Stored column names
// are untouched, since the boxes store on textActivated, which refilling by code does not emit.
void XlsExtensionsPage::setColumnNames(const QStringList& names)
{
    for (QComboBox* box : {m_categoryColumn, m_seriesColumn}) {
        box->clear();
        box->addItems(names);
    }
    // Refilling moves the boxes off the stored column, so the loaders run again to find it by name
    // in the new list.
    showSelected();
}

// Points into the selected cell's node, so changes made through it land in the tree directly. It
// is null for a folder or another kind of item, and the pointer must not be kept beyond a change
// of selection or of the nodes.
XlsFormat* XlsExtensionsPage::selectedCellFormat()
{
    XlsCell* cell = selectedItem<XlsCell>();
    return cell ? &cell->format : nullptr;
}

XlsExtensionsPage::XlsExtensionsPage(XlsExtensionTree& tree, QWidget* parent)
    : QWidget(parent), m_tree(tree)
{
    setObjectName(QStringLiteral("tshXLSExtensions"));
    // The page opens its colour windows through these two stored functions. They report a
    // cancelled window differently: the palette one gives back the colour it was given, while the
    // screen colour one gives nullopt, because QColorDialog returns an invalid colour then.
    m_choosePalette = [](XlsColor c, QWidget* p) { return XlsColorPicker::choose(c, p); };
    m_chooseColor = [this](const QColor& current) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(current, this);
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    };
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* bar = new QHBoxLayout;
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("tbtAddXLSExtension"));
    m_add->setText(st("add"));
    m_del = new QToolButton(this);
    m_del->setObjectName(QStringLiteral("tbtDelXLSExtension"));
    m_del->setText(st("delete"));
    bar->addWidget(m_add);
    bar->addWidget(m_del);
    bar->addStretch();
    left->addLayout(bar);
    m_view = new QTreeWidget(this);
    m_view->setObjectName(QStringLiteral("tvXLSExtensions"));
    m_view->setHeaderHidden(true);
    left->addWidget(m_view, 1);
    layout->addLayout(left, 1);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pcXLSExtensionEditors"));
    // The order must match Kind, with the series page last, because showSelected() uses one number
    // for this list, the stacked widget and the tooltip keys. The pages are created without a
    // parent; adding them to m_pages below gives them one.
    m_pageWidgets = {createHyperlinkPage(), createNotePage(),  createCellPage(),
                     createMergedPage(),    createChartPage(), createSeriesPage()};
    for (QWidget* p : std::as_const(m_pageWidgets))
        m_pages->addWidget(p);
    layout->addWidget(m_pages, 2);

    // refresh() clears the view and selects items itself. Without the test those changes would
    // call takeSelection() in the middle of the rebuild and overwrite the tree's selection.
    connect(m_view, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_showing)
            takeSelection();
    });
    connect(m_add, &QToolButton::clicked, this, [this] {
        if (m_view->selectedItems().isEmpty())
            return;
        // What is added depends on the tree's own selection, which takeSelection() keeps in step
        // with the view. The view is then rebuilt whole, which also shows whatever the tree has
        // selected after adding.
        m_tree.add();
        refresh();
    });
    connect(m_del, &QToolButton::clicked, this, [this] {
        // canDelete() is asked again here as well as in showSelected(), where it sets the button's
        // enabled state.
        if (m_view->selectedItems().isEmpty() || !m_tree.canDelete())
            return;
        m_tree.remove();
        refresh();
    });
    // Must come last: it needs the view, the pages and the loaders, and it shows the selection the
    // tree already holds.
    refresh();
}

// Builds a line edit for a whole number kept in `bits` bits. `field` is called at the moment of
// storing rather than now, so one edit serves whichever item is selected then. The value is
// committed on leaving the edit or on Enter, not at each keystroke, so a half-typed number is not
// stored.
QLineEdit* XlsExtensionsPage::wholeNumberEdit(QWidget* parent, const char* name, int bits,
                                              std::function<int&()> field)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->installEventFilter(new EnterFilter(e));
    connect(e, &QLineEdit::editingFinished, this, [this, e, bits, field] {
        // showSelected() disables the page while a folder is selected, and a folder has no item
        // that field() could refer to, so a disabled edit must not get as far as calling it.
        if (m_showing || !e->isEnabled())
            return;
        bool ok = false;
        // Spaces around the number are accepted. Text that is no number, is empty, or does not fit
        // 64 bits counts as 0.
        const qint64 typed = e->text().trimmed().toLongLong(&ok);
        const qint64 v = ok ? typed : 0;
        int stored = int(v);
        // Narrowing wraps instead of clamping. With 16 bits, 70000 becomes 4464 and -1 becomes
        // 65535; with 8 bits, 300 becomes 44. With 32 bits the value is just cut to an int, so
        // ordinary negative numbers survive.
        if (bits == 16)
            stored = int(quint16(v));
        else if (bits == 8)
            stored = int(quint8(v));
        field() = stored;
        // Shows what was really stored: "70000" turns into "4464" in a 16-bit edit, and " 7 " into
        // "7". Setting the text by code does not emit editingFinished, so this does not start the
        // handler again.
        if (QString::number(stored) != e->text())
            e->setText(QString::number(stored));
        // Column and row are part of a cell's caption in the view; for kinds whose caption does
        // not depend on a number the call changes nothing of note.
        updateCaption();
    });
    return e;
}

// Lays out the hyperlink page. Its numbers are stored on leaving the edit, its texts at each
// keystroke and its style on a click, and the loaders fill them all again when another hyperlink
// is shown.
QWidget* XlsExtensionsPage::createHyperlinkPage()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("tshXLSHyperlink"));
    auto* f = new QFormLayout(w);
    auto link = [this]() -> XlsHyperlink& { return *selectedItem<XlsHyperlink>(); };
    QLineEdit* col =
        wholeNumberEdit(w, "edXLSHyperlinkCol", 16, [link]() -> int& { return link().col; });
    QLineEdit* row =
        wholeNumberEdit(w, "edXLSHyperlinkRow", 16, [link]() -> int& { return link().row; });
    f->addRow(st("column"), col);
    f->addRow(st("row"), row);
    auto* styleBox = new QGroupBox(st("hyperlinkStyle"), w);
    styleBox->setObjectName(QStringLiteral("rgXLSHyperlinkStyle"));
    auto* sl = new QHBoxLayout(styleBox);
    auto* style = new QButtonGroup(styleBox);
    radio(styleBox, style, QStringLiteral("rgXLSHyperlinkStyle_0"), st("url"), 0, sl);
    radio(styleBox, style, QStringLiteral("rgXLSHyperlinkStyle_1"), st("localFile"), 1, sl);
    f->addRow(styleBox);
    // Makes one text row and binds it to a member of XlsHyperlink in both directions: the handler
    // writes the member and the loader reads it. The member pointer is copied into both, so
    // nothing refers to this function's locals later.
    auto text = [this, w, f](const char* name, const char* label, QString XlsHyperlink::*member) {
        auto* e = new QLineEdit(w);
        e->setObjectName(QLatin1String(name));
        f->addRow(st(label), e);
        connect(e, &QLineEdit::textChanged, this, [this, member](const QString& t) {
            // setText() in the loader emits textChanged too. Without this test, showing a
            // hyperlink would store its text again and redo the caption for every text loaded.
            if (m_showing)
                return;
            if (XlsHyperlink* h = selectedItem<XlsHyperlink>()) {
                h->*member = t;
                // The title is the node's caption, so the view follows while it is typed. The
                // target and the screen tip share this handler, and for them the caption comes out
                // the same.
                updateCaption();
            }
        });
        m_loaders << [this, e, member] {
            if (XlsHyperlink* h = selectedItem<XlsHyperlink>())
                e->setText(h->*member);
        };
    };
    text("edXLSHyperlinkTitle", "title", &XlsHyperlink::title);
    text("edXLSHyperlinkTarget", "target", &XlsHyperlink::target);
    text("edXLSHyperlinkScreenTip", "screenTip", &XlsHyperlink::screenTip);
    // idClicked comes from a click and not from setChecked(), so the loader cannot trigger it and
    // no m_showing test is needed.
    connect(style, &QButtonGroup::idClicked, this, [this](int id) {
        if (XlsHyperlink* h = selectedItem<XlsHyperlink>())
            h->style = XlsHyperlinkStyle(id);
    });
    // Loaders run whatever page is in front, so each one first asks whether the selected item is
    // its own type.
    m_loaders << [this, col, row, style] {
        if (XlsHyperlink* h = selectedItem<XlsHyperlink>()) {
            col->setText(QString::number(h->col));
            row->setText(QString::number(h->row));
            // The stored style must be one of the ids given above, since the button found for it
            // is used directly.
            style->button(int(h->style))->setChecked(true);
        }
    };
    return w;
}

// Lays out the note page. The controls work on the note's format in place, and one large loader at
// the end fills them and restores the enabled state of the gradient buttons.
QWidget* XlsExtensionsPage::createNotePage()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("tshXLSNote"));
    auto* v = new QVBoxLayout(w);
    auto* f = new QFormLayout;
    v->addLayout(f);
    auto note = [this]() -> XlsNote& { return *selectedItem<XlsNote>(); };
    QLineEdit* col =
        wholeNumberEdit(w, "edXLSNoteCol", 16, [note]() -> int& { return note().col; });
    QLineEdit* row =
        wholeNumberEdit(w, "edXLSNoteRow", 16, [note]() -> int& { return note().row; });
    f->addRow(st("column"), col);
    f->addRow(st("row"), row);
    auto* lines = new QPlainTextEdit(w);
    lines->setObjectName(QStringLiteral("mmXLSNoteLines"));
    f->addRow(st("text"), lines);
    connect(lines, &QPlainTextEdit::textChanged, this, [this, lines] {
        if (m_showing)
            return;
        // Each line of the edit becomes one entry, and the loader joins them again with the same
        // character. An emptied edit stores a list with one empty line, not an empty list.
        if (XlsNote* n = selectedItem<XlsNote>())
            n->lines = lines->toPlainText().split(QLatin1Char('\n'));
    });
    auto* fontName = new QComboBox(w);
    fontName->setObjectName(QStringLiteral("cbXLSNoteFont"));
    fontName->addItems(QFontDatabase::families());
    f->addRow(st("fontName"), fontName);
    connect(fontName, &QComboBox::textActivated, this, [this](const QString& t) {
        if (XlsNote* n = selectedItem<XlsNote>())
            n->format.font.name = t;
    });
    auto* fontSize = new QLineEdit(w);
    fontSize->setObjectName(QStringLiteral("cbXLSNoteFontSize"));
    f->addRow(st("fontSize"), fontSize);
    // Kept apart from wholeNumberEdit() because the fallback differs: text that is no number, or
    // too large for an int, gives size 8 instead of 0, and a valid number is not narrowed. "abc"
    // is stored and shown as 8.
    connect(fontSize, &QLineEdit::editingFinished, this, [this, fontSize] {
        XlsNote* n = selectedItem<XlsNote>();
        if (m_showing || !n)
            return;
        bool ok = false;
        const int size = fontSize->text().trimmed().toInt(&ok);
        n->format.font.size = ok ? size : 8;
        if (QString::number(n->format.font.size) != fontSize->text())
            fontSize->setText(QString::number(n->format.font.size));
    });
    auto* fontColor = new QToolButton(w);
    fontColor->setObjectName(QStringLiteral("bXLSNoteFontColor"));
    f->addRow(st("fontColor"), fontColor);
    connect(fontColor, &QToolButton::clicked, this, [this] {
        XlsNote* n = selectedItem<XlsNote>();
        if (!n)
            return;
        // A cancelled window returns the colour passed in, so the comparison below covers both
        // cancelling and choosing the same colour.
        const XlsColor c = m_choosePalette(n->format.font.color, this);
        if (c != n->format.font.color) {
            n->format.font.color = c;
            // Runs the loaders again so that the button's icon takes the new colour.
            showSelected();
        }
    });
    auto* flags = new QHBoxLayout;
    const std::tuple<const char*, const char*, bool XlsFont::*> bits[] = {
        {"bXLSNoteFontBold", "bold", &XlsFont::bold},
        {"bXLSNoteFontItalic", "italic", &XlsFont::italic},
        {"bXLSNoteFontStrikeOut", "strikeOut", &XlsFont::strikeOut}};
    // Keeps each button with its font flag so that the loader can set them in one loop.
    QList<std::pair<QToolButton*, bool XlsFont::*>> flagButtons;
    for (const auto& [name, text, member] : bits) {
        auto* b = new QToolButton(w);
        b->setObjectName(QLatin1String(name));
        b->setText(st(text));
        b->setCheckable(true);
        flags->addWidget(b);
        flagButtons.append({b, member});
        // The init capture copies the member pointer out of the structured binding, whose array is
        // gone by the time of a click.
        connect(b, &QToolButton::clicked, this, [this, member = member](bool on) {
            if (XlsNote* n = selectedItem<XlsNote>())
                n->format.font.*member = on;
        });
    }
    // Underline and horizontal buttons: one of a group down or none; vertical: one down.
    auto group = [this, w, flags](QList<QToolButton*>& buttons, const char* prefix,
                                  const QList<const char*>& texts, bool oneDown,
                                  std::function<void(XlsNoteFormat&, int, bool)> store) {
        // The buttons are named by prefix and position, and the position `i` is also what `store`
        // turns into an enum value. The order of `texts` is therefore part of the stored meaning.
        for (int i = 0; i < texts.size(); ++i) {
            auto* b = new QToolButton(w);
            b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(i));
            b->setText(st(texts[i]));
            b->setCheckable(true);
            flags->addWidget(b);
            buttons << b;
            // `buttons` is captured by reference on purpose: at this point it holds just the
            // buttons made so far, and at a click it must hold the whole group. The list has to
            // live as long as the page, which is why the callers pass elements of m_noteButtons.
            connect(b, &QToolButton::clicked, this,
                    [this, &buttons, b, i, oneDown, store](bool down) {
                        // A click on the button that is down has already released it. Where one
                        // must stay down it is pressed again and nothing is stored, as the value
                        // has not changed. setChecked() does not emit clicked, so the handler is
                        // not entered twice.
                        if (oneDown && !down) {
                            b->setChecked(true);
                            return;
                        }
                        // The others are released by hand, because an exclusive button group would
                        // not allow the state with none down that underline and horizontal
                        // alignment need.
                        for (QToolButton* other : std::as_const(buttons))
                            if (other != b)
                                other->setChecked(false);
                        if (XlsNote* n = selectedItem<XlsNote>())
                            store(n->format, i, down);
                    });
        }
    };
    // Button order: single, single accounting, double, double accounting.
    static const XlsFontUnderline kUnderline[] = {
        XlsFontUnderline::Single, XlsFontUnderline::SingleAccounting, XlsFontUnderline::Double,
        XlsFontUnderline::DoubleAccounting};
    // Pressing the third button (i = 2) stores Double; releasing it stores None, for which there
    // is no button.
    group(m_noteButtons[0], "bXLSNoteUnderline",
          {"underlineSingle", "underlineSingleAccounting", "underlineDouble",
           "underlineDoubleAccounting"},
          false, [](XlsNoteFormat& nf, int i, bool down) {
              nf.font.underline = down ? kUnderline[i] : XlsFontUnderline::None;
          });
    // The buttons stand for the enum values 1 to 4, hence i + 1: "center" is i = 1 and stores
    // value 2. Releasing the button stores General, which has no button.
    group(m_noteButtons[1], "bXLSNoteHorizontal", {"left", "center", "right", "fillAlign"}, false,
          [](XlsNoteFormat& nf, int i, bool down) {
              nf.alignment.horizontal =
                  down ? XlsHorizontalAlignment(i + 1) : XlsHorizontalAlignment::General;
          });
    // Here button and enum value agree without an offset, 0 to 2. No button stands for an unset
    // state, so one stays down.
    group(m_noteButtons[2], "bXLSNoteVertical", {"top", "center", "bottom"}, true,
          [](XlsNoteFormat& nf, int i, bool) { nf.alignment.vertical = XlsVerticalAlignment(i); });
    flags->addStretch();
    f->addRow(flags);

    auto* orientationBox = new QGroupBox(st("orientation"), w);
    orientationBox->setObjectName(QStringLiteral("rgXLSNoteOrientation"));
    auto* ol = new QHBoxLayout(orientationBox);
    auto* orientation = new QButtonGroup(orientationBox);
    // The position in this list is the button id and the stored XlsOrientation value, so texts
    // cannot be reordered alone.
    const char* orientations[] = {"noRotation", "topToBottom", "counterClockwise", "clockwise"};
    for (int i = 0; i < 4; ++i)
        radio(orientationBox, orientation, QStringLiteral("rgXLSNoteOrientation_%1").arg(i),
              st(orientations[i]), i, ol);
    v->addWidget(orientationBox);
    connect(orientation, &QButtonGroup::idClicked, this, [this](int id) {
        if (XlsNote* n = selectedItem<XlsNote>())
            n->format.orientation = XlsOrientation(id);
    });

    auto* fillBox = new QGroupBox(st("fill"), w);
    auto* fl = new QVBoxLayout(fillBox);
    auto* fillRow = new QHBoxLayout;
    fl->addLayout(fillRow);
    // Solid must be 0 and gradient 1, because the id is cast to XlsNoteFillType and the loader
    // looks the button up by that value.
    auto* fillType = new QButtonGroup(fillBox);
    radio(fillBox, fillType, QStringLiteral("rbXLSNoteSolid"), st("solid"), 0, fillRow);
    radio(fillBox, fillType, QStringLiteral("rbXLSNoteGradient"), st("gradient"), 1, fillRow);
    auto* kindsRow = new QHBoxLayout;
    fl->addLayout(kindsRow);
    // Both sets of radio buttons share one parent, and Qt would make them exclude each other.
    // Separate groups keep the choice of fill type independent of the choice of gradient.
    auto* kinds = new QButtonGroup(fillBox);
    const char* kindNames[] = {"rbXLSNoteGradientHorizontal", "rbXLSNoteGradientVertical",
                               "rbXLSNoteGradientDiagonalUp", "rbXLSNoteGradientDiagonalDown",
                               "rbXLSNoteGradientFromCorner", "rbXLSNoteGradientFromCenter"};
    const char* kindTexts[] = {"horizontal",   "vertical",   "diagonalUp",
                               "diagonalDown", "fromCorner", "fromCenter"};
    for (int i = 0; i < 6; ++i)
        m_gradientKinds << radio(fillBox, kinds, QLatin1String(kindNames[i]), st(kindTexts[i]), i,
                                 kindsRow);
    auto* colorsRow = new QHBoxLayout;
    fl->addLayout(colorsRow);
    // Makes a button for one of the note's screen colours. These are free RGB colours, unlike the
    // font colour, which is a palette entry, so they go through m_chooseColor and the noteColor()
    // conversions.
    auto colorButton = [this, fillBox, colorsRow](const char* name, const char* text,
                                                  quint32 XlsNoteFormat::*member) {
        auto* b = new QToolButton(fillBox);
        b->setObjectName(QLatin1String(name));
        b->setText(st(text));
        colorsRow->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, member] {
            XlsNote* n = selectedItem<XlsNote>();
            if (!n)
                return;
            const std::optional<QColor> c = m_chooseColor(noteColor(n->format.*member));
            // No value means the window was cancelled. The colours are compared in stored form,
            // where alpha plays no part. The button shows just its text, so there is nothing to
            // redraw.
            if (c && noteColorValue(*c) != n->format.*member)
                n->format.*member = noteColorValue(*c);
        });
    };
    colorButton("bXLSNoteBackgroundColor", "background", &XlsNoteFormat::backgroundColor);
    colorButton("bXLSNoteForegroundColor", "foreground", &XlsNoteFormat::foregroundColor);
    colorsRow->addStretch();
    m_transparencyLabel = new QLabel(fillBox);
    m_transparencyLabel->setObjectName(QStringLiteral("laXLSNoteTransparency"));
    auto* transparency = new QSlider(Qt::Horizontal, fillBox);
    transparency->setObjectName(QStringLiteral("trXLSNoteTransparency"));
    transparency->setRange(0, 100);
    fl->addWidget(m_transparencyLabel);
    fl->addWidget(transparency);
    v->addWidget(fillBox);
    v->addStretch();
    // A value of 35 is shown as the translated word followed by " - 35%".
    auto showTransparency = [this](int value) {
        m_transparencyLabel->setText(st("transparency") + QStringLiteral(" - %1%").arg(value));
    };
    connect(transparency, &QSlider::valueChanged, this, [this, showTransparency](int value) {
        // The label follows the slider even while a note is being loaded; the test after it holds
        // back just the storing.
        showTransparency(value);
        if (m_showing)
            return;
        if (XlsNote* n = selectedItem<XlsNote>())
            n->format.transparency = value;
    });
    // Disabling leaves the gradient chosen in the note alone, so it is there again when the fill
    // returns to gradient.
    auto enableKinds = [this](bool gradient) {
        for (QRadioButton* rb : std::as_const(m_gradientKinds))
            rb->setEnabled(gradient);
    };
    connect(fillType, &QButtonGroup::idClicked, this, [this, enableKinds](int id) {
        if (XlsNote* n = selectedItem<XlsNote>())
            n->format.fillType = XlsNoteFillType(id);
        enableKinds(id == 1);
    });
    connect(kinds, &QButtonGroup::idClicked, this, [this](int id) {
        if (XlsNote* n = selectedItem<XlsNote>())
            n->format.gradient = XlsNoteGradient(id);
    });
    // The widget pointers and small helpers are captured by value, because this runs long after
    // the function has returned.
    m_loaders << [=, this] {
        XlsNote* n = selectedItem<XlsNote>();
        if (!n)
            return;
        const XlsNoteFormat& nf = n->format;
        col->setText(QString::number(n->col));
        row->setText(QString::number(n->row));
        lines->setPlainText(n->lines.join(QLatin1Char('\n')));
        // The font is matched without regard to case. One that is not installed gives index -1 and
        // an empty box, while the note keeps its font name, since the box stores on a user's
        // choice alone.
        fontName->setCurrentIndex(fontName->findText(nf.font.name, Qt::MatchFixedString));
        fontSize->setText(QString::number(nf.font.size));
        for (const auto& [b, member] : flagButtons)
            b->setChecked(nf.font.*member);
        // At most one button matches. For None no button matches, so the whole group is released,
        // as it should be.
        for (int i = 0; i < 4; ++i)
            m_noteButtons[0][i]->setChecked(nf.font.underline == kUnderline[i]);
        for (int i = 0; i < 4; ++i)
            m_noteButtons[1][i]->setChecked(int(nf.alignment.horizontal) == i + 1);
        for (int i = 0; i < 3; ++i)
            m_noteButtons[2][i]->setChecked(int(nf.alignment.vertical) == i);
        fontColor->setIcon([&nf] {
            QPixmap pm(16, 16);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            paintPaletteSwatch(p, pm.rect(), int(nf.font.color));
            return QIcon(pm);
        }());
        orientation->button(int(nf.orientation))->setChecked(true);
        fillType->button(int(nf.fillType))->setChecked(true);
        kinds->button(int(nf.gradient))->setChecked(true);
        // Checking the button above does not emit idClicked, so the gradient buttons have to be
        // enabled or disabled here.
        enableKinds(nf.fillType == XlsNoteFillType::Gradient);
        transparency->setValue(nf.transparency);
        // Called besides setValue() because the slider emits nothing when its value does not
        // change. Without it the label would stay empty for a first note whose transparency equals
        // the slider's starting value.
        showTransparency(nf.transparency);
    };
    return w;
}

// Lays out the cell page: a tab for position, type, value and format texts, with m_cellSample as a
// layout kept below the tabs. The two format edits are enabled according to the cell's type.
QWidget* XlsExtensionsPage::createCellPage()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("tshXLSCell"));
    auto* v = new QVBoxLayout(w);
    m_cellTabs = new QTabWidget(w);
    m_cellTabs->setObjectName(QStringLiteral("pcXLSCells"));
    v->addWidget(m_cellTabs);
    m_cellSample = new QVBoxLayout;
    v->addLayout(m_cellSample);
    v->addStretch();
    auto* base = new QWidget;
    base->setObjectName(QStringLiteral("tshXLSCellBase"));
    auto* f = new QFormLayout(base);
    auto cell = [this]() -> XlsCell& { return *selectedItem<XlsCell>(); };
    QLineEdit* col =
        wholeNumberEdit(base, "edXLSCellCol", 16, [cell]() -> int& { return cell().col; });
    QLineEdit* row =
        wholeNumberEdit(base, "edXLSCellRow", 16, [cell]() -> int& { return cell().row; });
    f->addRow(st("column"), col);
    f->addRow(st("row"), row);
    auto* type = new QComboBox(base);
    type->setObjectName(QStringLiteral("cbXLSCellType"));
    // One translated text holds the names, separated by "|". Their positions are the XlsCellType
    // values, so a translation must keep their number and order.
    type->addItems(st("cellTypes").split(QLatin1Char('|')));
    f->addRow(st("cellType"), type);
    auto* value = new QLineEdit(base);
    value->setObjectName(QStringLiteral("edXLSCellValue"));
    // The edit takes a text whole (its own limit would cut a pasted one in silence): the
    // workbook refuses one that no cell holds, saying so.
    value->setMaxLength(std::numeric_limits<int>::max());
    f->addRow(st("value"), value);
    m_cellDateFormat = new QLineEdit(base);
    m_cellDateFormat->setObjectName(QStringLiteral("edXLSCellDateTimeFormat"));
    f->addRow(st("dateTimeFormat"), m_cellDateFormat);
    m_cellNumericFormat = new QLineEdit(base);
    m_cellNumericFormat->setObjectName(QStringLiteral("edXLSCellNumericFormat"));
    f->addRow(st("numericFormat"), m_cellNumericFormat);
    m_cellTabs->addTab(base, st("base"));
    // The date format applies to DateTime cells and the numeric format to Numeric ones; for other
    // types both edits are disabled, but their texts stay stored.
    auto enableFormats = [this](XlsCellType t) {
        m_cellDateFormat->setEnabled(t == XlsCellType::DateTime);
        m_cellNumericFormat->setEnabled(t == XlsCellType::Numeric);
    };
    connect(type, &QComboBox::activated, this, [this, enableFormats](int index) {
        XlsCell* c = selectedItem<XlsCell>();
        if (m_showing || !c || index < 0)
            return;
        c->setCellType(XlsCellType(index));
        // The enabled state follows the type the cell reports after the change rather than the
        // index clicked.
        enableFormats(c->cellType());
    });
    connect(value, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The loader shows the value as text. Without this test, merely selecting a cell would
        // pass that text back through setValue().
        if (m_showing)
            return;
        if (XlsCell* c = selectedItem<XlsCell>())
            c->setValue(t);
    });
    connect(m_cellDateFormat, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (XlsCell* c = selectedItem<XlsCell>(); c && !m_showing)
            c->dateTimeFormat = t;
    });
    connect(m_cellNumericFormat, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (XlsCell* c = selectedItem<XlsCell>(); c && !m_showing)
            c->numericFormat = t;
    });
    m_loaders << [=, this] {
        XlsCell* c = selectedItem<XlsCell>();
        if (!c)
            return;
        col->setText(QString::number(c->col));
        row->setText(QString::number(c->row));
        // setCurrentIndex() does not emit activated, so loading the type does not call
        // setCellType().
        type->setCurrentIndex(int(c->cellType()));
        value->setText(c->value().toString());
        m_cellDateFormat->setText(c->dateTimeFormat);
        m_cellNumericFormat->setText(c->numericFormat);
        enableFormats(c->cellType());
    };
    return w;
}

// Lays out the merged range page from a table of its four bounds. One loop makes the edit, its
// storing and its loader for each bound, tied together by a member pointer.
QWidget* XlsExtensionsPage::createMergedPage()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("tshXLSMergedCells"));
    auto* f = new QFormLayout(w);
    auto merged = [this]() -> XlsMergedCells& { return *selectedItem<XlsMergedCells>(); };
    const std::tuple<const char*, const char*, int XlsMergedCells::*> bounds[] = {
        {"edXLSMergedCellsFirstCol", "firstColumn", &XlsMergedCells::firstCol},
        {"edXLSMergedCellsFirstRow", "firstRow", &XlsMergedCells::firstRow},
        {"edXLSMergedCellsLastCol", "lastColumn", &XlsMergedCells::lastCol},
        {"edXLSMergedCellsLastRow", "lastRow", &XlsMergedCells::lastRow},
    };
    for (const auto& [name, label, member] : bounds) {
        QLineEdit* e = wholeNumberEdit(
            w, name, 16, [merged, member = member]() -> int& { return merged().*member; });
        f->addRow(st(label), e);
        m_loaders << [this, e, member = member] {
            if (XlsMergedCells* m = selectedItem<XlsMergedCells>())
                e->setText(QString::number(m->*member));
        };
    }
    return w;
}

// Lays out the chart page. Position and category labels each offer two ways of giving them; both
// sets of values stay stored, and the type chosen decides which set of edits is enabled.
QWidget* XlsExtensionsPage::createChartPage()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("tshXLSChart"));
    auto* v = new QVBoxLayout(w);
    auto* f = new QFormLayout;
    v->addLayout(f);
    // A chart edit left after another kind of node was selected stores nowhere.
    auto chart = [this]() -> XlsChart& {
        // The spare chart is static so that the reference returned stays valid. Its values do not
        // reach the edits on loading, because the loaders test selectedChart() first.
        static XlsChart none;
        XlsChart* c = selectedChart();
        return c ? *c : none;
    };
    auto* title = new QLineEdit(w);
    title->setObjectName(QStringLiteral("edXLSChartTitle"));
    f->addRow(st("title"), title);
    connect(title, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The node keeps its caption.
        if (XlsChart* c = selectedChart(); c && !m_showing)
            c->title = t;
    });
    auto* style = new QComboBox(w);
    style->setObjectName(QStringLiteral("cbXLSChartStyle"));
    style->addItems(st("chartStyles").split(QLatin1Char('|')));
    f->addRow(st("chartStyle"), style);
    connect(style, &QComboBox::activated, this, [this](int index) {
        // The index is checked against the number of styles because the list comes from a
        // translated text, which could hold more names than there are styles.
        if (XlsChart* c = selectedChart(); c && index >= 0 && index < kXlsChartStyleCount)
            c->style = XlsChartStyle(index);
    });

    // Position: beside the data (auto) or over fixed cells (custom).
    auto* positionBox = new QGroupBox(st("position"), w);
    positionBox->setObjectName(QStringLiteral("gbXLSChartPosition"));
    auto* pl = new QVBoxLayout(positionBox);
    auto* typeRow = new QHBoxLayout;
    pl->addLayout(typeRow);
    auto* positionType = new QButtonGroup(positionBox);
    radio(positionBox, positionType, QStringLiteral("rbXLSChartPositionAuto"), st("positionAuto"),
          0, typeRow);
    radio(positionBox, positionType, QStringLiteral("rbXLSChartPositionCustom"),
          st("positionCustom"), 1, typeRow);
    typeRow->addStretch();
    auto* placementBox = new QGroupBox(st("placement"), positionBox);
    placementBox->setObjectName(QStringLiteral("rgXLSChartPlacement"));
    auto* placementRow = new QHBoxLayout(placementBox);
    auto* placement = new QButtonGroup(placementBox);
    radio(placementBox, placement, QStringLiteral("rgXLSChartPlacement_0"), st("bottom"), 0,
          placementRow);
    radio(placementBox, placement, QStringLiteral("rgXLSChartPlacement_1"), st("right"), 1,
          placementRow);
    pl->addWidget(placementBox);
    auto* grid = new QFormLayout;
    pl->addLayout(grid);
    using Field = std::function<int&()>;
    // One row of the tables below: object name, label key, width for wholeNumberEdit() and access
    // to the stored number.
    struct NumberField
    {
        const char* name;
        const char* label;
        int bits;
        Field field;
    };
    // Sizes and offsets keep the full int, so values above 65535 and below zero are stored as
    // typed.
    const NumberField autoFields[] = {
        {"edXLSChartPositionLeft", "chartLeft", 32,
         [chart]() -> int& { return chart().position.autoPosition.left; }},
        {"edXLSChartPositionTop", "chartTop", 32,
         [chart]() -> int& { return chart().position.autoPosition.top; }},
        {"edXLSChartPositionHeight", "chartHeight", 32,
         [chart]() -> int& { return chart().position.autoPosition.height; }},
        {"edXLSChartPositionWidth", "chartWidth", 32,
         [chart]() -> int& { return chart().position.autoPosition.width; }},
    };
    // Columns (x) keep 8 bits and rows (y) 16: typing 256 stores 0 as a column but 256 as a row.
    const NumberField customFields[] = {
        {"edXLSChartPositionX1", "x1", 8,
         [chart]() -> int& { return chart().position.customPosition.x1; }},
        {"edXLSChartPositionY1", "y1", 16,
         [chart]() -> int& { return chart().position.customPosition.y1; }},
        {"edXLSChartPositionX2", "x2", 8,
         [chart]() -> int& { return chart().position.customPosition.x2; }},
        {"edXLSChartPositionY2", "y2", 16,
         [chart]() -> int& { return chart().position.customPosition.y2; }},
    };
    // The same widths as for the custom position: 8 bits for columns, 16 for rows.
    const NumberField categoryFields[] = {
        {"edXLSChartCategoryLabelCol1", "col1", 8,
         [chart]() -> int& { return chart().categoryLabels.col1; }},
        {"edXLSChartCategoryLabelRow1", "row1", 16,
         [chart]() -> int& { return chart().categoryLabels.row1; }},
        {"edXLSChartCategoryLabelCol2", "col2", 8,
         [chart]() -> int& { return chart().categoryLabels.col2; }},
        {"edXLSChartCategoryLabelRow2", "row2", 16,
         [chart]() -> int& { return chart().categoryLabels.row2; }},
    };
    // Each edit shows its field when a chart is shown.
    auto numbers = [this, w](const auto& fields, QFormLayout* into) {
        // The edits are returned so that the caller can enable or disable the whole set with the
        // type it belongs to.
        QList<QWidget*> edits;
        for (const NumberField& nf : fields) {
            QLineEdit* e = wholeNumberEdit(w, nf.name, nf.bits, nf.field);
            into->addRow(st(nf.label), e);
            edits << e;
            // The access function is copied, since the table it comes from is local to the
            // function. Testing the chart first keeps the spare chart's numbers out of the edits.
            m_loaders << [this, e, field = nf.field] {
                if (selectedChart())
                    e->setText(QString::number(field()));
            };
        }
        return edits;
    };
    QList<QWidget*> autoControls = numbers(autoFields, grid);
    // The placement belongs to the automatic position, so its box is switched together with those
    // edits.
    autoControls << placementBox;
    const QList<QWidget*> customControls = numbers(customFields, grid);
    v->addWidget(positionBox);
    // Holds copies of both lists, so the click handler and the loader can share it after this
    // function has returned.
    auto enablePosition = [autoControls, customControls](XlsChartPositionType t) {
        for (QWidget* c : autoControls)
            c->setEnabled(t == XlsChartPositionType::Auto);
        for (QWidget* c : customControls)
            c->setEnabled(t == XlsChartPositionType::Custom);
    };
    connect(positionType, &QButtonGroup::idClicked, this, [this, enablePosition](int id) {
        XlsChart* c = selectedChart();
        if (!c)
            return;
        c->position.positionType = XlsChartPositionType(id);
        enablePosition(c->position.positionType);
    });
    connect(placement, &QButtonGroup::idClicked, this, [this](int id) {
        if (XlsChart* c = selectedChart())
            c->position.autoPosition.placement = XlsChartPlacement(id);
    });

    // Category labels: the rows of a column, or a fixed range.
    auto* categoryBox = new QGroupBox(st("categoryLabels"), w);
    categoryBox->setObjectName(QStringLiteral("gbXLSChartCategoryLabels"));
    auto* cl = new QVBoxLayout(categoryBox);
    auto* categoryRow = new QHBoxLayout;
    cl->addLayout(categoryRow);
    auto* categoryType = new QButtonGroup(categoryBox);
    radio(categoryBox, categoryType, QStringLiteral("rbXLSChartCategoryLabelColumn"),
          st("rangeColumn"), 0, categoryRow);
    m_categoryColumn = new QComboBox(categoryBox);
    m_categoryColumn->setObjectName(QStringLiteral("cbXLSChartCategoryLabelColumn"));
    categoryRow->addWidget(m_categoryColumn, 1);
    radio(categoryBox, categoryType, QStringLiteral("rbXLSChartCategoryLabelCustom"),
          st("rangeCustom"), 1, categoryRow);
    auto* categoryGrid = new QFormLayout;
    cl->addLayout(categoryGrid);
    const QList<QWidget*> categoryRange = numbers(categoryFields, categoryGrid);
    v->addWidget(categoryBox);
    // The column box and the four range edits exclude each other: Column enables the box, Custom
    // the edits.
    auto enableCategories = [this, categoryRange](XlsRangeType t) {
        m_categoryColumn->setEnabled(t == XlsRangeType::Column);
        for (QWidget* c : categoryRange)
            c->setEnabled(t == XlsRangeType::Custom);
    };
    connect(categoryType, &QButtonGroup::idClicked, this, [this, enableCategories](int id) {
        XlsChart* c = selectedChart();
        if (!c)
            return;
        c->categoryLabelsType = XlsRangeType(id);
        enableCategories(c->categoryLabelsType);
    });
    // Stores the column by name, not by position, so the choice survives a new list from
    // setColumnNames().
    connect(m_categoryColumn, &QComboBox::textActivated, this, [this](const QString& t) {
        if (XlsChart* c = selectedChart())
            c->categoryLabelsColumn = t;
    });

    auto* legendBox = new QGroupBox(st("legendPosition"), w);
    legendBox->setObjectName(QStringLiteral("rgXLSChartLegendPosition"));
    auto* ll = new QHBoxLayout(legendBox);
    auto* legend = new QButtonGroup(legendBox);
    // In the order of the XlsChartLegendPlacement values, since the position becomes the button id
    // that is stored and looked up.
    const char* legendTexts[] = {"bottom", "legendCorner", "top", "right", "left"};
    for (int i = 0; i < 5; ++i)
        radio(legendBox, legend, QStringLiteral("rgXLSChartLegendPosition_%1").arg(i),
              st(legendTexts[i]), i, ll);
    v->addWidget(legendBox);
    connect(legend, &QButtonGroup::idClicked, this, [this](int id) {
        if (XlsChart* c = selectedChart())
            c->legendPlacement = XlsChartLegendPlacement(id);
    });
    auto* flags = new QHBoxLayout;
    auto* showLegend = new QCheckBox(st("showLegend"), w);
    showLegend->setObjectName(QStringLiteral("chXLSChartShowLegend"));
    auto* autoColor = new QCheckBox(st("autoColor"), w);
    autoColor->setObjectName(QStringLiteral("chXLSChartAutoColor"));
    flags->addWidget(showLegend);
    flags->addWidget(autoColor);
    flags->addStretch();
    v->addLayout(flags);
    v->addStretch();
    // `clicked` is used instead of `toggled` because setChecked() in the loader emits the latter
    // but not the former.
    connect(showLegend, &QCheckBox::clicked, this, [this](bool on) {
        if (XlsChart* c = selectedChart())
            c->showLegend = on;
    });
    connect(autoColor, &QCheckBox::clicked, this, [this](bool on) {
        if (XlsChart* c = selectedChart())
            c->autoColor = on;
    });

    // The numbers are loaded by the loaders made in numbers(); this one covers the other controls.
    m_loaders << [=, this] {
        XlsChart* c = selectedChart();
        if (!c)
            return;
        title->setText(c->title);
        style->setCurrentIndex(int(c->style));
        positionType->button(int(c->position.positionType))->setChecked(true);
        placement->button(int(c->position.autoPosition.placement))->setChecked(true);
        categoryType->button(int(c->categoryLabelsType))->setChecked(true);
        // A column missing from the list gives -1 and shows an empty box; the chart keeps the
        // stored name.
        m_categoryColumn->setCurrentIndex(m_categoryColumn->findText(c->categoryLabelsColumn));
        legend->button(int(c->legendPlacement))->setChecked(true);
        showLegend->setChecked(c->showLegend);
        autoColor->setChecked(c->autoColor);
        // setChecked() does not emit idClicked, so both enabled states are set by hand after
        // loading.
        enableCategories(c->categoryLabelsType);
        enablePosition(c->position.positionType);
    };
    return w;
}

// Lays out the series page. A series lives inside its chart's node, so the handlers ask the tree
// for selectedSeries() instead of using selectedItem().
QWidget* XlsExtensionsPage::createSeriesPage()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("tshXLSSeries"));
    auto* v = new QVBoxLayout(w);
    auto* f = new QFormLayout;
    v->addLayout(f);
    auto* title = new QLineEdit(w);
    title->setObjectName(QStringLiteral("edXLSSeriesTitle"));
    f->addRow(st("title"), title);
    connect(title, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The node keeps its caption.
        if (XlsChartSeries* s = m_tree.selectedSeries(); s && !m_showing)
            s->title = t;
    });
    auto* color = new QToolButton(w);
    color->setObjectName(QStringLiteral("bXLSSeriesColor"));
    f->addRow(st("seriesColor"), color);
    connect(color, &QToolButton::clicked, this, [this, color] {
        XlsChartSeries* s = m_tree.selectedSeries();
        if (!s)
            return;
        const XlsColor c = m_choosePalette(s->color, this);
        if (c != s->color) {
            s->color = c;
            // Only the icon depends on the colour, so it is replaced directly without running the
            // loaders again.
            color->setIcon(paletteIcon(c));
        }
    });

    auto* rangeBox = new QGroupBox(st("dataRange"), w);
    rangeBox->setObjectName(QStringLiteral("gbXLSSeriesDataRange"));
    auto* rl = new QVBoxLayout(rangeBox);
    auto* typeRow = new QHBoxLayout;
    rl->addLayout(typeRow);
    auto* rangeType = new QButtonGroup(rangeBox);
    radio(rangeBox, rangeType, QStringLiteral("rbXLSSeriesDataRangeColumn"), st("rangeColumn"), 0,
          typeRow);
    m_seriesColumn = new QComboBox(rangeBox);
    m_seriesColumn->setObjectName(QStringLiteral("cbXLSSeriesColumn"));
    typeRow->addWidget(m_seriesColumn, 1);
    radio(rangeBox, rangeType, QStringLiteral("rbXLSSeriesDataRangeCustom"), st("rangeCustom"), 1,
          typeRow);
    auto* grid = new QFormLayout;
    rl->addLayout(grid);
    // As on the chart page, an edit left when no series is selected writes to a spare object, and
    // the loaders do not read from it.
    auto series = [this]() -> XlsChartSeries& {
        static XlsChartSeries none;
        XlsChartSeries* s = m_tree.selectedSeries();
        return s ? *s : none;
    };
    // The widths match the chart's ranges: 8 bits for columns, so 256 wraps to 0, and 16 for rows.
    const std::tuple<const char*, const char*, int, int XlsDataRange::*> bounds[] = {
        {"edXLSSeriesCol1", "col1", 8, &XlsDataRange::col1},
        {"edXLSSeriesRow1", "row1", 16, &XlsDataRange::row1},
        {"edXLSSeriesCol2", "col2", 8, &XlsDataRange::col2},
        {"edXLSSeriesRow2", "row2", 16, &XlsDataRange::row2},
    };
    QList<QWidget*> rangeEdits;
    for (const auto& [name, label, bits, member] : bounds) {
        QLineEdit* e = wholeNumberEdit(rangeBox, name, bits, [series, member = member]() -> int& {
            return series().dataRange.*member;
        });
        grid->addRow(st(label), e);
        rangeEdits << e;
        m_loaders << [this, e, member = member] {
            if (XlsChartSeries* s = m_tree.selectedSeries())
                e->setText(QString::number(s->dataRange.*member));
        };
    }
    v->addWidget(rangeBox);
    v->addStretch();
    // A column and a custom range exclude each other. Switching changes what can be edited, while
    // the stored column name and range both stay.
    auto enableRange = [this, rangeEdits](XlsRangeType t) {
        m_seriesColumn->setEnabled(t == XlsRangeType::Column);
        for (QWidget* e : rangeEdits)
            e->setEnabled(t == XlsRangeType::Custom);
    };
    connect(rangeType, &QButtonGroup::idClicked, this, [this, enableRange](int id) {
        XlsChartSeries* s = m_tree.selectedSeries();
        if (!s)
            return;
        s->dataRangeType = XlsRangeType(id);
        enableRange(s->dataRangeType);
    });
    connect(m_seriesColumn, &QComboBox::textActivated, this, [this, enableRange](const QString& t) {
        XlsChartSeries* s = m_tree.selectedSeries();
        if (!s)
            return;
        // Choosing a column stores its name and leaves the range type as it was.
        s->dataColumn = t;
        enableRange(s->dataRangeType);
    });
    // The four range numbers have their own loaders above; this one fills the rest and then sets
    // the enabled state, which checking a button by code does not do.
    m_loaders << [=, this] {
        XlsChartSeries* s = m_tree.selectedSeries();
        if (!s)
            return;
        title->setText(s->title);
        color->setIcon(paletteIcon(s->color));
        rangeType->button(int(s->dataRangeType))->setChecked(true);
        m_seriesColumn->setCurrentIndex(m_seriesColumn->findText(s->dataColumn));
        enableRange(s->dataRangeType);
    };
    return w;
}

// Rebuilds the view from the tree and selects the item that matches the tree's selection. Call it
// after nodes were added or removed, since the items carry node indices that would otherwise be
// out of date.
void XlsExtensionsPage::refresh()
{
    // Clearing the view and selecting items emit itemSelectionChanged; the flag keeps
    // takeSelection() from running on a half-built view.
    m_showing = true;
    m_view->clear();
    const XlsExtensionTree::Selection sel = m_tree.selection();
    QTreeWidgetItem* selected = nullptr;
    // Stores the three numbers from which takeSelection() restores a selection. Without a parent
    // it makes a folder, which the caller has to add to the view.
    auto node = [](QTreeWidgetItem* parent, const QString& caption, int kind, int index,
                   int series) {
        auto* item = parent ? new QTreeWidgetItem(parent, {caption}) : new QTreeWidgetItem;
        item->setText(0, caption);
        item->setData(0, Qt::UserRole, kind);
        item->setData(0, Qt::UserRole + 1, index);
        item->setData(0, kSeriesRole, series);
        return item;
    };
    for (const Kind k : kFolderOrder) {
        // Index -1 marks the folder itself, as opposed to a node inside it.
        QTreeWidgetItem* folder =
            node(nullptr, st(kFolderKeys[k]), k, -1, XlsExtensionTree::kChartNode);
        // Added before its children are made, because setExpanded() has no effect on an item that
        // is not in a view yet.
        m_view->addTopLevelItem(folder);
        const auto& nodes = m_tree.nodes(k);
        for (int i = 0; i < nodes.size(); ++i) {
            QTreeWidgetItem* item =
                node(folder, nodes[i].caption, k, i, XlsExtensionTree::kChartNode);
            if (sel.kind == k && sel.index == i && sel.series == XlsExtensionTree::kChartNode)
                selected = item;
            if (k != Kind::Charts)
                continue;
            // A chart holds the folder of its series.
            QTreeWidgetItem* seriesFolder =
                node(item, st("series"), k, i, XlsExtensionTree::kSeriesFolder);
            const auto& chart = std::get<XlsChart>(nodes[i].item);
            for (int s = 0; s < chart.series.size(); ++s) {
                QTreeWidgetItem* one =
                    node(seriesFolder, XlsExtensionTree::seriesCaption(nodes[i], s), k, i, s);
                if (sel.kind == k && sel.index == i && sel.series == s)
                    selected = one;
            }
            if (sel.kind == k && sel.index == i && sel.series == XlsExtensionTree::kSeriesFolder)
                selected = seriesFolder;
            item->setExpanded(true);
            seriesFolder->setExpanded(true);
        }
        folder->setExpanded(true);
        if (sel.kind == k && sel.index < 0)
            selected = folder;
    }
    // The tree's selection must name a folder, a node, a folder of series or a series that exists,
    // so that one of the tests above has set `selected`.
    m_view->setCurrentItem(selected);
    selected->setSelected(true);
    // Cleared before showSelected(), which sets and clears the flag itself while the loaders run.
    m_showing = false;
    showSelected();
}

// Carries the view's selection over to the tree. With nothing selected in the view, the tree keeps
// its last selection and the page stays as it is.
void XlsExtensionsPage::takeSelection()
{
    const QList<QTreeWidgetItem*> items = m_view->selectedItems();
    if (items.isEmpty())
        return;
    QTreeWidgetItem* item = items.first();
    // Reads back the kind, index and series stored by refresh(); the item's position in the view
    // is not used, as the folders stand in another order than the kinds.
    m_tree.select(Kind(item->data(0, Qt::UserRole).toInt()),
                  item->data(0, Qt::UserRole + 1).toInt(), item->data(0, kSeriesRole).toInt());
    showSelected();
}

// Brings the buttons, the page and its controls in line with the tree's selection, without
// touching the view's items. It ends by emitting selectionChanged, also when it was called just to
// reload the same item.
void XlsExtensionsPage::showSelected()
{
    const XlsExtensionTree::Selection sel = m_tree.selection();
    // A chart node itself uses the page of its kind; its folder of series and the series in it use
    // the series page.
    const bool inSeries =
        sel.kind == Kind::Charts && sel.index >= 0 && sel.series != XlsExtensionTree::kChartNode;
    const int pageIndex = inSeries ? kSeriesPage : int(sel.kind);
    m_add->setToolTip(st(kAddKeys[pageIndex]));
    m_del->setToolTip(st(kDelKeys[pageIndex]));
    m_del->setEnabled(m_tree.canDelete());
    m_pages->setCurrentIndex(pageIndex);
    QWidget* page = m_pageWidgets[pageIndex];
    // Folders show the page of their kind but disabled, as there is nothing to edit. The series
    // page likewise needs a series number from 0 up, so it is disabled for the folder of series.
    page->setEnabled(inSeries ? sel.series >= 0 : sel.index >= 0);
    m_showing = true;
    // For a folder no loader runs, so the disabled page keeps the texts it last showed.
    if (sel.index >= 0)
        for (const auto& load : std::as_const(m_loaders))
            load();
    // The flag is a plain bool, not a counter, so a loader must not call showSelected(): the inner
    // call would clear it while the outer one is still loading. It is cleared before the signal so
    // that edits made in response are stored.
    m_showing = false;
    emit selectionChanged();
}

// Refreshes the caption in the node and in the view after an edit, without a rebuild that would
// disturb typing. Hyperlinks are captioned by their title and cells by their position, for example
// "Cell(Col: 3 Row: 7)"; other kinds keep the caption they have.
void XlsExtensionsPage::updateCaption()
{
    const XlsExtensionTree::Selection sel = m_tree.selection();
    if (sel.index < 0)
        return;
    XlsExtensionTree::Node& node = m_tree.nodes(sel.kind)[sel.index];
    if (const XlsHyperlink* h = std::get_if<XlsHyperlink>(&node.item))
        node.caption = h->title;
    else if (const XlsCell* c = std::get_if<XlsCell>(&node.item))
        node.caption = QStringLiteral("Cell(Col: %1 Row: %2)").arg(c->col).arg(c->row);
    else
        return;
    // refresh() adds a folder's children in node order, so the node's index is also its row below
    // the folder.
    QTreeWidgetItem* item = folderItem(sel.kind)->child(sel.index);
    if (item)
        item->setText(0, node.caption);
}

} // namespace calvenor::exporter
