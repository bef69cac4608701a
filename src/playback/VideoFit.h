#pragma once
#include <QRect>

// The largest rectangle of the picture's proportions inside an area of cw x ch,
// centred in it (integer arithmetic, truncating). A picture without size fills the area.
QRect FitVideoInArea(int cw, int ch, int videoWidth, int videoHeight);
