#pragma once

#include "db/Connection.h"
#include "db/Query.h"
#include "export/ExportSource.h"

#include <QPointer>

namespace calvenor::exporter {

// A data set of the data-access layer as an export source. A unidirectional query is exported
// in one forward pass without keeping its rows; steps that go back (the width pre-scan, the DIF
// record count) then fail with the query's error.
class DataSetSource : public ExportSource
{
    Q_OBJECT
public:
    explicit DataSetSource(db::Query* query = nullptr, QObject* parent = nullptr);

    db::Query* query() const { return m_query; }
    void setQuery(db::Query* query) { m_query = query; }

    bool isAssigned() const override { return m_query != nullptr; }
    bool isActive() const override;
    bool isEmpty() const override;
    void savePosition() override;
    void restorePosition() override;
    void releasePosition() override {}
    void first() override;
    void next() override;
    bool atEnd(int skipCount, int exportCount, int counter) const override;
    QString valueText(int column, int recordNo) const override;
    bool isNull(int column) const override;
    bool readValue(int column, int recordNo, QString& text) const override;
    bool readServerValue(int column, int recordNo, QString& text) const override;
    std::optional<QByteArray> blobBytes(int column) const override;
    ServerColumn serverColumn(int column) const override;
    const db::Row* serverRow() const override;
    // A forward-only query hands its records forward (it is at its end afterwards).
    bool readForward(const std::function<bool(const db::RowCells&)>& visit) override;
    bool invariantText() const override { return true; }
    void disableControls() override;
    void enableControls() override;

    int columnCount() const override;
    int findColumn(const QString& name, bool onlyVisible) const override;
    bool acceptsColumn(int index, bool allowBlobs, bool onlyVisible) const override;
    SourceColumn describeColumn(int index, int captionRow) const override;

    // The same column description for a field of the layer (grids use it too).
    static SourceColumn describeField(const db::Query& query, int index);
    // The column type of `field` as CREATE TABLE declares it, from the result's metadata:
    // sign, precision and scale, length, fractional seconds and the character set of text
    // (`charset`, the one the values arrive in).
    static QString sqlTypeOfField(const db::Field& field, const QString& charset);

private:
    QPointer<db::Query> m_query;
    int m_saved = -1;
};

} // namespace calvenor::exporter
