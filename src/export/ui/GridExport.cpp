#include "export/ui/GridExport.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "export/DataSetSource.h"
#include "export/ExportDialogModel.h"
#include "export/Exporter.h"
#include "export/ui/ExportDialog.h"
#include "platform/Error.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/GridExportHook.h"
#include "widgets/ErrorDisplay.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

namespace calvenor::exporter {

namespace {

QString nameValue(const QStringList& list, const QString& name)
{
    for (const QString& line : list) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

ColumnAlignment defaultAlign(ColumnType type)
{
    if (isNumericType(type))
        return ColumnAlignment::Right;
    if (type == ColumnType::Boolean)
        return ColumnAlignment::Center;
    return ColumnAlignment::Left;
}

} // namespace

std::shared_ptr<RowSnapshot> gridSnapshot(const QTableView& grid, const db::Query& query)
{
    std::shared_ptr<RowSnapshot> s = RowSnapshot::fromQuery(query);
    s->columns.clear();
    s->fieldOfColumn.clear();
    const QHeaderView* header = grid.horizontalHeader();
    const QAbstractItemModel* model = grid.model();
    const int charWidth =
        std::max(1, QFontMetrics(grid.font()).horizontalAdvance(QLatin1Char('X')));
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= query.fieldCount())
            continue;
        SourceColumn c = DataSetSource::describeField(query, logical);
        if (model)
            c.caption = model->headerData(logical, Qt::Horizontal).toString();
        c.width = header->sectionSize(logical) / charWidth;
        c.isVisible = !header->isSectionHidden(logical);
        s->columns << c;
        s->fieldOfColumn << logical;
    }
    return s;
}

QList<DialogColumn> dialogColumns(const RowSnapshot& snapshot, const ExportDialogSettings& settings)
{
    QList<DialogColumn> out;
    for (const SourceColumn& c : snapshot.columns) {
        if (settings.onlyVisibleFields && !c.isVisible)
            continue;
        if (!settings.exportedFields.isEmpty() &&
            !settings.exportedFields.contains(c.name, Qt::CaseInsensitive))
            continue;
        DialogColumn d;
        d.name = c.name;
        d.type = c.colType;
        d.isBlob = c.isBlob;
        const QString caption = nameValue(settings.captions, c.name);
        d.caption = caption.isEmpty() ? c.caption : caption;
        bool ok = false;
        const int width = nameValue(settings.columnsWidth, c.name).toInt(&ok);
        d.width = ok ? width : c.width;
        const QString align = nameValue(settings.columnsAlign, c.name).left(1).toUpper();
        d.align = align == QLatin1String("C")   ? ColumnAlignment::Center
                  : align == QLatin1String("R") ? ColumnAlignment::Right
                  : align == QLatin1String("L") ? ColumnAlignment::Left
                                                : defaultAlign(c.colType);
        const QString format = nameValue(settings.userFormats, c.name);
        d.format = format.isEmpty() ? settings.formats.formatOf(c.colType) : format;
        out << d;
    }
    return out;
}

void showGridExport(sqledit::DataGridFrame& frame)
{
    db::Query* query = frame.mySqlTable();
    try {
        ExportDialogSettings settings = ExportDialogSettings::forDataGrid();
        settings.fileName = frame.exportFileName();
        // The SQL script inserts into the table the rows came from.
        settings.sql.tableName = frame.tableName();
        std::shared_ptr<RowSnapshot> snapshot;
        if (query && query->isActive())
            snapshot = gridSnapshot(*frame.cxdbgrData(), *query);
        const QList<DialogColumn> columns =
            snapshot ? dialogColumns(*snapshot, settings) : QList<DialogColumn>();
        ExportRun::SourceFactory source;
        if (snapshot) {
            source = [snapshot](Exporter& writer, Job&) -> std::shared_ptr<void> {
                auto s = std::make_shared<RowSnapshotSource>(snapshot);
                // The grid's rows come as a data grid's do.
                writer.setExportSource(SourceKind::DBGrid);
                writer.setDBGrid(s.get());
                return s;
            };
        }
        ExportDialog::run(settings, columns, source, query != nullptr, &frame);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

void registerGridExport()
{
    sqledit::setGridExport([](sqledit::DataGridFrame& frame) { showGridExport(frame); });
}

} // namespace calvenor::exporter
