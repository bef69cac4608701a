// The end of playback, and the player-scene timer.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/DisplayAwake.h"
#include "playback/PlayerTime.h"
#include "playback/SkinImage.h"

#include <QLabel>

void TMainForm::Timer2Timer()
{
    Core *c = core();
    if (c && c->EngineRunning() && c->engineState == esPlaying) {
        RefreshEnginePosition();
    } else if (mediaKind() == MediaKind::Flv) {
        // The window keeps the keys while the player scene plays.
        setFocus();
        if (seekDragging)
            return;
        ReadPlayerFields();
    }
    if (c && c->EngineRunning())
        KeepDisplayAwake();
    if (skinLayout().isPending()) {
        skinLayout().setPending(false);
        LayoutVideo();
    }
}

void TMainForm::ReadPlayerFields()
{
    const QString timeText = ShownPlayerTime(flvplayer->GetVariable(QStringLiteral("controls.timelbl.text")));
    time->setText(timeText);
    time2->setText(timeText);
    // Read in this order; a field that is no whole number ends the reading, and what was
    // not read yet stays 0 (the windowed loaded width keeps its old value).
    int fsLoaded = 0;
    int pos = 0;
    int fsPos = 0;
    int value = 0;
    const QString loaded = flvplayer->GetVariable(QStringLiteral("controls.pctloadlbl.text"));
    const QString percent = flvplayer->GetVariable(QStringLiteral("controls.pctlbl.text"));
    const auto read = [](const QString &text, int &value) {
        return text == QLatin1String("NaN") || ReadPercentField(text, value);
    };
    if (read(loaded, value)) {
        if (loaded != QLatin1String("NaN")) {
            loadedWidth = value * Panel3->width() / 100;
            fsLoaded = value * pbarfs->width() / 100;
        }
        if (read(percent, value) && percent != QLatin1String("NaN")) {
            pos = WindowedSeekScale().knobLeftFor(value);
            fsPos = FullscreenSeekScale().knobLeftFor(value);
        }
    }
    pbar->setPixmap(ComposeSeekBar(windowedBar_, loadedWidth, Panel3->height(), pos));
    pbarfs->setPixmap(ComposeSeekBar(fullscreenBar_, fsLoaded, Panel3->height(), fsPos));
}
