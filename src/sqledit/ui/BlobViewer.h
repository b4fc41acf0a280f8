#pragma once

#include "sqledit/QueryTableModel.h"

#include <QDialog>
#include <QPointer>
#include <QTextBrowser>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTemporaryFile;

namespace calvenor::db {
class Query;
}

namespace calvenor::sqledit {

// The HTML page of a BLOB: the stored HTML shown as a document, with no scripts and no network.
// Images and style sheets the page names are not fetched (resourceRequests lists what was asked).
class BlobHtmlView : public QTextBrowser
{
    Q_OBJECT
public:
    explicit BlobHtmlView(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    QList<QUrl> resourceRequests;
};

// "Blob Viewer": one BLOB field of the current row of a data set as text, picture, HTML page and
// hexadecimal bytes; steps to the prior or next row, loads a file into the field, writes the
// field to a file, or clears it. The field's bytes go through a private temporary file that is
// rewritten for every row shown and removed with the dialog.
//
// With a row writer (the data grid's), Load and Clear post the row through it, off the GUI
// thread: meanwhile the buttons are off and the dialog stays open; a post the server refuses
// restores the row and shows the server's message. Without one they post on the spot.
class BlobViewer : public QDialog
{
    Q_OBJECT
public:
    BlobViewer(db::Query& query, const QString& fieldName, QWidget* parent = nullptr);
    ~BlobViewer() override;

    // Shows the current row's field in the four views.
    void showBlobField();
    void setRowWriter(QueryTableModel::Writer writer) { m_writer = std::move(writer); }
    // A post is on its way to the server.
    bool isWriting() const { return m_writing; }
    void reject() override;

    // The hexadecimal form: an offset ruler, then 16 bytes a line in lower-case hex digits with
    // their offset and their printable characters.
    static QString hexDump(const QByteArray& bytes);

    QTabWidget* pages() const { return m_pages; }
    QPlainTextEdit* textView() const { return m_text; }
    QLabel* pictureView() const { return m_picture; }
    BlobHtmlView* htmlView() const { return m_html; }
    QPlainTextEdit* hexView() const { return m_hex; }
    QString workingFileName() const;

private:
    void next();
    void prior();
    void load();
    void unload();
    void clear();
    // Puts `value` into the field of the current row and posts the row.
    void postValue(int field, const QVariant& value);
    void setWriting(bool on);
    int fieldIndex() const;
    QByteArray fieldBytes(bool* isNull) const;

    db::Query& m_query;
    QString m_fieldName;
    QueryTableModel::Writer m_writer;
    bool m_writing = false;
    std::unique_ptr<QTemporaryFile> m_working;
    QTabWidget* m_pages = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_picture = nullptr;
    BlobHtmlView* m_html = nullptr;
    QPlainTextEdit* m_hex = nullptr;
};

} // namespace calvenor::sqledit
