#include "playback/PlayerSceneBridge.h"

#include "engine/Core.h"
#include "platform/DisplayAwake.h"
#include "playback/PlayerTime.h"
#include "playback/SeekBarControl.h"

#include <QLabel>
#include <optional>

PlayerSceneBridge::PlayerSceneBridge(const PlayerSceneWidgets &widgets, PlayerSceneLink scene,
                                     SeekBarControl &seekBars, PlayerSceneHooks hooks)
    : w_(widgets)
    , scene_(std::move(scene))
    , seekBars_(seekBars)
    , hooks_(std::move(hooks))
{
}

void PlayerSceneBridge::Timer2Timer()
{
    Core *c = Core::instance();
    if (c && c->EngineRunning() && c->engineState == esPlaying) {
        hooks_.refreshEnginePosition();
    } else if (hooks_.flashVideoPlays()) {
        // The window keeps the keys while the player scene plays.
        hooks_.takeKeyboard();
        if (seekBars_.dragging())
            return;
        ReadPlayerFields();
    }
    if (c && c->EngineRunning())
        KeepDisplayAwake();
    hooks_.layoutIfPending();
}

void PlayerSceneBridge::ReadPlayerFields()
{
    const QString timeText = ShownPlayerTime(scene_.variable(QStringLiteral("controls.timelbl.text")));
    w_.time->setText(timeText);
    w_.time2->setText(timeText);
    // Read in this order; a field that is no whole number ends the reading, and what was
    // not read stays unknown ("NaN" is read, but is not known either).
    std::optional<int> loadedPercent;
    std::optional<int> positionPercent;
    int value = 0;
    const QString loaded = scene_.variable(QStringLiteral("controls.pctloadlbl.text"));
    const QString percent = scene_.variable(QStringLiteral("controls.pctlbl.text"));
    const auto read = [](const QString &text, int &value) {
        return text == QLatin1String("NaN") || ReadPercentField(text, value);
    };
    if (read(loaded, value)) {
        if (loaded != QLatin1String("NaN"))
            loadedPercent = value;
        if (read(percent, value) && percent != QLatin1String("NaN"))
            positionPercent = value;
    }
    seekBars_.ShowSceneProgress(loadedPercent, positionPercent);
}
