#pragma once

// A write past the file-size limit of the process (ulimit -f) raises SIGXFSZ, whose
// default ends the program on the spot, in the middle of a download, without a word.
// Ignored, the write fails instead (EFBIG) and the download fails the way a full disk
// makes it fail: with a message, and nothing left behind. Called first thing in main.
void IgnoreFileSizeSignal();
