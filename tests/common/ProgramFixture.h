#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

class Core;
class TMainForm;
class TLogForm;

// The running program as the tests meet it: the engine controller and the eight
// windows, in a temporary program folder whose data/mplayer is the installed engine.
class ProgramFixture
{
public:
    explicit ProgramFixture(bool withEngine = true);
    ~ProgramFixture();

    QString programFolder() const;
    TMainForm *main() const;
    TLogForm *log() const;
    Core *core() const { return core_.get(); }
    // The log's lines joined by newlines.
    QString logText() const;

private:
    QTemporaryDir folder_;
    std::unique_ptr<Core> core_;
};

// The installed engine that data/mplayer points at.
QString InstalledEngine();
