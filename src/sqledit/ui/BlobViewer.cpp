/*
 * Shows one field of a query's current row as text, picture, HTML and hex dump, and lets the user
 * step through rows, save the value to a file, replace it or set it to null. showBlobField() is
 * the centre: it copies the value into a temporary working file, reads it back and fills the
 * pages, and it runs again after each move or change. Changes go through postValue(), which posts
 * directly or hands the row to m_writer and waits for its callback. While such a write is open,
 * the buttons are off and the dialog does not close.
 */
#include "sqledit/ui/BlobViewer.h"

#include "db/Connection.h" // before Query.h, which needs it complete
#include "db/Query.h"
#include "db/TextCodec.h"
#include "platform/Error.h"
#include "sqledit/GridTexts.h"
#include "widgets/ErrorDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace calvenor::sqledit {

BlobHtmlView::BlobHtmlView(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// QTextBrowser calls this for what the HTML refers to, such as images. The addresses are only
// collected, and showBlobField() empties the list before each new value.
QVariant BlobHtmlView::loadResource(int type, const QUrl& name)
{
    Q_UNUSED(type);
    resourceRequests.append(name);
    return {}; // nothing is fetched: neither files nor the network
}

namespace {

// Push buttons in a dialog are auto-default unless told otherwise, and the focused one would then
// take the Enter key. With that off, Enter stays with the button given setDefault().
QPushButton* addButton(QHBoxLayout* row, const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

// The box would otherwise guess the format, and an error text that contains tags would be rendered
// instead of shown as it is.
void showMessage(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), message,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

// The query is held by reference and the field by name, so the field's index is looked up again
// for each use.
BlobViewer::BlobViewer(db::Query& query, const QString& fieldName, QWidget* parent)
    : QDialog(parent), m_query(query), m_fieldName(fieldName)
{
    setObjectName(QStringLiteral("formBlobViewer"));
    setWindowTitle(gridText("grid.BlobCaption", "Blob Viewer"));
    auto* layout = new QVBoxLayout(this);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pacoBlob"));
    m_text = new QPlainTextEdit(m_pages);
    m_text->setObjectName(QStringLiteral("synText"));
    m_text->setReadOnly(true);
    m_pages->addTab(m_text, QStringLiteral("Text"));
    m_picture = new QLabel(m_pages);
    m_picture->setObjectName(QStringLiteral("tmspic"));
    m_picture->setAlignment(Qt::AlignCenter);
    // Without an explicit minimum the label would ask for at least the size of its pixmap, and the
    // dialog could not be made smaller than the picture.
    m_picture->setMinimumSize(1, 1);
    m_pages->addTab(m_picture, QStringLiteral("Image"));
    m_html = new BlobHtmlView(m_pages);
    m_html->setObjectName(QStringLiteral("webViewer"));
    m_pages->addTab(m_html, QStringLiteral("HTML"));
    m_hex = new QPlainTextEdit(m_pages);
    m_hex->setObjectName(QStringLiteral("MPHexEditorEx"));
    m_hex->setReadOnly(true);
    m_hex->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_hex->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pages->addTab(m_hex, QStringLiteral("Hexadecimal"));
    layout->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    QPushButton* close = addButton(buttons, "btnClose", QStringLiteral("&Close"), this);
    QPushButton* unloadButton = addButton(buttons, "btnUnload", QStringLiteral("&Unload"), this);
    QPushButton* nextButton = addButton(buttons, "btnNext", QStringLiteral("&Next"), this);
    QPushButton* priorButton = addButton(buttons, "btnPrior", QStringLiteral("&Prior"), this);
    QPushButton* loadButton = addButton(buttons, "btnLoad", QStringLiteral("&Load"), this);
    QPushButton* clearButton = addButton(buttons, "btnClear", QStringLiteral("Clear"), this);
    unloadButton->setDefault(true);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(unloadButton, &QPushButton::clicked, this, &BlobViewer::unload);
    connect(nextButton, &QPushButton::clicked, this, &BlobViewer::next);
    connect(priorButton, &QPushButton::clicked, this, &BlobViewer::prior);
    connect(loadButton, &QPushButton::clicked, this, &BlobViewer::load);
    connect(clearButton, &QPushButton::clicked, this, &BlobViewer::clear);
    resize(640, 480);
}

BlobViewer::~BlobViewer() = default; // the working file goes with m_working

QString BlobViewer::workingFileName() const
{
    return m_working ? m_working->fileName() : QString();
}

int BlobViewer::fieldIndex() const
{
    return m_query.isActive() ? m_query.fieldIndex(m_fieldName) : -1;
}

// A missing field and a missing current row count as null too. The bytes are copied out of the
// cell's view, so the result does not depend on the query staying on this row.
QByteArray BlobViewer::fieldBytes(bool* isNull) const
{
    const int f = fieldIndex();
    const int row = m_query.recNo();
    *isNull = f < 0 || row < 0 || m_query.isNull(row, f);
    if (*isNull)
        return {};
    const QByteArrayView cell = m_query.cell(row, f);
    return QByteArray(cell.data(), cell.size());
}

// Each line holds the offset, 16 bytes and their characters, with a dot for bytes outside 0x20 to
// 0x7e. The bytes 41 42 0a give offset 00000000, then 41 42 0a, blanks for the 13 absent bytes,
// and AB followed by a dot.
QString BlobViewer::hexDump(const QByteArray& bytes)
{
    QString out = QStringLiteral("Offset   ");
    for (int i = 0; i < 16; ++i)
        out += QStringLiteral(" %1").arg(i, 2, 16, QLatin1Char('0'));
    for (qsizetype at = 0; at < bytes.size(); at += 16) {
        out += QStringLiteral("\n%1 ").arg(at, 8, 16, QLatin1Char('0'));
        QString chars;
        for (qsizetype i = at; i < at + 16; ++i) {
            if (i < bytes.size()) {
                const auto b = uchar(bytes.at(i));
                out += QStringLiteral(" %1").arg(b, 2, 16, QLatin1Char('0'));
                chars += (b >= 0x20 && b < 0x7f) ? QChar(b) : QLatin1Char('.');
            } else {
                out += QStringLiteral("   ");
            }
        }
        out += QStringLiteral("  ") + chars;
    }
    return out;
}

void BlobViewer::showBlobField()
{
    bool isNull = true;
    const QByteArray bytes = fieldBytes(&isNull);
    // The working file: private to this user, rewritten for every row, removed with the dialog.
    if (!m_working) {
        m_working = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                     QStringLiteral("/calvenor-blob-XXXXXX"));
        if (!m_working->open()) {
            showMessage(this, m_working->errorString());
            m_working.reset();
            return;
        }
    }
    // The file is reused, so it is emptied first: a value of 20 bytes after one of 5000 would
    // otherwise keep 4980 old bytes at its end.
    m_working->resize(0);
    m_working->seek(0);
    m_working->write(bytes);
    m_working->flush();

    // The pages are emptied before the null check, so a null value, or one that is not a picture,
    // does not leave the previous row's content on screen.
    m_picture->clear();
    m_text->clear();
    m_hex->clear();
    m_html->clear();
    m_html->resourceRequests.clear();
    if (isNull) {
        m_picture->repaint();
        return;
    }
    m_working->seek(0);
    const QByteArray stored = m_working->readAll();
    QImage image;
    if (image.loadFromData(stored)) {
        QPixmap pixmap = QPixmap::fromImage(image);
        const QSize room = m_picture->size();
        if (pixmap.width() > room.width() || pixmap.height() > room.height())
            pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_picture->setPixmap(pixmap); // shrunk to fit, never stretched
    }
    // Text arrives in the connection's character set; a binary field holds what a client wrote
    // through such a connection, so it is read the same way.
    const int f = fieldIndex();
    const db::TextCodec* codec = f >= 0 ? m_query.field(f).codec : nullptr;
    if (!codec && m_query.connection())
        codec = m_query.connection()->codec();
    const QString text = db::TextCodec::decode(codec, stored);
    m_text->setPlainText(text);
    m_hex->setPlainText(hexDump(stored));
    m_html->setHtml(text);
}

void BlobViewer::next()
{
    if (!m_query.isActive())
        return;
    // Stepping past the last row would leave no row to show, so the query goes back to the last
    // one. An empty result has none to go back to.
    m_query.next();
    if (m_query.eof() && m_query.rowCount() > 0)
        m_query.last();
    showBlobField();
}

void BlobViewer::prior()
{
    if (!m_query.isActive())
        return;
    m_query.prior();
    showBlobField();
}

void BlobViewer::load()
{
    const int f = fieldIndex();
    if (f < 0 || m_query.recNo() < 0)
        return;
    QFileDialog dialog(this, QStringLiteral("Load"), QString(),
                       gridText("grid.BlobFilter", "All files (*)"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QFile file(dialog.selectedFiles().first());
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(this, file.errorString());
        return;
    }
    postValue(f, QVariant(file.readAll()));
}

void BlobViewer::unload()
{
    if (fieldIndex() < 0 || m_query.recNo() < 0)
        return;
    QFileDialog dialog(this, QStringLiteral("Unload"), QString(),
                       gridText("grid.BlobFilter", "All files (*)"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("jpeg"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    bool isNull = true;
    // Read after the file dialog has closed. A null value gives no bytes and so an empty file.
    const QByteArray bytes = fieldBytes(&isNull);
    QFile file(dialog.selectedFiles().first());
    // QFile buffers its writes, so a full disk may show only at flush(); that is why its result is
    // tested too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        showMessage(this, file.errorString());
}

void BlobViewer::clear()
{
    const int f = fieldIndex();
    if (f < 0 || m_query.recNo() < 0 || m_query.isNull(m_query.recNo(), f))
        return;
    postValue(f, QVariant());
}

// Without m_writer the row is posted before this returns. With it, beginPost() prepares the write
// and the callback completes it; if beginPost() returns nothing, there is nothing to wait for and
// the pages are simply refreshed.
void BlobViewer::postValue(int field, const QVariant& value)
{
    try {
        m_query.edit();
        m_query.setValue(field, value);
        std::shared_ptr<db::RowWrite> write;
        if (m_writer)
            write = m_query.beginPost();
        else
            m_query.post();
        if (write) {
            setWriting(true);
            // The callback may come after the dialog or the query is gone, so it holds guarded
            // pointers to both and shares ownership of the write.
            QPointer<BlobViewer> self(this);
            QPointer<db::Query> query(&m_query);
            m_writer({write}, [self, query, write](int written, const QString& error) {
                // Only exactly one written row counts as success; otherwise a pending edit is
                // cancelled. The query is settled before the dialog is checked, so this happens
                // even if the dialog no longer exists.
                if (query && written == 1)
                    query->endWrite(*write);
                else if (query && query->state() != db::Query::State::Browse)
                    query->cancel();
                if (!self)
                    return;
                self->setWriting(false);
                if (!error.isEmpty())
                    showMessage(self, error);
                self->showBlobField();
            });
            // The refresh is left to the callback, as the outcome is not known yet.
            return;
        }
    } catch (const Error& e) {
        // Cancelling returns the query to browsing, so that the refresh below shows the stored
        // value and not the failed edit.
        if (m_query.state() != db::Query::State::Browse)
            m_query.cancel();
        showMessage(this, e.message());
    }
    showBlobField();
}

void BlobViewer::setWriting(bool on)
{
    m_writing = on;
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setEnabled(!on);
}

// The Close button, Escape and the window's close box all end up here, so this one test keeps the
// dialog open during a write.
void BlobViewer::reject()
{
    if (!m_writing) // the row is applied by the dialog's post when the server answered
        QDialog::reject();
}

} // namespace calvenor::sqledit
