/*
 * Connects a data grid to the export dialog. showGridExport either opens the dialog at once, when
 * the query's rows can be streamed, or has the grid read its remaining rows first. runDialog then
 * fills the settings, and gridExportSource turns the grid into dialog columns and a factory that
 * gives the writer its rows. streamableSession is asked in both places, so the source follows the
 * query's state at the moment the dialog opens. The factory holds copies and a shared snapshot,
 * not the grid or its query.
 */
#include "export/ui/GridExport.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "export/DataSetSource.h"
#include "export/ExportDialogModel.h"
#include "export/Exporter.h"
#include "export/ui/ExportDialog.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/GridExportHook.h"
#include "widgets/ErrorDisplay.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>

namespace calvenor::exporter {

namespace {

// Looks up a name in lines of the form name=value, ignoring case; the first match wins. The split
// is at the first equals sign, so Price=a=b gives a=b. A missing name and an empty value both come
// back empty, which dialogColumns treats as not set.
QString nameValue(const QStringList& list, const QString& name)
{
    for (const QString& line : list) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// The alignment for a column whose settings name none.
ColumnAlignment defaultAlign(ColumnType type)
{
    if (isNumericType(type))
        return ColumnAlignment::Right;
    if (type == ColumnType::Boolean)
        return ColumnAlignment::Center;
    return ColumnAlignment::Left;
}

} // namespace

std::shared_ptr<RowSnapshot> gridSnapshot(const QTableView& grid, const db::Query& query,
                                          bool withRows)
{
    std::shared_ptr<RowSnapshot> s =
        withRows ? RowSnapshot::fromQuery(query) : RowSnapshot::layoutOf(query);
    // The query's own column list is replaced by one in the grid's order. The two lists grow
    // together: fieldOfColumn[i] is the query field behind columns[i], which the position alone no
    // longer tells once the user has moved columns.
    s->columns.clear();
    s->fieldOfColumn.clear();
    const QHeaderView* header = grid.horizontalHeader();
    const QAbstractItemModel* model = grid.model();
    // At least 1, because the section widths are divided by it below.
    const int charWidth =
        std::max(1, QFontMetrics(grid.font()).horizontalAdvance(QLatin1Char('X')));
    // Walks the columns as they stand on screen and converts to the logical index, which serves as
    // the query's field number. Sections without a field are skipped; hidden ones stay in, marked
    // as not visible, for dialogColumns to filter.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= query.fieldCount())
            continue;
        SourceColumn c = DataSetSource::describeField(query, logical);
        if (model)
            c.caption = model->headerData(logical, Qt::Horizontal).toString();
        // Pixels to whole characters: a section of 125 pixels with an X of 8 gives 15.
        c.width = header->sectionSize(logical) / charWidth;
        c.isVisible = !header->isSectionHidden(logical);
        s->columns << c;
        s->fieldOfColumn << logical;
    }
    return s;
}

// Returns the session settings for reading the rows again on another connection, or nothing when
// they must come from the grid. A completed fetch counts as not streamable, since the rows are
// already here. The remaining conditions require an active query in Browse state whose SQL
// selectsTableRows accepts.
std::optional<db::Connection::SessionCopy> streamableSession(const db::Query& query)
{
    db::Connection* connection = query.connection();
    if (!connection || !query.isActive() || query.isFetchComplete() ||
        query.state() != db::DataSetState::Browse || !db::Query::selectsTableRows(query.sql()))
        return std::nullopt;
    db::Connection::SessionCopy session = connection->sessionCopy();
    // Rows changed in an open transaction are seen by the session alone, and a session whose
    // sql_mode and time zone are not known could show values otherwise: those rows come
    // through the grid.
    if (connection->mainConnection()->inTransaction() || session.sqlMode.isNull())
        return std::nullopt;
    return session;
}

// Builds the dialog's columns in the snapshot's order. For caption, width, alignment and format,
// an entry under the column's name in the settings comes first, then the value from the grid or
// the column type.
QList<DialogColumn> dialogColumns(const RowSnapshot& snapshot, const ExportDialogSettings& settings)
{
    QList<DialogColumn> out;
    for (const SourceColumn& c : snapshot.columns) {
        if (settings.onlyVisibleFields && !c.isVisible)
            continue;
        // An empty list of exported fields means no restriction.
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
        // A missing or non-numeric entry leaves ok false, and the grid's width is used.
        const int width = nameValue(settings.columnsWidth, c.name).toInt(&ok);
        d.width = ok ? width : c.width;
        // The first letter decides, in either case: center and C both give Center. Other letters,
        // or no entry, fall back to the type's default.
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

GridExportSource gridExportSource(sqledit::DataGridFrame& frame,
                                  const ExportDialogSettings& settings)
{
    GridExportSource out;
    db::Query* query = frame.mySqlTable();
    if (!query || !query->isActive())
        return out;
    // This one result decides both halves: with a session the snapshot holds just the layout and
    // the rows are streamed, without one the snapshot must carry the rows itself.
    const std::optional<db::Connection::SessionCopy> session = streamableSession(*query);
    std::shared_ptr<RowSnapshot> snapshot =
        gridSnapshot(*frame.cxdbgrData(), *query, !session.has_value());
    out.columns = dialogColumns(*snapshot, settings);
    out.streams = session.has_value();
    if (session) {
        // Read now and captured by value, so the factory does not touch the query when the run
        // calls it later.
        const QString sql = query->finalSql();
        const bool booleans = query->tinyIntAsBoolean();
        // The writer is given a raw pointer, so the caller must hold the returned shared_ptr for
        // as long as the writer reads from it.
        out.source = [snapshot, copy = *session, sql, booleans](Exporter& writer,
                                                                Job& job) -> std::shared_ptr<void> {
            auto s = std::make_shared<StreamedRowsSource>(snapshot, copy, sql, booleans, job);
            writer.setExportSource(SourceKind::DBGrid);
            writer.setDBGrid(s.get());
            return s;
        };
    } else {
        out.source = [snapshot](Exporter& writer, Job&) -> std::shared_ptr<void> {
            auto s = std::make_shared<RowSnapshotSource>(snapshot);
            // The grid's rows come as a data grid's do.
            writer.setExportSource(SourceKind::DBGrid);
            writer.setDBGrid(s.get());
            return s;
        };
    }
    return out;
}

namespace {

// The table's own name from the frame's back-quoted name (`t` or `db`.`t`): the last part,
// its doubled back-quotes made single.
QString plainTableName(const QString& quoted)
{
    // Starts with one empty part, so last() is valid even for an empty name. A dot begins a new
    // part only outside quotes: a quoted table name a.b stays whole, while an unquoted db.t gives
    // t.
    QStringList parts{QString()};
    bool inside = false;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        const QChar c = quoted[i];
        if (c == u'`') {
            // Two back-quotes in a row inside quotes stand for one; the extra step skips the
            // second, which would otherwise close the name.
            if (inside && i + 1 < quoted.size() && quoted[i + 1] == u'`') {
                parts.last() += c;
                ++i;
            } else {
                inside = !inside;
            }
        } else if (c == u'.' && !inside) {
            parts.append(QString());
        } else {
            parts.last() += c;
        }
    }
    return parts.last();
}

void runDialog(sqledit::DataGridFrame& frame)
{
    // An Error thrown while the source is built or by the dialog's own check of its settings is
    // shown to the user and goes no further.
    try {
        ExportDialogSettings settings = ExportDialogSettings::forDataGrid();
        settings.fileName = frame.exportFileName();
        // The SQL script inserts into the table the rows came from.
        settings.sql.tableName = plainTableName(frame.tableName());
        // The Tools button saves and loads the dialog's options files.
        settings.saveLoadButtons = true;
        const GridExportSource source = gridExportSource(frame, settings);
        ExportDialog::run(settings, source.columns, source.source, frame.mySqlTable() != nullptr,
                          &frame);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

} // namespace

void showGridExport(sqledit::DataGridFrame& frame)
{
    db::Query* query = frame.mySqlTable();
    // A plain SELECT whose rows are not all read yet is read again by the export, forward
    // only, on a connection of its own; any other result is first read into the grid.
    if (query && streamableSession(*query)) {
        runDialog(frame);
        return;
    }
    // The callback may run after the frame is gone. The QPointer is null by then, and no dialog
    // opens.
    QPointer<sqledit::DataGridFrame> alive(&frame);
    frame.readAllRows([alive] {
        if (alive)
            runDialog(*alive);
    });
}

void registerGridExport()
{
    // The hook lets the grid's code start an export without depending on the exporter. The
    // function captures nothing and works on the frame it is handed, so one registration serves
    // all grids.
    sqledit::setGridExport([](sqledit::DataGridFrame& frame) { showGridExport(frame); });
}

} // namespace calvenor::exporter
