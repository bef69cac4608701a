#pragma once
#include <QString>
#include <QStringList>

// Starting a child process with its standard input on one pipe and its standard output
// and error on another, from an argument vector (never through a shell).
struct SpawnedProcess {
    bool ok = false;
    int errorCode = 0;        // the system's error code when !ok
    QString errorMessage;     // the system's text for errorCode
    qint64 pid = -1;
    int inputWrite = -1;      // our end of the child's standard input
    int outputRead = -1;      // our end of the child's standard output and error
};

// argv[0] is the program's full path. The child's ends of the pipes are closed in this
// process whether or not the start succeeded; on failure our ends are closed too.
SpawnedProcess SpawnWithPipes(const QStringList &argv, const QString &workingFolder);

// The system's message text for an error code.
QString SystemErrorMessage(int code);

// Process priorities: level 0 below normal, 1 normal, 2 above normal, 3 high.
// A refused raise is ignored.
void SetProcessPriorityLevel(qint64 pid, int level);
// Raises this program's own scheduling priority ("high"); the result is not looked at.
void RaiseOwnProcessPriority();
// The calling thread's priority: 0 below normal, 1 normal, 2 above normal, 3 highest.
void SetCurrentThreadPriorityLevel(int level);

// Closes a descriptor, ignoring an invalid one.
void CloseDescriptor(int fd);
// Writes all bytes without blocking; returns false when they could not all be written.
bool WriteWithoutBlocking(int fd, const QByteArray &bytes);
// Waits for a child to end; the exit code, or 0xFFFFFFFF when it was killed by a signal.
quint32 WaitForChildExit(qint64 pid);
// Collects a child that has ended (after WaitForChildExit).
void ReapChild(qint64 pid);
// Ends a child at once.
void KillChild(qint64 pid);
