/*
 * Turns a menu request body into a MenuRequest and builds the XML answers sent back. Parsing
 * checks the UTF-8 decoding first and then scans the raw bytes for attributes, so the XML reader
 * never sees a refused body. A stream reader then walks the elements, tracking depth and a pointer
 * to the field being filled.
 */
#include "MenuRequest.h"

#include "MarkupScan.h"

#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

bool ParseMenuRequest(const QByteArray &body, MenuRequest &request, QString &reason)
{
    // Stateless decoding checks the whole body at once, so a broken sequence anywhere sets the
    // error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(body);
    if (utf8.hasError()) {
        reason = QStringLiteral("the request is not UTF-8");
        return false;
    }
    // The request has no attributes; a tag with thousands of them would cost the reader
    // time quadratic in their number before it could be refused.
    if (MarkupScan::hasAttributes(body)) {
        reason = QStringLiteral("attributes are not taken");
        return false;
    }
    QXmlStreamReader xml(text);
    int depth = 0;
    // Points at the MenuRequest member whose element is open, or is null for an unknown element,
    // whose text is then dropped.
    QString *field = nullptr;
    bool rootSeen = false;
    // Reading stops at the first error; a document that ends early also leaves hasError set, which
    // is checked after the loop.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            reason = QStringLiteral("document type declarations are not taken");
            return false;
        case QXmlStreamReader::EntityReference:
            reason = QStringLiteral("entity references are not taken");
            return false;
        case QXmlStreamReader::StartElement:
            // These are checked again after the byte scan, since the reader reports namespace and
            // attribute details the scan does not.
            if (!xml.attributes().isEmpty() || !xml.namespaceDeclarations().isEmpty() || !xml.namespaceUri().isEmpty()) {
                reason = QStringLiteral("attributes and namespaces are not taken");
                return false;
            }
            ++depth;
            if (depth == 1) {
                if (xml.name() != QLatin1StringView("request")) {
                    reason = QStringLiteral("the root is not \"request\"");
                    return false;
                }
                rootSeen = true;
            } else if (depth == 2) {
                const QStringView name = xml.name();
                field = name == QLatin1StringView("dead")       ? &request.dead
                        : name == QLatin1StringView("category") ? &request.category
                        : name == QLatin1StringView("parent")   ? &request.parent
                        : name == QLatin1StringView("search")   ? &request.search
                        : name == QLatin1StringView("site")     ? &request.site
                                                                : nullptr;
                // Clearing on open means that when a field element comes twice, the last one's
                // text counts.
                if (field)
                    field->clear();
            } else {
                reason = QStringLiteral("a field holds markup");
                return false;
            }
            break;
        case QXmlStreamReader::Characters:
            // Text may arrive in several pieces, so it is appended; text outside a known depth-2
            // field is ignored.
            if (depth == 2 && field)
                *field += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 2 && field) {
                *field = field->trimmed();
                field = nullptr;
            }
            --depth;
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        reason = QStringLiteral("the request is not well-formed XML: %1").arg(xml.errorString());
        return false;
    }
    // A body of only a declaration or comments reads without error but has no root.
    if (!rootSeen) {
        reason = QStringLiteral("the request is empty");
        return false;
    }
    return true;
}

namespace {

QString address(const QString &mediaBase, const QString &name)
{
    // An empty name stays empty rather than becoming the bare mediaBase.
    return name.isEmpty() ? QString() : mediaBase + name;
}

} // namespace

QByteArray ProjectsAnswer(const QList<CatalogueEntry> &entries, const QString &mediaBase)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("projects"));
    for (const CatalogueEntry &e : entries) {
        xml.writeStartElement(QStringLiteral("project"));
        // A category carries only picture, title and id; entries that are not categories also get
        // filename, duration, rating, site, cat and subcat.
        if (!e.isCategory)
            xml.writeTextElement(QStringLiteral("filename"), address(mediaBase, e.filename));
        xml.writeTextElement(QStringLiteral("picture"), address(mediaBase, e.picture));
        xml.writeTextElement(QStringLiteral("title"), e.title);
        if (!e.isCategory) {
            xml.writeTextElement(QStringLiteral("duration"), e.duration);
            xml.writeTextElement(QStringLiteral("rating"), e.rating);
        }
        xml.writeTextElement(QStringLiteral("id"), e.id);
        if (!e.isCategory) {
            xml.writeTextElement(QStringLiteral("site"), e.site);
            xml.writeTextElement(QStringLiteral("cat"), e.cat);
            xml.writeTextElement(QStringLiteral("subcat"), e.subcat);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray ErrorAnswer(const QString &reason)
{
    // The reason is escaped, so characters such as '<' or '&' in it cannot add markup to the
    // answer.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<error>" + reason.toHtmlEscaped().toUtf8() + "</error>\n";
}
