/*
 * Draws the windowed and fullscreen seek bars and turns pointer actions on them into seeks. The
 * constructor loads the pictures once. pbarMouseDown starts a drag, and the move handlers redraw
 * the knobs only while it lasts and only for x on the bar. Each release ends the drag, then sends
 * the seek to the player scene as cmdSeek when hooks_.flashVideoPlays says so, or else to a
 * running Core through the engine hooks. loadedWidth_ is shared by dragging, releasing and
 * ShowSceneProgress.
 */
#include "playback/SeekBarControl.h"

#include "engine/Core.h"
#include "playback/Skin.h"
#include "playback/SkinImage.h"

SeekBarControl::SeekBarControl(const SeekBarWidgets &widgets, PlayerSceneLink scene, SeekBarHooks hooks)
    : w_(widgets)
    , scene_(std::move(scene))
    , hooks_(std::move(hooks))
{
    using namespace SkinSize;
    windowed_.empty = SkinPicture(QStringLiteral("seek-empty.svg"), SeekBar);
    windowed_.filled = SkinPicture(QStringLiteral("seek-filled.svg"), SeekBar);
    windowed_.knob = SkinPicture(QStringLiteral("seek-knob.svg"), SeekKnob);
    fullscreen_.empty = SkinPicture(QStringLiteral("seekfs-empty.svg"), SeekBarFs);
    fullscreen_.filled = SkinPicture(QStringLiteral("seekfs-filled.svg"), SeekBarFs);
    // The fullscreen bar has no knob picture of its own; it reuses the windowed one, so both
    // scales work with the same knob width.
    fullscreen_.knob = windowed_.knob;
    w_.pbar->setPixmap(windowed_.empty);
    // Both bars start as the empty picture, with no knob, until a drag, release or progress call
    // draws them.
    w_.pbarfs->setPixmap(fullscreen_.empty);
}

SeekScale SeekBarControl::WindowedSeekScale() const
{
    return SeekScale(w_.pbar->width(), windowed_.knob.width());
}

SeekScale SeekBarControl::FullscreenSeekScale() const
{
    return SeekScale(w_.pbarfs->width(), fullscreen_.knob.width());
}

int SeekBarControl::LoadedPercent() const
{
    // A field that is not a whole number counts as nothing loaded.
    int percent = 0;
    // The scene gives the loaded part as text in its controls.pctloadlbl.text variable.
    if (!ReadPercentField(scene_.variable(QStringLiteral("controls.pctloadlbl.text")), percent))
        return 0;
    return percent;
}

void SeekBarControl::pbarMouseDown()
{
    dragging_ = true;
}

void SeekBarControl::DragSeekKnob(int percent)
{
    // Both bars show the knob where the release would send the player; nothing is sent
    // while dragging.
    if (hooks_.flashVideoPlays()) {
        const int H = w_.Panel3->height();
        // Scaled to the panel's width: 40 % loaded on a Panel3 300 pixels wide gives 120 pixels.
        loadedWidth_ = LoadedPercent() * w_.Panel3->width() / 100;
        w_.pbar->setPixmap(ComposeSeekBar(windowed_, loadedWidth_, H, WindowedSeekScale().knobLeftFor(percent)));
        w_.pbarfs->setPixmap(ComposeSeekBar(fullscreen_, loadedWidth_, H, FullscreenSeekScale().knobLeftFor(percent)));
    } else if (Core *c = Core::instance(); c && c->EngineRunning()) {
        // For the engine the bars show only the knob; when neither the scene nor a running engine
        // has the video, the bars are left as they are.
        ShowEngineKnobs(percent);
    }
}

void SeekBarControl::ShowEngineKnobs(int percent)
{
    w_.pbar->setPixmap(ComposeSeekBar(windowed_, 0, 0, WindowedSeekScale().knobLeftFor(percent)));
    w_.pbarfs->setPixmap(ComposeSeekBar(fullscreen_, 0, 0, FullscreenSeekScale().knobLeftFor(percent)));
}

void SeekBarControl::pbarMouseMove(int x)
{
    const SeekScale scale = WindowedSeekScale();
    if (dragging_ && scale.contains(x))
        DragSeekKnob(scale.percentAt(x));
}

void SeekBarControl::pbarfsMouseMove(int x)
{
    const SeekScale scale = FullscreenSeekScale();
    if (dragging_ && scale.contains(x))
        DragSeekKnob(scale.percentAt(x));
}

void SeekBarControl::pbarMouseUp(int x)
{
    dragging_ = false;
    const SeekScale scale = WindowedSeekScale();
    if (!scale.contains(x))
        return;
    const int percent = scale.percentAt(x);
    const int H = w_.Panel3->height();
    if (hooks_.flashVideoPlays()) {
        const int L = LoadedPercent();
        loadedWidth_ = L * w_.Panel3->width() / 100;
        // The windowed knob is centred under the pointer, while the fullscreen knob is placed from
        // the percentage, since the two bars differ in width.
        w_.pbar->setPixmap(ComposeSeekBar(windowed_, loadedWidth_, H, scale.knobLeftAt(x)));
        w_.pbarfs->setPixmap(ComposeSeekBar(fullscreen_, L * w_.pospan->width() / 100, H,
                                            FullscreenSeekScale().knobLeftFor(percent)));
        // The scene gets the target as a whole percentage, for example 50 for the middle of the
        // bar.
        scene_.setVariable(QStringLiteral("cmdSeek"), QString::number(percent));
        return;
    }
    Core *c = Core::instance();
    if (!c || !c->EngineRunning())
        return;
    // Only the windowed bar is cleared here; the fullscreen bar keeps its last picture.
    w_.pbar->setPixmap(windowed_.empty);
    seekEngine(percent);
}

void SeekBarControl::pbarfsMouseUp(int x)
{
    dragging_ = false;
    const SeekScale scale = FullscreenSeekScale();
    if (!scale.contains(x))
        return;
    const int percent = scale.percentAt(x);
    if (hooks_.flashVideoPlays()) {
        const int loaded = LoadedPercent() * w_.pbarfs->width() / 100;
        w_.pbarfs->setPixmap(ComposeSeekBar(fullscreen_, loaded, w_.Panel3->height(), scale.knobLeftAt(x)));
        scene_.setVariable(QStringLiteral("cmdSeek"), QString::number(percent));
        return;
    }
    Core *c = Core::instance();
    if (!c || !c->EngineRunning())
        return;
    w_.pbar->setPixmap(windowed_.empty);
    w_.pbarfs->setPixmap(fullscreen_.empty);
    seekEngine(percent);
}

void SeekBarControl::seekEngine(int percent)
{
    // A release at the middle sends "seek 50 1"; then the position is read again and a paused run
    // resumes, in that order.
    hooks_.sendToEngine(QStringLiteral("seek ") + QString::number(percent) + QStringLiteral(" 1"));
    hooks_.refreshEnginePosition();
    hooks_.resumeIfPaused();
}

void SeekBarControl::ShowSceneProgress(std::optional<int> loadedPercent, std::optional<int> positionPercent)
{
    int fsLoaded = 0;
    if (loadedPercent) {
        loadedWidth_ = *loadedPercent * w_.Panel3->width() / 100;
        fsLoaded = *loadedPercent * w_.pbarfs->width() / 100;
    }
    const int pos = positionPercent ? WindowedSeekScale().knobLeftFor(*positionPercent) : 0;
    const int fsPos = positionPercent ? FullscreenSeekScale().knobLeftFor(*positionPercent) : 0;
    const int H = w_.Panel3->height();
    // Both bars take Panel3's height for the loaded rectangle.
    w_.pbar->setPixmap(ComposeSeekBar(windowed_, loadedWidth_, H, pos));
    w_.pbarfs->setPixmap(ComposeSeekBar(fullscreen_, fsLoaded, H, fsPos));
}

void SeekBarControl::ClearWindowedBar()
{
    w_.pbar->setPixmap(windowed_.empty);
}
