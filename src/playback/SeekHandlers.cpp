// The two seek bars and the two volume sliders: their drag and release arithmetic.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/Skin.h"
#include "playback/SkinImage.h"

#include <QPainter>

namespace {
constexpr int kKnobWidth = SkinSize::SeekKnob.width();
constexpr int kKnobHeight = SkinSize::VolumeKnob.height();
constexpr int kSliderHeight = SkinSize::VolumeTrack.height();

// The knob "at X": its left edge half a knob to the left.
int knobAt(int x)
{
    return x - kKnobWidth / 2;
}

// The volume level of a knob at height y: 100 at the top, falling by 2 per pixel.
int levelAt(int y)
{
    int level = 90 - (y * 100 / kSliderHeight);
    if (level < 0)
        level = 0;
    if (level >= 90)
        level = 100;
    return level;
}
} // namespace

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

void TMainForm::pbarMouseMove(int x)
{
    const int W3 = Panel3->width();
    if (!seekDragging || x <= 0 || x >= W3 - kKnobWidth)
        return;
    const int H = Panel3->height();
    if (mediaKind == QLatin1String("flv")) {
        loadedWidth = LoadedPercent() * W3 / 100;
        pbar->setPixmap(ComposeSeekBar(windowedBar_, loadedWidth, H, knobAt(x)));
        pbarfs->setPixmap(ComposeSeekBar(fullscreenBar_, loadedWidth, H, knobAt(x)));
    } else if (Core *c = core(); c && c->EngineRunning()) {
        pbar->setPixmap(ComposeSeekBar(windowedBar_, 0, 0, knobAt(x)));
        pbarfs->setPixmap(ComposeSeekBar(fullscreenBar_, 0, 0, knobAt(x)));
    }
    // Nothing is sent while dragging.
}

void TMainForm::pbarMouseUp(int x)
{
    seekDragging = false;
    const int W3 = Panel3->width();
    const int Wp = pospan->width();
    if (x <= 0 || x >= W3 - kKnobWidth)
        return;
    const int H = Panel3->height();
    if (mediaKind == QLatin1String("flv")) {
        const int L = LoadedPercent();
        loadedWidth = L * W3 / 100;
        pbar->setPixmap(ComposeSeekBar(windowedBar_, loadedWidth, H, knobAt(x)));
        pbarfs->setPixmap(ComposeSeekBar(fullscreenBar_, L * Wp / 100, H, knobAt(x)));
        const int percent = fullscreen ? x * 100 / Wp : x * 100 / W3;
        flvplayer->SetVariable(QStringLiteral("cmdSeek"), QString::number(percent));
        return;
    }
    Core *c = core();
    if (!c || !c->EngineRunning())
        return;
    pbar->setPixmap(windowedBar_.empty);
    const int percent = fullscreen ? (x * 100 / W3) * 2 : x * 100 / W3;
    SendToEngine(QStringLiteral("seek ") + QString::number(percent) + QStringLiteral(" 1"));
    RefreshEnginePosition();
    ResumeIfPaused();
}

void TMainForm::pbarfsMouseUp(int x)
{
    seekDragging = false;
    const int W3 = Panel3->width();
    const int Wfs = pbarfs->width();
    if (x <= 0 || x >= W3 - kKnobWidth)
        return;
    if (mediaKind == QLatin1String("flv")) {
        loadedWidth = LoadedPercent() * Wfs / 100;
        pbarfs->setPixmap(ComposeSeekBar(fullscreenBar_, loadedWidth, Panel3->height(), knobAt(x)));
        flvplayer->SetVariable(QStringLiteral("cmdSeek"), QString::number(x * 100 / Wfs));
        return;
    }
    Core *c = core();
    if (!c || !c->EngineRunning())
        return;
    pbar->setPixmap(windowedBar_.empty);
    pbarfs->setPixmap(fullscreenBar_.empty);
    SendToEngine(QStringLiteral("seek ") + QString::number(x * 100 / Wfs) + QStringLiteral(" 1"));
    RefreshEnginePosition();
    ResumeIfPaused();
}

void TMainForm::volumebuttonClick()
{
    // Placed again: the window may have moved since the last layout.
    PlaceVolumeAndClose();
    volume->setVisible(!volume->isVisible());
    if (volume->isVisible())
        volume->raise();
}

void TMainForm::Image5Click()
{
    const QPoint bar = PlaceOf(fullscreenpan);
    PlaceAt(volume2, QPoint(bar.x() + 323, bar.y() - volume2->height()));
    volume2->setVisible(!volume2->isVisible());
    volume2->raise();
}

void TMainForm::volumescrollMouseDown()
{
    volumeDragging = true;
}

void TMainForm::DrawVolumeKnob(int top)
{
    QPixmap slider = volumescroll2;
    QPainter painter(&slider);
    painter.drawPixmap(0, top, volumescrub);
    painter.end();
    volumescroll->setPixmap(slider);
    Image7->setPixmap(slider);
}

void TMainForm::volumescrollMouseMove(int y)
{
    if (!volumeDragging || y <= kKnobHeight / 2 || y >= kSliderHeight - kKnobHeight / 2)
        return;
    DrawVolumeKnob(y - kKnobHeight / 2);
    SetVolume(levelAt(y));
}

void TMainForm::volumescrollMouseUp(int y)
{
    volumeDragging = false;
    DrawVolumeKnob(y - kKnobHeight / 2);
    SetVolume(levelAt(y));
}
