// The video player scene in the movie host control, playing media made with ffmpeg over
// loopback HTTP and from local files with the real media stack: the command variables,
// the position fields, the fit modes, the commands it sends, the loaded percentage.
#include <QFile>
#include <QGuiApplication>
#include <QStyleHints>
#include <QImage>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "common/LoopbackHttpServer.h"
#include "common/TestMedia.h"
#include "common/TestSupport.h"
#include "engine/EngineCommandLine.h"
#include "flash/MovieFiles.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/ProgressiveStream.h"

namespace {

// Milliseconds, the ceiling for every QTRY wait and for the scene to appear in load; a QTRY macro
// returns as soon as its condition holds, so the large value only lengthens a failing run.
constexpr int kLong = 60000; // generous: the machine is shared and decodes in software

// ffmpeg input arguments: two lavfi sources, a 640x360 test pattern at 25 frames a second and a
// 440 Hz tone, each 10 s long. Every file made from them is therefore 10 s long, which is where
// the " / 0:00:10" fields and the 10000 ms duration checked below come from.
QStringList testPicture()
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=640x360:rate=25:duration=10"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=10")};
}

// Output codec arguments shared by both FLV files: flv1 video at quality 6 and mp3 sound at 64
// kbit/s, so the two files differ only in their -flvflags.
QStringList flvCodecs()
{
    return {QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-q:v"), QStringLiteral("6"),
            QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
            QStringLiteral("64k")};
}

// 640x360, 10 s, flv1 + mp3, with the length and a keyframe index in its metadata.
QString IndexedFlv()
{
    // add_keyframe_index makes the FLV muxer write keyframe positions into the file's metadata;
    // initTestCase treats an empty returned path as a failure to make the file.
    return TestMedia::Make(QStringLiteral("player-indexed.flv"),
                           testPicture() + flvCodecs()
                               + QStringList{QStringLiteral("-flvflags"), QStringLiteral("add_keyframe_index")});
}

// The same without any metadata: no length, no index.
QString PlainFlv()
{
    // no_metadata leaves the scene to learn the length from the stream itself;
    // loadedPercentGrowsOnASlowServer expects the length and pctlbl to read NaN until the whole
    // file has arrived.
    return TestMedia::Make(QStringLiteral("player-plain.flv"),
                           testPicture() + flvCodecs()
                               + QStringList{QStringLiteral("-flvflags"), QStringLiteral("no_metadata")});
}

// 640x360, 10 s, h264 + aac, index at the front as web video has it.
QString Mp4()
{
    // +faststart moves the MP4 index to the front of the file, so playback can start on the bytes
    // that arrive first instead of waiting for the end.
    return TestMedia::Make(QStringLiteral("player.mp4"),
                           testPicture()
                               + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                             QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                                             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                             QStringLiteral("-c:a"), QStringLiteral("aac"),
                                             QStringLiteral("-movflags"), QStringLiteral("+faststart")});
}

// Returns an empty array when the file cannot be opened, so the caller's size check fails instead
// of the test going on with nothing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class Source { Http, LocalPath, FileUrl };

} // namespace

// Every test gets a new temporary folder, server, control and spy from init, and cleanup deletes
// them, so no state passes from one test to the next; the private helpers reach the scene through
// the control the way the host does.
class TestPlayerScene : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void timeFormat_data();
    void timeFormat();
    void fitModes_data();
    void fitModes();
    void clicksOpenAndCloseFullscreen();
    void doubleClickSwitchesOnce_data();
    void doubleClickSwitchesOnce();
    void automaticFitFollowsThePicture();

    void playsToTheEndOnce_data();
    void playsToTheEndOnce();
    void playurlRestartsWithoutSecondDownload();
    void pauseAndResume();
    void twoPausesWithinOneFrameActOnce();
    void seeksLandWhereAsked_data();
    void seeksLandWhereAsked();
    void endIsRecognisedAfterSeeksAndPauses_data();
    void endIsRecognisedAfterSeeksAndPauses();
    void volumeZeroMutes();
    void stopClosesAndNeverEnds();
    void idleSceneRunsNoClockYetTakesCommands();
    void playurlStartsTheFrameClock();
    void loadedPercentGrowsOnASlowServer_data();
    void loadedPercentGrowsOnASlowServer();
    void unplayableAddressIsReportedOnce_data();
    void unplayableAddressIsReportedOnce();

private:
    void load(const QString &address);
    // Reads and writes go through the control's host-facing GetVariable and SetVariable. Command
    // variables such as cmdPause are written here, and the scene sets them back to an idle value
    // once it has taken them: "0" for cmdPause and cmdStop, the empty text for the others.
    QString var(const QString &name) const { return control->GetVariable(name); }
    void set(const QString &name, const QString &value) { control->SetVariable(name, value); }
    QQuickItem *scene() const { return control->scene(); }
    QObject *mediaPlayer() const;
    // -1 while no scene exists, so waits on position() > x stay false until a scene has loaded.
    double position() const { return scene() ? scene()->property("position").toDouble() : -1; }
    // The media player's own position, given in milliseconds and turned into seconds; after an FLV
    // seek it trails the scene's position (see seeksLandWhereAsked).
    double playerPosition() const { return mediaPlayer()->property("position").toDouble() / 1000; }
    int endCount() const;
    void waitFrames(int frames);
    bool frameClockRuns() const;
    void waitUntilPlayingPast(double seconds);
    QString serve(const QString &path, const QString &file, const QByteArray &type);
    double colouredShare() const;

    QTemporaryDir *folder = nullptr;
    LoopbackHttpServer *server = nullptr;
    TShockwaveFlashEx *control = nullptr;
    // Records each fsCommand the control emits as a (command, argument) list; endCount and the
    // fullscreen and error tests read it.
    QSignalSpy *commands = nullptr;
    // Path of the scene file written into folder by init; load hands it to setMovie.
    QString scenePath;
};

// Runs once before all tests; the three media files are made here, and the registration call comes
// before any scene is loaded.
void TestPlayerScene::initTestCase()
{
    RegisterPlayerSceneTypes();
    // Made once, before any deadline runs.
    QVERIFY(!IndexedFlv().isEmpty());
    QVERIFY(!PlainFlv().isEmpty());
    QVERIFY(!Mp4().isEmpty());
}

// Runs before each test; the 480 x 337 control size is the "wide" stage that the fit expectations
// below are computed for.
void TestPlayerScene::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    // The scene as the program writes it out of its resources and loads it by path.
    scenePath = WriteMovie(QStringLiteral(":/movies/player.qml"), folder->path() + QLatin1Char('/'),
                           QStringLiteral("player.qml"));
    QVERIFY(!scenePath.isEmpty());
    server = new LoopbackHttpServer;
    QVERIFY(server->isListening());
    control = new TShockwaveFlashEx;
    control->resize(480, 337);
    control->show();
    // The window must be exposed before mouse clicks reach it and before grabFramebuffer can
    // return a picture.
    QVERIFY(QTest::qWaitForWindowExposed(control));
    // Made after the control exists and before anything is loaded, so commands->size() counts only
    // what the scene says during this test.
    commands = new QSignalSpy(control, &TShockwaveFlashEx::fsCommand);
}

// Deletes in the reverse order of init: the spy before the control it watches, and the folder
// holding the scene file last.
void TestPlayerScene::cleanup()
{
    delete commands;
    commands = nullptr;
    delete control;
    control = nullptr;
    delete server;
    server = nullptr;
    delete folder;
    folder = nullptr;
}

void TestPlayerScene::load(const QString &address)
{
    // The address is percent-encoded into the single url=... pair, so "/media/clip?id=1" keeps its
    // "?" and "=" instead of breaking the pair. An empty address gives "url=", which loads the
    // scene with no stream.
    control->setFlashVars(QStringLiteral("url=") + QString::fromLatin1(QUrl::toPercentEncoding(address)));
    control->setMovie(scenePath);
    // The scene need not exist as soon as setMovie returns, so this waits for it and then expects
    // the control's ready state of 4.
    QTRY_VERIFY_WITH_TIMEOUT(scene() != nullptr, kLong);
    QCOMPARE(control->ReadyState(), 4);
}

QObject *TestPlayerScene::mediaPlayer() const
{
    // Found by object name under the scene; null while there is no scene.
    return scene() ? scene()->findChild<QObject *>(QStringLiteral("mediaPlayer")) : nullptr;
}

// Counts "end" commands, but returns -1 as soon as one carries an argument other than "true". A
// comparison with 0 or 1 therefore fails on a malformed end as well as on a missing or repeated
// one. For example, [("end","true"), ("end","false")] gives -1, not 2.
int TestPlayerScene::endCount() const
{
    int count = 0;
    for (const QList<QVariant> &call : *commands)
        if (call.at(0).toString() == QLatin1String("end")) {
            ++count;
            if (call.at(1).toString() != QLatin1String("true"))
                return -1;
        }
    return count;
}

// Lets the scene's frame clock run at least `frames` frames (it runs while a stream is
// open).
void TestPlayerScene::waitFrames(int frames)
{
    // Fails at once if the clock stands, since the counter would then never move; otherwise waits
    // until the scene's frames counter has grown by at least frames from where it was.
    QVERIFY(frameClockRuns());
    const int from = scene()->property("frames").toInt();
    QTRY_VERIFY_WITH_TIMEOUT(scene()->property("frames").toInt() >= from + frames, kLong);
}

bool TestPlayerScene::frameClockRuns() const
{
    // False when there is no scene or no child named frameClock, as well as when its running
    // property is false.
    QObject *clock = scene() ? scene()->findChild<QObject *>(QStringLiteral("frameClock")) : nullptr;
    return clock && clock->property("running").toBool();
}

void TestPlayerScene::waitUntilPlayingPast(double seconds)
{
    // The position must pass seconds, and then the status text must read "playing"; the two are
    // awaited in turn, each with the full timeout.
    QTRY_VERIFY_WITH_TIMEOUT(position() > seconds, kLong);
    QTRY_COMPARE_WITH_TIMEOUT(scene()->property("playStatus").toString(), QStringLiteral("playing"), kLong);
}

QString TestPlayerScene::serve(const QString &path, const QString &file, const QByteArray &type)
{
    // Registers the file under path on the loopback server and returns the full address to load,
    // so requestCount later tells how many times it was fetched.
    server->serve(path, HttpResponse::file(file, type));
    return server->url(path);
}

// The share of the control's pixels that are clearly coloured (far from grey).
double TestPlayerScene::colouredShare() const
{
    // Samples every eighth pixel across and down, e.g. 60 x 43 = 2580 points on the 480 x 337
    // control. A point counts as coloured when its largest and smallest channels differ by more
    // than 60, so grey or black (spread 0) never counts and pure red (spread 255) does. A null
    // grab gives 0, which keeps the caller's wait going.
    const QImage picture = control->grabFramebuffer();
    if (picture.isNull())
        return 0;
    int coloured = 0;
    int counted = 0;
    for (int y = 0; y < picture.height(); y += 8)
        for (int x = 0; x < picture.width(); x += 8) {
            const QColor c = picture.pixelColor(x, y);
            const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            coloured += spread > 60 ? 1 : 0;
            ++counted;
        }
    return double(coloured) / counted;
}

// ---------------------------------------------------------------- the time field

void TestPlayerScene::timeFormat_data()
{
    // Rounding to whole seconds comes before splitting: 59.5 becomes 60, shown as 0:01:00, and
    // 61.4 becomes 61; 3725 s is 1 h 2 min 5 s. Hours are not padded (1:02:05, 10:00:00), and an
    // unknown time gives NaN in all three parts.
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0 << QStringLiteral("0:00:00");
    QTest::newRow("rounded up") << 59.5 << QStringLiteral("0:01:00");
    QTest::newRow("rounded down") << 61.4 << QStringLiteral("0:01:01");
    QTest::newRow("over an hour") << 3725.0 << QStringLiteral("1:02:05");
    QTest::newRow("two hours") << 7200.0 << QStringLiteral("2:00:00");
    QTest::newRow("ten hours") << 36000.0 << QStringLiteral("10:00:00");
    QTest::newRow("unknown") << qQNaN() << QStringLiteral("NaN:NaN:NaN");
}

// The scene writes times as the engine's status line does.
void TestPlayerScene::timeFormat()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);

    // An idle scene is enough, since only its formatSeconds function is called.
    load(QString());
    QVariant written;
    // formatSeconds is a scene function called by name with a QVariant argument; invokeMethod
    // returns false if the scene has no such function.
    QVERIFY(QMetaObject::invokeMethod(scene(), "formatSeconds", Q_RETURN_ARG(QVariant, written),
                                      Q_ARG(QVariant, seconds)));
    QCOMPARE(written.toString(), text);
    // The engine's FormatSeconds takes whole seconds, so it is compared only for numbers, rounded
    // with qRound64; the NaN row has no whole-second form.
    if (!qIsNaN(seconds))
        QCOMPARE(written.toString(), FormatSeconds(qRound64(seconds)));
}

// ---------------------------------------------------------------- the picture

void TestPlayerScene::fitModes_data()
{
    // On 480 x 337, the automatic 4:3 area is 337 * 4 / 3 = 449.333 wide and sits (480 - 449.333)
    // / 2 = 15.333 from the left. cmdsn gives 480 x 270 at (337 - 270) / 2 = 33.5. cmdft fills the
    // width at 4:3, 480 x 360, so it starts 11.5 above the top and spills past both edges. On 300
    // x 500, automatic gives 300 x 225 at 137.5 and cmdsn gives 300 x 168.75 at 165.625.
    QTest::addColumn<QSize>("stage");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QRectF>("area");

    // Wide stage: automatic keeps 4:3 at full height, centred across.
    QTest::newRow("auto, wide") << QSize(480, 337) << QString() << QRectF(15.333, 0, 449.333, 337);
    QTest::newRow("16:9, wide") << QSize(480, 337) << QStringLiteral("cmdsn") << QRectF(0, 33.5, 480, 270);
    QTest::newRow("4:3, wide") << QSize(480, 337) << QStringLiteral("cmdft") << QRectF(0, -11.5, 480, 360);
    QTest::newRow("back to auto") << QSize(480, 337) << QStringLiteral("cmdauto") << QRectF(15.333, 0, 449.333, 337);
    // Tall stage: automatic takes the full width, centred down.
    QTest::newRow("auto, tall") << QSize(300, 500) << QString() << QRectF(0, 137.5, 300, 225);
    QTest::newRow("16:9, tall") << QSize(300, 500) << QStringLiteral("cmdsn") << QRectF(0, 165.625, 300, 168.75);
    // Square: not wider than high, so width-bound.
    QTest::newRow("auto, square") << QSize(400, 400) << QString() << QRectF(0, 50, 400, 300);
}

void TestPlayerScene::fitModes()
{
    QFETCH(QSize, stage);
    QFETCH(QString, command);
    QFETCH(QRectF, area);

    load(QString()); // the picture's place does not depend on a stream
    // A new scene starts in automatic, so the "back to auto" row first switches to 4:3 and waits
    // for cmdft to be emptied, the sign that the scene took it; only then is cmdauto a real change
    // back.
    if (command == QLatin1String("cmdauto")) {
        set(QStringLiteral("cmdft"), QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(var(QStringLiteral("cmdft")), QString(), kLong);
    }
    // The stage is resized before the command, so the area must be recomputed for the new size as
    // well as for the command.
    control->resize(stage);
    if (!command.isEmpty()) {
        set(command, QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(var(command), QString(), kLong);
    }
    auto *video = scene()->findChild<QQuickItem *>(QStringLiteral("videoArea"));
    auto *background = scene()->findChild<QQuickItem *>(QStringLiteral("videoBackground"));
    QVERIFY(video && background);
    // The scene follows the control's size asynchronously; measuring before it matches would read
    // the old stage.
    QTRY_COMPARE_WITH_TIMEOUT(scene()->size(), QSizeF(stage), kLong);
    const QRectF measured(video->x(), video->y(), video->width(), video->height());
    // The 0.01 tolerance allows for the expected values being written to three decimals (15.333
    // for 15.3333...).
    const auto near = [](const QRectF &a, const QRectF &b) {
        return qAbs(a.x() - b.x()) < 0.01 && qAbs(a.y() - b.y()) < 0.01 && qAbs(a.width() - b.width()) < 0.01
               && qAbs(a.height() - b.height()) < 0.01;
    };
    QVERIFY2(near(measured, area), qPrintable(QStringLiteral("video at %1,%2 %3x%4")
                                                  .arg(measured.x()).arg(measured.y())
                                                  .arg(measured.width()).arg(measured.height())));
    // The background has to cover exactly the video area, compared without tolerance.
    QCOMPARE(QRectF(background->x(), background->y(), background->width(), background->height()), measured);
}

void TestPlayerScene::clicksOpenAndCloseFullscreen()
{
    load(QString());
    // The centre of the 480 x 337 control lies inside the automatic 4:3 area, which runs from x
    // 15.333 to 464.667.
    const QPoint middle = control->rect().center();
    QTest::mouseClick(control, Qt::LeftButton, {}, middle);
    // The first click on the picture asks to open fullscreen and the second to close it, each as
    // exactly one command with the argument "true".
    QTRY_COMPARE_WITH_TIMEOUT(commands->size(), 1, kLong);
    QCOMPARE(commands->at(0), (QList<QVariant>{QStringLiteral("openfs"), QStringLiteral("true")}));
    QTest::mouseClick(control, Qt::LeftButton, {}, middle);
    QTRY_COMPARE_WITH_TIMEOUT(commands->size(), 2, kLong);
    QCOMPARE(commands->at(1), (QList<QVariant>{QStringLiteral("closefs"), QStringLiteral("true")}));
    // Outside the picture (the bands beside the 4:3 area) nothing happens.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(3, middle.y()));
    // x 3 lies in the left band, which ends at 15.333. Waiting twice the double-click interval
    // gives any command held back until a double click is ruled out time to arrive, so the count
    // of 2 shows none came.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() * 2);
    QCOMPARE(commands->size(), 2);

    // The host's own state decides: switched to fullscreen by the host, the next click
    // asks to leave it.
    set(QStringLiteral("fullscreen"), QStringLiteral("true"));
    // Going by its own last command, the scene would send openfs next. The host's fullscreen =
    // true makes it send closefs instead.
    QTest::mouseClick(control, Qt::LeftButton, {}, middle);
    QTRY_COMPARE_WITH_TIMEOUT(commands->size(), 3, kLong);
    QCOMPARE(commands->at(2), (QList<QVariant>{QStringLiteral("closefs"), QStringLiteral("true")}));
}

void TestPlayerScene::doubleClickSwitchesOnce_data()
{
    QTest::addColumn<QPoint>("at");
    // 240,168 lies inside the automatic 4:3 area on the 480 x 337 stage; 3,168 lies in the left
    // band, where single clicks do nothing (clicksOpenAndCloseFullscreen).
    QTest::newRow("on the picture") << QPoint(240, 168);
    QTest::newRow("beside the picture") << QPoint(3, 168);
}

// A double click switches fullscreen once, wherever it is on the stage, as on the
// engine's picture.
void TestPlayerScene::doubleClickSwitchesOnce()
{
    QFETCH(QPoint, at);
    load(QString());
    // A double click also delivers clicks, so a count of one shows that, on the picture, they were
    // not each turned into an openfs or closefs as well.
    QTest::mouseDClick(control, Qt::LeftButton, {}, at);
    QTRY_COMPARE_WITH_TIMEOUT(commands->size(), 1, kLong);
    QCOMPARE(commands->at(0), (QList<QVariant>{QStringLiteral("openfs"), QStringLiteral("true")}));
    // Well past the double-click interval: still the one command.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() * 2);
    QCOMPARE(commands->size(), 1);
    // The second double click reverses the first, so the scene tracks its fullscreen state across
    // double clicks.
    QTest::mouseDClick(control, Qt::LeftButton, {}, at);
    QTRY_COMPARE_WITH_TIMEOUT(commands->size(), 2, kLong);
    QCOMPARE(commands->at(1), (QList<QVariant>{QStringLiteral("closefs"), QStringLiteral("true")}));
}

// Once the picture's own shape is known, automatic fills the stage as far as that shape
// allows: a 16:9 picture on a 480 x 337 stage is 480 wide, not 4:3 with bands.
void TestPlayerScene::automaticFitFollowsThePicture()
{
    // A 640x360 MP4 is 16:9, while an idle scene's automatic fit is 4:3 (fitModes), so the first
    // wait shows the switch once the picture's size is known.
    load(serve(QStringLiteral("/clip.mp4"), Mp4(), "video/mp4"));
    waitUntilPlayingPast(0.5);
    auto *video = scene()->findChild<QQuickItem *>(QStringLiteral("videoArea"));
    QVERIFY(video);
    const auto fitsAt = [video](const QRectF &area) {
        return qAbs(video->x() - area.x()) < 0.01 && qAbs(video->y() - area.y()) < 0.01
            && qAbs(video->width() - area.width()) < 0.01 && qAbs(video->height() - area.height()) < 0.01;
    };
    const auto shown = [video] {
        return QStringLiteral("%1,%2 %3x%4").arg(video->x()).arg(video->y()).arg(video->width()).arg(video->height());
    };
    // 480 x 337 gives 480 x 270 at 33.5, the same area cmdsn gives in fitModes.
    QTRY_VERIFY2_WITH_TIMEOUT(fitsAt(QRectF(0, 33.5, 480, 270)), qPrintable(shown()), kLong);
    // Taller than the picture: the full width, centred down.
    control->resize(300, 500);
    QTRY_VERIFY2_WITH_TIMEOUT(fitsAt(QRectF(0, 165.625, 300, 168.75)), qPrintable(shown()), kLong);
    // Wider than the picture: the full height, centred across.
    control->resize(900, 300);
    // 900 x 300 is wider than 16:9, so the height is 300, the width 300 * 16 / 9 = 533.333 and the
    // left edge 450 - 266.667 = 183.333.
    QTRY_VERIFY2_WITH_TIMEOUT(fitsAt(QRectF(900 / 2.0 - 300 * 8 / 9.0, 0, 300 * 16 / 9.0, 300)), qPrintable(shown()),
                              kLong);
}

// ---------------------------------------------------------------- playing

void TestPlayerScene::playsToTheEndOnce_data()
{
    // Local rows leave type empty, since no server answers them; each FLV file is played once over
    // HTTP and once in a local form.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("source");

    QTest::newRow("FLV with index over HTTP") << IndexedFlv() << QByteArray("video/x-flv") << int(Source::Http);
    QTest::newRow("FLV without metadata over HTTP") << PlainFlv() << QByteArray("video/x-flv") << int(Source::Http);
    QTest::newRow("MP4 over HTTP") << Mp4() << QByteArray("video/mp4") << int(Source::Http);
    QTest::newRow("local FLV path") << PlainFlv() << QByteArray() << int(Source::LocalPath);
    QTest::newRow("local FLV file address") << IndexedFlv() << QByteArray() << int(Source::FileUrl);
}

void TestPlayerScene::playsToTheEndOnce()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, type);
    QFETCH(int, source);

    QString address;
    // The HTTP path carries a query string, which load must keep intact through its
    // percent-encoding.
    if (source == int(Source::Http))
        address = serve(QStringLiteral("/media/clip?id=1"), file, type);
    else if (source == int(Source::LocalPath))
        address = file;
    else
        address = QUrl::fromLocalFile(file).toString();
    load(address);

    // Before the first position, the field shows its start text "00:00:00", with two-digit hours,
    // unlike the "0:00:00" that formatSeconds writes.
    QCOMPARE(var(QStringLiteral("controls.timelbl.text")), QStringLiteral("00:00:00"));
    waitUntilPlayingPast(2.0);
    // The fields follow the position; the whole file is in.
    const QRegularExpression time(QStringLiteral("^0:00:(\\d\\d) / 0:00:10$"));
    QTRY_VERIFY_WITH_TIMEOUT(time.match(var(QStringLiteral("controls.timelbl.text"))).hasMatch(), kLong);
    QTRY_COMPARE_WITH_TIMEOUT(var(QStringLiteral("controls.pctloadlbl.text")), QStringLiteral("100"), kLong);
    // pctlbl, which reads NaN while the length is unknown (loadedPercentGrowsOnASlowServer), must
    // reach 30 here.
    QTRY_VERIFY_WITH_TIMEOUT(var(QStringLiteral("controls.pctlbl.text")).toInt() >= 30, kLong);
    // The picture is on show: the test pattern's colours, not the black stage.
    QTRY_VERIFY_WITH_TIMEOUT(colouredShare() > 0.3, kLong);
    // The seconds captured from the field must be at least 2, matching the position already
    // passed.
    const QString at = var(QStringLiteral("controls.timelbl.text"));
    QVERIFY2(time.match(at).captured(1).toInt() >= 2, qPrintable(at));
    QCOMPARE(endCount(), 0);

    // The end leaves cmdStop at its idle "0", and the position has passed 9 of the 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(endCount(), 1, kLong);
    QCOMPARE(var(QStringLiteral("cmdStop")), QStringLiteral("0"));
    QVERIFY2(position() > 9.0, qPrintable(QString::number(position())));
    // Once only: after the end the scene rests (its clock stands), so nothing can send it again.
    QTRY_VERIFY_WITH_TIMEOUT(!frameClockRuns(), kLong);
    QCOMPARE(endCount(), 1);
    // The whole play, with no seek, needed a single HTTP request.
    if (source == int(Source::Http))
        QCOMPARE(server->requestCount(), 1);
}

void TestPlayerScene::playurlRestartsWithoutSecondDownload()
{
    const QString address = serve(QStringLiteral("/clip.flv"), IndexedFlv(), "video/x-flv");
    load(address);
    // As the host does right after loading: the same address again, at its start.
    control->SetVariable(QStringLiteral("url"), address);
    control->SetVariable(QStringLiteral("playurl"), address);
    QTRY_COMPARE_WITH_TIMEOUT(var(QStringLiteral("playurl")), QString(), kLong);
    waitUntilPlayingPast(3.0);

    set(QStringLiteral("playurl"), address);
    // The position dropping below 2 and then passing 2.5 shows a restart from the beginning that
    // plays on; a request count still at 1 shows the restart used the stream already fetched.
    QTRY_VERIFY_WITH_TIMEOUT(position() < 2.0, kLong);
    QTRY_VERIFY_WITH_TIMEOUT(position() > 2.5, kLong);
    QCOMPARE(var(QStringLiteral("playurl")), QString());
    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(endCount(), 0);

    // Another address replaces the stream.
    const QString other = serve(QStringLiteral("/other.mp4"), Mp4(), "video/mp4");
    set(QStringLiteral("playurl"), other);
    // A different address is fetched: the second request must be for /other.mp4.
    QTRY_COMPARE_WITH_TIMEOUT(server->requestCount(), 2, kLong);
    QCOMPARE(server->requests().last().path, QStringLiteral("/other.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(position() < 1.0, kLong);
    QTRY_VERIFY_WITH_TIMEOUT(position() > 1.0, kLong);
    // The duration is the MP4's 10 s in milliseconds, so the player now holds the new stream.
    QCOMPARE(mediaPlayer()->property("duration").toLongLong(), 10000);
}

void TestPlayerScene::pauseAndResume()
{
    load(serve(QStringLiteral("/clip.flv"), IndexedFlv(), "video/x-flv"));
    waitUntilPlayingPast(1.0);

    set(QStringLiteral("cmdPause"), QStringLiteral("1"));
    // cmdPause is a toggle: the scene sets it back to "0" after taking it, and this first write
    // pauses.
    QTRY_COMPARE_WITH_TIMEOUT(var(QStringLiteral("cmdPause")), QStringLiteral("0"), kLong);
    QVERIFY(scene()->property("paused").toBool());
    waitFrames(3); // the player settles
    const double held = position();
    // Over 18 more frames, the position must move by less than 0.05 s.
    waitFrames(18);
    QVERIFY2(qAbs(position() - held) < 0.05, qPrintable(QStringLiteral("%1 -> %2").arg(held).arg(position())));
    // hasPlayed reads false while paused, although the clip played before the pause; it turns true
    // again only after resuming, as checked below.
    QVERIFY(!scene()->property("hasPlayed").toBool());

    set(QStringLiteral("cmdPause"), QStringLiteral("1"));
    // The second write resumes: the position must run more than a second past where it was held.
    QTRY_VERIFY_WITH_TIMEOUT(position() > held + 1.0, kLong);
    QVERIFY(!scene()->property("paused").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(scene()->property("hasPlayed").toBool(), kLong);
}

void TestPlayerScene::twoPausesWithinOneFrameActOnce()
{
    load(serve(QStringLiteral("/clip.flv"), IndexedFlv(), "video/x-flv"));
    waitUntilPlayingPast(1.0);

    // Written twice before the scene's next frame: one toggle, so it pauses.
    set(QStringLiteral("cmdPause"), QStringLiteral("1"));
    set(QStringLiteral("cmdPause"), QStringLiteral("1"));
    // Both writes land before the scene's next frame, so it sees one "1", not two. With two
    // toggles, the clip would go on playing and the held-position check below would fail.
    QTRY_COMPARE_WITH_TIMEOUT(var(QStringLiteral("cmdPause")), QStringLiteral("0"), kLong);
    QVERIFY(scene()->property("paused").toBool());
    waitFrames(3);
    const double held = position();
    waitFrames(18);
    QVERIFY2(qAbs(position() - held) < 0.05, qPrintable(QStringLiteral("%1 -> %2").arg(held).arg(position())));
}

void TestPlayerScene::seeksLandWhereAsked_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("FLV with index") << IndexedFlv() << QByteArray("video/x-flv");
    QTest::newRow("FLV without metadata") << PlainFlv() << QByteArray("video/x-flv");
    QTest::newRow("MP4") << Mp4() << QByteArray("video/mp4");
}

void TestPlayerScene::seeksLandWhereAsked()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, type);

    load(serve(QStringLiteral("/clip"), file, type));
    waitUntilPlayingPast(0.5);
    // The whole file is in before the first seek, and the single request checked at the end covers
    // every seek that follows.
    QTRY_COMPARE_WITH_TIMEOUT(var(QStringLiteral("controls.pctloadlbl.text")), QStringLiteral("100"), kLong);

    // Paused, so the landing place holds still to be measured.
    set(QStringLiteral("cmdPause"), QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(var(QStringLiteral("cmdPause")), QStringLiteral("0"), kLong);

    // The window accepts a landing up to 1 s before the target but only 0.6 s after it; a failed
    // QTRY inside the lambda returns from the lambda, not from the test.
    const auto landsNear = [this](double target) {
        QTRY_VERIFY2_WITH_TIMEOUT(position() > target - 1.0 && position() < target + 0.6,
                                  qPrintable(QStringLiteral("at %1, asked %2").arg(position()).arg(target)), kLong);
    };
    set(QStringLiteral("cmdSeek"), QStringLiteral("60"));
    // cmdSeek is a percentage of the length: 60 on the 10 s clip is 6.0 s. Unlike cmdPause, its
    // idle value is the empty text.
    landsNear(6.0);
    QCOMPARE(var(QStringLiteral("cmdSeek")), QString());
    set(QStringLiteral("cmdSkip5bw"), QStringLiteral("1"));
    // Skipping back 5 s from about 6 lands near 1, hence the check below 2.
    landsNear(position() - 5.0);
    const double back = position();
    QVERIFY2(back < 2.0, qPrintable(QString::number(back)));
    set(QStringLiteral("cmdSkip5fw"), QStringLiteral("1"));
    // Skipping forward 5 s returns to about 6.
    landsNear(back + 5.0);
    const double before = position();

    // Playing on goes on from there, in the stream that was served for the seek.
    set(QStringLiteral("cmdPause"), QStringLiteral("1"));
    // After resuming, the position must move on by more than 1 s but stay under 4 s past the
    // landing place, so playback continues from where the seek put it.
    QTRY_VERIFY_WITH_TIMEOUT(position() > before + 1.0, kLong);
    QVERIFY2(position() < before + 4.0, qPrintable(QString::number(position())));
    // For FLV, the scene's position must exceed the player's own by more than 3 s: the player
    // counts from 0 in the stream served for the seek, while the scene reports the time within the
    // clip.
    if (type == "video/x-flv") // a new stream that starts at the keyframe, at time 0
        QVERIFY2(playerPosition() < position() - 3.0, qPrintable(QString::number(playerPosition())));

    // A seek to 0 % goes back to the start, also while the length is not known.
    set(QStringLiteral("cmdSeek"), QStringLiteral("0"));
    // 0 % means the start even for the FLV without metadata, whose length may be unknown.
    QTRY_VERIFY2_WITH_TIMEOUT(position() < 1.0, qPrintable(QString::number(position())), kLong);
    QCOMPARE(var(QStringLiteral("cmdSeek")), QString());
    QTRY_VERIFY_WITH_TIMEOUT(position() > 1.0, kLong);
    // Every seek, including those that gave FLV a new stream, came from the one HTTP request made
    // at load.
    QCOMPARE(server->requestCount(), 1);
}

void TestPlayerScene::endIsRecognisedAfterSeeksAndPauses_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("FLV without metadata") << PlainFlv() << QByteArray("video/x-flv");
    QTest::newRow("MP4") << Mp4() << QByteArray("video/mp4");
}

void TestPlayerScene::endIsRecognisedAfterSeeksAndPauses()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, type);

    load(serve(QStringLiteral("/clip"), file, type));
    waitUntilPlayingPast(1.0);
    QTRY_COMPARE_WITH_TIMEOUT(var(QStringLiteral("controls.pctloadlbl.text")), QStringLiteral("100"), kLong);
    for (const char *percent : {"50", "20", "70"}) {
        // The percent divided by 10 gives seconds on the 10 s clip: 50 → 5.0, 20 → 2.0, 70 → 7.0,
        // so the middle seek goes backwards.
        const double target = QByteArray(percent).toDouble() / 10;
        set(QStringLiteral("cmdSeek"), QString::fromLatin1(percent));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(position() - target) < 1.0, kLong);
        set(QStringLiteral("cmdPause"), QStringLiteral("1"));
        // Each landing is followed by a pause and a resume before playing past target + 0.3, so
        // the end must be found after forward and backward seeks mixed with pauses.
        QTRY_VERIFY_WITH_TIMEOUT(scene()->property("paused").toBool(), kLong);
        set(QStringLiteral("cmdPause"), QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(!scene()->property("paused").toBool(), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(position() > target + 0.3, kLong);
    }
    QCOMPARE(endCount(), 0);
    // Exactly one end, after which the clock stands and no further end arrives.
    QTRY_COMPARE_WITH_TIMEOUT(endCount(), 1, kLong);
    QTRY_VERIFY_WITH_TIMEOUT(!frameClockRuns(), kLong);
    QCOMPARE(endCount(), 1);
}

// Every level from 0 to 100 reaches the sound, 0 too: the idle value is the empty text.
void TestPlayerScene::volumeZeroMutes()
{
    load(serve(QStringLiteral("/clip.flv"), IndexedFlv(), "video/x-flv"));
    // The audio output is held by the media player as a QObject property; its volume is read as 0
    // to 1.
    QObject *audio = mediaPlayer()->property("audioOutput").value<QObject *>();
    QVERIFY(audio);
    const auto volume = [audio] { return audio->property("volume").toDouble(); };

    const struct {
        const char *written;
        double expected;
    } steps[] = {{"40", 0.40}, {"0", 0.0}, {"1", 0.01}, {"0", 0.0}, {"100", 1.0}, {"73", 0.73}, {"", 0.73}};
    for (const auto &step : steps) {
        set(QStringLiteral("cmdSetVol"), QString::fromLatin1(step.written));
        // One frame gives the scene the chance to take the value; waitFrames needs the running
        // clock, which the loaded stream provides.
        waitFrames(1);
        QCOMPARE(var(QStringLiteral("cmdSetVol")), QString());
        QVERIFY2(qAbs(volume() - step.expected) < 0.001,
                 qPrintable(QStringLiteral("after '%1': %2").arg(QLatin1String(step.written)).arg(volume())));
    }
}

void TestPlayerScene::stopClosesAndNeverEnds()
{
    load(serve(QStringLiteral("/clip.flv"), IndexedFlv(), "video/x-flv"));
    waitUntilPlayingPast(0.5);
    QTRY_COMPARE_WITH_TIMEOUT(var(QStringLiteral("controls.pctloadlbl.text")), QStringLiteral("100"), kLong);
    set(QStringLiteral("cmdSeek"), QStringLiteral("85"));
    // 85 % is 8.5 s, so without the stop the clip would end and send "end" within about 1.5 s,
    // well inside the 4000 ms wait below.
    QTRY_VERIFY_WITH_TIMEOUT(position() > 8.0, kLong);

    set(QStringLiteral("cmdStop"), QStringLiteral("1"));
    // Like cmdPause, cmdStop goes back to "0" once taken; the player's source is then emptied,
    // closing the stream.
    QTRY_COMPARE_WITH_TIMEOUT(var(QStringLiteral("cmdStop")), QStringLiteral("0"), kLong);
    QVERIFY(!scene()->property("hasPlayed").toBool());
    QTRY_COMPARE_WITH_TIMEOUT(mediaPlayer()->property("source").toUrl(), QUrl(), kLong);
    // The field captured now must be unchanged after the wait, since nothing updates it while the
    // clock stands.
    const QString fields = var(QStringLiteral("controls.timelbl.text"));
    // With the stream closed the scene's clock stands still.
    QTRY_VERIFY_WITH_TIMEOUT(!frameClockRuns(), kLong);
    // Well past where the media would have ended: nothing is said.
    QVERIFY(!commands->wait(4000));
    QCOMPARE(endCount(), 0);
    QCOMPARE(var(QStringLiteral("controls.timelbl.text")), fields);
    // Commands are still taken while it stands still.
    set(QStringLiteral("cmdsn"), QStringLiteral("1"));
    // cmdsn is still taken with the frame clock stopped, so taking commands does not depend on it.
    QTRY_COMPARE_WITH_TIMEOUT(scene()->property("fitMode").toString(), QStringLiteral("16:9"), kLong);
    QCOMPARE(var(QStringLiteral("cmdsn")), QString());
    QVERIFY(!frameClockRuns());
}

// Loaded without an address the scene runs no clock at all, yet every command the host
// sets is taken at once and set back to its idle value; an address then starts the
// frame clock.
void TestPlayerScene::idleSceneRunsNoClockYetTakesCommands()
{
    load(QString());
    QObject *audio = mediaPlayer()->property("audioOutput").value<QObject *>();
    QVERIFY(audio);
    QVERIFY(!frameClockRuns());
    // A scene child with a running property; with no address it must stop running as well.
    QObject *commandsTimer = scene()->findChild<QObject *>(QStringLiteral("hostCommands"));
    QVERIFY(commandsTimer);
    QTRY_VERIFY_WITH_TIMEOUT(!commandsTimer->property("running").toBool(), kLong);

    set(QStringLiteral("cmdSetVol"), QStringLiteral("40"));
    set(QStringLiteral("cmdft"), QStringLiteral("1"));
    set(QStringLiteral("cmdPause"), QStringLiteral("1"));
    // All three variables are taken with neither timer running. cmdPause goes back to "0" and
    // pauses even without a stream, cmdft selects the "4:3" fit, and cmdSetVol sets 0.40. None of
    // this sends a command to the host.
    QTRY_COMPARE_WITH_TIMEOUT(var(QStringLiteral("cmdPause")), QStringLiteral("0"), kLong);
    QCOMPARE(var(QStringLiteral("cmdSetVol")), QString());
    QCOMPARE(var(QStringLiteral("cmdft")), QString());
    QVERIFY(qAbs(audio->property("volume").toDouble() - 0.40) < 0.001);
    QCOMPARE(scene()->property("fitMode").toString(), QStringLiteral("4:3"));
    QVERIFY(scene()->property("paused").toBool());
    QVERIFY(!frameClockRuns());
    QVERIFY(!commandsTimer->property("running").toBool());
    QCOMPARE(commands->size(), 0);

    // A stopped scene takes nothing.
    control->Stop();
    set(QStringLiteral("cmdauto"), QStringLiteral("1"));
    // After Stop, cmdauto must stay at "1" and the fit at 4:3; two passes of the event loop give
    // any queued handling its chance to run before that is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(var(QStringLiteral("cmdauto")), QStringLiteral("1"));
    QCOMPARE(scene()->property("fitMode").toString(), QStringLiteral("4:3"));
}

void TestPlayerScene::playurlStartsTheFrameClock()
{
    load(QString());
    // The frame clock is off in an idle scene; a playurl must start it.
    QVERIFY(!frameClockRuns());
    const QString address = serve(QStringLiteral("/clip.flv"), IndexedFlv(), "video/x-flv");
    set(QStringLiteral("playurl"), address);
    QTRY_VERIFY_WITH_TIMEOUT(frameClockRuns(), kLong);
    waitUntilPlayingPast(0.5);
    // "0:00:0" rather than the start text "00:00:00" shows the field has been written from a real
    // position under ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(var(QStringLiteral("controls.timelbl.text")).startsWith(QStringLiteral("0:00:0")), kLong);
    QCOMPARE(var(QStringLiteral("playurl")), QString());
}

void TestPlayerScene::loadedPercentGrowsOnASlowServer_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("lengthInMetadata");

    QTest::newRow("FLV with index") << IndexedFlv() << true;
    QTest::newRow("FLV without metadata") << PlainFlv() << false;
}

void TestPlayerScene::loadedPercentGrowsOnASlowServer()
{
    QFETCH(QString, file);
    QFETCH(bool, lengthInMetadata);

    const QByteArray bytes = readFile(file);
    QVERIFY(bytes.size() > 100000);
    // About a tenth of the file a second: faster than it plays, slow enough to watch. The
    // second half waits until the first checks are done, however slow the machine is.
    const auto sendLimit = std::make_shared<std::atomic<qint64>>(bytes.size() / 2);
    // bytes.size() / 40 with 250 gives the tenth a second named above, as four slices of a
    // fortieth each. For example, a 400000-byte file goes out 10000 bytes at a time and stops at
    // 200000 until the limit is raised.
    server->serve(QStringLiteral("/slow.flv"),
                  HttpResponse::throttled(bytes, int(bytes.size() / 40), 250, "video/x-flv").heldAt(sendLimit));
    load(server->url(QStringLiteral("/slow.flv")));

    QTRY_COMPARE_WITH_TIMEOUT(scene()->property("playStatus").toString(), QStringLiteral("playing"), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(var(QStringLiteral("controls.pctloadlbl.text")).toInt() > 0, kLong);
    const int early = var(QStringLiteral("controls.pctloadlbl.text")).toInt();
    // With half the file held back, the loaded share must still be below 100.
    QVERIFY2(early < 100, qPrintable(QString::number(early)));
    if (lengthInMetadata) {
        QTRY_VERIFY_WITH_TIMEOUT(var(QStringLiteral("controls.timelbl.text")).endsWith(QLatin1String(" / 0:00:10")), kLong);
    } else {
        // No length until the whole file is in.
        QVERIFY(var(QStringLiteral("controls.timelbl.text")).endsWith(QLatin1String(" / NaN:NaN:NaN")));
        // pctlbl reads NaN too while the length is unknown.
        QCOMPARE(var(QStringLiteral("controls.pctlbl.text")), QStringLiteral("NaN"));
    }
    // The loaded part matches what the server has sent (it can only be behind it).
    const int shown = var(QStringLiteral("controls.pctloadlbl.text")).toInt();
    // answerBytesSent on the first request is what has gone out so far. The check allows 1 over
    // the rounded share, e.g. 50000 of 100000 bytes sent allows at most 51.
    const qint64 sent = server->requests().first().answerBytesSent;
    QVERIFY2(shown <= qRound(double(sent) * 100 / double(bytes.size())) + 1,
             qPrintable(QStringLiteral("%1 % shown, %2 of %3 bytes sent").arg(shown).arg(sent).arg(bytes.size())));

    // Raising the limit to the file size lets the rest go out. The loaded share must then grow and
    // reach 100, the length must appear for both files, and the clip must end once.
    sendLimit->store(bytes.size());
    QTRY_VERIFY_WITH_TIMEOUT(var(QStringLiteral("controls.pctloadlbl.text")).toInt() > early, kLong);
    QTRY_COMPARE_WITH_TIMEOUT(var(QStringLiteral("controls.pctloadlbl.text")), QStringLiteral("100"), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(var(QStringLiteral("controls.timelbl.text")).endsWith(QLatin1String(" / 0:00:10")), kLong);
    QTRY_COMPARE_WITH_TIMEOUT(endCount(), 1, kLong);
}

void TestPlayerScene::unplayableAddressIsReportedOnce_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    // Each reason is matched as a prefix of the error argument, so the scene may add detail after
    // it.
    QTest::newRow("missing on the server") << "missing" << "the server answered 404";
    QTest::newRow("no server") << "closed" << "network error";
    QTest::newRow("not a video") << "text" << "not a video that can be played";
    QTest::newRow("no such file") << "file" << "file not found";
}

// What cannot be played says so once, with the reason, and sends no "end"; what never
// arrived leaves the fields at their start values.
void TestPlayerScene::unplayableAddressIsReportedOnce()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    QString address;
    if (what == QLatin1String("missing")) {
        address = server->url(QStringLiteral("/missing.flv"));
    } else if (what == QLatin1String("closed")) {
        // The row expects no listener on this port, so the connection fails instead of getting an
        // HTTP answer.
        address = QStringLiteral("http://127.0.0.1:%1/clip.flv").arg(ClosedPort());
    } else if (what == QLatin1String("text")) {
        server->serve(QStringLiteral("/notes.flv"),
                      HttpResponse::text(QByteArray("These are notes, not a video.\n").repeated(4000), "video/x-flv"));
        address = server->url(QStringLiteral("/notes.flv"));
    } else {
        // A path in the test's temporary folder that is never created.
        address = folder->path() + QStringLiteral("/gone.flv");
    }
    load(address);
    QTRY_COMPARE_WITH_TIMEOUT(commands->size(), 1, kLong);
    // The first and only command must be "error".
    QCOMPARE(commands->at(0).at(0).toString(), QStringLiteral("error"));
    const QString said = commands->at(0).at(1).toString();
    QVERIFY2(said.startsWith(reason), qPrintable(said));
    // Once said, the scene has nothing left to watch.
    QTRY_VERIFY_WITH_TIMEOUT(!frameClockRuns(), kLong);
    // No further command, "end" included, may arrive within 2000 ms after the clock has stopped.
    QVERIFY(!commands->wait(2000));
    QCOMPARE(commands->size(), 1);
    QCOMPARE(endCount(), 0);
    if (what == QLatin1String("text"))
        return; // the bytes arrived, so the media stack got as far as trying them
    // The start values: the time field's "00:00:00", 0 in both percentage fields, and an empty
    // play status.
    QCOMPARE(var(QStringLiteral("controls.timelbl.text")), QStringLiteral("00:00:00"));
    QCOMPARE(var(QStringLiteral("controls.pctlbl.text")), QStringLiteral("0"));
    QCOMPARE(var(QStringLiteral("controls.pctloadlbl.text")), QStringLiteral("0"));
    QCOMPARE(scene()->property("playStatus").toString(), QString());
}

// QTEST_MAIN supplies main: it makes the application object and runs the private slots in
// declaration order, with init and cleanup around each test and each _data function feeding rows
// to its test.
QTEST_MAIN(TestPlayerScene)
#include "tst_playerscene.moc"
