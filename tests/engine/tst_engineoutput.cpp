// Interpreting the engine's output: cutting chunks into lines, following position,
// buffering, percent answers, tracks, video size, playback start and length, and the
// log with its repeat compression. The main window is a fake that records every call.
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "common/ProgramFixture.h"
#include "common/TestMedia.h"
#include "engine/Core.h"
#include "engine/EngineHost.h"
#include "platform/LogMemo.h"

#include <algorithm>
#include <memory>

#include "common/RecordingEngineHost.h"

namespace {

// A controller as a fresh engine run leaves it, with its host and log.
struct OutputFixture {
    // The controller goes first, while its host and log still exist.
    RecordingHost host{&core};
    LogMemo log;
    Core core;

    // The constructor puts the controller in the state a fresh engine run leaves it in. Each test
    // starts from this state, so expectations such as "stays esOpening" or "duration unchanged"
    // are measured against these values.
    OutputFixture()
    {
        // Host and log are wired before any line is handled. Every handler reports through them,
        // and the tests read the results back from host.calls and log.Lines().
        core.SetHost(&host);
        core.SetLog(&log);
        // The controller starts in esOpening so that a size line or the start-of-playback line can
        // move it to esPlaying. videoSize checks that a line that does not match leaves it in
        // esOpening.
        core.engineState = esOpening;
        core.durationText = QStringLiteral("0:00:00");
    }

    // handle gives one line that is already cut straight to HandleEngineLine, skipping the
    // splitter. Tests of single line kinds therefore do not depend on line ends or chunking.
    void handle(const QByteArray &line) { core.HandleEngineLine(line); }
    void handleAll(const QList<QByteArray> &lines)
    {
        // Lines are handled in the given order. Repeat compression, track announcements and
        // cache-line replacement all depend on which line came before.
        for (const QByteArray &line : lines)
            core.HandleEngineLine(line);
    }
    // Feeds chunks the way the reader does: appended to what is pending, then cut.
    QByteArray feed(const QList<QByteArray> &chunks)
    {
        // pending plays the reader's buffer. SplitOutputLines removes every line it handles from
        // it and leaves only an unterminated tail. For example, feed({"ID_LENGTH=54", "00.00\nVO:
        // [x11] 320x240 => 64"}) returns "VO: [x11] 320x240 => 64".
        QByteArray pending;
        for (const QByteArray &chunk : chunks) {
            // Each chunk is appended before the split, so a line cut across chunks is completed
            // before it is handled.
            pending.append(chunk);
            // The second argument is the count of new bytes at the end of pending.
            // endlessLineKeepsItsStart compares this call with the one-argument form.
            core.SplitOutputLines(pending, chunk.size());
        }
        return pending;
    }
};

// The controller's reports that no line may change unless it means to.
struct Reports {
    // Snapshot of the reports a line may change: position in seconds and percent, video size,
    // whether there is video, the engine state and the duration text.
    int secondsPosition, percentPosition, videoWidth, videoHeight;
    bool hasVideo;
    TEngineState engineState;
    QString durationText;

    // Copies each report from the controller at construction. A Reports taken before a line and
    // one taken after can then be compared in one step.
    explicit Reports(const Core &c)
        : secondsPosition(c.secondsPosition)
        , percentPosition(c.percentPosition)
        , videoWidth(c.videoWidth)
        , videoHeight(c.videoHeight)
        , hasVideo(c.hasVideo)
        , engineState(c.engineState)
        , durationText(c.durationText)
    {
    }
    // The defaulted equality compares every field in order. A single QVERIFY therefore catches a
    // change to any of the seven reports.
    bool operator==(const Reports &) const = default;
};

// What the log says when an engine line is cut to the longest line kept.
QString cutLineNote()
{
    // The note is built from Core::kLongestLine, so the expected text follows the bound without
    // being written out in the tests.
    return QStringLiteral("(the next engine line is longer than %1 bytes: only its start is kept)")
        .arg(Core::kLongestLine);
}

// A status line with audio and video at 1.2 s. Handling it reports "position 1", the integer part.
// It carries no line end, so tests that split it add the carriage return themselves.
const QByteArray kStatus1 = "A:   1.2 V:   1.2 A-V:  0.000 ct:  0.000  30/ 30  5%  1%  0.5% 0 0 \x1b[J";

// The output of a short local video as the engine writes it: messages after a bare line
// feed, status lines ending in ESC [ J and a lone carriage return, the size line twice.
const QByteArray kRecordedOutput =
    "MPlayer 1.5 (Debian), built with gcc-12 (C) 2000-2022 MPlayer Team\n"
    "Playing /tmp/clip.avi.\n"
    "ID_VIDEO_ID=0\n"
    "ID_AUDIO_ID=0\n"
    "ID_AUDIO_ID=1\n"
    "ID_LENGTH=3.00\n"
    "Cache fill:  0.48% (10000 bytes)\r"
    "VO: [x11] 320x240 => 320x240 Planar YV12 \n"
    "VO: [x11] 320x240 => 320x240 Planar YV12 \n"
    "Starting playback...\n"
    "A:   0.0 V:   0.0 A-V:  0.000 ct:  0.000   1/  1 ??% ??% ??,?% 0 0 \x1b[J\r"
    "A:   0.5 V:   0.5 A-V:  0.000 ct:  0.000  12/ 12 ??% ??% ??,?% 0 0 \x1b[J\r"
    "A:   1.2 V:   1.2 A-V:  0.000 ct:  0.000  30/ 30  5%  1%  0.5% 0 0 \x1b[J\r"
    "\nANS_PERCENT_POSITION=40\n"
    "A:   2.0 V:   2.0 A-V:  0.000 ct:  0.000  50/ 50  5%  1%  0.5% 0 0 \x1b[J\r"
    "\nPosition: 2\r\n"
    "A:   2.9 V:   2.9 A-V:  0.000 ct:  0.000  72/ 72  5%  1%  0.5% 0 0 \x1b[J\r"
    "\n\nExiting... (End of file)\n"
    "ID_EXIT=EOF\n";

// What the log must hold after kRecordedOutput. Status lines, the percent answer and the cache
// line do not appear. The cache line is left out because the log line before it is not itself a
// cache line. Both size lines are kept, because only a third copy starts compression. The empty
// entry comes from "\r\n\n": the first line feed completes the status line's carriage return, and
// the second ends an empty line.
const QStringList kRecordedLog = {
    QStringLiteral("MPlayer 1.5 (Debian), built with gcc-12 (C) 2000-2022 MPlayer Team"),
    QStringLiteral("Playing /tmp/clip.avi."),
    QStringLiteral("ID_VIDEO_ID=0"),
    QStringLiteral("ID_AUDIO_ID=0"),
    QStringLiteral("ID_AUDIO_ID=1"),
    QStringLiteral("ID_LENGTH=3.00"),
    QStringLiteral("VO: [x11] 320x240 => 320x240 Planar YV12"),
    QStringLiteral("VO: [x11] 320x240 => 320x240 Planar YV12"),
    QStringLiteral("Starting playback..."),
    QStringLiteral("Position: 2"),
    QString(),
    QStringLiteral("Exiting... (End of file)"),
    QStringLiteral("ID_EXIT=EOF"),
};

// Expected host calls, in order. ID 0 alone calls nothing, but once ID 1 arrives, 0 follows it.
// "0.48%" shows as " 0.4%". The first size line calls layout and then state, and "Starting
// playback..." lays out again. Status lines at 0.0, 0.5, 1.2, 2.0 and 2.9 give only the positions
// 0, 1 and 2, because unchanged seconds are not reported. The percent answer 40 gives "progress
// 40". ID_LENGTH and "Position: 2" call nothing.
const QStringList kRecordedCalls = {
    QStringLiteral("audio track 1"),
    // Two tracks numbered from 0: the first one gets its item too.
    QStringLiteral("audio track 0"),
    QStringLiteral("status buffering:  0.4%"),
    QStringLiteral("layout 320x240"),
    QStringLiteral("state 3"),
    QStringLiteral("layout 320x240"),
    QStringLiteral("position 0"),
    QStringLiteral("position 1"),
    QStringLiteral("progress 40"),
    QStringLiteral("position 2"),
};

// Shared by every chunking variant, so the same bytes must end in the same log, calls and reports
// wherever the chunks fall. pending must be empty because the output ends with a line feed. 2
// comes from the last status line at 2.9, and 0:00:03 from ID_LENGTH=3.00.
void checkRecordedResult(const OutputFixture &f, const QByteArray &pending)
{
    QCOMPARE(f.log.Lines(), kRecordedLog);
    QCOMPARE(f.host.calls, kRecordedCalls);
    QCOMPARE(pending, QByteArray());
    QCOMPARE(f.core.secondsPosition, 2);
    QCOMPARE(f.core.percentPosition, 40);
    QCOMPARE(f.core.durationText, QStringLiteral("0:00:03"));
    QCOMPARE(f.core.engineState, esPlaying);
    QCOMPARE(f.core.videoWidth, 320);
    QCOMPARE(f.core.videoHeight, 240);
}

} // namespace

// Qt Test runs each private slot as a test. A slot named with _data supplies the rows that the
// slot of the same name fetches with QFETCH.
class EngineOutputTest : public QObject
{
    Q_OBJECT
private slots:
    // Plain lines are logged as they are handled, so the log shows what was cut. A line
    // feed in a further chunk shows what was left pending: an unterminated tail, or a
    // carriage return that the line feed completes.
    void lineEnds_data()
    {
        // output is fed as one chunk. lines is the log after that, and afterLineFeed is the log
        // once a lone line feed has also been split. The second step shows whether a tail or a
        // trailing carriage return was left pending.
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("afterLineFeed");
        // After text ending in a line feed, the extra line feed ends an empty line of its own,
        // hence the third empty entry.
        QTest::newRow("LF") << QByteArray("one\ntwo\n") << QStringList{"one", "two"} << QStringList{"one", "two", ""};
        // After a trailing carriage return, the extra line feed only completes that CR, so no new
        // line appears.
        QTest::newRow("CR") << QByteArray("one\rtwo\r") << QStringList{"one", "two"} << QStringList{"one", "two"};
        QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << QStringList{"one", "two"}
                               << QStringList{"one", "two", ""};
        // A carriage return after a line feed is not paired with it. It ends an empty line between
        // "one" and "two".
        QTest::newRow("LF CR gives an empty line") << QByteArray("one\n\rtwo\n") << QStringList{"one", "", "two"}
                                                   << QStringList{"one", "", "two", ""};
        QTest::newRow("LF LF") << QByteArray("one\n\ntwo\n") << QStringList{"one", "", "two"}
                               << QStringList{"one", "", "two", ""};
        QTest::newRow("CR CR") << QByteArray("one\r\rtwo\r") << QStringList{"one", "", "two"}
                               << QStringList{"one", "", "two"};
        QTest::newRow("CR LF LF") << QByteArray("one\r\n\ntwo\n") << QStringList{"one", "", "two"}
                                  << QStringList{"one", "", "two", ""};
        // A line end at the very start ends an empty first line. A leading CR behaves the same
        // way, as the next row shows.
        QTest::newRow("leading LF") << QByteArray("\none\n") << QStringList{"", "one"} << QStringList{"", "one", ""};
        QTest::newRow("leading CR") << QByteArray("\rone\r") << QStringList{"", "one"} << QStringList{"", "one"};
        // The unterminated "tw" stays pending and is logged only when the later line feed ends it.
        QTest::newRow("tail stays") << QByteArray("one\ntw") << QStringList{"one"} << QStringList{"one", "tw"};
        QTest::newRow("tail after CR") << QByteArray("one\rtw") << QStringList{"one"} << QStringList{"one", "tw"};
        QTest::newRow("no line end") << QByteArray("partial") << QStringList{} << QStringList{"partial"};
        // With nothing pending, the lone line feed ends one empty line.
        QTest::newRow("nothing") << QByteArray() << QStringList{} << QStringList{""};
    }
    void lineEnds()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, afterLineFeed);
        OutputFixture f;
        QByteArray pending = f.feed({output});
        QCOMPARE(f.log.Lines(), lines);
        // The second split is called without the new-byte count, so the line feed is handled
        // against whatever the first split left pending.
        pending.append('\n');
        f.core.SplitOutputLines(pending);
        QCOMPARE(f.log.Lines(), afterLineFeed);
        // Every row must leave nothing pending once a line feed has arrived.
        QCOMPARE(pending, QByteArray());
    }

    // A line feed that completes a carriage return of the last chunk is no line of its
    // own, also when an empty chunk came between; one that does not is.
    void lineEndAcrossChunks_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR | LF") << QList<QByteArray>{"one\r", "\ntwo\n"} << QStringList{"one", "two"};
        // The empty chunk between does not make the controller forget the carriage return. That
        // memory lives in Core, not in pending, which is already empty after "one\r".
        QTest::newRow("CR | | LF") << QList<QByteArray>{"one\r", "", "\ntwo\n"} << QStringList{"one", "two"};
        QTest::newRow("CR | LF LF") << QList<QByteArray>{"one\r", "\n\ntwo\n"} << QStringList{"one", "", "two"};
        // A second carriage return cannot complete the first, so it ends an empty line.
        QTest::newRow("CR | CR") << QList<QByteArray>{"one\r", "\rtwo\n"} << QStringList{"one", "", "two"};
        QTest::newRow("CR | text") << QList<QByteArray>{"one\r", "two\n"} << QStringList{"one", "two"};
        QTest::newRow("LF | LF") << QList<QByteArray>{"one\n", "\ntwo\n"} << QStringList{"one", "", "two"};
        // Only the first line feed completes the carriage return. The second, in its own chunk,
        // ends an empty line.
        QTest::newRow("CR | LF | LF") << QList<QByteArray>{"one\r", "\n", "\ntwo\n"} << QStringList{"one", "", "two"};
        // The second CR ends an empty line, and the line feed then completes that CR rather than
        // starting a further line.
        QTest::newRow("CR | CR | LF") << QList<QByteArray>{"one\r", "\r", "\ntwo\n"} << QStringList{"one", "", "two"};
    }
    void lineEndAcrossChunks()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        OutputFixture f;
        // Every row ends in a line feed, so nothing may be left pending.
        QCOMPARE(f.feed(chunks), QByteArray());
        QCOMPARE(f.log.Lines(), lines);
    }

    // A status line is handled as soon as its carriage return arrives.
    void statusLineHandledAtItsCarriageReturn()
    {
        OutputFixture f;
        // The status line ends with a carriage return and no line feed. Handling it must not wait
        // for a line feed that status lines do not get.
        QByteArray pending = kStatus1 + '\r';
        f.core.SplitOutputLines(pending);
        // Only the position call is made: 1.2 s gives 1, and nothing is logged or otherwise
        // reported.
        QCOMPARE(f.host.calls, QStringList{"position 1"});
    }

    void tailIsHandledOnceComplete()
    {
        OutputFixture f;
        // The length line is cut after "54". It must be handled whole as 5400.00 s once its line
        // feed arrives in the second chunk. The size line's tail stays pending.
        QCOMPARE(f.feed({"ID_LENGTH=54", "00.00\nVO: [x11] 320x240 => 64"}), QByteArray("VO: [x11] 320x240 => 64"));
        QCOMPARE(f.log.Lines(), QStringList{QStringLiteral("ID_LENGTH=5400.00")});
        // 5400 s is 1 hour 30 minutes, shown as 1:30:00.
        QCOMPARE(f.core.durationText, QStringLiteral("1:30:00"));
        QByteArray pending = QByteArray("VO: [x11] 320x240 => 64") + "0x352 Planar YV12 \n";
        // Only when the rest arrives is the width read as 640, not as the 64 seen so far. A
        // partial size line must not be acted on.
        f.core.SplitOutputLines(pending);
        QCOMPARE(f.core.videoWidth, 640);
        QCOMPARE(f.core.videoHeight, 352);
        // Two log lines: the length line and the completed size line.
        QCOMPARE(f.log.LineCount(), 2);
    }

    // The reader's chunks fall anywhere: the handled lines must not depend on where.
    void recordedOutputInOneChunk()
    {
        OutputFixture f;
        // The whole recording as one chunk is the reference case the other chunkings must match.
        const QByteArray pending = f.feed({kRecordedOutput});
        checkRecordedResult(f, pending);
    }
    void recordedOutputCutAnywhere_data()
    {
        QTest::addColumn<int>("cut");
        // Every cut point from 1 to size minus 1, so both chunks are non-empty. Each of the two
        // hundred and more cut points is its own data row.
        for (int cut = 1; cut < kRecordedOutput.size(); ++cut)
            QTest::newRow(qPrintable(QString::number(cut))) << cut;
    }
    void recordedOutputCutAnywhere()
    {
        QFETCH(int, cut);
        OutputFixture f;
        // Two chunks per row. Cuts that fall between a carriage return and its line feed test the
        // pairing across calls.
        const QByteArray pending = f.feed({kRecordedOutput.left(cut), kRecordedOutput.mid(cut)});
        checkRecordedResult(f, pending);
    }
    void recordedOutputByteByByte()
    {
        OutputFixture f;
        QList<QByteArray> chunks;
        // One byte per chunk, so every carriage return and line feed arrives in a separate call.
        for (char c : kRecordedOutput)
            chunks.append(QByteArray(1, c));
        const QByteArray pending = f.feed(chunks);
        checkRecordedResult(f, pending);
    }
    // The reader hands over an empty chunk when the engine has ended.
    void emptyChunksChangeNothing()
    {
        OutputFixture f;
        // Between the carriage return of a status line and the line feed of a message.
        const int half = kRecordedOutput.indexOf("\r\nANS") + 1;
        const QByteArray pending =
            f.feed({QByteArray(), kRecordedOutput.left(half), QByteArray(), kRecordedOutput.mid(half), QByteArray()});
        checkRecordedResult(f, pending);
    }

    // The real engine's output of a generated video, in the chunks in which it arrived,
    // in one piece and byte by byte, gives the same log and the same calls.
    void realEngineOutputDoesNotDependOnChunks()
    {
        // The video comes from TestMedia and the engine path from InstalledEngine. The checks
        // below expect the video to be 320x240 and three seconds long.
        const QString video = TestMedia::ShortVideo();
        QProcess engine;
        // Merged channels interleave the engine's error output with its normal output, as a single
        // reader would receive them.
        engine.setProcessChannelMode(QProcess::MergedChannels);
        // Null video and audio outputs let the run work without a display or sound device. The
        // controller's ID_ and size lines are still printed, as the later checks require.
        engine.start(InstalledEngine(), {QStringLiteral("-v"), QStringLiteral("-slave"), QStringLiteral("-identify"),
                                         QStringLiteral("-vo"), QStringLiteral("null"), QStringLiteral("-ao"),
                                         QStringLiteral("null"), video});
        // The engine may be slow to start on a loaded machine, hence the 30-second wait. The error
        // string explains a failed start.
        QVERIFY2(engine.waitForStarted(30000), qPrintable(engine.errorString()));
        QList<QByteArray> arrived;
        // The whole run is bounded at two minutes, so a hung engine fails the test instead of
        // blocking it.
        const QDeadlineTimer deadline(120000);
        while (engine.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            // Waits up to one second for output, then drains it in chunks of at most 1024 bytes,
            // keeping the boundaries exactly as they arrived.
            engine.waitForReadyRead(1000);
            while (engine.bytesAvailable() > 0)
                arrived.append(engine.read(1024));
        }
        QVERIFY2(engine.state() == QProcess::NotRunning, "the engine did not end");
        QCOMPARE(engine.exitStatus(), QProcess::NormalExit);
        // Output written just before the exit may still be buffered after the state changes, so it
        // is drained once more.
        while (engine.bytesAvailable() > 0)
            arrived.append(engine.read(1024));
        const QByteArray whole = arrived.join();
        // Makes sure the run produced the case under test: a status line whose carriage return is
        // followed by a message's line feed.
        QVERIFY(whole.contains("\x1b[J\r\n"));   // status lines followed by messages

        OutputFixture onePiece;
        QCOMPARE(onePiece.feed({whole}), QByteArray());
        QCOMPARE(onePiece.core.engineState, esPlaying);
        QCOMPARE(onePiece.core.videoWidth, 320);
        QCOMPARE(onePiece.core.videoHeight, 240);
        QCOMPARE(onePiece.core.durationText, QStringLiteral("0:00:03"));
        QVERIFY(onePiece.host.calls.contains(QStringLiteral("position 2")));
        QVERIFY(onePiece.host.calls.contains(QStringLiteral("layout 320x240")));
        // A position call may never repeat the call directly before it, because positions are
        // reported only when the second changes.
        for (qsizetype i = 1; i < onePiece.host.calls.size(); ++i) {
            if (onePiece.host.calls.at(i).startsWith(QLatin1String("position")))
                QVERIFY(onePiece.host.calls.at(i) != onePiece.host.calls.at(i - 1));
        }
        QVERIFY(onePiece.log.Lines().contains(QStringLiteral("Starting playback...")));
        // No status line may reach the log, whether it starts with "A:" or, for video only, "V:".
        // The failing line is printed.
        for (const QString &line : onePiece.log.Lines())
            QVERIFY2(!line.startsWith(QLatin1String("A:")) && !line.startsWith(QLatin1String("V:")), qPrintable(line));

        OutputFixture asArrived;
        // The chunks exactly as they came from the process.
        asArrived.feed(arrived);
        QCOMPARE(asArrived.log.Lines(), onePiece.log.Lines());
        QCOMPARE(asArrived.host.calls, onePiece.host.calls);

        OutputFixture byteByByte;
        QList<QByteArray> bytes;
        for (char c : whole)
            bytes.append(QByteArray(1, c));
        byteByByte.feed(bytes);
        QCOMPARE(byteByByte.log.Lines(), onePiece.log.Lines());
        QCOMPARE(byteByByte.host.calls, onePiece.host.calls);
    }

    void statusLines_data()
    {
        // seconds -1 means no position call is expected and secondsPosition keeps the -1 a fresh
        // controller has. logged says whether the line went to the log as a plain message.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("logged");
        QTest::newRow("1.2") << kStatus1 << 1 << false;
        QTest::newRow("12.3") << QByteArray("A:  12.3 V:  12.3 A-V:  0.000 ct:  0.000 \x1b[J") << 12 << false;
        // A video-only status line starts with "V:" and is read the same way.
        QTest::newRow("video only") << QByteArray("V:  42.0   0/  0 ??% ??% ??,?% 0 0 \x1b[J") << 42 << false;
        QTest::newRow("four digits") << QByteArray("A:1234.5 V:1234.5 \x1b[J") << 1234 << false;
        QTest::newRow("five digits") << QByteArray("A:12345.6 V:12345.6 \x1b[J") << 12345 << false;
        QTest::newRow("past 9,999 s") << QByteArray("A:10042.3 V:10042.3 A-V:  0.000 \x1b[J") << 10042 << false;
        // 100000 seconds, more than a day, is read in full.
        QTest::newRow("a day and more") << QByteArray("V:100000.0   0/  0 \x1b[J") << 100000 << false;
        // Only the integer part is read, so 5.99 gives 5 and not 6.
        QTest::newRow("fraction not read") << QByteArray("A:   5.99 V:   5.99 \x1b[J") << 5 << false;
        // A minus sign gives no position call, yet the line still counts as status and is not
        // logged.
        QTest::newRow("minus") << QByteArray("A:-0.040 V:-0.040 \x1b[J") << -1 << false;
        QTest::newRow("minus after digits") << QByteArray("A: 1-2.0 V: x \x1b[J") << -1 << false;
        // When no digits follow, the line is still a status line and reports position 0.
        QTest::newRow("no digits") << QByteArray("A: ??? V: ??? \x1b[J") << 0 << false;
        // A leading line feed does not stop a status line from being recognised.
        QTest::newRow("after a line feed") << QByteArray("\nA:   7.0 V:   7.0 \x1b[J") << 7 << false;
        // Eight characters, "A:" plus six, is the shortest status line taken. One character fewer,
        // in the next row, is logged as a message.
        QTest::newRow("eight characters") << QByteArray("A:   3.0") << 3 << false;
        QTest::newRow("seven characters") << QByteArray("A:   3.") << -1 << true;
        QTest::newRow("lower case") << QByteArray("a:   3.0 v:   3.0") << -1 << true;
        // The line must start with exactly "A:" or "V:". A blank in front or another letter makes
        // it a plain message.
        QTest::newRow("A-V is no status") << QByteArray("AV:   3.0 xxxxxx") << -1 << true;
        QTest::newRow("blank in front") << QByteArray(" A:   3.0 V:   3.0") << -1 << true;
    }
    void statusLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, seconds);
        QFETCH(bool, logged);
        OutputFixture f;
        f.handle(line);
        QCOMPARE(f.core.secondsPosition, seconds);
        // Expects a call only when a position was read, because it differs from the initial -1.
        QCOMPARE(f.host.calls, seconds == -1 ? QStringList{} : QStringList{QStringLiteral("position %1").arg(seconds)});
        QCOMPARE(f.log.LineCount(), logged ? 1 : 0);
    }

    void positionReportedOnlyOnChange()
    {
        OutputFixture f;
        // Positions in order: 0, 0 (no call), 0 from 0.9 (no call), 1, 1 from 1.5 (no call), and 0
        // from 0.2. A step back is a change and is reported.
        f.handleAll({"A:   0.0 V:   0.0 \x1b[J", "A:   0.0 V:   0.0 \x1b[J", "A:   0.9 V:   0.9 \x1b[J",
                     "A:   1.0 V:   1.0 \x1b[J", "A:   1.5 V:   1.5 \x1b[J", "A:   0.2 V:   0.2 \x1b[J"});
        // Three calls for six lines. None of them is logged.
        QCOMPARE(f.host.calls, (QStringList{"position 0", "position 1", "position 0"}));
        QCOMPARE(f.log.LineCount(), 0);
    }

    // Status lines between repeated lines neither log nor break the count.
    void statusLinesDoNotInterruptRepeats()
    {
        OutputFixture f;
        // The two status lines are neither logged nor counted. X, X, X therefore still form one
        // run of three, reported as one line and a note of two repeats when Y arrives.
        f.handleAll({"X", kStatus1, "X", "X", kStatus1, "Y"});
        QCOMPARE(f.log.Lines(), (QStringList{"X", "(last message repeated 2 times)", "Y"}));
    }

    void cacheFill_data()
    {
        // logBefore is written straight to the log before the line. status is the text of the one
        // status call expected. logAfter is the log the line must leave.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("logBefore");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("logAfter");
        // When the last log line is not a cache line, the cache line is not logged at all and only
        // the status is reported. 0.48 shows as " 0.4".
        QTest::newRow("engine's form, other last line")
            << QByteArray("Cache fill:  0.48% (10000 bytes)") << QStringList{"Playing x."} << "buffering:  0.4%"
            << QStringList{"Playing x."};
        QTest::newRow("two-digit percent") << QByteArray("Cache fill: 15.12% (300000 bytes)") << QStringList{}
                                           << "buffering: 15.1%" << QStringList{};
        // A last log line that starts as a cache line is replaced by the new one, so buffering
        // progress takes a single line in the log.
        QTest::newRow("replaces a cache line")
            << QByteArray("Cache fill: 15.12% (300000 bytes)")
            << QStringList{"Playing x.", "Cache fill: 100.00% (2097152 bytes)"} << "buffering: 15.1%"
            << QStringList{"Playing x.", "Cache fill: 15.12% (300000 bytes)"};
        // The line is trimmed before it is matched and stored, and the escape sequence inside
        // stays. A bare "Cache fill:" already counts as a cache line to replace.
        QTest::newRow("trimmed first") << QByteArray("  Cache fill:  7.00% (1 bytes)\x1b[J  ")
                                       << QStringList{"Cache fill:"} << "buffering:  7.0%"
                                       << QStringList{"Cache fill:  7.00% (1 bytes)\x1b[J"};
        // "Cache fill" without its colon is not a cache line, so it is kept and nothing is added.
        QTest::newRow("last line only looks alike")
            << QByteArray("Cache fill:  1.00% (1 bytes)") << QStringList{"Cache size set to 2048 KBytes", "Cache fill"}
            << "buffering:  1.0%" << QStringList{"Cache size set to 2048 KBytes", "Cache fill"};
    }
    void cacheFill()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, logBefore);
        QFETCH(QString, status);
        QFETCH(QStringList, logAfter);
        OutputFixture f;
        // Prefills the log directly, without the controller, so lastLogLine stays empty and the
        // cache line is handled against that text alone.
        for (const QString &l : logBefore)
            f.log.Append(l);
        const Reports before(f.core);
        f.handle(line);
        QCOMPARE(f.host.calls, QStringList{QStringLiteral("status ") + status});
        QCOMPARE(f.log.Lines(), logAfter);
        // A cache line changes none of the seven reports.
        QVERIFY(Reports(f.core) == before);
        // The cache line does not become the line that repeats are counted against, so it starts
        // no run.
        QCOMPARE(f.core.lastLogLine, QByteArray());
    }

    // Lines that do not have the shape are logged like any other and change no label.
    void cacheLikeLinesAreLogged_data()
    {
        QTest::addColumn<QByteArray>("line");
        // 100.00% does not fit the shape, because its field is one character wider, so it is
        // logged as a plain line without a status call.
        QTest::newRow("hundred percent") << QByteArray("Cache fill: 100.00% (2097152 bytes)");
        QTest::newRow("too short") << QByteArray("Cache fill: 5.0%");
        QTest::newRow("other text") << QByteArray("Cache size set to 2048 KBytes");
        QTest::newRow("lower case") << QByteArray("cache fill: 15.12% (300000 bytes)");
    }
    void cacheLikeLinesAreLogged()
    {
        QFETCH(QByteArray, line);
        OutputFixture f;
        f.handle(line);
        QCOMPARE(f.host.calls, QStringList{});
        QCOMPARE(f.log.Lines(), QStringList{QString::fromLatin1(line)});
    }

    // A cache line that replaced the last one is the one the next replaces.
    void cacheLinesFollowEachOther()
    {
        OutputFixture f;
        // The 100% line is logged plainly. The 1% line replaces it because it starts like a cache
        // line, and the 12% line then replaces the 1% one.
        f.handleAll({"Cache fill: 100.00% (2097152 bytes)", "Cache fill:  1.00% (1 bytes)",
                     "Cache fill: 12.00% (2 bytes)"});
        QCOMPARE(f.log.Lines(), QStringList{"Cache fill: 12.00% (2 bytes)"});
        // Only the two lines of the right shape are reported. The 100% line is not.
        QCOMPARE(f.host.calls, (QStringList{"status buffering:  1.0%", "status buffering: 12.0%"}));
    }

    void percentAnswer_data()
    {
        QTest::addColumn<QByteArray>("line");
        // -1 means the answer is rejected: percentPosition keeps its earlier value and no progress
        // call is made.
        QTest::addColumn<int>("percent");   // -1: not taken
        QTest::newRow("7") << QByteArray("ANS_PERCENT_POSITION=7") << 7;
        QTest::newRow("0") << QByteArray("ANS_PERCENT_POSITION=0") << 0;
        QTest::newRow("100") << QByteArray("ANS_PERCENT_POSITION=100") << 100;
        // Trailing blanks and the carriage return are trimmed before the number is read.
        QTest::newRow("trailing blanks trimmed") << QByteArray("ANS_PERCENT_POSITION=42  \r") << 42;
        QTest::newRow("101") << QByteArray("ANS_PERCENT_POSITION=101") << -1;
        QTest::newRow("negative") << QByteArray("ANS_PERCENT_POSITION=-1") << -1;
        // Only four characters after the equals sign are read: "0005" gives 5 and the last "0" is
        // ignored.
        QTest::newRow("only four characters read") << QByteArray("ANS_PERCENT_POSITION=00050") << 5;
        // Values above 100 are rejected even though they parse.
        QTest::newRow("four digits out of range") << QByteArray("ANS_PERCENT_POSITION=1234") << -1;
        QTest::newRow("leading zeros") << QByteArray("ANS_PERCENT_POSITION=0050") << 50;
        // A fraction does not parse as a whole number and is rejected, like letters or nothing at
        // all.
        QTest::newRow("fraction") << QByteArray("ANS_PERCENT_POSITION=7.5") << -1;
        QTest::newRow("letters") << QByteArray("ANS_PERCENT_POSITION=abc") << -1;
        QTest::newRow("nothing") << QByteArray("ANS_PERCENT_POSITION=") << -1;
    }
    void percentAnswer()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, percent);
        OutputFixture f;
        // Starts from 55 so that a rejected answer visibly keeps it.
        f.core.percentPosition = 55;
        f.handle(line);
        QCOMPARE(f.core.percentPosition, percent == -1 ? 55 : percent);
        QCOMPARE(f.host.calls, percent == -1 ? QStringList{} : QStringList{QStringLiteral("progress %1").arg(percent)});
        // Percent answers are never logged, whether taken or rejected.
        QCOMPARE(f.log.LineCount(), 0);   // never logged
    }

    void repeatCompression_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("log");
        // The first X is logged. The next two are only counted until Y arrives, which writes one
        // note with the count 2 and then Y.
        QTest::newRow("three then other") << QList<QByteArray>{"X", "X", "X", "Y"}
                                          << QStringList{"X", "(last message repeated 2 times)", "Y"};
        // A single repeat is written as the line itself rather than as a note.
        QTest::newRow("two then other") << QList<QByteArray>{"X", "X", "Y"} << QStringList{"X", "X", "Y"};
        QTest::newRow("five then other") << QList<QByteArray>{"X", "X", "X", "X", "X", "Y"}
                                         << QStringList{"X", "(last message repeated 4 times)", "Y"};
        QTest::newRow("no repeat") << QList<QByteArray>{"X", "Y", "X"} << QStringList{"X", "Y", "X"};
        // Without a different line after it, the pending count of two is not yet written.
        QTest::newRow("pending count not yet logged") << QList<QByteArray>{"X", "X", "X"} << QStringList{"X"};
        // Empty lines are never compressed, and an empty line between two X lines ends the run.
        QTest::newRow("empty lines always logged") << QList<QByteArray>{"", "", ""} << QStringList{"", "", ""};
        QTest::newRow("empty line breaks a run") << QList<QByteArray>{"X", "", "X"} << QStringList{"X", "", "X"};
        // A line of only blanks, a tab or the escape byte is logged as an empty line.
        QTest::newRow("blank-only line is empty") << QList<QByteArray>{" \t", "\x1b"} << QStringList{"", ""};
        // Lines are compared and logged trimmed, so "  X \r" repeats X and is written back as "X"
        // when Y ends the run.
        QTest::newRow("compared trimmed") << QList<QByteArray>{"X", "  X \r", "Y"} << QStringList{"X", "X", "Y"};
        QTest::newRow("case counts") << QList<QByteArray>{"X", "x", "Y"} << QStringList{"X", "x", "Y"};
        // Each run is closed independently: three X give a note, and two Y give the line twice.
        QTest::newRow("runs in a row") << QList<QByteArray>{"X", "X", "X", "Y", "Y", "Z"}
                                       << QStringList{"X", "(last message repeated 2 times)", "Y", "Y", "Z"};
    }
    void repeatCompression()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, log);
        OutputFixture f;
        f.handleAll(lines);
        QCOMPARE(f.log.Lines(), log);
    }

    void engineLinesAreReadAsUtf8()
    {
        OutputFixture f;
        // The bytes are read as UTF-8, so the accented letter and the dash survive as single
        // characters. The string literal in this file is UTF-8 as well.
        f.handle(QByteArray("Playing /tmp/Fïlm – 2.avi."));
        QCOMPARE(f.log.LastLine(), QStringLiteral("Playing /tmp/Fïlm – 2.avi."));
    }

    void trackItems_data()
    {
        // lines are handled in order. calls is the list of host calls they must make, in that
        // order.
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("calls");
        // Track 0 alone gets no item. A single track needs no choice.
        QTest::newRow("audio 0") << QList<QByteArray>{"ID_AUDIO_ID=0"} << QStringList{};
        QTest::newRow("audio 1") << QList<QByteArray>{"ID_AUDIO_ID=1"} << QStringList{"audio track 1"};
        QTest::newRow("audio 5") << QList<QByteArray>{"ID_AUDIO_ID=5"} << QStringList{"audio track 5"};
        // Only the ids 1 to 5 are announced by themselves. 6 gets nothing.
        QTest::newRow("audio 6") << QList<QByteArray>{"ID_AUDIO_ID=6"} << QStringList{};
        // Only one digit is read after the equals sign, so 12 is announced as track 1.
        QTest::newRow("audio 12 is taken for 1") << QList<QByteArray>{"ID_AUDIO_ID=12"}
                                                 << QStringList{"audio track 1"};
        QTest::newRow("subtitle 0") << QList<QByteArray>{"ID_SUBTITLE_ID=0"} << QStringList{};
        QTest::newRow("subtitle 2") << QList<QByteArray>{"ID_SUBTITLE_ID=2"} << QStringList{"subtitle track 2"};
        // The markers are found anywhere in the line, and one line can announce an audio track and
        // a subtitle track.
        QTest::newRow("anywhere in the line") << QList<QByteArray>{"x ID_AUDIO_ID=3 ID_SUBTITLE_ID=4"}
                                              << QStringList{"audio track 3", "subtitle track 4"};
        QTest::newRow("language lines") << QList<QByteArray>{"ID_AID_1_LANG=eng", "ID_SID_2_LANG=ger"}
                                        << QStringList{};
        // An id already announced is not announced again.
        QTest::newRow("repeated line announces once") << QList<QByteArray>{"ID_AUDIO_ID=2", "ID_AUDIO_ID=2"}
                                                      << QStringList{"audio track 2"};
        QTest::newRow("several tracks from 0")
            << QList<QByteArray>{"ID_AUDIO_ID=0", "ID_AUDIO_ID=1", "ID_AUDIO_ID=2"}
            << QStringList{"audio track 1", "audio track 0", "audio track 2"};
        QTest::newRow("several tracks from 1") << QList<QByteArray>{"ID_AUDIO_ID=1", "ID_AUDIO_ID=2"}
                                               << QStringList{"audio track 1", "audio track 2"};
        // Repeating track 0 does not make it announce itself.
        QTest::newRow("track 0 announced again") << QList<QByteArray>{"ID_AUDIO_ID=0", "ID_AUDIO_ID=0"}
                                                 << QStringList{};
        QTest::newRow("lower case") << QList<QByteArray>{"id_audio_id=1"} << QStringList{};
    }
    void trackItems()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, calls);
        OutputFixture f;
        const Reports before(f.core);
        f.handleAll(lines);
        QCOMPARE(f.host.calls, calls);
        // Track lines change none of the reports.
        QVERIFY(Reports(f.core) == before);
        // The first line is still logged as it came.
        QCOMPARE(f.log.Lines().first(), QString::fromLatin1(lines.first()));
    }

    // The subtitle ids the menu offers: every id announced, from 0, once each.
    void subtitleIds_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QList<int>>("ids");
        // The subtitle id list starts with 0 even though 0 gets no menu call.
        QTest::newRow("from 0") << QList<QByteArray>{"ID_SUBTITLE_ID=0", "ID_SUBTITLE_ID=1"} << QList<int>{0, 1};
        // Unlike the track items, the full number is read here, so 12 stays 12.
        QTest::newRow("twelve is twelve") << QList<QByteArray>{"ID_SUBTITLE_ID=12"} << QList<int>{12};
        QTest::newRow("announced twice") << QList<QByteArray>{"ID_SUBTITLE_ID=3", "x", "ID_SUBTITLE_ID=3"}
                                         << QList<int>{3};
        // A subtitle file line and a language line add no id.
        QTest::newRow("a file is no track") << QList<QByteArray>{"ID_FILE_SUB_ID=0", "ID_SID_0_LANG=eng"}
                                            << QList<int>{};
        QTest::newRow("no number") << QList<QByteArray>{"ID_SUBTITLE_ID=x"} << QList<int>{};
    }
    void subtitleIds()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QList<int>, ids);
        OutputFixture f;
        f.handleAll(lines);
        QCOMPARE(f.core.announcedSubtitleIds(), ids);
    }

    // The picture settings the video output cannot apply are said once a video plays,
    // and again for each one found later; a sound-only run says nothing.
    void unsupportedPictureSettings()
    {
        OutputFixture f;
        // The spy records each emission together with its list of setting names.
        QSignalSpy said(&f.core, &Core::pictureUnsupported);
        // Before any size line the setting is only collected. Nothing is said while it is unknown
        // whether a video plays.
        f.handle("Video attribute 'brightness' is not supported by selected vo & vd.");
        QCOMPARE(said.size(), 0);
        f.handle("VO: [x11] 320x240 => 320x240 Planar YV12  [zoom]");
        // The size line sends everything collected so far, here one name.
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.last().first().toStringList(), QStringList{QStringLiteral("brightness")});
        f.handle("set video colors saturation=0");
        // A setting found after the video has started is said at once, in a list that still holds
        // the earlier names.
        f.handle("Video attribute 'saturation' is not supported by selected vo & vd.");
        QCOMPARE(said.size(), 2);
        QCOMPARE(said.last().first().toStringList(), (QStringList{QStringLiteral("brightness"), QStringLiteral("saturation")}));
        // Found again (each picture command makes the engine say it): nothing new.
        f.handle("x");
        // A known name, an empty name, and a line saying a setting is supported add nothing and
        // send nothing.
        f.handle("Video attribute 'saturation' is not supported by selected vo & vd.");
        f.handle("Video attribute '' is not supported");
        f.handle("Video attribute 'hue' is supported");
        QCOMPARE(said.size(), 2);

        // A video whose output applies everything says so with an empty list.
        OutputFixture all;
        QSignalSpy allSaid(&all.core, &Core::pictureUnsupported);
        // A size line with nothing collected still sends once, with an empty list.
        all.handle("VO: [xv] 320x240 => 320x240 Planar YV12");
        QCOMPARE(allSaid.size(), 1);
        QVERIFY(allSaid.first().first().toStringList().isEmpty());

        OutputFixture sound;
        QSignalSpy soundSaid(&sound.core, &Core::pictureUnsupported);
        // Without a size line nothing is sent, even after playback has started.
        sound.handleAll({"Video: no video", "Starting playback..."});
        QCOMPARE(sound.core.engineState, esPlaying);
        QCOMPARE(soundSaid.size(), 0);
    }

    // The engine's words for a video output it could not open are said once per run.
    void pictureThatCannotBeShown_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("said");
        QTest::newRow("output") << QByteArray("Error opening/initializing the selected video_out (-vo) device.") << 1;
        QTest::newRow("driver") << QByteArray("FATAL: Cannot initialize video driver.") << 1;
        QTest::newRow("filters") << QByteArray("FATAL: Could not initialize video filters (-vf) or video output (-vo).")
                                 << 1;
        // Lines about a driver that failed before another one worked say nothing.
        QTest::newRow("a driver that failed before another worked")
            << QByteArray("[VO_XV] It seems there is no Xvideo support for your video card available.") << 0;
        QTest::newRow("a colour space retried") << QByteArray("Could not find matching colorspace - retrying with -vf scale...")
                                                << 0;
    }
    void pictureThatCannotBeShown()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, said);
        OutputFixture f;
        QSignalSpy spy(&f.core, &Core::pictureCannotBeShown);
        // The "x" line between keeps the second copy from being counted as a repeat, so its
        // handling shows the once-per-run rule.
        f.handleAll({line, "x", line});
        QCOMPARE(spy.size(), said);
        // These lines are logged whether or not they signal anything.
        QCOMPARE(f.log.Lines().first(), QString::fromLatin1(line));
    }

    // Which audio track plays: the answer to the question at the start of playback, and
    // the report after a switch, which a restart keeps.
    void currentAudioTrack_data()
    {
        // lines are handled in order. calls lists the host calls expected, current is the expected
        // currentAudioTrack, and chosen is the expected audioTrackId.
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("chosen");
        // The answer to the question sets the current track only. audioTrackId stays -1, because
        // only a switch report sets it.
        QTest::newRow("answer") << QList<QByteArray>{"ANS_switch_audio=1"} << QStringList{"current audio 1"} << 1 << -1;
        QTest::newRow("switched") << QList<QByteArray>{"ID_AUDIO_TRACK=2"} << QStringList{"current audio 2"} << 2 << 2;
        QTest::newRow("track 0") << QList<QByteArray>{"ID_AUDIO_TRACK=0"} << QStringList{"current audio 0"} << 0 << 0;
        // A negative answer means no audio: no call, and the current track stays -1.
        QTest::newRow("no audio") << QList<QByteArray>{"ANS_switch_audio=-2"} << QStringList{} << -1 << -1;
        // A switch report without a number changes nothing and makes no call.
        QTest::newRow("no number") << QList<QByteArray>{"ID_AUDIO_TRACK=x"} << QStringList{} << -1 << -1;
    }
    void currentAudioTrack()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, calls);
        QFETCH(int, current);
        QFETCH(int, chosen);
        OutputFixture f;
        f.handleAll(lines);
        QCOMPARE(f.host.calls, calls);
        QCOMPARE(f.core.currentAudioTrack, current);
        QCOMPARE(f.core.audioTrackId, chosen);
    }

    // What the engine's words say about a failure to open the media.
    void failureLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("failure");
        // Each row maps one engine line to the failure it shows. A line that shows no failure maps
        // to EngineFailure::None.
        QTest::newRow("missing file") << QByteArray("File not found: '/home/ann/gone.avi'")
                                      << int(EngineFailure::FileNotFound);
        QTest::newRow("refused") << QByteArray("[tcp @ 0x7f10fd098bc0]Connection to tcp://127.0.0.1:9 failed: Connection refused")
                                 << int(EngineFailure::NetworkError);
        QTest::newRow("unknown host") << QByteArray("[tcp @ 0x7f4f]Failed to resolve hostname nowhere.invalid: Name or service not known")
                                      << int(EngineFailure::NetworkError);
        // Failing to open an address with a scheme is a network error. The same words for a local
        // path, in the next row, are not a failure.
        QTest::newRow("address not opened") << QByteArray("Failed to open http://host/x.avi.")
                                            << int(EngineFailure::NetworkError);
        QTest::newRow("file not opened") << QByteArray("Failed to open /home/ann/x.avi.") << int(EngineFailure::None);
        QTest::newRow("not found on the server") << QByteArray("Server returned 404: Not Found")
                                                 << int(EngineFailure::NotFound);
        QTest::newRow("not found, the other network layer")
            << QByteArray("[http @ 0x7f874da98bc0]HTTP error 404 File not found") << int(EngineFailure::NotFound);
        QTest::newRow("forbidden") << QByteArray("Server returned 403:Forbidden") << int(EngineFailure::ServerRefused);
        QTest::newRow("gone") << QByteArray("Server returned 410: Gone") << int(EngineFailure::ServerRefused);
        QTest::newRow("server failure") << QByteArray("[http @ 0x55]HTTP error 500 Internal Server Error")
                                        << int(EngineFailure::ServerRefused);
        // Asked first for IPv6; the address is then found over IPv4.
        QTest::newRow("no IPv6 address") << QByteArray("Couldn't resolve name for AF_INET6: 127.0.0.1")
                                         << int(EngineFailure::None);
        QTest::newRow("no address at all") << QByteArray("Couldn't resolve name for AF_INET: nowhere.invalid")
                                           << int(EngineFailure::NetworkError);
        // A refused connection to the sound server is not about the media.
        QTest::newRow("sound server, not the media") << QByteArray("Failed to connect to context: Connection refused")
                                                     << int(EngineFailure::None);
        QTest::newRow("playing") << QByteArray("Starting playback...") << int(EngineFailure::None);
        // The words inside a file name on a "Playing" line are not read as a failure.
        QTest::newRow("file name only") << QByteArray("Playing File not found.avi.") << int(EngineFailure::None);
    }
    void failureLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, failure);
        // FailureShownBy is called directly and needs no controller.
        QCOMPARE(int(FailureShownBy(line)), failure);
    }

    void videoSize_data()
    {
        QTest::addColumn<QByteArray>("line");
        // 0 means the line is not taken: a fresh controller's width and height are 0, and they
        // stay so.
        QTest::addColumn<int>("width");   // 0: not matched
        QTest::addColumn<int>("height");
        QTest::newRow("engine's form") << QByteArray("VO: [x11] 320x240 => 320x240 Planar YV12 ") << 320 << 240;
        QTest::newRow("scaled") << QByteArray("VO: [xv] 320x240 => 640x352 Planar YV12") << 640 << 352;
        // The accepted range is 16 to 4095 on each side. 15 and 4096, two rows below, are
        // rejected.
        QTest::newRow("smallest") << QByteArray("VO: [x11] 16x16 => 16x16 BGRA") << 16 << 16;
        QTest::newRow("largest") << QByteArray("VO: [x11] 4095x4095 => 4095x4095 BGRA") << 4095 << 4095;
        QTest::newRow("width 15") << QByteArray("VO: [x11] 15x240 => 15x240 Planar YV12") << 0 << 0;
        QTest::newRow("height 4096") << QByteArray("VO: [x11] 320x4096 => 320x4096 Planar YV12") << 0 << 0;
        // Some text must follow the size after the arrow.
        QTest::newRow("nothing after the size") << QByteArray("VO: [x11] 320x240 => 320x240 ") << 0 << 0;
        QTest::newRow("no x") << QByteArray("VO: [x11] 320x240 => 320240 Planar") << 0 << 0;
        QTest::newRow("width not a number") << QByteArray("VO: [x11] 320x240 => abcx240 Planar") << 0 << 0;
        QTest::newRow("height not a number") << QByteArray("VO: [x11] 320x240 => 320x2a0 Planar") << 0 << 0;
        // A height of six digits is rejected, even though the number parses.
        QTest::newRow("height of six digits") << QByteArray("VO: [x11] 320x240 => 320x240000 Planar") << 0 << 0;
        QTest::newRow("no arrow") << QByteArray("VO: [x11] 320x240 -> 320x240 Planar") << 0 << 0;
        QTest::newRow("other start") << QByteArray("VDec: vo config request - 320 x 240 (preferred colorspace: "
                                                   "Planar YV12)")
                                     << 0 << 0;
        // The line must start with exactly "VO: ".
        QTest::newRow("lower case") << QByteArray("vo: [x11] 320x240 => 320x240 Planar YV12") << 0 << 0;
    }
    void videoSize()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, width);
        QFETCH(int, height);
        OutputFixture f;
        f.handle(line);
        QCOMPARE(f.core.videoWidth, width);
        QCOMPARE(f.core.videoHeight, height);
        // A taken size lays out the window, reports the new state and moves the controller to
        // esPlaying. A rejected one keeps esOpening and makes no calls.
        if (width > 0) {
            QCOMPARE(f.core.engineState, esPlaying);
            QCOMPARE(f.host.calls, (QStringList{QStringLiteral("layout %1x%2").arg(width).arg(height), "state 3"}));
        } else {
            QCOMPARE(f.core.engineState, esOpening);
            QCOMPARE(f.host.calls, QStringList{});
        }
        // Size lines are logged whether they are taken or not.
        QCOMPARE(f.log.LineCount(), 1);   // logged either way
    }

    // The engine prints the size line twice: the second is a repeat and does nothing.
    void sizeLineTwiceActsOnce()
    {
        OutputFixture f;
        f.handleAll({"VO: [x11] 320x240 => 320x240 Planar YV12 ", "VO: [x11] 320x240 => 320x240 Planar YV12 "});
        // The second identical size line makes no further call.
        QCOMPARE(f.host.calls, (QStringList{"layout 320x240", "state 3"}));
    }

    void startOfPlayback_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("hasVideo");
        QTest::addColumn<int>("state");
        // When the engine says there is no video, the start line lays out at 0x0, sets the state
        // and moves to esPlaying.
        QTest::newRow("sound only") << QList<QByteArray>{"Video: no video", "Starting playback..."}
                                    << QStringList{"layout 0x0", "state 3"} << false << int(esPlaying);
        // With video expected, the start line lays out at 0x0 but keeps esOpening. Playing waits
        // for the size line.
        QTest::newRow("video starts at its size line") << QList<QByteArray>{"Starting playback..."}
                                                       << QStringList{"layout 0x0"} << true << int(esOpening);
        // A trailing blank still matches, and hasVideo turns false even before the start line.
        QTest::newRow("no video alone") << QList<QByteArray>{"Video: no video "} << QStringList{} << false
                                        << int(esOpening);
        // Text that is only close, with an extra mark or without the dots, matches neither line.
        QTest::newRow("exact text only") << QList<QByteArray>{"Video: no video!", "Starting playback"}
                                         << QStringList{} << true << int(esOpening);
        // With the size already known, the start line lays out again at that size and adds no
        // second state call.
        QTest::newRow("size then start") << QList<QByteArray>{"VO: [x11] 320x240 => 320x240 Planar YV12 ",
                                                              "Starting playback..."}
                                         << QStringList{"layout 320x240", "state 3", "layout 320x240"} << true
                                         << int(esPlaying);
    }
    void startOfPlayback()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, calls);
        QFETCH(bool, hasVideo);
        QFETCH(int, state);
        OutputFixture f;
        f.handleAll(lines);
        QCOMPARE(f.host.calls, calls);
        QCOMPARE(f.core.hasVideo, hasVideo);
        QCOMPARE(int(f.core.engineState), state);
        // Every line in these rows is logged.
        QCOMPARE(f.log.LineCount(), lines.size());
    }

    void length_data()
    {
        QTest::addColumn<QByteArray>("line");
        // An empty duration means the line is rejected and durationText keeps the preset 7:07:07.
        QTest::addColumn<QString>("duration");   // empty: unchanged
        QTest::newRow("5400.00") << QByteArray("ID_LENGTH=5400.00") << "1:30:00";
        QTest::newRow("3.00") << QByteArray("ID_LENGTH=3.00") << "0:00:03";
        QTest::newRow("whole") << QByteArray("ID_LENGTH=61") << "0:01:01";
        // Halves round to even: 2.5 gives 2 and 3.5 gives 4.
        QTest::newRow("half rounds to even, down") << QByteArray("ID_LENGTH=2.50") << "0:00:02";
        QTest::newRow("half rounds to even, up") << QByteArray("ID_LENGTH=3.50") << "0:00:04";
        // 59.5 rounds to 60 seconds, which carries into the minutes as 0:01:00.
        QTest::newRow("59.5 to a minute") << QByteArray("ID_LENGTH=59.5") << "0:01:00";
        QTest::newRow("below half") << QByteArray("ID_LENGTH=0.49") << "0:00:00";
        QTest::newRow("above half") << QByteArray("ID_LENGTH=0.51") << "0:00:01";
        // Only ten characters are read, "1234567890" seconds: 342935 hours with 1890 seconds left
        // over, which is 31 minutes and 30 seconds.
        QTest::newRow("ten characters read") << QByteArray("ID_LENGTH=123456789012.5") << "342935:31:30";
        // A negative length shows as 0:00:00.
        QTest::newRow("negative") << QByteArray("ID_LENGTH=-3.00") << "0:00:00";
        // A comma, letters, nothing, infinity and NaN are all rejected.
        QTest::newRow("comma") << QByteArray("ID_LENGTH=5,5") << "";
        QTest::newRow("letters") << QByteArray("ID_LENGTH=abc") << "";
        QTest::newRow("nothing") << QByteArray("ID_LENGTH=") << "";
        QTest::newRow("too large") << QByteArray("ID_LENGTH=1e999") << "";
        QTest::newRow("not a number") << QByteArray("ID_LENGTH=nan") << "";
    }
    void length()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, duration);
        OutputFixture f;
        // A preset the tests never produce, so a rejected line visibly keeps it.
        f.core.durationText = QStringLiteral("7:07:07");
        f.handle(line);
        QCOMPARE(f.core.durationText, duration.isEmpty() ? QStringLiteral("7:07:07") : duration);
        // The length line is logged and calls nothing.
        QCOMPARE(f.log.Lines(), QStringList{QString::fromLatin1(line)});
        QCOMPARE(f.host.calls, QStringList{});
    }

    // Whatever the engine writes, nothing throws and no report changes by accident.
    void malformedLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("A: alone") << QByteArray("A:");
        QTest::newRow("escape only") << QByteArray("\x1b[J");
        QTest::newRow("VO bare") << QByteArray("VO: [");
        QTest::newRow("VO arrow at the end") << QByteArray("VO: [x11] => ");
        QTest::newRow("VO arrow then x") << QByteArray("VO: [ => x y");
        QTest::newRow("VO huge numbers") << QByteArray("VO: [x11] 1x1 => 99999999999999999999x99999 P");
        QTest::newRow("VO negative") << QByteArray("VO: [x11] 1x1 => -320x-240 P");
        QTest::newRow("length word") << QByteArray("ID_LENGTH");
        QTest::newRow("cache word") << QByteArray("Cache fill:");
        QTest::newRow("percent word") << QByteArray("ANS_PERCENT_POSITION");
        QTest::newRow("audio id bare") << QByteArray("ID_AUDIO_ID=");
        QTest::newRow("binary") << QByteArray("\x01\x02\xff\xfe\x80 VO: [ \xc3");
        QTest::newRow("invalid UTF-8") << QByteArray("Playing \xff\xfe\xfd.avi.");
        // 200000 bytes go straight to HandleEngineLine, past the splitter, so this line is not cut
        // to the bound.
        QTest::newRow("long") << QByteArray(200000, 'x');
        QTest::newRow("long blanks") << QByteArray(200000, ' ');
    }
    void malformedLines()
    {
        QFETCH(QByteArray, line);
        OutputFixture f;
        // Nonzero positions make an accidental reset to 0 or -1 visible in the Reports comparison.
        f.core.secondsPosition = 5;
        f.core.percentPosition = 6;
        const Reports before(f.core);
        f.handle(line);
        QVERIFY(Reports(f.core) == before);
        QCOMPARE(f.host.calls, QStringList{});
        // Each of these lines is logged once, like any other line.
        QCOMPARE(f.log.LineCount(), 1);   // each is logged once, as any other line
    }
    // A line without an end: its start is kept and handled once the line ends, the rest
    // is dropped and the log says so once; the pending text never outgrows the bound.
    void endlessLineKeepsItsStart_data()
    {
        // chunkSize is the size of the pieces fed. onlyNewBytes chooses whether SplitOutputLines
        // is told how many bytes are new or is called with pending alone.
        QTest::addColumn<int>("chunkSize");
        QTest::addColumn<bool>("onlyNewBytes");
        QTest::newRow("reader's chunks") << 1024 << true;
        QTest::newRow("odd chunks, whole text scanned") << 4093 << false;
        QTest::newRow("one chunk") << 8 * 1024 * 1024 << true;
    }
    void endlessLineKeepsItsStart()
    {
        QFETCH(int, chunkSize);
        QFETCH(bool, onlyNewBytes);
        // Eight mebibytes with no line end, far beyond the kept start.
        constexpr qsizetype kTotal = 8 * 1024 * 1024;
        QByteArray endless(kTotal, 'x');
        // Every seventh byte gets a letter cycling through the alphabet, so a kept piece from the
        // wrong place would not equal the start.
        for (qsizetype i = 0; i < kTotal; i += 7)
            endless[i] = char('a' + i % 26);   // so a wrong part of it cannot pass for its start
        OutputFixture f;
        // Three X lines before the long line leave a run open, which the long line must close
        // before its note is written.
        f.handleAll({"X", "X", "X"});
        QByteArray pending;
        qsizetype largest = 0;
        for (qsizetype at = 0; at < kTotal; at += chunkSize) {
            const QByteArray chunk = endless.mid(at, chunkSize);
            pending.append(chunk);
            if (onlyNewBytes)
                f.core.SplitOutputLines(pending, chunk.size());
            else
                f.core.SplitOutputLines(pending);
            // The largest pending seen after any split, checked against the bound below.
            largest = std::max(largest, pending.size());
        }
        // Pending may hold at most the kept start plus the newest chunk, before that chunk is cut
        // away.
        QVERIFY2(largest <= Core::kLongestLine + chunkSize, qPrintable(QString::number(largest)));
        // After every split, pending is cut back to exactly the kept start.
        QCOMPARE(pending.size(), Core::kLongestLine);
        const QString note = cutLineNote();
        // The repeats before it are told first, the note once, the line only at its end.
        QCOMPARE(f.log.Lines(), (QStringList{"X", "(last message repeated 2 times)", note}));

        // The line feed ends the long line, the status line ending in CR reports position 3, and
        // "next" is logged.
        const QByteArray rest = "\nA:   3.0 V:   3.0\rnext\n";
        pending.append(rest);
        f.core.SplitOutputLines(pending, rest.size());
        QCOMPARE(pending, QByteArray());
        const QStringList expected{"X", "(last message repeated 2 times)", note,
                                   QString::fromLatin1(endless.left(Core::kLongestLine)), "next"};
        QCOMPARE(f.log.Lines(), expected);
        QCOMPARE(f.core.secondsPosition, 3);
    }

    // A line of exactly the bound is whole; one byte more is cut and said so.
    void lineAtTheBound_data()
    {
        // A line exactly at the bound, and one byte longer.
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<bool>("cut");
        QTest::newRow("at the bound") << Core::kLongestLine << false;
        QTest::newRow("one more") << Core::kLongestLine + 1 << true;
    }
    void lineAtTheBound()
    {
        QFETCH(qsizetype, length);
        QFETCH(bool, cut);
        OutputFixture f;
        const QByteArray line(length, 'y');
        // The line arrives in two chunks split at 1000 bytes and is ended by a line feed. "z"
        // shows that handling goes on normally after it.
        QCOMPARE(f.feed({line.left(1000), line.mid(1000) + "\nz\n"}), QByteArray());
        QStringList expected{QString(Core::kLongestLine, QLatin1Char('y')), "z"};
        if (cut)
            expected.prepend(cutLineNote());
        QCOMPARE(f.log.Lines(), expected);
    }

    // An engine that writes line after distinct line fills the log only up to its limits:
    // the oldest lines go, the first line counts them, the newest stay, and the repeat
    // compression goes on working.
    void logKeepsTheNewestLines_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("lineLength");
        // Many short lines hit the line limit, and a few long lines hit the character limit.
        QTest::newRow("many short lines") << 3 * LogMemo::kMostLines + 17 << 20;
        QTest::newRow("few long lines") << 400 << 40000;
    }
    void logKeepsTheNewestLines()
    {
        QFETCH(int, lineCount);
        QFETCH(int, lineLength);
        OutputFixture f;
        QByteArray output;
        for (int i = 0; i < lineCount; ++i)
            output += QByteArray::number(i).leftJustified(lineLength, '.') + '\n';
        QCOMPARE(f.feed({output}), QByteArray());
        // X, X, X, Y after the flood show that compression still works next to dropping.
        for (const QByteArray &line : QList<QByteArray>{"X", "X", "X", "Y"})
            f.core.HandleEngineLine(line);

        const QStringList &lines = f.log.Lines();
        QVERIFY(lines.size() <= LogMemo::kMostLines);
        qsizetype characters = 0;
        for (const QString &line : lines)
            characters += line.size();
        QVERIFY(characters <= LogMemo::kMostCharacters);
        // The last three lines are X, the repeat note and Y.
        QCOMPARE(lines.mid(lines.size() - 3), (QStringList{"X", "(last message repeated 2 times)", "Y"}));
        // Every engine line is either still there or counted as dropped, and the ones
        // still there are the newest, in order.
        const qint64 dropped = f.log.DroppedLines();
        QVERIFY(dropped > 0);
        QCOMPARE(lines.first(), QStringLiteral("(%1 older lines were dropped)").arg(dropped));
        // The log holds lineCount numbered lines plus X, the note and Y. Every one of them is
        // either kept, the dropped note aside, or counted as dropped.
        QCOMPARE(dropped + lines.size() - 1, qint64(lineCount) + 3);
        QCOMPARE(lines.at(1), QString::fromLatin1(QByteArray::number(dropped).leftJustified(lineLength, '.')));
        // The newest numbered line sits just before X, the note and Y.
        QCOMPARE(lines.at(lines.size() - 4),
                 QString::fromLatin1(QByteArray::number(lineCount - 1).leftJustified(lineLength, '.')));
    }

    // The buffering lines replace the last log line also right after a drop, and a new
    // run's log starts whole again.
    void logLimitsAndTheLastLine()
    {
        LogMemo log;
        // At most 8 lines and 1000 characters.
        log.SetLimits(8, 1000);
        for (int i = 0; i < 9; ++i)
            log.Append(QString::number(i));
        // After nine appends, four lines are dropped and the note heads six lines, fewer than the
        // limit of 8.
        QCOMPARE(log.Lines(), (QStringList{"(4 older lines were dropped)", "4", "5", "6", "7", "8"}));
        // Replaces "8", the last line, right after the drop.
        log.ReplaceLastLine(QStringLiteral("Cache fill: 5%"));
        QCOMPARE(log.LastLine(), QStringLiteral("Cache fill: 5%"));
        for (int i = 9; i < 12; ++i)
            log.Append(QString::number(i));
        // Three more appends drop 4, 5 and 6, making seven dropped. The replaced line stays where
        // it was.
        QCOMPARE(log.Lines(), (QStringList{"(7 older lines were dropped)", "7", "Cache fill: 5%", "9", "10", "11"}));
        // A line of 2000 characters exceeds the 1000 limit on its own. It is kept, and every older
        // line goes.
        log.Append(QString(2000, QLatin1Char('w')));
        QCOMPARE(log.LastLine().size(), 2000);   // the newest line stays, however long
        // Twelve dropped: the seven before, plus 7, the cache line, 9, 10 and 11.
        QCOMPARE(log.Lines().first(), QStringLiteral("(12 older lines were dropped)"));
        // Clear empties the log and resets the dropped count for the next run.
        log.Clear();
        log.Append(QStringLiteral("command line:"));
        QCOMPARE(log.Lines(), QStringList{"command line:"});
        QCOMPARE(log.DroppedLines(), 0);
    }

    // The note about dropped lines is part of what the limits bound: after every append
    // the log is within them, except for the newest line alone when it is larger.
    void logNoteCountsTowardsTheLimits()
    {
        LogMemo log;
        // The line limit is far off, so the 100-character limit decides what is kept.
        log.SetLimits(1000, 100);
        for (int i = 0; i < 200; ++i) {
            // Lines of five identical digits, so the text of the note has to fit in the same 100
            // characters.
            log.Append(QString::number(i % 10).repeated(5));
            qsizetype characters = 0;
            for (const QString &line : log.Lines())
                characters += line.size();
            // Checked after every append, including those that first write or later rewrite the
            // note. The whole text is printed on failure.
            QVERIFY2(characters <= 100, qPrintable(log.Text()));
        }
        QVERIFY(log.DroppedLines() > 0);
        QCOMPARE(log.Lines().first(), QStringLiteral("(%1 older lines were dropped)").arg(log.DroppedLines()));
    }
};

// A test main without a GUI application, because the main window is replaced by the recording
// host.
QTEST_GUILESS_MAIN(EngineOutputTest)
#include "tst_engineoutput.moc"
