// The list files and their line buffer, on real files in a temporary folder. Every file
// that should be XML is checked by xmllint and read back with QXmlStreamReader.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "common/FullDisk.h"
#include "common/TestSupport.h"
#include "platform/ProgramError.h"
#include "settings/LineBuffer.h"
#include "settings/ListFiles.h"

#include <climits>
#include <functional>


using Operation = std::function<ListFileResult(const QString &file)>;
// Registering both types lets them serve as QTest data columns read back with QFETCH; the
// table-driven tests below store whole writer calls and their expected results in rows.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(ListFileResult)

namespace {

// Every expected list begins with this declaration line; it carries no line break of its own,
// because crlf and lf add one after each line.
const QString Decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");

// Puts CR LF after every line, the last one included, so {"a", "b"} becomes "a\r\nb\r\n" and an
// empty list becomes zero bytes; this is the exact byte form the line buffer saves.
QByteArray crlf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// The LF-only form marks a file that a writer must leave alone: any re-save would turn each break
// into CR LF, and the byte comparison would show it.
QByteArray lf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\n";
    return bytes;
}

// Builds one catalogue entry in the fixed four-line layout: start tag, filename, title and end
// tag, indented by two and four blanks; the start line can be passed in to test the three- or
// four-blank first entry of a zero-byte file.
QStringList catalogueEntry(const QString &address, const QString &title,
                           const QString &start = QStringLiteral("  <Playlist>"))
{
    return {start, "    <filename>" + address + "</filename>", "    <title>" + title + "</title>",
            QStringLiteral("  </Playlist>")};
}

// Builds one five-line Local Content entry; the picture line is passed in whole so rows can use
// "<picture />", an empty pair or a path.
QStringList localEntry(const QString &path, const QString &pictureLine, const QString &title,
                       const QString &start = QStringLiteral("  <item>"))
{
    return {start, "    <filename>" + path + "</filename>", pictureLine,
            "    <title>" + title + "</title>", QStringLiteral("  </item>")};
}

// Builds one five-line playlist item; here the title comes first and the filename second, the
// reverse of localEntry.
QStringList playlistItem(const QString &title, const QString &address, const QString &picture,
                         const QString &start = QStringLiteral("  <item>"))
{
    return {start, "    <title>" + title + "</title>", "    <filename>" + address + "</filename>",
            "    <picture>" + picture + "</picture>", QStringLiteral("  </item>")};
}

QStringList catalogueFile(const QList<QStringList> &entries)
{
    QStringList lines{Decl, QStringLiteral("<playlists>")};
    for (const QStringList &entry : entries)
        lines += entry;
    lines += QStringLiteral("</playlists>");
    return lines;
}

QStringList playlistFile(const QList<QStringList> &entries)
{
    QStringList lines{Decl, QStringLiteral("<playlist>")};
    for (const QStringList &entry : entries)
        lines += entry;
    lines += QStringLiteral("</playlist>");
    return lines;
}

const QStringList ThreeCatalogueEntries = catalogueFile(
    {catalogueEntry("/lists/a.vsl", "a"), catalogueEntry("/lists/b.vsl", "b"),
     catalogueEntry("http://lists.example/c.vsl", "c")});
const QStringList ThreeLocalEntries = playlistFile(
    {localEntry("/v/a.avi", "    <picture />", "a.avi"),
     localEntry("/v/b.avi", "    <picture>/t/b.jpg</picture>", "b"),
     localEntry("/v/c.avi", "    <picture></picture>", "c")});
// This list has the same 18-line shape as ThreeLocalEntries; only the last item has a real
// picture, and the others hold "-".
const QStringList ThreePlaylistItems = playlistFile(
    {playlistItem("A", "http://v.example/a", "-"), playlistItem("B", "http://v.example/b", "-"),
     playlistItem("C", "http://v.example/c", "http://v.example/c.jpg")});

// On an open failure the function returns a marker text instead of an empty array, so a comparison
// against expected bytes fails visibly rather than matching an empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// WriteOnly truncates the file, and the result is true only when every byte was written; an empty
// array leaves a zero-byte file.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Holds one child of the root: element is its tag name, and fields maps each grandchild's tag to
// its text; QMap::insert keeps only the last of two fields that share a name.
struct ListEntry
{
    QString element;
    QMap<QString, QString> fields;
};

// error stays empty only when the file opened and parsed without error; root and entries hold
// whatever was read before any error.
struct ParsedList
{
    QString root;
    QList<ListEntry> entries;
    QString error;
};

// Reads a list file as the menu does: the root, its children, their children's texts.
ParsedList parseList(const QString &path)
{
    ParsedList list;
    QFile file(path);
    // When the file cannot be opened, only error is set, and root and entries stay empty.
    if (!file.open(QIODevice::ReadOnly)) {
        list.error = file.errorString();
        return list;
    }
    QXmlStreamReader xml(&file);
    // Each readNextStartElement call moves into the next child at the current depth and returns
    // false at its parent's end tag; this reads three levels: the root, each entry and each field.
    if (xml.readNextStartElement()) {
        list.root = xml.name().toString();
        while (xml.readNextStartElement()) {
            ListEntry entry;
            entry.element = xml.name().toString();
            while (xml.readNextStartElement()) {
                const QString name = xml.name().toString();
                // readElementText consumes the field up to its end tag and resolves references and
                // CDATA, so values compare in their read-back form, such as "&" for "&amp;".
                entry.fields.insert(name, xml.readElementText());
            }
            list.entries.append(entry);
        }
    }
    // A parse error ends every loop early, and the entries read so far are kept; callers therefore
    // check error before they count entries.
    if (xml.hasError())
        list.error = xml.errorString();
    return list;
}

// XmllintErrors comes from the test support code, and an empty result means xmllint reported
// nothing; the do-while(false) wrapper makes the macro a single statement, so it works after an
// unbraced if.
#define VERIFY_WELL_FORMED(path)                                                        \
    do {                                                                                \
        const QString lintErrors = XmllintErrors(path);                                 \
        QVERIFY2(lintErrors.isEmpty(), qPrintable(lintErrors));                         \
    } while (false)


// Every writer with fixed values, for the tables that run all of them.
Operation appendLocal(std::optional<QString> picture = QStringLiteral("/t/n.jpg"))
{
    // The picture is captured by value; the rows below show that nullopt writes "<picture />" and
    // an empty string writes an empty element pair.
    return [picture](const QString &f) {
        return AppendLocalContentEntry(f, QStringLiteral("/v/new.avi"), picture,
                                       QStringLiteral("new"));
    };
}
// The indent matters only when the file has no entries yet: the first entry starts with three
// blanks for MainWindow and four for Wizard.
Operation appendCatalogue(FirstEntryIndent indent)
{
    return [indent](const QString &f) {
        return AppendCatalogueEntry(f, QStringLiteral("http://lists.example/n.vsl"),
                                    QStringLiteral("new"), indent);
    };
}
// For a playlist item, an empty picture is written as "-".
Operation appendItem(const QString &picture = QStringLiteral("http://v.example/n.jpg"))
{
    return [picture](const QString &f) {
        return AppendPlaylistItem(f, QStringLiteral("new"), QStringLiteral("http://v.example/n"),
                                  picture);
    };
}
// With false as the last argument, the playlist file itself is neither created nor emptied; only
// the catalogue gets an entry, titled from the path.
Operation addFileToCatalogue()
{
    return [](const QString &f) {
        return AddPlaylistFileToCatalogue(f, QStringLiteral("/lists/new.vsl"), false);
    };
}
// k is a zero-based entry index; an index beyond the entries leaves the file Unchanged.
Operation removeLocal(int k)
{
    return [k](const QString &f) { return RemoveLocalContentEntry(f, k); };
}
Operation removeCatalogue(int k)
{
    return [k](const QString &f) { return RemoveCatalogueEntry(f, k); };
}
Operation removeItem(int k)
{
    return [k](const QString &f) { return RemovePlaylistItem(f, k); };
}
// The replacement values are fixed so that a table needs only the index.
Operation replaceItem(int k)
{
    return [k](const QString &f) {
        return ReplacePlaylistItem(f, k, QStringLiteral("new"), QStringLiteral("http://v.example/n"),
                                   QStringLiteral("-"));
    };
}

} // namespace

// QTest runs each slot that has a _data partner once per row; every test makes its own
// QTemporaryDir, which is deleted when the slot returns, so no state passes between rows.
class ListFilesTest : public QObject
{
    Q_OBJECT

private slots:
    // ---- the line buffer ----

    void bufferReadsEveryLineEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        // CR LF, a lone LF and a lone CR each end a line; the final "d" has no break after it but
        // is still a line.
        QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("no final break") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        // A final break ends the last line and does not start an empty one: five breaks give five
        // lines, "a", "", "", "b", "".
        QTest::newRow("blank lines kept") << QByteArray("a\r\n\r\n\nb\r\n\r\n")
                                          << QStringList{"a", "", "", "b", ""};
        // Only a CR followed by LF counts as one break; LF followed by CR is two breaks with an
        // empty line between them.
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
        // The mark at the start of the file is dropped and does not become part of the first line.
        QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBFx\r\n") << QStringList{"x"};
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9\r\n") << QStringList{QStringLiteral("café")};
        // An empty file gives zero lines, and zero lines save back as zero bytes.
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }

    void bufferReadsEveryLineEnd()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath("f.xml");
        QVERIFY(writeBytes(path, bytes));

        TLineBuffer buffer;
        // LoadFromFile reports failure by throwing ProgramError, as bufferLoadFailureThrows shows,
        // so there is no result to check here.
        buffer.LoadFromFile(path);
        QCOMPARE(buffer.Count(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(buffer.Line(i), lines.at(i));

        // Saving writes the same lines back, each with CR LF and without a mark.
        QVERIFY(buffer.SaveToFile(path));
        // The expected bytes show that the saved file ends every line with CR LF, the last one
        // too, even when the input had no final break.
        QCOMPARE(readBytes(path), crlf(lines));
    }

    void bufferTextAndEdits()
    {
        TLineBuffer buffer;
        // SetText splits on the same three kinds of break as loading does.
        buffer.SetText(QStringLiteral("one\ntwo\r\nthree"));
        // Text puts CR LF after each line, so a text without a final break comes back with one.
        QCOMPARE(buffer.Text(), QStringLiteral("one\r\ntwo\r\nthree\r\n"));

        // With Count at 3, the indices -1 and 3 are both out of range; Delete and Replace ignore
        // them, and the text stays the same.
        buffer.Delete(-1);
        buffer.Delete(3);
        buffer.Replace(3, QStringLiteral("x"));
        buffer.Replace(-1, QStringLiteral("x"));
        QCOMPARE(buffer.Text(), QStringLiteral("one\r\ntwo\r\nthree\r\n"));

        // After Delete(1), "three" moves to index 1, so Replace(1) changes it; the empty Add adds
        // one line and the broken text adds two, giving 2 + 1 + 2 = 5 lines.
        buffer.Delete(1);
        buffer.Replace(1, QStringLiteral("THREE"));
        buffer.Add(QString());
        buffer.Add(QStringLiteral("four\r\nfive")); // a text with a break is two lines
        QCOMPARE(buffer.Count(), 5);
        QCOMPARE(buffer.Text(), QStringLiteral("one\r\nTHREE\r\n\r\nfour\r\nfive\r\n"));
        // Reading an index past the end returns an empty string instead of failing.
        QCOMPARE(buffer.Line(9), QString());

        buffer.Clear();
        QCOMPARE(buffer.Count(), 0);
        QTemporaryDir dir;
        // After Clear, saving writes a zero-byte file rather than a lone line break.
        QVERIFY(buffer.SaveToFile(dir.filePath("empty.vsl")));
        QCOMPARE(readBytes(dir.filePath("empty.vsl")), QByteArray());
    }

    void bufferWritesUtf8()
    {
        TLineBuffer buffer;
        buffer.Add(QStringLiteral("Grüße 日本"));
        QTemporaryDir dir;
        QVERIFY(buffer.SaveToFile(dir.filePath("u.xml")));
        // Saving encodes as UTF-8, puts no byte-order mark in front and ends the line with CR LF.
        QCOMPARE(readBytes(dir.filePath("u.xml")), QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC\r\n"));

        // A file that began with two byte-order marks is read with the second one as text;
        // saved again, it carries none.
        QVERIFY(writeBytes(dir.filePath("marks.xml"), "\xEF\xBB\xBF\xEF\xBB\xBFnotes\r\n"));
        TLineBuffer marked;
        // Only the first mark is dropped on load, so the second one is part of the first line's
        // text until the save.
        marked.LoadFromFile(dir.filePath("marks.xml"));
        QVERIFY(marked.SaveToFile(dir.filePath("marks.xml")));
        QCOMPARE(readBytes(dir.filePath("marks.xml")), QByteArray("notes\r\n"));
    }

    void bufferDecodesEachLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // A line that is not valid UTF-8 is decoded as Windows-1252 as a whole, so each special
        // byte maps to the character shown in the expected line.
        QTest::newRow("Windows-1252 of the earlier program")
            << QByteArray("It\x92s \x93Quoted\x94 \x96 \x80" "5 \x85\r\ncaf\xE9 \xA9 2007\r\n")
            << QStringList{QStringLiteral("It’s “Quoted” – €5 …"), QStringLiteral("café © 2007")};
        // An old list this program appended to: each line keeps its own encoding.
        QTest::newRow("UTF-8 lines beside one Windows-1252 byte")
            << QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x99\r\nIt\x92s\r\n\xE6\x97\xA5\n")
            << QStringList{QStringLiteral("Grüße ’"), QStringLiteral("It’s"), QStringLiteral("日")};
        // Bytes that Windows-1252 leaves unassigned become the code point equal to their own
        // value, such as U+0081 for 0x81, and 0xFF becomes U+00FF.
        QTest::newRow("bytes Windows-1252 leaves unassigned")
            << QByteArray("\x81\x8D\x8F\x90\x9D x\xFF\r\n")
            << QStringList{QString(QChar(0x81)) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) + QChar(0x9D)
                           + QStringLiteral(" x\u00FF")};
        // The mark is dropped first, and the rest of the line is then read as UTF-8.
        QTest::newRow("UTF-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBF<a>\xE2\x80\x93</a>\r\n") << QStringList{QStringLiteral("<a>–</a>")};
    }

    void bufferDecodesEachLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath("old.xml");
        QVERIFY(writeBytes(path, bytes));
        TLineBuffer buffer;
        buffer.LoadFromFile(path);
        QStringList read;
        // Collecting every line and comparing the lists checks the line count and every text in
        // one step.
        for (int i = 0; i < buffer.Count(); ++i)
            read.append(buffer.Line(i));
        QCOMPARE(read, lines);
    }

    // A list of the earlier Windows program (Windows-1252) that this program has already
    // appended a UTF-8 entry to: edits write it back as UTF-8, every title as it was, also
    // after several saves; the menu's reader sees the same titles.
    void oldWindowsListSurvivesEdits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("harddisk.xml");
        // The file is built with CR LF breaks: the first title is stored in Windows-1252 bytes and
        // the second in UTF-8, so one file mixes both encodings.
        QByteArray old = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n";
        old += "  <item>\r\n    <filename>C:/v/a.avi</filename>\r\n    <picture />\r\n"
               "    <title>Rock \x96 Roll\x92s \x93" "Best\x94</title>\r\n  </item>\r\n";
        old += "  <item>\r\n    <filename>/v/b.avi</filename>\r\n    <picture />\r\n"
               "    <title>Gr\xC3\xBC\xC3\x9F" "e</title>\r\n  </item>\r\n";
        old += "</playlist>\r\n";
        QVERIFY(writeBytes(path, old));

        const QStringList titles{QStringLiteral("Rock – Roll’s “Best”"), QStringLiteral("Grüße")};
        QCOMPARE(AppendLocalContentEntry(path, "/v/c.avi", std::nullopt, QStringLiteral("Café ™")),
                 ListFileResult::Saved);
        QCOMPARE(AppendLocalContentEntry(path, "/v/d.avi", std::nullopt, "d"), ListFileResult::Saved);
        // After the two appends there are four entries, 0 to 3; removing entry 3 takes out "d" and
        // leaves three.
        QCOMPARE(RemoveLocalContentEntry(path, 3), ListFileResult::Saved);

        const QByteArray bytes = readBytes(path);
        // Decoding and re-encoding gives back the same bytes only when they are valid UTF-8,
        // because any invalid sequence would turn into replacement characters.
        QVERIFY2(QString::fromUtf8(bytes).toUtf8() == bytes, "not UTF-8");
        // The first title must now be stored in its UTF-8 form, not in its old single-byte form.
        QVERIFY(bytes.contains("Rock \xE2\x80\x93 Roll\xE2\x80\x99s \xE2\x80\x9C" "Best\xE2\x80\x9D"));
        VERIFY_WELL_FORMED(path);
        const ParsedList list = parseList(path);
        QVERIFY2(list.error.isEmpty(), qPrintable(list.error));
        QCOMPARE(list.entries.size(), 3);
        QCOMPARE(list.entries.at(0).fields.value("title"), titles.at(0));
        QCOMPARE(list.entries.at(1).fields.value("title"), titles.at(1));
        QCOMPARE(list.entries.at(2).fields.value("title"), QStringLiteral("Café ™"));
    }

    void bufferLoadFailureThrows_data()
    {
        QTest::addColumn<QString>("name");
        // The three rows cover a path that does not exist, a path that is a folder, and a path
        // below a regular file.
        QTest::newRow("missing file") << "missing.xml";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("below a regular file") << "plain.txt/inner.xml";
    }

    void bufferLoadFailureThrows()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // Both the folder and the plain file are made for every row, so each path names what its
        // row says.
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QVERIFY(writeBytes(dir.filePath("plain.txt"), "x"));

        TLineBuffer buffer;
        buffer.Add(QStringLiteral("kept"));
        try {
            buffer.LoadFromFile(dir.filePath(name));
            // QFAIL is reached only if LoadFromFile returns normally, so the test fails when no
            // exception is thrown.
            QFAIL("no ProgramError");
        } catch (const ProgramError &error) {
            // The message must name the file in native separators, so the user sees which path
            // failed.
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(dir.filePath(name))),
                     qPrintable(error.message()));
        }
        // A failed load leaves the lines already in the buffer as they were.
        QCOMPARE(buffer.Text(), QStringLiteral("kept\r\n"));
    }

    void bufferFailedSaveKeepsOldFile()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xml");
        // The old content is a complete, well-formed catalogue, so any partial overwrite would
        // show in the byte comparison.
        const QByteArray old = crlf(ThreeCatalogueEntries);
        QVERIFY(writeBytes(path, old));

        TLineBuffer buffer;
        // 200 characters plus CR LF are well over the 16-byte limit, so the save has to stop
        // part-way through.
        buffer.SetText(QString(200, u'x'));
        bool saved = true;
        {
            // The braces end the limit before the checks, so reading the file back is not
            // restricted; active() must be true, or the test would pass without any limit in
            // force.
            FileSizeLimit limit(16);
            QVERIFY(limit.active());
            saved = buffer.SaveToFile(path);
        }
        QVERIFY(!saved);
        QCOMPARE(readBytes(path), old);
        // Hidden files are listed too, so a temporary file left beside the target would show up
        // here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.xml"});

        // A path below a regular file cannot be created, so the save fails, and the existing file
        // is not touched.
        QVERIFY(!buffer.SaveToFile(path + "/below-a-file.xml"));
        QCOMPARE(readBytes(path), old);
#else
        QSKIP("needs a file size limit");
#endif
    }

    // ---- the writers ----

    void appendWritesExactLines_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("wellFormed");

        // These are the files that CreateLocalContentIfMissing and CreateCatalogueIfMissing write,
        // with nothing between the root's start and end tags.
        const QByteArray emptyLocal = crlf({Decl, "<playlist>", "</playlist>"});
        const QByteArray emptyCatalogue = crlf({Decl, "<playlists>", "</playlists>"});
        const QStringList newLocal = localEntry("/v/new.avi", "    <picture>/t/n.jpg</picture>", "new");
        const QStringList newCatalogue = catalogueEntry("http://lists.example/n.vsl", "new");
        const QStringList newItem = playlistItem("new", "http://v.example/n", "http://v.example/n.jpg");

        QTest::newRow("Local Content made at start")
            << emptyLocal << appendLocal() << playlistFile({newLocal}) << true;
        // A zero-byte file gets the declaration, the root, an entry whose start tag has three
        // blanks, and the root end tag.
        QTest::newRow("Local Content, 0 bytes: 3 blanks")
            << QByteArray() << appendLocal()
            << playlistFile({localEntry("/v/new.avi", "    <picture>/t/n.jpg</picture>", "new", "   <item>")})
            << true;
        QTest::newRow("Local Content, no picture")
            << emptyLocal << appendLocal(std::nullopt)
            << playlistFile({localEntry("/v/new.avi", "    <picture />", "new")}) << true;
        QTest::newRow("Local Content, empty picture")
            << emptyLocal << appendLocal(QString())
            << playlistFile({localEntry("/v/new.avi", "    <picture></picture>", "new")}) << true;
        // A second entry follows the first with the normal two-blank start tag.
        QTest::newRow("Local Content, second entry")
            << crlf(playlistFile({localEntry("/v/a.avi", "    <picture />", "a.avi")})) << appendLocal()
            << playlistFile({localEntry("/v/a.avi", "    <picture />", "a.avi"), newLocal}) << true;

        QTest::newRow("catalogue made at start, main window")
            << emptyCatalogue << appendCatalogue(FirstEntryIndent::MainWindow)
            << catalogueFile({newCatalogue}) << true;
        QTest::newRow("catalogue, 0 bytes, main window: 3 blanks")
            << QByteArray() << appendCatalogue(FirstEntryIndent::MainWindow)
            << catalogueFile({catalogueEntry("http://lists.example/n.vsl", "new", "   <Playlist>")}) << true;
        QTest::newRow("catalogue, 0 bytes, wizard: 4 blanks")
            << QByteArray() << appendCatalogue(FirstEntryIndent::Wizard)
            << catalogueFile({catalogueEntry("http://lists.example/n.vsl", "new", "    <Playlist>")}) << true;
        // The title "new" comes from the path "/lists/new.vsl" by PlaylistTitleFromPath.
        QTest::newRow("catalogue, wizard's file entry")
            << emptyCatalogue << addFileToCatalogue()
            << catalogueFile({catalogueEntry("/lists/new.vsl", "new")}) << true;
        QTest::newRow("catalogue, fourth entry")
            << crlf(ThreeCatalogueEntries) << appendCatalogue(FirstEntryIndent::MainWindow)
            << (ThreeCatalogueEntries.mid(0, 14) + newCatalogue + QStringList{"</playlists>"}) << true;
        // Only the catalogue's own end tag turns into the entry start.
        QTest::newRow("catalogue holding </playlist>")
            << crlf({Decl, "<playlists>", "</playlist>", "</playlists>"})
            << appendCatalogue(FirstEntryIndent::MainWindow)
            << QStringList{Decl, "<playlists>", "</playlist>"} + newCatalogue + QStringList{"</playlists>"}
            << false;

        // For the playlist item writer, the first item of a zero-byte file starts with four
        // blanks.
        QTest::newRow("new playlist file, 0 bytes: 4 blanks")
            << QByteArray() << appendItem()
            << playlistFile({playlistItem("new", "http://v.example/n", "http://v.example/n.jpg", "    <item>")})
            << true;
        QTest::newRow("playlist whose last item was removed")
            << emptyLocal << appendItem() << playlistFile({newItem}) << true;
        QTest::newRow("playlist item, empty picture is -")
            << emptyLocal << appendItem(QString())
            << playlistFile({playlistItem("new", "http://v.example/n", "-")}) << true;

        // Blanks before the declaration would make the file unreadable; there is nothing
        // in them to keep.
        QTest::newRow("blank lines only")
            << QByteArray("  \r\n\t\r\n") << appendItem()
            << playlistFile({playlistItem("new", "http://v.example/n", "http://v.example/n.jpg", "    <item>")})
            << true;

        // A file without the root keeps what it held above the new root.
        QTest::newRow("foreign file")
            << QByteArray("some notes") << appendLocal()
            << QStringList{"some notes", Decl, "<playlist>"}
                   + localEntry("/v/new.avi", "    <picture>/t/n.jpg</picture>", "new", "   <item>")
                   + QStringList{"</playlist>"}
            << false;
    }

    void appendWritesExactLines()
    {
        QFETCH(QByteArray, before);
        QFETCH(Operation, operation);
        QFETCH(QStringList, after);
        QFETCH(bool, wellFormed);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xml");
        QVERIFY(writeBytes(path, before));

        // Every row expects Saved, so each writer must have found or made a root end tag to write
        // before.
        QCOMPARE(operation(path), ListFileResult::Saved);
        // The comparison is on bytes, so indents, line order and CR LF breaks must all match.
        QCOMPARE(readBytes(path), crlf(after));
        if (wellFormed)
            VERIFY_WELL_FORMED(path);
    }

    void appendKeepsReadableListsReadable_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<Operation>("operation");
        // A self-closed root has no end tag line that the new entry could take the place of.
        const QByteArray selfClosedCatalogue = crlf({Decl, "<playlists/>"});
        QTest::newRow("self-closed catalogue root, main window")
            << selfClosedCatalogue << appendCatalogue(FirstEntryIndent::MainWindow);
        QTest::newRow("self-closed catalogue root, wizard")
            << selfClosedCatalogue << appendCatalogue(FirstEntryIndent::Wizard);
        QTest::newRow("self-closed playlist root") << crlf({Decl, "<playlist />"}) << appendItem();
        // The blank inside the end tag means the line is not the exact end tag line.
        QTest::newRow("root end tag with a blank")
            << crlf({Decl, "<playlist>", "</playlist >"}) << appendLocal();
        // Turning the root end tag into the entry start would change the title too.
        QTest::newRow("root end tag inside a title")
            << crlf(playlistFile({playlistItem("<![CDATA[</playlist>]]>", "a", "-")})) << appendItem();
    }

    // An append that would leave a well-formed file damaged, or change what its entries
    // hold, is refused and writes nothing.
    void appendKeepsReadableListsReadable()
    {
        QFETCH(QByteArray, before);
        QFETCH(Operation, operation);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xml");
        QVERIFY(writeBytes(path, before));
        // The input is checked well-formed first, so the refusal is shown to apply to readable
        // lists.
        VERIFY_WELL_FORMED(path);

        // NotInLayout together with identical bytes shows that nothing was written.
        QCOMPARE(operation(path), ListFileResult::NotInLayout);
        QCOMPARE(readBytes(path), before);
    }

    void valuesReadBackUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        // "written" is the text between the tags in the file, and "readBack" is what
        // QXmlStreamReader returns for it.
        QTest::addColumn<QString>("written"); // as it stands in the file
        QTest::addColumn<QString>("readBack");
        QTest::newRow("two query parameters")
            << "http://v.example/watch?v=1&list=2" << "http://v.example/watch?v=1&amp;list=2"
            << "http://v.example/watch?v=1&list=2";
        QTest::newRow("markup") << "<b>Tom & Jerry</b>" << "&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;"
                                << "<b>Tom & Jerry</b>";
        // An existing reference is escaped once more, so reading it back gives the literal input
        // "a&amp;b".
        QTest::newRow("a reference stays literal") << "a&amp;b" << "a&amp;amp;b" << "a&amp;b";
        QTest::newRow("root tags in a value") << "</playlist></playlists>"
                                              << "&lt;/playlist&gt;&lt;/playlists&gt;"
                                              << "</playlist></playlists>";
        // CR and LF are removed without putting a blank in their place: "Part one\r\nPart\rtwo\n"
        // becomes "Part oneParttwo".
        QTest::newRow("line breaks removed") << "Part one\r\nPart\rtwo\n" << "Part oneParttwo"
                                             << "Part oneParttwo";
        // Leading, trailing and doubled blanks stay exactly as given.
        QTest::newRow("blanks kept") << "  spaced  out " << "  spaced  out " << "  spaced  out ";
        QTest::newRow("non-ASCII") << QStringLiteral("Amélie – 日本") << QStringLiteral("Amélie – 日本")
                                   << QStringLiteral("Amélie – 日本");
        // A page title can carry characters no XML file may hold; one of them would make
        // the whole list unreadable.
        const QString unfit = QStringLiteral("a\x01" "b\x0b" "c\x1f") + QChar(0xFFFE) + u'd' + QChar(0xD800)
                              + QStringLiteral("e\tf \U0001F600");
        QTest::newRow("characters XML cannot hold") << unfit << QStringLiteral("abcde\tf \U0001F600")
                                                    << QStringLiteral("abcde\tf \U0001F600");
    }

    // The value goes into every field of every writer, between two plain entries, so a
    // later append must leave it alone and a removal must take exactly its own lines.
    void valuesReadBackUnchanged()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        QFETCH(QString, readBack);
        QTemporaryDir dir;

        // Describes one list kind: its file name, its root and entry tags, the lines per entry,
        // how to append a value to every field, how to remove entry 1, and the field tags.
        struct Kind
        {
            QString file;
            QString root;
            QString entry;
            int linesPerEntry;
            std::function<ListFileResult(const QString &, const QString &)> append;
            Operation removeSecond;
            QStringList fields;
        };
        // The Local Content append passes the value as the picture too; the catalogue uses the
        // Wizard indent, which only the first entry of a new file shows.
        const QList<Kind> kinds{
            {"harddisk.xml", "playlist", "item", 5,
             [](const QString &f, const QString &v) { return AppendLocalContentEntry(f, v, v, v); },
             removeLocal(1), {"filename", "picture", "title"}},
            {"usertv.xml", "playlists", "Playlist", 4,
             [](const QString &f, const QString &v) {
                 return AppendCatalogueEntry(f, v, v, FirstEntryIndent::Wizard);
             },
             removeCatalogue(1), {"filename", "title"}},
            {"list.vsl", "playlist", "item", 5,
             [](const QString &f, const QString &v) { return AppendPlaylistItem(f, v, v, v); },
             removeItem(1), {"title", "filename", "picture"}},
        };
        for (const Kind &kind : kinds) {
            const QString path = dir.filePath(kind.file);
            // Each kind starts from a zero-byte file, so the first append writes the declaration
            // and the root as well.
            QVERIFY(writeBytes(path, QByteArray()));
            QCOMPARE(kind.append(path, QStringLiteral("plain0")), ListFileResult::Saved);
            QCOMPARE(kind.append(path, value), ListFileResult::Saved);
            QCOMPARE(kind.append(path, QStringLiteral("plain2")), ListFileResult::Saved);

            const QByteArray bytes = readBytes(path);
            // The declaration, root and end tag give 3 lines, plus 3 entries: for items that is 3
            // + 3 × 5 = 18 breaks, and a break left inside a value would raise the count.
            QCOMPARE(bytes.count("\r\n"), 3 + 3 * kind.linesPerEntry);
            // These two checks together prove that every CR and every LF belongs to a CR LF pair.
            QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
            QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
            for (const QString &field : kind.fields) {
                // Each field line carries a four-blank indent and the escaped text, so the writer
                // escapes every field the same way.
                const QString line = "    <" + field + ">" + written + "</" + field + ">\r\n";
                QVERIFY2(bytes.contains(line.toUtf8()), qPrintable(kind.file + ": " + line));
            }

            VERIFY_WELL_FORMED(path);
            const ParsedList list = parseList(path);
            QVERIFY2(list.error.isEmpty(), qPrintable(list.error));
            QCOMPARE(list.root, kind.root);
            QCOMPARE(list.entries.size(), 3);
            for (int k = 0; k < 3; ++k) {
                QCOMPARE(list.entries.at(k).element, kind.entry);
                // The key count shows that no extra field was read, for example from markup left
                // unescaped in a value.
                QCOMPARE(list.entries.at(k).fields.keys().size(), kind.fields.size());
                // Entry 1 holds the tested value, and entries 0 and 2 hold "plain0" and "plain2".
                const QString expected = k == 1 ? readBack : QStringLiteral("plain%1").arg(k);
                for (const QString &field : kind.fields)
                    QCOMPARE(list.entries.at(k).fields.value(field), expected);
            }

            // Removing entry 1 must take exactly its own lines; the two plain entries that remain
            // prove that nothing else moved.
            QCOMPARE(kind.removeSecond(path), ListFileResult::Saved);
            VERIFY_WELL_FORMED(path);
            const ParsedList left = parseList(path);
            QCOMPARE(left.entries.size(), 2);
            QCOMPARE(left.entries.at(0).fields.value(kind.fields.first()), QStringLiteral("plain0"));
            QCOMPARE(left.entries.at(1).fields.value(kind.fields.first()), QStringLiteral("plain2"));
        }
    }

    void removeEntry_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<ListFileResult>("result");

        const QStringList cat = ThreeCatalogueEntries;
        const QStringList local = ThreeLocalEntries;
        const QStringList items = ThreePlaylistItems;

        QTest::newRow("catalogue entry 1 of 3: lines 6 to 9")
            << crlf(cat) << removeCatalogue(1) << crlf(cat.mid(0, 6) + cat.mid(10))
            << ListFileResult::Saved;
        QTest::newRow("catalogue entry 0 of 3")
            << crlf(cat) << removeCatalogue(0) << crlf(cat.mid(0, 2) + cat.mid(6))
            << ListFileResult::Saved;
        QTest::newRow("catalogue entry 2 of 3")
            << crlf(cat) << removeCatalogue(2) << crlf(cat.mid(0, 10) + cat.mid(14))
            << ListFileResult::Saved;
        QTest::newRow("Local Content entry 1 of 3: lines 7 to 11")
            << crlf(local) << removeLocal(1) << crlf(local.mid(0, 7) + local.mid(12))
            << ListFileResult::Saved;
        // Removing the only item leaves the empty list shape of declaration, root and end tag.
        QTest::newRow("only playlist item")
            << crlf(playlistFile({playlistItem("A", "a", "-")})) << removeItem(0)
            << crlf({Decl, "<playlist>", "</playlist>"}) << ListFileResult::Saved;
        QTest::newRow("playlist item 0 of 3")
            << crlf(items) << removeItem(0) << crlf(items.mid(0, 2) + items.mid(7))
            << ListFileResult::Saved;

        // Written with LF, so a re-save would show as changed bytes.
        const auto unchanged = [](const char *tag, const QStringList &lines, const Operation &op) {
            QTest::newRow(tag) << lf(lines) << op << lf(lines) << ListFileResult::Unchanged;
        };
        // There are three entries, 0 to 2, so index 3 is out of range.
        unchanged("catalogue entry 3 of 3", cat, removeCatalogue(3));
        unchanged("catalogue entry -1", cat, removeCatalogue(-1));
        // The extreme int values are out of range as well and must end the same way as the smaller
        // ones.
        unchanged("catalogue entry INT_MAX", cat, removeCatalogue(INT_MAX));
        unchanged("catalogue entry INT_MIN", cat, removeCatalogue(INT_MIN));
        unchanged("Local Content entry 7 of 3", local, removeLocal(7));
        unchanged("Local Content entry 3 of 3", local, removeLocal(3));
        unchanged("playlist item -1", items, removeItem(-1));
        // A root without entries has no entry 0.
        unchanged("empty catalogue", {Decl, "<playlists>", "</playlists>"}, removeCatalogue(0));
        // A zero-byte file gives Unchanged, not an error, and stays zero bytes.
        unchanged("0-byte playlist", {}, removeItem(0));
        // Two lines are too few to hold any entry.
        unchanged("two lines", {Decl, "<playlist>"}, removeLocal(0));
        unchanged("catalogue read as Local Content", cat, removeLocal(2));

        // Entries that are not where the fixed layout puts them are never cut by position:
        // the file stays as it is (a cut would leave a stray end tag, and the menu would
        // then read the whole list as no data).
        const auto notInLayout = [](const char *tag, const QStringList &lines, const Operation &op) {
            QTest::newRow(tag) << lf(lines) << op << lf(lines) << ListFileResult::NotInLayout;
        };
        const QStringList blankAfterRoot = local.mid(0, 2) + QStringList{""} + local.mid(2);
        notInLayout("blank line after the root: entry 0", blankAfterRoot, removeLocal(0));
        notInLayout("blank line after the root: entry 1", blankAfterRoot, removeLocal(1));
        notInLayout("catalogue with a blank line", cat.mid(0, 2) + QStringList{""} + cat.mid(2), removeCatalogue(1));
        const QStringList blankBetween = items.mid(0, 7) + QStringList{""} + items.mid(7);
        notInLayout("blank line between items: item 1", blankBetween, removeItem(1));
        notInLayout("entry spread over more lines",
                    catalogueFile({{"  <Playlist>", "    <filename>/a.vsl</filename>", "    <title>", "a",
                                    "    </title>", "  </Playlist>"},
                                   catalogueEntry("/b.vsl", "b")}),
                    removeCatalogue(0));
        // Without the declaration, every entry starts one line earlier than the layout says.
        notInLayout("no declaration", local.mid(1), removeLocal(0));
        // Five extra lines shift every entry by exactly one entry's size: the lines of
        // entry 1 hold a whole entry, but it is entry 0.
        notInLayout("shifted by one entry's size",
                    local.mid(0, 2) + QStringList{"", "", "", "", ""} + local.mid(2), removeLocal(1));

        // Well-formed, but entry 0 shares the root's line: the lines of entry 0 hold entry 1.
        const QStringList rootLineEntry =
            QStringList{Decl, "<playlist><item><title>A</title><filename>a</filename><picture>-</picture></item>"}
            + playlistItem("B", "b", "-") + QStringList{"</playlist>"};
        // Each row in this group expects NotInLayout with the same bytes, so nothing may be cut.
        notInLayout("entry on the root's line", rootLineEntry, removeItem(0));

        // The layout holds where it matters: the entry goes.
        QTest::newRow("blank line between items: item 0")
            << crlf(blankBetween) << removeItem(0) << crlf(items.mid(0, 2) + QStringList{""} + items.mid(7))
            << ListFileResult::Saved;
        QTest::newRow("blank line at the end")
            << crlf(local + QStringList{""}) << removeLocal(2) << crlf(local.mid(0, 12) + local.mid(17) + QStringList{""})
            << ListFileResult::Saved;
        // A first start tag with four blanks still counts as an entry in its place.
        const QStringList firstWrittenByTheWizard = playlistFile(
            {playlistItem("A", "a", "-", "    <item>"), playlistItem("B", "b", "-")});
        QTest::newRow("first entry with the writer's deeper indent")
            << crlf(firstWrittenByTheWizard) << removeItem(0)
            << crlf(firstWrittenByTheWizard.mid(0, 2) + firstWrittenByTheWizard.mid(7)) << ListFileResult::Saved;
    }

    void removeEntry()
    {
        QFETCH(QByteArray, before);
        QFETCH(Operation, operation);
        QFETCH(QByteArray, after);
        QFETCH(ListFileResult, result);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xml");
        QVERIFY(writeBytes(path, before));

        QCOMPARE(operation(path), result);
        QCOMPARE(readBytes(path), after);
        // Only saved files are linted; files left as they were are checked by their bytes alone.
        if (result == ListFileResult::Saved)
            VERIFY_WELL_FORMED(path);
    }

    void replacePlaylistItem_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("k");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<ListFileResult>("result");
        const QStringList items = ThreePlaylistItems;
        const QStringList replaced = playlistItem("Tom &amp; Jerry", "http://v.example/w?a=1&amp;b=2", "-");
        QTest::newRow("item 1: lines 8 to 10")
            << crlf(items) << 1 << crlf(items.mid(0, 7) + replaced + items.mid(12)) << ListFileResult::Saved;
        QTest::newRow("item 2") << crlf(items) << 2 << crlf(items.mid(0, 12) + replaced + items.mid(17))
                                << ListFileResult::Saved;
        // Index 3 of three items leaves the file Unchanged.
        QTest::newRow("item 3 of 3") << crlf(items) << 3 << crlf(items) << ListFileResult::Unchanged;
        QTest::newRow("item -1") << crlf(items) << -1 << crlf(items) << ListFileResult::Unchanged;
        // Overwriting by position in a shifted file would overwrite tags.
        const QStringList shifted = items.mid(0, 2) + QStringList{""} + items.mid(2);
        // The blank line moves item 1 off its layout position, so nothing is overwritten.
        QTest::newRow("item 1 behind a blank line")
            << crlf(shifted) << 1 << crlf(shifted) << ListFileResult::NotInLayout;
        // Well-formed, but the lines of item 0 hold item 1.
        const QStringList rootLineEntry =
            QStringList{Decl, "<playlist><item><title>A</title><filename>a</filename><picture>-</picture></item>"}
            + playlistItem("B", "b", "-") + QStringList{"</playlist>"};
        QTest::newRow("item 0 on the root's line")
            << crlf(rootLineEntry) << 0 << crlf(rootLineEntry) << ListFileResult::NotInLayout;
    }

    void replacePlaylistItem()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, k);
        QFETCH(QByteArray, after);
        QFETCH(ListFileResult, result);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.vsl");
        QVERIFY(writeBytes(path, before));

        QCOMPARE(ReplacePlaylistItem(path, k, "Tom & Jerry", "http://v.example/w?a=1&b=2\r\n", "-"),
                 result);
        QCOMPARE(readBytes(path), after);
        // Every row is linted, including the refused ones, because each input was well-formed and
        // must stay so.
        VERIFY_WELL_FORMED(path);
    }

    void playlistTitleFromPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        // The name after the last "/", "\" or drive colon loses its last four characters, so
        // ".vsl" and ".xml" are both cut.
        QTest::newRow("folders with /") << "/home/ann/lists/My list.vsl" << "My list";
        QTest::newRow("folders with \\") << "C:\\Lists\\Comedy.vsl" << "Comedy";
        QTest::newRow("drive without folder") << "D:comedy.vsl" << "comedy";
        QTest::newRow("last separator wins") << "C:\\a/b\\c.d/e.vsl" << "e";
        QTest::newRow("bare name") << "list.vsl" << "list";
        QTest::newRow("any extension is cut") << "/x/list.xml" << "list";
        // A name of exactly four characters gives an empty title.
        QTest::newRow("four characters") << "/x/.vsl" << "";
        QTest::newRow("fewer") << "/x/a" << "";
        // With nothing after the last separator, the title is empty.
        QTest::newRow("ends in a separator") << "/x/" << "";
    }

    void playlistTitleFromPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(PlaylistTitleFromPath(path), title);
    }

    void addPlaylistFileToCatalogue_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("createEmpty");
        // An empty array means the list file must exist with zero bytes afterwards, whether or not
        // it was there before.
        QTest::addColumn<QByteArray>("fileAfter"); // "<none>" when the file must not exist
        QTest::newRow("New, file not there") << false << true << QByteArray();
        QTest::newRow("New over an existing list") << true << true << QByteArray();
        QTest::newRow("Add: the file is not touched") << true << false << crlf(ThreePlaylistItems);
        QTest::newRow("start-up argument that does not exist") << false << false << QByteArray("<none>");
    }

    void addPlaylistFileToCatalogue()
    {
        QFETCH(bool, exists);
        QFETCH(bool, createEmpty);
        QFETCH(QByteArray, fileAfter);
        QTemporaryDir dir;
        const QString catalogue = dir.filePath("usertv.xml");
        // The "&" in the file name tests escaping in both the filename field and the title field.
        const QString list = dir.filePath("R&D list.vsl");
        QVERIFY(writeBytes(catalogue, crlf({Decl, "<playlists>", "</playlists>"})));
        if (exists)
            QVERIFY(writeBytes(list, crlf(ThreePlaylistItems)));

        QCOMPARE(AddPlaylistFileToCatalogue(catalogue, list, createEmpty), ListFileResult::Saved);
        // The catalogue entry holds the path with "&" escaped, and the title is made from the path
        // and escaped the same way.
        QCOMPARE(readBytes(catalogue),
                 crlf(catalogueFile({catalogueEntry(QString(list).replace("&", "&amp;"), "R&amp;D list")})));
        const ParsedList parsed = parseList(catalogue);
        QCOMPARE(parsed.entries.size(), 1);
        // Read back, both fields give the unescaped path and title.
        QCOMPARE(parsed.entries.at(0).fields.value("filename"), list);
        QCOMPARE(parsed.entries.at(0).fields.value("title"), QStringLiteral("R&D list"));
        // When createEmpty is false, a list file that did not exist is not created.
        if (fileAfter == "<none>")
            QVERIFY(!QFile::exists(list));
        else
            QCOMPARE(readBytes(list), fileAfter);
    }

    void createIfMissing_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("root");
        QTest::newRow("catalogue") << Operation(CreateCatalogueIfMissing) << "playlists";
        QTest::newRow("Local Content") << Operation(CreateLocalContentIfMissing) << "playlist";
    }

    void createIfMissing()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, root);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xml");

        // A missing file is created in the three-line empty form.
        QCOMPARE(operation(path), ListFileResult::Saved);
        QCOMPARE(readBytes(path), crlf({Decl, "<" + root + ">", "</" + root + ">"}));
        VERIFY_WELL_FORMED(path);
        QCOMPARE(parseList(path).root, root);

        // An existing file is never rewritten, whatever it holds.
        QVERIFY(writeBytes(path, "anything\n"));
        QCOMPARE(operation(path), ListFileResult::Unchanged);
        QCOMPARE(readBytes(path), QByteArray("anything\n"));
        // A zero-byte file counts as existing too, and is not filled in.
        QVERIFY(writeBytes(path, QByteArray()));
        QCOMPARE(operation(path), ListFileResult::Unchanged);
        QCOMPARE(readBytes(path), QByteArray());
    }

    void unreadableFileRaisesBeforeWriting_data()
    {
        QTest::addColumn<Operation>("operation");
        // The rows cover every writer except AddPlaylistFileToCatalogue and the two create
        // functions.
        QTest::newRow("append Local Content") << appendLocal();
        QTest::newRow("remove Local Content") << removeLocal(0);
        QTest::newRow("append catalogue") << appendCatalogue(FirstEntryIndent::MainWindow);
        QTest::newRow("remove catalogue") << removeCatalogue(0);
        QTest::newRow("append item") << appendItem();
        QTest::newRow("replace item") << replaceItem(0);
        QTest::newRow("remove item") << removeItem(0);
    }

    void unreadableFileRaisesBeforeWriting()
    {
        QFETCH(Operation, operation);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder.xml"));
        // For a missing path and for a folder, the writer throws ProgramError, and the listing
        // still shows only the folder, so nothing was created.
        for (const QString &name : {QStringLiteral("missing.xml"), QStringLiteral("folder.xml")}) {
            QVERIFY_THROWS_EXCEPTION(ProgramError, operation(dir.filePath(name)));
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{"folder.xml"});
        }
    }

    void wizardAddWithoutCatalogueRaisesBeforeCreatingTheList()
    {
        QTemporaryDir dir;
        // With createEmpty true and no catalogue present, the call throws before the new list file
        // is made.
        QVERIFY_THROWS_EXCEPTION(ProgramError, AddPlaylistFileToCatalogue(
                                     dir.filePath("usertv.xml"), dir.filePath("new.vsl"), true));
        // Neither file exists afterwards, so the throw came before any write.
        QVERIFY(!QFile::exists(dir.filePath("new.vsl")));
        QVERIFY(!QFile::exists(dir.filePath("usertv.xml")));
    }

    void damagedFilesDoNotBreakWriters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The explicit length of 20 keeps the embedded zero bytes, which a plain C string would
        // end at.
        QTest::newRow("binary") << QByteArray("\x00\x01\xFF\xFE\r\r\n\x00</playlist>\x80", 20);
        QTest::newRow("root without end") << crlf({Decl, "<playlist>", "  <item>"});
        QTest::newRow("entry over more lines")
            << crlf({Decl, "<playlists>", "  <Playlist>", "", "    <filename>x</filename>",
                     "    <title>", "x", "    </title>", "  </Playlist>", "</playlists>"});
        QTest::newRow("only line ends") << QByteArray("\r\r\n\n\r\n");
        // One line of 100000 characters with no break in it.
        QTest::newRow("one long line") << QByteArray(100000, 'x');
        // All three end tags sit on one line, so none of them is a line of its own.
        QTest::newRow("two root end tags on a line") << QByteArray("</playlist></playlist></playlists>");
    }

    // A writer on a damaged or foreign file completes: it writes its own lines at the end,
    // or removes the lines of an entry that is where the fixed layout puts it, or leaves the
    // file as it is; it never fails or throws.
    void damagedFilesDoNotBreakWriters()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("damaged.xml");

        // Each append ends the file with its entry's end line and the root's end tag.
        const QByteArray itemTail = "  </item>\r\n</playlist>\r\n";
        const QByteArray catalogueTail = "  </Playlist>\r\n</playlists>\r\n";
        const QList<QPair<Operation, QByteArray>> appends{
            {appendLocal(), itemTail}, {appendCatalogue(FirstEntryIndent::Wizard), catalogueTail},
            {appendItem(), itemTail}, {addFileToCatalogue(), catalogueTail}};
        // Each append starts from a fresh copy of the damaged bytes.
        for (const auto &[append, tail] : appends) {
            QVERIFY(writeBytes(path, bytes));
            // The preset SaveFailed is a value the following checks reject, so the test fails if
            // the result is never assigned.
            ListFileResult result = ListFileResult::SaveFailed;
            QVERIFY_THROWS_NO_EXCEPTION(result = append(path));
            QCOMPARE(result, ListFileResult::Saved);
            const QByteArray after = readBytes(path);
            QVERIFY2(after.endsWith(tail), after.right(60).constData());
        }

        // linesGone is how many lines a save must remove: a whole entry for each removal, and 0
        // for a replace, which rewrites lines in place.
        const QList<QPair<Operation, int>> removes{
            {removeLocal(0), 5}, {removeCatalogue(0), 4}, {removeItem(0), 5}, {replaceItem(0), 0}};
        for (const auto &[edit, linesGone] : removes) {
            QVERIFY(writeBytes(path, bytes));
            // Line counts are compared through the buffer because a save turns every break into CR
            // LF, so byte counts would differ.
            TLineBuffer before;
            before.LoadFromFile(path);
            ListFileResult result = ListFileResult::SaveFailed;
            QVERIFY_THROWS_NO_EXCEPTION(result = edit(path));
            QVERIFY(result != ListFileResult::SaveFailed);
            TLineBuffer after;
            after.LoadFromFile(path);
            // A save must drop exactly one entry's lines; any other result must leave every byte
            // as it was.
            if (result == ListFileResult::Saved)
                QCOMPARE(after.Count(), before.Count() - linesGone);
            else
                QCOMPARE(readBytes(path), bytes);
        }
    }

    void failedSaveKeepsOldContent_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<Operation>("operation");
        QTest::newRow("append Local Content") << crlf(ThreeLocalEntries) << appendLocal();
        QTest::newRow("remove Local Content") << crlf(ThreeLocalEntries) << removeLocal(1);
        QTest::newRow("append catalogue") << crlf(ThreeCatalogueEntries) << appendCatalogue(FirstEntryIndent::MainWindow);
        QTest::newRow("wizard's catalogue add") << crlf(ThreeCatalogueEntries) << addFileToCatalogue();
        QTest::newRow("remove catalogue") << crlf(ThreeCatalogueEntries) << removeCatalogue(1);
        QTest::newRow("append item") << crlf(ThreePlaylistItems) << appendItem();
        QTest::newRow("replace item") << crlf(ThreePlaylistItems) << replaceItem(1);
        QTest::newRow("remove item") << crlf(ThreePlaylistItems) << removeItem(1);
        QTest::newRow("first item into 0 bytes") << QByteArray() << appendItem();
        QTest::newRow("catalogue made at start") << QByteArray("<none>") << Operation(CreateCatalogueIfMissing);
        QTest::newRow("Local Content made at start") << QByteArray("<none>") << Operation(CreateLocalContentIfMissing);
    }

    // Writing fails half-way (a file size limit stops root too): the writer reports it and
    // the file is exactly as before, with no temporary file left beside it.
    void failedSaveKeepsOldContent()
    {
#ifdef Q_OS_UNIX
        QFETCH(QByteArray, before);
        QFETCH(Operation, operation);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xml");
        const bool existed = before != "<none>";
        if (existed)
            QVERIFY(writeBytes(path, before));

        // Saved is the preset here because SaveFailed is the value the test expects.
        ListFileResult result = ListFileResult::Saved;
        {
            FileSizeLimit limit(16);
            QVERIFY(limit.active());
            // The limit applies only inside the braces, around the writer's call.
            result = operation(path);
        }
        QCOMPARE(result, ListFileResult::SaveFailed);
        // Hidden entries are listed too, so a leftover temporary file would show.
        const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (existed) {
            QCOMPARE(readBytes(path), before);
            QCOMPARE(left, QStringList{"list.xml"});
        } else {
            // A failed create leaves nothing at all in the folder.
            QCOMPARE(left, QStringList{});
        }
#else
        QSKIP("needs a file size limit");
#endif
    }

    void saveBelowARegularFileReportsFailure_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("file");
        QTest::newRow("catalogue made at start") << Operation(CreateCatalogueIfMissing) << "data/usertv.xml";
        QTest::newRow("Local Content made at start") << Operation(CreateLocalContentIfMissing) << "data/harddisk.xml";
        // BuildPlaylistIndex takes the data folder itself, which in this row is a regular file.
        QTest::newRow("playlist index")
            << Operation([](const QString &data) { return BuildPlaylistIndex(data); }) << "data";
    }

    // The data folder is a regular file here: no write can succeed, not even as root.
    void saveBelowARegularFileReportsFailure()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, file);
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath("data"), "not a folder"));

        QCOMPARE(operation(dir.filePath(file)), ListFileResult::SaveFailed);
        // The regular file standing where the data folder belongs keeps its content.
        QCOMPARE(readBytes(dir.filePath("data")), QByteArray("not a folder"));
    }

    void newPlaylistFileThatCannotBeWrittenIsReported()
    {
        QTemporaryDir dir;
        const QString catalogue = dir.filePath("usertv.xml");
        QVERIFY(writeBytes(catalogue, crlf({Decl, "<playlists>", "</playlists>"})));
        // "plain" is a regular file, so no path below it can be created.
        QVERIFY(writeBytes(dir.filePath("plain"), "x"));
        const QString list = dir.filePath("plain/new.vsl");

        QCOMPARE(AddPlaylistFileToCatalogue(catalogue, list, true), ListFileResult::SaveFailed);
        // The catalogue was saved before the list file was tried, as the wizard does it.
        QCOMPARE(parseList(catalogue).entries.size(), 1);
    }

    void buildPlaylistIndex_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("titles");
        // Index entries use one blank before the entry tags and three before the fields, with
        // "playlist" as the entry tag.
        const auto entry = [](const QString &name, const QString &title) {
            return QStringList{" <playlist>", "   <filename>" + name + "</filename>",
                               "   <title>" + title + "</title>", " </playlist>"};
        };
        const auto index = [](const QStringList &entries) {
            return QStringList{Decl, "<playlists>"} + entries + QStringList{"</playlists>"};
        };
        // Only ".vsl" files are listed, sorted without regard to case, so "action" comes before
        // "Comedy".
        QTest::newRow("Comedy, action, notes")
            << QStringList{"Comedy.vsl", "action.vsl", "notes.txt"}
            << index(entry("action.vsl", "action") + entry("Comedy.vsl", "Comedy"))
            << QStringList{"action", "Comedy"};
        QTest::newRow("empty folder") << QStringList{} << index({}) << QStringList{};
        // The marker means the playlists folder is not made; the index is still written, empty.
        QTest::newRow("no folder yet") << QStringList{"<no folder>"} << index({}) << QStringList{};
        // Hidden files, a folder whose name ends in ".vsl" and a name ending in ".bak" are all
        // left out.
        QTest::newRow("hidden files and folders left out")
            << QStringList{".hidden.vsl", "folder.vsl/", "b.vsl", "a.vsl.bak"}
            << index(entry("b.vsl", "b")) << QStringList{"b"};
        QTest::newRow("markup in names")
            << QStringList{"R&D <new>.vsl", "Rock.vsl"}
            << index(entry("R&amp;D &lt;new&gt;.vsl", "R&amp;D &lt;new&gt;") + entry("Rock.vsl", "Rock"))
            << QStringList{"R&D <new>", "Rock"};
        // The control character is removed from both the filename and the title.
        QTest::newRow("control character in a name")
            << QStringList{"Bell\x07.vsl"} << index(entry("Bell.vsl", "Bell")) << QStringList{"Bell"};
    }

    void buildPlaylistIndex()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, after);
        QFETCH(QStringList, titles);
        QTemporaryDir program;
        const QDir data(program.filePath("data"));
        QVERIFY(QDir(program.path()).mkdir("data"));
        // A stale index is already there and must be replaced completely.
        QVERIFY(writeBytes(data.filePath("playlists.xml"), "stale\r\n"));
        if (files != QStringList{"<no folder>"}) {
            QVERIFY(data.mkdir("playlists"));
            for (const QString &name : files) {
                // A name ending in "/" is made as a folder instead of a file.
                if (name.endsWith('/'))
                    QVERIFY(data.mkdir("playlists/" + name.chopped(1)));
                else
                    QVERIFY(writeBytes(data.filePath("playlists/" + name), crlf(ThreePlaylistItems)));
            }
        }

        QCOMPARE(BuildPlaylistIndex(data.path()), ListFileResult::Saved);
        // The playlists folder exists after the call, even in the row that did not make it.
        QVERIFY(QFileInfo(data.filePath("playlists")).isDir());
        const QString index = data.filePath("playlists.xml");
        QCOMPARE(readBytes(index), crlf(after));
        VERIFY_WELL_FORMED(index);
        const ParsedList list = parseList(index);
        QCOMPARE(list.root, QStringLiteral("playlists"));
        QStringList readTitles;
        for (const ListEntry &entry : list.entries) {
            QCOMPARE(entry.element, QStringLiteral("playlist"));
            // Every entry's filename is its title plus ".vsl".
            QCOMPARE(entry.fields.value("filename"), entry.fields.value("title") + ".vsl");
            readTitles << entry.fields.value("title");
        }
        QCOMPARE(readTitles, titles);
    }
};

// The runner needs no GUI application, and the moc include below is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(ListFilesTest)
#include "tst_listfiles.moc"
