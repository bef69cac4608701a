// The two seek bars and the two volume sliders: their drag and release arithmetic.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/Skin.h"
#include "playback/SkinImage.h"

#include <QPainter>

namespace {
// Both in pixels, from the skin's volume knob and volume track sizes.
constexpr int kKnobHeight = SkinSize::VolumeKnob.height();
constexpr int kSliderHeight = SkinSize::VolumeTrack.height();

// The volume level of a knob at height y: 100 at the top, falling by 2 per pixel.
int levelAt(int y)
{
    // y's share of the slider height, in percent, is taken from 90. On a slider 100 pixels high, y
    // 45 gives 45, and y 95 gives -5, which the next check raises to 0.
    int level = 90 - (y * 100 / kSliderHeight);
    if (level < 0)
        level = 0;
    // Only pixels where the share still rounds down to 0 give 90, and they snap to full volume,
    // 100.
    if (level >= 90)
        level = 100;
    return level;
}
} // namespace

SeekScale TMainForm::WindowedSeekScale() const
{
    return SeekScale(pbar->width(), windowedBar_.knob.width());
}

SeekScale TMainForm::FullscreenSeekScale() const
{
    return SeekScale(pbarfs->width(), fullscreenBar_.knob.width());
}

int TMainForm::LoadedPercent() const
{
    // A field that is not a whole number counts as nothing loaded.
    int percent = 0;
    if (!ReadPercentField(flvplayer->GetVariable(QStringLiteral("controls.pctloadlbl.text")), percent))
        return 0;
    return percent;
}

void TMainForm::pbarMouseDown()
{
    seekDragging = true;
}

void TMainForm::DragSeekKnob(int percent)
{
    // Both bars show the knob where the release would send the player; nothing is sent
    // while dragging.
    const int windowedKnob = WindowedSeekScale().knobLeftFor(percent);
    const int fullscreenKnob = FullscreenSeekScale().knobLeftFor(percent);
    const int H = Panel3->height();
    // Flash video is checked before the engine; with neither, the bars stay unchanged.
    if (mediaKind() == MediaKind::Flv) {
        // The member loadedWidth is updated here, in pixels of Panel3.
        loadedWidth = LoadedPercent() * Panel3->width() / 100;
        pbar->setPixmap(ComposeSeekBar(windowedBar_, loadedWidth, H, windowedKnob));
        pbarfs->setPixmap(ComposeSeekBar(fullscreenBar_, loadedWidth, H, fullscreenKnob));
    } else if (Core *c = core(); c && c->EngineRunning()) {
        pbar->setPixmap(ComposeSeekBar(windowedBar_, 0, 0, windowedKnob));
        pbarfs->setPixmap(ComposeSeekBar(fullscreenBar_, 0, 0, fullscreenKnob));
    }
}

void TMainForm::pbarMouseMove(int x)
{
    const SeekScale scale = WindowedSeekScale();
    if (seekDragging && scale.contains(x))
        DragSeekKnob(scale.percentAt(x));
}

void TMainForm::pbarfsMouseMove(int x)
{
    const SeekScale scale = FullscreenSeekScale();
    if (seekDragging && scale.contains(x))
        DragSeekKnob(scale.percentAt(x));
}

void TMainForm::pbarMouseUp(int x)
{
    seekDragging = false;
    const SeekScale scale = WindowedSeekScale();
    if (!scale.contains(x))
        return;
    const int percent = scale.percentAt(x);
    const int H = Panel3->height();
    if (mediaKind() == MediaKind::Flv) {
        const int L = LoadedPercent();
        loadedWidth = L * Panel3->width() / 100;
        // The windowed knob follows the pointer exactly; the fullscreen one is set from the
        // percentage.
        pbar->setPixmap(ComposeSeekBar(windowedBar_, loadedWidth, H, scale.knobLeftAt(x)));
        pbarfs->setPixmap(ComposeSeekBar(fullscreenBar_, L * pospan->width() / 100, H,
                                         FullscreenSeekScale().knobLeftFor(percent)));
        // For Flash video only the scene gets the target; nothing goes to the engine.
        flvplayer->SetVariable(QStringLiteral("cmdSeek"), QString::number(percent));
        return;
    }
    Core *c = core();
    if (!c || !c->EngineRunning())
        return;
    // Only the windowed bar is cleared before the seek command, which for a release at the middle
    // reads "seek 50 1".
    pbar->setPixmap(windowedBar_.empty);
    SendToEngine(QStringLiteral("seek ") + QString::number(percent) + QStringLiteral(" 1"));
    RefreshEnginePosition();
    ResumeIfPaused();
}

void TMainForm::pbarfsMouseUp(int x)
{
    seekDragging = false;
    const SeekScale scale = FullscreenSeekScale();
    if (!scale.contains(x))
        return;
    const int percent = scale.percentAt(x);
    if (mediaKind() == MediaKind::Flv) {
        const int loaded = LoadedPercent() * pbarfs->width() / 100;
        pbarfs->setPixmap(ComposeSeekBar(fullscreenBar_, loaded, Panel3->height(), scale.knobLeftAt(x)));
        flvplayer->SetVariable(QStringLiteral("cmdSeek"), QString::number(percent));
        return;
    }
    Core *c = core();
    if (!c || !c->EngineRunning())
        return;
    pbar->setPixmap(windowedBar_.empty);
    // A release on the fullscreen bar clears both bars.
    pbarfs->setPixmap(fullscreenBar_.empty);
    SendToEngine(QStringLiteral("seek ") + QString::number(percent) + QStringLiteral(" 1"));
    RefreshEnginePosition();
    ResumeIfPaused();
}

void TMainForm::volumebuttonClick()
{
    // Placed again: the window may have moved since the last layout.
    PlaceVolumeAndClose();
    // Each click toggles the slider; it is raised only when it becomes visible.
    volume->setVisible(!volume->isVisible());
    if (volume->isVisible())
        volume->raise();
}

void TMainForm::Image5Click()
{
    const QPoint bar = PlaceOf(fullscreenpan);
    // The slider's bottom edge sits at the fullscreen bar's top, 323 pixels in from the bar's
    // left.
    PlaceAt(volume2, QPoint(bar.x() + 323, bar.y() - volume2->height()));
    volume2->setVisible(!volume2->isVisible());
    // Unlike the windowed slider, this one is raised even when the click hides it.
    volume2->raise();
}

void TMainForm::volumescrollMouseDown()
{
    volumeDragging = true;
}

void TMainForm::DrawVolumeKnob(int top)
{
    // Drawn on a copy, so volumescroll2 keeps no knob; both slider images get the same picture.
    QPixmap slider = volumescroll2;
    QPainter painter(&slider);
    painter.drawPixmap(0, top, volumescrub);
    painter.end();
    volumescroll->setPixmap(slider);
    Image7->setPixmap(slider);
}

void TMainForm::volumescrollMouseMove(int y)
{
    // A move counts only during a drag and with y more than half a knob from each end, so the
    // knob's top stays above 0 and below the slider height minus a knob.
    if (!volumeDragging || y <= kKnobHeight / 2 || y >= kSliderHeight - kKnobHeight / 2)
        return;
    DrawVolumeKnob(y - kKnobHeight / 2);
    SetVolume(levelAt(y));
}

void TMainForm::volumescrollMouseUp(int y)
{
    // A release ends the drag and sets the level where it happened, even when there was no move.
    volumeDragging = false;
    DrawVolumeKnob(y - kKnobHeight / 2);
    SetVolume(levelAt(y));
}
