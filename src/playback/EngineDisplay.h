#pragma once
#include <QList>
#include <QString>
#include <functional>

#include "engine/EngineHost.h"

class Core;
class EngineSurface;
class QAction;
class QLabel;
class QMenu;
class QWidget;
class TOptionsFrm;
class TPlaybackNotice;
class TShockwaveFlashEx;

// The window's side of the engine: the state, position and progress displays, the track
// items, the failure notice, the surface the engine draws into and the values its command
// line reads. The main window hands the engine controller's calls on to it.
class EngineDisplay
{
public:
    struct Widgets {
        QWidget *window = nullptr;                 // takes the keys while the picture shows
        QLabel *statusText = nullptr;              // time
        QLabel *fullscreenStatusText = nullptr;    // time2
        TShockwaveFlashEx *menuScene = nullptr;    // Player
        TPlaybackNotice *playbackNotice = nullptr;
        EngineSurface *surface = nullptr;
        // The pop-ups stay above the engine's picture.
        QList<QWidget *> popups;
        QAction *audioTrackZero = nullptr;         // AudioTrack01
        QAction *audioTracks[5] = {};
        QAction *subtitleTracks[5] = {};
        QMenu *subtitlesMenu = nullptr;
    };

    struct Callbacks {
        std::function<Core *()> core;
        // The options dialog, the live store of the engine and picture options; null
        // before it exists.
        std::function<TOptionsFrm *()> optionsDialog;
        std::function<void(bool)> setLayoutPending;
        std::function<void()> layoutVideo;
        // The volume the sliders show goes to the new run.
        std::function<void()> applyVolume;
        std::function<void(bool pauseSymbol)> showPlaySymbol;
        // The stop handler: back to the menu.
        std::function<void()> stop;
        std::function<bool()> seekDragging;
        // Draws the knobs of both seek bars at a percentage of the item.
        std::function<void(int percent)> showSeekKnobs;
        std::function<bool()> fullscreen;
        std::function<void()> leaveFullscreen;
    };

    EngineDisplay(const Widgets &widgets, Callbacks callbacks);

    // What the engine controller calls (see EngineHost).
    void ShowEngineState();
    void ShowEnginePosition();
    void ShowEngineProgress();
    void RefreshEnginePosition();
    EngineOptions ReadEngineOptions();
    quint64 PrepareVideoSurface();
    void SetStatusText(const QString &text);
    void ShowTrackItem(bool audio, int k);
    void HideMenuPlayer();
    void SetResumePercent(int percent) { resumePercent_ = percent; }
    void ShowCurrentAudioTrack(int id);
    void ShowPlaybackFailure(EngineFailure why);
    void PlaybackEnded();

    // A paused run counts as playing again once the user seeks or steps.
    void ResumeIfPaused();
    void SendToEngine(const QString &text);
    // The percentage a restarted run goes back to once it plays (0: none).
    int resumePercent() const { return resumePercent_; }

private:
    Core *core() const;

    Widgets w_;
    Callbacks cb_;
    int resumePercent_ = 0;
};
