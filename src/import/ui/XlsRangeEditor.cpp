/*
 * Edits one range of a spreadsheet, either part of a column, part of a row or a single cell,
 * together with the sheet it refers to. setRange spreads a MapRange over the controls and
 * readControls builds one back from them; updateControls keeps captions and enabled states in step
 * with the choices in between. In a range, an end of 0 means that no limit is given and the data
 * decides. accept reads the controls before the dialog closes, so an input error leaves it open
 * for correction.
 */
#include "import/ui/XlsRangeEditor.h"

#include "import/ImportTexts.h"
#include "import/ImportWizardModel.h"
#include "import/readers/xls/BiffRecords.h"

#include "widgets/ErrorDisplay.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace calvenor::importer {

using xls::MapRange;
using xls::RangeDirection;
using xls::RangeType;
using xls::SheetRef;

namespace {

// Returns the widget it has named, so that creating and naming fit into one member initialiser.
template <typename W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// An edit's contents on the way out of the dialog: the error names it and it takes the focus.
template <typename F> auto readFrom(QWidget* edit, F&& read)
{
    // Catches whatever was thrown, just to move the focus, and passes the same exception on, so
    // that accept can report it.
    try {
        return read();
    } catch (...) {
        edit->setFocus();
        throw;
    }
}

} // namespace

// The group boxes serve as parents of the radios and edits inside them. Members are initialised in
// the order of their declaration, not of this list, so each box must be declared before its
// contents.
XlsRangeEditor::XlsRangeEditor(const QStringList& sheetNames, QWidget* parent)
    : QDialog(parent), m_type(named(new QComboBox(this), "cbRangeType")),
      m_colRowCellLabel(named(new QLabel(this), "laColRowCell")),
      m_colRowCell(named(new QLineEdit(this), "edColRowCell")),
      m_start(named(new QGroupBox(wizardText("excel.range.start"), this), "gbStartCondition")),
      m_startData(
          named(new QRadioButton(wizardText("excel.range.startData"), m_start), "rbStartData")),
      m_startColRow(named(new QRadioButton(m_start), "rbStartColRow")),
      m_startEdit(named(new QLineEdit(m_start), "edStartColRow")),
      m_finish(named(new QGroupBox(wizardText("excel.range.finish"), this), "gbFinishCondition")),
      m_finishData(
          named(new QRadioButton(wizardText("excel.range.finishData"), m_finish), "rbFinishData")),
      m_finishColRow(named(new QRadioButton(m_finish), "rbFinishColRow")),
      m_finishEdit(named(new QLineEdit(m_finish), "edFinishColRow")),
      m_direction(named(new QGroupBox(wizardText("excel.range.direction"), this), "rgDirection")),
      m_forward(named(new QRadioButton(m_direction), "rgDirection_0")),
      m_backward(named(new QRadioButton(m_direction), "rgDirection_1")),
      m_sheet(named(new QGroupBox(wizardText("excel.range.sheet"), this), "gbSheetType")),
      m_defaultSheet(named(new QRadioButton(wizardText("excel.range.defaultSheet"), m_sheet),
                           "rbDefaultSheet")),
      m_customSheet(
          named(new QRadioButton(wizardText("excel.range.customSheet"), m_sheet), "rbCustomSheet")),
      m_byNumber(
          named(new QRadioButton(wizardText("excel.range.sheetNumber"), m_sheet), "rbSheetNumber")),
      m_sheetNumber(named(new QComboBox(m_sheet), "edSheetNumber")),
      m_byName(
          named(new QRadioButton(wizardText("excel.range.sheetName"), m_sheet), "rbSheetName")),
      m_sheetName(named(new QComboBox(m_sheet), "edSheetName"))
{
    setObjectName(QStringLiteral("fmZErevaz2XLSRangeEdit"));
    setWindowTitle(wizardText("excel.range.caption"));
    // The order matters: setRange, updateControls and readControls use the indexes 0 for column, 1
    // for row and 2 for cell.
    m_type->addItems({wizardText("excel.range.col"), wizardText("excel.range.row"),
                      wizardText("excel.range.cell")});
    // Sheet numbers count from 1: three names give the choices 1, 2 and 3.
    for (int i = 1; i <= sheetNames.size(); ++i)
        m_sheetNumber->addItem(QString::number(i));
    m_sheetName->addItems(sheetNames);
    // A filled combo box selects its first entry by itself; -1 shows that no sheet has been chosen
    // yet.
    m_sheetNumber->setCurrentIndex(-1);
    m_sheetName->setCurrentIndex(-1);
    // Each pair of radios is a choice of its own.
    for (auto [a, b] : {std::pair{m_defaultSheet, m_customSheet}, {m_byNumber, m_byName}}) {
        // The four sheet radios share one parent, and Qt would otherwise let only one of them be
        // checked. Two groups allow "custom sheet" and "by name" to be on together.
        auto* group = new QButtonGroup(this);
        group->addButton(a);
        group->addButton(b);
    }

    auto* typeBox = named(new QGroupBox(wizardText("excel.range.type"), this), "gbRangeType");
    auto* typeLayout = new QGridLayout(typeBox);
    typeLayout->addWidget(m_type, 0, 0);
    typeLayout->addWidget(m_colRowCellLabel, 0, 1);
    typeLayout->addWidget(m_colRowCell, 0, 2);
    auto* startLayout = new QGridLayout(m_start);
    startLayout->addWidget(m_startData, 0, 0, 1, 2);
    startLayout->addWidget(m_startColRow, 1, 0);
    startLayout->addWidget(m_startEdit, 1, 1);
    auto* finishLayout = new QGridLayout(m_finish);
    finishLayout->addWidget(m_finishData, 0, 0, 1, 2);
    finishLayout->addWidget(m_finishColRow, 1, 0);
    finishLayout->addWidget(m_finishEdit, 1, 1);
    auto* directionLayout = new QVBoxLayout(m_direction);
    directionLayout->addWidget(m_forward);
    directionLayout->addWidget(m_backward);
    auto* sheetLayout = new QGridLayout(m_sheet);
    sheetLayout->addWidget(m_defaultSheet, 0, 0);
    sheetLayout->addWidget(m_customSheet, 1, 0);
    sheetLayout->addWidget(m_byNumber, 1, 1);
    sheetLayout->addWidget(m_sheetNumber, 1, 2);
    sheetLayout->addWidget(m_byName, 2, 1);
    sheetLayout->addWidget(m_sheetName, 2, 2);

    auto* ok = named(new QPushButton(wizardText("wizard.ok"), this), "bOk");
    ok->setDefault(true);
    auto* cancel = named(new QPushButton(wizardText("wizard.cancelButton"), this), "bCancel");
    connect(ok, &QPushButton::clicked, this, &XlsRangeEditor::accept);
    connect(cancel, &QPushButton::clicked, this, &XlsRangeEditor::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QGridLayout(this);
    layout->addWidget(typeBox, 0, 0, 1, 2);
    layout->addWidget(m_start, 1, 0);
    layout->addWidget(m_finish, 1, 1);
    layout->addWidget(m_direction, 2, 0);
    layout->addWidget(m_sheet, 2, 1);
    layout->addLayout(buttons, 3, 0, 1, 2);

    // Connected only now that the controls exist and are filled, because updateControls reads
    // several of them at once.
    connect(m_type, &QComboBox::currentIndexChanged, this, &XlsRangeEditor::updateControls);
    for (QRadioButton* b : {m_startData, m_startColRow, m_finishData, m_finishColRow, m_forward,
                            m_backward, m_defaultSheet, m_customSheet, m_byNumber, m_byName})
        connect(b, &QRadioButton::toggled, this, &XlsRangeEditor::updateControls);
    // Starting from an empty column range brings radios, captions and enabled states into
    // agreement even if no range is set later.
    MapRange empty;
    empty.type = RangeType::Column;
    setRange(empty);
}

// Works on a normalized copy, so the caller's range stays as it is. Checking radios and changing
// the type fire updateControls while the controls are half filled; that does no harm, since it
// changes neither the values nor the checks.
void XlsRangeEditor::setRange(const MapRange& range)
{
    m_range = range;
    m_range.normalize();
    const MapRange& r = m_range;
    // A type other than row or cell is shown as a column.
    const int type = r.type == RangeType::Row ? 1 : r.type == RangeType::Cell ? 2 : 0;
    m_type->setCurrentIndex(type);
    // Fills both ends of a line, whichever way it runs; show turns a number into the text for that
    // direction. A column with start row 2 and finish row 0 gets "2" in the start edit, the
    // "finish at data" radio and an empty finish edit.
    auto ends = [](int start, int finish, QRadioButton* startData, QRadioButton* startGiven,
                   QLineEdit* startEdit, QRadioButton* finishData, QRadioButton* finishGiven,
                   QLineEdit* finishEdit, const auto& show) {
        (start == 0 ? startData : startGiven)->setChecked(true);
        startEdit->setText(start == 0 ? QString() : show(start));
        (finish == 0 ? finishData : finishGiven)->setChecked(true);
        finishEdit->setText(finish == 0 ? QString() : show(finish));
    };
    auto number = [](int n) { return QString::number(n); };
    // A column is limited by rows, shown as numbers, and a row by columns, shown as letters.
    if (type == 0) {
        m_colRowCell->setText(xls::columnLetters(r.startCol));
        ends(r.startRow, r.finishRow, m_startData, m_startColRow, m_startEdit, m_finishData,
             m_finishColRow, m_finishEdit, number);
    } else if (type == 1) {
        m_colRowCell->setText(number(r.startRow));
        ends(r.startCol, r.finishCol, m_startData, m_startColRow, m_startEdit, m_finishData,
             m_finishColRow, m_finishEdit, xls::columnLetters);
    } else {
        // A cell has no separate ends, so the start and finish controls keep their contents and
        // updateControls disables them.
        m_colRowCell->setText(xls::columnLetters(r.startCol) + number(r.startRow));
    }
    (r.direction == RangeDirection::Descending ? m_backward : m_forward)->setChecked(true);
    (r.sheet == SheetRef::First ? m_defaultSheet : m_customSheet)->setChecked(true);
    (r.sheet == SheetRef::ByNumber ? m_byNumber : m_byName)->setChecked(true);
    // A number that is not in the list is not found, which gives -1 and leaves the box without a
    // choice: 5 in a book of three sheets, for example.
    m_sheetNumber->setCurrentIndex(m_sheetNumber->findText(number(r.sheetNumber)));
    // Sheet names ignore case, as the range maps do.
    m_sheetName->setCurrentIndex(
        r.sheetName.isEmpty() ? -1 : m_sheetName->findText(r.sheetName, Qt::MatchFixedString));
    // Needed although the signals call it too: a control set to the value it already has sends no
    // signal.
    updateControls();
}

// Derives captions and enabled states from the type and the radios alone. It checks no radio and
// writes no value, so it can run after a change to any of them, in any order, without setting off
// further signals.
void XlsRangeEditor::updateControls()
{
    const int type = m_type->currentIndex();
    const bool column = type == 0;
    // Start, finish, direction and sheet apply to a column or a row; for a cell these groups are
    // disabled as a whole.
    const bool line = type != 2;
    m_colRowCellLabel->setText(wizardText(column      ? "excel.range.col"
                                          : type == 1 ? "excel.range.row"
                                                      : "excel.range.cell"));
    // The limits run across the chosen line: a column starts and ends at rows, a row at columns.
    m_startColRow->setText(wizardText(column ? "excel.range.startRow" : "excel.range.startCol"));
    m_finishColRow->setText(wizardText(column ? "excel.range.finishRow" : "excel.range.finishCol"));
    m_forward->setText(wizardText(column ? "excel.range.down" : "excel.range.right"));
    m_backward->setText(wizardText(column ? "excel.range.up" : "excel.range.left"));
    m_start->setEnabled(line);
    m_finish->setEnabled(line);
    m_sheet->setEnabled(line);
    m_startEdit->setEnabled(line && m_startColRow->isChecked());
    m_finishEdit->setEnabled(line && m_finishColRow->isChecked());
    // The direction is a free choice only while at least one end is left to the data. With both
    // ends given, readControls takes it from their order.
    m_direction->setEnabled(line && (m_startData->isChecked() || m_finishData->isChecked()));
    // The sheet choice has two levels: the number and name radios need "custom sheet", and each
    // box also needs its own radio.
    const bool custom = line && m_customSheet->isChecked();
    m_byNumber->setEnabled(custom);
    m_byName->setEnabled(custom);
    m_sheetNumber->setEnabled(custom && m_byNumber->isChecked());
    m_sheetName->setEnabled(custom && m_byName->isChecked());
}

// Builds the result in a copy and stores it at the very end, so an exception from a parser leaves
// m_range as it was. The fields are read in the order line, start, finish, sheet, and the first
// bad one is reported.
void XlsRangeEditor::readControls()
{
    MapRange r = m_range;
    const int type = m_type->currentIndex();
    const QString text = m_colRowCell->text();
    if (type == 2) {
        readFrom(m_colRowCell, [&] {
            // Fills column and row by reference; if it throws, only the local copy can be
            // affected.
            xls::parseCell(text, r.startCol, r.startRow);
            return 0;
        });
        // A cell is stored as a range whose two ends coincide, with no direction, just like a line
        // whose given ends are equal.
        r.finishCol = r.startCol;
        r.finishRow = r.startRow;
        r.direction = RangeDirection::None;
    } else {
        const bool column = type == 0;
        // The limits need the opposite parser to the line itself: for a column the line is read as
        // a column and its ends as rows.
        auto parseLine = column ? xls::parseRow : xls::parseColumn;
        const int at = readFrom(
            m_colRowCell, [&] { return column ? xls::parseColumn(text) : xls::parseRow(text); });
        // An end left to the data becomes 0, the value setRange tests for, and text remaining in
        // its disabled edit is ignored.
        const int start =
            m_startColRow->isChecked()
                ? readFrom(m_startEdit, [&] { return parseLine(m_startEdit->text()); })
                : 0;
        const int finish =
            m_finishColRow->isChecked()
                ? readFrom(m_finishEdit, [&] { return parseLine(m_finishEdit->text()); })
                : 0;
        if (column) {
            // The line has a single column, so both column ends get it; the rows carry the limits.
            r.startCol = r.finishCol = at;
            r.startRow = start;
            r.finishRow = finish;
        } else {
            r.startRow = r.finishRow = at;
            r.startCol = start;
            r.finishCol = finish;
        }
        // With an open end the numbers cannot tell the direction, so the radios do. Otherwise the
        // order decides: 2 to 10 is ascending, 10 to 2 descending, and 5 to 5 has none.
        if (start == 0 || finish == 0)
            r.direction =
                m_backward->isChecked() ? RangeDirection::Descending : RangeDirection::Ascending;
        else if (start < finish)
            r.direction = RangeDirection::Ascending;
        else if (finish < start)
            r.direction = RangeDirection::Descending;
        else
            r.direction = RangeDirection::None; // both ends equal: one cell
    }
    // Number and name exclude each other: each branch resets what it does not use, so that no
    // value from an earlier choice stays in the range.
    if (m_defaultSheet->isChecked()) {
        r.sheet = SheetRef::First;
        r.sheetNumber = 0;
        r.sheetName.clear();
    } else if (m_byNumber->isChecked()) {
        r.sheet = SheetRef::ByNumber;
        r.sheetNumber = readFrom(
            m_sheetNumber, [&] { return xls::parseSheetNumber(m_sheetNumber->currentText()); });
        r.sheetName.clear();
    } else {
        r.sheet = SheetRef::ByName;
        r.sheetName =
            readFrom(m_sheetName, [&] { return xls::parseSheetName(m_sheetName->currentText()); });
        r.sheetNumber = 0;
    }
    // Normalizing waits until type-dependent ends, direction and sheet are all in place, so it
    // sees a complete range.
    r.normalize();
    m_range = r;
}

// Shows an Error as a message and keeps the dialog open, the focus being already on the field that
// failed. Exceptions of other types are not handled here and pass on.
void XlsRangeEditor::accept()
{
    try {
        readControls();
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        return;
    }
    QDialog::accept();
}

bool XlsRangeEditor::editRange(MapRange& range, const QStringList& sheetNames, QWidget* parent)
{
    XlsRangeEditor editor(sheetNames, parent);
    editor.setRange(range);
    if (editor.exec() != QDialog::Accepted)
        return false;
    // Reached only after accept has stored the controls in the editor's range; after Cancel the
    // caller's range is unchanged.
    range = editor.range();
    return true;
}

} // namespace calvenor::importer
