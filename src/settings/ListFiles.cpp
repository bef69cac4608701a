#include "settings/ListFiles.h"

#include "settings/LineBuffer.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <optional>

namespace {

const QString Declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");

// The line layout of one kind of list file. Line 0 is the declaration, line 1 the root's
// start tag, entry k fills lines linesPerEntry*k+2 onwards, the last line is the root's end.
struct ListLayout
{
    QString rootMarker; // found anywhere in the text when the file has a root
    QString rootStart;
    QString rootEnd;
    QString entryTag;   // the entry's start tag without indent
    QString entryEnd;
    int linesPerEntry;

    QString entryEndTag() const { return entryEnd.trimmed(); }
    QString rootName() const { return rootStart.mid(1, rootStart.size() - 2); }
};

const ListLayout LocalContentLayout{
    QStringLiteral("playlist>"), QStringLiteral("<playlist>"), QStringLiteral("</playlist>"),
    QStringLiteral("<item>"), QStringLiteral("  </item>"), 5};

const ListLayout PlaylistLayout = LocalContentLayout; // same root, entries and size

const ListLayout CatalogueLayout{
    QStringLiteral("playlists>"), QStringLiteral("<playlists>"), QStringLiteral("</playlists>"),
    QStringLiteral("<Playlist>"), QStringLiteral("  </Playlist>"), 4};

QString element(const QString &indent, const QString &name, const QString &value)
{
    return indent + u'<' + name + u'>' + EscapeListValue(value) + QStringLiteral("</") + name
           + u'>';
}

QString child(const QString &name, const QString &value)
{
    return element(QStringLiteral("    "), name, value);
}

ListFileResult save(const TLineBuffer &buffer, const QString &file)
{
    return buffer.SaveToFile(file) ? ListFileResult::Saved : ListFileResult::SaveFailed;
}

// The root's name and each element under the root as one text of all its tokens, when
// text is well-formed XML; nothing when it is not.
std::optional<QStringList> readRootChildren(const QString &text)
{
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement())
        return std::nullopt;
    QStringList children{xml.name().toString()};
    while (xml.readNextStartElement()) {
        QString tokens = xml.qualifiedName().toString();
        for (int depth = 1; depth > 0 && !xml.atEnd();) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            depth += token == QXmlStreamReader::StartElement ? 1 : token == QXmlStreamReader::EndElement ? -1 : 0;
            tokens += u'\x1f' + QString::number(int(token)) + u':' + xml.qualifiedName().toString() + u':'
                      + xml.text().toString() + xml.processingInstructionTarget().toString() + u':'
                      + xml.processingInstructionData().toString();
            for (const QXmlStreamAttribute &attribute : xml.attributes())
                tokens += u' ' + attribute.qualifiedName().toString() + u'=' + attribute.value().toString();
        }
        children.append(tokens);
    }
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return std::nullopt;
    return children;
}

// What an edit does to the root's entries.
enum class EntryEdit { Added, Removed, Replaced };

// The line edits count on the fixed layout; a list written by hand or by another program
// may be valid XML in another layout, where the lines they change are not the entry they
// mean. So an edit of a well-formed list (with the layout's root) is kept only when the
// list stays well-formed and its entries change exactly as intended: one added at the
// end, or entry k removed, or entry k alone changed. Any other file (damaged, an old one
// with a bare &, a foreign one) is edited by its lines alone, as it always was.
bool editKeepsList(const QString &textBefore, const TLineBuffer &edited, const ListLayout &layout,
                   EntryEdit edit, int k = -1)
{
    const std::optional<QStringList> before = readRootChildren(textBefore);
    if (!before || before->first() != layout.rootName())
        return true;
    const std::optional<QStringList> after = readRootChildren(edited.Text());
    if (!after)
        return false;
    const qsizetype at = qsizetype(k) + 1; // the root's name comes first
    switch (edit) {
    case EntryEdit::Added:
        return after->size() == before->size() + 1 && after->mid(0, before->size()) == *before;
    case EntryEdit::Removed: {
        if (at < 1 || at >= before->size())
            return false;
        QStringList wanted = *before;
        wanted.removeAt(at);
        return *after == wanted;
    }
    case EntryEdit::Replaced:
        if (at < 1 || at >= before->size() || after->size() != before->size())
            return false;
        for (qsizetype i = 0; i < before->size(); ++i) {
            if (i != at && after->at(i) != before->at(i))
                return false;
        }
        return true;
    }
    return false;
}

// Appends one entry: opens the root in a file that has none (keeping whatever it held
// above), or turns every closing root tag into the new entry's start line.
ListFileResult appendEntry(const QString &file, const ListLayout &layout,
                           FirstEntryIndent indent, const QStringList &childLines)
{
    TLineBuffer buffer;
    buffer.LoadFromFile(file);
    const QString before = buffer.Text();
    // Blanks only: nothing to keep, and nothing may stand before the declaration.
    if (before.trimmed().isEmpty())
        buffer.Clear();
    // Neither the marker nor the tags hold a line break, so looking and replacing line by
    // line is the same as doing it in the whole text, without building that text.
    if (!buffer.Contains(layout.rootMarker)) {
        buffer.Add(Declaration);
        buffer.Add(layout.rootStart);
        buffer.Add(QString(int(indent), u' ') + layout.entryTag);
    } else {
        buffer.ReplaceInLines(layout.rootEnd, QStringLiteral("  ") + layout.entryTag);
    }
    for (const QString &line : childLines)
        buffer.Add(line);
    buffer.Add(layout.entryEnd);
    buffer.Add(layout.rootEnd);
    if (!editKeepsList(before, buffer, layout, EntryEdit::Added))
        return ListFileResult::NotInLayout;
    return save(buffer, file);
}

// The number of entries a file of the fixed layout holds, judged by its line count.
int entryCount(const TLineBuffer &buffer, const ListLayout &layout)
{
    const int bodyLines = buffer.Count() - 3; // declaration, root start, root end
    return bodyLines < 0 ? 0 : bodyLines / layout.linesPerEntry;
}

// Whether the lines the fixed layout gives entry k hold exactly the k-th entry of the
// file: its start tag (whatever its indent) first, its end tag last, no other start or
// end tag in between, and k start tags before it.
bool entryIsInPlace(const TLineBuffer &buffer, const ListLayout &layout, int k)
{
    const int first = layout.linesPerEntry * k + 2;
    const int last = first + layout.linesPerEntry - 1;
    const auto isStart = [&](int i) { return buffer.Line(i).trimmed() == layout.entryTag; };
    const auto isEnd = [&](int i) { return buffer.Line(i).trimmed() == layout.entryEndTag(); };
    if (!isStart(first) || !isEnd(last))
        return false;
    for (int i = first + 1; i < last; ++i) {
        if (isStart(i) || isEnd(i))
            return false;
    }
    int startsBefore = 0;
    for (int i = 0; i < first; ++i)
        startsBefore += isStart(i) ? 1 : 0;
    return startsBefore == k;
}

ListFileResult removeEntry(const QString &file, const ListLayout &layout, int k)
{
    TLineBuffer buffer;
    buffer.LoadFromFile(file);
    if (k < 0 || k >= entryCount(buffer, layout))
        return ListFileResult::Unchanged;
    if (!entryIsInPlace(buffer, layout, k))
        return ListFileResult::NotInLayout;
    const QString before = buffer.Text();
    const int first = layout.linesPerEntry * k + 2;
    for (int i = 0; i < layout.linesPerEntry; ++i)
        buffer.Delete(first); // the following lines move up each time
    if (!editKeepsList(before, buffer, layout, EntryEdit::Removed, k))
        return ListFileResult::NotInLayout;
    return save(buffer, file);
}

ListFileResult createIfMissing(const QString &file, const ListLayout &layout)
{
    const QFileInfo info(file);
    if (info.exists() && !info.isDir())
        return ListFileResult::Unchanged;
    TLineBuffer buffer;
    buffer.Add(Declaration);
    buffer.Add(layout.rootStart);
    buffer.Add(layout.rootEnd);
    return save(buffer, file);
}

QString withoutLastFour(const QString &name)
{
    return name.size() > 4 ? name.left(name.size() - 4) : QString();
}

} // namespace

QString EscapeListValue(const QString &value)
{
    QString text;
    text.reserve(value.size());
    // Characters XML does not allow in a file (controls other than tab, U+FFFE, U+FFFF,
    // halves of surrogate pairs standing alone) would make the whole list unreadable.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            text += c;
            text += value.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0xFFFE || u == 0xFFFF || c.isSurrogate())
            continue;
        text += c;
    }
    text.replace(u'&', QStringLiteral("&amp;")); // first, so the references below stay intact
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

QString PlaylistTitleFromPath(const QString &path)
{
    const qsizetype cut = std::max({path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'),
                                    path.lastIndexOf(u':')});
    return withoutLastFour(path.mid(cut + 1));
}

ListFileResult AppendLocalContentEntry(const QString &listFile, const QString &path,
                                       const std::optional<QString> &picture,
                                       const QString &title)
{
    const QString pictureLine =
        picture ? child(QStringLiteral("picture"), *picture) : QStringLiteral("    <picture />");
    return appendEntry(listFile, LocalContentLayout, FirstEntryIndent::MainWindow,
                       {child(QStringLiteral("filename"), path), pictureLine,
                        child(QStringLiteral("title"), title)});
}

ListFileResult RemoveLocalContentEntry(const QString &listFile, int k)
{
    return removeEntry(listFile, LocalContentLayout, k);
}

ListFileResult AppendCatalogueEntry(const QString &catalogueFile, const QString &address,
                                    const QString &title, FirstEntryIndent indent)
{
    return appendEntry(catalogueFile, CatalogueLayout, indent,
                       {child(QStringLiteral("filename"), address),
                        child(QStringLiteral("title"), title)});
}

ListFileResult RemoveCatalogueEntry(const QString &catalogueFile, int k)
{
    return removeEntry(catalogueFile, CatalogueLayout, k);
}

ListFileResult AddPlaylistFileToCatalogue(const QString &catalogueFile,
                                          const QString &playlistPath, bool createEmpty)
{
    const ListFileResult result = AppendCatalogueEntry(
        catalogueFile, playlistPath, PlaylistTitleFromPath(playlistPath), FirstEntryIndent::Wizard);
    if (result != ListFileResult::Saved || !createEmpty)
        return result;
    return save(TLineBuffer(), playlistPath);
}

ListFileResult AppendPlaylistItem(const QString &playlistFile, const QString &title,
                                  const QString &filename, const QString &picture)
{
    return appendEntry(playlistFile, PlaylistLayout, FirstEntryIndent::Wizard,
                       {child(QStringLiteral("title"), title),
                        child(QStringLiteral("filename"), filename),
                        child(QStringLiteral("picture"),
                              picture.isEmpty() ? QStringLiteral("-") : picture)});
}

ListFileResult ReplacePlaylistItem(const QString &playlistFile, int k, const QString &title,
                                   const QString &filename, const QString &picture)
{
    TLineBuffer buffer;
    buffer.LoadFromFile(playlistFile);
    if (k < 0 || k >= entryCount(buffer, PlaylistLayout))
        return ListFileResult::Unchanged;
    if (!entryIsInPlace(buffer, PlaylistLayout, k))
        return ListFileResult::NotInLayout;
    const QString before = buffer.Text();
    const int start = PlaylistLayout.linesPerEntry * k + 2;
    buffer.Replace(start + 1, child(QStringLiteral("title"), title));
    buffer.Replace(start + 2, child(QStringLiteral("filename"), filename));
    buffer.Replace(start + 3, child(QStringLiteral("picture"), picture));
    if (!editKeepsList(before, buffer, PlaylistLayout, EntryEdit::Replaced, k))
        return ListFileResult::NotInLayout;
    return save(buffer, playlistFile);
}

ListFileResult RemovePlaylistItem(const QString &playlistFile, int k)
{
    return removeEntry(playlistFile, PlaylistLayout, k);
}

ListFileResult CreateCatalogueIfMissing(const QString &catalogueFile)
{
    return createIfMissing(catalogueFile, CatalogueLayout);
}

ListFileResult CreateLocalContentIfMissing(const QString &listFile)
{
    return createIfMissing(listFile, LocalContentLayout);
}

ListFileResult BuildPlaylistIndex(const QString &dataFolder)
{
    const QDir data(dataFolder);
    data.mkdir(QStringLiteral("playlists")); // fails harmlessly when it exists
    const QDir folder(data.filePath(QStringLiteral("playlists")));

    // Plain files only: QDir::Files without Hidden and System leaves out folders,
    // hidden files and special files.
    QStringList names = folder.entryList({QStringLiteral("*.vsl")}, QDir::Files);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b; // a fixed order for names equal but for case
    });

    TLineBuffer buffer;
    buffer.Add(Declaration);
    buffer.Add(QStringLiteral("<playlists>"));
    for (const QString &name : names) {
        buffer.Add(QStringLiteral(" <playlist>"));
        buffer.Add(element(QStringLiteral("   "), QStringLiteral("filename"), name));
        buffer.Add(element(QStringLiteral("   "), QStringLiteral("title"), withoutLastFour(name)));
        buffer.Add(QStringLiteral(" </playlist>"));
    }
    buffer.Add(QStringLiteral("</playlists>"));
    return save(buffer, data.filePath(QStringLiteral("playlists.xml")));
}
