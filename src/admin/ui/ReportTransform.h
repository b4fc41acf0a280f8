#pragma once

#include <QByteArray>

namespace calvenor::admin {

// XML and XSLT through libxml2 and libxslt. Both throw calvenor::Error with the parser's or
// processor's message; no entity, DTD or network access is allowed.

// Readies the XML libraries; call once on the GUI thread before workers use the functions below.
void initXmlProcessing();

// The document parsed and written back indented, in UTF-8.
QByteArray prettyXml(const QByteArray& xml);
// The stylesheet applied to the document; the result as the stylesheet's output method writes
// it (HTML in UTF-8 for the reports).
QByteArray applyStylesheet(const QByteArray& stylesheet, const QByteArray& xml);

} // namespace calvenor::admin
