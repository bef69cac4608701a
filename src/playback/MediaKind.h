#pragma once
#include <QString>

// Which player is active, as the router last set it. The other playback areas read it:
// the status timer, the stop handler, the seek bars and the fullscreen switch.
enum class MediaKind {
    None,   // nothing chosen yet since the start
    Flv,    // the player scene plays a video
    Swf,    // a site's own Flash movie was asked for
    Divx,   // the engine plays an item that the router marked as engine media
    Stop,   // the stop handler ran
};

// The kind's text as the window has always named it ("flv", "swf", "divx", "stop", and
// empty before anything was chosen).
QString MediaKindText(MediaKind kind);
