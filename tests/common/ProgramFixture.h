#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

class Core;
class TMainForm;
class TLogForm;

// How a test starts the program.
struct StartOptions {
    bool withEngine = true;   // data/mplayer points at the installed engine
    QString folder;           // an existing program folder; empty: a new temporary one
    QString argument;         // the command-line argument
};

// The running program as the tests meet it: the engine controller and the eight
// windows in a program folder. The user's data folder (file types) and the secret key
// live in the test's folder too, never in the real home.
class ProgramFixture
{
public:
    explicit ProgramFixture(const StartOptions &options = {});
    explicit ProgramFixture(bool withEngine);
    ~ProgramFixture();

    QString programFolder() const;   // with trailing '/'
    TMainForm *main() const;
    TLogForm *log() const;
    Core *core() const { return core_.get(); }
    // The log's lines joined by newlines.
    QString logText() const;
    // Ends the program as closing its window does: the windows go in reverse order.
    void Close();

private:
    std::unique_ptr<QTemporaryDir> ownFolder_;
    QString folder_;
    std::unique_ptr<Core> core_;
    bool closed_ = false;
};

// Prepares a program folder (data/ and, if wanted, data/mplayer) and the environment that
// keeps the program's per-user files inside it.
void PrepareProgramFolder(const QString &folder, bool withEngine);

// The installed engine that data/mplayer points at.
QString InstalledEngine();
