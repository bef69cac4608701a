/*
 * Turns the text of the wizard's list files into entries, one for each element directly under the
 * root, and marks a list damaged when the XML reader reports an error. ReadWizardListFile decodes
 * a file's bytes and passes the text to ReadWizardList. ReadWizardList steps through the root's
 * children and has readEntry read each one up to its end tag. readEntry fills at most one title,
 * filename and picture per entry.
 */
#include "wizard/WizardListReading.h"

#include "platform/ProgramError.h"
#include "platform/TextDecoding.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace {

// Reads the entry whose start tag the reader is on, up to its end tag.
WizardListEntry readEntry(QXmlStreamReader &xml)
{
    WizardListEntry entry;
    bool haveTitle = false, haveFilename = false, havePicture = false;
    // Counts the elements still open in the entry, starting at 1 for the entry's own start tag.
    // For <e><x><title>a</title></x></e>, x raises the count to 2, x's end tag lowers it to 1 and
    // e's end tag to 0, which ends the loop.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            QString *field = nullptr;
            bool *seen = nullptr;
            if (name == u"title")
                field = &entry.title, seen = &haveTitle;
            else if (name == u"filename")
                field = &entry.filename, seen = &haveFilename;
            else if (name == u"picture")
                field = &entry.picture, seen = &havePicture;
            if (field && !*seen) {
                // readElementText consumes the element's end tag itself.
                *field = xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
                *seen = true;
            } else {
                // A repeated or unknown element is walked through token by token, so this rise is
                // what its own end tag later takes back.
                ++depth;
            }
        }
    }
    return entry;
}

} // namespace

WizardList ReadWizardList(const QString &text, const QString &rootName)
{
    WizardList list;
    if (text.trimmed().isEmpty())
        return list;
    QXmlStreamReader xml(text);
    // Any non-blank text whose first element is not rootName is damaged and has no entries.
    if (!xml.readNextStartElement() || xml.name() != rootName) {
        list.damaged = true;
        return list;
    }
    // readNextStartElement stops at the root's end tag or at an error, so the entries read before
    // a fault stay in the list.
    while (xml.readNextStartElement())
        list.entries.append(readEntry(xml));
    // After the root's end tag only comments, processing instructions and blanks may follow;
    // the reader reports anything else, and a text that ends early, as an error.
    while (!xml.atEnd())
        xml.readNext();
    list.damaged = xml.hasError();
    return list;
}

WizardList ReadWizardListFile(const QString &path, const QString &rootName)
{
    const QFileInfo info(path);
    // A missing file returns before any open, so it is an empty list and not an error.
    if (!info.exists())
        return {};
    QFile file(path);
    // A folder is refused by its kind before any read, and the error text names it as a folder.
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        throw ProgramError(QStringLiteral("Vistrella cannot read %1: %2")
                               .arg(path, info.isDir() ? QStringLiteral("it is a folder") : file.errorString()));
    return ReadWizardList(DecodeText(file.readAll()), rootName);
}

bool IsLocalListPath(const QString &path)
{
    // Any ':' in second place counts as the drive-letter form, whatever the first character is;
    // otherwise only a leading slash makes a path local.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        return true;
    return path.startsWith(QLatin1Char('/'));
}

QString ShownTitle(const WizardListEntry &entry)
{
    return entry.title.isEmpty() ? entry.filename : entry.title;
}
