// Starting an engine run: preparation, the command line, the process and its threads.
#include "engine/Core.h"

#include "engine/EngineCommandLine.h"
#include "engine/EngineHost.h"
#include "engine/EngineThreads.h"
#include "engine/SubtitleFiles.h"
#include "platform/Dialogs.h"
#include "platform/ProcessSpawn.h"
#include "platform/ProgramFolder.h"
#include "platform/LogMemo.h"

#include <QFileInfo>

namespace {
// A sans-serif TrueType font for the engine's on-screen display and subtitles.
QString systemFontPath()
{
#ifdef Q_OS_WIN
    // The variable is cut to 260 characters, so an oversized value cannot make an oversized path.
    QString windir = qEnvironmentVariable("windir").left(260);
    if (windir.isEmpty())
        return QString();
    // For "C:\Windows" this gives "C:\Windows\Fonts\Arial.ttf".
    if (!windir.endsWith(QLatin1Char('\\')))
        windir += QLatin1Char('\\');
    return windir + QStringLiteral("Fonts\\Arial.ttf");
#else
    return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
#endif
}
} // namespace

void Core::PrepareEngine()
{
    // The order matters: options.priority indexes this list, so 0 is "belownormal" and 3 is
    // "high".
    priorityNames = {QStringLiteral("belownormal"), QStringLiteral("normal"),
                     QStringLiteral("abovenormal"), QStringLiteral("high")};
    const QString font = systemFontPath();
    // -font is passed only when the font file exists; otherwise the engine uses its own choice.
    fontArgument = (!font.isEmpty() && QFileInfo(font).isFile())
                       ? QStringLiteral(" -font ") + QuoteArgument(font)
                       : QString();
    programFolder = ProgramFolder();
    // Every system this program builds for runs the engine properly.
    osCheck = 2;
}

void Core::StartEngine()
{
    // While a run exists, or with no media, a start does nothing, so a second engine never runs
    // beside the first.
    if (engineProcess || mediaArgument.isEmpty())
        return;
    // EngineEnded sets resetTrackIds to false, so a start after an ended run keeps the chosen
    // tracks and the "No subtitles" choice.
    if (resetTrackIds) {
        audioTrackId = -1;
        subtitleTrackId = -1;
        subtitlesOff = false;
    }
    SetState(esOpening);

    // The question is asked only while osCheck is 0. Yes gives 2 and No gives 1; any other answer
    // leaves 0, so the start goes on and the next start asks again.
    if (osCheck == 0) {
        const Dialogs::Answer answer = Dialogs::Ask(
            nullptr, {QStringLiteral("Zeph will not run properly on Win9x systems. Continue anyway?"),
                      QStringLiteral("Warning"), Dialogs::Buttons::YesNo, Dialogs::Icon::Warning});
        if (answer == Dialogs::Answer::Yes)
            osCheck = 2;
        else if (answer == Dialogs::Answer::No)
            osCheck = 1;
    }
    if (osCheck == 1) {
        if (log_)
            log_->SetText(QStringLiteral("not executing MPlayer: invalid Operating System version"));
        SetState(esError);
        return;
    }

    // The first stop of this run sends "quit"; a later one, or one after quitAvailable is cleared,
    // kills the engine.
    quitAvailable = true;
    auto run = std::make_shared<EngineRun>();
    // latestRun_ is set before the spawn, so even a failed launch is the newest run for output
    // filtering and for ReportRunOutcome.
    latestRun_ = run;
    // Both threads are made before the spawn but only started once the process and its pipes
    // exist.
    auto *waiter = new TClientWaitThread(this, run);
    auto *reader = new TProcessor(this, run);

    const EngineOptions options = host_ ? host_->ReadEngineOptions() : EngineOptions{};
    EngineLaunchValues values;
    values.programFolder = programFolder;
    values.displayIndex = options.displayIndex;
    values.windowId = host_ ? host_->PrepareVideoSurface() : 0;
    values.fontArgument = fontArgument;
    // The file chosen in the options comes first, else the one beside the media.
    subtitleFile = options.subtitleEnabled && QFileInfo(options.subtitlePath).isFile()
                       ? options.subtitlePath
                       : SideSubtitleFile(MediaFileOf(mediaArgument, programFolder));
    // "No subtitles" starts the engine without any: a command after its start would race
    // with its own first choice. The file stays known, so the menu can offer it again.
    subtitleFileLoaded = !subtitleFile.isEmpty() && !subtitlesOff;
    values.subtitle = subtitleFileLoaded;
    values.subtitlePath = subtitleFile;
    if (values.subtitle)
        values.subtitleCodepage = SubtitleCodepage(subtitleFile);
    values.noSubtitles = subtitlesOff;
    // value() gives an empty name for a priority outside 0..3.
    values.priorityName = priorityNames.value(options.priority);
    values.audioTrackId = audioTrackId;
    values.subtitleTrackId = subtitleTrackId;
    values.aspectMode = aspectMode;
    values.cache = options.cache;
    values.fill = options.fill;
    values.brightness = options.brightness;
    values.contrast = options.contrast;
    values.saturation = options.saturation;
    values.mediaArgument = mediaArgument;
    const QString commandLine = BuildEngineCommandLine(values);

    RaiseOwnProcessPriority();

    if (log_) {
        log_->Clear();
        log_->Append(QStringLiteral("command line:"));
        // rest is passed by reference; the loop ends only once WrapLogText has used it all up.
        QString rest = commandLine;
        while (!rest.isEmpty())
            log_->Append(WrapLogText(rest));
        log_->Append(QString());
    }

    // Everything reported about the last run is reset before the spawn, so the new run's first
    // lines are not compared with or added to the old run's values.
    hasVideo = true;
    videoWidth = 0;
    videoHeight = 0;
    percentPosition = 0;
    secondsPosition = -1;
    osdLevel = 1;
    durationText = QStringLiteral("0:00:00");
    lastLogLine.clear();
    repeatCount = 0;
    lineCutNoted_ = false;
    announcedAudioIds_.clear();
    announcedSubtitleIds_.clear();
    unsupportedPicture_.clear();
    pictureFailed_ = false;
    playbackReported_ = false;
    currentAudioTrack = -1;

    lastArguments = SplitCommandLine(commandLine);
    const SpawnedProcess process = SpawnWithPipes(lastArguments, programFolder);
    // On failure the run is marked readerDone with EngineMissing, so EngineEnded sees it as
    // latestRun_ still in esOpening, sets esError and ReportRunOutcome shows EngineMissing at
    // once.
    if (!process.ok) {
        // The threads of the attempt never run.
        delete waiter;
        delete reader;
        run->readerDone = true;
        run->failure = EngineFailure::EngineMissing;
        ReportLaunchFailure(process.errorCode, process.errorMessage);
        EngineEnded();
        return;
    }

    run->pid = process.pid;
    // engineProcess is set only after a successful spawn, which is what EngineRunning() tests.
    engineProcess = run;
    inputPipe = process.inputWrite;
    outputPipe = process.outputRead;
    SetProcessPriorityLevel(process.pid, options.priority);

    reader->pipe = outputPipe;
    // Both threads stay in lingering_ until they finish, so Shutdown waits for them; each is then
    // deleted later on this thread.
    for (QThread *thread : {static_cast<QThread *>(reader), static_cast<QThread *>(waiter)}) {
        lingering_.append(thread);
        connect(thread, &QThread::finished, this, [this, thread] {
            lingering_.removeOne(thread);
            thread->deleteLater();
        });
    }
    // All of the run's output has been handled once its reader is gone.
    connect(reader, &QThread::finished, this, [this, run] {
        run->readerDone = true;
        ReportRunOutcome(run);
    });
    waiter->start();
    reader->start();
}

void Core::ReportLaunchFailure(int code, const QString &message)
{
    Log(QStringLiteral("Error ") + QString::number(code) + QStringLiteral(" while starting MPlayer:"));
    Log(message);
    if (code == 2)
        Log(QStringLiteral("Please check if MPlayer.exe is installed in the same directory as Zeph."));
}
