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

namespace calvenor::exporter {

namespace {

using Kind = XlsExtensionTree::Kind;

QString st(const char* key)
{
    return TextTable::forSubsystem(QStringLiteral("export"))
        .text(QStringLiteral("styles.") + QLatin1String(key));
}

constexpr const char* kFolderKeys[] = {"hyperlinks", "notes", "cells", "mergedCells"};
constexpr const char* kAddKeys[] = {"addHyperlink", "addNote", "addCell", "addMergedCells"};
constexpr const char* kDelKeys[] = {"deleteHyperlink", "deleteNote", "deleteCell",
                                    "deleteMergedCells"};

// Screen colours of notes are stored as 0x00BBGGRR.
QColor noteColor(quint32 v)
{
    return QColor(int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF));
}
quint32 noteColorValue(const QColor& c)
{
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

// Enter in an edit also counts as leaving it.
class EnterFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                emit static_cast<QLineEdit*>(watched)->editingFinished();
        }
        return false;
    }
};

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

template <typename T> T* XlsExtensionsPage::selectedItem()
{
    const XlsExtensionTree::Selection sel = m_tree.selection();
    if (sel.index < 0)
        return nullptr;
    return std::get_if<T>(&m_tree.nodes(sel.kind)[sel.index].item);
}

XlsFormat* XlsExtensionsPage::selectedCellFormat()
{
    XlsCell* cell = selectedItem<XlsCell>();
    return cell ? &cell->format : nullptr;
}

XlsExtensionsPage::XlsExtensionsPage(XlsExtensionTree& tree, QWidget* parent)
    : QWidget(parent), m_tree(tree)
{
    setObjectName(QStringLiteral("tshXLSExtensions"));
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
    m_pageWidgets = {createHyperlinkPage(), createNotePage(), createCellPage(), createMergedPage()};
    for (QWidget* p : std::as_const(m_pageWidgets))
        m_pages->addWidget(p);
    layout->addWidget(m_pages, 2);

    connect(m_view, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_showing)
            takeSelection();
    });
    connect(m_add, &QToolButton::clicked, this, [this] {
        if (m_view->selectedItems().isEmpty())
            return;
        m_tree.add();
        refresh();
    });
    connect(m_del, &QToolButton::clicked, this, [this] {
        if (m_view->selectedItems().isEmpty() || !m_tree.canDelete())
            return;
        m_tree.remove();
        refresh();
    });
    refresh();
}

QLineEdit* XlsExtensionsPage::wholeNumberEdit(QWidget* parent, const char* name, int bits,
                                              std::function<int&()> field)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->installEventFilter(new EnterFilter(e));
    connect(e, &QLineEdit::editingFinished, this, [this, e, bits, field] {
        if (m_showing || !e->isEnabled())
            return;
        bool ok = false;
        const qint64 typed = e->text().trimmed().toLongLong(&ok);
        const qint64 v = ok ? typed : 0;
        int stored = int(v);
        if (bits == 16)
            stored = int(quint16(v));
        else if (bits == 8)
            stored = int(quint8(v));
        field() = stored;
        if (QString::number(stored) != e->text())
            e->setText(QString::number(stored));
        updateCaption();
    });
    return e;
}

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
    auto text = [this, w, f](const char* name, const char* label, QString XlsHyperlink::*member) {
        auto* e = new QLineEdit(w);
        e->setObjectName(QLatin1String(name));
        f->addRow(st(label), e);
        connect(e, &QLineEdit::textChanged, this, [this, member](const QString& t) {
            if (m_showing)
                return;
            if (XlsHyperlink* h = selectedItem<XlsHyperlink>()) {
                h->*member = t;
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
    connect(style, &QButtonGroup::idClicked, this, [this](int id) {
        if (XlsHyperlink* h = selectedItem<XlsHyperlink>())
            h->style = XlsHyperlinkStyle(id);
    });
    m_loaders << [this, col, row, style] {
        if (XlsHyperlink* h = selectedItem<XlsHyperlink>()) {
            col->setText(QString::number(h->col));
            row->setText(QString::number(h->row));
            style->button(int(h->style))->setChecked(true);
        }
    };
    return w;
}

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
        const XlsColor c = m_choosePalette(n->format.font.color, this);
        if (c != n->format.font.color) {
            n->format.font.color = c;
            showSelected();
        }
    });
    auto* flags = new QHBoxLayout;
    const std::tuple<const char*, const char*, bool XlsFont::*> bits[] = {
        {"bXLSNoteFontBold", "bold", &XlsFont::bold},
        {"bXLSNoteFontItalic", "italic", &XlsFont::italic},
        {"bXLSNoteFontStrikeOut", "strikeOut", &XlsFont::strikeOut}};
    QList<std::pair<QToolButton*, bool XlsFont::*>> flagButtons;
    for (const auto& [name, text, member] : bits) {
        auto* b = new QToolButton(w);
        b->setObjectName(QLatin1String(name));
        b->setText(st(text));
        b->setCheckable(true);
        flags->addWidget(b);
        flagButtons.append({b, member});
        connect(b, &QToolButton::clicked, this, [this, member = member](bool on) {
            if (XlsNote* n = selectedItem<XlsNote>())
                n->format.font.*member = on;
        });
    }
    // Underline and horizontal buttons: one of a group down or none; vertical: one down.
    auto group = [this, w, flags](QList<QToolButton*>& buttons, const char* prefix,
                                  const QList<const char*>& texts, bool oneDown,
                                  std::function<void(XlsNoteFormat&, int, bool)> store) {
        for (int i = 0; i < texts.size(); ++i) {
            auto* b = new QToolButton(w);
            b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(i));
            b->setText(st(texts[i]));
            b->setCheckable(true);
            flags->addWidget(b);
            buttons << b;
            connect(b, &QToolButton::clicked, this,
                    [this, &buttons, b, i, oneDown, store](bool down) {
                        if (oneDown && !down) {
                            b->setChecked(true);
                            return;
                        }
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
    group(m_noteButtons[0], "bXLSNoteUnderline",
          {"underlineSingle", "underlineSingleAccounting", "underlineDouble",
           "underlineDoubleAccounting"},
          false, [](XlsNoteFormat& nf, int i, bool down) {
              nf.font.underline = down ? kUnderline[i] : XlsFontUnderline::None;
          });
    group(m_noteButtons[1], "bXLSNoteHorizontal", {"left", "center", "right", "fillAlign"}, false,
          [](XlsNoteFormat& nf, int i, bool down) {
              nf.alignment.horizontal =
                  down ? XlsHorizontalAlignment(i + 1) : XlsHorizontalAlignment::General;
          });
    group(m_noteButtons[2], "bXLSNoteVertical", {"top", "center", "bottom"}, true,
          [](XlsNoteFormat& nf, int i, bool) { nf.alignment.vertical = XlsVerticalAlignment(i); });
    flags->addStretch();
    f->addRow(flags);

    auto* orientationBox = new QGroupBox(st("orientation"), w);
    orientationBox->setObjectName(QStringLiteral("rgXLSNoteOrientation"));
    auto* ol = new QHBoxLayout(orientationBox);
    auto* orientation = new QButtonGroup(orientationBox);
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
    auto* fillType = new QButtonGroup(fillBox);
    radio(fillBox, fillType, QStringLiteral("rbXLSNoteSolid"), st("solid"), 0, fillRow);
    radio(fillBox, fillType, QStringLiteral("rbXLSNoteGradient"), st("gradient"), 1, fillRow);
    auto* kindsRow = new QHBoxLayout;
    fl->addLayout(kindsRow);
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
    auto showTransparency = [this](int value) {
        m_transparencyLabel->setText(st("transparency") + QStringLiteral(" - %1%").arg(value));
    };
    connect(transparency, &QSlider::valueChanged, this, [this, showTransparency](int value) {
        showTransparency(value);
        if (m_showing)
            return;
        if (XlsNote* n = selectedItem<XlsNote>())
            n->format.transparency = value;
    });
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
    m_loaders << [=, this] {
        XlsNote* n = selectedItem<XlsNote>();
        if (!n)
            return;
        const XlsNoteFormat& nf = n->format;
        col->setText(QString::number(n->col));
        row->setText(QString::number(n->row));
        lines->setPlainText(n->lines.join(QLatin1Char('\n')));
        fontName->setCurrentIndex(fontName->findText(nf.font.name, Qt::MatchFixedString));
        fontSize->setText(QString::number(nf.font.size));
        for (const auto& [b, member] : flagButtons)
            b->setChecked(nf.font.*member);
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
        enableKinds(nf.fillType == XlsNoteFillType::Gradient);
        transparency->setValue(nf.transparency);
        showTransparency(nf.transparency);
    };
    return w;
}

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
    type->addItems(st("cellTypes").split(QLatin1Char('|')));
    f->addRow(st("cellType"), type);
    auto* value = new QLineEdit(base);
    value->setObjectName(QStringLiteral("edXLSCellValue"));
    f->addRow(st("value"), value);
    m_cellDateFormat = new QLineEdit(base);
    m_cellDateFormat->setObjectName(QStringLiteral("edXLSCellDateTimeFormat"));
    f->addRow(st("dateTimeFormat"), m_cellDateFormat);
    m_cellNumericFormat = new QLineEdit(base);
    m_cellNumericFormat->setObjectName(QStringLiteral("edXLSCellNumericFormat"));
    f->addRow(st("numericFormat"), m_cellNumericFormat);
    m_cellTabs->addTab(base, st("base"));
    auto enableFormats = [this](XlsCellType t) {
        m_cellDateFormat->setEnabled(t == XlsCellType::DateTime);
        m_cellNumericFormat->setEnabled(t == XlsCellType::Numeric);
    };
    connect(type, &QComboBox::activated, this, [this, enableFormats](int index) {
        XlsCell* c = selectedItem<XlsCell>();
        if (m_showing || !c || index < 0)
            return;
        c->setCellType(XlsCellType(index));
        enableFormats(c->cellType());
    });
    connect(value, &QLineEdit::textChanged, this, [this](const QString& t) {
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
        type->setCurrentIndex(int(c->cellType()));
        value->setText(c->value().toString());
        m_cellDateFormat->setText(c->dateTimeFormat);
        m_cellNumericFormat->setText(c->numericFormat);
        enableFormats(c->cellType());
    };
    return w;
}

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

void XlsExtensionsPage::refresh()
{
    m_showing = true;
    m_view->clear();
    const XlsExtensionTree::Selection sel = m_tree.selection();
    QTreeWidgetItem* selected = nullptr;
    for (int k = 0; k < int(std::size(kFolderKeys)); ++k) { // the kinds this page edits
        auto* folder = new QTreeWidgetItem(m_view, {st(kFolderKeys[k])});
        folder->setData(0, Qt::UserRole, k);
        folder->setData(0, Qt::UserRole + 1, -1);
        const auto& nodes = m_tree.nodes(Kind(k));
        for (int i = 0; i < nodes.size(); ++i) {
            auto* item = new QTreeWidgetItem(folder, {nodes[i].caption});
            item->setData(0, Qt::UserRole, k);
            item->setData(0, Qt::UserRole + 1, i);
            if (sel.kind == k && sel.index == i)
                selected = item;
        }
        folder->setExpanded(true);
        if (sel.kind == k && sel.index < 0)
            selected = folder;
    }
    m_view->setCurrentItem(selected);
    selected->setSelected(true);
    m_showing = false;
    showSelected();
}

void XlsExtensionsPage::takeSelection()
{
    const QList<QTreeWidgetItem*> items = m_view->selectedItems();
    if (items.isEmpty())
        return;
    QTreeWidgetItem* item = items.first();
    m_tree.select(Kind(item->data(0, Qt::UserRole).toInt()),
                  item->data(0, Qt::UserRole + 1).toInt());
    showSelected();
}

void XlsExtensionsPage::showSelected()
{
    const XlsExtensionTree::Selection sel = m_tree.selection();
    m_add->setToolTip(st(kAddKeys[sel.kind]));
    m_del->setToolTip(st(kDelKeys[sel.kind]));
    m_del->setEnabled(m_tree.canDelete());
    m_pages->setCurrentIndex(int(sel.kind));
    QWidget* page = m_pageWidgets[sel.kind];
    page->setEnabled(sel.index >= 0);
    m_showing = true;
    if (sel.index >= 0)
        for (const auto& load : std::as_const(m_loaders))
            load();
    m_showing = false;
    emit selectionChanged();
}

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
    QTreeWidgetItem* item = m_view->topLevelItem(int(sel.kind))->child(sel.index);
    if (item)
        item->setText(0, node.caption);
}

} // namespace calvenor::exporter
