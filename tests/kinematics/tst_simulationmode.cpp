// Simulated motion: step count, period, step poses, signals and the
// stop/restart chain. The motion runs on a clock the test advances, so every
// count and time is exact; one case runs on the real timers and checks only
// what a slow machine cannot change.
#include "core/cl_simulationmode.h"
#include "hexmanualclock.h"
#include "hextest.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <cmath>
#include <memory>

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

    std::unique_ptr<HexManualClock> clock;

    // Lets every chain run to its end, so the next case starts with none.
    void drain()
    {
        if (clock)
            clock->runOut();
    }

private slots:
    void init()
    {
        clock.reset(new HexManualClock);
        setPose({0, 0, 0, 0, 0, 0});
    }
    void cleanup()
    {
        drain();
        QVERIFY(!clock || clock->pending() == 0);
        clock.reset();
        QVERIFY(!sim()->pb_fn_IsMoving());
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
        QCOMPARE(clock->pending(), 0);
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
        QCOMPARE(clock->pending(), 0); // no timer: nothing can follow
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
        QTest::newRow("3 s") << 3.0 << 180 << 16;   // 3000 / 180 = 16.67
        QTest::newRow("0.1 s") << 0.1 << 6 << 16;   // 100 / 6 = 16.67
    }
    void timedMoveStepsAndPeriod()
    {
        QFETCH(double, duration);
        QFETCH(int, steps);
        QFETCH(int, periodMs);
        QVector<double> seen;
        QVector<qint64> at;
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        const qint64 start = clock->nowMs();
        QMetaObject::Connection c = connect(sim(), &CL_SimulationMode::pb_sg_PositionUpdated, [&] {
            seen.append(G_HexapodState.currentPose[0]);
            at.append(clock->nowMs() - start);
        });
        sim()->pb_fn_MoveTo(90, 0, 0, 0, 0, -45, duration);
        QVERIFY(sim()->pb_fn_IsMoving());
        QCOMPARE(seen.size(), 1); // first step at the start pose, at once
        QCOMPARE(seen[0], 0.0);

        clock->advance(qint64(steps) * periodMs - 1);
        QCOMPARE(completed.count(), 0);
        QVERIFY(sim()->pb_fn_IsMoving());
        QCOMPARE(seen.size(), steps);
        clock->advance(1);
        QCOMPARE(completed.count(), 1);
        disconnect(c);

        QCOMPARE(seen.size(), steps + 1);
        for (int s = 0; s <= steps; ++s) {
            QVERIFY2(std::fabs(seen[s] - 90.0 * s / steps) < 1e-4, qPrintable(QString::number(s)));
            QCOMPARE(at[s], qint64(s) * periodMs);
        }
        QCOMPARE(G_HexapodState.currentPose[0], 90.0);
        QCOMPARE(G_HexapodState.currentPose[5], -45.0);
        QVERIFY(!sim()->pb_fn_IsMoving());
        QCOMPARE(clock->pending(), 0);
    }

    // Receivers that take time (the redraw) must not stretch the motion:
    // step k is due k periods after the start, not a period after the last.
    // 10 ms receivers: every step is still shown, on time. 40 ms receivers
    // (a software-drawn 3D view): the motion goes on from the step due, so
    // it keeps its length, every pose lies on the step grid and the last one
    // is the target.
    void slowReceiversDoNotLengthenTheMotion_data()
    {
        QTest::addColumn<int>("receiverMs");
        QTest::addColumn<QVector<int>>("stepsShown");
        QTest::addColumn<QVector<qint64>>("times");
        QVector<int> all;
        QVector<qint64> allTimes;
        for (int s = 0; s <= 90; ++s) {
            all << s;
            allTimes << 16 * s;
        }
        QTest::newRow("10 ms") << 10 << all << allTimes;
        // A step is shown every 40 ms: at 40 n ms the step due is 40 n / 16.
        QVector<int> skipping;
        QVector<qint64> skippingTimes;
        for (int n = 0; n <= 36; ++n) {
            skipping << (5 * n) / 2;
            skippingTimes << 40 * n;
        }
        QTest::newRow("40 ms") << 40 << skipping << skippingTimes;
    }
    void slowReceiversDoNotLengthenTheMotion()
    {
        QFETCH(int, receiverMs);
        QFETCH(QVector<int>, stepsShown);
        QFETCH(QVector<qint64>, times);
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        QVector<double> seen;
        QVector<qint64> at;
        qint64 completedAt = -1;
        const qint64 start = clock->nowMs();
        QMetaObject::Connection c = connect(sim(), &CL_SimulationMode::pb_sg_PositionUpdated, [&] {
            seen.append(G_HexapodState.currentPose[0]);
            at.append(clock->nowMs() - start);
            clock->spend(receiverMs);
        });
        QMetaObject::Connection d = connect(sim(), &CL_SimulationMode::pb_sg_MovementCompleted,
                                            [&] { completedAt = clock->nowMs() - start; });
        sim()->pb_fn_MoveTo(90, 0, 0, 0, 0, 0, 1.5);
        clock->runOut(10000);
        disconnect(c);
        disconnect(d);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(at, times);
        QCOMPARE(seen.size(), stepsShown.size());
        for (int i = 0; i < seen.size(); ++i) // 90 mm over 90 steps: one step is 1 mm
            QVERIFY2(std::fabs(seen[i] - stepsShown[i]) < 1e-4, qPrintable(QString::number(i)));
        QCOMPARE(seen.last(), 90.0);
        // The end comes after 90 periods of 16 ms and the last receiver;
        // chained periods would take 90 x (16 + receiver).
        QCOMPARE(completedAt, 1440 + receiverMs);
    }

    void tinyTranslationWithRotationIsAMotion()
    {
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        sim()->pb_fn_MoveTo(1e-9f, 0, 0, 0.5f, 0, 0, 0.1);
        QVERIFY(sim()->pb_fn_IsMoving());
        QCOMPARE(completed.count(), 0);
        clock->advance(6 * 16 - 1);
        QCOMPARE(completed.count(), 0);
        clock->advance(1);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(G_HexapodState.currentPose[3], 0.5);
    }

    void moveWhileMovingIsIgnoredUntilStopped()
    {
        QSignalSpy updated(sim(), &CL_SimulationMode::pb_sg_PositionUpdated);
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        sim()->pb_fn_MoveTo(100, 0, 0, 0, 0, 0, 1.0); // 60 steps of 16 ms
        clock->advance(200);                          // steps 0 to 12 shown
        QCOMPARE(updated.count(), 13);
        QCOMPARE(G_HexapodState.currentPose[0], 100.0 * 12 / 60);
        sim()->pb_fn_MoveTo(-100, 0, 0, 0, 0, 0, 0.0); // ignored, even a jump
        QCOMPARE(updated.count(), 13);
        QCOMPARE(G_HexapodState.currentPose[0], 20.0);

        // Stop and start again: the new motion starts where the machine is.
        sim()->pb_fn_Stop();
        QVERIFY(!sim()->pb_fn_IsMoving());
        QVector<double> seen;
        QVector<qint64> at;
        QMetaObject::Connection c = connect(sim(), &CL_SimulationMode::pb_sg_PositionUpdated, [&] {
            seen.append(G_HexapodState.currentPose[1]);
            at.append(clock->nowMs());
        });
        const qint64 restart = clock->nowMs();
        sim()->pb_fn_MoveTo(20, 30, 0, 0, 0, 0, 0.5); // 30 steps of 16 ms
        QVERIFY(sim()->pb_fn_IsMoving());
        clock->advance(30 * 16 - 1);
        QCOMPARE(completed.count(), 0);
        clock->advance(1);
        QCOMPARE(completed.count(), 1);
        clock->runOut(); // no second chain may finish later
        disconnect(c);
        QCOMPARE(completed.count(), 1);
        // 30 steps on one chain: the restart's own first step arms nothing and
        // the old chain's timer (due at 208 ms of the old motion) shows step 0
        // once more, then steps k at k periods from the restart.
        QCOMPARE(seen.size(), 32);
        QCOMPARE(seen[0], 0.0);
        QCOMPARE(at[0], restart);
        QCOMPARE(seen[1], 0.0);
        QCOMPARE(at[1], restart + 8);
        for (int k = 1; k <= 30; ++k) {
            QVERIFY(std::fabs(seen[k + 1] - k) < 1e-4);
            QCOMPARE(at[k + 1], restart + 16 * k);
        }
        QCOMPARE(G_HexapodState.currentPose[1], 30.0);
        QVERIFY(std::fabs(G_HexapodState.currentPose[0] - 20.0) < 1e-4);
    }

    void stopThenJumpEndsTheOldChain()
    {
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        sim()->pb_fn_MoveTo(100, 0, 0, 0, 0, 0, 1.5);
        clock->advance(150);
        sim()->pb_fn_Stop();
        sim()->pb_fn_MoveTo(0, 50, 0, 0, 0, 0, 0.0);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(G_HexapodState.currentPose[0], 0.0);
        QCOMPARE(G_HexapodState.currentPose[1], 50.0);
        QSignalSpy updated(sim(), &CL_SimulationMode::pb_sg_PositionUpdated);
        clock->advance(1700); // longer than what was left of the old motion
        QCOMPARE(clock->pending(), 0);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(updated.count(), 0);
        QCOMPARE(G_HexapodState.currentPose[0], 0.0);
        QCOMPARE(G_HexapodState.currentPose[1], 50.0);

        // The next timed motion still runs normally: 12 steps of 16 ms.
        sim()->pb_fn_MoveTo(0, 0, 0, 0, 0, 0, 0.2);
        clock->advance(12 * 16);
        QCOMPARE(completed.count(), 2);
        QCOMPARE(updated.count(), 13);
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
        clock->advance(1500);
        QCOMPARE(clock->pending(), 0);
        QCOMPARE(updated.count(), 0);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(G_HexapodState.currentPose[0], 1.0);
        QCOMPARE(G_HexapodState.currentPose[1], 2.0);
    }

    void stopJumpThenTimedMoveIsCarriedOn()
    {
        // Stop, jump and a timed motion before the old timer fires: one
        // chain carries the new motion to its end, 18 periods after its start.
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        sim()->pb_fn_MoveTo(100, 0, 0, 0, 0, 0, 1.5);
        clock->advance(100);
        sim()->pb_fn_Stop();
        sim()->pb_fn_MoveTo(0, 50, 0, 0, 0, 0, 0.0);
        sim()->pb_fn_MoveTo(0, 0, 20, 0, 0, 0, 0.3);
        QVERIFY(sim()->pb_fn_IsMoving());
        QCOMPARE(clock->pending(), 1);
        clock->advance(18 * 16 - 1);
        QCOMPARE(completed.count(), 1);
        clock->advance(1);
        QCOMPARE(completed.count(), 2);
        clock->runOut();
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
        clock->advance(12 * 16);
        QCOMPARE(completed.count(), 1);
        QVERIFY(sim()->pb_fn_IsMoving());
        clock->advance(12 * 16);
        QCOMPARE(completed.count(), 2);
        disconnect(c);
        QVERIFY(!sim()->pb_fn_IsMoving());
        QCOMPARE(G_HexapodState.currentPose[1], 5.0);
    }

    // On the event loop's real timers, whatever the machine's load: the
    // motion waits at least its 90 periods, shows only poses of the step
    // grid in order, ends on the target and completes once.
    void realTimersKeepTheStepGrid()
    {
        clock.reset();
        QSignalSpy completed(sim(), &CL_SimulationMode::pb_sg_MovementCompleted);
        QVector<double> seen;
        QMetaObject::Connection c = connect(sim(), &CL_SimulationMode::pb_sg_PositionUpdated,
                                            [&] { seen.append(G_HexapodState.currentPose[0]); });
        QElapsedTimer wall;
        wall.start();
        sim()->pb_fn_MoveTo(90, 0, 0, 0, 0, 0, 1.5);
        QVERIFY(completed.wait(120000)); // only a hang fails this
        const qint64 elapsed = wall.elapsed();
        disconnect(c);
        QVERIFY2(elapsed >= 90 * 16 - 2, qPrintable(QString::number(elapsed)));
        QVERIFY(seen.size() >= 2 && seen.size() <= 91);
        QCOMPARE(seen.first(), 0.0);
        QCOMPARE(seen.last(), 90.0);
        for (int i = 0; i < seen.size(); ++i) {
            QVERIFY(i == 0 || seen[i] > seen[i - 1]);
            QVERIFY2(std::fabs(seen[i] - std::round(seen[i])) < 1e-4,
                     qPrintable(QString::number(seen[i])));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!sim()->pb_fn_IsMoving(), 1000);
        QCOMPARE(completed.count(), 1);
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
