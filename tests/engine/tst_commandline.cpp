// The engine's command line as text: quoting and splitting of arguments, the line built
// from the option values, its wrapping for the log, and the h:mm:ss format.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "common/TestSupport.h"
#include "engine/EngineCommandLine.h"
#include "engine/SubtitleFiles.h"

namespace {

// The values of a start with the options dialog at its defaults, no subtitle, automatic
// aspect and fresh track ids.
EngineLaunchValues defaultValues()
{
    // The fields left unset keep the struct's own defaults, and defaultOptionsLine expects them to
    // add no -aid, -sid, -aspect or -sub. Changing those defaults would therefore break that test
    // and every variation and path test built on these values.
    EngineLaunchValues v;
    v.programFolder = QStringLiteral("/opt/vistrella/");
    v.displayIndex = 0;
    v.windowId = 4194313;
    v.fontArgument = QStringLiteral(" -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    v.priorityName = QStringLiteral("abovenormal");
    // The line gives the cache in kilobytes and the fill as a percentage one lower: cache 2
    // becomes "-cache 2048" and fill 15 becomes "-cache-min 14". The variation rows confirm this
    // at both ends: 1 and 1 give 1024 and 0, while 10 and 100 give 10240 and 99.
    v.cache = 2;
    v.fill = 15;
    v.brightness = -85;
    v.contrast = 0;
    v.saturation = 0;
    // The media argument is already in the form the line will carry, and it is appended after "--"
    // unchanged. Tests that need a path with blanks or quotes pass it through QuoteArgument first.
    v.mediaArgument = QStringLiteral("/home/ann/film.avi");
    return v;
}

// A text of the given length, letters except for blanks at the given 1-based positions.
QString textWithBlanks(int length, const QList<int> &blanks)
{
    // Each position p holds the letter 'a' + p % 26 unless p is listed, so position 1 gives 'b'
    // and position 26 gives 'a'. Only the listed positions are blanks, which keeps the cut points
    // in the wrap tests exactly where the rows say.
    QString text;
    for (int p = 1; p <= length; ++p)
        text += blanks.contains(p) ? QLatin1Char(' ') : QChar(QLatin1Char('a' + p % 26));
    return text;
}

// Pieces of a text given as 1-based inclusive ranges; {from, from - 1} is the empty piece.
QStringList slices(const QString &text, const QList<QPair<int, int>> &ranges)
{
    QStringList out;
    // Converts a 1-based inclusive range to mid(start, length). For example, {31, 72} becomes
    // mid(30, 42), and {1, 0} has length 0, so it gives the empty piece.
    for (const auto &r : ranges)
        out.append(text.mid(r.first - 1, r.second - r.first + 1));
    return out;
}

// Everything a start logs of a text: pieces until the text is used up.
QStringList wrapAll(QString text)
{
    // WrapLogText takes the text by reference and removes the piece it returns, together with the
    // blank at the cut: 150 characters drop to 80 in wrapLongLine. The loop only ends because each
    // call shortens the text. An empty text gives an empty list.
    QStringList pieces;
    while (!text.isEmpty())
        pieces.append(WrapLogText(text));
    return pieces;
}

} // namespace

// Each data-driven slot is paired with an X_data slot that fills its rows. The remaining slots
// build their inputs themselves, either from defaultValues or from files in a temporary folder.
class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    // The rows show that QuoteArgument leaves text untouched unless it holds a blank, tab or
    // quote. Once quoted, a run of n backslashes before an inner quote becomes 2n+1 backslashes, a
    // run at the end becomes 2n before the closing quote, and backslashes elsewhere stay single.
    void quoteArgumentForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain path") << "/home/ann/film.avi" << "/home/ann/film.avi";
        QTest::newRow("address") << "http://host/get?id=1&x=2" << "http://host/get?id=1&x=2";
        QTest::newRow("backslashes, no blank") << "\\\\server\\share\\a.avi" << "\\\\server\\share\\a.avi";
        QTest::newRow("only backslashes") << "\\\\\\" << "\\\\\\";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "C:\\Videos\\My Film.avi" << "\"C:\\Videos\\My Film.avi\"";
        QTest::newRow("tab") << "a\tb" << "\"a\tb\"";
        QTest::newRow("quote without blank") << "a\"b" << "\"a\\\"b\"";
        QTest::newRow("lone quote") << "\"" << "\"\\\"\"";
        // For example, a\"b has one backslash before the quote, which becomes three: the output is
        // "a\\\"b". With two backslashes the next row gets five.
        QTest::newRow("backslash before quote") << "a\\\"b" << "\"a\\\\\\\"b\"";
        QTest::newRow("two backslashes before quote") << "a\\\\\"b" << "\"a\\\\\\\\\\\"b\"";
        QTest::newRow("backslash at the end") << "C:\\My Videos\\" << "\"C:\\My Videos\\\\\"";
        QTest::newRow("two backslashes at the end") << "a b\\\\" << "\"a b\\\\\\\\\"";
        QTest::newRow("inner backslashes stay") << "a\\b c" << "\"a\\b c\"";
    }
    // This compares only the written form. Whether the engine reads it back the same way is
    // checked separately in quoteThenSplitRoundTrip.
    void quoteArgumentForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(QuoteArgument(text), quoted);
    }

    // QuoteAlways uses the same backslash rule, but it wraps every text in quotes, even plain or
    // empty text. The subtitle path is written in this form.
    void quoteAlwaysForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/subs/film.srt" << "\"/subs/film.srt\"";
        // The pair of quotes is what lets an empty argument survive splitting, as emptyTextQuoting
        // shows.
        QTest::newRow("empty") << "" << "\"\"";
        QTest::newRow("backslash at the end") << "C:\\subs\\" << "\"C:\\subs\\\\\"";
        QTest::newRow("quote") << "a\"b.srt" << "\"a\\\"b.srt\"";
    }
    void quoteAlwaysForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(QuoteAlways(text), quoted);
    }

    // Whatever the text holds, quoting it and splitting the line gives it back as
    // exactly one argument, between its neighbours.
    void quoteThenSplitRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        const QStringList texts = {
            QStringLiteral("plain"),
            QStringLiteral("two words"),
            QStringLiteral(" leading and trailing "),
            QStringLiteral(" "),
            QStringLiteral("\t"),
            QStringLiteral("tab\tinside"),
            QStringLiteral("say \"hi\""),
            QStringLiteral("\""),
            QStringLiteral("\"\""),
            QStringLiteral("a\"b"),
            QStringLiteral("a\\\"b"),
            QStringLiteral("a\\\\\"b c"),
            QStringLiteral("\\\""),
            QStringLiteral("\\\\\\\""),
            QStringLiteral("C:\\My Videos\\"),
            QStringLiteral("end\\\\"),
            QStringLiteral("a b\\\\\\"),
            QStringLiteral("\\"),
            QStringLiteral("\\\\\\\\"),
            QStringLiteral("\\ \\"),
            QStringLiteral("\\\\server\\share\\My Film.avi"),
            QStringLiteral("/home/ann/Mein Fïlm – Teil 2.avi"),
            QStringLiteral("mms://host/stream?a=1&b=\"2\" x"),
        };
        // Each text is used as its own row name, so the rows must stay distinct.
        for (const QString &text : texts)
            QTest::newRow(qPrintable(text)) << text;
    }
    void quoteThenSplitRoundTrip()
    {
        QFETCH(QString, text);
        // A blank goes before the quoted text and a tab after it. This checks that a tab separates
        // arguments, and that a quoted text ending in backslashes neither swallows the tab nor
        // joins the last word.
        const QString line = QStringLiteral("first ") + QuoteArgument(text) + QStringLiteral("\tlast");
        // The expected list has exactly three entries, so the text must come back neither split
        // apart nor merged with its neighbours.
        QCOMPARE(SplitCommandLine(line), (QStringList{QStringLiteral("first"), text, QStringLiteral("last")}));
        // The always-quoted form splits back the same way.
        const QString always = QStringLiteral("first ") + QuoteAlways(text) + QStringLiteral(" last");
        QCOMPARE(SplitCommandLine(always), (QStringList{QStringLiteral("first"), text, QStringLiteral("last")}));
    }

    // An empty text stays empty and so adds no argument; only the always-quoted form
    // carries an empty argument.
    void emptyTextQuoting()
    {
        // QuoteArgument of an empty text yields nothing, so the line reads "a  b". A run of blanks
        // counts as one separator, which leaves two arguments.
        QCOMPARE(SplitCommandLine(QStringLiteral("a ") + QuoteArgument(QString()) + QStringLiteral(" b")),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(SplitCommandLine(QStringLiteral("a ") + QuoteAlways(QString()) + QStringLiteral(" b")),
                 (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    }

    // The rows define the splitting rules. Blanks and tabs separate arguments, and quotes toggle
    // grouping and are dropped. Backslashes count only before a quote: 2n of them give n
    // backslashes and the quote toggles, while 2n+1 give n backslashes and a literal quote.
    void splitCommandLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("only blanks") << " \t  " << QStringList{};
        QTest::newRow("blanks and tabs separate") << "  a\t\tb  c " << QStringList{"a", "b", "c"};
        QTest::newRow("quotes group") << "\"abc\" d e" << QStringList{"abc", "d", "e"};
        QTest::newRow("quotes inside a word") << "a\"b c\"d e" << QStringList{"ab cd", "e"};
        QTest::newRow("backslashes not before a quote") << "a\\\\\\b d\"e f\"g h"
                                                        << QStringList{"a\\\\\\b", "de fg", "h"};
        // Three backslashes and a quote leave one backslash and a literal quote, so the first
        // argument is a\"b and the blanks still separate.
        QTest::newRow("odd backslashes before a quote") << "a\\\\\\\"b c d" << QStringList{"a\\\"b", "c", "d"};
        // Four backslashes and a quote leave two backslashes, and the quote opens a group, so "b
        // c" stays inside the first argument.
        QTest::newRow("even backslashes before a quote") << "a\\\\\\\\\"b c\" d e"
                                                         << QStringList{"a\\\\b c", "d", "e"};
        QTest::newRow("empty quotes") << "a \"\" b" << QStringList{"a", "", "b"};
        // A quote that is never closed groups everything up to the end of the line.
        QTest::newRow("unclosed quote") << "a \"b c" << QStringList{"a", "b c"};
        // A quoted part followed directly by more text stays one argument. This is the form a
        // program folder with a blank takes at the head of the line.
        QTest::newRow("quoted folder then more") << "\"/opt/my apps/\"data/mplayer -v"
                                                 << QStringList{"/opt/my apps/data/mplayer", "-v"};
    }
    void splitCommandLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, arguments);
        QCOMPARE(SplitCommandLine(line), arguments);
    }

    void defaultOptionsLine()
    {
        // The program path is the folder joined directly to "data/mplayer", so the folder values
        // here all end with a slash. The font argument is inserted exactly as given, including its
        // leading blank.
        const QString line = BuildEngineCommandLine(defaultValues());
        QCOMPARE(line, QStringLiteral(
            "/opt/vistrella/data/mplayer -v -slave -identify -adapter 0 -wid 4194313"
            " -colorkey 0x010101 -autosync 1 -nokeepaspect -framedrop"
            " -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -noautosub"
            " -vo xv,x11 -zoom -ao pulse,alsa,null -autoq 10 -vf-add pp -mc 0 -cache 2048 -cache-min 14"
            " -brightness -85 -contrast 0 -saturation 0 -- /home/ann/film.avi"));
        const QStringList args = SplitCommandLine(line);
        QCOMPARE(args.first(), QStringLiteral("/opt/vistrella/data/mplayer"));
        QCOMPARE(args.last(), QStringLiteral("/home/ann/film.avi"));
        // The priority name is set in defaultValues, yet no -priority option appears on the line.
        for (const char *absent : {"-aid", "-sid", "-aspect", "-sub", "-priority", "screenshot"})
            QVERIFY2(!args.contains(QLatin1String(absent)), absent);
    }

    // Each row changes some values of the default start; the line must read exactly so.
    void variations_data()
    {
        // The columns are read in this order and copied onto the matching fields of the default
        // start in variations.
        QTest::addColumn<int>("adapter");
        QTest::addColumn<int>("audioTrack");
        QTest::addColumn<int>("subtitleTrack");
        QTest::addColumn<int>("aspect");
        QTest::addColumn<int>("cache");
        QTest::addColumn<int>("fill");
        QTest::addColumn<int>("brightness");
        QTest::addColumn<int>("contrast");
        QTest::addColumn<int>("saturation");
        QTest::addColumn<QString>("expected");
        // The head ends right after "-adapter " so that each row supplies the adapter number. The
        // fixed part holds what no column changes.
        const QString head = QStringLiteral("/opt/vistrella/data/mplayer -v -slave -identify -adapter ");
        const QString fixed = QStringLiteral(
            " -wid 4194313 -colorkey 0x010101 -autosync 1 -nokeepaspect -framedrop"
            " -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -noautosub -vo xv,x11 -zoom -ao pulse,alsa,null");
        // The engine here refuses a negative adapter: no selection names the primary one.
        QTest::newRow("no adapter selected")
            << -1 << -1 << -1 << 0 << 2 << 15 << -85 << 0 << 0
            << head + "0" + fixed
                   + " -autoq 10 -vf-add pp -mc 0 -cache 2048 -cache-min 14 -brightness -85 -contrast 0"
                     " -saturation 0 -- /home/ann/film.avi";
        // A track id of 0 counts as chosen and writes "-aid 0 -sid 0"; only -1 leaves the option
        // out. The track and aspect options all come before -autoq.
        QTest::newRow("second adapter, track ids 0")
            << 1 << 0 << 0 << 0 << 2 << 15 << -85 << 0 << 0
            << head + "1" + fixed
                   + " -aid 0 -sid 0 -autoq 10 -vf-add pp -mc 0 -cache 2048 -cache-min 14 -brightness -85"
                     " -contrast 0 -saturation 0 -- /home/ann/film.avi";
        // Aspect mode 1 writes 4:3 and mode 2 writes 16:9. Modes 0 and 3 add nothing.
        QTest::newRow("track ids and aspect 4:3")
            << 0 << 2 << 3 << 1 << 2 << 15 << -85 << 0 << 0
            << head + "0" + fixed
                   + " -aid 2 -sid 3 -aspect 4:3 -autoq 10 -vf-add pp -mc 0 -cache 2048 -cache-min 14"
                     " -brightness -85 -contrast 0 -saturation 0 -- /home/ann/film.avi";
        QTest::newRow("aspect 16:9, only a subtitle track")
            << 0 << -1 << 1 << 2 << 2 << 15 << -85 << 0 << 0
            << head + "0" + fixed
                   + " -sid 1 -aspect 16:9 -autoq 10 -vf-add pp -mc 0 -cache 2048 -cache-min 14"
                     " -brightness -85 -contrast 0 -saturation 0 -- /home/ann/film.avi";
        QTest::newRow("unknown aspect mode adds nothing")
            << 0 << -1 << -1 << 3 << 2 << 15 << -85 << 0 << 0
            << head + "0" + fixed
                   + " -autoq 10 -vf-add pp -mc 0 -cache 2048 -cache-min 14 -brightness -85 -contrast 0"
                     " -saturation 0 -- /home/ann/film.avi";
        QTest::newRow("smallest cache and fill")
            << 0 << -1 << -1 << 0 << 1 << 1 << 0 << 0 << 0
            << head + "0" + fixed
                   + " -autoq 10 -vf-add pp -mc 0 -cache 1024 -cache-min 0 -brightness 0 -contrast 0"
                     " -saturation 0 -- /home/ann/film.avi";
        // Picture values at the ends of their range, and an odd one like -7, are written exactly
        // as given.
        QTest::newRow("largest cache and fill, picture extremes")
            << 0 << -1 << -1 << 0 << 10 << 100 << 100 << -100 << -7
            << head + "0" + fixed
                   + " -autoq 10 -vf-add pp -mc 0 -cache 10240 -cache-min 99 -brightness 100 -contrast -100"
                     " -saturation -7 -- /home/ann/film.avi";
    }
    void variations()
    {
        QFETCH(int, adapter);
        QFETCH(int, audioTrack);
        QFETCH(int, subtitleTrack);
        QFETCH(int, aspect);
        QFETCH(int, cache);
        QFETCH(int, fill);
        QFETCH(int, brightness);
        QFETCH(int, contrast);
        QFETCH(int, saturation);
        QFETCH(QString, expected);
        // Starting from the defaults keeps the program folder, font and media fixed, so only the
        // row's columns can change the line.
        EngineLaunchValues v = defaultValues();
        v.displayIndex = adapter;
        v.audioTrackId = audioTrack;
        v.subtitleTrackId = subtitleTrack;
        v.aspectMode = aspect;
        v.cache = cache;
        v.fill = fill;
        v.brightness = brightness;
        v.contrast = contrast;
        v.saturation = saturation;
        QCOMPARE(BuildEngineCommandLine(v), expected);
    }

    void subtitleArguments_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("codepage");
        QTest::addColumn<QString>("codepageWritten");
        // Even a path with no blank is quoted. When the character set is empty, no -subcp is
        // written at all.
        QTest::newRow("plain path is quoted too") << "/subs/film.srt" << "\"/subs/film.srt\"" << "utf-8" << " -subcp utf-8";
        QTest::newRow("blank") << "/subs/my film.srt" << "\"/subs/my film.srt\"" << "cp1252" << " -subcp cp1252";
        QTest::newRow("quote") << "/subs/\"x\".srt" << "\"/subs/\\\"x\\\".srt\"" << "ISO-8859-2" << " -subcp ISO-8859-2";
        QTest::newRow("no character set known") << "/subs/film.srt" << "\"/subs/film.srt\"" << "" << "";
    }
    void subtitleArguments()
    {
        QFETCH(QString, path);
        QFETCH(QString, written);
        QFETCH(QString, codepage);
        QFETCH(QString, codepageWritten);
        EngineLaunchValues v = defaultValues();
        v.subtitle = true;
        v.subtitlePath = path;
        v.subtitleCodepage = codepage;
        const QString line = BuildEngineCommandLine(v);
        // After the font, before the sound output, with the file's character set; the
        // engine finds no file of its own.
        QVERIFY2(line.contains(QStringLiteral("DejaVuSans.ttf -subfont-text-scale 3 -sub ") + written
                               + codepageWritten + QStringLiteral(" -noautosub -vo ")),
                 qPrintable(line));
        const QStringList args = SplitCommandLine(line);
        // Splitting the line back gives the path unquoted after -sub. The scale option and its
        // value "3" sit just before -sub.
        const qsizetype sub = args.indexOf(QStringLiteral("-sub"));
        QVERIFY(sub > 0);
        QCOMPARE(args.at(sub + 1), path);
        QCOMPARE(args.at(sub - 2), QStringLiteral("-subfont-text-scale"));
    }

    void subtitleLeftOutWhenNotWanted()
    {
        // With subtitles off, the path and character set are ignored entirely, even though both
        // are set.
        EngineLaunchValues v = defaultValues();
        v.subtitle = false;
        v.subtitlePath = QStringLiteral("/subs/film.srt");
        v.subtitleCodepage = QStringLiteral("utf-8");
        const QString line = BuildEngineCommandLine(v);
        const QStringList args = SplitCommandLine(line);
        for (const char *absent : {"-sub", "-subcp", "-subfont-text-scale", "/subs/film.srt"})
            QVERIFY2(!args.contains(QLatin1String(absent)), absent);
        // Nor does the engine look for one of its own.
        QVERIFY(args.contains(QStringLiteral("-noautosub")));
        QVERIFY(!args.contains(QStringLiteral("-nosub")));

        // "No subtitles" leaves out the media's own too.
        v.noSubtitles = true;
        const QStringList none = SplitCommandLine(BuildEngineCommandLine(v));
        QVERIFY(none.contains(QStringLiteral("-nosub")));
        QVERIFY(!none.contains(QStringLiteral("-sub")));
    }

    // The character set the engine is told for a subtitle file's text.
    void subtitleCodepage_data()
    {
        // The rows set the rules. Text that is valid UTF-8, including plain ASCII, gives utf-8 in
        // any locale. Other text gives the locale's own codeset, except in a UTF-8, ASCII or empty
        // locale, where it gives cp1252. A byte-order mark gives utf-16.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("localeCodeset");
        QTest::addColumn<QString>("codepage");
        const QByteArray utf8("1\n00:00:01,000 --> 00:00:02,000\n\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9\n");
        const QByteArray cp1252("1\n00:00:01,000 --> 00:00:02,000\n\xDCn\xEF" "c\xF8" "d\xE9 \x93quoted\x94\n");
        QTest::newRow("UTF-8 in a UTF-8 locale") << utf8 << QByteArray("UTF-8") << "utf-8";
        QTest::newRow("UTF-8 in a Latin-2 locale") << utf8 << QByteArray("ISO-8859-2") << "utf-8";
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + utf8 << QByteArray("UTF-8") << "utf-8";
        QTest::newRow("plain ASCII") << QByteArray("1\nHello\n") << QByteArray("ANSI_X3.4-1968") << "utf-8";
        QTest::newRow("old code page in a UTF-8 locale") << cp1252 << QByteArray("UTF-8") << "cp1252";
        QTest::newRow("old code page in the C locale") << cp1252 << QByteArray("ANSI_X3.4-1968") << "cp1252";
        QTest::newRow("old code page, no locale") << cp1252 << QByteArray() << "cp1252";
        QTest::newRow("old code page in a Latin-2 locale") << cp1252 << QByteArray("ISO-8859-2") << "ISO-8859-2";
        // The length is passed explicitly because the bytes include zeros, and a plain C string
        // would stop at the first one.
        QTest::newRow("UTF-16, little end first") << QByteArray("\xFF\xFE" "1\0\n\0", 6) << QByteArray("UTF-8") << "utf-16";
        QTest::newRow("UTF-16, big end first") << QByteArray("\xFE\xFF\0" "1\0\n", 6) << QByteArray("UTF-8") << "utf-16";
        // A single byte that is not valid UTF-8 is enough to make the whole text count as the old
        // code page.
        QTest::newRow("one stray byte in UTF-8 text") << utf8 + "\xE9\n" << QByteArray("UTF-8") << "cp1252";
    }
    void subtitleCodepage()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, localeCodeset);
        QFETCH(QString, codepage);
        // The locale's codeset is passed in here, so the results do not depend on the locale of
        // the machine running the tests.
        QCOMPARE(SubtitleCodepageOf(text, localeCodeset), codepage);
    }

    void subtitleCodepageOfAFile()
    {
        QTemporaryDir folder;
        const QString utf8 = folder.filePath(QStringLiteral("a.srt"));
        const QString old = folder.filePath(QStringLiteral("b.srt"));
        QVERIFY(WriteFile(utf8, "1\n00:00:01,000 --> 00:00:02,000\n\xC3\x9C\n"));
        QVERIFY(WriteFile(old, "1\n00:00:01,000 --> 00:00:02,000\n\xDCn\xEF" "c\xF8" "d\xE9\n"));
        QCOMPARE(SubtitleCodepage(utf8), QStringLiteral("utf-8"));
        // The tests run in a UTF-8 or the C locale: the old code page's own name.
        QCOMPARE(SubtitleCodepage(old), QStringLiteral("cp1252"));
    }

    // The subtitle file beside a media file: same name, a subtitle extension in any case.
    void sideSubtitleFile_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("found");
        // The rows show that only the media file's exact base name matches, with the extension
        // compared in any case. The base name runs up to the last point, and the media file itself
        // must exist.
        QTest::newRow("srt beside") << QStringList{"film.avi", "film.srt"} << "film.avi" << "film.srt";
        QTest::newRow("upper-case extension") << QStringList{"film.avi", "film.SRT"} << "film.avi" << "film.SRT";
        // The .sub file is written before the .srt file, so choosing srt does not depend on the
        // order in which the files were made.
        QTest::newRow("srt before sub") << QStringList{"film.avi", "film.sub", "film.srt"} << "film.avi" << "film.srt";
        QTest::newRow("name with points and blanks") << QStringList{"my.film 2.mp4", "my.film 2.ass"} << "my.film 2.mp4"
                                                     << "my.film 2.ass";
        QTest::newRow("other name") << QStringList{"film.avi", "other.srt", "film2.srt"} << "film.avi" << "";
        QTest::newRow("name with a language") << QStringList{"film.avi", "film.en.srt"} << "film.avi" << "";
        QTest::newRow("not a subtitle") << QStringList{"film.avi", "film.nfo"} << "film.avi" << "";
        QTest::newRow("a folder of that name") << QStringList{"film.avi", "film.srt/"} << "film.avi" << "";
        QTest::newRow("no media file") << QStringList{"film.srt"} << "film.avi" << "";
    }
    void sideSubtitleFile()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, media);
        QFETCH(QString, found);
        QTemporaryDir folder;
        for (const QString &name : files) {
            // A trailing slash marks a name to be made as a folder rather than a file, to show
            // that a folder is never taken as the subtitle.
            if (name.endsWith(QLatin1Char('/')))
                QVERIFY(QDir(folder.path()).mkpath(name));
            else
                QVERIFY(WriteFile(folder.filePath(name), "x\n"));
        }
        // An empty found value expects a null string. Otherwise the expected value is the full
        // path in the temporary folder.
        const QString expected = found.isEmpty() ? QString() : folder.filePath(found);
        QCOMPARE(SideSubtitleFile(folder.filePath(media)), expected);
    }

    // The local file a media argument names; nothing for an address or a disc.
    void mediaFileOfArgument()
    {
        // MediaFileOf takes the argument as it appears on the line, quotes included, along with
        // the engine's working folder. It returns the unquoted path only when that path names an
        // existing file.
        QTemporaryDir folder;
        const QString plain = folder.filePath(QStringLiteral("film.avi"));
        const QString blank = folder.filePath(QStringLiteral("my film.avi"));
        QVERIFY(WriteFile(plain, "x"));
        QVERIFY(WriteFile(blank, "x"));
        QCOMPARE(MediaFileOf(QuoteArgument(plain), QStringLiteral("/")), plain);
        QCOMPARE(MediaFileOf(QuoteArgument(blank), QStringLiteral("/")), blank);
        // Relative names count from the folder the engine runs in.
        QCOMPARE(MediaFileOf(QStringLiteral("\"my film.avi\""), folder.path()), blank);
        QCOMPARE(MediaFileOf(QStringLiteral("http://example.com/film.avi"), folder.path()), QString());
        QCOMPARE(MediaFileOf(QStringLiteral("dvd://1"), folder.path()), QString());
        QCOMPARE(MediaFileOf(QStringLiteral("-dvd-device ") + QuoteArgument(folder.path()) + QStringLiteral(" dvd://"),
                             folder.path()),
                 QString());
        // A well-formed path to a file that does not exist also gives nothing.
        QCOMPARE(MediaFileOf(QuoteArgument(folder.filePath(QStringLiteral("gone.avi"))), folder.path()), QString());
    }

    // The paths reach the engine as single arguments whatever they hold.
    void pathsArriveAsOneArgument_data()
    {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("media");
        QTest::newRow("plain") << "/opt/vistrella/" << "/fonts/DejaVuSans.ttf" << "/home/ann/film.avi";
        QTest::newRow("media with a blank") << "/opt/vistrella/" << "/fonts/DejaVuSans.ttf"
                                            << "/home/ann/My Film.avi";
        QTest::newRow("media with a quote") << "/opt/vistrella/" << "/fonts/DejaVuSans.ttf"
                                            << "/home/ann/say \"hi\".avi";
        QTest::newRow("media with quote, no blank") << "/opt/vistrella/" << "/fonts/DejaVuSans.ttf"
                                                    << "/home/ann/a\"b.avi";
        // Here the media is an address with a blank, and it still arrives as one argument once
        // QuoteArgument has been applied.
        QTest::newRow("program folder with a blank") << "/opt/my apps/vistrella/" << "/my fonts/DejaVuSans.ttf"
                                                     << "http://host/a b.avi";
        QTest::newRow("folder with a quote and a blank") << "/opt/a \"b\"/" << "/fonts/DejaVuSans.ttf"
                                                         << "/x/film.avi";
    }
    void pathsArriveAsOneArgument()
    {
        QFETCH(QString, programFolder);
        QFETCH(QString, font);
        QFETCH(QString, media);
        EngineLaunchValues v = defaultValues();
        // The program folder is set unquoted. BuildEngineCommandLine quotes it itself, so a blank
        // or quote in it still gives a single first argument.
        v.programFolder = programFolder;
        // The caller builds the font argument with its leading blank and a quoted path, in the
        // same form defaultValues uses.
        v.fontArgument = QStringLiteral(" -font ") + QuoteArgument(font);
        v.mediaArgument = QuoteArgument(media);
        const QStringList args = SplitCommandLine(BuildEngineCommandLine(v));
        QCOMPARE(args.first(), programFolder + QStringLiteral("data/mplayer"));
        QCOMPARE(args.at(args.indexOf(QStringLiteral("-font")) + 1), font);
        QCOMPARE(args.last(), media);
        // The end of the options, and the saturation before it.
        QCOMPARE(args.at(args.size() - 2), QStringLiteral("--"));
        QCOMPARE(args.at(args.size() - 3), QStringLiteral("0"));
    }

    // The DVD form is three arguments of its own, with its option kept as an option.
    void dvdArgumentSplitsIntoThree()
    {
        EngineLaunchValues v = defaultValues();
        // The DVD form is raw line text with its own quoting, so it is not passed through
        // QuoteArgument.
        v.mediaArgument = QStringLiteral("-dvd-device \"/media/my dvd\" dvd://");
        const QStringList args = SplitCommandLine(BuildEngineCommandLine(v));
        // The last four arguments are the saturation value "0" followed by the three DVD parts. No
        // "--" appears, so -dvd-device is still read as an option.
        QCOMPARE(args.mid(args.size() - 4),
                 (QStringList{QStringLiteral("0"), QStringLiteral("-dvd-device"), QStringLiteral("/media/my dvd"),
                              QStringLiteral("dvd://")}));
        QVERIFY(!args.contains(QStringLiteral("--")));
    }

    // A plain name always comes after the end of the options, even when it looks like one;
    // the disc forms never do.
    void endOfOptionsBeforeAPlainName_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("name with a minus sign") << "-vo" << QStringList{"--", "-vo"};
        QTest::newRow("option-like file") << "-dumpstream.avi" << QStringList{"--", "-dumpstream.avi"};
        // Because the whole text is quoted into one argument, it counts as a plain name and is
        // placed after "--".
        QTest::newRow("quoted option text") << QuoteArgument("-dvd-device /x dvd://")
                                            << QStringList{"--", "-dvd-device /x dvd://"};
        QTest::newRow("address") << "http://host/a.avi" << QStringList{"--", "http://host/a.avi"};
        // Disc addresses follow the saturation value directly, with no end-of-options marker.
        QTest::newRow("dvd address") << "dvd://1" << QStringList{"-saturation", "0", "dvd://1"};
        QTest::newRow("vcd address") << "vcd://2" << QStringList{"-saturation", "0", "vcd://2"};
    }
    void endOfOptionsBeforeAPlainName()
    {
        QFETCH(QString, media);
        QFETCH(QStringList, tail);
        EngineLaunchValues v = defaultValues();
        v.mediaArgument = media;
        const QStringList args = SplitCommandLine(BuildEngineCommandLine(v));
        QCOMPARE(args.mid(args.size() - tail.size()), tail);
        // Exactly one "--" is allowed when the tail expects it, and none otherwise.
        QCOMPARE(args.count(QStringLiteral("--")), tail.contains(QStringLiteral("--")) ? 1 : 0);
    }

    // 150 characters with a blank every 10: cut at blanks into lines of at most 71.
    void wrapLongLine()
    {
        // This places blanks at positions 10 through 140, fourteen in all, with none in the last
        // ten characters.
        QList<int> blanks;
        for (int p = 10; p <= 140; p += 10)
            blanks.append(p);
        QString text = textWithBlanks(150, blanks);
        QCOMPARE(text.size(), 150);

        const QString first = WrapLogText(text);
        // The last blank at or before position 72 is at 70, so the piece is positions 1 to 69.
        // Dropping the blank leaves positions 71 to 150, which is 80 characters.
        QCOMPARE(first.size(), 69);
        QCOMPARE(text.size(), 80);   // the piece and its blank are gone

        // The text is built again because the first call has already used up the previous copy.
        const QStringList pieces = wrapAll(textWithBlanks(150, blanks));
        // The second cut also falls at relative position 70, leaving 10 characters with no blank,
        // so the pieces are 69, 69 and 10 long.
        QCOMPARE(pieces.size(), 3);
        for (const QString &piece : pieces) {
            QVERIFY(piece.size() <= 71);
            QVERIFY(!piece.startsWith(QLatin1Char(' ')));
            QVERIFY(!piece.endsWith(QLatin1Char(' ')));
        }
        // Only the blanks at the cuts were dropped.
        QCOMPARE(pieces.join(QLatin1Char(' ')), textWithBlanks(150, blanks));
    }

    void wrapBoundaries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QString t;
        // Text of at most 71 characters is returned whole, even when a blank sits at its end.
        t = textWithBlanks(71, {10, 71});
        QTest::newRow("71 characters stay whole") << t << QStringList{t};
        // Text longer than 71 characters with no blank at all stays as one piece, however long it
        // is.
        t = textWithBlanks(72, {});
        QTest::newRow("72 without a blank") << t << QStringList{t};
        t = textWithBlanks(200, {});
        QTest::newRow("long without a blank") << t << QStringList{t};
        // The longer rows show where the cut falls: at the last blank among positions 1 to 72, or
        // failing that at the first blank after 72. The blank itself is dropped.
        t = textWithBlanks(72, {30});
        QTest::newRow("72, blank at 30") << t << slices(t, {{1, 29}, {31, 72}});
        t = textWithBlanks(72, {72});
        // Cutting at the blank in position 72 leaves nothing behind, so wrapAll stops after a
        // single piece.
        QTest::newRow("72, only blank at 72") << t << slices(t, {{1, 71}});
        t = textWithBlanks(72, {10, 72});
        QTest::newRow("72, blanks at 10 and 72") << t << slices(t, {{1, 71}});
        t = textWithBlanks(73, {72});
        QTest::newRow("73, blank at 72") << t << slices(t, {{1, 71}, {73, 73}});
        t = textWithBlanks(73, {73});
        QTest::newRow("73, first blank at 73") << t << slices(t, {{1, 72}});
        t = textWithBlanks(73, {71, 73});
        // Position 71 is the last blank within 72. What remains is positions 72 to 73, which keeps
        // the blank at 73 as its last character.
        QTest::newRow("73, blanks at 71 and 73") << t << slices(t, {{1, 70}, {72, 73}});
        t = textWithBlanks(100, {80, 90});
        QTest::newRow("first blank after 72") << t << slices(t, {{1, 79}, {81, 100}});
        t = textWithBlanks(100, {20, 50, 73});
        // The blank at 73 falls in the 50-character remainder, which is short enough to stay
        // whole.
        QTest::newRow("last blank before 72 wins") << t << slices(t, {{1, 49}, {51, 100}});
        t = textWithBlanks(80, {1});
        // A blank in position 1 gives an empty first piece. The remaining 79 characters have no
        // blank, so they form a second piece.
        QTest::newRow("blank first") << t << slices(t, {{1, 0}, {2, 80}});
        t = QString();
        QTest::newRow("empty") << t << QStringList{};
    }
    void wrapBoundaries()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(wrapAll(text), pieces);
    }

    void formatSeconds_data()
    {
        // The rows show that negative values clamp to zero. Minutes and seconds are always two
        // digits, while the hours grow without wrapping at 24.
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00:00";
        QTest::newRow("negative") << qint64(-5) << "0:00:00";
        QTest::newRow("one second") << qint64(1) << "0:00:01";
        QTest::newRow("59") << qint64(59) << "0:00:59";
        QTest::newRow("a minute") << qint64(60) << "0:01:00";
        QTest::newRow("3599") << qint64(3599) << "0:59:59";
        QTest::newRow("an hour") << qint64(3600) << "1:00:00";
        // 3725 splits as 1 × 3600 + 2 × 60 + 5, which gives 1:02:05.
        QTest::newRow("3725") << qint64(3725) << "1:02:05";
        QTest::newRow("5400") << qint64(5400) << "1:30:00";
        QTest::newRow("ten hours") << qint64(36000) << "10:00:00";
        QTest::newRow("hundred hours") << qint64(360000) << "100:00:00";
        // 10000000000 is 2777777 × 3600 + 2800, and 2800 is 46 × 60 + 40. Getting this right needs
        // 64-bit arithmetic throughout.
        QTest::newRow("beyond 32 bits") << qint64(10000000000) << "2777777:46:40";
    }
    void formatSeconds()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(FormatSeconds(seconds), text);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since none of them needs a window.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
