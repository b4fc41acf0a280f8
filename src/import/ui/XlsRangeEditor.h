#pragma once

#include "import/readers/xls/RangeMap.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace calvenor::importer {

// The "Range" dialog: one range of an Excel field's range map, its kind (column, row or cell),
// where it starts and finishes, its direction when an end is open, and its sheet.
class XlsRangeEditor : public QDialog
{
    Q_OBJECT
public:
    // `sheetNames`: the workbook's worksheets in order, offered by number and by name.
    explicit XlsRangeEditor(const QStringList& sheetNames, QWidget* parent = nullptr);

    // Shows the editor on the range; after OK writes the edited range back and returns true,
    // after Cancel leaves it and returns false.
    static bool editRange(xls::MapRange& range, const QStringList& sheetNames,
                          QWidget* parent = nullptr);

    void setRange(const xls::MapRange& range);
    const xls::MapRange& range() const { return m_range; }
    void accept() override;

private:
    void updateControls();
    // Reads the controls into the range; throws ImportError after focusing the edit at fault.
    void readControls();

    xls::MapRange m_range;
    QComboBox* m_type;
    QLabel* m_colRowCellLabel;
    QLineEdit* m_colRowCell;
    QGroupBox* m_start;
    QRadioButton* m_startData;
    QRadioButton* m_startColRow;
    QLineEdit* m_startEdit;
    QGroupBox* m_finish;
    QRadioButton* m_finishData;
    QRadioButton* m_finishColRow;
    QLineEdit* m_finishEdit;
    QGroupBox* m_direction;
    QRadioButton* m_forward;
    QRadioButton* m_backward;
    QGroupBox* m_sheet;
    QRadioButton* m_defaultSheet;
    QRadioButton* m_customSheet;
    QRadioButton* m_byNumber;
    QComboBox* m_sheetNumber;
    QRadioButton* m_byName;
    QComboBox* m_sheetName;
};

} // namespace calvenor::importer
