#pragma once
// A window stand-in for the engine controller: records each call it gets, with what the
// controller's variables hold at that moment. Shared by the engine tests and the engine
// output's fuzz target, which compare the calls of different readings of the same output.
#include "engine/Core.h"
#include "engine/EngineHost.h"

#include <QStringList>

class RecordingHost : public EngineHost
{
public:
    explicit RecordingHost(const Core *core)
        : core_(core)
    {
    }

    QStringList calls;

    EngineOptions ReadEngineOptions() override
    {
        calls.append(QStringLiteral("read options"));
        return {};
    }
    quint64 PrepareVideoSurface() override
    {
        calls.append(QStringLiteral("prepare surface"));
        return 0;
    }
    void ShowEngineState() override { calls.append(QStringLiteral("state %1").arg(int(core_->engineState))); }
    void ShowEnginePosition() override { calls.append(QStringLiteral("position %1").arg(core_->secondsPosition)); }
    void ShowEngineProgress() override { calls.append(QStringLiteral("progress %1").arg(core_->percentPosition)); }
    void RefreshEnginePosition() override { calls.append(QStringLiteral("refresh")); }
    void LayoutVideo() override
    {
        calls.append(QStringLiteral("layout %1x%2").arg(core_->videoWidth).arg(core_->videoHeight));
    }
    void PlaybackEnded() override { calls.append(QStringLiteral("ended")); }
    void SetStatusText(const QString &text) override { calls.append(QStringLiteral("status ") + text); }
    void ShowTrackItem(bool audio, int k) override
    {
        calls.append((audio ? QStringLiteral("audio track %1") : QStringLiteral("subtitle track %1")).arg(k));
    }
    void HideMenuPlayer() override { calls.append(QStringLiteral("hide menu player")); }
    void SetResumePercent(int percent) override { calls.append(QStringLiteral("resume %1").arg(percent)); }
    void ShowCurrentAudioTrack(int id) override { calls.append(QStringLiteral("current audio %1").arg(id)); }
    void ShowPlaybackFailure(EngineFailure why) override
    {
        calls.append(QStringLiteral("failure %1").arg(int(why)));
    }

private:
    const Core *core_;
};
