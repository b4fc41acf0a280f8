#pragma once

#include "export/writers/PdfOptions.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace calvenor::exporter {

// The "PDF Options" page of the export dialog: grid (column and row spacing, grid line width),
// page (format, units, orientation, width, height, margins; lengths kept in whole dots and shown
// in the units) and the writer's four fonts (base font, encoding, size, colour) with a sample.
// It edits the options it is given, which must outlive it. GUI thread only.
class PdfOptionsPage : public QWidget
{
    Q_OBJECT
public:
    explicit PdfOptionsPage(PdfOptions& options, QWidget* parent = nullptr);

    // Shows the options again after they were changed elsewhere.
    void showOptions();

    void setPageFormat(PageFormat format);
    void setPageWidth(double value);
    void setPageHeight(double value);
    void setPageUnits(PageUnits units);
    void setPageOrientation(PageOrientation orientation);
    // 0 header, 1 caption, 2 data, 3 footer.
    void setCurrentFont(int index);

private:
    QLineEdit* edit(const char* name);
    QString shown(double value) const;
    void keepSizeAsUser();
    void showPageValues();
    void showFont();
    void updateSample();
    PdfFont* currentFont();
    void marginExit(QLineEdit* edit, double (PdfPageOptions::*get)() const,
                    void (PdfPageOptions::*set)(double));
    void chooseColor();

    PdfOptions& m_options;
    int m_currentFont = -1;
    bool m_showing = false;
    QLineEdit* m_edColSpacing;
    QLineEdit* m_edRowSpacing;
    QLineEdit* m_edGridLineWidth;
    QComboBox* m_cbFormat;
    QComboBox* m_cbUnits;
    QComboBox* m_cbOrientation;
    QLineEdit* m_edWidth;
    QLineEdit* m_edHeight;
    QLineEdit* m_edLeft;
    QLineEdit* m_edRight;
    QLineEdit* m_edTop;
    QLineEdit* m_edBottom;
    QListWidget* m_lvFonts;
    QComboBox* m_cbFontName;
    QComboBox* m_cbFontEncoding;
    QLineEdit* m_edFontSize;
    QToolButton* m_sbFontColor;
    QLabel* m_paSample;
};

} // namespace calvenor::exporter
