// Simulated motion: step count, period, signals and the stop/restart chain,
// against the event loop's real single-shot timers.
#include "core/cl_simulationmode.h"
#include "hextest.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <cmath>

namespace {

CL_SimulationMode *sim()
{
    return CL_SimulationMode::pb_fn_GetInstance();
}

void setPose(std::initializer_list<double> pose)
{
    int k = 0;
    for (double v : pose)
        G_HexapodState.currentPose[k++] = v;
}

} // namespace

class TestSimulationMode : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Every case starts idle with no chain left from the one before.
        QTRY_VERIFY_WITH_TIMEOUT(!sim()->pb_fn_IsMoving(), 5000);
        QTest::qWait(100);
        setPose({0, 0, 0, 0, 0, 0});
    }

    void stateStartsAtZero()
    {
        const ST_HEXAPOD_STATE copy = G_HexapodState; // readers copy it whole
        for (double v : copy.currentPose)
            QCOMPARE(v, 0.0);
        QCOMPARE(copy.limitationMask, 0);
    }

    void moveToCurrentPoseEmitsAtOnce()
    {
        setPose({1, 2, 3, 4, 5, 6});
        QSignalSpy updated(sim(), &CL_SimulationMode::pb_sg_PositionUpdated);
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        sim()->pb_fn_MoveTo(1, 2, 3, 4, 5, 6, 1.5);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(completed.count(), 1);
        QVERIFY(!sim()->pb_fn_IsMoving());
        QCOMPARE(G_HexapodState.currentPose[5], 6.0);
    }

    void jumps_data()
    {
        QTest::addColumn<double>("duration");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -1.0;
        QTest::newRow("below one frame") << 0.01;
    }
    void jumps()
    {
        QFETCH(double, duration);
        QSignalSpy updated(sim(), &CL_SimulationMode::pb_sg_PositionUpdated);
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        sim()->pb_fn_MoveTo(10, -20, 5, 1, 2, 3, duration);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(completed.count(), 1);
        QVERIFY(!sim()->pb_fn_IsMoving());
        const double expected[6] = {10, -20, 5, 1, 2, 3};
        for (int k = 0; k < 6; ++k)
            QCOMPARE(G_HexapodState.currentPose[k], expected[k]);
        QTest::qWait(100);
        QCOMPARE(completed.count(), 1);
    }

    void timedMoveStepsAndPeriod_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("periodMs");
        QTest::newRow("1.5 s") << 1.5 << 90 << 16; // 1500 / 90 = 16.67
        QTest::newRow("1 s") << 1.0 << 60 << 16;   // 1000 / 60 = 16.67
        QTest::newRow("0.25 s") << 0.25 << 15 << 16;
        QTest::newRow("0.05 s") << 0.05 << 3 << 16; // 50 / 3 = 16.67
    }
    void timedMoveStepsAndPeriod()
    {
        QFETCH(double, duration);
        QFETCH(int, steps);
        QFETCH(int, periodMs);
        setPose({0, 0, 0, 0, 0, 0});
        QVector<double> seen;
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        QMetaObject::Connection c =
            connect(sim(), &CL_SimulationMode::pb_sg_PositionUpdated,
                    [&seen] { seen.append(G_HexapodState.currentPose[0]); });
        QElapsedTimer clock;
        clock.start();
        sim()->pb_fn_MoveTo(90, 0, 0, 0, 0, -45, duration);
        QVERIFY(sim()->pb_fn_IsMoving());
        QCOMPARE(seen.size(), 1); // first step at the start pose, at once
        QCOMPARE(seen[0], 0.0);
        QVERIFY(completed.wait(int(duration * 2000) + 4000));
        const qint64 elapsed = clock.elapsed();
        disconnect(c);

        QCOMPARE(completed.count(), 1);
        QCOMPARE(seen.size(), steps + 1);
        for (int s = 0; s <= steps; ++s)
            QVERIFY(std::fabs(seen[s] - 90.0 * s / steps) < 1e-4);
        QCOMPARE(G_HexapodState.currentPose[0], 90.0);
        QCOMPARE(G_HexapodState.currentPose[5], -45.0);
        QVERIFY(!sim()->pb_fn_IsMoving());
        // steps timers of periodMs each; the event loop only ever adds time.
        QVERIFY2(elapsed >= qint64(steps) * periodMs - 2, qPrintable(QString::number(elapsed)));
        // Generous for a loaded machine, still far below a wrong period.
        QVERIFY2(elapsed < qint64(steps) * periodMs * 2 + 2000,
                 qPrintable(QString::number(elapsed)));
        QTest::qWait(60);
        QCOMPARE(completed.count(), 1);
    }

    // A redraw of 10 ms at every step must not stretch a 1.5 s motion: each
    // step is due at its time from the start, not a period after the last.
    void slowReceiversDoNotLengthenTheMotion()
    {
        setPose({0, 0, 0, 0, 0, 0});
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        int updates = 0;
        QMetaObject::Connection c =
            connect(sim(), &CL_SimulationMode::pb_sg_PositionUpdated, [&updates] {
                ++updates;
                QThread::msleep(10);
            });
        QElapsedTimer clock;
        clock.start();
        sim()->pb_fn_MoveTo(10, 0, 0, 0, 0, 0, 1.5);
        QVERIFY(completed.wait(8000));
        const qint64 elapsed = clock.elapsed();
        disconnect(c);
        QCOMPARE(updates, 91); // 90 steps and the start pose, as without the delay
        // 90 periods of 16 ms are 1440 ms; chained periods would take
        // 90 x (16 + 10) = 2340 ms.
        QVERIFY2(elapsed >= 1440 - 2, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < 1900, qPrintable(QString::number(elapsed)));
    }

    // Receivers slower than a step (a software-drawn 3D view): the motion
    // still lasts its time, every pose shown lies on the step grid and the
    // last one is the target.
    void verySlowReceiversSkipStepsNotTime()
    {
        setPose({0, 0, 0, 0, 0, 0});
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        QVector<double> seen;
        QMetaObject::Connection c =
            connect(sim(), &CL_SimulationMode::pb_sg_PositionUpdated, [&seen] {
                seen.append(G_HexapodState.currentPose[0]);
                QThread::msleep(40);
            });
        QElapsedTimer clock;
        clock.start();
        sim()->pb_fn_MoveTo(90, 0, 0, 0, 0, 0, 1.5);
        QVERIFY(completed.wait(10000));
        const qint64 elapsed = clock.elapsed();
        disconnect(c);
        // Chained 16 ms periods after 40 ms receivers: 90 x 56 ms = 5040 ms.
        QVERIFY2(elapsed < 1440 + 400, qPrintable(QString::number(elapsed)));
        QVERIFY(seen.size() < 91);
        QCOMPARE(seen.last(), 90.0);
        for (int i = 0; i < seen.size(); ++i) {
            QVERIFY(i == 0 || seen[i] > seen[i - 1]);
            // 90 mm over 90 steps: one step is 1 mm.
            QVERIFY2(std::fabs(seen[i] - std::round(seen[i])) < 1e-4,
                     qPrintable(QString::number(seen[i])));
        }
    }

    void tinyTranslationWithRotationIsAMotion()
    {
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        sim()->pb_fn_MoveTo(1e-9f, 0, 0, 0.5f, 0, 0, 0.1);
        QVERIFY(sim()->pb_fn_IsMoving());
        QCOMPARE(completed.count(), 0);
        QVERIFY(completed.wait(2000));
        QCOMPARE(G_HexapodState.currentPose[3], 0.5);
    }

    void moveWhileMovingIsIgnoredUntilStopped()
    {
        QSignalSpy updated(sim(), &CL_SimulationMode::pb_sg_PositionUpdated);
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        sim()->pb_fn_MoveTo(100, 0, 0, 0, 0, 0, 1.0);
        QTest::qWait(200);
        const int before = updated.count();
        sim()->pb_fn_MoveTo(-100, 0, 0, 0, 0, 0, 0.0); // ignored, even a jump
        QCOMPARE(updated.count(), before);
        QVERIFY(G_HexapodState.currentPose[0] > 0.0);

        // Stop and start again: the new motion starts where the machine is.
        sim()->pb_fn_Stop();
        QVERIFY(!sim()->pb_fn_IsMoving());
        const double from = G_HexapodState.currentPose[0];
        QVector<double> seen;
        QMetaObject::Connection c =
            connect(sim(), &CL_SimulationMode::pb_sg_PositionUpdated,
                    [&seen] { seen.append(G_HexapodState.currentPose[1]); });
        sim()->pb_fn_MoveTo(float(from), 30, 0, 0, 0, 0, 0.5);
        QVERIFY(sim()->pb_fn_IsMoving());
        QVERIFY(completed.wait(3000));
        QTest::qWait(300); // no second chain may finish later
        disconnect(c);
        QCOMPARE(completed.count(), 1);
        // 30 steps on one chain: the restart's own first step arms nothing and
        // the old chain's timer shows step 0 once more before going on.
        QCOMPARE(seen.size(), 32);
        QCOMPARE(seen[0], 0.0);
        QCOMPARE(seen[1], 0.0);
        QCOMPARE(G_HexapodState.currentPose[1], 30.0);
        QVERIFY(std::fabs(G_HexapodState.currentPose[0] - from) < 1e-4);
    }

    void stopThenJumpEndsTheOldChain()
    {
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        sim()->pb_fn_MoveTo(100, 0, 0, 0, 0, 0, 1.5);
        QTest::qWait(150);
        sim()->pb_fn_Stop();
        sim()->pb_fn_MoveTo(0, 50, 0, 0, 0, 0, 0.0);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(G_HexapodState.currentPose[0], 0.0);
        QCOMPARE(G_HexapodState.currentPose[1], 50.0);
        QSignalSpy updated(sim(), &CL_SimulationMode::pb_sg_PositionUpdated);
        QTest::qWait(1700); // longer than what was left of the old motion
        QCOMPARE(completed.count(), 1);
        QCOMPARE(updated.count(), 0);
        QCOMPARE(G_HexapodState.currentPose[0], 0.0);
        QCOMPARE(G_HexapodState.currentPose[1], 50.0);

        // The next timed motion still runs normally.
        sim()->pb_fn_MoveTo(0, 0, 0, 0, 0, 0, 0.2);
        QVERIFY(completed.wait(2000));
        QCOMPARE(completed.count(), 2);
        QCOMPARE(G_HexapodState.currentPose[1], 0.0);
    }

    void stopThenMoveToTheCurrentPoseEndsTheOldChain()
    {
        // Stopped inside its first step (still at the start pose), then told
        // to go to the pose it shows: done at once, and the old chain must
        // not carry the machine on to the old target afterwards.
        setPose({1, 2, 3, 0, 0, 0});
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        sim()->pb_fn_MoveTo(100, 0, 0, 0, 0, 0, 1.5);
        sim()->pb_fn_Stop();
        QCOMPARE(G_HexapodState.currentPose[0], 1.0);
        sim()->pb_fn_MoveTo(1, 2, 3, 0, 0, 0, 1.5);
        QCOMPARE(completed.count(), 1);
        QVERIFY(!sim()->pb_fn_IsMoving());
        QSignalSpy updated(sim(), &CL_SimulationMode::pb_sg_PositionUpdated);
        QTest::qWait(300);
        QCOMPARE(updated.count(), 0);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(G_HexapodState.currentPose[0], 1.0);
        QCOMPARE(G_HexapodState.currentPose[1], 2.0);
    }

    void stopJumpThenTimedMoveIsCarriedOn()
    {
        // Stop, jump and a timed motion before the old timer fires: one
        // chain carries the new motion to its end.
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        sim()->pb_fn_MoveTo(100, 0, 0, 0, 0, 0, 1.5);
        QTest::qWait(100);
        sim()->pb_fn_Stop();
        sim()->pb_fn_MoveTo(0, 50, 0, 0, 0, 0, 0.0);
        sim()->pb_fn_MoveTo(0, 0, 20, 0, 0, 0, 0.3);
        QVERIFY(sim()->pb_fn_IsMoving());
        QVERIFY(completed.wait(3000));
        QTest::qWait(300);
        QCOMPARE(completed.count(), 2);
        QCOMPARE(G_HexapodState.currentPose[1], 0.0);
        QCOMPARE(G_HexapodState.currentPose[2], 20.0);
        QVERIFY(!sim()->pb_fn_IsMoving());
    }

    void nextMotionStartedFromCompletion()
    {
        // A playing sequence starts its next motion from the completion slot.
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        int calls = 0;
        QMetaObject::Connection c =
            connect(sim(), &CL_SimulationMode::pb_sg_MovementCompleted, [&calls] {
                if (++calls == 1)
                    sim()->pb_fn_MoveTo(5, 5, 0, 0, 0, 0, 0.2);
            });
        sim()->pb_fn_MoveTo(5, 0, 0, 0, 0, 0, 0.2);
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 2, 3000);
        disconnect(c);
        QVERIFY(!sim()->pb_fn_IsMoving());
        QCOMPARE(G_HexapodState.currentPose[1], 5.0);
    }

    void resetClearsPose()
    {
        setPose({1, 2, 3, 4, 5, 6});
        sim()->pb_fn_Reset();
        for (double v : G_HexapodState.currentPose)
            QCOMPARE(v, 0.0);
        QVERIFY(!sim()->pb_fn_IsMoving());
    }
};

HEX_TEST_MAIN_CORE(TestSimulationMode)
#include "tst_simulationmode.moc"
