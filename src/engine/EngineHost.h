#pragma once
#include <QString>
#include <QtGlobal>

#include "engine/EngineFailure.h"

// The values of the options dialog that the engine's command line reads at every start.
struct EngineOptions {
    int displayIndex = 0;       // selected entry of `displays`, -1 when none
    bool subtitleEnabled = false;
    QString subtitlePath;
    int priority = 2;           // 0..3
    int cache = 2;              // 1..10
    int fill = 15;              // 1..100
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
};

// What the engine controller needs from the main window. Every call is made on the
// main thread.
class EngineHost
{
public:
    virtual ~EngineHost() = default;

    // The options dialog's values, read fresh.
    virtual EngineOptions ReadEngineOptions() = 0;
    // Shows the engine's native surface in the video panel and returns its window id.
    virtual quint64 PrepareVideoSurface() = 0;

    virtual void ShowEngineState() = 0;
    virtual void ShowEnginePosition() = 0;
    virtual void ShowEngineProgress() = 0;
    virtual void RefreshEnginePosition() = 0;
    virtual void LayoutVideo() = 0;
    virtual void PlaybackEnded() = 0;

    // The status label `time` (buffering progress).
    virtual void SetStatusText(const QString &text) = 0;
    // Makes "Audio Track k" (audio, k = 0..5) or "Subtitle Track k" (k = 1..5) visible.
    virtual void ShowTrackItem(bool audio, int k) = 0;
    // The engine plays the audio track with this id now.
    virtual void ShowCurrentAudioTrack(int id) = 0;
    // A run the user did not stop ended without playing: tells the user why.
    virtual void ShowPlaybackFailure(EngineFailure why) = 0;
    // A restarted engine hides the menu's control.
    virtual void HideMenuPlayer() = 0;
    // The percentage a restarted engine resumes at once it plays (0: none).
    virtual void SetResumePercent(int percent) = 0;
};
