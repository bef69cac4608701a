#include "engine/Core.h"

#include "engine/EngineHost.h"
#include "engine/EngineThreads.h"
#include "platform/LogMemo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <clocale>
#include <csignal>

namespace {
Core *theInstance = nullptr;
}

Core::Core(QObject *parent)
    : QObject(parent)
{
    theInstance = this;
    // Numbers exchanged with the engine and the scenes always use a point.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    // A write to an engine that has gone must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

Core::~Core()
{
    Shutdown();
    if (theInstance == this)
        theInstance = nullptr;
}

Core *Core::instance()
{
    return theInstance;
}

qint64 Core::enginePid() const
{
    return engineProcess ? engineProcess->pid : -1;
}

bool Core::hasLingeringThreads() const
{
    return !lingering_.isEmpty();
}

void Core::SetState(TEngineState state)
{
    engineState = state;
    emit stateChanged(state);
    if (host_)
        host_->ShowEngineState();
}

void Core::Log(const QString &line)
{
    if (log_)
        log_->Append(line);
}

void Core::LogBytes(const QByteArray &line)
{
    Log(QString::fromUtf8(line));
}

void Core::Shutdown()
{
    // The program ends once: a second call (the controller's own end) has nothing left
    // to stop and must not wait again.
    if (shutDown_)
        return;
    shutDown_ = true;
    StopEngineAndWait();
    // Let the end of the run and its threads finish; a killed engine ends at once.
    QDeadlineTimer deadline(5000);
    while ((engineProcess || !lingering_.isEmpty()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (engineProcess && deadline.remainingTime() < 4000)
            KillEngine();
    }
}
