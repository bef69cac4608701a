#pragma once

// Tells the desktop that the display is in use, so the screen saver and display power-down
// stay away while a video plays (the session's ScreenSaver service over D-Bus). Does
// nothing when there is no session bus. Returns at once: the call is not waited for.
// Called every second while a video plays, it speaks at most every 20 seconds.
void KeepDisplayAwake();
