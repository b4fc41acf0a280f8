#pragma once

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
class BlobViewer : public QDialog
{
    Q_OBJECT
public:
    BlobViewer(db::Query& query, const QString& fieldName, QWidget* parent = nullptr);
    ~BlobViewer() override;

    // Shows the current row's field in the four views.
    void showBlobField();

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
    int fieldIndex() const;
    QByteArray fieldBytes(bool* isNull) const;

    db::Query& m_query;
    QString m_fieldName;
    std::unique_ptr<QTemporaryFile> m_working;
    QTabWidget* m_pages = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_picture = nullptr;
    BlobHtmlView* m_html = nullptr;
    QPlainTextEdit* m_hex = nullptr;
};

} // namespace calvenor::sqledit
