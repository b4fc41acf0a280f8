#pragma once

#include <QLocale>
#include <QStringList>

namespace calvenor::exporter {

class ExportSource;
class ExportFormats;

// What a column list is built from: the settings of an exporter (or of the export dialog)
// and the source of the chosen kind.
struct ColumnSettings
{
    ExportSource* source = nullptr;
    QStringList exportedFields;
    bool onlyVisibleFields = false;
    bool autoCalcStrType = false;
    int captionRow = -1;
    const ExportFormats* formats = nullptr;
    QLocale locale;
    QStringList userFormats;
    QStringList columnsWidth;
    QStringList captions;
    QStringList columnsAlign;
    QStringList columnsLength;
};

} // namespace calvenor::exporter
