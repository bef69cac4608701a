// Driving a running engine: commands, stop, kill, restart and the end of a run.
#include "engine/Core.h"

#include "engine/EngineHost.h"
#include "engine/EngineThreads.h"
#include "platform/ProcessSpawn.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

bool Core::EngineRunning() const
{
    return static_cast<bool>(engineProcess);
}

void Core::SendEngineCommand(const QString &text)
{
    if (!engineProcess || inputPipe < 0)
        return;
    // The pipe does not block: an engine that stops reading loses commands instead of
    // freezing the window.
    WriteWithoutBlocking(inputPipe, text.toUtf8() + '\n');
    ++commandsSent;
    emit commandSent(text);
}

void Core::SetEngineVolume(int level)
{
    SendEngineCommand(QStringLiteral("volume ") + QString::number(level) + QStringLiteral(" 1"));
}

void Core::ChangeOsdLevel(int level)
{
    osdLevel = level;
    SendEngineCommand(QStringLiteral("osd ") + QString::number(level));
}

void Core::VideoAreaResized()
{
    // The engine sizes subtitle letters by the area it draws in, but keeps the letters
    // it made for an earlier size (after fullscreen they would cover the picture). A
    // change of their scale by nothing has it make them anew for the area it has now.
    const bool subtitles = subtitleFileLoaded || !announcedSubtitleIds_.isEmpty();
    if (playbackReported_ && subtitles)
        SendEngineCommand(QStringLiteral("sub_scale 0"));
}

void Core::MarkStopRequested()
{
    if (engineProcess)
        engineProcess->stopRequested = true;
    // A run told to stop is never taken back to an earlier place, even when it reports
    // that it plays while it ends; a restart gives its new run the resume afterwards.
    if (host_)
        host_->SetResumePercent(0);
}

void Core::RequestStop()
{
    MarkStopRequested();
    SetState(esClosing);
    if (quitAvailable) {
        SendEngineCommand(QStringLiteral("quit"));
        quitAvailable = false;
        // An engine that ignores "quit" would otherwise stay "Closing..." for ever.
        const std::weak_ptr<EngineRun> stopped = engineProcess;
        QTimer::singleShot(kQuitWait, this, [this, stopped] {
            const std::shared_ptr<EngineRun> run = stopped.lock();
            if (!run || run != engineProcess || run->HasEnded())
                return;
            run->killedAfterQuit = true;
            KillEngine();
        });
    } else {
        KillEngine();
    }
}

void Core::KillEngine()
{
    MarkStopRequested();
    if (engineProcess)
        KillChild(engineProcess->pid);
}

void Core::StopEngineAndWait()
{
    MarkStopRequested();
    if (quitAvailable) {
        SendEngineCommand(QStringLiteral("quit"));
        quitAvailable = false;
        if (engineProcess && !engineProcess->WaitForEnd(kQuitWait))
            KillEngine();
        return;
    }
    KillEngine();
}

void Core::SettleAfterStop()
{
    QThread::msleep(50);
    QCoreApplication::processEvents();
    // A stopped engine has been told to quit or was killed: give the end of its run the
    // moment it needs to reach this thread, rather than failing the next start on a
    // busy machine.
    QDeadlineTimer deadline(1000);
    while (engineProcess && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void Core::RestartEngine()
{
    if (!EngineRunning())
        return;
    const int percent = percentPosition;
    const int osd = osdLevel;
    const std::shared_ptr<EngineRun> oldRun = engineProcess;

    // The end of the old run is part of the restart: the window stays as it is (the
    // picture, fullscreen) instead of going back to the menu.
    restarting_ = true;
    StopEngineAndWait();
    SettleAfterStop();
    restarting_ = false;

    StartEngine();
    const bool restarted = engineProcess && engineProcess != oldRun;
    if (host_) {
        host_->HideMenuPlayer();
        // The resume belongs to the new run; without one there is nothing to resume.
        host_->SetResumePercent(restarted ? percent : 0);
    }
    ChangeOsdLevel(osd);
    if (host_)
        host_->RefreshEnginePosition();
}

void Core::EngineEnded()
{
    const std::shared_ptr<EngineRun> run = latestRun_;
    engineProcess.reset();
    // Its output ends with it, also when a process it started still holds the pipe.
    if (run)
        run->StopReading();
    // Our write end of the input pipe is ours to close; the read end of the output
    // pipe belongs to the run's reader, which closes it when it stops.
    CloseDescriptor(inputPipe);
    inputPipe = -1;
    outputPipe = -1;
    resetTrackIds = false;
    // A run the user stopped that had to be killed after ignoring "quit" did stop as asked.
    const bool stoppedAsAsked = run && run->killedAfterQuit;
    const TEngineState end =
        !stoppedAsAsked && (engineState == esOpening || exitCode != 0) ? esError : esStopped;
    if (run) {
        run->ended = true;
        run->failed = end == esError;
        run->neverPlayed = engineState == esOpening && exitCode == 0;
    }
    if (restarting_) {
        // Restarted at once: the window shows the new run's opening next.
        engineState = end;
        emit stateChanged(end);
        return;
    }
    SetState(end);
    if (host_)
        host_->PlaybackEnded();
    if (run)
        ReportRunOutcome(run);
}

void Core::ReportRunOutcome(const std::shared_ptr<EngineRun> &run)
{
    // Told once the run has ended and all its output is read, as the engine's reason
    // often comes in its last words; not for a run the user stopped or a restart, and
    // not once a newer run has begun.
    if (!run->ended || !run->readerDone || run->outcomeReported)
        return;
    run->outcomeReported = true;
    if (!run->failed || run->stopRequested || run != latestRun_)
        return;
    EngineFailure why = run->failure;
    if (why == EngineFailure::None)
        why = run->neverPlayed ? EngineFailure::NotPlayable : EngineFailure::Interrupted;
    if (host_)
        host_->ShowPlaybackFailure(why);
}
