// Code run in a forked child of the test, as another process (a program
// killed in the middle of a write, another user) runs it.
#pragma once

#include "hextest.h"

#include <QElapsedTimer>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// Runs action in a child process; the child's exit status (3 when action
// returns), or -1 when it did not end by itself within the bound (it is then
// killed) or was ended by a signal.
template <typename Action>
int hexInChild(Action action)
{
    const pid_t child = ::fork();
    if (child == 0) {
        action();
        ::_exit(3);
    }
    if (child < 0)
        return -1;
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (timer.elapsed() > HEX_HANG_MS) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        ::usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
