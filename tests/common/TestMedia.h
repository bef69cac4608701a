#pragma once
#include <QString>

// Media files made with ffmpeg at test time, kept in the build folder between runs.
namespace TestMedia {

// 320x240, 3 s, video with sound (AVI).
QString ShortVideo();
// 320x240, 30 s, video with two audio tracks (AVI).
QString LongVideoTwoAudio();
// 3 s of sound only (MP2).
QString SoundOnly();
// A folder holding one media file and some text files.
QString FolderWithOneMedia();
// Generic: makes `name` in the media folder with the given ffmpeg arguments (output last).
QString Make(const QString &name, const QStringList &ffmpegArguments);

} // namespace TestMedia
