// Runs code with every write past a file-size limit failing, as on a full
// disk (the limit holds for root too).
#pragma once

#include <csignal>
#include <sys/resource.h>

// False when the limit cannot be set. SIGXFSZ is ignored for the time, so a
// write past the limit fails (or comes back short) instead of ending the
// process; both are restored afterwards.
template <typename Action>
bool hexWithFileSizeLimit(rlim_t limit, Action action)
{
    struct rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return false;
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = limit;
    const bool set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    if (set) {
        action();
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    std::signal(SIGXFSZ, previousHandler);
    return set;
}
