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
// How long the reader lets output gather before handing it to the main thread, and the
// amount that is handed over at once however soon it came. A quarter of a second keeps the
// position (shown once a second) and the answers to commands prompt, while the status
// line's many writes a second cost the program four wake-ups a second.
constexpr int kGatherMs = 250;
constexpr qsizetype kHandOverAtOnce = 64 * 1024;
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

namespace {

// Waits until one of the descriptors is readable or the time (milliseconds, -1: no end)
// has passed. Returns the readable ones as bits (1: first, 2: second); -1 on an error.
int waitReadable(int first, int second, int milliseconds)
{
    pollfd watched[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    const int count = second < 0 ? 1 : 2;
    for (;;) {
        const int ready = ::poll(watched, count, milliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        // A closed pipe (POLLHUP) is readable too: its read says so.
        const auto readable = [](const pollfd &fd) { return (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0; };
        return (readable(watched[0]) ? 1 : 0) | (count == 2 && readable(watched[1]) ? 2 : 0);
    }
}

} // namespace

void TProcessor::run()
{
    pendingText.clear();
    // Read without blocking: the thread waits in poll, and reads what is there.
    ::fcntl(pipe, F_SETFL, ::fcntl(pipe, F_GETFL) | O_NONBLOCK);
    const int stopSignal = run_->stopReadingSignal();
    char buffer[1024];
    bool runEnded = false;
    bool pipeDone = false;
    qsizetype readAfterEnd = 0;
    qsizetype unhanded = 0;
    const auto handOver = [this, &unhanded] {
        const qsizetype fresh = unhanded;
        unhanded = 0;
        QMetaObject::invokeMethod(
            core_, [this, fresh] { core_->SplitRunOutput(pendingText, fresh, run_); },
            Qt::BlockingQueuedConnection);
    };
    while (!pipeDone) {
        if (!runEnded) {
            const int ready = waitReadable(pipe, stopSignal, -1);
            if (ready < 0)
                break;
            // The engine writes its status line many times a second: it writes on for a
            // moment, so its output reaches the main thread in a few batches a second
            // instead of one wake-up per line. The end of the run cuts the moment short.
            if (ready == 1 && stopSignal >= 0)
                runEnded = waitReadable(stopSignal, -1, kGatherMs) > 0;
            else
                runEnded = (ready & 2) != 0;
        }
        // Everything the pipe holds now; after the end of the run that is the last of it.
        for (;;) {
            const ssize_t n = ::read(pipe, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n <= 0) {
                pipeDone = true; // the end of the pipe, or a failed read
                break;
            }
            // Each read is taken as text up to its first NUL.
            const void *zero = std::memchr(buffer, 0, static_cast<size_t>(n));
            const qsizetype length = zero ? static_cast<const char *>(zero) - buffer : n;
            pendingText.append(buffer, length);
            unhanded += length;
            if (unhanded >= kHandOverAtOnce)
                handOver();
            if (runEnded && (readAfterEnd += n) >= kMostReadAfterEnd) {
                pipeDone = true;
                break;
            }
        }
        handOver();
        if (runEnded)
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
