/*
 * Hands out the clock in use: the one a test installed through setCurrent, or else a
 * function-static real clock whose time counts from the first call to current(). The real clock's
 * timers go to QTimer.
 */
#include "core/hexclock.h"

#include <QTimer>

#include <utility>

namespace {

// Held, not owned: an installed clock must stay alive until it is replaced.
HexClock *g_installed = nullptr;

} // namespace

HexClock::~HexClock() = default;

void HexClock::singleShot(int ms, QObject *context, std::function<void()> fn)
{
    singleShot(ms, ms >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer, context, std::move(fn));
}

HexClock &HexClock::current()
{
    static HexRealClock real;
    return g_installed ? *g_installed : real;
}

void HexClock::setCurrent(HexClock *clock)
{
    g_installed = clock;
}

HexRealClock::HexRealClock()
{
    since.start();
}

qint64 HexRealClock::nowMs() const
{
    return since.elapsed();
}

void HexRealClock::singleShot(int ms, Qt::TimerType type, QObject *context,
                              std::function<void()> fn)
{
    QTimer::singleShot(ms, type, context, std::move(fn));
}
