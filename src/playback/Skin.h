#pragma once
#include <QPixmap>
#include <QSize>
#include <QString>

// The skin's pictures, drawn from its artwork (":/skin/<file>", SVG) at the size a
// control needs. A missing or broken file gives a transparent picture of that size, so
// the window still lays out.
QPixmap SkinPicture(const QString &file, QSize size);

// The sizes of the skin's pictures that the window's arithmetic depends on.
namespace SkinSize {
constexpr int BarHeight = 16;           // top and bottom bar
constexpr int ControlBarHeight = 35;
constexpr int ControlsGroupWidth = 481;
constexpr QSize Grip{12, 26};
constexpr int SeekPanelWidth = 255;     // windowed seek bar's panel
constexpr int SeekPanelFsWidth = 150;   // fullscreen seek bar's panel
constexpr QSize SeekBar{254, 10};
constexpr QSize SeekBarFs{149, 10};
constexpr QSize SeekKnob{9, 10};
constexpr QSize VolumePopup{16, 55};
constexpr QSize VolumeTrack{8, 50};
constexpr QSize VolumeKnob{8, 7};
constexpr QSize FullscreenBar{350, 60};
constexpr QSize PlayFrame{29, 29};      // play, pause, stop
constexpr QSize VolumeFrame{16, 23};
constexpr QSize CloseFrame{14, 14};
constexpr QSize MenuFrame{48, 14};
// The smallest window: the controls group whole in the control bar, and a video area
// that holds the volume pop-up and the menu at half its size.
constexpr QSize MinimumWindow{ControlsGroupWidth + 9, 240};
} // namespace SkinSize
