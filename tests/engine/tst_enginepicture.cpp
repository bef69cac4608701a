// What the engine shows in the real main window: subtitles beside a clip (their letters,
// their size, the menu that chooses them) and the picture of clips in the formats ffmpeg
// makes by default.
#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common/ProgramFixture.h"
#include "common/TestMedia.h"
#include "common/TestSupport.h"
#include "engine/Core.h"
#include "platform/Dialogs.h"
#include "shell/MainForm.h"
#include "windows/LogForm.h"

namespace {
constexpr int kLong = 30000;   // generous: the machine is shared

QStringList lavfi(const QString &source)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source};
}

// A still black clip, so that whatever lights up on it is the subtitle.
QString BlackClip()
{
    return TestMedia::Make(QStringLiteral("black.avi"),
                           lavfi(QStringLiteral("color=c=black:size=320x240:rate=25:duration=30"))
                               + QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4")});
}

// The clip copied into a folder of the test's own, with a subtitle file beside it that
// shows `text` (bytes as they are written) for the whole clip.
QString ClipWithSubtitle(const QTemporaryDir &folder, const QString &clip, const QByteArray &text)
{
    const QString target = folder.path() + QStringLiteral("/film.") + QFileInfo(clip).suffix();
    QFile::remove(target);
    QFile::copy(clip, target);
    WriteFile(folder.path() + QStringLiteral("/film.srt"), "1\n00:00:00,000 --> 00:01:00,000\n" + text + "\n");
    return target;
}

// The screen's pixels where the window shows the engine's surface.
QImage surfacePicture(TMainForm *main)
{
    QWidget *surface = main->engineSurface;
    const QPoint at = surface->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), surface->width(), surface->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool lit(QRgb pixel)
{
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 240;
}

// From the first to the last row that holds lit pixels; -1 when none does.
int textHeight(const QImage &picture)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (lit(row[x])) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? -1 : last - first + 1;
}

int litPixels(const QImage &picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            count += lit(row[x]) ? 1 : 0;
    }
    return count;
}

// Plays a file until the engine has shown it for a second.
void startPlaying(ProgramFixture &program, const QString &file)
{
    program.main()->PlayOnEngine(file);
    QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
    QTRY_VERIFY_WITH_TIMEOUT(program.core()->secondsPosition >= 1, kLong);
}

// Waits until the surface shows some subtitle text and returns the picture.
QImage pictureWithText(TMainForm *main)
{
    QImage picture;
    const bool shown = QTest::qWaitFor(
        [&] {
            picture = surfacePicture(main);
            return litPixels(picture) > 20;
        },
        kLong);
    return shown ? picture : QImage();
}

// The argument that follows an option in the engine's last argument vector.
QString argumentAfter(const Core *core, const QString &option)
{
    const qsizetype at = core->lastArguments.indexOf(option);
    return at < 0 ? QString() : core->lastArguments.value(at + 1);
}

// Asks the engine which subtitle it shows ("ANS_sub=<n>", -1 for none) and waits for the
// answer. The engine lets a question go unanswered that comes while it is still switching
// subtitles, so it is asked again each second until it answers.
int shownSubtitle(ProgramFixture &program)
{
    program.log()->TheLog.Clear();
    int answer = -100;
    QDeadlineTimer nextAsk;
    const bool answered = QTest::qWaitFor(
        [&] {
            for (const QString &line : program.log()->TheLog.Lines()) {
                if (line.startsWith(QLatin1String("ANS_sub=")))
                    answer = line.mid(8).toInt();
            }
            if (answer == -100 && nextAsk.hasExpired()) {
                program.core()->lastLogLine.clear();
                program.core()->SendEngineCommand(QStringLiteral("get_property sub"));
                nextAsk.setRemainingTime(1000);
            }
            return answer != -100;
        },
        kLong);
    return answered ? answer : -100;
}
} // namespace

class EnginePictureTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<TEngineState>("TEngineState");
        BlackClip();
    }

    // The same letters written in UTF-8 and in the old Windows code page reach the screen
    // as the same picture, and not as the question marks the engine draws for letters it
    // cannot read.
    void subtitleLettersInEitherEncoding()
    {
        QTemporaryDir folder;
        const auto shown = [&](const QByteArray &text, QString *codepage) -> QImage {
            ProgramFixture program;
            program.main()->PlayOnEngine(ClipWithSubtitle(folder, BlackClip(), text));
            if (!QTest::qWaitFor([&] { return program.core()->secondsPosition >= 1; }, kLong))
                return QImage();
            *codepage = argumentAfter(program.core(), QStringLiteral("-subcp"));
            return pictureWithText(program.main());
        };
        QString utf8Codepage;
        QString cp1252Codepage;
        QString asciiCodepage;
        const QImage utf8 = shown("\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9", &utf8Codepage);
        const QImage cp1252 = shown("\xDCn\xEF" "c\xF8" "d\xE9", &cp1252Codepage);
        const QImage questionMarks = shown("?n?c?d?", &asciiCodepage);
        QCOMPARE(utf8Codepage, QStringLiteral("utf-8"));
        QCOMPARE(cp1252Codepage, QStringLiteral("cp1252"));
        QVERIFY(!utf8.isNull() && !cp1252.isNull() && !questionMarks.isNull());
        QCOMPARE(utf8.size(), cp1252.size());
        QVERIFY2(utf8 == cp1252, "the two encodings of one text are drawn differently");
        QVERIFY2(utf8 != questionMarks, "the letters are drawn as question marks");
    }

    // The video's menu offers the media's subtitle tracks, the file beside it and no
    // subtitles; each choice is shown by the running engine and kept by a restart.
    void subtitleMenuChoosesWhatTheEngineShows()
    {
        QTemporaryDir folder;
        const QString embeddedOne = folder.path() + QStringLiteral("/one.srt");
        const QString embeddedTwo = folder.path() + QStringLiteral("/two.srt");
        QVERIFY(WriteFile(embeddedOne, "1\n00:00:00,000 --> 00:01:00,000\nFirst track\n"));
        QVERIFY(WriteFile(embeddedTwo, "1\n00:00:00,000 --> 00:01:00,000\nSecond track\n"));
        const QString media = TestMedia::Make(
            QStringLiteral("two-subtitles-long.mkv"),
            lavfi(QStringLiteral("color=c=black:size=320x240:rate=25:duration=300"))
                + QStringList{QStringLiteral("-i"), embeddedOne, QStringLiteral("-i"), embeddedTwo,
                              QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"),
                              QStringLiteral("-map"), QStringLiteral("2"), QStringLiteral("-c:v"),
                              QStringLiteral("mpeg4"), QStringLiteral("-c:s"), QStringLiteral("srt")});
        ProgramFixture program;
        TMainForm *main = program.main();
        startPlaying(program, ClipWithSubtitle(folder, media, "Beside the film"));

        auto *noSubtitles = main->Subtitles->findChild<QAction *>(QStringLiteral("NoSubtitles"));
        auto *trackZero = main->Subtitles->findChild<QAction *>(QStringLiteral("SubtitleTrack01"));
        auto *file = main->Subtitles->findChild<QAction *>(QStringLiteral("SubtitleFile"));
        QVERIFY(noSubtitles && trackZero && file);
        main->PopupMenu1->popup(main->videopanel->mapToGlobal(QPoint(20, 20)));
        QTRY_VERIFY(main->PopupMenu1->isVisible());
        QCOMPARE(main->Subtitles->title(), QStringLiteral("Subtitles"));
        QVERIFY(main->Subtitles->menuAction()->isVisible());
        QVERIFY(noSubtitles->isVisible());
        QVERIFY(trackZero->isVisible());
        QVERIFY(main->SubtitleTrack[0]->isVisible());
        QVERIFY(!main->SubtitleTrack[1]->isVisible());
        QCOMPARE(file->text(), QStringLiteral("File: film.srt"));
        QVERIFY(file->isVisible());
        // The engine shows the file to start with, and the menu says so.
        QVERIFY(file->isChecked());
        QCOMPARE(shownSubtitle(program), 0);
        main->PopupMenu1->hide();

        // Its indexes count the file first, then the media's tracks.
        QSignalSpy commands(program.core(), &Core::commandSent);
        main->SubtitleTrack[0]->trigger();
        QCOMPARE(commands.first().first().toString(), QStringLiteral("sub_demux 1"));
        QCOMPARE(shownSubtitle(program), 2);
        QVERIFY(main->SubtitleTrack[0]->isChecked());
        QVERIFY(!file->isChecked());
        trackZero->trigger();
        QCOMPARE(shownSubtitle(program), 1);
        noSubtitles->trigger();
        QCOMPARE(shownSubtitle(program), -1);
        QVERIFY(noSubtitles->isChecked());
        QVERIFY(!trackZero->isChecked());
        file->trigger();
        QCOMPARE(shownSubtitle(program), 0);
        QVERIFY(file->isChecked());

        // A restart (another aspect) keeps the choice: a track, and no subtitles.
        main->SubtitleTrack[0]->trigger();
        const qint64 first = program.core()->enginePid();
        main->Force1691->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(program.core()->enginePid() != first && program.core()->engineState == esPlaying, kLong);
        QCOMPARE(argumentAfter(program.core(), QStringLiteral("-sid")), QStringLiteral("1"));
        QCOMPARE(shownSubtitle(program), 2);
        noSubtitles->trigger();
        const qint64 second = program.core()->enginePid();
        main->Automatic1->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(program.core()->enginePid() != second && program.core()->engineState == esPlaying, kLong);
        const QStringList &args = program.core()->lastArguments;
        QVERIFY(!args.contains(QStringLiteral("-sid")));
        QVERIFY(!args.contains(QStringLiteral("-sub")));
        QVERIFY(args.contains(QStringLiteral("-nosub")));
        QCOMPARE(shownSubtitle(program), -1);
        // The file is still offered, and choosing it starts the engine with it again.
        main->PopupMenu1->popup(main->videopanel->mapToGlobal(QPoint(20, 20)));
        QTRY_VERIFY(main->PopupMenu1->isVisible());
        QVERIFY(file->isVisible());
        QVERIFY(noSubtitles->isChecked());
        main->PopupMenu1->hide();
        const qint64 third = program.core()->enginePid();
        file->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(program.core()->enginePid() != third && program.core()->engineState == esPlaying, kLong);
        QCOMPARE(argumentAfter(program.core(), QStringLiteral("-sub")), folder.path() + QStringLiteral("/film.srt"));
        QCOMPARE(shownSubtitle(program), 0);
        QVERIFY(file->isChecked());

        // A new item starts with the engine's own choice again.
        main->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        startPlaying(program, folder.path() + QStringLiteral("/film.mkv"));
        QVERIFY(!program.core()->subtitlesOff);
        QCOMPARE(shownSubtitle(program), 0);
        main->Button2Click();
    }

    // After fullscreen the subtitle is as high as before it: its letters follow the video
    // area, not the largest area they were drawn for.
    void subtitleSizeFollowsTheVideoArea()
    {
        QTemporaryDir folder;
        ProgramFixture program;
        TMainForm *main = program.main();
        startPlaying(program, ClipWithSubtitle(folder, BlackClip(), "Subtitle height"));
        const int before = textHeight(pictureWithText(main));
        QVERIFY(before > 0);
        const int height = main->engineSurface->height();
        const auto fontsMade = [&program] {
            return program.logText().count(QStringLiteral("Unicode font:"));
        };
        const int made = fontsMade();

        main->fullscreen1Click();
        QTRY_VERIFY_WITH_TIMEOUT(main->engineSurface->height() > height + 100, kLong);
        // The engine has made its letters for the large area.
        QTRY_VERIFY_WITH_TIMEOUT(fontsMade() > made, kLong);
        main->fullscreen1Click();
        QTRY_COMPARE_WITH_TIMEOUT(main->engineSurface->height(), height, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(textHeight(surfacePicture(main)) - before) <= 2, kLong);
        main->Button2Click();
    }

    // When the engine can open no video output (here: it cannot reach the display), the
    // user is told that the picture cannot be shown, once, while the sound plays on.
    void aPictureThatCannotBeShownIsSaid()
    {
        QList<Dialogs::Request> boxes;
        Dialogs::SetHandlerForTesting([&boxes](const Dialogs::Request &request) {
            boxes.append(request);
            return Dialogs::Answer::Ok;
        });
        ProgramFixture program;
        const QByteArray display = qgetenv("DISPLAY");
        // Only the engine started now sees it; the program keeps its connection.
        qputenv("DISPLAY", ":9999");
        program.main()->PlayOnEngine(TestMedia::LongVideoTwoAudio());
        const bool said = QTest::qWaitFor([&boxes] { return !boxes.isEmpty(); }, kLong);
        qputenv("DISPLAY", display);
        Dialogs::SetHandlerForTesting({});
        QVERIFY(said);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().text.contains(QStringLiteral("picture of this video cannot be shown")),
                 qPrintable(boxes.first().text));
        QCOMPARE(boxes.first().icon, Dialogs::Icon::Warning);
        // The sound goes on: the engine still runs and its clock moves.
        QVERIFY(program.core()->EngineRunning());
        QTRY_VERIFY_WITH_TIMEOUT(program.core()->secondsPosition >= 1, kLong);
        QCOMPARE(boxes.size(), 1);
        program.main()->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
    }

    // An H.264 clip with full colour resolution (what ffmpeg makes of RGB pictures by
    // default) shows its picture, not a black area.
    void fullChromaClipShowsAPicture()
    {
        const QString clip = TestMedia::Make(
            QStringLiteral("h264-444.mp4"),
            lavfi(QStringLiteral("testsrc=size=320x240:rate=25:duration=20"))
                + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                              QStringLiteral("yuv444p")});
        ProgramFixture program;
        startPlaying(program, clip);
        QTRY_VERIFY_WITH_TIMEOUT(program.core()->secondsPosition >= 2, kLong);
        // The test picture's colour bars cover most of it.
        QTRY_VERIFY_WITH_TIMEOUT(litPixels(surfacePicture(program.main())) > program.main()->engineSurface->width()
                                                                                * program.main()->engineSurface->height() / 2,
                                 kLong);
        program.main()->Button2Click();
    }
};

QTEST_MAIN(EnginePictureTest)
#include "tst_enginepicture.moc"
