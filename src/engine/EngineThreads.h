#pragma once
#include <QByteArray>
#include <QThread>
#include <memory>

#include "engine/EngineFailure.h"
#include <condition_variable>
#include <mutex>

class Core;

// What one engine run shares between the main thread and its waiter: the process and
// the moment it ended. The main thread waits on that moment when it stops the engine.
struct EngineRun {
    EngineRun();
    ~EngineRun();
    EngineRun(const EngineRun &) = delete;
    EngineRun &operator=(const EngineRun &) = delete;

    qint64 pid = -1;

    // Main thread only: how the run went, for telling the user why it failed.
    bool stopRequested = false;   // the program asked it to end
    bool ended = false;           // its end was handled
    bool failed = false;          // it ended in an error
    bool neverPlayed = false;     // it ended before playback began, exiting normally
    bool readerDone = false;      // all of its output was read
    bool outcomeReported = false;
    bool killedAfterQuit = false; // ignored "quit" and was ended by the program
    EngineFailure failure = EngineFailure::None;

    void MarkEnded(quint32 code);
    // True when the process has ended within the time (milliseconds).
    bool WaitForEnd(int milliseconds);
    bool HasEnded();
    quint32 ExitCode();

    // Any thread: the process has ended, so its reader takes what the pipe holds now
    // and stops. A process the engine left behind may keep the pipe open for ever.
    void StopReading();
    // Readable once StopReading was called (for poll); -1 when none could be made.
    int stopReadingSignal() const { return stopReading_; }

private:
    int stopReading_ = -1;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool hasEnded_ = false;
    quint32 exitCode_ = 0;
};

// Reads the engine's output pipe and hands each chunk to the main thread, waiting
// until the main thread has cut it into lines. It stops at the end of the pipe or,
// once the run has ended, when the pipe holds nothing more.
class TProcessor : public QThread
{
    Q_OBJECT
public:
    TProcessor(Core *core, std::shared_ptr<EngineRun> run);

    QByteArray pendingText;
    int pipe = -1;   // the read end of the run's output pipe; closed here at the end

protected:
    void run() override;

private:
    Core *core_;
    std::shared_ptr<EngineRun> run_;
};

// Waits for the engine process of a run to end, then runs the end of the run on the
// main thread.
class TClientWaitThread : public QThread
{
    Q_OBJECT
public:
    TClientWaitThread(Core *core, std::shared_ptr<EngineRun> run);

protected:
    void run() override;

private:
    Core *core_;
    std::shared_ptr<EngineRun> run_;
};
