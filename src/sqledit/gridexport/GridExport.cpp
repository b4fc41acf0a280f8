/*
 * Runs a grid export from a view to a named file. The registry maps a type number to a factory,
 * which makes the writer; the view's kind picks the walker, which takes over the writer and does
 * the export in execute(). exportGridView() holds this whole path, and the functions per format
 * just fill its options. Paged reading on the view is changed for the run and put back afterwards.
 */
#include "sqledit/gridexport/GridExport.h"

#include "sqledit/gridexport/GridCellTable.h"
#include "sqledit/gridexport/GridExportError.h"
#include "sqledit/gridexport/GridExportView.h"
#include "sqledit/gridexport/GridXlsWriter.h"
#include "sqledit/gridexport/BandedViewWalker.h"
#include "sqledit/gridexport/CardViewWalker.h"
#include "sqledit/gridexport/TableViewWalker.h"

#include <QFileInfo>

#include <map>

namespace calvenor::sqledit {

namespace {

struct Entry
{
    GridExportRegistry::Factory factory;
    QString displayName;
};

// The map is filled on the first call, whichever registry function makes it, so the four built-in
// types are present before a caller can register its own and cannot be replaced.
std::map<int, Entry>& registry()
{
    static std::map<int, Entry> entries = [] {
        std::map<int, Entry> e;
        e[int(GridExportType::Xls)] = {
            [](const QString& f) { return std::make_unique<GridXlsWriter>(f); },
            QStringLiteral("Export to MS Excel (*.xls)")};
        e[int(GridExportType::Html)] = {
            [](const QString& f) { return std::make_unique<GridHtmlWriter>(f); },
            QStringLiteral("Export to Web page (*.html)")};
        e[int(GridExportType::Text)] = {
            [](const QString& f) { return std::make_unique<GridTextWriter>(f); },
            QStringLiteral("Export to text format (*.txt)")};
        e[int(GridExportType::Xml)] = {
            [](const QString& f) { return std::make_unique<GridXmlWriter>(f); },
            QStringLiteral("Export to XML document (*.xml)")};
        return e;
    }();
    return entries;
}

// Swaps only the last suffix and expects ext without its dot: with "xls", "a.tar.gz" becomes
// "a.tar.xls", and both "report" and "report." become "report.xls". The test for a final dot keeps
// "report." from turning into "report..xls".
QString withExtension(const QString& fileName, const QString& ext)
{
    if (ext.isEmpty())
        return fileName;
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() && !fileName.endsWith(QLatin1Char('.'))
                             ? fileName
                             : fileName.left(fileName.size() - suffix.size() - 1);
    return base + QLatin1Char('.') + ext;
}

} // namespace

bool GridExportRegistry::registerProvider(int type, Factory factory, const QString& displayName)
{
    auto& r = registry();
    if (r.count(type))
        return false;
    r[type] = {std::move(factory), displayName};
    return true;
}

std::unique_ptr<GridExportProvider> GridExportRegistry::create(int type, const QString& fileName)
{
    auto& r = registry();
    const auto it = r.find(type);
    if (it == r.end())
        throw GridExportDataError(QStringLiteral("Unsupported export type: %1").arg(type));
    return it->second.factory(fileName);
}

// An unknown type gives an empty string here, where create() throws.
QString GridExportRegistry::displayName(int type)
{
    const auto it = registry().find(type);
    return it == registry().end() ? QString() : it->second.displayName;
}

QString exportGridView(const QString& name, int type, GridExportView* view,
                       const GridExportOptions& options)
{
    if (!view)
        return QString();
    const QString fileName = withExtension(name, options.fileExt);
    const auto kind = view->kind();
    if (kind == GridExportView::Kind::Other)
        throw GridExportViewError(QStringLiteral("Grid view does not exist"));
    std::unique_ptr<GridViewWalker> walker;
    // An unregistered type throws here, before the view's paged mode has been touched.
    auto writer = GridExportRegistry::create(type, fileName);
    if (kind == GridExportView::Kind::Card)
        walker = std::make_unique<CardViewWalker>(std::move(writer), *view);
    else if (kind == GridExportView::Kind::Banded)
        walker = std::make_unique<BandedViewWalker>(std::move(writer), *view);
    else
        walker = std::make_unique<TableViewWalker>(std::move(writer), *view);
    walker->setSaveAll(options.saveAll);
    walker->setExpand(options.expand);
    walker->setNativeFormat(options.nativeFormat);
    // The receiver gets bare texts with no role attached, so their order tells them apart:
    // separator, begin, end. Empty texts are passed too, to keep the later ones in their place.
    walker->addSeparator(options.separator);
    walker->addSeparator(options.beginText);
    walker->addSeparator(options.endText);

    // The mode is remembered because both ways out of execute() restore it. A paged view stays
    // paged when saveAll is off; with saveAll on, paging is switched off for the run.
    const bool paged = view->pagedMode();
    if (!paged || options.saveAll)
        view->setPagedMode(false);
    try {
        walker->execute();
    } catch (...) {
        // Restores the view before the error goes on to the caller, which would otherwise be left
        // with paging switched off.
        view->setPagedMode(paged);
        throw;
    }
    view->setPagedMode(paged);
    return fileName;
}

// Of the four wrappers, this one alone passes nativeFormat; the others leave it false. The
// separator texts stay empty here.
QString exportGridToXls(const QString& fileName, GridExportView* view, bool expand, bool saveAll,
                        bool nativeFormat, const QString& fileExt)
{
    GridExportOptions o;
    o.expand = expand;
    o.saveAll = saveAll;
    o.nativeFormat = nativeFormat;
    o.fileExt = fileExt;
    return exportGridView(fileName, int(GridExportType::Xls), view, o);
}

QString exportGridToHtml(const QString& fileName, GridExportView* view, bool expand, bool saveAll,
                         const QString& fileExt)
{
    GridExportOptions o;
    o.expand = expand;
    o.saveAll = saveAll;
    o.fileExt = fileExt;
    return exportGridView(fileName, int(GridExportType::Html), view, o);
}

QString exportGridToXml(const QString& fileName, GridExportView* view, bool expand, bool saveAll,
                        const QString& fileExt)
{
    GridExportOptions o;
    o.expand = expand;
    o.saveAll = saveAll;
    o.fileExt = fileExt;
    return exportGridView(fileName, int(GridExportType::Xml), view, o);
}

// Fills the three texts that the other wrappers leave empty; exportGridView() hands them on in the
// same order.
QString exportGridToText(const QString& fileName, GridExportView* view, bool expand, bool saveAll,
                         const QString& separator, const QString& beginText, const QString& endText,
                         const QString& fileExt)
{
    GridExportOptions o;
    o.expand = expand;
    o.saveAll = saveAll;
    o.separator = separator;
    o.beginText = beginText;
    o.endText = endText;
    o.fileExt = fileExt;
    return exportGridView(fileName, int(GridExportType::Text), view, o);
}

} // namespace calvenor::sqledit
