// Driving a running engine: commands, stop, kill, restart and the end of a run.
#include "engine/Core.h"

#include "engine/EngineHost.h"
#include "engine/EngineThreads.h"
#include "platform/ProcessSpawn.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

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

void Core::RequestStop()
{
    SetState(esClosing);
    if (quitAvailable) {
        SendEngineCommand(QStringLiteral("quit"));
        quitAvailable = false;
    } else {
        KillEngine();
    }
}

void Core::KillEngine()
{
    if (engineProcess)
        KillChild(engineProcess->pid);
}

void Core::StopEngineAndWait()
{
    if (quitAvailable) {
        SendEngineCommand(QStringLiteral("quit"));
        quitAvailable = false;
        if (engineProcess && !engineProcess->WaitForEnd(1000))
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

    StopEngineAndWait();
    SettleAfterStop();

    StartEngine();
    if (host_) {
        host_->HideMenuPlayer();
        host_->SetResumePercent(percent);
    }
    ChangeOsdLevel(osd);
    if (host_)
        host_->RefreshEnginePosition();
}

void Core::EngineEnded()
{
    engineProcess.reset();
    // Our write end of the input pipe is ours to close; the read end of the output
    // pipe belongs to the run's reader, which closes it when it stops.
    CloseDescriptor(inputPipe);
    inputPipe = -1;
    outputPipe = -1;
    resetTrackIds = false;
    if (engineState == esOpening || exitCode != 0)
        SetState(esError);
    else
        SetState(esStopped);
    if (host_)
        host_->PlaybackEnded();
}
