#pragma once

#include "sqledit/gridexport/GridExportProvider.h"

#include <functional>
#include <memory>

namespace calvenor::sqledit {

class GridExportView;

// The writers by export type: XLS, HTML, text and XML are registered when first asked for.
class GridExportRegistry
{
public:
    using Factory = std::function<std::unique_ptr<GridExportProvider>(const QString& fileName)>;

    // False (and the earlier one stays) when the type is registered already.
    static bool registerProvider(int type, Factory factory, const QString& displayName);
    // Throws "Unsupported export type: %1" for a type nobody registered.
    static std::unique_ptr<GridExportProvider> create(int type, const QString& fileName);
    static QString displayName(int type);
};

struct GridExportOptions
{
    bool expand = true;
    bool saveAll = true;
    bool nativeFormat = false;
    QString separator;
    QString beginText;
    QString endText;
    QString fileExt; // replaces the file name's extension when not empty
};

// Writes what a grid view shows into a file of the given type. A null view does nothing.
// Returns the file name written (its extension replaced by fileExt).
QString exportGridView(const QString& fileName, int type, GridExportView* view,
                       const GridExportOptions& options);

QString exportGridToXls(const QString& fileName, GridExportView* view, bool expand, bool saveAll,
                        bool nativeFormat, const QString& fileExt);
QString exportGridToHtml(const QString& fileName, GridExportView* view, bool expand, bool saveAll,
                         const QString& fileExt);
QString exportGridToXml(const QString& fileName, GridExportView* view, bool expand, bool saveAll,
                        const QString& fileExt);
QString exportGridToText(const QString& fileName, GridExportView* view, bool expand, bool saveAll,
                         const QString& separator, const QString& beginText, const QString& endText,
                         const QString& fileExt);

} // namespace calvenor::sqledit
