// The program's time: what "now" is and single-shot timers. Everything timed
// (motion steps, sequence pauses, the progress bar's hiding, the autosave)
// asks the current clock, so that a test can put in a clock it advances by
// hand and check timed behaviour step by step instead of against the wall.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QtGlobal>

#include <functional>

class HexClock
{
public:
    virtual ~HexClock();

    // Milliseconds from a fixed start; never goes back.
    virtual qint64 nowMs() const = 0;

    // Calls fn once, ms from now, from the event loop of context's thread;
    // never once context is destroyed.
    virtual void singleShot(int ms, Qt::TimerType type, QObject *context,
                            std::function<void()> fn) = 0;

    // As above with QTimer's default timer type: coarse from 2 s on.
    void singleShot(int ms, QObject *context, std::function<void()> fn);

    // The clock in use: the real one unless a test put in another.
    static HexClock &current();
    // nullptr puts the real clock back. The program itself never calls it.
    static void setCurrent(HexClock *clock);
};

// QElapsedTimer and QTimer.
class HexRealClock : public HexClock
{
public:
    HexRealClock();
    qint64 nowMs() const override;
    void singleShot(int ms, Qt::TimerType type, QObject *context,
                    std::function<void()> fn) override;
    using HexClock::singleShot;

private:
    QElapsedTimer since;
};
