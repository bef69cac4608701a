#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "engine/EngineFailure.h"
#include "engine/EngineState.h"
#include "platform/LogMemo.h"

class EngineHost;
class TProcessor;
class TClientWaitThread;
struct EngineRun;

// The engine controller: starts the external player engine in slave mode inside the
// main window, reads and interprets its output, drives it, stops or kills it, restarts
// it with changed options and learns of its end. One instance, program-wide; its
// variables are read and set by the main window directly, on the main thread.
class Core : public QObject
{
    Q_OBJECT
public:
    explicit Core(QObject *parent = nullptr);
    ~Core() override;

    static Core *instance();

    void SetHost(EngineHost *host) { host_ = host; }
    void SetLog(LogMemo *log) { log_ = log; }

    // Launch
    void PrepareEngine();
    void StartEngine();

    // Output (main thread, on behalf of the reader)
    void SplitOutputLines(QByteArray &pendingText);
    // The same for a pending text whose last newBytes bytes are new: what came before
    // was scanned by an earlier call and holds no line end, so it is not scanned again.
    void SplitOutputLines(QByteArray &pendingText, qsizetype newBytes);
    void HandleEngineLine(QByteArray line);
    // The reader's hand-over: the output of the running engine is followed; the last
    // words of a run that has ended only reach the log (and tell why it failed), and
    // output of an earlier run, once a newer one exists, is dropped.
    void SplitRunOutput(QByteArray &pendingText, qsizetype newBytes, const std::shared_ptr<EngineRun> &run);

    // The longest line kept: the start of a longer one is handled, the rest dropped.
    static constexpr qsizetype kLongestLine = 64 * 1024;
    // How long an engine told to quit has to end before it is killed (milliseconds).
    static constexpr int kQuitWait = 1000;

    // Run control
    bool EngineRunning() const;
    void SendEngineCommand(const QString &text);
    void SetEngineVolume(int level);
    void ChangeOsdLevel(int level);
    // The area the engine draws into has a new size: subtitles are drawn anew for it.
    void VideoAreaResized();
    void RequestStop();
    void StopEngineAndWait();
    void KillEngine();
    void RestartEngine();
    // After a stop: lets the stopped run's end be handled before anything new starts.
    void SettleAfterStop();
    void EngineEnded();

    // Ends the program's use of the engine: stops a run and waits until its threads
    // are gone (program end).
    void Shutdown();

    // The state of the engine run and what the engine has reported.
    TEngineState engineState = esNone;
    quint8 osCheck = 0;
    QString programFolder;
    QString mediaArgument;
    bool resetTrackIds = true;
    int audioTrackId = -1;
    int subtitleTrackId = -1;
    int aspectMode = 0;
    QString durationText;
    bool hasVideo = true;
    int videoWidth = 0;
    int videoHeight = 0;
    int percentPosition = 0;
    int secondsPosition = -1;
    int osdLevel = 1;
    bool quitAvailable = false;
    QString fontArgument;
    QByteArray lastLogLine;
    int repeatCount = 0;
    QStringList priorityNames;
    quint32 exitCode = 0;
    // The audio track the engine plays, as it last said (-1: not known).
    int currentAudioTrack = -1;
    // The user chose "No subtitles" for this item (a restart keeps it, a new item not).
    bool subtitlesOff = false;
    // The subtitle file of the media at the last start (empty: none), and whether the
    // engine was given it (not when the user chose "No subtitles").
    QString subtitleFile;
    bool subtitleFileLoaded = false;
    // The subtitle tracks of the media, as the running engine announced them.
    const QList<int> &announcedSubtitleIds() const { return announcedSubtitleIds_; }


    // How many commands were sent in this program run (diagnostics).
    int commandsSent = 0;
    // The argument vector of the last start.
    QStringList lastArguments;
    // The process id of the running engine, or -1.
    qint64 enginePid() const;
    // True while threads of earlier runs are still winding down.
    bool hasLingeringThreads() const;

signals:
    // Every command written to the engine, in order.
    void commandSent(const QString &command);
    // Every change of engineState made by the controller, in order.
    void stateChanged(TEngineState state);
    // The picture settings ("brightness", "contrast", "saturation") the engine's video
    // output cannot apply, as this run has found so far; said when a video starts to play
    // (an empty list: all of them apply) and whenever the engine finds another.
    void pictureUnsupported(const QStringList &properties);
    // The engine could not open a video output for this run's picture: it plays the
    // sound on an empty area. Said once per run.
    void pictureCannotBeShown();

private:
    enum class LineUse { Follow, LogOnly };
    void HandleLine(QByteArray line, LineUse use);
    void FollowTrackLine(const QByteArray &line);
    void FollowPictureLine(const QByteArray &line);
    void AskCurrentAudioTrackOnce();
    void MarkStopRequested();
    void ReportRunOutcome(const std::shared_ptr<EngineRun> &run);
    void SetState(TEngineState state);
    void FlushRepeatCount();
    void NoteCutLine();
    void Log(const QString &line);
    void LogBytes(const QByteArray &line);
    void ReportLaunchFailure(int code, const QString &message);

    EngineHost *host_ = nullptr;
    QPointer<LogMemo> log_;
    std::shared_ptr<EngineRun> engineProcess;   // none: no engine runs
    std::shared_ptr<EngineRun> latestRun_;      // the run started last, running or ended
    std::shared_ptr<EngineRun> lineRun_;        // the run whose output is being read
    bool restarting_ = false;                   // the ending run is being restarted
    QList<int> announcedAudioIds_;              // audio ids this run announced
    QList<int> announcedSubtitleIds_;           // subtitle ids this run announced
    QStringList unsupportedPicture_;            // picture settings this run's output ignores
    bool pictureFailed_ = false;                // this run said it cannot show the picture
    bool playbackReported_ = false;             // this run has reached playback
    bool lineCutNoted_ = false;                 // the log says the pending line is cut
    bool shutDown_ = false;                     // the program's use of the engine has ended
    int inputPipe = -1;
    int outputPipe = -1;
    QList<QObject *> lingering_;                // threads of ended runs, until they finish
};
