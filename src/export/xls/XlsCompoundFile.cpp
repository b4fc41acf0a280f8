#include "export/xls/XlsCompoundFile.h"

#include "export/ExportTexts.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <memory>

#include <sys/stat.h>

namespace calvenor::exporter::xls {

namespace {

struct GObjectUnref
{
    void operator()(void* p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using GPtr = std::unique_ptr<T, GObjectUnref>;

[[noreturn]] void failWrite(const QString& path, const QString& why)
{
    throw Error(exportText(ExportText::CannotWriteFile, {path, why}));
}

QString takeError(GError*& err)
{
    QString s = err ? QString::fromUtf8(err->message) : QString();
    if (err)
        g_error_free(err);
    err = nullptr;
    return s;
}

// Why a write or close failed: the first error the outputs hold (the file under the compound
// file holds the system's, such as "No space left on device").
QString outputError(std::initializer_list<GsfOutput*> outputs)
{
    for (GsfOutput* out : outputs) {
        if (const GError* e = out ? gsf_output_error(out) : nullptr)
            return QString::fromUtf8(e->message);
    }
    // The library kept no reason: the system's, when the failing call left one.
    const int error = errno;
    return error ? QString::fromLocal8Bit(std::strerror(error))
                 : QStringLiteral("the file could not be written");
}

// Writes the bytes to out. errno is cleared first, so that a failure's reason (outputError)
// is this call's own and never one an earlier call left.
bool writeOut(GsfOutput* out, const char* data, qint64 n)
{
    errno = 0;
    return n <= 0 || gsf_output_write(out, size_t(n), reinterpret_cast<const guint8*>(data));
}

// A write-only device over a libgsf output.
class GsfDevice : public QIODevice
{
public:
    GsfDevice(GsfOutput* out, GsfOutput* file) : m_out(out), m_file(file)
    {
        open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 n) override
    {
        if (!writeOut(m_out, data, n)) {
            setErrorString(outputError({m_file, m_out}));
            return -1;
        }
        return n;
    }

private:
    GsfOutput* m_out;
    GsfOutput* m_file;
};

} // namespace

void writeWorkbookFile(const QString& path, const std::function<void(QIODevice&)>& writeHead,
                       QIODevice* tail)
{
    // The temporary name only reserves a unique place; libgsf writes it anew.
    QString tempPath;
    {
        QTemporaryFile reserve(QFileInfo(path).absolutePath() + QStringLiteral("/.xls-XXXXXX"));
        if (!reserve.open())
            throw Error(exportText(ExportText::CannotCreateFile, {path, reserve.errorString()}));
        reserve.setAutoRemove(false);
        tempPath = reserve.fileName();
    }
    struct RemoveTemp
    {
        QString path;
        ~RemoveTemp()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } removeTemp{tempPath};

    static std::once_flag gsfReady;
    std::call_once(gsfReady, [] { gsf_init(); });
    GError* err = nullptr;
    GPtr<GsfOutput> file(gsf_output_stdio_new(QFile::encodeName(tempPath).constData(), &err));
    if (!file)
        throw Error(exportText(ExportText::CannotCreateFile, {path, takeError(err)}));
    GPtr<GsfOutfile> ole(gsf_outfile_msole_new(file.get()));
    if (!ole)
        throw Error(exportText(ExportText::CannotCreateFile, {path, QString()}));
    GPtr<GsfOutput> stream(gsf_outfile_new_child(ole.get(), "Workbook", FALSE));
    if (!stream)
        throw Error(exportText(ExportText::CannotCreateFile, {path, QString()}));

    auto put = [&](const char* data, qint64 n) {
        if (!writeOut(stream.get(), data, n))
            failWrite(path, outputError({file.get(), stream.get()}));
    };
    {
        GsfDevice device(stream.get(), file.get());
        writeHead(device);
    }
    if (tail) {
        if (!tail->seek(0))
            failWrite(path, tail->errorString());
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        for (;;) {
            const qint64 n = tail->read(chunk.data(), chunk.size());
            if (n < 0)
                failWrite(path, tail->errorString());
            if (n == 0)
                break;
            put(chunk.constData(), n);
        }
    }
    // Closing the compound file closes the file under it too.
    errno = 0;
    if (!gsf_output_close(stream.get()) || !gsf_output_close(GSF_OUTPUT(ole.get())) ||
        (!gsf_output_is_closed(file.get()) && !gsf_output_close(file.get())))
        failWrite(path, outputError({file.get(), GSF_OUTPUT(ole.get()), stream.get()}));
    stream.reset();
    ole.reset();
    file.reset();
    // The mode a file created by open() would have: read and write for all, less the umask.
    {
        static std::mutex umaskMutex;
        std::lock_guard lock(umaskMutex);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(QFile::encodeName(tempPath).constData(), 0666 & ~mask);
    }
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) !=
        0)
        failWrite(path, QString::fromLocal8Bit(std::strerror(errno)));
    removeTemp.path.clear();
}

} // namespace calvenor::exporter::xls
