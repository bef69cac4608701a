#pragma once
#include "playback/PlayerSceneLink.h"

#include <QString>
#include <array>
#include <functional>

class QAction;
class QMenu;

// The items of the video's context menu (PopupMenu1) that follow what plays.
struct VideoMenuWidgets {
    QAction *fullscreen1 = nullptr;
    QMenu *AudioChannels = nullptr;
    QAction *AudioTrack01 = nullptr;              // "Audio Track 0"
    std::array<QAction *, 5> AudioTrack{};        // Audio Track 1 .. 5
    QMenu *Subtitles = nullptr;                   // "Subtitles"
    std::array<QAction *, 5> SubtitleTrack{};     // Subtitle Track 1 .. 5
    QAction *Automatic1 = nullptr;
    QAction *Force1691 = nullptr;
    QAction *Force431 = nullptr;
};

// What the menu needs from the rest of the window.
struct VideoMenuHooks {
    std::function<bool()> fullscreen;
    std::function<bool()> flashVideoPlays;                // the player scene has the video
    std::function<void(const QString &)> sendToEngine;
    std::function<void(int)> showCurrentAudioTrack;       // the audio menu's mark
};

// The video's context menu: it offers what applies to what plays, and its aspect and
// track items act on both players.
class VideoMenuControl
{
public:
    VideoMenuControl(const VideoMenuWidgets &widgets, PlayerSceneLink scene, VideoMenuHooks hooks);

    void UpdateVideoMenu();
    void AspectClick(QAction *item);
    // "Automatic Aspect", for the menu and the engine.
    void ResetAspect();
    void AudioTrackClick(int n);
    // A subtitle track the engine announced (0..5), the subtitle file it was given, or
    // none: shown at once by the running engine, and kept by a restart.
    void SubtitleTrackClick(int n);
    void SubtitleFileClick();
    void NoSubtitlesClick();
    void Next1Click();

    // The subtitle items the menu adds to the window's own track items.
    QAction *noSubtitlesItem() const { return noSubtitles_; }
    QAction *subtitleTrackZeroItem() const { return subtitleTrackZero_; }
    QAction *subtitleFileItem() const { return subtitleFile_; }

private:
    void UpdateSubtitleItems(bool engineRuns);
    void MarkSubtitleChoice();

    VideoMenuWidgets w_;
    PlayerSceneLink scene_;
    VideoMenuHooks hooks_;
    QAction *noSubtitles_ = nullptr;        // "No subtitles"
    QAction *subtitleTrackZero_ = nullptr;  // "Subtitle Track 0": ids of some files count from 0
    QAction *subtitleFile_ = nullptr;       // "File: <name>"
};
