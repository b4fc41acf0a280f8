#include "import/readers/xls/CompoundFile.h"

#include "import/readers/xls/XlsError.h"

#include <QFile>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <mutex>

namespace calvenor::importer::xls {

namespace {

constexpr char Signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

template <typename T> struct Unref
{
    T* p = nullptr;
    ~Unref()
    {
        if (p)
            g_object_unref(p);
    }
};

} // namespace

QByteArray readWorkbookStream(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsFileError(excelText("noFile", {fileName}));
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith(QByteArrayView(Signature, 8)))
        return bytes;

    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // A damaged compound file is reported as such; the library's own warnings about it are
        // not for the user.
        g_log_set_handler(
            "libgsf:msole", GLogLevelFlags(G_LOG_LEVEL_MASK),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
    Unref<GsfInput> input{gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.constData()),
                                               gsf_off_t(bytes.size()), FALSE)};
    GError* error = nullptr;
    Unref<GsfInfile> ole{input.p ? gsf_infile_msole_new(input.p, &error) : nullptr};
    if (error)
        g_error_free(error);
    if (!ole.p)
        throw XlsFileError(excelText("notWorkbook", {fileName}));
    Unref<GsfInput> stream{gsf_infile_child_by_name(ole.p, "Workbook")};
    if (!stream.p ||
        (GSF_IS_INFILE(stream.p) && gsf_infile_num_children(GSF_INFILE(stream.p)) >= 0))
        throw XlsFileError(excelText("notWorkbook", {fileName}));
    const gsf_off_t size = gsf_input_size(stream.p);
    if (size < 0 || size > gsf_off_t(bytes.size()) * 2 + 65536)
        throw XlsFileError(excelText("notWorkbook", {fileName}));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (size > 0 && !gsf_input_read(stream.p, size_t(size), reinterpret_cast<guint8*>(out.data())))
        throw XlsFileError(excelText("notWorkbook", {fileName}));
    return out;
}

} // namespace calvenor::importer::xls
