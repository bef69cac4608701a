/*
 * Keeps the volume level for both players and draws a knob onto the slider picture, which shows in
 * two places. Mouse down starts a drag, and moves within the slider's inner range redraw the knob
 * and set the level through LevelAt. Mouse up ends the drag and sets the level at the release
 * point. SetVolume sends the level to the player scene, and to the engine when one exists. Reset
 * only places the knob; two buttons toggle the two volume pop-ups.
 */
#include "playback/VolumeControl.h"

#include "engine/Core.h"
#include "playback/Skin.h"
#include "playback/SkinImage.h"

#include <QPainter>

namespace {
constexpr int kKnobHeight = SkinSize::VolumeKnob.height();
constexpr int kSliderHeight = SkinSize::VolumeTrack.height();
} // namespace

VolumeControl::VolumeControl(const VolumeWidgets &widgets, PlayerSceneLink scene, VolumeHooks hooks)
    : w_(widgets)
    , scene_(std::move(scene))
    , hooks_(std::move(hooks))
    , volumescroll2(SkinPicture(QStringLiteral("volume-track.svg"), SkinSize::VolumeTrack))
    , volumescrub(SkinPicture(QStringLiteral("volume-knob.svg"), SkinSize::VolumeKnob))
{
    // Full volume at start: the knob at the top.
    DrawVolumeKnob(kKnobHeight / 2);
}

int VolumeControl::LevelAt(int y)
{
    // A y of 0 gives 90, which is raised to 100. A y at the slider's height gives -10, which is
    // raised to 0.
    int level = 90 - (y * 100 / kSliderHeight);
    if (level < 0)
        level = 0;
    if (level >= 90)
        level = 100;
    return level;
}

void VolumeControl::SetVolume(int level)
{
    level_ = level;
    scene_.setVariable(QStringLiteral("cmdSetVol"), QString::number(level));
    if (Core *c = Core::instance())
        c->SetEngineVolume(level);
}

int VolumeControl::KnobTopFor(int level)
{
    // LevelAt backwards: below 90 the level falls by 2 per pixel from 90 at the top.
    if (level >= 90)
        return kKnobHeight / 2;
    const int centre = (90 - qMax(level, 0)) / 2;
    return centre - kKnobHeight / 2;
}

void VolumeControl::Reset(int level)
{
    // Levels out of range are clamped before the knob is placed.
    level_ = qBound(0, level, 100);
    dragging_ = false;
    DrawVolumeKnob(KnobTopFor(level_));
}

void VolumeControl::volumebuttonClick()
{
    // Placed again: the window may have moved since the last layout.
    hooks_.placeVolumeAndClose();
    w_.volume->setVisible(!w_.volume->isVisible());
    if (w_.volume->isVisible())
        w_.volume->raise();
}

void VolumeControl::Image5Click()
{
    const QPoint bar = hooks_.placeOf(w_.fullscreenpan);
    hooks_.placeAt(w_.volume2, QPoint(bar.x() + 323, bar.y() - w_.volume2->height()));
    w_.volume2->setVisible(!w_.volume2->isVisible());
    w_.volume2->raise();
}

void VolumeControl::volumescrollMouseDown()
{
    dragging_ = true;
}

void VolumeControl::DrawVolumeKnob(int top)
{
    // The knob is drawn on a copy, so the bare track stays for the next draw.
    QPixmap slider = volumescroll2;
    QPainter painter(&slider);
    painter.drawPixmap(0, top, volumescrub);
    painter.end();
    w_.volumescroll->setPixmap(slider);
    w_.Image7->setPixmap(slider);
}

void VolumeControl::volumescrollMouseMove(int y)
{
    // Moves count only while dragging, and only where the whole knob stays on the track.
    if (!dragging_ || y <= kKnobHeight / 2 || y >= kSliderHeight - kKnobHeight / 2)
        return;
    DrawVolumeKnob(y - kKnobHeight / 2);
    SetVolume(LevelAt(y));
}

void VolumeControl::volumescrollMouseUp(int y)
{
    dragging_ = false;
    DrawVolumeKnob(y - kKnobHeight / 2);
    SetVolume(LevelAt(y));
}
