// The video's context menu offers only what applies to what plays.
#include "shell/MainForm.h"

#include "engine/Core.h"

#include <QAction>
#include <QMenu>

void TMainForm::UpdateVideoMenu()
{
    Core *c = core();
    const bool engineRuns = c && c->EngineRunning();
    const bool engineShows = c && (c->engineState == esPlaying || c->engineState == esPaused);
    const bool flashPlays = mediaKind() == MediaKind::Flv;

    // The same test the fullscreen switch makes; in fullscreen the way back stays.
    fullscreen1->setVisible(fullscreenControl().isOn() || engineShows || flashPlays);

    bool audioItems = AudioTrack01->isVisible();
    for (QAction *item : AudioTrack)
        audioItems = audioItems || item->isVisible();
    AudioChannels->menuAction()->setVisible(engineRuns && audioItems);
    bool subtitleItems = false;
    for (QAction *item : SubtitleTrack)
        subtitleItems = subtitleItems || item->isVisible();
    Subtitles->menuAction()->setVisible(engineRuns && subtitleItems);

    // The aspect belongs to a video that plays.
    const bool videoPlays = engineRuns || flashPlays;
    for (QAction *item : {Automatic1, Force1691, Force431})
        item->setEnabled(videoPlays);
}
