// A clock the test moves on by hand. Installed for its lifetime as the
// program's clock; advance() fires the timers that fall due, in order of
// their time (those set for the same time in the order they were set), each
// with "now" at its own time, including timers set by the ones it fires.
// Nothing here depends on how fast the machine runs.
#pragma once

#include "core/hexclock.h"

#include <QList>
#include <QPointer>

#include <utility>

class HexManualClock : public HexClock
{
public:
    // Starts at the clock in use's "now", so that times the program took
    // before stay in the past.
    HexManualClock() : now(HexClock::current().nowMs()) { HexClock::setCurrent(this); }
    // The timers left fire first: a motion chain left waiting on a clock
    // that is gone would never end, and the next motion would wait on it.
    ~HexManualClock() override
    {
        runOut();
        HexClock::setCurrent(nullptr);
    }
    HexManualClock(const HexManualClock &) = delete;
    HexManualClock &operator=(const HexManualClock &) = delete;

    qint64 nowMs() const override { return now; }

    void singleShot(int ms, Qt::TimerType type, QObject *context, std::function<void()> fn) override
    {
        Q_UNUSED(type);
        timers.append({now + qMax(0, ms), ++serial, QPointer<QObject>(context), std::move(fn)});
    }
    using HexClock::singleShot;

    // Moves time on by ms, firing every timer due up to then.
    void advance(qint64 ms)
    {
        const qint64 end = now + ms;
        for (;;) {
            const int next = nextDue();
            if (next < 0 || timers[next].due > end)
                break;
            Timer t = timers.takeAt(next);
            now = qMax(now, t.due); // a timer overdue after spend() fires late
            if (t.context)
                t.fn();
        }
        now = qMax(now, end);
    }

    // Time that passes while the GUI thread is busy: no timer fires.
    void spend(qint64 ms) { now += ms; }

    // Fires timers until none is left (at most maxMs on), as an event loop
    // left to run would.
    void runOut(qint64 maxMs = 3600 * 1000)
    {
        const qint64 end = now + maxMs;
        while (!timers.isEmpty() && now <= end)
            advance(qMax<qint64>(0, untilNext()));
    }

    // Timers set and not yet fired (also those whose object is gone).
    int pending() const { return timers.size(); }
    // Time left to the next timer, -1 when none is set.
    qint64 untilNext() const
    {
        const int next = nextDue();
        return next < 0 ? -1 : timers[next].due - now;
    }

private:
    struct Timer
    {
        qint64 due;
        quint64 serial;
        QPointer<QObject> context;
        std::function<void()> fn;
    };

    int nextDue() const
    {
        int best = -1;
        for (int i = 0; i < timers.size(); ++i) {
            if (best < 0 || timers[i].due < timers[best].due ||
                (timers[i].due == timers[best].due && timers[i].serial < timers[best].serial))
                best = i;
        }
        return best;
    }

    qint64 now;
    quint64 serial = 0;
    QList<Timer> timers;
};
