#include "playback/VideoMenuControl.h"

#include "engine/Core.h"

#include <QAction>
#include <QMenu>

VideoMenuControl::VideoMenuControl(const VideoMenuWidgets &widgets, PlayerSceneLink scene, VideoMenuHooks hooks)
    : w_(widgets)
    , scene_(std::move(scene))
    , hooks_(std::move(hooks))
{
}

void VideoMenuControl::UpdateVideoMenu()
{
    Core *c = Core::instance();
    const bool engineRuns = c && c->EngineRunning();
    const bool engineShows = c && (c->engineState == esPlaying || c->engineState == esPaused);
    const bool flashPlays = hooks_.flashVideoPlays();

    // The same test the fullscreen switch makes; in fullscreen the way back stays.
    w_.fullscreen1->setVisible(hooks_.fullscreen() || engineShows || flashPlays);

    bool audioItems = w_.AudioTrack01->isVisible();
    for (QAction *item : w_.AudioTrack)
        audioItems = audioItems || item->isVisible();
    w_.AudioChannels->menuAction()->setVisible(engineRuns && audioItems);
    bool subtitleItems = false;
    for (QAction *item : w_.SubtitleTrack)
        subtitleItems = subtitleItems || item->isVisible();
    w_.Subtitles->menuAction()->setVisible(engineRuns && subtitleItems);

    // The aspect belongs to a video that plays.
    const bool videoPlays = engineRuns || flashPlays;
    for (QAction *item : {w_.Automatic1, w_.Force1691, w_.Force431})
        item->setEnabled(videoPlays);
}

void VideoMenuControl::AspectClick(QAction *item)
{
    const QString variable = item == w_.Force1691 ? QStringLiteral("cmdsn")
                           : item == w_.Force431  ? QStringLiteral("cmdft")
                                                  : QStringLiteral("cmdauto");
    scene_.setVariable(variable, QStringLiteral("1"));
    Core *c = Core::instance();
    if (c && c->EngineRunning()) {
        c->aspectMode = item == w_.Force1691 ? 2 : item == w_.Force431 ? 1 : 0;
        c->RestartEngine();
    }
    item->setChecked(true);
}

void VideoMenuControl::ResetAspect()
{
    // The mark and the engine's option go back together, so the next run gets what the
    // menu shows.
    w_.Automatic1->setChecked(true);
    if (Core *c = Core::instance())
        c->aspectMode = 0;
}

void VideoMenuControl::AudioTrackClick(int n)
{
    Core *c = Core::instance();
    if (!c || n < 0 || n > 5)
        return;
    // The track the engine plays already (chosen, or its own choice it reported).
    const int playing = c->audioTrackId >= 0 ? c->audioTrackId : c->currentAudioTrack;
    if (playing == n) {
        // The click toggled the mark off; the selection is unchanged.
        hooks_.showCurrentAudioTrack(n);
        return;
    }
    c->audioTrackId = n;
    c->RestartEngine();
    hooks_.showCurrentAudioTrack(n);
}

void VideoMenuControl::SubtitleTrackClick(int n)
{
    if (n < 1 || n > 5)
        return;
    if (Core *c = Core::instance())
        c->subtitleTrackId = n;
    // The engine shows that subtitle at once; a restart keeps it.
    hooks_.sendToEngine(QStringLiteral("sub_select ") + QString::number(n));
    for (int k = 1; k <= 5; ++k)
        w_.SubtitleTrack[k - 1]->setChecked(k == n);
}

void VideoMenuControl::Next1Click()
{
    // The engine goes on to its next audio track and reports which one it plays.
    hooks_.sendToEngine(QStringLiteral("switch_audio"));
}
