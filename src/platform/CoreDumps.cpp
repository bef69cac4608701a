#include "platform/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

bool DisableCoreDumps()
{
#ifdef NDEBUG
    const rlimit none{0, 0};
    const bool noCore = setrlimit(RLIMIT_CORE, &none) == 0;
    // Also keeps the memory out of core files written through a pipe handler, which ignores
    // the limit, and out of reach of a debugger attached by a user's other processes.
    const bool notDumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return noCore && notDumpable;
#else
    return true;
#endif
}
