#include "engine/EngineThreads.h"

#include "engine/Core.h"
#include "platform/ProcessSpawn.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// What the reader still takes from the pipe after the run ended: the engine's last
// words fit many times, a process it left behind that keeps writing is cut off.
constexpr qsizetype kMostReadAfterEnd = 256 * 1024;
} // namespace

EngineRun::EngineRun()
    : stopReading_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

EngineRun::~EngineRun()
{
    CloseDescriptor(stopReading_);
}

void EngineRun::StopReading()
{
    if (stopReading_ < 0)
        return;
    const quint64 one = 1;
    ssize_t written;
    do
        written = ::write(stopReading_, &one, sizeof one);
    while (written < 0 && errno == EINTR);
}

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
    bool runEnded = false;
    qsizetype readAfterEnd = 0;
    for (;;) {
        if (!runEnded) {
            pollfd watched[2] = {{pipe, POLLIN, 0}, {run_->stopReadingSignal(), POLLIN, 0}};
            const int ready = ::poll(watched, watched[1].fd < 0 ? 1 : 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                break;
            if (watched[1].revents & POLLIN) {
                // Everything the engine wrote is in the pipe by now: read it without
                // waiting for more, then stop.
                runEnded = true;
                ::fcntl(pipe, F_SETFL, ::fcntl(pipe, F_GETFL) | O_NONBLOCK);
            }
        }
        const ssize_t n = ::read(pipe, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;   // a failed read, or after the end: the pipe is empty
        const void *zero = std::memchr(buffer, 0, static_cast<size_t>(n));
        const qsizetype length = zero ? static_cast<const char *>(zero) - buffer : n;
        pendingText.append(buffer, length);
        QMetaObject::invokeMethod(
            core_, [this, length] { core_->SplitRunOutput(pendingText, length, run_); },
            Qt::BlockingQueuedConnection);
        if (n == 0)
            break;
        if (runEnded && (readAfterEnd += n) >= kMostReadAfterEnd)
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
