#pragma once
#include <QByteArray>
#include <QThread>
#include <condition_variable>
#include <mutex>

class Core;

// What one engine run shares between the main thread and its waiter: the process and
// the moment it ended. The main thread waits on that moment when it stops the engine.
struct EngineRun {
    qint64 pid = -1;

    void MarkEnded(quint32 code);
    // True when the process has ended within the time (milliseconds).
    bool WaitForEnd(int milliseconds);
    bool HasEnded();
    quint32 ExitCode();

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool hasEnded_ = false;
    quint32 exitCode_ = 0;
};

// Reads the engine's output pipe and hands each chunk to the main thread, waiting
// until the main thread has cut it into lines.
class TProcessor : public QThread
{
    Q_OBJECT
public:
    explicit TProcessor(Core *core);

    QByteArray pendingText;
    int pipe = -1;   // the read end of the run's output pipe; closed here at the end

protected:
    void run() override;

private:
    Core *core_;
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
