#include "playback/VideoMenuControl.h"

#include "engine/Core.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {
QAction *subtitleItem(QMenu *menu, QAction *before, const QString &caption, const char *name)
{
    auto *item = new QAction(caption, menu);
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(true);
    menu->insertAction(before, item);
    return item;
}
} // namespace

VideoMenuControl::VideoMenuControl(const VideoMenuWidgets &widgets, PlayerSceneLink scene, VideoMenuHooks hooks)
    : w_(widgets)
    , scene_(std::move(scene))
    , hooks_(std::move(hooks))
{
    // "No subtitles" first, then the media's tracks, then the file.
    QMenu *menu = w_.Subtitles;
    QAction *firstTrack = w_.SubtitleTrack[0];
    noSubtitles_ = subtitleItem(menu, firstTrack, QStringLiteral("No subtitles"), "NoSubtitles");
    menu->insertSeparator(firstTrack);
    subtitleTrackZero_ = subtitleItem(menu, firstTrack, QStringLiteral("Subtitle Track 0"), "SubtitleTrack01");
    subtitleFile_ = subtitleItem(menu, nullptr, QString(), "SubtitleFile");
    QObject::connect(noSubtitles_, &QAction::triggered, menu, [this] { NoSubtitlesClick(); });
    QObject::connect(subtitleTrackZero_, &QAction::triggered, menu, [this] { SubtitleTrackClick(0); });
    QObject::connect(subtitleFile_, &QAction::triggered, menu, [this] { SubtitleFileClick(); });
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
    UpdateSubtitleItems(engineRuns);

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

void VideoMenuControl::UpdateSubtitleItems(bool engineRuns)
{
    const Core *c = Core::instance();
    const QList<int> none;
    const QList<int> &ids = c ? c->announcedSubtitleIds() : none;
    subtitleTrackZero_->setVisible(ids.contains(0));
    bool tracks = ids.contains(0);
    for (int k = 1; k <= 5; ++k) {
        // Shown as the engine announces them; a run that announced none has none.
        w_.SubtitleTrack[k - 1]->setVisible(ids.contains(k));
        tracks = tracks || ids.contains(k);
    }
    const QString file = c ? c->subtitleFile : QString();
    subtitleFile_->setVisible(!file.isEmpty());
    subtitleFile_->setText(QStringLiteral("File: ") + QFileInfo(file).fileName());
    w_.Subtitles->menuAction()->setVisible(engineRuns && (tracks || !file.isEmpty()));
    MarkSubtitleChoice();
}

void VideoMenuControl::MarkSubtitleChoice()
{
    const Core *c = Core::instance();
    const bool off = c && c->subtitlesOff;
    const int track = c && !off ? c->subtitleTrackId : -1;
    noSubtitles_->setChecked(off);
    subtitleTrackZero_->setChecked(track == 0);
    for (int k = 1; k <= 5; ++k)
        w_.SubtitleTrack[k - 1]->setChecked(track == k);
    // Without a chosen track the engine shows the file it was given first.
    subtitleFile_->setChecked(c && !off && track < 0 && !c->subtitleFile.isEmpty());
}

void VideoMenuControl::SubtitleTrackClick(int n)
{
    if (n < 0 || n > 5)
        return;
    if (Core *c = Core::instance()) {
        c->subtitlesOff = false;
        c->subtitleTrackId = n;
    }
    // The engine shows that track of the media at once; a restart passes it as -sid.
    hooks_.sendToEngine(QStringLiteral("sub_demux ") + QString::number(n));
    MarkSubtitleChoice();
}

void VideoMenuControl::SubtitleFileClick()
{
    Core *c = Core::instance();
    if (c) {
        c->subtitlesOff = false;
        c->subtitleTrackId = -1;
    }
    if (!c || c->subtitleFileLoaded || !c->EngineRunning()) {
        hooks_.sendToEngine(QStringLiteral("sub_file 0"));
    } else {
        // A run started with "No subtitles" was not given the file: the next one is.
        c->RestartEngine();
    }
    MarkSubtitleChoice();
}

void VideoMenuControl::NoSubtitlesClick()
{
    if (Core *c = Core::instance()) {
        c->subtitlesOff = true;
        c->subtitleTrackId = -1;
    }
    // The file stays loaded, so it can be chosen again; a restart starts without it.
    hooks_.sendToEngine(QStringLiteral("sub_select -1"));
    MarkSubtitleChoice();
}

void VideoMenuControl::Next1Click()
{
    // The engine goes on to its next audio track and reports which one it plays.
    hooks_.sendToEngine(QStringLiteral("switch_audio"));
}
