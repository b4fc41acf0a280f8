/*
 * Builds the page for editing PDF export options: grid spacing, page format and margins, and four
 * fonts. There is no apply step: signal handlers write each accepted change straight into
 * m_options, and the show functions copy m_options back into the widgets. Page sizes and margins
 * are displayed rounded, so a field is written back only when its text differs from what shown()
 * gives, apart from a change of units, which rounds the margins on purpose. The font widgets are
 * shared by all four fonts, with m_currentFont telling which one they edit and m_showing marking a
 * fill by the program.
 */
#include "export/ui/PdfOptionsPage.h"

#include "export/ExportUtil.h"
#include "platform/TextTable.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace calvenor::exporter {

namespace {

QString pdfText(const char* id)
{
    // The table is looked up once and kept for all later calls. An id is completed to its key, so
    // "Fonts" reads "pdf.Fonts".
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("export"));
    return table.text(QStringLiteral("pdf.") + QLatin1String(id));
}

// The entries come from one text separated by "|". Their order must match the enum the combo box
// stands for, because handlers cast the index straight to the enum value and the show functions do
// the reverse.
QComboBox* combo(const char* name, const char* items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(pdfText(items).split(QLatin1Char('|')));
    return c;
}

QColor toQColor(ExportColor c)
{
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

} // namespace

// Widgets are created first, then connected, and showOptions() comes last, so that filling the
// font list's selection already finds its handler and all the widgets it touches.
PdfOptionsPage::PdfOptionsPage(PdfOptions& options, QWidget* parent)
    : QWidget(parent), m_options(options)
{
    setObjectName(QStringLiteral("tsPDFOptions"));
    auto* grid = new QGroupBox(pdfText("GridOptions"), this);
    // edit() makes the page the parent; adding the field to a form layout then moves it into that
    // layout's group box.
    m_edColSpacing = edit("edPDFColSpacing");
    m_edRowSpacing = edit("edPDFRowSpacing");
    m_edGridLineWidth = edit("edPDFGridLineWidth");
    auto* gridForm = new QFormLayout(grid);
    gridForm->addRow(pdfText("ColSpacing"), m_edColSpacing);
    gridForm->addRow(pdfText("RowSpacing"), m_edRowSpacing);
    gridForm->addRow(pdfText("GridLineWidth"), m_edGridLineWidth);

    auto* page = new QGroupBox(pdfText("PageOptions"), this);
    m_cbFormat = combo("cbPDFPageFormat", "Formats", page);
    m_cbUnits = combo("cbPDFPageUnits", "UnitNames", page);
    m_cbOrientation = combo("cbPDFPageOrientation", "Orientations", page);
    m_edWidth = edit("edPDFPageWidth");
    m_edHeight = edit("edPDFPageHeight");
    m_edLeft = edit("edPDFPageMarginLeft");
    m_edRight = edit("edPDFPageMarginRight");
    m_edTop = edit("edPDFPageMarginTop");
    m_edBottom = edit("edPDFPageMarginBottom");
    auto* pageForm = new QFormLayout(page);
    pageForm->addRow(pdfText("PageFormat"), m_cbFormat);
    pageForm->addRow(pdfText("Units"), m_cbUnits);
    pageForm->addRow(pdfText("Orientation"), m_cbOrientation);
    pageForm->addRow(pdfText("Width"), m_edWidth);
    pageForm->addRow(pdfText("Height"), m_edHeight);
    pageForm->addRow(pdfText("MarginLeft"), m_edLeft);
    pageForm->addRow(pdfText("MarginRight"), m_edRight);
    pageForm->addRow(pdfText("MarginTop"), m_edTop);
    pageForm->addRow(pdfText("MarginBottom"), m_edBottom);

    auto* fonts = new QGroupBox(pdfText("Fonts"), this);
    m_lvFonts = new QListWidget(fonts);
    m_lvFonts->setObjectName(QStringLiteral("lvPDFFonts"));
    // The order of the rows is fixed by currentFont(), which maps row 0 to the header font, 1 to
    // caption, 2 to data and 3 to footer.
    for (const char* id : {"HeaderFont", "CaptionFont", "DataFont", "FooterFont"})
        m_lvFonts->addItem(pdfText(id));
    m_cbFontName = combo("cbPDFFontName", "BaseFonts", fonts);
    m_cbFontEncoding = combo("cbPDFFontEncoding", "Encodings", fonts);
    m_edFontSize = new QLineEdit(fonts);
    m_edFontSize->setObjectName(QStringLiteral("edPDFFontSize"));
    m_sbFontColor = new QToolButton(fonts);
    m_sbFontColor->setObjectName(QStringLiteral("sbPDFFontColor"));
    m_sbFontColor->setText(pdfText("FontColor"));
    m_paSample = new QLabel(pdfText("Sample"), fonts);
    m_paSample->setObjectName(QStringLiteral("paPDFSample"));
    m_paSample->setAlignment(Qt::AlignCenter);
    m_paSample->setMinimumHeight(40);
    auto* fontForm = new QFormLayout;
    fontForm->addRow(pdfText("FontName"), m_cbFontName);
    fontForm->addRow(pdfText("FontEncoding"), m_cbFontEncoding);
    fontForm->addRow(pdfText("FontSize"), m_edFontSize);
    fontForm->addRow(QString(), m_sbFontColor);
    fontForm->addRow(m_paSample);
    auto* fontRow = new QHBoxLayout(fonts);
    fontRow->addWidget(m_lvFonts);
    fontRow->addLayout(fontForm, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addWidget(page);
    layout->addWidget(fonts);

    // Grid
    connect(m_edColSpacing, &QLineEdit::textEdited, this, [this](const QString& text) {
        const double v = textToFloatDef(text, m_options.colSpacing);
        if (v != m_options.colSpacing)
            m_options.colSpacing = v;
    });
    connect(m_edRowSpacing, &QLineEdit::textEdited, this, [this](const QString& text) {
        const double v = textToFloatDef(text, m_options.rowSpacing);
        if (v != m_options.rowSpacing)
            m_options.rowSpacing = v;
    });
    connect(m_edGridLineWidth, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        // Text that is no whole number leaves the last good value: typing "2" and then "2x" keeps
        // 2, and leaving the field shows "2" again.
        if (ok)
            m_options.gridLineWidth = v;
    });
    // On leaving a field its text is set again from the option with one decimal. Only the display
    // is rounded: a typed 1.23 shows as 1.2 and stays 1.23 in the options.
    for (QLineEdit* e : {m_edColSpacing, m_edRowSpacing})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            e->setText(QString::number(
                e == m_edColSpacing ? m_options.colSpacing : m_options.rowSpacing, 'f', 1));
        });
    connect(m_edGridLineWidth, &QLineEdit::editingFinished, this,
            [this] { m_edGridLineWidth->setText(QString::number(m_options.gridLineWidth)); });

    // Page
    connect(m_cbFormat, &QComboBox::activated, this,
            [this](int index) { setPageFormat(PageFormat(index)); });
    connect(m_cbUnits, &QComboBox::activated, this,
            [this](int index) { setPageUnits(PageUnits(index)); });
    connect(m_cbOrientation, &QComboBox::activated, this,
            [this](int index) { setPageOrientation(PageOrientation(index)); });
    // Leaving an edit makes the format User; a size left as it was shown keeps its dots (the
    // shown value is rounded and would read back a dot short).
    connect(m_edWidth, &QLineEdit::editingFinished, this, [this] {
        if (m_edWidth->text() == shown(m_options.page.width()))
            keepSizeAsUser();
        else
            setPageWidth(textToFloatDef(m_edWidth->text(), m_options.page.width()));
    });
    connect(m_edHeight, &QLineEdit::editingFinished, this, [this] {
        if (m_edHeight->text() == shown(m_options.page.height()))
            keepSizeAsUser();
        else
            setPageHeight(textToFloatDef(m_edHeight->text(), m_options.page.height()));
    });
    connect(m_edLeft, &QLineEdit::editingFinished, this, [this] {
        marginExit(m_edLeft, &PdfPageOptions::marginLeft, &PdfPageOptions::setMarginLeft);
    });
    connect(m_edRight, &QLineEdit::editingFinished, this, [this] {
        marginExit(m_edRight, &PdfPageOptions::marginRight, &PdfPageOptions::setMarginRight);
    });
    connect(m_edTop, &QLineEdit::editingFinished, this, [this] {
        marginExit(m_edTop, &PdfPageOptions::marginTop, &PdfPageOptions::setMarginTop);
    });
    connect(m_edBottom, &QLineEdit::editingFinished, this, [this] {
        marginExit(m_edBottom, &PdfPageOptions::marginBottom, &PdfPageOptions::setMarginBottom);
    });

    // Fonts
    connect(m_lvFonts, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means no selection. The comparison with m_currentFont ends the loop when
        // setCurrentFont() itself moves the row.
        if (row >= 0 && row != m_currentFont)
            setCurrentFont(row);
    });
    connect(m_cbFontName, &QComboBox::activated, this, [this](int index) {
        if (PdfFont* f = currentFont()) {
            // The sample is drawn from the combo box text, which already shows the new choice
            // here.
            f->baseFont = PdfBaseFont(index);
            updateSample();
        }
    });
    connect(m_cbFontEncoding, &QComboBox::activated, this, [this](int index) {
        if (PdfFont* f = currentFont())
            f->encoding = PdfEncoding(index);
    });
    connect(m_edFontSize, &QLineEdit::textChanged, this, [this](const QString& text) {
        // textChanged is also sent for setText(), so without this test showFont() filling the
        // field would count as typing.
        if (m_showing)
            return;
        if (PdfFont* f = currentFont()) {
            bool ok = false;
            const int size = text.trimmed().toInt(&ok);
            // Text that is no number stands for size 10. Replacing the size by 12 passes through
            // 10 for the emptied field, then 1, then 12, and the sample follows each step.
            f->size = ok ? size : 10;
            updateSample();
        }
    });
    connect(m_sbFontColor, &QToolButton::clicked, this, &PdfOptionsPage::chooseColor);

    showOptions();
}

QLineEdit* PdfOptionsPage::edit(const char* name)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    return e;
}

// The text form of a page measure, used both for display and to tell whether a field was changed.
// Inches get two decimals, so 8.268 becomes "8.27"; other units get none, so 209.9 becomes "210".
QString PdfOptionsPage::shown(double value) const
{
    return m_options.page.units() == PageUnits::Inch ? QString::number(value, 'f', 2)
                                                     : QString::number(value, 'f', 0);
}

void PdfOptionsPage::showOptions()
{
    m_edColSpacing->setText(QString::number(m_options.colSpacing, 'f', 1));
    m_edRowSpacing->setText(QString::number(m_options.rowSpacing, 'f', 1));
    m_edGridLineWidth->setText(QString::number(m_options.gridLineWidth));
    m_cbFormat->setCurrentIndex(int(m_options.page.format()));
    m_cbUnits->setCurrentIndex(int(m_options.page.units()));
    m_cbOrientation->setCurrentIndex(int(m_options.page.orientation()));
    showPageValues();
    // Resetting to -1 makes the row change below count as new. If row 0 was already selected,
    // setCurrentRow() sends no signal, so setCurrentFont(0) is called as well to load the font.
    m_currentFont = -1;
    m_lvFonts->setCurrentRow(0);
    setCurrentFont(0);
}

void PdfOptionsPage::showPageValues()
{
    const PdfPageOptions& p = m_options.page;
    m_edWidth->setText(shown(p.width()));
    m_edHeight->setText(shown(p.height()));
    m_edLeft->setText(shown(p.marginLeft()));
    m_edRight->setText(shown(p.marginRight()));
    m_edTop->setText(shown(p.marginTop()));
    m_edBottom->setText(shown(p.marginBottom()));
}

void PdfOptionsPage::setPageFormat(PageFormat format)
{
    if (format == m_options.page.format())
        return;
    // The format is set before the size fields are filled, as they show the width and height the
    // page options report afterwards.
    m_options.page.setFormat(format);
    m_cbFormat->setCurrentIndex(int(format));
    m_edWidth->setText(shown(m_options.page.width()));
    m_edHeight->setText(shown(m_options.page.height()));
}

void PdfOptionsPage::setPageWidth(double value)
{
    // Read before setWidth(), which changes the format to User; afterwards it could no longer be
    // told whether the combo box needs to move.
    const int format = int(m_options.page.format());
    m_options.page.setWidth(value); // the format becomes User
    // The field is filled from the stored value, not from the typed one, so its text equals
    // shown() and leaving it again counts as unchanged.
    m_edWidth->setText(shown(m_options.page.width()));
    if (format != int(PageFormat::User))
        m_cbFormat->setCurrentIndex(int(PageFormat::User));
}

void PdfOptionsPage::keepSizeAsUser()
{
    // The width is taken in dots before the change of format and put back after it, so it does not
    // pass through the rounded text.
    const int width = m_options.page.widthDots();
    m_options.page.setFormat(PageFormat::User);
    m_options.page.setWidthDots(width);
    m_cbFormat->setCurrentIndex(int(PageFormat::User));
}

void PdfOptionsPage::setPageHeight(double value)
{
    const int format = int(m_options.page.format());
    m_options.page.setHeight(value);
    m_edHeight->setText(shown(m_options.page.height()));
    if (format != int(PageFormat::User))
        m_cbFormat->setCurrentIndex(int(PageFormat::User));
}

void PdfOptionsPage::setPageUnits(PageUnits units)
{
    if (units == m_options.page.units())
        return;
    // The units change first, so that showPageValues() prints the margins in the new units before
    // they are read back below; the old text would be numbers in the old units.
    m_options.page.setUnits(units);
    m_cbUnits->setCurrentIndex(int(units));
    showPageValues();
    // Each margin becomes exactly what is shown.
    PdfPageOptions& p = m_options.page;
    // A margin of 0.984 inch is shown as "0.98" and becomes 0.98 here. Width and height are not
    // read back, so the rounding does not touch them.
    p.setMarginLeft(textToFloatDef(m_edLeft->text(), p.marginLeft()));
    p.setMarginRight(textToFloatDef(m_edRight->text(), p.marginRight()));
    p.setMarginTop(textToFloatDef(m_edTop->text(), p.marginTop()));
    p.setMarginBottom(textToFloatDef(m_edBottom->text(), p.marginBottom()));
    showPageValues();
}

void PdfOptionsPage::setPageOrientation(PageOrientation orientation)
{
    if (orientation == m_options.page.orientation())
        return;
    m_options.page.setOrientation(orientation);
    m_cbOrientation->setCurrentIndex(int(orientation));
    // All six page fields are filled again, so that whatever the new orientation changed in the
    // page options is shown.
    showPageValues();
}

// One routine serves all four margins: the caller names the getter and setter of the margin that
// belongs to the field. A changed text goes to the setter, with the present margin as the default,
// and the field then shows what the getter returns.
void PdfOptionsPage::marginExit(QLineEdit* edit, double (PdfPageOptions::*get)() const,
                                void (PdfPageOptions::*set)(double))
{
    PdfPageOptions& p = m_options.page;
    if (edit->text() == shown((p.*get)()))
        return; // as shown: the dots stay
    (p.*set)(textToFloatDef(edit->text(), (p.*get)()));
    edit->setText(shown((p.*get)()));
}

// Returns a pointer into m_options, so writing through it changes the option itself. It is null
// while m_currentFont is outside 0 to 3, as after the reset to -1, and callers test for that.
PdfFont* PdfOptionsPage::currentFont()
{
    switch (m_currentFont) {
    case 0:
        return &m_options.headerFont;
    case 1:
        return &m_options.captionFont;
    case 2:
        return &m_options.dataFont;
    case 3:
        return &m_options.footerFont;
    default:
        return nullptr;
    }
}

void PdfOptionsPage::setCurrentFont(int index)
{
    // Set before the list row is moved: the row change calls back at once, and the handler there
    // ignores a row that is already the current font.
    m_currentFont = index;
    if (m_lvFonts->currentRow() != index)
        m_lvFonts->setCurrentRow(index);
    showFont();
}

void PdfOptionsPage::showFont()
{
    const PdfFont* f = currentFont();
    if (!f)
        return;
    // Keeps the size handler quiet while the fields are filled. The flag is cleared before
    // updateSample(), which is then called once, with the font name already in its combo box.
    m_showing = true;
    m_cbFontName->setCurrentIndex(int(f->baseFont));
    m_cbFontEncoding->setCurrentIndex(int(f->encoding));
    m_edFontSize->setText(QString::number(f->size));
    m_showing = false;
    updateSample();
}

void PdfOptionsPage::updateSample()
{
    const PdfFont* f = currentFont();
    if (!f)
        return;
    // Family and style are read from the name in the combo box, so it must show the current font
    // before this runs. "Courier-BoldOblique" gives Courier New in bold italic; a name with none
    // of the three families falls back to Arial.
    const QString name = m_cbFontName->currentText().toUpper();
    QFont font;
    if (name.contains(QLatin1String("COURIER")))
        font.setFamily(QStringLiteral("Courier New"));
    else if (name.contains(QLatin1String("TIMES")))
        font.setFamily(QStringLiteral("Times New Roman"));
    else if (name.contains(QLatin1String("SYMBOL")))
        font.setFamily(QStringLiteral("Symbol"));
    else
        font.setFamily(QStringLiteral("Arial"));
    font.setBold(name.contains(QLatin1String("BOLD")));
    font.setItalic(name.contains(QLatin1String("OBLIQUE")) ||
                   name.contains(QLatin1String("ITALIC")));
    // Qt wants a point size above 0, while a typed 0 or negative number is stored as it is; only
    // the sample is raised to 1.
    font.setPointSize(std::max(1, f->size));
    m_paSample->setFont(font);
    QPalette palette = m_paSample->palette();
    // The label draws its text in the palette's WindowText colour.
    palette.setColor(QPalette::WindowText, toQColor(f->color));
    m_paSample->setPalette(palette);
}

void PdfOptionsPage::chooseColor()
{
    PdfFont* f = currentFont();
    if (!f)
        return;
    const QColor chosen = QColorDialog::getColor(toQColor(f->color), this);
    // Cancelling the dialog returns an invalid colour, and the font keeps the one it has.
    if (!chosen.isValid())
        return;
    const ExportColor c = exportColor(chosen.red(), chosen.green(), chosen.blue());
    if (c != f->color) {
        f->color = c;
        updateSample();
    }
}

} // namespace calvenor::exporter
