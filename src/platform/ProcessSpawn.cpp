/*
 * Starts the engine as a child process and handles it afterwards on a POSIX system. SpawnWithPipes
 * gives the child a pipe for its input and one shared by its output and errors, and returns the
 * parent's ends. The other functions set nice levels, write commands without waiting, wait for the
 * exit, reap, and kill the child together with its descendants found in /proc. WaitForChildExit
 * leaves the child unreaped, so ReapChild must follow it once signals are no longer sent.
 */
#include "platform/ProcessSpawn.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

void CloseDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

QString SystemErrorMessage(int code)
{
    // strerror's text is capped at 1023 characters.
    return QString::fromLocal8Bit(::strerror(code)).left(1023);
}

SpawnedProcess SpawnWithPipes(const QStringList &argv, const QString &workingFolder)
{
    SpawnedProcess result;
    // An empty argv is reported as ENOENT without spawning anything.
    if (argv.isEmpty()) {
        result.errorCode = ENOENT;
        result.errorMessage = SystemErrorMessage(ENOENT);
        return result;
    }
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe ends out of the child after exec; the dup2 actions give it its own
    // copies as standard input, output and error. If the first pipe fails the second is never
    // made, and its -1 ends are skipped by CloseDescriptor.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
        result.errorCode = errno;
        result.errorMessage = SystemErrorMessage(result.errorCode);
        for (int fd : {input[0], input[1], output[0], output[1]})
            CloseDescriptor(fd);
        return result;
    }

    // storage owns the bytes that cargv points into, so it has to live until posix_spawn returns.
    std::vector<QByteArray> storage;
    storage.reserve(argv.size());
    std::vector<char *> cargv;
    for (const QString &arg : argv) {
        storage.push_back(arg.toLocal8Bit());
        cargv.push_back(storage.back().data());
    }
    cargv.push_back(nullptr);
    const QByteArray folder = workingFolder.toLocal8Bit();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    // With no folder given, the child starts in the program's current folder.
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());

    // The program ignores SIGPIPE; the engine must get the default handling back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t noMask;
    sigemptyset(&noMask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &noMask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    // posix_spawn takes cargv[0] as a path and does not search PATH; its result is an error
    // number, not errno.
    const int rc = ::posix_spawn(&pid, cargv[0], &actions, &attributes, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    // The child's ends belong to the child alone.
    CloseDescriptor(input[0]);
    CloseDescriptor(output[1]);

    if (rc != 0) {
        result.errorCode = rc;
        result.errorMessage = SystemErrorMessage(rc);
        CloseDescriptor(input[1]);
        CloseDescriptor(output[0]);
        return result;
    }
    // Commands must never block the window when the engine stops reading them.
    ::fcntl(input[1], F_SETFL, ::fcntl(input[1], F_GETFL) | O_NONBLOCK);
    result.ok = true;
    result.pid = pid;
    result.inputWrite = input[1];
    result.outputRead = output[0];
    return result;
}

namespace {
// Levels 0 to 3 give nice values 5, 0, -5 and -10, where lower runs sooner; the system may refuse
// a value below 0 without privilege, leaving the priority as it was.
int niceForLevel(int level)
{
    switch (level) {
    case 0: return 5;
    case 1: return 0;
    case 2: return -5;
    case 3: return -10;
    default: return 0;
    }
}
} // namespace

void SetProcessPriorityLevel(qint64 pid, int level)
{
    // A pid of 0 would name the program itself, so it is refused along with levels outside 0..3.
    if (level < 0 || level > 3 || pid <= 0)
        return;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), niceForLevel(level));
}

void RaiseOwnProcessPriority()
{
    ::setpriority(PRIO_PROCESS, 0, niceForLevel(3));
}

void SetCurrentThreadPriorityLevel(int level)
{
    QThread *thread = QThread::currentThread();
    // Levels outside 0..3 leave the thread's priority as it is.
    switch (level) {
    case 0: thread->setPriority(QThread::LowPriority); break;
    case 1: thread->setPriority(QThread::NormalPriority); break;
    case 2: thread->setPriority(QThread::HighPriority); break;
    case 3: thread->setPriority(QThread::HighestPriority); break;
    default: break;
    }
}

bool WriteWithoutBlocking(int fd, const QByteArray &bytes)
{
    if (fd < 0)
        return false;
    const ssize_t written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    // Only a complete write counts; after a partial one the bytes sent stay sent and false is
    // returned.
    return written == bytes.size();
}

quint32 WaitForChildExit(qint64 pid)
{
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    // WNOWAIT leaves the child unreaped, so its pid cannot be reused while the program
    // may still send it a signal; ReapChild collects it afterwards.
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR)
            return 0xFFFFFFFFu;
    }
    if (info.si_code == CLD_EXITED)
        return static_cast<quint32>(info.si_status);
    // Death by a signal and a wait that fails for a reason other than EINTR both give 0xFFFFFFFF.
    return 0xFFFFFFFFu;
}

void ReapChild(qint64 pid)
{
    int status = 0;
    while (::waitpid(static_cast<pid_t>(pid), &status, 0) < 0 && errno == EINTR) {
    }
}

namespace {

// The processes a process started (its children, from /proc), and theirs in turn.
QList<pid_t> descendantsOf(pid_t parent)
{
    QList<pid_t> found;
    QList<pid_t> parents{parent};
    // /proc is listed once, so a process started during the scan is not seen.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Breadth first: every child found is searched for children of its own, and found.contains
    // keeps a pid from being added twice.
    while (!parents.isEmpty()) {
        const pid_t of = parents.takeFirst();
        for (const QString &entry : entries) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            if (!number || pid == of)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold blanks and parentheses.
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            // In "12 (a b) S 7 ..." the text after ") " splits into "S", "7", ..., so rest.at(1)
            // is the parent pid.
            const QList<QByteArray> rest = line.mid(close + 2).split(' ');
            if (rest.size() > 1 && rest.at(1).toInt() == of && !found.contains(pid)) {
                found.append(pid);
                parents.append(pid);
            }
        }
    }
    return found;
}

} // namespace

void KillChild(qint64 pid)
{
    if (pid <= 0)
        return;
    // The engine forks helpers of its own (the stream cache); killed alone it would leave
    // them playing on without it.
    const QList<pid_t> helpers = descendantsOf(static_cast<pid_t>(pid));
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    for (const pid_t helper : helpers)
        ::kill(helper, SIGKILL);
}
