/*
 * Reads a list file as XML, skips the root's first k child elements and returns the menu title of
 * the next one. titleOfEntry walks the children of that one entry and keeps the last title and
 * filename it sees.
 */
#include "flash/ListEntryTitle.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// The text of the entry's title, else its filename; the reader is on the entry's start.
QString titleOfEntry(QXmlStreamReader &xml)
{
    QString title;
    QString filename;
    // A repeated title or filename replaces the earlier one; the text of nested elements is
    // included, and whitespace is simplified.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("title"))
            title = xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        else if (xml.name() == QLatin1String("filename"))
            filename = xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        else
            xml.skipCurrentElement();
    }
    return title.isEmpty() ? filename : title;
}

} // namespace

QString ListEntryTitle(const QString &listFile, int k)
{
    if (k < 0)
        return QString();
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader xml(&file);
    // This step enters the root element, so the loop below counts the root's child elements and k
    // = 0 is the first child.
    if (!xml.readNextStartElement())
        return QString();
    for (int i = 0; xml.readNextStartElement(); ++i) {
        if (i == k) {
            const QString title = titleOfEntry(xml);
            // A parse error inside the entry gives empty text rather than a partial title.
            return xml.hasError() ? QString() : title;
        }
        xml.skipCurrentElement();
    }
    return QString();
}
