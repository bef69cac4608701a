// Turning media names into the engine's media argument, on real folder trees.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "engine/MediaPaths.h"

namespace {

// Creates the entries below root: names ending in "/" are folders, others small files.
void makeTree(const QString &root, const QStringList &entries)
{
    // Each entry is joined to root with '/'; a trailing '/' marks a folder, so "AUDIO_TS/" makes
    // an empty folder, while "VIDEO_TS/VIDEO_TS.IFO" makes its parent folder and then a file.
    for (const QString &entry : entries) {
        const QString path = root + QLatin1Char('/') + entry;
        if (entry.endsWith(QLatin1Char('/'))) {
            // QVERIFY inside this void helper returns only from makeTree, not from the test slot,
            // so each caller checks QTest::currentTestFailed() after it returns.
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        // QFile::open does not create missing folders, so the parent is made first; mkpath also
        // succeeds when the folder exists, so several files may share a folder.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Every file holds the same four bytes, because the code under test looks only at names
        // and folders, never at content.
        QVERIFY(file.write("data") == 4);
    }
}

// "@" in a row stands for the temporary root of the tree.
QString atRoot(QString text, const QString &root)
{
    // Every '@' is replaced: with root "/tmp/x", "@/f/film.avi" becomes "/tmp/x/f/film.avi". The
    // text is taken by value, so the fetched row string itself is left unchanged.
    return text.replace(QLatin1Char('@'), root);
}

// A DVD layout given relative to its own root, meant to be placed under a folder with below();
// AUDIO_TS ends in '/', so it becomes an empty folder.
const QStringList kDvdFiles = {
    QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"), QStringLiteral("VIDEO_TS/VIDEO_TS.BUP"),
    QStringLiteral("VIDEO_TS/VIDEO_TS.VOB"), QStringLiteral("VIDEO_TS/VTS_01_0.IFO"),
    QStringLiteral("VIDEO_TS/VTS_01_0.BUP"), QStringLiteral("VIDEO_TS/VTS_01_1.VOB"),
    QStringLiteral("VIDEO_TS/VTS_01_2.VOB"), QStringLiteral("AUDIO_TS/"),
};

// Prefixes each entry with folder and '/': below("dvd", {"AUDIO_TS/"}) gives {"dvd/AUDIO_TS/"}.
// The trailing '/' survives, so makeTree still treats folder entries as folders.
QStringList below(const QString &folder, const QStringList &entries)
{
    QStringList out;
    for (const QString &entry : entries)
        out.append(folder + QLatin1Char('/') + entry);
    return out;
}

} // namespace

// Three data-driven tests. Each row gives names and, for the last two, a tree built under a fresh
// temporary root; '@' marks that root in both the inputs and the expected values.
class MediaPathsTest : public QObject
{
    Q_OBJECT
private slots:
    // MediaExtensionIndex gives a position from 1 to 33 for a known extension and 0 otherwise. The
    // rows pin several positions and show that matching uses only the text after the last dot of
    // the last path component, without regard to case.
    void extensionIndex_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("index");
        QTest::newRow("avi") << "film.avi" << 1;
        QTest::newRow("upper case") << "FILM.AVI" << 1;
        QTest::newRow("mixed case") << "song.Mp3" << 26;
        QTest::newRow("mpg") << "a.mpg" << 2;
        QTest::newRow("vob") << "VTS_01_1.VOB" << 3;
        QTest::newRow("dat") << "AVSEQ01.DAT" << 4;
        // "mpe" has its own index 6, apart from "mpeg" at 10, so an extension must match an entry
        // whole. It is not taken as the start of a longer one.
        QTest::newRow("mpe is not mpeg") << "a.mpe" << 6;
        QTest::newRow("qt") << "a.qt" << 9;
        QTest::newRow("mpeg") << "a.mpeg" << 10;
        QTest::newRow("divx") << "a.divx" << 11;
        QTest::newRow("264") << "a.264" << 22;
        QTest::newRow("26l") << "a.26l" << 31;
        QTest::newRow("jsv") << "a.jsv" << 32;
        QTest::newRow("flv, the last") << "a.flv" << 33;
        QTest::newRow("not media") << "readme.txt" << 0;
        // An IFO file is not a media extension here; DVD folders are recognised by
        // ResolveMediaArgument instead.
        QTest::newRow("ifo") << "VIDEO_TS.IFO" << 0;
        QTest::newRow("no extension") << "README" << 0;
        QTest::newRow("trailing point") << "film." << 0;
        QTest::newRow("only the last extension") << "film.avi.txt" << 0;
        QTest::newRow("last of two") << "film.txt.avi" << 1;
        // A name that is nothing but a dot and an extension still counts, so a leading dot does
        // not hide the extension.
        QTest::newRow("name that is an extension") << ".avi" << 1;
        // A long extension is never cut down to a known one: "mpegvideo" and "avi12345678" both
        // give 0.
        QTest::newRow("long extension, first 7") << "a.mpegvideo" << 0;
        QTest::newRow("long extension starting with avi") << "a.avi12345678" << 0;
        QTest::newRow("prefix of an entry") << "a.mp" << 0;
        QTest::newRow("entry plus one") << "a.avix" << 0;
        // Dots in folder names are ignored, even when a folder is named like a media file.
        QTest::newRow("dot in the folder, none in the file") << "/media/my.films/README" << 0;
        QTest::newRow("folder looks like media") << "/media/clip.avi/notes" << 0;
        QTest::newRow("dots in folder and file") << "/media/v1.2/film.mkv" << 14;
        QTest::newRow("full path") << "/home/ann/Videos/film.wmv" << 15;
    }
    void extensionIndex()
    {
        QFETCH(QString, fileName);
        QFETCH(int, index);
        QCOMPARE(MediaExtensionIndex(fileName), index);
    }

    // Each row gives the tree, the folder to search and the expected full path of its only media
    // file, or "" when none or more than one qualifies.
    void singleMediaFile_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("found");   // "" when none
        QTest::newRow("one avi among texts") << QStringList{"f/film.avi", "f/readme.txt", "f/notes.txt", "f/cover.jpg"}
                                             << "@/f" << "@/f/film.avi";
        QTest::newRow("folder given with separator") << QStringList{"f/film.avi", "f/readme.txt"} << "@/f/"
                                                     << "@/f/film.avi";
        // Two media files, whether of one kind or two, give "" and not the first one found.
        QTest::newRow("two avi") << QStringList{"f/a.avi", "f/b.avi", "f/readme.txt"} << "@/f" << "";
        QTest::newRow("two kinds") << QStringList{"f/a.avi", "f/b.mp3"} << "@/f" << "";
        QTest::newRow("no media") << QStringList{"f/readme.txt", "f/VIDEO_TS.IFO"} << "@/f" << "";
        QTest::newRow("empty folder") << QStringList{"f/"} << "@/f" << "";
        QTest::newRow("missing folder") << QStringList{} << "@/nothing" << "";
        QTest::newRow("upper case") << QStringList{"f/FILM.AVI"} << "@/f" << "@/f/FILM.AVI";
        QTest::newRow("blank in the names") << QStringList{"My Films/My Film.avi"} << "@/My Films"
                                            << "@/My Films/My Film.avi";
        // Hidden files are counted like any other, so a hidden copy next to a visible one makes
        // the folder ambiguous.
        QTest::newRow("hidden file counts") << QStringList{"f/.film.avi"} << "@/f" << "@/f/.film.avi";
        QTest::newRow("hidden file is a second one") << QStringList{"f/.film.avi", "f/film.avi"} << "@/f" << "";
        // Only the folder's own entries are looked at: the two files in "extra" neither compete
        // with nor replace film.mkv.
        QTest::newRow("subfolders not looked at") << QStringList{"f/film.mkv", "f/extra/a.avi", "f/extra/b.avi"}
                                                  << "@/f" << "@/f/film.mkv";
        // A folder named like a media file is not counted as one.
        QTest::newRow("folder named like media") << QStringList{"f/film.mkv", "f/bonus.avi/"} << "@/f"
                                                 << "@/f/film.mkv";
    }
    void singleMediaFile()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, folder);
        QFETCH(QString, found);
        // Each row gets its own temporary root, removed again when dir goes out of scope at the
        // end of the row.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        makeTree(dir.path(), entries);
        // A failed QVERIFY inside makeTree only left the helper, so the test stops here before it
        // compares against a partial tree.
        if (QTest::currentTestFailed())
            return;
        // "" passes through atRoot unchanged, so rows that expect no file still compare against an
        // empty string.
        QCOMPARE(FindSingleMediaFile(atRoot(folder, dir.path())), atRoot(found, dir.path()));
    }

    // Each row gives a tree, the name the engine is handed, and the exact argument string
    // expected. A name containing a blank is wrapped in double quotes, and one without is passed
    // bare.
    void resolve_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("argument");

        QTest::newRow("file with a blank") << QStringList{"Videos/My Film.avi"} << "@/Videos/My Film.avi"
                                           << "\"@/Videos/My Film.avi\"";
        QTest::newRow("file without a blank") << QStringList{"Videos/film.avi"} << "@/Videos/film.avi"
                                              << "@/Videos/film.avi";
        // A plain file is passed as it is, whatever its extension; no check for media is made on
        // files.
        QTest::newRow("file of another kind plays too") << QStringList{"Videos/notes.txt"} << "@/Videos/notes.txt"
                                                        << "@/Videos/notes.txt";
        // Web addresses are not looked up on disk, and '?' and '&' need no quoting.
        QTest::newRow("address") << QStringList{} << "http://example.com/v/clip.avi?x=1&y=2"
                                 << "http://example.com/v/clip.avi?x=1&y=2";
        QTest::newRow("address with a blank") << QStringList{} << "mms://example.com/my clip.wmv"
                                              << "\"mms://example.com/my clip.wmv\"";
        // A double quote inside the name is escaped with a backslash, and the whole argument is
        // then quoted.
        QTest::newRow("address with a quote") << QStringList{} << "http://example.com/a\"b"
                                              << "\"http://example.com/a\\\"b\"";
        // A name that does not exist is still quoted as given.
        QTest::newRow("missing name") << QStringList{} << "@/gone/My Film.avi" << "\"@/gone/My Film.avi\"";

        // A folder holding exactly one media file resolves to that file; the result is quoted only
        // because the folder name has a blank.
        QTest::newRow("folder with one avi") << QStringList{"One Film/film.avi", "One Film/info.txt", "One Film/x.txt"}
                                             << "@/One Film" << "\"@/One Film/film.avi\"";
        // With a single file inside, the trailing separator does not end up doubled in the file's
        // path.
        QTest::newRow("folder with one avi, separator")
            << QStringList{"f/film.avi", "f/info.txt"} << "@/f/" << "@/f/film.avi";
        // An ambiguous folder is passed exactly as given, trailing separator included.
        QTest::newRow("folder with two avi") << QStringList{"f/a.avi", "f/b.avi"} << "@/f" << "@/f";
        QTest::newRow("folder with two avi, separator kept") << QStringList{"f/a.avi", "f/b.avi"} << "@/f/"
                                                             << "@/f/";
        // A folder without media is also passed as itself, quoted here for its blank.
        QTest::newRow("folder without media") << QStringList{"My Docs/a.txt"} << "@/My Docs" << "\"@/My Docs\"";

        // The DVD rows reach one argument from the menu IFO, a title IFO, VIDEO_TS or the disc
        // root, with or without a trailing separator. The device path is always the disc root with
        // no trailing '/'.
        const QStringList dvd = below(QStringLiteral("dvd"), kDvdFiles);
        QTest::newRow("DVD by its IFO file") << dvd << "@/dvd/VIDEO_TS/VIDEO_TS.IFO" << "-dvd-device @/dvd dvd://";
        QTest::newRow("DVD by a title's IFO") << dvd << "@/dvd/VIDEO_TS/VTS_01_0.IFO" << "-dvd-device @/dvd dvd://";
        QTest::newRow("DVD by VIDEO_TS") << dvd << "@/dvd/VIDEO_TS" << "-dvd-device @/dvd dvd://";
        QTest::newRow("DVD by VIDEO_TS/") << dvd << "@/dvd/VIDEO_TS/" << "-dvd-device @/dvd dvd://";
        QTest::newRow("DVD by its root") << dvd << "@/dvd" << "-dvd-device @/dvd dvd://";
        QTest::newRow("DVD by its root/") << dvd << "@/dvd/" << "-dvd-device @/dvd dvd://";
        const QStringList namedDvd = below(QStringLiteral("My Disc"), kDvdFiles);
        QTest::newRow("DVD root with a blank") << namedDvd << "@/My Disc/VIDEO_TS/VIDEO_TS.IFO"
                                               << "-dvd-device \"@/My Disc\" dvd://";
        // Lower-case DVD names are recognised too, and this tree has no VIDEO_TS.IFO at all.
        QTest::newRow("DVD in lower case") << QStringList{"d/video_ts/vts_01_0.ifo", "d/video_ts/vts_01_1.vob",
                                                          "d/video_ts/vts_01_2.vob"}
                                           << "@/d/video_ts/vts_01_0.ifo" << "-dvd-device @/d dvd://";
        // With only one VOB in the folder, the single-media-file rule wins over DVD handling; the
        // lower-case row above, with two VOBs, still gives the DVD form.
        QTest::newRow("DVD with one title file plays it") << QStringList{"d/VIDEO_TS/VTS_01_0.IFO",
                                                                         "d/VIDEO_TS/VTS_01_1.VOB"}
                                                          << "@/d/VIDEO_TS/VTS_01_0.IFO"
                                                          << "@/d/VIDEO_TS/VTS_01_1.VOB";
        // A media file lying directly in the disc root is chosen before the DVD below it.
        QTest::newRow("media file at a DVD root comes first")
            << dvd + QStringList{"dvd/intro.avi"} << "@/dvd" << "@/dvd/intro.avi";
        // An IFO name in a missing folder is passed on bare, because it has no blank.
        QTest::newRow("IFO of a missing folder") << QStringList{} << "@/gone/VIDEO_TS.IFO" << "@/gone/VIDEO_TS.IFO";

        // For a VCD, the one track in MPEGAV is played, and the other disc folders are ignored.
        QTest::newRow("VCD") << QStringList{"vcd/MPEGAV/AVSEQ01.DAT", "vcd/CDI/CDI_TEXT.FNT", "vcd/VCD/ENTRIES.VCD",
                                            "vcd/VCD/INFO.VCD"}
                             << "@/vcd" << "@/vcd/MPEGAV/AVSEQ01.DAT";
        QTest::newRow("VCD by its root/") << QStringList{"vcd/MPEGAV/AVSEQ01.DAT"} << "@/vcd/"
                                          << "@/vcd/MPEGAV/AVSEQ01.DAT";
        // Two tracks make MPEGAV ambiguous, so the root is passed as given.
        QTest::newRow("VCD with two tracks") << QStringList{"vcd/MPEGAV/AVSEQ01.DAT", "vcd/MPEGAV/AVSEQ02.DAT"}
                                             << "@/vcd" << "@/vcd";
        // An SVCD keeps its track in MPEG2; the empty EXT folder changes nothing.
        QTest::newRow("SVCD") << QStringList{"svcd/MPEG2/AVSEQ01.MPG", "svcd/SVCD/INFO.SVD", "svcd/EXT/"}
                              << "@/svcd" << "@/svcd/MPEG2/AVSEQ01.MPG";
        // When both MPEGAV and MPEG2 exist, only MPEGAV is searched.
        QTest::newRow("both: only MPEGAV searched") << QStringList{"cd/MPEGAV/AVSEQ01.DAT", "cd/MPEG2/AVSEQ01.MPG"}
                                                    << "@/cd" << "@/cd/MPEGAV/AVSEQ01.DAT";
        // Even with MPEGAV empty, MPEG2's single track is not used, and the root is passed as
        // given.
        QTest::newRow("both, MPEGAV empty") << QStringList{"cd/MPEGAV/", "cd/MPEG2/AVSEQ01.MPG"} << "@/cd"
                                            << "@/cd";
    }
    void resolve()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, name);
        QFETCH(QString, argument);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The rows write the root unquoted, so a blank in the temporary path would change the
        // quoting and make every expected value wrong.
        QVERIFY2(!dir.path().contains(QLatin1Char(' ')), "the rows expect a root without blanks");
        makeTree(dir.path(), entries);
        if (QTest::currentTestFailed())
            return;
        // name and argument both go through atRoot, so "@" in the quoted forms becomes the same
        // real root.
        QCOMPARE(ResolveMediaArgument(atRoot(name, dir.path())), atRoot(argument, dir.path()));
    }
};

// No widgets are used, so a core application is enough to run the tests.
QTEST_GUILESS_MAIN(MediaPathsTest)
#include "tst_mediapaths.moc"
