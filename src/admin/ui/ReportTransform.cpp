/*
 * Parses XML and XSLT bytes with libxml2 and libxslt and hands back the serialized result, turning
 * a failed parse or transformation into an Error whose text starts with XML or XSL.
 */
#include "admin/ui/ReportTransform.h"

#include "platform/Error.h"

#include <QString>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/extensions.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>

namespace calvenor::admin {

namespace {

// NONET forbids fetching over the network; the other two keep libxml2 from printing its messages,
// which parse() takes from the last error instead.
constexpr int ParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct DocFree
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

Doc parse(const QByteArray& bytes, const char* what)
{
    // The last error outlives the call that set it, so an older one is cleared before it could be
    // reported for this document.
    xmlResetLastError();
    Doc doc(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8", ParseOptions));
    if (!doc) {
        const xmlError* error = xmlGetLastError();
        throw Error(QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                 error && error->message
                                                     ? QString::fromUtf8(error->message).trimmed()
                                                     : QStringLiteral("not well formed")));
    }
    return doc;
}

} // namespace

void initXmlProcessing()
{
    xmlInitParser();
    xsltInitGlobals();
}

QByteArray prettyXml(const QByteArray& xml)
{
    const Doc doc = parse(xml, "XML");
    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc.get(), &out, &size, "UTF-8", 1);
    // QByteArray copies the bytes, so libxml2's buffer can be freed right after, with its own
    // xmlFree.
    QByteArray result(reinterpret_cast<const char*>(out), size);
    xmlFree(out);
    return result;
}

QByteArray applyStylesheet(const QByteArray& stylesheet, const QByteArray& xml)
{
    Doc styleDoc = parse(stylesheet, "XSL");
    // A failure here leaves the tree with styleDoc, which frees it when the throw unwinds.
    xsltStylesheet* style = xsltParseStylesheetDoc(styleDoc.get());
    if (!style)
        throw Error(QStringLiteral("XSL: the stylesheet is not valid"));
    styleDoc.release(); // owned by the stylesheet from here on
    const std::unique_ptr<xsltStylesheet, void (*)(xsltStylesheetPtr)> styleGuard(
        style, xsltFreeStylesheet);
    const Doc doc = parse(xml, "XML");
    const Doc result(xsltApplyStylesheet(style, doc.get(), nullptr));
    if (!result)
        throw Error(QStringLiteral("XSL: the transformation failed"));
    // Saved through the stylesheet, so that its xsl:output settings decide method and encoding.
    xmlChar* out = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&out, &size, result.get(), style) != 0)
        throw Error(QStringLiteral("XSL: the result cannot be written"));
    QByteArray html(reinterpret_cast<const char*>(out), size);
    xmlFree(out);
    return html;
}

} // namespace calvenor::admin
