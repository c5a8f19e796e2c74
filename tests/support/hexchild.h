// A piece of a test run in a forked child process: the child's bytes read
// and its end waited for within a bound, and a child that outlives the
// bound or the case killed, so that a case that goes wrong never hangs nor
// leaves a process behind.
#pragma once

#include "hextest.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <type_traits>
#include <utility>
#include <unistd.h>

class HexChild
{
public:
    // Forks a child that runs action, given this object when it takes one
    // (for send()), and ends with fallOffStatus when action returns. The
    // child's end of the pipe to the parent is closed at an exec, so a
    // child that execs another program reads as one that closed it.
    template <typename Action>
    explicit HexChild(Action &&action, int fallOffStatus = 3)
    {
        if (::pipe2(m_pipe, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_pipe[0]);
            m_pipe[0] = -1;
            if constexpr (std::is_invocable_v<Action, const HexChild &>)
                action(static_cast<const HexChild &>(*this));
            else
                action();
            ::_exit(fallOffStatus);
        }
        ::close(m_pipe[1]);
        m_pipe[1] = -1;
    }
    ~HexChild()
    {
        kill();
        if (m_pipe[0] >= 0)
            ::close(m_pipe[0]);
    }
    HexChild(const HexChild &) = delete;
    HexChild &operator=(const HexChild &) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // In the child: bytes for the parent's receive().
    void send(const QByteArray &bytes) const
    {
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::write(m_pipe[1], bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += n;
        }
    }

    // In the parent: up to count bytes the child sent, fewer when the child
    // closed its end first (it ended or exec'd: see closedByChild()) or the
    // bound passed.
    QByteArray receive(int count, int ms = HEX_HANG_MS)
    {
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (m_pipe[0] >= 0 && !m_closed && got.size() < count) {
            const qint64 left = ms - timer.elapsed();
            if (left <= 0)
                break;
            pollfd ready = {m_pipe[0], POLLIN, 0};
            const int rc = ::poll(&ready, 1, int(left));
            if (rc < 0 && errno == EINTR)
                continue;
            if (rc <= 0)
                break;
            char buffer[256];
            const ssize_t n = ::read(m_pipe[0], buffer, size_t(qMin<int>(count - got.size(), 256)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_closed = true;
                break;
            }
            got.append(buffer, int(n));
        }
        return got;
    }
    // Everything the child sends until it closes its end, within the bound.
    QByteArray receiveAll(int ms = HEX_HANG_MS)
    {
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (!m_closed && timer.elapsed() < ms)
            got += receive(4096, int(ms - timer.elapsed()));
        return got;
    }
    // Whether the child's end of the pipe was seen closed by receive().
    bool closedByChild() const { return m_closed; }

    // Waits up to ms for the child to end: its exit status, or -1 when it
    // was ended by a signal or outlived the bound (it is then killed).
    int wait(int ms = HEX_HANG_MS)
    {
        if (!started())
            return -1;
        QElapsedTimer timer;
        timer.start();
        while (!m_reaped) {
            const pid_t rc = ::waitpid(m_pid, &m_status, WNOHANG);
            if (rc == m_pid) {
                m_reaped = true;
                break;
            }
            if (rc < 0 && errno != EINTR)
                return -1;
            if (timer.elapsed() > ms) {
                kill();
                return -1;
            }
            ::usleep(10000);
        }
        return WIFEXITED(m_status) && !m_killed ? WEXITSTATUS(m_status) : -1;
    }

    // Whether the child still runs (it has not been reaped).
    bool running()
    {
        if (!started() || m_reaped)
            return false;
        if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_reaped = true;
        return !m_reaped;
    }

    // Ends the child at once, unless it has ended already, and reaps it.
    void kill()
    {
        if (!running())
            return;
        ::kill(m_pid, SIGKILL);
        m_killed = true;
        while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
    }

private:
    pid_t m_pid = -1;
    int m_pipe[2] = {-1, -1};
    int m_status = 0;
    bool m_reaped = false;
    bool m_killed = false;
    bool m_closed = false;
};

// Runs action in a child process and waits for it: the child's exit status
// (3 when action returns), or -1 when it did not end by itself within the
// bound (it is then killed) or was ended by a signal.
template <typename Action>
int hexInChild(Action &&action)
{
    HexChild child(std::forward<Action>(action));
    return child.wait();
}
