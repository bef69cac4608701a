#pragma once
#include <QByteArrayView>

// A look at the raw bytes of an XML document before any reader parses it. The service's
// formats (the menu's request, playlist files) have no attributes at all, and an XML
// reader spends time quadratic in the number of a start tag's attributes before it hands
// the tag over: a tag with thousands of them would hold up the whole service. So a tag
// with an '=' in it (an attribute, or a namespace declaration) is found here, in one pass,
// and the document refused before it is read. Comments, CDATA sections and processing
// instructions (the XML declaration among them) may hold '=' and are passed over.
namespace MarkupScan {

bool hasAttributes(QByteArrayView text);

} // namespace MarkupScan
