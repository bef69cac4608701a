/*
 * Sets SIGXFSZ to be ignored wherever the platform defines it.
 */
#include "platform/FileSizeSignal.h"

#include <csignal>

void IgnoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
