// The options dialog in the running program: its handlers, the settings it writes, and
// picture changes reaching a real engine run.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "common/TestSupport.h"
#include "common/ProgramFixture.h"
#include "common/TestMedia.h"
#include "engine/Core.h"
#include "platform/Dialogs.h"
#include "platform/FolderDialogs.h"
#include "settings/OptionsForm.h"
#include "settings/SettingsFile.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "windows/AboutForm.h"

namespace {
// Timeout in milliseconds for every window-exposure wait and every QTRY wait below; doubled, it
// also bounds the modal test's safety timer.
constexpr int kLong = 30000;  // generous: the machine is shared
const QString kMain = QStringLiteral("main");
// The expected Qt-syntax filter for the subtitle file dialog, shared by the subtitle-choice test
// and the first filter-conversion row.
const QString kSubtitleFilter =
    QStringLiteral("Subtitle Files (*.srt *.sub *.mpsub *.js *smi)");



// Plays the person in the folder and file dialogs: answers with `answer` (empty: cancel).
struct ChoiceScript {
    // The handler captures this, so the script must stay where it was built and outlive every
    // dialog request made while it is installed.
    explicit ChoiceScript(const QString &answer)
    {
        // Each request is recorded before the answer is returned, so a test can check how many
        // dialogs were asked for and with what kind, title, start folder and filter.
        FolderDialogs::SetHandlerForTesting([this, answer](const FolderDialogs::Request &request) {
            requests.append(request);
            return answer;
        });
    }
    // Hands an empty function back when the script goes out of scope, so the scripted answer is
    // limited to the test that created it.
    ~ChoiceScript() { FolderDialogs::SetHandlerForTesting({}); }
    // Requests in the order the program made them; the tests expect exactly one per button click.
    QList<FolderDialogs::Request> requests;
};

// A program started on a settings file with `iniText`.
struct StartedProgram {
    // With empty text no settings file is written, so the program starts without one; the tests
    // that rely on built-in values use this.
    explicit StartedProgram(const QByteArray &iniText = QByteArray())
    {
        if (!iniText.isEmpty())
            QVERIFY(WriteFile(folder.path() + QStringLiteral("/vistrella.ini"), iniText));
        // The program's settings folder is the temporary folder, so each test gets its own
        // settings file and leaves none behind.
        program = std::make_unique<ProgramFixture>(StartOptions{true, folder.path(), QString()});
        // The options form that belongs to the started program; every test drives this instance
        // rather than a new one.
        dialog = Forms().OptionsFrm;
    }
    // Builds a new reader on each call, so each check reads the file as the program last left it,
    // not a copy taken earlier.
    TIniFile ini() const { return TIniFile(folder.path() + QStringLiteral("/vistrella.ini")); }
    // Opens the dialog on the page of `node` in the tree.
    void openOn(const QString &node)
    {
        // Shown beside the other windows, so the call returns at once and the test keeps control.
        dialog->ShowModeless();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kLong));
        const QList<QTreeWidgetItem *> found = dialog->TreeView1->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
        // The caption must match exactly one tree item; a missing or repeated caption fails the
        // test here instead of opening the wrong page.
        QCOMPARE(found.size(), 1);
        // Making the item current is what switches the page; theTreeSelectsPages checks the same
        // switch with real mouse clicks.
        dialog->TreeView1->setCurrentItem(found.first());
    }

    // Members are built in declaration order and destroyed in reverse, so the program is torn down
    // first, while the box recorder and the temporary folder still exist.
    BoxRecorder boxes;
    QTemporaryDir folder;
    std::unique_ptr<ProgramFixture> program;
    TOptionsFrm *dialog = nullptr;
};

// Fills a style option with the slider's current state so the style reports where it draws the
// handle; pressing there starts a drag, while a press elsewhere on the groove would be taken as a
// click on the groove.
QRect handleRect(QSlider *slider)
{
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.subControls = QStyle::SC_All;
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.singleStep = slider->singleStep();
    opt.pageStep = slider->pageStep();
    opt.tickPosition = slider->tickPosition();
    opt.tickInterval = slider->tickInterval();
    opt.upsideDown = slider->invertedAppearance();
    return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
}

// Keeps, in order, the first argument of every recorded signal whose text begins with prefix; with
// prefix "brightness " a record "brightness 4 1" is kept and any other command is dropped.
QStringList commandsStartingWith(const QSignalSpy &spy, const QString &prefix)
{
    QStringList out;
    for (const QList<QVariant> &args : spy) {
        if (args.at(0).toString().startsWith(prefix))
            out.append(args.at(0).toString());
    }
    return out;
}

// Returns null unless exactly one item has this caption, so callers can test the result instead of
// picking one of several matches.
QTreeWidgetItem *node(TOptionsFrm *dialog, const QString &caption)
{
    const QList<QTreeWidgetItem *> found =
        dialog->TreeView1->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found.first() : nullptr;
}
} // namespace

class OptionsDialogTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test function.
    void initTestCase()
    {
        // Touches the long video with two audio tracks that the playback tests use.
        TestMedia::LongVideoTwoAudio();
    }

    // Each row's text is the slider's object name, the start of the engine command and the choice
    // of caption and copy.
    void pictureChangesReachThePlayingEngine_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("brightness") << QStringLiteral("brightness");
        QTest::newRow("contrast") << QStringLiteral("contrast");
        QTest::newRow("saturation") << QStringLiteral("saturation");
    }

    void pictureChangesReachThePlayingEngine()
    {
        QFETCH(QString, command);
        StartedProgram started;
        TOptionsFrm *dialog = started.dialog;
        TMainForm *main = started.program->main();
        Core *core = started.program->core();
        // The slider is found by object name, so the row text must equal the widget's name.
        QSlider *slider = dialog->findChild<QSlider *>(command);
        // The label beside the slider that shows its number.
        QLabel *caption = command == QLatin1String("brightness") ? dialog->br
                        : command == QLatin1String("contrast")   ? dialog->co
                                                                 : dialog->sa;
        // A lambda, so each call reads the main window's copy as it is now, after the latest key
        // press or drag.
        const auto copy = [&] {
            return command == QLatin1String("brightness") ? main->brightnessCopy
                 : command == QLatin1String("contrast")   ? main->contrastCopy
                                                          : main->saturationCopy;
        };
        QVERIFY(slider);

        main->PlayOnEngine(TestMedia::LongVideoTwoAudio());
        // Commands only reach an engine that is playing, so the test waits for that state before
        // touching the slider.
        QTRY_COMPARE_WITH_TIMEOUT(core->engineState, esPlaying, kLong);
        started.openOn(QStringLiteral("Display"));
        // The spy starts after playback began and the page was opened, so commands sent at the
        // start of playback are not counted.
        QSignalSpy sent(core, &Core::commandSent);
        // The trailing blank keeps a command for one property from matching a longer name that
        // starts with the same word.
        const QString prefix = command + QLatin1Char(' ');

        // Three steps with the keyboard: three commands, the caption and the copy follow.
        slider->setFocus();
        // Worked example: from position 0, the first Right press must send "brightness 1 1", the
        // second "brightness 2 1", the third "brightness 3 1".
        const int start = slider->value();
        QStringList expected;
        for (int step = 1; step <= 3; ++step) {
            QTest::keyClick(slider, Qt::Key_Right);
            expected.append(prefix + QString::number(start + step) + QStringLiteral(" 1"));
            // The whole list is compared at every step, so each press must add exactly one
            // command, with nothing repeated or left out.
            QCOMPARE(commandsStartingWith(sent, prefix), expected);
            QCOMPARE(caption->text(), QString::number(start + step));
            QCOMPARE(copy(), start + step);
        }

        // A drag with the mouse: one command for every position the trackbar reached.
        sent.clear();
        // Records every value the slider passed through during the drag, in order; the expected
        // commands are built from it.
        QSignalSpy moved(slider, &QSlider::valueChanged);
        const QPoint grip = handleRect(slider).center();
        // Pressed at the centre of the handle, moved in steps of 6 pixels up to 60 to the right,
        // then released there.
        QTest::mousePress(slider, Qt::LeftButton, {}, grip);
        for (int dx = 6; dx <= 60; dx += 6)
            QTest::mouseMove(slider, grip + QPoint(dx, 0));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, grip + QPoint(60, 0));
        // Fewer than three values would mean the drag barely moved the handle and would prove
        // little about per-position commands.
        QVERIFY2(moved.size() >= 3, "the drag should pass several positions");
        expected.clear();
        // One command per recorded value, in the same order, so a drag may neither merge positions
        // nor send extra commands.
        for (const QList<QVariant> &args : moved)
            expected.append(prefix + QString::number(args.at(0).toInt()) + QStringLiteral(" 1"));
        QCOMPARE(commandsStartingWith(sent, prefix), expected);
        QCOMPARE(caption->text(), QString::number(slider->value()));
        QCOMPARE(copy(), slider->value());
        // The drag must have moved the slider past where the three key presses left it.
        QVERIFY(slider->value() > start + 3);
        // Sending picture commands must not stop or pause playback.
        QCOMPARE(core->engineState, esPlaying);
    }

    void defaultsWhileNothingPlays()
    {
        // Every value differs from the built-in one, so each comparison after the button press
        // shows that a reset took place.
        StartedProgram started("[main]\nbrightness=10\ncontrast=20\nsaturation=-30\ncache=5\nfillbuffer=40\n"
                               "priority=0\nusesub=1\nsubtitlefile=/subs/a.srt\ndisplayadapter=1\n"
                               "downloadpath=/dl/\n");
        TOptionsFrm *dialog = started.dialog;
        TMainForm *main = started.program->main();
        // Before the button press the dialog shows the values read from the file.
        QCOMPARE(dialog->brightness->value(), 10);
        QCOMPARE(dialog->displays->currentIndex(), 1);

        started.openOn(QStringLiteral("Display"));
        // Button2 resets the picture, buffer, priority, display and subtitle-tick controls to the
        // values checked below.
        QTest::mouseClick(dialog->Button2, Qt::LeftButton);

        QCOMPARE(dialog->brightness->value(), -85);
        QCOMPARE(dialog->contrast->value(), 0);
        QCOMPARE(dialog->saturation->value(), 0);
        QCOMPARE(dialog->br->text(), QStringLiteral("-85"));
        QCOMPARE(dialog->co->text(), QStringLiteral("0"));
        QCOMPARE(dialog->sa->text(), QStringLiteral("0"));
        // Built-in values: cache 2, fill level 15, priority 2, primary monitor, subtitle box
        // cleared.
        QCOMPARE(dialog->cache->value(), 2);
        QCOMPARE(dialog->Fill->value(), 15);
        QCOMPARE(dialog->fillCaption->text(), QStringLiteral("15%"));
        QCOMPARE(dialog->priority->value(), 2);
        QCOMPARE(dialog->displays->currentIndex(), 0);
        QVERIFY(!dialog->subtitlecb->isChecked());
        // Folder and subtitle path stay.
        QCOMPARE(dialog->subtitle->text(), QStringLiteral("/subs/a.srt"));
        QCOMPARE(dialog->Edit1->text(), QStringLiteral("/dl/"));
        QCOMPARE(main->DownloadFolder, QStringLiteral("/dl/"));
        // The copies the main window saves at the end follow the trackbars.
        QCOMPARE(main->brightnessCopy, -85);
        QCOMPARE(main->contrastCopy, 0);
        QCOMPARE(main->saturationCopy, 0);
        QCOMPARE(main->cacheCopy, 2);
        // No engine: the commands went nowhere.
        QCOMPARE(started.program->core()->commandsSent, 0);
        // The fill level is written at once; the display choice only by a pick of the user.
        QCOMPARE(started.ini().ReadInteger(kMain, QStringLiteral("fillbuffer"), -1), 15);
        // The reset moved the list to index 0, yet the file still holds 1, because only a pick by
        // the user is written.
        QCOMPARE(started.ini().ReadInteger(kMain, QStringLiteral("displayadapter"), -1), 1);
        // No message box may appear during the reset.
        QVERIFY(started.boxes.texts.isEmpty());
    }

    void detectListsTheScreens_data()
    {
        // The rows depend on the machine: the "last monitor" row uses the real number of screens.
        const int screens = QGuiApplication::screens().size();
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("selected");
        // Worked example with two screens: stored 0, 1 or 2 is selected as it is; stored 3, 99 or
        // -1 falls back to index 0, the primary monitor.
        QTest::newRow("primary") << 0 << 0;
        QTest::newRow("first monitor") << 1 << 1;
        QTest::newRow("last monitor") << screens << screens;
        QTest::newRow("beyond the monitors") << screens + 1 << 0;
        QTest::newRow("far beyond") << 99 << 0;
        QTest::newRow("negative") << -1 << 0;
    }

    void detectListsTheScreens()
    {
        QFETCH(int, stored);
        QFETCH(int, selected);
        StartedProgram started;
        TOptionsFrm *dialog = started.dialog;
        started.openOn(QStringLiteral("Display"));
        // The stored value is read from the file when Detect is pressed.
        QVERIFY(started.ini().WriteInteger(kMain, QStringLiteral("displayadapter"), stored));
        // An extra entry that Detect must remove: the list afterwards must match the screens
        // exactly.
        dialog->displays->addItem(QStringLiteral("left over"));

        QTest::mouseClick(dialog->Button3, Qt::LeftButton);

        // Entry 0 is always the primary monitor, followed by "Monitor 1" up to "Monitor N" for N
        // screens.
        QStringList expected{QStringLiteral("Primary Monitor")};
        for (int k = 1; k <= QGuiApplication::screens().size(); ++k)
            expected.append(QStringLiteral("Monitor %1").arg(k));
        QStringList listed;
        for (int i = 0; i < dialog->displays->count(); ++i)
            listed.append(dialog->displays->itemText(i));
        QCOMPARE(listed, expected);
        QCOMPARE(dialog->displays->currentIndex(), selected);
        // Detect's own selection is not the user's choice: nothing is written.
        QCOMPARE(started.ini().ReadInteger(kMain, QStringLiteral("displayadapter"), -5), stored);
    }

    void aPickOfTheUserIsWrittenAtOnce()
    {
        StartedProgram started;
        TOptionsFrm *dialog = started.dialog;
        // The list built at start selected an entry without writing it.
        QVERIFY(!started.ini().ValueExists(kMain, QStringLiteral("displayadapter")));
        // At least the primary entry plus one monitor, so the Down key has somewhere to move.
        QVERIFY(dialog->displays->count() >= 2);

        started.openOn(QStringLiteral("Display"));
        dialog->displays->setFocus();
        // A key press is a pick by the user, so each change of selection is written to the file at
        // once.
        QTest::keyClick(dialog->displays, Qt::Key_Down);
        QCOMPARE(dialog->displays->currentIndex(), 1);
        QCOMPARE(started.ini().ReadInteger(kMain, QStringLiteral("displayadapter"), -1), 1);
        QTest::keyClick(dialog->displays, Qt::Key_Up);
        QCOMPARE(started.ini().ReadInteger(kMain, QStringLiteral("displayadapter"), -1), 0);
        QVERIFY(started.boxes.texts.isEmpty());
    }

    void theDownloadFolderChoice_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("downloadFolder");
        QTest::newRow("a folder") << QStringLiteral("/media/Videos") << QStringLiteral("/media/Videos")
                                  << QStringLiteral("/media/Videos/");
        QTest::newRow("blanks in the name") << QStringLiteral("/media/My Videos") << QStringLiteral("/media/My Videos")
                                            << QStringLiteral("/media/My Videos/");
        // A trailing separator is added to every folder except the root, which already ends in
        // one.
        QTest::newRow("the root keeps one separator") << QStringLiteral("/") << QStringLiteral("/")
                                                      << QStringLiteral("/");
        // Cancelling keeps both the text and the download folder as the settings file had them.
        QTest::newRow("cancelled") << QString() << QStringLiteral("/before/") << QStringLiteral("/before/");
    }

    void theDownloadFolderChoice()
    {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QFETCH(QString, downloadFolder);
        StartedProgram started("[main]\ndownloadpath=/before/\n");
        TOptionsFrm *dialog = started.dialog;
        ChoiceScript person(answer);
        started.openOn(QStringLiteral("Download"));
        // The Download page is page 0 of the stack.
        QCOMPARE(dialog->PageControl1->currentIndex(), 0);

        // The button beside the edit box asks for a folder.
        QTest::mouseClick(dialog->SpeedButton1, Qt::LeftButton);

        QCOMPARE(person.requests.size(), 1);
        QCOMPARE(person.requests.first().kind, FolderDialogs::Kind::Folder);
        QCOMPARE(person.requests.first().title, QStringLiteral("Choose download path"));
        // Opens on the folder set now, or the nearest one above it that exists.
        QCOMPARE(person.requests.first().startFolder, QStringLiteral("/"));
        QCOMPARE(dialog->Edit1->text(), shown);
        QCOMPARE(started.program->main()->DownloadFolder, downloadFolder);
    }

    void theSubtitleChoice_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("chosen, box clear") << QStringLiteral("/subs/film.srt") << false << QStringLiteral("/subs/film.srt");
        QTest::newRow("chosen, box ticked") << QStringLiteral("/subs/my film.sub") << true
                                            << QStringLiteral("/subs/my film.sub");
        QTest::newRow("cancelled") << QString() << true << QStringLiteral("/subs/old.srt");
    }

    void theSubtitleChoice()
    {
        QFETCH(QString, answer);
        QFETCH(bool, ticked);
        QFETCH(QString, subtitle);
        // The file's tick setting follows the row, so the program starts with the box ticked or
        // clear.
        StartedProgram started(QStringLiteral("[main]\nsubtitlefile=/subs/old.srt\nusesub=%1\n").arg(ticked ? 1 : 0).toUtf8());
        TOptionsFrm *dialog = started.dialog;
        ChoiceScript person(answer);
        started.openOn(QStringLiteral("Subtitles"));
        // The Subtitles page is page 3 of the stack.
        QCOMPARE(dialog->PageControl1->currentIndex(), 3);

        // The button beside the subtitle path asks for a file to open.
        QTest::mouseClick(dialog->SpeedButton2, Qt::LeftButton);

        QCOMPARE(person.requests.size(), 1);
        QCOMPARE(person.requests.first().kind, FolderDialogs::Kind::OpenFile);
        QCOMPARE(person.requests.first().filter, kSubtitleFilter);
        QCOMPARE(dialog->subtitle->text(), subtitle);
        // The tick box keeps its stored state whether a file was chosen or the choice was
        // cancelled.
        QCOMPARE(dialog->subtitlecb->isChecked(), ticked);
    }

    void filtersInQtSyntax_data()
    {
        QTest::addColumn<QString>("pipeFilter");
        QTest::addColumn<QString>("qtFilter");
        QTest::newRow("subtitles") << QStringLiteral("Subtitle Files (*.srt,*.sub,*.mpsub,*.js,*.smi)|*.srt;*.sub;*.mpsub;*.js;*smi")
                                   << kSubtitleFilter;
        // Worked example: the semicolons become blanks inside the brackets, and the two pairs are
        // joined by ";;".
        QTest::newRow("two filters") << QStringLiteral("Video|*.avi;*.mpg|All files|*.*")
                                     << QStringLiteral("Video (*.avi *.mpg);;All files (*.*)");
        // Blanks around the parts are trimmed and empty patterns and empty pairs are dropped.
        QTest::newRow("blanks and empty patterns") << QStringLiteral(" Text | *.txt ;; ")
                                                   << QStringLiteral("Text (*.txt)");
        // A description without patterns matches everything.
        QTest::newRow("description alone") << QStringLiteral("Anything") << QStringLiteral("Anything (*)");
        // Patterns the description shows already are shown once.
        QTest::newRow("patterns in the description") << QStringLiteral("Vistrella Playlist (*.vsl)|*.vsl")
                                                     << QStringLiteral("Vistrella Playlist (*.vsl)");
        // A bracket of patterns in the description is replaced by the full pattern list after the
        // pipe, so *.mp4 appears even though the description lacks it.
        QTest::newRow("other patterns in the description")
            << QStringLiteral("Videos (*.avi, *.mpg)|*.avi;*.mpg;*.mp4|All Files (*.*)|*.*")
            << QStringLiteral("Videos (*.avi *.mpg *.mp4);;All Files (*.*)");
        // A bracket holding words is kept, and the patterns follow in a bracket of their own.
        QTest::newRow("brackets that are words") << QStringLiteral("Lists (old)|*.lst")
                                                 << QStringLiteral("Lists (old) (*.lst)");
        // With no pipe, a description that already carries patterns is left as it is.
        QTest::newRow("patterns only in the description") << QStringLiteral("Lists (*.lst)")
                                                          << QStringLiteral("Lists (*.lst)");
        QTest::newRow("empty") << QString() << QString();
    }

    void filtersInQtSyntax()
    {
        QFETCH(QString, pipeFilter);
        QFETCH(QString, qtFilter);
        QCOMPARE(FolderDialogs::QtFilter(pipeFilter), qtFilter);
    }

    void theTreeSelectsPages_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("page");
        QTest::newRow("Vistrella") << QStringLiteral("Vistrella") << 5;
        QTest::newRow("Download") << QStringLiteral("Download") << 0;
        QTest::newRow("Display") << QStringLiteral("Display") << 1;
        QTest::newRow("Buffer Size") << QStringLiteral("Buffer Size") << 2;
        QTest::newRow("Subtitles") << QStringLiteral("Subtitles") << 3;
        QTest::newRow("Priority") << QStringLiteral("Priority") << 4;
        // A group node leaves the page that was shown (Display, clicked before).
        QTest::newRow("General Options") << QStringLiteral("General Options") << 1;
        QTest::newRow("Advanced Options") << QStringLiteral("Advanced Options") << 1;
    }

    void theTreeSelectsPages()
    {
        QFETCH(QString, caption);
        QFETCH(int, page);
        StartedProgram started;
        TOptionsFrm *dialog = started.dialog;
        QTreeWidget *tree = dialog->TreeView1;
        // Shown without openOn, so the page chosen when the dialog first appears can be checked.
        dialog->ShowModeless();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kLong));
        // Shown first: the "Vistrella" page, with only "General Options" opened.
        QCOMPARE(dialog->PageControl1->currentIndex(), 5);
        QVERIFY(node(dialog, QStringLiteral("General Options"))->isExpanded());
        QVERIFY(!node(dialog, QStringLiteral("Advanced Options"))->isExpanded());
        // The children of the closed group would have no visible area to click, so the group is
        // opened first.
        tree->expandItem(node(dialog, QStringLiteral("Advanced Options")));

        const auto click = [&](const QString &text) {
            QTreeWidgetItem *item = node(dialog, text);
            QVERIFY(item);
            // A real click on the item's centre in the viewport goes through the same path as a
            // user's click, not through setCurrentItem.
            const QRect rect = tree->visualItemRect(item);
            QVERIFY(!rect.isEmpty());
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
            QCOMPARE(tree->currentItem(), item);
        };
        // Gives every row the same page before its own click, which the group-node rows rely on.
        click(QStringLiteral("Display"));
        QCOMPARE(dialog->PageControl1->currentIndex(), 1);
        click(caption);
        QCOMPARE(dialog->PageControl1->currentIndex(), page);
    }

    void showingRefreshesTheCaptions()
    {
        StartedProgram started("[main]\nbrightness=-40\ncontrast=7\nsaturation=100\nfillbuffer=60\n");
        TOptionsFrm *dialog = started.dialog;
        // Stale text proves that showing the dialog rewrites every caption from the slider values.
        for (QLabel *label : {dialog->br, dialog->co, dialog->sa, dialog->fillCaption})
            label->setText(QStringLiteral("stale"));
        dialog->ShowModeless();
        QCOMPARE(dialog->br->text(), QStringLiteral("-40"));
        QCOMPARE(dialog->co->text(), QStringLiteral("7"));
        QCOMPARE(dialog->sa->text(), QStringLiteral("100"));
        // The fill level is shown with a percent sign; the picture numbers are shown bare.
        QCOMPARE(dialog->fillCaption->text(), QStringLiteral("60%"));
    }

    // Each picture row shows one number, its position; the buffer size shows its value
    // with its unit.
    void eachRowShowsOneNumber()
    {
        StartedProgram started("[main]\nbrightness=-85\ncontrast=7\nsaturation=0\ncache=5\n");
        TOptionsFrm *dialog = started.dialog;
        started.openOn(QStringLiteral("Display"));
        // Collects the text of every label under the slider's parent that reads as an integer, is
        // visible within the dialog and overlaps the slider's row vertically, so a second number
        // on the row would show up in the list.
        const auto numbersBeside = [dialog](const QSlider *slider) {
            QStringList numbers;
            const QRect row = slider->geometry();
            for (const QLabel *label : slider->parentWidget()->findChildren<QLabel *>()) {
                bool number = false;
                label->text().toInt(&number);
                const QRect at = label->geometry();
                if (number && label->isVisibleTo(dialog) && at.bottom() >= row.top() && at.top() <= row.bottom())
                    numbers.append(label->text());
            }
            return numbers;
        };
        QCOMPARE(numbersBeside(dialog->brightness), QStringList{QStringLiteral("-85")});
        QCOMPARE(numbersBeside(dialog->contrast), QStringList{QStringLiteral("7")});
        QCOMPARE(numbersBeside(dialog->saturation), QStringList{QStringLiteral("0")});
        // A value set by code updates the caption just like a key press.
        dialog->brightness->setValue(12);
        QCOMPARE(numbersBeside(dialog->brightness), QStringList{QStringLiteral("12")});

        started.openOn(QStringLiteral("Buffer Size"));
        // Worked example: stored cache 5 is shown as "5 MB"; one Right press gives "6 MB", and
        // Home goes to the lowest value, shown as "1 MB".
        QCOMPARE(dialog->cacheCaption->text(), QStringLiteral("5 MB"));
        QVERIFY(dialog->cacheCaption->isVisible());
        dialog->cache->setFocus();
        QTest::keyClick(dialog->cache, Qt::Key_Right);
        QCOMPARE(dialog->cacheCaption->text(), QStringLiteral("6 MB"));
        QTest::keyClick(dialog->cache, Qt::Key_Home);
        QCOMPARE(dialog->cacheCaption->text(), QStringLiteral("1 MB"));
    }

    void unsupportedPictureText_data()
    {
        QTest::addColumn<QStringList>("properties");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("one") << QStringList{"saturation"}
                             << "The video output in use cannot apply the saturation: moving its slider changes "
                                "nothing in the picture.";
        QTest::newRow("two") << QStringList{"brightness", "saturation"}
                             << "The video output in use cannot apply the brightness and saturation: moving their "
                                "sliders changes nothing in the picture.";
        // Three names are joined with a comma and a final "and"; two with "and" alone.
        QTest::newRow("three") << QStringList{"brightness", "contrast", "saturation"}
                               << "The video output in use cannot apply the brightness, contrast and saturation: "
                                  "moving their sliders changes nothing in the picture.";
    }
    void unsupportedPictureText()
    {
        QFETCH(QStringList, properties);
        QFETCH(QString, text);
        QCOMPARE(TOptionsFrm::UnsupportedPictureText(properties), text);
    }

    // What the real engine's video output here cannot apply is said beside the sliders,
    // in the engine's own words' terms; where it applies everything, nothing is said.
    void theDialogSaysWhatTheOutputIgnores()
    {
        StartedProgram started;
        TOptionsFrm *dialog = started.dialog;
        Core *core = started.program->core();
        // Before anything plays, the note is hidden.
        QVERIFY(dialog->pictureNote->isHidden());
        // Counts the core's reports that the output ignores a picture property.
        QSignalSpy said(core, &Core::pictureUnsupported);
        started.program->main()->PlayOnEngine(TestMedia::LongVideoTwoAudio());
        QTRY_COMPARE_WITH_TIMEOUT(core->engineState, esPlaying, kLong);
        // At least a second of playback, so the engine has had time to answer the picture
        // commands.
        QTRY_VERIFY_WITH_TIMEOUT(core->secondsPosition >= 1, kLong);
        // The picture commands at the start of playback have had their answers.
        QTRY_VERIFY_WITH_TIMEOUT(started.program->logText().contains(QStringLiteral("set video colors saturation")), kLong);
        QVERIFY(said.size() >= 1);
        QStringList ignored;
        // Collects each property the engine's log names as unsupported, in order of first
        // appearance and without repeats, the same list the dialog's text is built from.
        for (const QString &line : started.program->logText().split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^Video attribute '(\\w+)' is not supported")).match(line);
            if (m.hasMatch() && !ignored.contains(m.captured(1)))
                ignored.append(m.captured(1));
        }
        started.openOn(QStringLiteral("Display"));
        // Visible exactly when the engine ignored something; the note's text must match the text
        // built from that list.
        QCOMPARE(dialog->pictureNote->isVisible(), !ignored.isEmpty());
        QCOMPARE(dialog->pictureNote->text(), TOptionsFrm::UnsupportedPictureText(ignored));
        // Calls the main window's Button2Click before the fixture is torn down.
        started.program->main()->Button2Click();
    }

    void fillIsWrittenAtOnce()
    {
        StartedProgram started;
        TOptionsFrm *dialog = started.dialog;
        // With no settings file, the fill level starts at 15 percent.
        QCOMPARE(dialog->fillCaption->text(), QStringLiteral("15%"));
        started.openOn(QStringLiteral("Buffer Size"));
        dialog->Fill->setFocus();
        // One step right is written at once: 15 becomes 16.
        QTest::keyClick(dialog->Fill, Qt::Key_Right);
        QCOMPARE(started.ini().ReadInteger(kMain, QStringLiteral("fillbuffer"), -1), 16);
        QCOMPARE(dialog->fillCaption->text(), QStringLiteral("16%"));
        // End moves to the highest position, 100, which is written too.
        QTest::keyClick(dialog->Fill, Qt::Key_End);
        QCOMPARE(started.ini().ReadInteger(kMain, QStringLiteral("fillbuffer"), -1), 100);
        QCOMPARE(dialog->fillCaption->text(), QStringLiteral("100%"));
        // The buffer size is not written while the program runs, only kept for the end.
        dialog->cache->setFocus();
        QTest::keyClick(dialog->cache, Qt::Key_Right);
        QCOMPARE(started.program->main()->cacheCopy, dialog->cache->value());
        // The key is absent, not just unchanged, since the program started with no settings file.
        QVERIFY(!started.ini().ValueExists(kMain, QStringLiteral("cache")));
        QVERIFY(started.boxes.texts.isEmpty());
    }

    void aFillThatCannotBeWrittenIsReported()
    {
        StartedProgram started;
        TOptionsFrm *dialog = started.dialog;
        // A folder where the settings file should be: nothing can be written there.
        const QString ini = started.folder.path() + QStringLiteral("/vistrella.ini");
        // The file is replaced by a folder of the same name, so the next write fails.
        QFile::remove(ini);
        QVERIFY(QDir().mkdir(ini));
        // Setting the value by code triggers the same write as a key press.
        dialog->Fill->setValue(42);
        // Exactly one message box, naming the settings file.
        QCOMPARE(started.boxes.texts.size(), 1);
        QVERIFY(started.boxes.texts.first().contains(QStringLiteral("vistrella.ini")));
        // The trackbar keeps the value: the engine's next start uses it.
        QCOMPARE(dialog->Fill->value(), 42);
        QCOMPARE(dialog->fillCaption->text(), QStringLiteral("42%"));
    }

    void theEndWritesItsFourSettings_data()
    {
        QTest::addColumn<bool>("usesub");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<int>("adapter");
        QTest::addColumn<int>("priority");
        QTest::newRow("subtitle on, monitor 1, below normal") << true << QStringLiteral("/subs/a film.srt") << 1 << 0;
        // An empty subtitle path must still be written as a key.
        QTest::newRow("subtitle off, primary, high") << false << QString() << 0 << 3;
    }

    void theEndWritesItsFourSettings()
    {
        QFETCH(bool, usesub);
        QFETCH(QString, subtitle);
        QFETCH(int, adapter);
        QFETCH(int, priority);
        // The file starts with the opposite of each row's values, so each value read back after
        // closing can only have come from the dialog; for the first row: usesub=0,
        // displayadapter=0, priority=2.
        StartedProgram started(QStringLiteral("[main]\nusesub=%1\nsubtitlefile=/old.srt\ndisplayadapter=%2\npriority=%3\n")
                                   .arg(usesub ? 0 : 1)
                                   .arg(1 - adapter)
                                   .arg(priority == 3 ? 1 : 2)
                                   .toUtf8());
        TOptionsFrm *dialog = started.dialog;
        dialog->subtitlecb->setChecked(usesub);
        dialog->subtitle->setText(subtitle);
        // A selection made by code is not a pick of the user, so it is not written here.
        dialog->displays->setCurrentIndex(adapter);
        dialog->priority->setValue(priority);
        // Nothing of it is written before the end.
        QCOMPARE(started.ini().ReadInteger(kMain, QStringLiteral("displayadapter"), -1), 1 - adapter);

        // Closing the program is what writes the four settings.
        started.program->Close();

        const TIniFile ini = started.ini();
        // The default is the opposite of the expected value, so a missing key fails the
        // comparison.
        QCOMPARE(ini.ReadBool(kMain, QStringLiteral("usesub"), !usesub), usesub);
        // Checked apart from the string read, because in the second row the expected text is
        // empty.
        QVERIFY(ini.ValueExists(kMain, QStringLiteral("subtitlefile")));
        QCOMPARE(ini.ReadString(kMain, QStringLiteral("subtitlefile"), QStringLiteral("missing")), subtitle);
        QCOMPARE(ini.ReadInteger(kMain, QStringLiteral("displayadapter"), -1), adapter);
        QCOMPARE(ini.ReadInteger(kMain, QStringLiteral("priority"), -1), priority);
        QVERIFY(started.boxes.texts.isEmpty());
    }

    void modalAndModeless()
    {
        StartedProgram started("[main]\nbrightness=5\n");
        TOptionsFrm *dialog = started.dialog;
        Tabout *about = Forms().about;

        // From the main window's menu items: beside the other windows.
        dialog->ShowModeless();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kLong));
        QVERIFY(!dialog->isModal());
        // Button1 is "Ok"; it hides the dialog.
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());

        // From the menu's "options" command: modal, and it returns once "Ok" hides it.
        // The about box opened from it must still take input above it.
        bool wasModal = false;
        bool aboutOnTop = false;
        bool aboutShown = false;
        // If the scripted steps never close the dialog, this timer hides it, so the modal call
        // cannot block the test run for ever.
        QTimer safety;
        safety.setSingleShot(true);
        connect(&safety, &QTimer::timeout, dialog, &QWidget::hide);
        safety.start(2 * kLong);
        // A zero timer fires inside the modal call's event loop, since ShowModal returns only once
        // the dialog is hidden.
        QTimer::singleShot(0, dialog, [&] {
            wasModal = QTest::qWaitForWindowExposed(dialog, kLong) && dialog->isModal() && QApplication::activeModalWidget() == dialog;
            // The link on Label17 with target "about" opens the about box.
            emit dialog->Label17->linkActivated(QStringLiteral("about"));
            aboutShown = about->isVisible();
            // While the dialog is modal, the about box must become the active modal widget so it
            // takes input above the dialog.
            aboutOnTop = QApplication::activeModalWidget() == about;
            about->hide();
            dialog->brightness->setValue(-20);
            // Clicking Ok here ends the modal call, with brightness changed to -20 while it was
            // modal.
            QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        });
        dialog->ShowModal();
        // Still active means the scripted Ok closed the dialog, not the safety timer.
        QVERIFY(safety.isActive());
        QVERIFY(wasModal);
        QVERIFY(aboutShown);
        QVERIFY(aboutOnTop);
        QVERIFY(!dialog->isVisible());
        // The about box is modal only while the dialog that opened it is modal.
        QVERIFY(!about->isModal());

        // Reopened: the same values, and beside the other windows again.
        dialog->ShowModeless();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kLong));
        QVERIFY(!dialog->isModal());
        // The values set during the modal run are kept for the next showing, caption included.
        QCOMPARE(dialog->brightness->value(), -20);
        QCOMPARE(dialog->br->text(), QStringLiteral("-20"));
        emit dialog->Label17->linkActivated(QStringLiteral("about"));
        QVERIFY(about->isVisible());
        QVERIFY(!about->isModal());

        // The "options" command while it is open beside the others makes it modal.
        bool modalNow = false;
        // Runs inside the second modal call; hiding the dialog is what lets that call return.
        QTimer::singleShot(0, dialog, [&] {
            modalNow = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
            dialog->hide();
        });
        // Called while the dialog is already open beside the other windows.
        dialog->ShowModal();
        QVERIFY(modalNow);
    }
};

QTEST_MAIN(OptionsDialogTest)
#include "tst_optionsdialog.moc"
