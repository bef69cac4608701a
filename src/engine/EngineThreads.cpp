#include "engine/EngineThreads.h"

#include "engine/Core.h"
#include "platform/ProcessSpawn.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

void EngineRun::MarkEnded(quint32 code)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hasEnded_ = true;
        exitCode_ = code;
    }
    ended_.notify_all();
}

bool EngineRun::WaitForEnd(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return hasEnded_; });
}

bool EngineRun::HasEnded()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hasEnded_;
}

quint32 EngineRun::ExitCode()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return exitCode_;
}

TProcessor::TProcessor(Core *core, std::shared_ptr<EngineRun> run)
    : core_(core)
    , run_(std::move(run))
{
}

void TProcessor::run()
{
    pendingText.clear();
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(pipe, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        const void *zero = std::memchr(buffer, 0, static_cast<size_t>(n));
        const qsizetype length = zero ? static_cast<const char *>(zero) - buffer : n;
        pendingText.append(buffer, length);
        QMetaObject::invokeMethod(
            core_, [this] { core_->SplitRunOutput(pendingText, run_); }, Qt::BlockingQueuedConnection);
        if (n == 0)
            break;
    }
    CloseDescriptor(pipe);
    pipe = -1;
}

TClientWaitThread::TClientWaitThread(Core *core, std::shared_ptr<EngineRun> run)
    : core_(core)
    , run_(std::move(run))
{
}

void TClientWaitThread::run()
{
    const quint32 code = WaitForChildExit(run_->pid);
    run_->MarkEnded(code);
    auto endedRun = run_;
    QMetaObject::invokeMethod(
        core_,
        [core = core_, endedRun] {
            core->exitCode = endedRun->ExitCode();
            core->EngineEnded();
        },
        Qt::BlockingQueuedConnection);
    // Only now may the process id go: until the end was handled the main thread may
    // still signal the process.
    ReapChild(run_->pid);
}
