// The transport's controllers on their own widgets, without the window: dragging and
// releasing on the seek bars, the player scene's fields on the bars and status texts,
// the volume knob, the video menu's offers and play/pause of the player scene.
#include <QAction>
#include <QActionGroup>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QtTest>

#include "engine/Core.h"
#include "playback/PlayerSceneBridge.h"
#include "playback/SeekBarControl.h"
#include "playback/Skin.h"
#include "playback/SkinImage.h"
#include "playback/TransportControl.h"
#include "playback/VideoMenuControl.h"
#include "playback/VolumeControl.h"

namespace {
// The player scene as the controllers see it: variables by name.
struct FakeScene {
    // The names written and read through link(). A name that was never written reads back as an
    // empty QString, which is QHash::value's default, and the tests use that as "not sent".
    QHash<QString, QString> variables;
    PlayerSceneLink link()
    {
        // The first lambda writes a name and replaces any earlier value; the second reads one.
        // Both capture this, so a link must not outlive its FakeScene.
        return {[this](const QString &name, const QString &value) { variables.insert(name, value); },
                [this](const QString &name) { return variables.value(name); }};
    }
};

// The columns where a picture differs from a reference: [first, last], or -1 when none.
QPair<int, int> changedColumns(const QImage &picture, const QImage &reference)
{
    // Both stay at -1 when no pixel differs, so identical pictures give {-1, -1}.
    int first = -1;
    int last = -1;
    // The scan goes column by column and reads the reference at the picture's coordinates, so the
    // two pictures are expected to be the same size.
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            // One differing pixel is enough to mark a column, so the break skips the rest of that
            // column.
            if (picture.pixel(x, y) != reference.pixel(x, y)) {
                if (first < 0)
                    first = x;
                // last moves right with each differing column, so any gaps fall inside the range:
                // if columns 3 and 9 differ, the result is {3, 9}.
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// The rows where a picture differs from a reference: [first, last], or -1 when none.
QPair<int, int> changedRows(const QImage &picture, const QImage &reference)
{
    int first = -1;
    int last = -1;
    // Same as changedColumns with rows and columns swapped: each row stops at its first differing
    // pixel.
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != reference.pixel(x, y)) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

QImage imageOf(const TSkinImage *picture)
{
    // Converting to ARGB32 makes pixel comparisons independent of the format each pixmap happens
    // to be stored in.
    return picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Same conversion for a pixmap that is not shown on a widget, such as a composed reference.
QImage imageOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Half of this width is the margin the knob's centre keeps from each end of a bar.
constexpr int kKnobWidth = SkinSize::SeekKnob.width();

// The two seek bars as the window builds them, on a plain widget.
struct SeekBarsFixture {
    // Every widget below is parented to window, so they are all deleted with it.
    QWidget window;
    // Panel3 holds the windowed bar pbar, and pospan holds the fullscreen bar pbarfs.
    QWidget *Panel3 = new QWidget(&window);
    TSkinImage *pbar = new TSkinImage(Panel3);
    QWidget *pospan = new QWidget(&window);
    TSkinImage *pbarfs = new TSkinImage(pospan);
    FakeScene scene;
    // A video plays by default, so drags redraw the bars; tests set this false to check that
    // nothing changes.
    bool flashVideo = true;
    // Text the control hands to the engine hook; the seek tests expect it to stay empty.
    QStringList engineCommands;
    // Members are built in declaration order, so scene, flashVideo and engineCommands already
    // exist when the control captures them. The last two hooks do nothing.
    SeekBarControl control{SeekBarWidgets{Panel3, pbar, pospan, pbarfs}, scene.link(),
                           SeekBarHooks{[this] { return flashVideo; },
                                        [this](const QString &text) { engineCommands.append(text); },
                                        [] {}, [] {}}};

    SeekBarsFixture()
    {
        // Each bar sits one pixel in from its panel's left edge.
        Panel3->setGeometry(66, 12, SkinSize::SeekPanelWidth, SkinSize::SeekBar.height());
        pbar->setGeometry(QRect(QPoint(1, 0), SkinSize::SeekBar));
        pospan->setGeometry(96, 50, SkinSize::SeekPanelFsWidth, SkinSize::SeekBarFs.height());
        pbarfs->setGeometry(QRect(QPoint(1, 0), SkinSize::SeekBarFs));
    }

    // Where the knob is drawn on a bar: the columns that differ from the same bar
    // without a knob.
    QPair<int, int> knobOn(TSkinImage *bar, int loadedWidth) const
    {
        // Only pbar counts as windowed; any other bar is measured against the fullscreen pictures.
        const bool windowed = bar == pbar;
        const SeekBarPictures &pictures = windowed ? control.windowedPictures() : control.fullscreenPictures();
        // The reference uses the same loaded width with knob position -1, which this helper treats
        // as no knob, so the only differing columns are the knob's.
        const QPixmap withoutKnob = ComposeSeekBar(pictures, loadedWidth, Panel3->height(), -1);
        return changedColumns(imageOf(bar), imageOf(withoutKnob));
    }
};

// Whether a drawn knob [first, last] has its centre within a pixel of x.
bool knobCentredAt(QPair<int, int> knob, int x)
{
    // With no knob drawn there is nothing to centre.
    if (knob.first < 0)
        return false;
    // The artwork may leave its outer columns transparent: the knob's box is what counts.
    return knob.first >= x - kKnobWidth / 2 - 1 && knob.second <= x + kKnobWidth / 2 + 1;
}

// The two volume sliders and their pop-ups.
struct VolumeFixture {
    QWidget window;
    // Pop-ups are windows of their own, as in the program.
    QWidget *volume = new QWidget(&window, Qt::Tool | Qt::FramelessWindowHint);
    TSkinImage *volumescroll = new TSkinImage(volume);
    QWidget *volume2 = new QWidget(&window, Qt::Tool | Qt::FramelessWindowHint);
    TSkinImage *Image7 = new TSkinImage(volume2);
    QWidget *fullscreenpan = new QWidget(&window);
    FakeScene scene;
    // Counts calls of the control bar pop-up's placement hook.
    int placements = 0;
    // Records each widget and point passed to the third hook.
    QList<QPair<QWidget *, QPoint>> placedAt;
    // The second hook reports (100, 400) for any widget; popUpsToggleInTheirPlaces derives the
    // expected pop-up position from it.
    VolumeControl control{VolumeWidgets{volume, volumescroll, volume2, Image7, fullscreenpan}, scene.link(),
                          VolumeHooks{[this] { ++placements; },
                                      [](const QWidget *) { return QPoint(100, 400); },
                                      [this](QWidget *w, QPoint at) { placedAt.append({w, at}); }}};

    VolumeFixture()
    {
        volume->setFixedSize(SkinSize::VolumePopup);
        volume2->setFixedSize(SkinSize::VolumePopup);
        // Both tracks sit at (4, 2) in their pop-ups, so the two sliders' pictures can be compared
        // directly.
        volumescroll->setGeometry(QRect(QPoint(4, 2), SkinSize::VolumeTrack));
        Image7->setGeometry(QRect(QPoint(4, 2), SkinSize::VolumeTrack));
    }

    // The knob's rows on the control bar's slider.
    QPair<int, int> knobRows() const
    {
        // The bare track is the reference, so the rows that differ from it are the knob's.
        const QImage track = imageOf(SkinPicture(QStringLiteral("volume-track.svg"), SkinSize::VolumeTrack));
        return changedRows(imageOf(volumescroll), track);
    }
};

// The video menu's items, as the window builds them.
struct VideoMenuFixture {
    // The menu owns the actions and submenus added to it.
    QMenu menu;
    QAction *fullscreen1 = menu.addAction(QStringLiteral("Go Fullscreen"));
    QMenu *AudioChannels = menu.addMenu(QStringLiteral("Audio Tracks"));
    QAction *AudioTrack01 = AudioChannels->addAction(QStringLiteral("Audio Track 0"));
    // Filled by the constructor with tracks 1 to 5; AudioTrack01 is separate from these.
    std::array<QAction *, 5> AudioTrack{};
    QMenu *Subtitles = menu.addMenu(QStringLiteral("Subtitle Tracks"));
    std::array<QAction *, 5> SubtitleTrack{};
    // A QActionGroup is exclusive by default, so checking one aspect item unchecks the others.
    QActionGroup aspects{&menu};
    QAction *Automatic1 = aspects.addAction(QStringLiteral("Automatic Aspect"));
    QAction *Force1691 = aspects.addAction(QStringLiteral("Force 16:9 Ratio"));
    QAction *Force431 = aspects.addAction(QStringLiteral("Force 4:3 Ratio"));
    FakeScene scene;
    bool fullscreen = false;
    bool flashVideo = false;
    QStringList engineCommands;
    // The control is built in the constructor body, after the items have their checkable, visible
    // and checked states.
    std::unique_ptr<VideoMenuControl> control;

    VideoMenuFixture()
    {
        // Tracks are numbered 1 to 5 in their labels, and each one starts hidden and checkable.
        for (int n = 0; n < 5; ++n) {
            AudioTrack[n] = AudioChannels->addAction(QStringLiteral("Audio Track %1").arg(n + 1));
            SubtitleTrack[n] = Subtitles->addAction(QStringLiteral("Subtitle Track %1").arg(n + 1));
            for (QAction *item : {AudioTrack[n], SubtitleTrack[n]}) {
                item->setCheckable(true);
                item->setVisible(false);
            }
        }
        AudioTrack01->setVisible(false);
        for (QAction *item : {Automatic1, Force1691, Force431})
            item->setCheckable(true);
        // 16:9 starts checked, so a later switch to Automatic is a visible change.
        Force1691->setChecked(true);
        control = std::make_unique<VideoMenuControl>(
            VideoMenuWidgets{fullscreen1, AudioChannels, AudioTrack01, AudioTrack, Subtitles, SubtitleTrack,
                             Automatic1, Force1691, Force431},
            scene.link(),
            VideoMenuHooks{[this] { return fullscreen; }, [this] { return flashVideo; },
                           [this](const QString &text) { engineCommands.append(text); }, [](int) {}});
    }
};
} // namespace

class TransportControlsTest : public QObject
{
    Q_OBJECT
private slots:
    // One Core serves every test; init resets the fields the tests change.
    void initTestCase()
    {
        // The engine controller, with no run: its state is what the controllers read.
        core_ = std::make_unique<Core>();
    }

    // init runs before each test function and data row, so the order in which menu tests run does
    // not matter.
    void init()
    {
        core_->engineState = esNone;
        core_->aspectMode = 0;
        core_->subtitleTrackId = -1;
    }

    // --- seek bars

    void releaseSeeksTheSceneToThePointer_data()
    {
        // Which bar is released on.
        QTest::addColumn<bool>("fullscreenBar");
        // Pointer column relative to that bar.
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("sent");   // cmdSeek, empty: none
        // Windowed: 254 wide, the knob's centre runs from 4 to 249.
        QTest::newRow("left end") << false << 0 << "0";
        // Centres run from 4 to 249, so the percentage is (x - 4) / 245: 127 gives 123 / 245,
        // about 50.2, which reads as 50.
        QTest::newRow("first knob centre") << false << 4 << "0";
        QTest::newRow("middle") << false << 127 << "50";
        QTest::newRow("last knob centre") << false << 249 << "100";
        // Columns past the last centre, but still on the bar, clamp to 100; likewise columns left
        // of the first centre read as 0.
        QTest::newRow("right end") << false << 253 << "100";
        // Column 254 is outside the 254-wide bar, so the release sends nothing.
        QTest::newRow("right of the bar") << false << 254 << "";
        QTest::newRow("left of the bar") << false << -1 << "";
        // Fullscreen: 149 wide, the knob's centre runs from 4 to 144.
        QTest::newRow("fs middle") << true << 74 << "50";
        QTest::newRow("fs last knob centre") << true << 144 << "100";
        QTest::newRow("fs right of the bar") << true << 149 << "";
    }

    void releaseSeeksTheSceneToThePointer()
    {
        QFETCH(bool, fullscreenBar);
        QFETCH(int, x);
        QFETCH(QString, sent);
        SeekBarsFixture f;
        // The scene reports everything loaded before the release.
        f.scene.variables.insert(QStringLiteral("controls.pctloadlbl.text"), QStringLiteral("100"));
        // The press starts a drag, and a release on either bar ends it.
        f.control.pbarMouseDown();
        QVERIFY(f.control.dragging());
        if (fullscreenBar)
            f.control.pbarfsMouseUp(x);
        else
            f.control.pbarMouseUp(x);
        QVERIFY(!f.control.dragging());
        // When nothing is sent, cmdSeek is never written and reads back empty.
        QCOMPARE(f.scene.variables.value(QStringLiteral("cmdSeek")), sent);
        // A seek goes to the scene's fields only, not to the engine.
        QVERIFY(f.engineCommands.isEmpty());
        if (!sent.isEmpty()) {
            // The knob stays under the pointer on the bar released on.
            TSkinImage *bar = fullscreenBar ? f.pbarfs : f.pbar;
            // With 100 % loaded, the loaded width is the whole bar for fullscreen and the whole
            // panel for windowed.
            const int loaded = fullscreenBar ? f.pbarfs->width() : f.Panel3->width();
            // The expected centre is the pointer clamped to the centre range: 253 on the windowed
            // bar gives 249, and 0 gives 4.
            const int centre = qBound(kKnobWidth / 2, x, bar->width() - 1 - kKnobWidth / 2);
            const auto knob = f.knobOn(bar, loaded);
            QVERIFY2(knobCentredAt(knob, centre), qPrintable(QStringLiteral("%1..%2").arg(knob.first).arg(knob.second)));
        }
    }

    void dragMovesBothKnobsAndSendsNothing()
    {
        SeekBarsFixture f;
        f.scene.variables.insert(QStringLiteral("controls.pctloadlbl.text"), QStringLiteral("0"));
        // The picture before any drag, with nothing loaded.
        const QImage before = imageOf(f.pbar);

        // Moves without a press are no drag.
        f.control.pbarMouseMove(127);
        // Without a press, a move leaves the picture pixel for pixel the same.
        QCOMPARE(imageOf(f.pbar), before);

        f.control.pbarMouseDown();
        f.control.pbarMouseMove(127);
        QVERIFY(knobCentredAt(f.knobOn(f.pbar, 0), 127));
        // The fullscreen bar shows the same position: its middle.
        QVERIFY(knobCentredAt(f.knobOn(f.pbarfs, 0), 74));
        // A move off the bar leaves the knob where it was.
        f.control.pbarMouseMove(300);
        QVERIFY(knobCentredAt(f.knobOn(f.pbar, 0), 127));
        // Dragging on the fullscreen bar moves the windowed knob too.
        f.control.pbarfsMouseMove(144);
        // Column 144 is the end of the fullscreen range, which maps to 249 on the windowed bar.
        QVERIFY(knobCentredAt(f.knobOn(f.pbar, 0), 249));
        // A drag sends no seek until the release.
        QVERIFY(!f.scene.variables.contains(QStringLiteral("cmdSeek")));
        QVERIFY(f.engineCommands.isEmpty());

        // Nothing plays: a drag changes no bar.
        f.flashVideo = false;
        // Snapshot after the drag, to show that a move without a playing video changes nothing.
        const QImage shown = imageOf(f.pbar);
        f.control.pbarMouseMove(20);
        QCOMPARE(imageOf(f.pbar), shown);
    }

    // --- the player scene's fields on the bars and status texts

    void sceneFieldsReachTheBars_data()
    {
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("position");
        QTest::addColumn<int>("loadedWidth");    // windowed, pixels of the 255 wide panel
        QTest::addColumn<int>("knobCentre");     // windowed; -1: no knob expected
        // Read before each row: 40 % loaded (102 pixels), position 0.
        QTest::newRow("both known") << "80" << "50" << 204 << 127;
        QTest::newRow("all loaded, at the end") << "100" << "100" << 255 << 249;
        // The loaded width keeps the first read's 102 pixels, which is 40 % of 255.
        QTest::newRow("loaded unknown keeps the loaded part") << "NaN" << "50" << 102 << 127;
        QTest::newRow("position unknown: knob at the start") << "80" << "NaN" << 204 << 4;
        // "4x" is not a number, so the reading stops before the position: the knob stays at the
        // first read's 0, which is column 4.
        QTest::newRow("loaded unreadable ends the reading") << "4x" << "50" << 102 << 4;
        // An empty position counts as unreadable, so the knob sits at the start.
        QTest::newRow("position unreadable") << "80" << "" << 204 << 4;
    }

    void sceneFieldsReachTheBars()
    {
        QFETCH(QString, loaded);
        QFETCH(QString, position);
        QFETCH(int, loadedWidth);
        QFETCH(int, knobCentre);
        SeekBarsFixture f;
        QLabel time;
        QLabel time2;
        // Default hooks: this test only calls ReadPlayerFields directly.
        PlayerSceneBridge bridge(PlayerSceneWidgets{&time, &time2}, f.scene.link(), f.control, PlayerSceneHooks{});
        auto &fields = f.scene.variables;
        fields.insert(QStringLiteral("controls.timelbl.text"), QStringLiteral("00:00:05 / 00:01:00"));
        fields.insert(QStringLiteral("controls.pctloadlbl.text"), QStringLiteral("40"));
        fields.insert(QStringLiteral("controls.pctlbl.text"), QStringLiteral("0"));
        // The first read sets the state each data row starts from.
        bridge.ReadPlayerFields();
        // 40 % of 255 is 102, truncated.
        QCOMPARE(f.control.loadedWidth(), 102);
        QCOMPARE(time.text(), QStringLiteral("00:00:05 / 00:01:00"));
        // The same time text goes to both labels.
        QCOMPARE(time2.text(), time.text());

        fields.insert(QStringLiteral("controls.pctloadlbl.text"), loaded);
        fields.insert(QStringLiteral("controls.pctlbl.text"), position);
        bridge.ReadPlayerFields();
        QCOMPARE(f.control.loadedWidth(), loadedWidth);
        const auto knob = f.knobOn(f.pbar, loadedWidth);
        QVERIFY2(knobCentredAt(knob, knobCentre), qPrintable(QStringLiteral("%1..%2").arg(knob.first).arg(knob.second)));
    }

    void tickReadsTheSceneButNotDuringADrag()
    {
        SeekBarsFixture f;
        QLabel time;
        QLabel time2;
        // Counts calls of the hook named keyboardTaken; layouts counts the last hook.
        int keyboardTaken = 0;
        int layouts = 0;
        PlayerSceneBridge bridge(PlayerSceneWidgets{&time, &time2}, f.scene.link(), f.control,
                                 PlayerSceneHooks{[&f] { return f.flashVideo; }, [] {},
                                                  [&keyboardTaken] { ++keyboardTaken; }, [&layouts] { ++layouts; }});
        f.scene.variables.insert(QStringLiteral("controls.timelbl.text"), QStringLiteral("00:00:07 / NaN:NaN:NaN"));
        f.scene.variables.insert(QStringLiteral("controls.pctloadlbl.text"), QStringLiteral("10"));
        f.scene.variables.insert(QStringLiteral("controls.pctlbl.text"), QStringLiteral("5"));

        // While a knob is dragged the tick leaves the bars to the drag.
        f.control.pbarMouseDown();
        // During a drag the tick still runs the keyboard hook once but reads no field: the label
        // stays empty and the loaded width stays 0.
        bridge.Timer2Timer();
        QCOMPARE(keyboardTaken, 1);
        QCOMPARE(time.text(), QString());
        QCOMPARE(f.control.loadedWidth(), 0);

        // A release at -1 is off the bar, so it ends the drag without a seek.
        f.control.pbarMouseUp(-1);
        bridge.Timer2Timer();
        QCOMPARE(keyboardTaken, 2);
        // Only the known part of the time shows.
        QCOMPARE(time.text(), QStringLiteral("00:00:07"));
        // 10 % of 255 is 25.5, shown as 25.
        QCOMPARE(f.control.loadedWidth(), 25);
        // The layout hook ran once across the drag tick and this tick.
        QCOMPARE(layouts, 1);

        // Nothing plays: the fields are not read.
        f.flashVideo = false;
        f.scene.variables.insert(QStringLiteral("controls.timelbl.text"), QStringLiteral("00:00:09 / 00:01:00"));
        // With no video playing, the tick reads no fields and skips the keyboard hook, but it
        // still runs the layout hook.
        bridge.Timer2Timer();
        QCOMPARE(time.text(), QStringLiteral("00:00:07"));
        QCOMPARE(keyboardTaken, 2);
        QCOMPARE(layouts, 2);
    }

    // --- the volume knob

    void releaseSetsTheLevelWhereTheKnobIs_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("level");
        // y = 0 reads as full volume. The other rows fit 90 - 2·y: 4 gives 82, 25 gives 40 and 44
        // gives 2. At 46 that would be -2, which becomes 0.
        QTest::newRow("top") << 0 << 100;
        QTest::newRow("just below the top") << 1 << 88;
        QTest::newRow("upper part") << 4 << 82;
        QTest::newRow("middle") << 25 << 40;
        QTest::newRow("near the bottom") << 44 << 2;
        QTest::newRow("bottom") << 46 << 0;
    }

    void releaseSetsTheLevelWhereTheKnobIs()
    {
        QFETCH(int, y);
        QFETCH(int, level);
        VolumeFixture f;
        // A new control starts at full volume.
        QCOMPARE(f.control.level(), 100);
        f.control.volumescrollMouseDown();
        QVERIFY(f.control.dragging());
        f.control.volumescrollMouseUp(y);
        QVERIFY(!f.control.dragging());
        QCOMPARE(f.control.level(), level);
        // The level goes to the scene as decimal text.
        QCOMPARE(f.scene.variables.value(QStringLiteral("cmdSetVol")), QString::number(level));
        // The knob's centre is where the pointer was, on both sliders.
        const auto rows = f.knobRows();
        const int knobHeight = SkinSize::VolumeKnob.height();
        // The knob's rows must be non-empty and lie inside a knob-high box whose top is half a
        // knob above y.
        QVERIFY2(rows.first >= y - knobHeight / 2 && rows.second <= y - knobHeight / 2 + knobHeight - 1
                     && rows.second >= rows.first && rows.first >= 0,
                 qPrintable(QStringLiteral("%1..%2").arg(rows.first).arg(rows.second)));
        // Both sliders show the same picture after the release.
        QCOMPARE(imageOf(f.Image7), imageOf(f.volumescroll));
    }

    void dragFollowsThePointerOnTheTrackOnly()
    {
        VolumeFixture f;
        // Full volume at start: the knob at the top of the track.
        const QPair<int, int> top = f.knobRows();
        // Before any drag, the knob lies near the top of the track.
        QVERIFY2(top.first >= 0 && top.second <= SkinSize::VolumeKnob.height() / 2 + SkinSize::VolumeKnob.height() - 1
                     && top.second >= top.first,
                 qPrintable(QStringLiteral("%1..%2").arg(top.first).arg(top.second)));

        // No press: no drag.
        f.control.volumescrollMouseMove(25);
        QCOMPARE(f.control.level(), 100);
        QCOMPARE(f.knobRows(), top);

        f.control.volumescrollMouseDown();
        f.control.volumescrollMouseMove(10);
        // Moves during a drag set the level at once; y = 10 gives 90 - 20, which is 70.
        QCOMPARE(f.control.level(), 70);
        const QPair<int, int> at10 = f.knobRows();
        QVERIFY(at10.first >= 7 && at10.second <= 13);
        // Within half a knob of either end the knob would leave the track: it stays.
        for (int y : {3, 47, -5, 60}) {
            f.control.volumescrollMouseMove(y);
            QCOMPARE(f.control.level(), 70);
            QCOMPARE(f.knobRows(), at10);
        }
        f.control.volumescrollMouseMove(30);
        QCOMPARE(f.control.level(), 30);
        // A drag move also writes cmdSetVol, not only the release.
        QCOMPARE(f.scene.variables.value(QStringLiteral("cmdSetVol")), QStringLiteral("30"));
        QCOMPARE(imageOf(f.Image7), imageOf(f.volumescroll));
    }

    void popUpsToggleInTheirPlaces()
    {
        VolumeFixture f;
        // Each click on the control bar's button toggles the pop-up and runs the placement hook
        // once.
        f.control.volumebuttonClick();
        QVERIFY(f.volume->isVisible());
        QCOMPARE(f.placements, 1);
        f.control.volumebuttonClick();
        QVERIFY(!f.volume->isVisible());
        QCOMPARE(f.placements, 2);

        // The fullscreen bar's pop-up stands on the bar, above its volume button.
        f.control.Image5Click();
        QVERIFY(f.volume2->isVisible());
        QCOMPARE(f.placedAt.size(), 1);
        QCOMPARE(f.placedAt.first().first, f.volume2);
        // The expected position is the hook's (100, 400) moved right by 323 and up by the pop-up's
        // height, so the pop-up's bottom edge meets y = 400.
        QCOMPARE(f.placedAt.first().second, QPoint(100 + 323, 400 - SkinSize::VolumePopup.height()));
        f.control.Image5Click();
        QVERIFY(!f.volume2->isVisible());
    }

    // --- the video menu

    void menuOffersWhatApplies_data()
    {
        QTest::addColumn<bool>("fullscreen");
        QTest::addColumn<bool>("flashVideo");
        QTest::addColumn<int>("engineState");
        QTest::addColumn<bool>("fullscreenItem");
        QTest::addColumn<bool>("aspectItems");
        // With nothing to show, both the fullscreen item and the aspect items are withdrawn.
        QTest::newRow("nothing plays") << false << false << int(esNone) << false << false;
        // Aspect items are enabled only in the scene-video row.
        QTest::newRow("scene video") << false << true << int(esNone) << true << true;
        QTest::newRow("engine playing") << false << false << int(esPlaying) << true << false;
        QTest::newRow("engine paused") << false << false << int(esPaused) << true << false;
        // A stopped engine is treated like no engine for the fullscreen item.
        QTest::newRow("engine stopped") << false << false << int(esStopped) << false << false;
        // While fullscreen, the item stays so the user can leave fullscreen.
        QTest::newRow("fullscreen keeps the way back") << true << false << int(esNone) << true << false;
    }

    void menuOffersWhatApplies()
    {
        QFETCH(bool, fullscreen);
        QFETCH(bool, flashVideo);
        QFETCH(int, engineState);
        QFETCH(bool, fullscreenItem);
        QFETCH(bool, aspectItems);
        VideoMenuFixture f;
        f.fullscreen = fullscreen;
        f.flashVideo = flashVideo;
        // Core is shared, so the state is set for this row; init resets it before the next row.
        core_->engineState = TEngineState(engineState);
        // Track items are shown first, so the check below proves the submenus stay hidden with no
        // engine run even when they hold visible items.
        f.AudioTrack[0]->setVisible(true);
        f.SubtitleTrack[0]->setVisible(true);
        f.control->UpdateVideoMenu();
        QCOMPARE(f.fullscreen1->isVisible(), fullscreenItem);
        for (QAction *item : {f.Automatic1, f.Force1691, f.Force431})
            QCOMPARE(item->isEnabled(), aspectItems);
        // Track menus belong to an engine run; none runs here.
        QVERIFY(!f.AudioChannels->menuAction()->isVisible());
        QVERIFY(!f.Subtitles->menuAction()->isVisible());
    }

    void aspectAndSubtitleItems()
    {
        VideoMenuFixture f;
        // 4:3 writes cmdft and 16:9 writes cmdsn, each set to "1".
        f.control->AspectClick(f.Force431);
        QCOMPARE(f.scene.variables.value(QStringLiteral("cmdft")), QStringLiteral("1"));
        QVERIFY(f.Force431->isChecked());
        f.control->AspectClick(f.Force1691);
        QCOMPARE(f.scene.variables.value(QStringLiteral("cmdsn")), QStringLiteral("1"));
        QVERIFY(f.Force1691->isChecked());
        // No engine runs: its option is left to the next run's reset.
        QCOMPARE(core_->aspectMode, 0);
        core_->aspectMode = 2;
        // A reset checks Automatic and sets the engine's aspect mode back to 0.
        f.control->ResetAspect();
        QVERIFY(f.Automatic1->isChecked());
        QCOMPARE(core_->aspectMode, 0);

        // A track number goes to the engine as "sub_demux" plus the number, and is stored in Core.
        f.control->SubtitleTrackClick(3);
        QCOMPARE(f.engineCommands, QStringList{QStringLiteral("sub_demux 3")});
        QCOMPARE(core_->subtitleTrackId, 3);
        f.control->SubtitleTrackClick(5);
        // Only the last chosen track stays checked.
        for (int k = 1; k <= 5; ++k)
            QCOMPARE(f.SubtitleTrack[k - 1]->isChecked(), k == 5);
        // Numbers the menu does not have change nothing.
        for (int n : {6, -1})
            f.control->SubtitleTrackClick(n);
        QCOMPARE(f.engineCommands.size(), 2);
        QCOMPARE(core_->subtitleTrackId, 5);
        QVERIFY(f.SubtitleTrack[4]->isChecked());
        // No subtitles, then the file again: one mark at a time, and a track is no
        // longer asked for.
        f.control->NoSubtitlesClick();
        QVERIFY(core_->subtitlesOff);
        QCOMPARE(core_->subtitleTrackId, -1);
        QVERIFY(f.control->noSubtitlesItem()->isChecked());
        QVERIFY(!f.SubtitleTrack[4]->isChecked());
        // A file path gives SubtitleFileClick something to choose.
        core_->subtitleFile = QStringLiteral("/films/film.srt");
        f.control->SubtitleFileClick();
        QVERIFY(!core_->subtitlesOff);
        QVERIFY(f.control->subtitleFileItem()->isChecked());
        QVERIFY(!f.control->noSubtitlesItem()->isChecked());
        // Choosing the file adds two commands after the two track commands: one deselects the
        // tracks, then file 0 is loaded.
        QCOMPARE(f.engineCommands.mid(2), (QStringList{QStringLiteral("sub_select -1"), QStringLiteral("sub_file 0")}));
        // init does not reset the file, so it is cleared here for later tests.
        core_->subtitleFile.clear();
    }

    // --- play/pause of the player scene

    void playPauseTogglesTheSceneVideo()
    {
        QWidget window;
        // Button pictures are strips of three PlayFrame-sized frames placed side by side.
        const auto strip = [](const char *file) {
            return SkinPicture(QString::fromLatin1(file),
                               QSize(SkinSize::PlayFrame.width() * 3, SkinSize::PlayFrame.height()));
        };
        TSkinImage *playbutton = TSkinButton::Create(&window, QStringLiteral("playbutton"), strip("play.svg"), {});
        TSkinImage *fsplay = TSkinButton::Create(&window, QStringLiteral("fsplay"), strip("play.svg"), {});
        // playholder and pauseholder hold the pictures that the live buttons copy.
        TSkinImage *playholder = TSkinButton::Create(&window, QStringLiteral("playholder"), strip("play.svg"), {});
        TSkinImage *pauseholder = TSkinButton::Create(&window, QStringLiteral("pauseholder"), strip("pause.svg"), {});
        // If the two pictures were equal, the comparisons below would prove nothing.
        QVERIFY(imageOf(playholder) != imageOf(pauseholder));
        auto *time = new QLabel(&window);
        auto *time2 = new QLabel(&window);
        // The bars and menu fixtures supply the controllers that TransportControl needs.
        SeekBarsFixture bars;
        VideoMenuFixture menu;
        FakeScene scene;
        bool flashVideo = true;
        QStringList engineCommands;
        // Hooks are set one field at a time; resumeIfPaused does nothing here.
        TransportHooks hooks;
        hooks.flashVideoPlays = [&flashVideo] { return flashVideo; };
        hooks.sendToEngine = [&engineCommands](const QString &text) { engineCommands.append(text); };
        hooks.resumeIfPaused = [] {};
        TransportControl transport(TransportWidgets{playbutton, fsplay, playholder, pauseholder, time, time2},
                                   scene.link(), *menu.control, bars.control, hooks);

        // Pausing writes cmdPause, shows "Paused..." and puts the play picture on both buttons.
        transport.Button1Click();
        QVERIFY(transport.flashPaused());
        QCOMPARE(scene.variables.value(QStringLiteral("cmdPause")), QStringLiteral("1"));
        QCOMPARE(time->text(), QStringLiteral("Paused..."));
        QCOMPARE(imageOf(playbutton), imageOf(playholder));
        QCOMPARE(imageOf(fsplay), imageOf(playholder));
        // Clearing the fields makes the next cmdPause check prove a fresh write: the same field
        // both pauses and resumes.
        scene.variables.clear();
        // Space acts like the play button.
        transport.FormKeyDown(Qt::Key_Space);
        QVERIFY(!transport.flashPaused());
        QCOMPARE(scene.variables.value(QStringLiteral("cmdPause")), QStringLiteral("1"));
        QCOMPARE(time->text(), QStringLiteral("Playing..."));
        QCOMPARE(imageOf(playbutton), imageOf(pauseholder));
        QCOMPARE(imageOf(fsplay), imageOf(pauseholder));
        // The engine has no run to pause.
        QVERIFY(engineCommands.isEmpty());

        // Without a video nothing toggles, so the next video does not start paused.
        flashVideo = false;
        scene.variables.clear();
        transport.Button1Click();
        QVERIFY(!transport.flashPaused());
        QVERIFY(!scene.variables.contains(QStringLiteral("cmdPause")));
        QCOMPARE(time->text(), QStringLiteral("Playing..."));

        // The arrow keys skip both players.
        transport.FormKeyDown(Qt::Key_Right);
        transport.FormKeyDown(Qt::Key_Left);
        QCOMPARE(engineCommands, (QStringList{QStringLiteral("seek +10"), QStringLiteral("seek -10")}));
        QCOMPARE(scene.variables.value(QStringLiteral("cmdSkip5fw")), QStringLiteral("1"));
        QCOMPARE(scene.variables.value(QStringLiteral("cmdSkip5bw")), QStringLiteral("1"));
    }

private:
    // Owned by the test object and destroyed with it after the last test.
    std::unique_ptr<Core> core_;
};

// QTEST_MAIN supplies main(); the .moc include is needed because this Q_OBJECT class is defined in
// a .cpp file.
QTEST_MAIN(TransportControlsTest)
#include "tst_transportcontrols.moc"
